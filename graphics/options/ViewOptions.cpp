/*
 * Supplies the defaults, the copying rule and the range repair of the view options, and converts
 * the start of the recording between samples and milliseconds. The constructor runs Defaults, and
 * KeepInRange builds a fresh object to borrow values from, so both agree on what is standard. The
 * archive code calls KeepInRange after loading. The start is held in milliseconds only, so the
 * stored value is not tied to one sampling rate.
 */
#include "graphics/options/ViewOptions.h"

#include "model/Rounding.h"

#include <cmath>

namespace Velt::Graphics {

namespace {

using Velt::LeadSpecification::LEAD_SPECIFICATION;

// Lead codes in display order: limb leads, chest leads, bipolar and special leads, right-sided chest leads.
constexpr short kStandardOrder[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1,  2,  3, 4,
                                    20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 0};
constexpr short kLeadII = 6;
constexpr short kLeadV1 = 11;
constexpr short kLeadV5 = 15;
// Serves as the last entry of LeadsChoices and as the upper bound in KeepInRange, so the two stay
// in step.
constexpr int kMaxLeadPerColumn = 15;

Velt::CLeadID Lead(short code) {
    return Velt::CLeadID(static_cast<LEAD_SPECIFICATION>(code), std::string());
}

bool Positive(float value) {
    // The comparison alone would let infinity through, which is greater than zero.
    return std::isfinite(value) && value > 0.0f;
}

} // namespace

CViewOptions::CViewOptions() {
    Defaults();
}

CViewOptions& CViewOptions::operator=(const CViewOptions& other) {
    // The base class assignment copies all its members at once, so this flag is saved first and
    // put back afterwards; the target keeps its own setting.
    const bool sameTimeInColumns = bSameTimeInColumns;
    static_cast<CViewOptionsMembers&>(*this) = other;
    bSameTimeInColumns = sameTimeInColumns;
    return *this;
}

void CViewOptions::Defaults() {
    Superimposed = false;
    MilliVoltsPerLead = 2.0f;
    SecondsPerLead = 10.0f;
    LeadPerColumn = 12;
    SecondsSpeed = 25.0f;
    MVoltsSpeed = 10.0f;
    ViewStyle = VS_STANDARD;
    LongLeads = {Lead(kLeadII), Lead(kLeadV1), Lead(kLeadV5)};
    SetStandardOrder(LeadsOrderSingleLine);
    SetStandardOrder(LeadsOrderMultiLines);
    DisplayAnnotations = true;
    GblAnnOnSupImpOFF = true;
    DisplayTimeline = 1;
    CalPulseInside = true;
    bSameTimeInColumns = false;
    FirstLead = 0;
    VerticalShift = 0;
    HorizontalShift = 0;
    bLeadSeparators = false;
    bContextMenu = true;
    bDisplayLabels = true;
    bLeadsComboEnabled = true;
    bSingleMultiLineEnabled = true;
    bOfferLeadCounts = true;
    bOffer3X4 = true;
    bOffer3X4Long = true;
    bOffer3X4TwoLong = false;
    bOffer3X4ThreeLong = false;
    bOffer6X2 = true;
    bOffer6X2Long = true;
    bOffer6X2TwoLong = false;
    bOffer6X2ThreeLong = false;
    bOfferMultilines = false;
    bShowDateTime = false;
    DateTimeFormat = "%d-%b-%Y %H:%M:%S.%f";
    // Emptied first because the loop appends; a second call of Defaults would otherwise leave 30
    // entries instead of 15.
    LeadsChoices.clear();
    for (int leads = 1; leads <= kMaxLeadPerColumn; ++leads) {
        LeadsChoices.push_back(leads);
    }
    SecondsChoices = {0.5f, 1.0f, 1.2f, 2.0f, 3.0f, 4.0f, 5.0f, 10.0f, 15.0f, 20.0f};
    MultilineSecondsChoices = {20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 150.0f, 200.0f, 400.0f, 600.0f, 1200.0f, 1800.0f};
    MilliVoltsChoices = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    bSpeedMode = false;
    SecondsSpeedChoices = {10.0f, 12.5f, 25.0f, 50.0f, 100.0f};
    MVoltsSpeedChoices = {5.0f, 10.0f, 20.0f, 40.0f};
    ReferenceSeconds = 10.0f;
    ECGStartMillisec = 0;
}

bool CViewOptions::IsStyleMultiline(VIEW_STYLE style) {
    return style == VS_MULTILINE_1 || style == VS_MULTILINE_2 || style == VS_MULTILINE_3;
}

bool CViewOptions::IsStyleStandard(VIEW_STYLE style) {
    return style == VS_STANDARD;
}

void CViewOptions::SetECGStartSample(unsigned sample, int samplingRate) {
    // At 500 samples a second, sample 1250 becomes 2500 ms, which GetECGStartSample turns back
    // into 1250, or into 625 at 250 samples a second. Sample 0 skips the division; any other needs
    // a sampling rate above zero.
    ECGStartMillisec = sample == 0 ? 0u : Velt::RoundToUnsigned(static_cast<double>(sample) * 1000.0 / samplingRate);
}

unsigned CViewOptions::GetECGStartSample(int samplingRate) const {
    return Velt::RoundToUnsigned(static_cast<double>(samplingRate) * ECGStartMillisec / 1000.0);
}

void CViewOptions::SetStandardOrder(std::vector<Velt::CLeadID>& leads) {
    // Replaces whatever the list held with the 37 codes of the table, code 0 last.
    leads.clear();
    for (short code : kStandardOrder) {
        leads.push_back(Lead(code));
    }
}

void CViewOptions::KeepInRange() {
    const CViewOptions standard;
    // The count moves to the nearest bound, so 0 becomes 1 and 40 becomes 15, whereas the other
    // values fall back to their default: a SecondsPerLead of -3 becomes 10.
    if (LeadPerColumn < 1) {
        LeadPerColumn = 1;
    } else if (LeadPerColumn > kMaxLeadPerColumn) {
        LeadPerColumn = kMaxLeadPerColumn;
    }
    if (!Positive(MilliVoltsPerLead)) {
        MilliVoltsPerLead = standard.MilliVoltsPerLead;
    }
    if (!Positive(SecondsPerLead)) {
        SecondsPerLead = standard.SecondsPerLead;
    }
    if (!Positive(SecondsSpeed)) {
        SecondsSpeed = standard.SecondsSpeed;
    }
    if (!Positive(MVoltsSpeed)) {
        MVoltsSpeed = standard.MVoltsSpeed;
    }
    if (!IsKnownViewStyle(ViewStyle)) {
        ViewStyle = VS_STANDARD;
    }
    if (DisplayTimeline < 0 || DisplayTimeline > 2) {
        DisplayTimeline = standard.DisplayTimeline;
    }
}

} // namespace Velt::Graphics

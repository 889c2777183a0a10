/*
 * Runs a modal review over a list of beat families and applies each edit to the caller's family
 * objects as it happens. Loading a family copies its representative beat into one member that the
 * dialog points at, so stepping and editing change what is shown without a new dialog. The first
 * edit of a family stores a copy of it keyed by list position. Cancel writes those copies back,
 * while OK leaves them to be turned into a change record. The edits must therefore be read before
 * the reviewer is destroyed.
 */
#include "modules/beatbybeat/FamiliesReviewer.h"

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "graphics/options/ECGViewOptions.h"
#include "model/AnnotationTypes.h"
#include "model/HolterBase.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "vcore/ShortCutKeys.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>

namespace Velt::BeatByBeat {

using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kReviewMode = AM_MARKER;
constexpr const char* kKeysGroup = "Beat Measures";
constexpr int kVirtualKeyShift = 16;
constexpr int kVirtualKeyLeft = 37;
constexpr int kVirtualKeyRight = 39;
constexpr int kPlayDelayMs = 500;

const CLeadID& AllLeads() {
    static const CLeadID all(LeadSpecification::LEAD_UNKNOWN, "");
    return all;
}

} // namespace

// ShowReviewDialog sends this id in a removal notice and OnFamilyEdited compares against it, so
// both must take it from here.
CAnnotationID ClearAllMeasuresId() {
    return CAnnotationID(AM_UNKNOWN, "{5799F794-FF30-48e6-8E2F-239F2C7D6DAF}");
}

void RemoveFiducialPoint(CBeatsFamily& family, const CECGAnnotation* annotation) {
    if (!annotation)
        return;
    CFamilyMeasures& measures = family.GetMeasures();
    // An annotation of another mode removes no point; the derived measures are still computed
    // again.
    if (annotation->GetMode() == AM_MARKER) {
        const auto lead = measures.m_FiducialPoints.find(annotation->GetLeadID());
        // The erase is part of the condition and must stay before the emptiness test. Swapped, a
        // family without measured values would keep the point.
        if (lead != measures.m_FiducialPoints.end() && lead->second.erase(int(annotation->GetType())) > 0 &&
            !measures.m_MeasuredValues.empty())
            measures.m_MeasuredValues.clear();
    }
    family.RecomputeDerivedMeasures();
}

CFamiliesReviewer::CFamiliesReviewer(const Velt::Core::CShortCutKeys* keys, std::vector<CBeatsFamily*>* families,
                                     Sordel::CQTAnalysisOptions options, bool stAnalysis, int firstIndex)
    : m_pKeys(keys), m_pFamilies(families), m_iCurrent(firstIndex), m_bSTAnalysis(stAnalysis),
      m_Options(std::move(options)) {}

// The dialog holds a pointer to m_MedianECG. That member is declared after m_pDialog and so would
// be destroyed before it; releasing the dialog here ends it while the beat still exists.
CFamiliesReviewer::~CFamiliesReviewer() {
    if (m_pDialog)
        m_pDialog->DestroyWindow();
    m_pDialog.reset();
}

// The checks all come before the first member is changed, so a false return leaves the previous
// beat, index and text in place.
bool CFamiliesReviewer::LoadFamily(int index) {
    if (!m_pFamilies || index < 0 || index >= static_cast<int>(m_pFamilies->size()))
        return false;
    CBeatsFamily* family = (*m_pFamilies)[std::size_t(index)];
    if (!family)
        return false;
    CMedianECG median;
    if (!family->GetMedianECG(median))
        return false;
    // Assigned in place, since an open dialog keeps the address of this object.
    m_MedianECG = median;
    m_MedianECG.m_fRR = median.m_fRR;
    m_iCurrent = index;
    // Has to follow the assignment above, which replaces the beat the set is added to. The index
    // is already updated because UpdateFamilyText finds the family through it.
    family->AddMeasuresToAnnotationSet(m_MedianECG.AddAnnotationSet(), true, true, true, AllLeads());
    UpdateFamilyText();
    return true;
}

// Needs a valid m_iCurrent with a non-null family. Without properties or a recording, or for a
// family type not listed, the text is just the RR part.
void CFamiliesReviewer::UpdateFamilyText() {
    const CBeatsFamily* family = (*m_pFamilies)[std::size_t(m_iCurrent)];
    const CFamilyGroupProperties* properties = family->GetProperties();
    std::string text;
    if (properties && properties->m_pHolter) {
        const CHolterBase& recording = *properties->m_pHolter;
        const double rate = recording.GetSampleRate();
        const auto timeOf = [&](double sample) {
            // Sample position to milliseconds from the recording start, fraction dropped: sample
            // 100 at 128 Hz gives 781.25, so 781 ms.
            const auto ms = static_cast<long long>(sample * 1000.0 / rate);
            return boost::posix_time::to_simple_string(recording.GetStartTime() + boost::posix_time::milliseconds(ms));
        };
        const int beats = static_cast<int>(family->GetSavedBeatCount());
        switch (properties->m_eFamilyType) {
        case ECGFT_TIME:
            // Time bins are bounded by sample positions, hence the division by the rate: 38400 to
            // 76800 at 128 Hz is 300 s.
            text = FormatText("Bin Start Time: %s, Bin Duration: %d s, Nr of beats: %d, ",
                              timeOf(family->GetBinStart()).c_str(),
                              RoundToInt((family->GetBinEnd() - family->GetBinStart()) / rate), beats);
            break;
        case ECGFT_TIME_BEAT_TO_BEAT:
            text = FormatText("Time: %s, ", timeOf(family->GetBinStart()).c_str());
            break;
        case ECGFT_RR_RATE:
            // Here the bounds are printed as stored, cut to whole numbers, with no conversion by
            // the sample rate.
            text = FormatText("RR Bin: %d-%d, Nr of beats: %d, ", static_cast<int>(family->GetBinStart()),
                              static_cast<int>(family->GetBinEnd()), beats);
            break;
        }
    }
    m_sFamilyText = text + FormatText("RR: %.0f ms", double(m_MedianECG.m_fRR));
}

void CFamiliesReviewer::ShowFamilyText() {
    // Lets a family be loaded and its text built with no dialog open.
    if (!m_pDialog)
        return;
    m_pDialog->Adjustment().SetExtraText(m_sFamilyText);
    m_pDialog->RefreshInformation();
}

bool CFamiliesReviewer::ShowReviewDialog(Velt::Platform::CWnd* parent, const CLeadID& lead, bool locked) {
    // A dialog from an earlier call is kept after it closes, so it is released here before a new
    // one is made.
    if (m_pDialog) {
        m_pDialog->DestroyWindow();
        m_pDialog.reset();
    }
    if (!m_pFamilies || m_iCurrent < 0 || m_iCurrent >= static_cast<int>(m_pFamilies->size()) ||
        !(*m_pFamilies)[std::size_t(m_iCurrent)])
        return false;

    // The representative beat is shown as the dialog's ECG, whole.
    Graphics::CECGViewOptions options;
    options.bRhythmActive = true;
    Graphics::CViewOptions& view = *options.ActiveViewOptions();
    view.LeadsOrderSingleLine.clear();
    // Must run before the dialog is built: it fills the beat, whose length sets the time scale
    // below, and the text shown beside it.
    LoadFamily(m_iCurrent);
    // 1200 samples at 1000 Hz give 1.2 s. The tests guard the access to lead 0 and the division.
    if (!m_MedianECG.empty() && m_MedianECG.GetSampleRate() > 0)
        view.SecondsPerLead = float(m_MedianECG.GetLead(0)->size()) / float(m_MedianECG.GetSampleRate());
    // Every lead of the beat but the vector magnitude, in channel order.
    int found = -1;
    for (unsigned i = 0; i < m_MedianECG.size(); ++i) {
        const CLeadID& channel = m_MedianECG.GetLead(i)->GetLeadID();
        if (channel.GetSpec() == LeadSpecification::LEAD_VECTOR_MAGNITUDE)
            continue;
        // Taken before the push, so this is the position the lead is about to get in the list. It
        // can differ from the channel number because the vector magnitude is skipped.
        if (channel == lead)
            found = static_cast<int>(view.LeadsOrderSingleLine.size());
        view.LeadsOrderSingleLine.push_back(channel);
    }
    const int appended = static_cast<int>(view.LeadsOrderSingleLine.size());
    // A beat with a single usable lead takes this branch whatever lead was asked for.
    if (appended == 1 || lead.GetSpec() != LeadSpecification::LEAD_NOT_PRESENT) {
        // One lead: the requested one (put first, where the view starts), or the first when the beat lacks it.
        if (found > 0)
            std::rotate(view.LeadsOrderSingleLine.begin(), view.LeadsOrderSingleLine.begin() + found,
                        view.LeadsOrderSingleLine.begin() + found + 1);
        view.FirstLead = 0;
        view.LeadPerColumn = 1;
    } else {
        view.FirstLead = 0;
        // Keeps at least one lead per column when the beat gave none.
        view.LeadPerColumn = std::max(1, appended);
    }
    view.MilliVoltsPerLead = 4.0f;

    const Velt::Core::CShortCutKeys keys = m_pKeys ? *m_pKeys : Velt::Core::CShortCutKeys();
    m_pDialog = std::make_unique<StripEditor::CDlgBeatEditing>(
        &m_MedianECG, nullptr, options, keys, ANNOTATION_MODE(kReviewMode), false, parent, m_iCurrent,
        static_cast<int>(m_pFamilies->size()), locked, kPlayDelayMs);
    StripEditor::CBeatAdjustment& adjustment = m_pDialog->Adjustment();
    adjustment.SetExtraText(m_sFamilyText);
    adjustment.m_sigFamilyChanged.connect([this](int index) { OnFamilyChanged(index); });
    adjustment.m_sigAnnotationChanged.connect([this](int kind, const CECGAnnotation& annotation) {
        OnFamilyEdited(annotation, kind == StripEditor::CBeatAdjustment::kDeleted);
    });
    // Clearing all is passed on as a removal of the special marker, so it goes through the same
    // undo bookkeeping as a single edit.
    adjustment.m_sigAllMarkersDeleted.connect([this] {
        CECGAnnotation clearAll(ClearAllMeasuresId());
        OnFamilyEdited(clearAll, true);
    });
    if (m_pDialog->DoModal() == Velt::Platform::IDOK)
        return true;
    // Cancel: each stored copy overwrites the edited family in place, so the caller's pointers
    // stay valid.
    for (const auto& [index, before] : m_Edits)
        *m_pFamilies->at(std::size_t(index)) = before;
    return false;
}

void CFamiliesReviewer::OnFamilyChanged(int index) {
    LoadFamily(index);
    ShowFamilyText();
}

void CFamiliesReviewer::OnFamilyEdited(const CECGAnnotation& annotation, bool removed) {
    CBeatsFamily* family = m_pFamilies->at(std::size_t(m_iCurrent));
    if (!family)
        return;
    // Must come before any change. try_emplace keeps an existing entry, so edits at positions 3,
    // 0, 3 leave two copies, both from before the first edit of their family.
    m_Edits.try_emplace(m_iCurrent, *family);
    BeatToBeat::CBeatFamilyAnalyzer analyzer(nullptr, m_Options, m_bSTAnalysis);
    // Tested first because the marker also arrives as a removal and would otherwise be treated as
    // a single point. This branch does not measure again.
    if (removed && annotation.GetAnnotationID() == ClearAllMeasuresId()) {
        family->DeleteMeasures(true, true, true, AllLeads());
    } else if (removed) {
        RemoveFiducialPoint(*family, &annotation);
        analyzer.RemeasureFamily(*family);
    } else {
        family->SetMeasure(&annotation, true);
        analyzer.RemeasureFamily(*family);
    }
    // Writes the new measures into the beat on display without reloading it.
    if (m_MedianECG.GetAnnotationSetCount() > 0)
        family->AddMeasuresToAnnotationSet(m_MedianECG.GetAnnotationSet(0), true, true, true, AllLeads());
    if (m_pDialog)
        m_pDialog->RefreshInformation();
}

std::vector<CBeatsFamily> CFamiliesReviewer::GetEdits() const {
    std::vector<CBeatsFamily> edits;
    for (const auto& [index, before] : m_Edits)
        edits.push_back(before);
    return edits;
}

// Walks the same map as GetEdits, so entry i here belongs to entry i there.
std::vector<int> CFamiliesReviewer::GetEditedPositions() const {
    std::vector<int> positions;
    for (const auto& [index, before] : m_Edits)
        positions.push_back(index);
    return positions;
}

Velt::Core::CShortCutKeys ReviewKeys(const Velt::Core::CShortCutKeys* program) {
    // Works on a copy, so the program's own table does not gain these moves. Null starts from a
    // default table.
    Velt::Core::CShortCutKeys keys = program ? *program : Velt::Core::CShortCutKeys();
    keys.AddFeature("MoveBeatRight_1", 0, kVirtualKeyRight, "Adjust detection position to the right (by 1 sample)",
                    kKeysGroup);
    keys.AddFeature("MoveBeatLeft_1", 0, kVirtualKeyLeft, "Adjust detection position to the left (by 1 sample)",
                    kKeysGroup);
    keys.AddFeature("MoveBeatRight_10", kVirtualKeyShift, kVirtualKeyRight,
                    "Adjust detection position to the right (by 10 samples)", kKeysGroup);
    keys.AddFeature("MoveBeatLeft_10", kVirtualKeyShift, kVirtualKeyLeft,
                    "Adjust detection position to the left (by 10 samples)", kKeysGroup);
    return keys;
}

Editing::CChangedDataDetails ReviewChanges(const CFamiliesReviewer& reviewer,
                                           const std::function<std::string(int position)>& groupOf) {
    Editing::CChangedDataDetails details;
    const std::vector<CBeatsFamily> edits = reviewer.GetEdits();
    const std::vector<int> positions = reviewer.GetEditedPositions();
    for (std::size_t i = 0; i < edits.size() && i < positions.size(); ++i) {
        Editing::CFamilyRecord record;
        record.m_dKey = edits[i].GetKey();
        record.m_Family = edits[i];
        // groupOf gets the position in the reviewed list, not i: with edits at 2 and 5 it is
        // called with 2 and then 5.
        record.m_sGroup = groupOf(positions[i]);
        details.m_vFamilies.push_back(std::move(record));
    }
    return details;
}

std::optional<Editing::CChangedDataDetails>
ReviewFamilies(const Velt::Core::CShortCutKeys* programKeys, std::vector<CBeatsFamily*> families,
               Sordel::CQTAnalysisOptions options, bool stAnalysis, int firstIndex, const CLeadID& lead, bool locked,
               const std::function<std::string(int position)>& groupOf, Velt::Platform::CWnd* parent) {
    // Keys and families are borrowed by the reviewer, so both must be declared before it to
    // outlive it. The vector is a local copy, but its pointers lead to the caller's families,
    // where accepted edits remain.
    const Velt::Core::CShortCutKeys keys = ReviewKeys(programKeys);
    CFamiliesReviewer reviewer(&keys, &families, std::move(options), stAnalysis, firstIndex);
    if (!reviewer.ShowReviewDialog(parent, lead, locked))
        return std::nullopt;
    return ReviewChanges(reviewer, groupOf);
}

} // namespace Velt::BeatByBeat

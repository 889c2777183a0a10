#pragma once
// Layout and scales of an ECG view, and the choices its toolbar offers.

#include "graphics/options/ViewStyle.h"
#include "model/LeadID.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

// The members, kept apart so that assignment can copy them all and then put back the one it must keep.
struct CViewOptionsMembers {
    bool Superimposed;
    float MilliVoltsPerLead;
    float SecondsPerLead;
    int LeadPerColumn;
    float SecondsSpeed; // mm/s in speed mode
    float MVoltsSpeed;  // mm/mV in speed mode
    VIEW_STYLE ViewStyle;
    std::vector<Velt::CLeadID> LongLeads;
    std::vector<Velt::CLeadID> LeadsOrderSingleLine;
    std::vector<Velt::CLeadID> LeadsOrderMultiLines;
    bool DisplayAnnotations;
    bool GblAnnOnSupImpOFF;
    int DisplayTimeline; // 0: none; 1: above the ECG; 2: below
    bool CalPulseInside;
    bool bSameTimeInColumns;
    int FirstLead;
    int VerticalShift;
    int HorizontalShift;
    bool bLeadSeparators;
    bool bContextMenu;
    bool bDisplayLabels;
    bool bLeadsComboEnabled;
    bool bSingleMultiLineEnabled;
    bool bOfferLeadCounts;
    bool bOffer3X4;
    bool bOffer3X4Long;
    bool bOffer3X4TwoLong;
    bool bOffer3X4ThreeLong;
    bool bOffer6X2;
    bool bOffer6X2Long;
    bool bOffer6X2TwoLong;
    bool bOffer6X2ThreeLong;
    bool bOfferMultilines;
    bool bShowDateTime;
    std::string DateTimeFormat;
    std::vector<int> LeadsChoices;
    std::vector<float> SecondsChoices;
    std::vector<float> MultilineSecondsChoices;
    std::vector<float> MilliVoltsChoices;
    bool bSpeedMode;
    std::vector<float> SecondsSpeedChoices;
    std::vector<float> MVoltsSpeedChoices;
    float ReferenceSeconds;
    unsigned ECGStartMillisec;
};

class CViewOptions : public CViewOptionsMembers {
public:
    CViewOptions();
    CViewOptions(const CViewOptions&) = default;
    // Copies every member but bSameTimeInColumns, which belongs to the view it is set on.
    CViewOptions& operator=(const CViewOptions& other);
    ~CViewOptions() = default;

    void Defaults();

    static bool IsStyleMultiline(VIEW_STYLE style);
    static bool IsStyleStandard(VIEW_STYLE style);

    unsigned GetECGStartMillisec() const { return ECGStartMillisec; }
    void SetECGStartMillisec(unsigned milliseconds) { ECGStartMillisec = milliseconds; }
    // Start of the shown part as a sample index at the given rate. Computed in double precision so that starts deep
    // into a multi-day recording stay exact to the millisecond.
    void SetECGStartSample(unsigned sample, int samplingRate);
    unsigned GetECGStartSample(int samplingRate) const;

    // Replaces the content of leads by the standard order of the 37 lead codes.
    static void SetStandardOrder(std::vector<Velt::CLeadID>& leads);

    // Puts values that later divisions and loops rely on back into range: at least one lead per column (at most
    // 15), positive seconds, millivolts and speeds, and a layout the drawing knows.
    void KeepInRange();
};

} // namespace Velt::Graphics

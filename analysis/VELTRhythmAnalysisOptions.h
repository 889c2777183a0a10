#pragma once
// Settings of the rhythm analysis (INI section "RhythmAnalysis"): thresholds of bradycardia, tachycardia, pauses,
// premature beats and prolonged RR intervals, the atrial fibrillation detector and the switches of the steps.

#include "analysis/BaseOptions.h"
#include "analysis/OptionAccessors.h"

#include <string>

namespace Velt::Sordel {

class CVELTRhythmAnalysisOptions : public CBaseOptions {
public:
    CVELTRhythmAnalysisOptions();
    CVELTRhythmAnalysisOptions(const CVELTRhythmAnalysisOptions& other) = default;
    CVELTRhythmAnalysisOptions& operator=(const CVELTRhythmAnalysisOptions& other) = default;
    virtual ~CVELTRhythmAnalysisOptions() = default;

    VELT_SORDEL_OPTION(AFNSRThreshold)
    VELT_SORDEL_OPTION(AFThreshold)
    VELT_SORDEL_OPTION(AFFilterLength)
    VELT_SORDEL_OPTION(RRpWindowSize)
    VELT_SORDEL_OPTION(BradyThreshold)
    VELT_SORDEL_OPTION(BradyDuration)
    VELT_SORDEL_OPTION(VentricularTachyThreshold)
    VELT_SORDEL_OPTION(SupraVentricularTachyThreshold)
    VELT_SORDEL_OPTION(TachyMinDurationType)
    VELT_SORDEL_OPTION(TachyDuration)
    VELT_SORDEL_OPTION(TachyDurationBeats)
    VELT_SORDEL_OPTION(PauseThreshold)
    VELT_SORDEL_OPTION(PrematureIndex)
    VELT_SORDEL_OPTION(ProlongedRRInterval)
    VELT_SORDEL_OPTION(DetectSBeats)
    VELT_SORDEL_OPTION(FindRhythms)
    VELT_SORDEL_OPTION(FindAfibs)
    VELT_SORDEL_OPTION(AfibDuration)

protected:
    void Validate() override;
    void SetDefaults() override;
};

// The INI text of the options against a default-constructed object.
void RhythmAnalysisOptionsToIniText(const CVELTRhythmAnalysisOptions& options, std::string& out);

} // namespace Velt::Sordel

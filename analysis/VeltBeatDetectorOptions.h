#pragma once
// Settings of the beat detector and of template generation (INI section "BeatDetection"). Besides the keyed values
// the object carries the custom noise-detector set-up, which counts only with "NoiseDetectorSensitivity" 3 and is
// never written to text.

#include "analysis/BaseOptions.h"
#include "analysis/OptionAccessors.h"

#include <string>

namespace Velt::Sordel {

class CVeltBeatDetectorOptions : public CBaseOptions {
public:
    CVeltBeatDetectorOptions();
    CVeltBeatDetectorOptions(const CVeltBeatDetectorOptions& other) = default;
    CVeltBeatDetectorOptions& operator=(const CVeltBeatDetectorOptions& other) = default;
    virtual ~CVeltBeatDetectorOptions() = default;

    VELT_SORDEL_OPTION(StartMinute)
    VELT_SORDEL_OPTION(EndMinute)
    VELT_SORDEL_OPTION(ChnlMask)
    VELT_SORDEL_OPTION(ChnlMaskTemplates)
    VELT_SORDEL_OPTION(NoiseDetectorSensitivity)
    VELT_SORDEL_OPTION(AutoMerge)
    VELT_SORDEL_OPTION(MinimumNoiseDistance)
    VELT_SORDEL_OPTION(TargetTemplateCnt)
    VELT_SORDEL_OPTION(CorrTemplateCnt)
    VELT_SORDEL_OPTION(DoTorviTest)
    VELT_SORDEL_OPTION(DoPaceDetection)
    VELT_SORDEL_OPTION(TreatSasN)
    VELT_SORDEL_OPTION(DoTemplates)
    VELT_SORDEL_OPTION(MaxNumOfBeats)
    VELT_SORDEL_OPTION(CrossCorrThreshold)
    VELT_SORDEL_OPTION(CrossCorrDelay)

    // The noise detectors in use (bit i = detector i: Flat, LeadOff, Sat, Sxp, Seer, Diff2) for the sensitivity:
    // 0 gives 3, 1 gives 51, 2 gives 63, 3 the custom mask.
    int GetNoiseDetectorMask() const;
    bool GetAdaptiveNoiseThresholds() const;
    int GetDiff2Mode() const;
    void SetNoiseDetectorMask(int mask) { m_nNoiseDetectorMask = mask; }
    void SetAdaptiveNoiseThresholds(bool adaptive) { m_bAdaptiveNoiseThresholds = adaptive; }
    void SetDiff2Mode(int mode) { m_nDiff2Mode = mode; }

protected:
    void Validate() override;
    void SetDefaults() override;

private:
    int m_nNoiseDetectorMask = 63;
    bool m_bAdaptiveNoiseThresholds = true;
    int m_nDiff2Mode = 2;
};

// The INI text of the options against a default-constructed object.
void BeatDetectorOptionsToIniText(const CVeltBeatDetectorOptions& options, std::string& out);

} // namespace Velt::Sordel

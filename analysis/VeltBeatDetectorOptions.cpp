/*
 * Stores the defaults of the beat detector, checks their ranges, and resolves the noise-detector
 * set-up. Keyed values live in the base class store, while the three custom noise values are plain
 * members that the getters hand to helper functions together with the sensitivity.
 */
#include "analysis/VeltBeatDetectorOptions.h"

#include "analysis/NoiseDetectorSetUp.h"

namespace Velt::Sordel {

namespace {
// Counted in minutes: 194 × 24 × 60 = 279360. It is both the default end and the upper bound of
// the two minute keys.
constexpr std::int32_t kLastMinute = 279360; // 194 days
}

CVeltBeatDetectorOptions::CVeltBeatDetectorOptions() : CBaseOptions("BeatDetection") {
    ResetDefaults();
    for (const char* key : {"StartMinute", "EndMinute", "ChnlMask", "ChnlMaskTemplates", "NoiseDetectorSensitivity",
                            "AutoMerge", "MinimumNoiseDistance"})
        AddAlwaysWrittenKey(key);
}

void CVeltBeatDetectorOptions::SetDefaults() {
    Store("StartMinute", 0);
    Store("EndMinute", kLastMinute);
    Store("ChnlMask", 3);
    Store("ChnlMaskTemplates", 3);
    Store("NoiseDetectorSensitivity", 2);
    Store("AutoMerge", 1);
    Store("MinimumNoiseDistance", 5000);
    Store("TargetTemplateCnt", 100);
    Store("CorrTemplateCnt", 150);
    Store("DoTorviTest", 1);
    Store("DoPaceDetection", 0);
    Store("TreatSasN", 1);
    Store("DoTemplates", 1);
    Store("MaxNumOfBeats", 300);
    Store("CrossCorrThreshold", 940);
    Store("CrossCorrDelay", 0);
}

void CVeltBeatDetectorOptions::Validate() {
    // Only negative counts are replaced, and by 1 rather than by the default of 100; a stored 0
    // stays.
    if (GetOption("TargetTemplateCnt") < 0)
        Store("TargetTemplateCnt", 1);
    Clamp("CorrTemplateCnt", 8, 1000, 150);
    Clamp("StartMinute", 0, kLastMinute, 0);
    Clamp("EndMinute", 0, kLastMinute, kLastMinute);
    // Runs after both minutes were checked, so the copied start is itself in range. A start of 500
    // with an end of 200 gives 500 for both.
    if (GetOption("EndMinute") < GetOption("StartMinute"))
        Store("EndMinute", GetOption("StartMinute"));
    Clamp("MaxNumOfBeats", 1, 100000, 300);
    Clamp("CrossCorrThreshold", 700, 1000, 940);
    Clamp("CrossCorrDelay", 0, 40, 0);
    Clamp("MinimumNoiseDistance", 0, 600000, 5000);
    Clamp("NoiseDetectorSensitivity", 0, 3, 2);
}

int CVeltBeatDetectorOptions::GetNoiseDetectorMask() const {
    return NoiseDetectorMaskFor(GetNoiseDetectorSensitivity(), m_nNoiseDetectorMask);
}

bool CVeltBeatDetectorOptions::GetAdaptiveNoiseThresholds() const {
    return AdaptiveNoiseThresholdsFor(GetNoiseDetectorSensitivity(), m_bAdaptiveNoiseThresholds);
}

int CVeltBeatDetectorOptions::GetDiff2Mode() const {
    return Diff2ModeFor(GetNoiseDetectorSensitivity(), m_nDiff2Mode);
}

void BeatDetectorOptionsToIniText(const CVeltBeatDetectorOptions& options, std::string& out) {
    options.ToIniText(out, CVeltBeatDetectorOptions());
}

} // namespace Velt::Sordel

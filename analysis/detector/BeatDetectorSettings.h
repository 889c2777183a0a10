#pragma once
// The settings the beat detector reads, with the defaults of the "BeatDetection" section. The analysis library's
// option class carries the same keys; the detector takes this plain record so that its per-sample work reads fields
// rather than keyed look-ups, and SettingsFromOptions copies the keys across.

#include "analysis/NoiseDetectorSetUp.h"

namespace Velt::Sordel {

struct SBeatDetectorSettings {
    int StartMinute = 0;
    int EndMinute = 279360;
    int ChnlMask = 3;
    int ChnlMaskTemplates = 3;
    int NoiseDetectorSensitivity = 2;
    int AutoMerge = 1;
    int MinimumNoiseDistance = 5000; // milliseconds
    int TargetTemplateCnt = 100;
    int CorrTemplateCnt = 150;
    int DoTorviTest = 1;
    int DoPaceDetection = 0;
    int TreatSasN = 1;
    int DoTemplates = 1;
    // The custom noise set-up, which counts only with sensitivity 3.
    int CustomNoiseDetectorMask = 63;
    bool CustomAdaptiveNoiseThresholds = true;
    int CustomDiff2Mode = 2;

    int GetNoiseDetectorMask() const { return NoiseDetectorMaskFor(NoiseDetectorSensitivity, CustomNoiseDetectorMask); }
    bool GetAdaptiveNoiseThresholds() const {
        return AdaptiveNoiseThresholdsFor(NoiseDetectorSensitivity, CustomAdaptiveNoiseThresholds);
    }
    int GetDiff2Mode() const { return Diff2ModeFor(NoiseDetectorSensitivity, CustomDiff2Mode); }
};

} // namespace Velt::Sordel

#pragma once
// The settings the beat detector reads, with the defaults of the "BeatDetection" section. The analysis library's
// option class carries the same keys; the detector takes this plain record so that it builds on its own, and the
// caller copies the keys across.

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

    // Bit i = detector i (Flat, LeadOff, Sat, Sxp, Seer, Diff2).
    int GetNoiseDetectorMask() const {
        switch (NoiseDetectorSensitivity) {
        case 0:
            return 3;
        case 1:
            return 51;
        case 2:
            return 63;
        default:
            return CustomNoiseDetectorMask;
        }
    }
    bool GetAdaptiveNoiseThresholds() const {
        return NoiseDetectorSensitivity == 3 ? CustomAdaptiveNoiseThresholds : true;
    }
    int GetDiff2Mode() const { return NoiseDetectorSensitivity == 3 ? CustomDiff2Mode : 2; }
};

} // namespace Velt::Sordel

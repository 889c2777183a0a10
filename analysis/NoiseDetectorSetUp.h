#pragma once
// The noise detectors in use for a "NoiseDetectorSensitivity": 0, 1 and 2 name fixed set-ups, 3 takes the custom one.
// The option class and the detector's own settings record both answer through these.

namespace Velt::Sordel {

constexpr int kCustomNoiseDetectorSensitivity = 3;

// Bit i = detector i (Flat, LeadOff, Sat, Sxp, Seer, Diff2): 0 gives 3, 1 gives 51, 2 gives 63, 3 the custom mask.
constexpr int NoiseDetectorMaskFor(int sensitivity, int customMask) {
    switch (sensitivity) {
    case 0:
        return 3;
    case 1:
        return 51;
    case 2:
        return 63;
    default:
        return customMask;
    }
}

constexpr bool AdaptiveNoiseThresholdsFor(int sensitivity, bool customAdaptive) {
    return sensitivity == kCustomNoiseDetectorSensitivity ? customAdaptive : true;
}

constexpr int Diff2ModeFor(int sensitivity, int customMode) {
    return sensitivity == kCustomNoiseDetectorSensitivity ? customMode : 2;
}

} // namespace Velt::Sordel

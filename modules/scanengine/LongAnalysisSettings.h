#pragma once
// The settings sheet of the multiday analysis: the beat-detection and rhythm-analysis pages on the settings kept
// in the options file, and, when the recording was already analysed day by day, two read-only pages with the
// settings that analysis used. OK writes the edited settings back to the file; the next analysis reads them.

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include <optional>
#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::ScanEngine {

// Minutes the detection page of the multiday analysis spans.
inline constexpr int kMultidayMinuteCount = 86400;

struct SLongAnalysisSettingsRequest {
    std::string optionsFile;
    // The open recording (lead names on the detection pages), or null.
    Velt::CHolter* recording = nullptr;
    // The settings of the analysis already done on the recording, shown read-only when both are given.
    std::optional<Sordel::CVeltBeatDetectorOptions> usedDetector;
    std::optional<Sordel::CVELTRhythmAnalysisOptions> usedRhythm;
};

// Shows the sheet; true when it was closed with OK and the settings were written.
bool EditLongAnalysisSettings(const SLongAnalysisSettingsRequest& request);

} // namespace Velt::ScanEngine

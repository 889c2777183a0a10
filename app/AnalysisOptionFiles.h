#pragma once
// The analysis settings the program shares with its modules ("BeatDetectorOptions", "RhythmAnalysisOptions",
// "QTAnalysisOptions") start from the user's settings. Those settings live in the files that the analysis modules
// keep in the configuration folder: the beat detection in the long-recording analysis's file, the rhythm analysis in
// the rhythm classifier's file and the QT and ST measurement in the beat-to-beat module's file. The modules own and
// write these files; the program only reads them, so it never puts a recording's restored settings over the user's
// own. A file that cannot be read leaves its object at the defaults and is left exactly as it is.

#include "analysis/QTAnalysisOptions.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include <string>
#include <vector>

namespace Velt::Logging {
class CLogger;
}

namespace Quorvel {

inline constexpr const char* kBeatDetectorOptionsFile = "ScanEngineOptions.ini";
inline constexpr const char* kRhythmAnalysisOptionsFile = "RhythmClassifierOptions.ini";
inline constexpr const char* kQTAnalysisOptionsFile = "BeatByBeatOptions.ini";

// A file of the configuration folder: one separator between the two, whatever the folder ends in.
std::string AnalysisOptionFilePath(const std::string& configurationPath, const std::string& fileName);

// Reads the three objects from their files. A missing file is no error. A file that cannot be read, is not INI text
// or holds a value that is not a whole number for one of the object's keys leaves that object at its defaults and
// gives one message "Cannot load analysis options file <path>: <reason>", logged at WARNING when a logger is given.
// Returns those messages; never throws.
std::vector<std::string> LoadAnalysisOptionFiles(const std::string& configurationPath,
                                                 Velt::Sordel::CVeltBeatDetectorOptions& beatDetector,
                                                 Velt::Sordel::CVELTRhythmAnalysisOptions& rhythmAnalysis,
                                                 Velt::Sordel::CQTAnalysisOptions& qtAnalysis,
                                                 Velt::Logging::CLogger* logger);

} // namespace Quorvel

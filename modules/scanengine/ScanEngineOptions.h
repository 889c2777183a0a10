#pragma once
// The settings file of the long-recording analysis, "ScanEngineOptions.ini" in the configuration folder: the
// beat-detection options ("BeatDetection") followed by the rhythm-analysis options ("RhythmAnalysis"), each holding
// its always-written keys and the keys that differ from the defaults, and, when it is set, the number of days the
// analysis works on at once ("Threads" of the section "MultidayAnalysis"; 0 or absent: one per processor).

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include <string>

namespace Velt::ScanEngine {

inline constexpr const char* kOptionsFileName = "ScanEngineOptions.ini";

// The configuration folder followed by the settings file, with one separator between them whatever the folder ends
// in (a slash, a backslash or nothing); the file name alone for an empty folder.
std::string OptionsFilePath(const std::string& configurationPath);
// The file's number of days analysed at once; 0 when the file sets none (or a value that is not a number from 0).
int LoadThreadCount(const std::string& path);
// Writes both option sets in place of the file's content, keeping the file's number of days analysed at once; false
// (and the file as it was) when it cannot be written.
bool SaveOptions(const std::string& path, const Sordel::CVeltBeatDetectorOptions& detector,
                 const Sordel::CVELTRhythmAnalysisOptions& rhythm);
// Reads both option sets from the file over their current values and writes them back, so the file holds exactly
// the always-written and the changed keys.
void NormaliseOptionsFile(const std::string& path);

} // namespace Velt::ScanEngine

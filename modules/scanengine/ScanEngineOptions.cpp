#include "modules/scanengine/ScanEngineOptions.h"

#include <fstream>

namespace Velt::ScanEngine {

std::string OptionsFilePath(const std::string& configurationPath) {
    if (configurationPath.empty())
        return kOptionsFileName;
    const char last = configurationPath.back();
    if (last == '/' || last == '\\')
        return configurationPath.substr(0, configurationPath.size() - 1) + "/" + kOptionsFileName;
    return configurationPath + "/" + kOptionsFileName;
}

bool SaveOptions(const std::string& path, const Sordel::CVeltBeatDetectorOptions& detector,
                 const Sordel::CVELTRhythmAnalysisOptions& rhythm) {
    std::string text;
    std::string rhythmText;
    Sordel::BeatDetectorOptionsToIniText(detector, text);
    Sordel::RhythmAnalysisOptionsToIniText(rhythm, rhythmText);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << text << rhythmText;
    return static_cast<bool>(out.flush());
}

void NormaliseOptionsFile(const std::string& path) {
    Sordel::CVeltBeatDetectorOptions detector;
    Sordel::CVELTRhythmAnalysisOptions rhythm;
    detector.LoadFromIniFile(path);
    rhythm.LoadFromIniFile(path);
    SaveOptions(path, detector, rhythm);
}

} // namespace Velt::ScanEngine

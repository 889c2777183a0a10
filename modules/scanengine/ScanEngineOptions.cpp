#include "modules/scanengine/ScanEngineOptions.h"

#include <cstdio>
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
    // The text goes to a file beside the settings first and replaces them only once it is complete, so a write
    // that fails half-way (a full disk) leaves the previous settings as they were.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text << rhythmText;
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void NormaliseOptionsFile(const std::string& path) {
    Sordel::CVeltBeatDetectorOptions detector;
    Sordel::CVELTRhythmAnalysisOptions rhythm;
    detector.LoadFromIniFile(path);
    rhythm.LoadFromIniFile(path);
    SaveOptions(path, detector, rhythm);
}

} // namespace Velt::ScanEngine

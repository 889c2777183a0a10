#include "modules/scanengine/ScanEngineOptions.h"

#include "analysis/BaseOptions.h"
#include "model/IniFile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

namespace Velt::ScanEngine {

std::string OptionsFilePath(const std::string& configurationPath) {
    if (configurationPath.empty())
        return kOptionsFileName;
    const char last = configurationPath.back();
    if (last == '/' || last == '\\')
        return configurationPath.substr(0, configurationPath.size() - 1) + "/" + kOptionsFileName;
    return configurationPath + "/" + kOptionsFileName;
}

namespace {

constexpr const char* kThreadsSection = "MultidayAnalysis";
constexpr const char* kThreadsKey = "Threads";

} // namespace

int LoadThreadCount(const std::string& path) {
    std::string text;
    try {
        text = CIniFile(path).GetValue(kThreadsKey, kThreadsSection);
    } catch (const std::exception&) {
        return 0;
    }
    int threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    return error == std::errc() && end == text.data() + text.size() && threads > 0 ? threads : 0;
}

bool SaveOptions(const std::string& path, const Sordel::CVeltBeatDetectorOptions& detector,
                 const Sordel::CVELTRhythmAnalysisOptions& rhythm) {
    std::string text;
    std::string rhythmText;
    Sordel::BeatDetectorOptionsToIniText(detector, text);
    Sordel::RhythmAnalysisOptionsToIniText(rhythm, rhythmText);
    if (const int threads = LoadThreadCount(path); threads > 0)
        rhythmText += "\n[" + std::string(kThreadsSection) + "]\n" + kThreadsKey + "=" + std::to_string(threads) + "\n";
    return Sordel::ReplaceSettingsFile(path, text + rhythmText);
}

void NormaliseOptionsFile(const std::string& path) {
    if (!Sordel::SettingsFileCanBeRewritten(path))
        return;
    Sordel::CVeltBeatDetectorOptions detector;
    Sordel::CVELTRhythmAnalysisOptions rhythm;
    detector.LoadFromIniFile(path);
    rhythm.LoadFromIniFile(path);
    SaveOptions(path, detector, rhythm);
}

} // namespace Velt::ScanEngine

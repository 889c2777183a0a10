// The settings file of the long-recording analysis: where it lives, what it holds and that it reads back.

#include "modules/scanengine/ScanEngineOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::ScanEngine;
using Velt::Sordel::CVeltBeatDetectorOptions;
using Velt::Sordel::CVELTRhythmAnalysisOptions;

TEST(ScanEngineOptionsTest, PathHasOneSeparatorWhateverTheFolderEndsIn) {
    const std::pair<std::string, std::string> cases[] = {{"/cfg/", "/cfg/ScanEngineOptions.ini"},
                                                         {"/cfg", "/cfg/ScanEngineOptions.ini"},
                                                         {"C:\\cfg\\", "C:\\cfg/ScanEngineOptions.ini"},
                                                         {"", "ScanEngineOptions.ini"}};
    for (const auto& [folder, path] : cases)
        EXPECT_EQ(OptionsFilePath(folder), path) << folder;
}

TEST(ScanEngineOptionsTest, SavedOptionsReadBackAndNormalisingKeepsThem) {
    const fs::path folder = fs::temp_directory_path() / ("scanengine-options-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = OptionsFilePath(folder.string());
    CVeltBeatDetectorOptions detector;
    CVELTRhythmAnalysisOptions rhythm;
    const auto startMinute = detector.GetOption("StartMinute") + 7;
    detector.SetOption("StartMinute", startMinute);
    ASSERT_TRUE(SaveOptions(path, detector, rhythm));
    NormaliseOptionsFile(path);

    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto beat = text.find("[BeatDetection]");
    const auto rhythmSection = text.find("[RhythmAnalysis]");
    ASSERT_NE(beat, std::string::npos) << text;
    ASSERT_NE(rhythmSection, std::string::npos) << text;
    EXPECT_LT(beat, rhythmSection);
    CVeltBeatDetectorOptions reread;
    reread.LoadFromIniFile(path);
    EXPECT_EQ(reread.GetOption("StartMinute"), startMinute);

    EXPECT_FALSE(SaveOptions((folder / "missing" / "x.ini").string(), detector, rhythm));
    fs::remove_all(folder);
}

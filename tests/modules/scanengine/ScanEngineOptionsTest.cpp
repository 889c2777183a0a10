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
    // A slash or backslash at the end of the folder is replaced by one slash, and an empty folder
    // gives the bare file name; a slash in front would point to the root folder.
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
    // Seven more than the default, so that a read that failed and kept the defaults cannot pass.
    const auto startMinute = detector.GetOption("StartMinute") + 7;
    detector.SetOption("StartMinute", startMinute);
    ASSERT_TRUE(SaveOptions(path, detector, rhythm));
    // Rewrites the file just saved. The checks below therefore cover both steps: the two sections,
    // their order and the changed minute.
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

    // The parent folder does not exist: saving reports false and does not throw.
    EXPECT_FALSE(SaveOptions((folder / "missing" / "x.ini").string(), detector, rhythm));
    fs::remove_all(folder);
}

// The number of days analysed at once lives in its own section of the file, survives the rewrites of the option
// pages and of every start, and anything but a whole number from 1 reads as 0 (one per processor).
TEST(ScanEngineOptionsTest, ThreadCountIsReadAndKeptThroughRewrites) {
    const fs::path folder = fs::temp_directory_path() / ("scanengine-threads-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = OptionsFilePath(folder.string());
    // A number followed by other text is refused as a whole: "4x" gives 0, not 4. Negative and
    // empty values give 0 too.
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"0", 0}, {"-2", 0}, {"two", 0}, {"4x", 0}, {"", 0}};
    for (const auto& [text, threads] : cases) {
        // Saving keeps the section of an existing file, so without this the next case would append
        // a second one behind the old.
        fs::remove(path);
        ASSERT_TRUE(SaveOptions(path, CVeltBeatDetectorOptions(), CVELTRhythmAnalysisOptions()));
        // The temporary stream is closed at the end of this statement, before the file is read.
        std::ofstream(path, std::ios::app) << "\n[MultidayAnalysis]\nThreads=" << text << "\n";
        EXPECT_EQ(LoadThreadCount(path), threads) << text;
        NormaliseOptionsFile(path);
        // Read again after the rewrite: a valid 3 must still be there, and a bad value must still
        // count as 0.
        EXPECT_EQ(LoadThreadCount(path), threads) << text;
        CVeltBeatDetectorOptions detector;
        detector.LoadFromIniFile(path);
        // The added section must not disturb the reading of the detector's own values.
        EXPECT_EQ(detector.GetOption("ChnlMask"), CVeltBeatDetectorOptions().GetOption("ChnlMask"));
    }
    // A file that does not exist reads as 0, the same as an unusable value.
    EXPECT_EQ(LoadThreadCount((folder / "missing.ini").string()), 0);
    fs::remove_all(folder);
}

/*
 * Checks how CQuorvelOptions loads and saves a folder of option files: with nothing in it, after a
 * save, with damaged files, and with a hand-written older archive. The fixture gives the tests an
 * empty folder of their own, and they compare the object's fields after Load with expected values.
 * Where a test saves first, a second object does the loading, so values can reach it only through
 * the files.
 */
#include "app/QuorvelOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Quorvel::Options::CQuorvelOptions;

namespace {

class QuorvelOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_Folder = fs::temp_directory_path() / ("quorvel-options-" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left; a missing folder is
        // no error here.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }
    fs::path m_Folder;
};

TEST_F(QuorvelOptionsTest, EmptyFolderGivesDefaultsAndCreatesNothing) {
    CQuorvelOptions options;
    options.m_ProgramFolder = m_Folder.string();
    // Set away from the default, so the 0 expected below shows that Load resets the field even
    // without a file.
    options.DataEditingOptions.m_bExcludeVBeats = 1;
    options.Load(m_Folder.string() + "//");
    EXPECT_TRUE(options.bShowLimitedDialog);
    EXPECT_FALSE(options.bShowPatientList);
    EXPECT_EQ(options.DataEditingOptions.m_bExcludeVBeats, 0);
    EXPECT_EQ(options.AnnotationEditingOptions.size(), 22u);
    EXPECT_EQ(options.AnnotationEditingOptions.at(81), std::make_pair(false, true));
    EXPECT_EQ(options.MultidayAnnotationEditingOptions.size(), 9u);
    EXPECT_EQ(options.SelectedRegionColor.GetSolidColor(), 0x0000FFu);
    EXPECT_TRUE(fs::is_empty(m_Folder));
}

TEST_F(QuorvelOptionsTest, SavedFilesReadBack) {
    CQuorvelOptions saved;
    saved.m_LastOpenExtension = ".ecg";
    saved.bLoggerActive = true;
    saved.DataEditingOptions.m_iRhythmErasing = 2;
    // The test never assigns m_bExcludeVBeats itself, yet expects 1 in it after loading: Load has
    // to derive it from this setting.
    saved.DataEditingOptions.bExcludeVBeatsFromHRComputationFromSettings = 1;
    // Key codes 17 and 83 are Control and S, hence the label "Ctrl+S" expected below.
    saved.ShortCutKeys.AddFeature("SaveSession", 17, 83, "Save Session", "General");
    saved.GridOptions.GridXThick = 123;
    ASSERT_TRUE(saved.Save(m_Folder.string()));
    for (const char* name : {"QuorvelOptions.txt", "ShortcutKeys.txt", "DrawingOptions.txt", "Kernel.txt"})
        EXPECT_TRUE(fs::exists(m_Folder / name)) << name;
    // The file stays empty: its presence alone has to turn bShowPatientList on.
    std::ofstream(m_Folder / "ShowPatientList.bin");

    CQuorvelOptions read;
    read.Load(m_Folder.string());
    EXPECT_EQ(read.m_LastOpenExtension, ".ecg");
    EXPECT_TRUE(read.bLoggerActive);
    EXPECT_TRUE(read.bShowPatientList);
    EXPECT_EQ(read.DataEditingOptions.m_iRhythmErasing, 2);
    EXPECT_EQ(read.DataEditingOptions.m_bExcludeVBeats, 1);
    EXPECT_EQ(read.ShortCutKeys, saved.ShortCutKeys);
    EXPECT_EQ(read.ShortCutKeys.GetFeatureFullLabel("SaveSession"), "Ctrl+S");
    EXPECT_EQ(read.GridOptions.GridXThick, 123);
    EXPECT_EQ(read.iDrawingOptionsVersion, 3);
}

TEST_F(QuorvelOptionsTest, CorruptOrForeignFilesFallBackToDefaults) {
    CQuorvelOptions saved;
    // Both values differ from the defaults, so a fallback can be told from a successful read.
    saved.bShowLimitedDialog = false;
    saved.GridOptions.GridXThick = 77;
    ASSERT_TRUE(saved.Save(m_Folder.string()));
    std::ofstream(m_Folder / "QuorvelOptions.txt", std::ios::trunc) << "not an archive";
    // A drawing version other than 3 is refused as a whole.
    std::string drawing;
    {
        std::ifstream in(m_Folder / "DrawingOptions.txt", std::ios::binary);
        drawing.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The version is the last non-blank character of the file; this check makes sure the next line
    // overwrites that and nothing else.
    ASSERT_EQ(drawing.substr(drawing.find_last_not_of(" \n"), 1), "3");
    drawing[drawing.find_last_not_of(" \n")] = '2';
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // runs.
    std::ofstream(m_Folder / "DrawingOptions.txt", std::ios::binary | std::ios::trunc) << drawing;

    CQuorvelOptions read;
    read.Load(m_Folder.string());
    EXPECT_TRUE(read.bShowLimitedDialog);
    EXPECT_NE(read.GridOptions.GridXThick, 77);
    EXPECT_EQ(read.iDrawingOptionsVersion, -1);
}

// Strings are stored with their length first, as in "4 /old"; the "0 1" after ".ecg" gives
// bShowLimitedDialog and bLoggerActive.
TEST_F(QuorvelOptionsTest, OlderSuiteVersionDropsTheStoredRights) {
    // Class version 1: the two strings, the two bools, the old rights map, then the data-editing options.
    std::ofstream(m_Folder / "QuorvelOptions.txt", std::ios::binary)
        << "22 serialization::archive 18 0 1 4 /old 4 .ecg 0 1 0 0 1 0 0 0 80 0 0 0 0 0 2 2 0 1\n";
    CQuorvelOptions read;
    read.Load(m_Folder.string());
    EXPECT_EQ(read.m_LastOpenFolder, "/old");
    EXPECT_FALSE(read.bShowLimitedDialog);
    EXPECT_TRUE(read.bLoggerActive);
    // The archive stores 80 with two zeros, so a pair of true values shows the stored entry was
    // not used.
    EXPECT_EQ(read.AnnotationEditingOptions.at(80), std::make_pair(true, true));
    EXPECT_EQ(read.DataEditingOptions.m_iRhythmErasing, 2);
    EXPECT_EQ(read.DataEditingOptions.bExcludeVBeatsFromHRComputationFromSettings, 1);
}

} // namespace

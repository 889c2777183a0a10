// The analysis settings the program publishes start from the analysis modules' own files in the configuration
// folder, which the program reads and never changes.

#include "app/AnalysisOptionFiles.h"
#include "logging/LogHandler.h"
#include "logging/Logger.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Velt::Sordel;
using Velt::TestSupport::CTempFolder;

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class CCollectingHandler : public Velt::Logging::CLogHandler {
public:
    CCollectingHandler() : CLogHandler(Velt::Logging::ALL) {}
    void Publish(Velt::Logging::CLogRecord& record) override {
        if (Accept(record))
            messages.push_back(record.GetMessage());
    }
    std::vector<std::string> messages;
};

class AnalysisOptionFilesTest : public ::testing::Test {
protected:
    std::vector<std::string> Load(const std::string& configurationPath, Velt::Logging::CLogger* logger = nullptr) {
        return Quorvel::LoadAnalysisOptionFiles(configurationPath, detector, rhythm, qt, logger);
    }

    CTempFolder folder{"velt-analysis-options"};
    CVeltBeatDetectorOptions detector;
    CVELTRhythmAnalysisOptions rhythm;
    CQTAnalysisOptions qt;
};

TEST_F(AnalysisOptionFilesTest, EmptyFolderKeepsTheDefaultsQuietly) {
    EXPECT_TRUE(Load(folder.Path().string()).empty());
    EXPECT_EQ(detector.GetOptions(), CVeltBeatDetectorOptions().GetOptions());
    EXPECT_EQ(rhythm.GetOptions(), CVELTRhythmAnalysisOptions().GetOptions());
    std::string text, defaults;
    QTAnalysisOptionsToText(text, qt);
    QTAnalysisOptionsToText(defaults, CQTAnalysisOptions());
    EXPECT_EQ(text, defaults);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "reading creates no file";
}

TEST_F(AnalysisOptionFilesTest, TakesTheUsersValuesFromTheModulesFiles) {
    folder.Write(Quorvel::kBeatDetectorOptionsFile,
                 "[BeatDetection]\nChnlMaskTemplates=5\nAutoMerge=1\nNoiseDetectorSensitivity=3\n"
                 "[RhythmAnalysis]\nBradyThreshold=40\n");
    folder.Write(Quorvel::kRhythmAnalysisOptionsFile, "[RhythmAnalysis]\nBradyThreshold=48\nFindAfibs=0\n");
    folder.Write(Quorvel::kQTAnalysisOptionsFile, "[QTAnalysisOptions]\nTimeBinDimension=60\nAnalyzeVM=1\n"
                                                  "[Period1]\nStart=2024-01-15 10.00.00\nEnd=2024-01-15 11.00.00\n");
    detector.SetNoiseDetectorMask(7); // not kept in the file: stays the object's own
    const std::string before = ReadBytes(folder.File(Quorvel::kBeatDetectorOptionsFile));

    // The folder is found with any number of trailing separators.
    EXPECT_TRUE(Load(folder.Path().string() + "//").empty());

    EXPECT_EQ(detector.GetChnlMaskTemplates(), 5);
    EXPECT_EQ(detector.GetAutoMerge(), 1);
    EXPECT_EQ(detector.GetChnlMask(), 3) << "a key the file lacks keeps its default";
    EXPECT_EQ(detector.GetNoiseDetectorMask(), 7);
    EXPECT_EQ(rhythm.GetBradyThreshold(), 48) << "the rhythm settings are the rhythm classifier's";
    EXPECT_EQ(rhythm.GetFindAfibs(), 0);
    EXPECT_EQ(qt.GetTimeBinDimension(), 60);
    EXPECT_EQ(qt.GetAnalyzeVM(), 1);
    EXPECT_TRUE(qt.GetPeriod(0).IsValid());
    EXPECT_EQ(qt.GetPeriod(0).GetStart(), "2024-01-15 10.00.00");
    EXPECT_EQ(ReadBytes(folder.File(Quorvel::kBeatDetectorOptionsFile)), before);
}

struct SDamagedFile {
    const char* name;
    const char* file;
    const char* bytes;
    const char* reason;
};

class DamagedAnalysisOptionFileTest : public AnalysisOptionFilesTest,
                                      public ::testing::WithParamInterface<SDamagedFile> {};

TEST_P(DamagedAnalysisOptionFileTest, KeepsTheDefaultsReportsAndLeavesTheFile) {
    const SDamagedFile& damaged = GetParam();
    // The good files beside the damaged one are still taken.
    folder.Write(Quorvel::kBeatDetectorOptionsFile, "[BeatDetection]\nChnlMaskTemplates=5\n");
    folder.Write(Quorvel::kRhythmAnalysisOptionsFile, "[RhythmAnalysis]\nBradyThreshold=48\n");
    folder.Write(Quorvel::kQTAnalysisOptionsFile, "[QTAnalysisOptions]\nTimeBinDimension=60\n");
    const std::string path = folder.Write(damaged.file, damaged.bytes);

    Velt::Logging::CLogger logger("analysis-options-test");
    logger.SetEnabled(true);
    CCollectingHandler handler;
    logger.AddHandler(&handler);
    const std::vector<std::string> messages = Load(folder.Path().string(), &logger);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Cannot load analysis options file " + folder.Key(damaged.file) + ": ", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find(damaged.reason), std::string::npos) << messages[0];
    EXPECT_EQ(handler.messages, messages);
    EXPECT_EQ(ReadBytes(path), damaged.bytes);

    const std::string file = damaged.file;
    EXPECT_EQ(detector.GetChnlMaskTemplates(), file == Quorvel::kBeatDetectorOptionsFile ? 3 : 5);
    EXPECT_EQ(rhythm.GetBradyThreshold(), file == Quorvel::kRhythmAnalysisOptionsFile ? 45 : 48);
    EXPECT_EQ(qt.GetTimeBinDimension(), file == Quorvel::kQTAnalysisOptionsFile ? 30 : 60);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedAnalysisOptionFileTest,
    ::testing::Values(
        SDamagedFile{"NotIni", Quorvel::kBeatDetectorOptionsFile, "[BeatDetection\nChnlMaskTemplates=7\n", "line 1"},
        SDamagedFile{"DuplicateKey", Quorvel::kRhythmAnalysisOptionsFile,
                     "[RhythmAnalysis]\nBradyThreshold=40\nBradyThreshold=41\n", "line 3"},
        SDamagedFile{"WordForNumber", Quorvel::kBeatDetectorOptionsFile,
                     "[BeatDetection]\nChnlMaskTemplates=7\nAutoMerge=yes\n", "BeatDetection.AutoMerge"},
        SDamagedFile{"QTWordForNumber", Quorvel::kQTAnalysisOptionsFile,
                     "[QTAnalysisOptions]\nTimeBinDimension=60\nChnlMask=3.5\n", "QTAnalysisOptions.ChnlMask"}),
    [](const ::testing::TestParamInfo<SDamagedFile>& info) { return info.param.name; });

} // namespace

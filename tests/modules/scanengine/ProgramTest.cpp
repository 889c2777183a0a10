// Runs the built Quorvel as a child process with the long-recording analysis options and checks its texts and exit
// status.

#include "analysis/QTAnalysisOptions.h"
#include "model/editing/HolterStatus.h"
#include "session/SessionRecord.h"
#include "tests/support/IshneBytes.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's exit status after it worked on its input, and after an operation of its command line failed (-2).
constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;

using SRun = Velt::TestSupport::SProgramRun;

class ScanEngineProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("scanengine-program", {"ScanEngine.so"}); }

    fs::path WriteSilentRecording(int samplingRate, double seconds) {
        const fs::path path = m_Folder / "silent.ecg";
        Velt::TestSupport::WriteSilentIshne(path, samplingRate, seconds);
        return path;
    }

    fs::path WriteRecording(double seconds) {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.leads = 1;
        options.samplingRate = 128;
        options.durationSeconds = seconds;
        options.mix = Velt::TestSupport::SEventMix::None();
        const fs::path path = m_Folder / "recording.ecg";
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(path);
        return path;
    }
};

} // namespace

TEST_F(ScanEngineProgramTest, HelpListsTheLongAnalysisOptions) {
    const SRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("Beat Detection options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--analyzeBeatLong"), std::string::npos);
    EXPECT_NE(run.out.find("--BeatSettingLong"), std::string::npos);
    EXPECT_NE(run.out.find("--analysisThreads"), std::string::npos);
}

TEST_F(ScanEngineProgramTest, RecordingOfLessThanOneDayIsRefused) {
    const fs::path input = WriteRecording(2 * 3600);
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    for (const std::string* text : {&run.out, &run.err})
        EXPECT_NE(text->find("Impossible to perform the multi-day analysis on the given record: it lasts 24 hours or "
                             "less (--analyzeBeat analyses it whole)\n"),
                  std::string::npos)
            << *text;
    EXPECT_EQ(run.out.find("Running analysis...."), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(input).replace_extension("ovra")));
}

// An analysis that fails (here the detector refuses the sampling rate) says why, never "Analysis done", ends with the
// error result and saves nothing.
TEST_F(ScanEngineProgramTest, FailedAnalysisIsNotReportedAsDone) {
    const fs::path input = WriteSilentRecording(100, 86400 + 600);
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    EXPECT_NE(run.out.find("Running analysis....\nProblem during analisys: Unsupported Sample Rate\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("Problem during analisys: Unsupported Sample Rate"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Analysis done"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(fs::path(input).replace_extension("ovra")));
}

// Another program cuts the recording while the analysis reads it: the reading fails with a reported error, where a
// mapped file would end the program with a bus error.
TEST_F(ScanEngineProgramTest, RecordingCutDuringTheAnalysisIsAReportedError) {
    const fs::path input = WriteSilentRecording(128, 3 * 86400);
    SRun run;
    std::thread program([&] { run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong"}); });
    const fs::path out = m_Folder / "run" / "stdout.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Velt::TestSupport::ReadFileBytes(out).find("Running analysis....") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fs::resize_file(input, 522 + 2 * 128 * 600);
    program.join();
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    EXPECT_NE(run.err.find("Problem during analisys: Unable to read samples"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Analysis done"), std::string::npos) << run.out;
}

// A recording of a day and an hour: the analysis runs inline in batch mode and the saved session holds its result
// (much larger than the session of the same recording saved without the analysis).
TEST_F(ScanEngineProgramTest, LongRecordingIsAnalysedAndSaved) {
    const fs::path input = WriteRecording(25 * 3600);
    const fs::path session = fs::path(input).replace_extension("ovra");
    const SRun plain = Run({"--hide", "--input", input.string(), "--saveSession"});
    ASSERT_EQ(plain.exitCode, kExitDone) << plain.out << plain.err;
    ASSERT_TRUE(fs::exists(session)) << plain.out << plain.err;
    const auto plainSize = fs::file_size(session);
    fs::remove(session);

    const SRun run =
        Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--analysisThreads", "2", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const auto running = run.out.find("Running analysis....\n");
    const auto done = run.out.find("Analysis done\n");
    ASSERT_NE(running, std::string::npos) << run.out << run.err;
    ASSERT_NE(done, std::string::npos) << run.out << run.err;
    EXPECT_LT(running, done);
    EXPECT_EQ(run.out.find("Problem during analisys"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(session)) << run.out << run.err;
    // About 100,000 RR values at a few bytes each at least.
    EXPECT_GT(fs::file_size(session), plainSize + 100000) << run.out;
}

// A whole analysis beside the session of an earlier one makes every annotation again without the earlier ones, so the
// session it saves is the earlier one byte for byte, with what the analysis does not set kept from it: the QT analysis
// settings and the editing options a user saved with the earlier session.
TEST_F(ScanEngineProgramTest, AnalysisBesideAnEarlierSessionSavesItsBytesWithItsKeptSettings) {
    using Velt::Editing::CHolterStatus;
    const fs::path input = WriteRecording(25 * 3600);
    const fs::path session = fs::path(input).replace_extension("ovra");
    const std::vector<std::string> analyse{
        "--hide", "--input", input.string(), "--analyzeBeatLong", "--analysisThreads", "2", "--saveSession"};
    const SRun first = Run(analyse);
    ASSERT_EQ(first.exitCode, kExitDone) << first.out << first.err;
    const std::string fresh = Velt::TestSupport::ReadFileBytes(session);

    Velt::Session::SessionRecord record;
    record.Decode(fresh);
    Velt::Session::LabelItem* statusLabel = nullptr;
    for (Velt::Session::LabelItem& label : record.m_RecordInfo.items)
        if (label.code == Velt::Session::kLabelSoftwareConfiguration)
            statusLabel = &label;
    ASSERT_NE(statusLabel, nullptr);
    CHolterStatus status;
    ASSERT_TRUE(status.FromString(statusLabel->GetValue())) << statusLabel->GetValue();
    ASSERT_TRUE(status.m_bMultidayAnalysis);
    Velt::Sordel::CQTAnalysisOptions qt;
    qt.SetTimeBinDimension(120);
    qt.SetAnalyzeST(1);
    std::string qtText;
    Velt::Sordel::QTAnalysisOptionsToText(qtText, qt);
    ASSERT_NE(qtText, status.GetText(CHolterStatus::QTAnalysisOptions));
    status.SetText(CHolterStatus::QTAnalysisOptions, qtText);
    const std::string editing = "[OPTIONS]\nuseVbeatsForHR=1\n";
    ASSERT_NE(editing, status.GetText(CHolterStatus::DataEditingOptions));
    status.SetText(CHolterStatus::DataEditingOptions, editing);
    statusLabel->Set(status.ToString(), "");
    const std::string earlier = record.Encode();
    ASSERT_TRUE(earlier != fresh);
    std::ofstream(session, std::ios::binary | std::ios::trunc) << earlier;

    const SRun again = Run(analyse);
    ASSERT_EQ(again.exitCode, kExitDone) << again.out << again.err;
    const std::string saved = Velt::TestSupport::ReadFileBytes(session);
    EXPECT_EQ(saved.size(), earlier.size());
    EXPECT_TRUE(saved == earlier);
}

// A settings file that cannot be used as written stops the run before any analysis, saying what is wrong with it.
TEST_F(ScanEngineProgramTest, SettingsFileThatCannotBeUsedStopsTheRun) {
    const fs::path input = WriteRecording(600);
    fs::create_directory(m_Folder / "folder.ini");
    std::ofstream(m_Folder / "range.ini") << "[BeatDetection]\nCrossCorrThreshold=5\n";
    std::ofstream(m_Folder / "word.ini") << "[RhythmAnalysis]\nDetectSBeats=often\n";
    std::ofstream(m_Folder / "huge.ini") << "[RhythmAnalysis]\nDetectSBeats=100000000000\n";
    std::ofstream(m_Folder / "key.ini") << "[BeatDetection]\nCrossCorThreshold=900\n";
    std::ofstream(m_Folder / "other.ini") << "[Display]\nZoom=2\n";
    const std::pair<const char*, const char*> cases[] = {
        {"missing.ini", ": no such file"},
        {"folder.ini", ": not a regular file"},
        {"range.ini", "BeatDetection.CrossCorrThreshold: 5 is out of range\n"},
        {"word.ini", "RhythmAnalysis.DetectSBeats: \"often\" is not a whole number\n"},
        {"huge.ini", "RhythmAnalysis.DetectSBeats: \"100000000000\" is out of range\n"},
        {"key.ini", "BeatDetection.CrossCorThreshold: there is no such setting\n"},
        {"other.ini", "holds neither \"BeatDetection\" nor \"RhythmAnalysis\" settings"},
    };
    for (const auto& [file, reason] : cases) {
        const fs::path settings = m_Folder / file;
        const SRun run = Run({"--hide", "--input", input.string(), "--BeatSettingLong", settings.string(),
                              "--analyzeBeatLong", "--saveSession"});
        EXPECT_EQ(run.exitCode, kExitFailed) << file << run.out << run.err;
        const std::string expected = "Unable to read the settings file " + settings.string() + " (--BeatSettingLong): ";
        for (const std::string* text : {&run.out, &run.err}) {
            EXPECT_NE(text->find(expected), std::string::npos) << file << *text;
            EXPECT_NE(text->find(reason), std::string::npos) << file << *text;
        }
        EXPECT_EQ(run.out.find("Operation/s ended"), std::string::npos) << file << run.out;
        EXPECT_FALSE(fs::exists(fs::path(input).replace_extension("ovra"))) << file;
    }
}

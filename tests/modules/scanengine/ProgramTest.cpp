// Runs the built Quorvel as a child process with the long-recording analysis options and checks its texts and exit
// status.

#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's exit status after it worked on its input.
constexpr int kExitDone = 1;

using SRun = Velt::TestSupport::SProgramRun;

class ScanEngineProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("scanengine-program", {"ScanEngine.so"}); }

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
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Impossible to perform the multi-day analysis on the given record\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Running analysis...."), std::string::npos);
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

TEST_F(ScanEngineProgramTest, SettingsFileThatDoesNotExistIsNoError) {
    const fs::path input = WriteRecording(600);
    const SRun run = Run({"--hide", "--input", input.string(), "--BeatSettingLong", (m_Folder / "missing.ini").string(),
                          "--analyzeBeatLong"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Impossible to perform the multi-day analysis on the given record"), std::string::npos)
        << run.out;
}

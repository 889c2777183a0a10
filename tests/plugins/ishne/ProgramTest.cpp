// ISHNE recordings with unusual neighbours and damage, opened by the built Quorvel in batch mode as a user's script
// would.

#include "tests/support/IshneBytes.h"
#include "tests/support/IshneLayout.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class IshneProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("ishne-program", {"Plugins/IshneReader.so"}); }

    // A minute of two leads at 200 Hz.
    fs::path WriteRecording() {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 60;
        options.leads = 2;
        options.samplingRate = 200;
        const fs::path input = m_Folder / "rec.ecg";
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
        return input;
    }
};

// A pipe named like a side file beside the recording is never opened (the open would wait for a writer for ever):
// the recording opens, is saved, and the run ends done.
TEST_F(IshneProgramTest, PipesNamedLikeSideFilesNeverHoldTheProgram) {
    const fs::path input = WriteRecording();
    for (const char* name : {"rec.ann", "rec.cba", "rec.txt"}) {
        SCOPED_TRACE(name);
        const fs::path pipe = m_Folder / name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const Velt::TestSupport::SProgramRun run =
            Velt::TestSupport::RunProgram(m_Program, {"--hide", "--input", input.string(), "--saveSession"},
                                          m_Folder / "config", m_Folder / "run", std::chrono::seconds(60));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_TRUE(fs::is_regular_file(m_Folder / "rec.ovra"));
        fs::remove(pipe);
        fs::remove(m_Folder / "rec.ovra");
    }
}

// A text side file that cannot be read is named with the reason when the recording opens, which then opens without
// it; one larger than any beat list (here a sparse file of a gigabyte) is refused before it is read.
TEST_F(IshneProgramTest, ATextSideFileThatCannotBeReadIsNamedWithTheReason) {
    const fs::path input = WriteRecording();
    const fs::path side = m_Folder / "rec.txt";
    const struct {
        const char* name;
        std::string text;
        std::uintmax_t size; // 0: the text's own
        const char* reason;
    } cases[] = {
        {"larger than a beat list", "RR (ms) export from x\n", std::uintmax_t(1) << 30,
         "it holds 1073741824 bytes, more than the 128 MB a beat list may take"},
        {"no beat list", "a note about the patient\n", 0, "it is none of the beat lists known"},
        {"an RR value that is no number", "ISHNE GI\nRR (ms) export from x\n1\tfast\tN\t'\n", 0,
         "Invalid RR interval 'fast'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(side, std::ios::binary | std::ios::trunc) << c.text; }
        if (c.size)
            fs::resize_file(side, c.size);
        const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("\n\tUnable to read annotations file " + side.string() + ": " + c.reason + "\n"),
                  std::string::npos)
            << run.err;
    }
}

// A file cut inside its samples opens as the shorter recording it now holds, with a warning that says so.
TEST_F(IshneProgramTest, ACutFileOpensWithAWarning) {
    const fs::path input = WriteRecording();
    fs::resize_file(input, Velt::TestSupport::Ishne::kVariableBlockOffset + 2 * 2 * 9000 + 3);
    const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Reading process information of " + input.string() +
                           ":\n\tThe file holds 9000 of the 12000 samples per lead its header gives: the recording is "
                           "cut short\n"),
              std::string::npos)
        << run.err;
}

// Rates no recorder uses and a start date no calendar has open with the same warnings, word for word, as the
// compressed reader gives for them (one rule for both readers); the start is then unknown.
TEST_F(IshneProgramTest, SuspectHeadersOpenWithTheWarningsOfEveryReader) {
    struct SCase {
        const char* name;
        std::int16_t rate;
        Velt::TestSupport::SIshneDate date;
        const char* warning;
    };
    const SCase cases[] = {
        {"1 Hz", 1, {15, 1, 2024}, "Unusual sampling rate of 1 Hz: the recording may be corrupted"},
        {"32767 Hz", 32767, {15, 1, 2024}, "Unusual sampling rate of 32767 Hz: the recording may be corrupted"},
        {"month 13", 200, {15, 13, 2024}, "Invalid date of recording 15/13/2024 8:0:0: the start time is unknown"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Velt::TestSupport::SIshneHeader header;
        header.leads = 2;
        header.samplingRate = c.rate;
        header.recordDate = c.date;
        header.startTime = {8, 0, 0};
        const fs::path input = m_Folder / "suspect.ecg";
        Velt::TestSupport::CIshneBytes(header)
            .SetSamples(std::vector<std::int16_t>(2 * 13000, 3))
            .UpdateChecksum()
            .WriteTo(input);
        const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Reading process information of " + input.string() + ":\n\t" + c.warning + "\n"),
                  std::string::npos)
            << run.err;
    }
}

} // namespace

// Runs the built Quorvel as a child process with the trigger-jitter options on a synthetic 3-lead recording whose beats
// lie beside it displaced from their R peaks by known amounts, and checks the beats of the saved session (also of a
// confirmed record, which the command line corrects when asked).

#include "model/editing/HolterStatus.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "session/SessionFile.h"
#include "session/SessionRecord.h"
#include "session/SessionTables.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;

namespace {

constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;

// Displacements of up to 30 ms either way, in turn.
long long Displacement(std::size_t i) {
    static const int offsets[] = {-6, -3, 0, 2, 4, 6, -5, 5};
    return offsets[i % 8];
}

class JitterCheckProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("jittercheck-program", {"JitterCheck.so"}); }

    // Five minutes of three leads whose beats lie beside it (the text side file) displaced from their R peaks.
    fs::path WriteDisplacedRecording() {
        TS::SSyntheticHolterOptions options;
        options.leads = 3;
        options.samplingRate = 200;
        options.durationSeconds = 300;
        options.mix = TS::SEventMix::None();
        const TS::CSyntheticHolter holter(options);
        const fs::path input = m_Folder / "recording.ecg";
        holter.WriteIshne(input);
        m_Truth = holter.Truth().beats;
        std::ofstream beats(fs::path(input).replace_extension("txt"), std::ios::binary);
        for (std::size_t i = 0; i < m_Truth.size(); ++i) {
            char line[40];
            std::snprintf(line, sizeof line, "%010lld,000000,000\n",
                          static_cast<long long>(m_Truth[i].sample + Displacement(i)));
            beats << line;
        }
        return input;
    }

    // Every beat of the saved session on its R peak: the peak of the leads' vector magnitude, which may lie a
    // sample from the peak of the main wave of one lead.
    void ExpectBeatsOnTheirPeaks(const fs::path& input) const {
        Velt::Session::SessionRecord session;
        ASSERT_TRUE(session.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
        std::vector<double> found;
        for (const auto& item : session.m_Beats.items)
            found.push_back(item.position);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found.size(), m_Truth.size());
        std::size_t exact = 0;
        for (std::size_t i = 0; i < m_Truth.size(); ++i) {
            const double error = std::fabs(found[i] - double(m_Truth[i].sample));
            EXPECT_LE(error, 1.0) << "beat " << i << " displaced by " << Displacement(i);
            exact += error == 0.0;
        }
        EXPECT_GT(exact, m_Truth.size() * 9 / 10);
    }

    std::vector<TS::SBeat> m_Truth;
};
} // namespace

TEST_F(JitterCheckProgramTest, HelpListsTheTriggerJitterOptions) {
    const TS::SProgramRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("Trigger Jitter options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--triggerJitter"), std::string::npos);
    EXPECT_NE(run.out.find("--TJSetting"), std::string::npos);
}

TEST_F(JitterCheckProgramTest, TriggerJitterMovesEachBeatOntoItsRPeak) {
    const fs::path input = WriteDisplacedRecording();
    const fs::path settings = m_Folder / "jitter.ini";
    std::ofstream(settings) << "[TriggerJitterOptions]\nUseAllLeads=0\nChnlMask=7\n";
    const TS::SProgramRun run = Run(
        {"--hide", "--input", input.string(), "--TJSetting", settings.string(), "--triggerJitter", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Running Trigger Jitter....\nTrigger Jitter done\n"), std::string::npos)
        << run.out << run.err;
    ExpectBeatsOnTheirPeaks(input);
}

// The menu command is disabled for a confirmed record, but a command line that asks for the correction gets it.
TEST_F(JitterCheckProgramTest, TriggerJitterCorrectsAConfirmedRecordFromTheCommandLine) {
    const fs::path input = WriteDisplacedRecording();
    {
        Velt::CISHNEHolter recording(input.string());
        Velt::Editing::CHolterStatus status;
        status.m_eStatus = Velt::Editing::CONFIRMED;
        Velt::Session::SaveRecordingSession(recording, Velt::Session::SessionPathFor(input.string()),
                                            status.ToString());
    }
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--triggerJitter"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Running Trigger Jitter....\nTrigger Jitter done\n"), std::string::npos)
        << run.out << run.err;
    // The corrected record stays confirmed: its session is written only by a confirmation, and a run that asks
    // for it is told so.
    const auto before = TS::ReadFileBytes(fs::path(input).replace_extension("ovra"));
    const TS::SProgramRun save = Run({"--hide", "--input", input.string(), "--triggerJitter", "--saveSession"});
    EXPECT_EQ(save.exitCode, kExitFailed) << save.out << save.err;
    EXPECT_NE(save.err.find("The session was not saved: the record is confirmed"), std::string::npos) << save.err;
    EXPECT_EQ(TS::ReadFileBytes(fs::path(input).replace_extension("ovra")), before);
}

// An analysed recording's beats carry heart rates; the correction recomputes their RR values, and the session it
// saves must still open.
TEST_F(JitterCheckProgramTest, SessionSavedAfterTheCorrectionOfAnAnalysedRecordOpensAgain) {
    if (!fs::exists(m_Program.parent_path() / "QuickScan.so"))
        GTEST_SKIP() << "QuickScan.so is not built";
    TS::SSyntheticHolterOptions options;
    options.durationSeconds = 600;
    const fs::path input = m_Folder / "analysed.ecg";
    TS::CSyntheticHolter(options).WriteIshne(input);
    const TS::SProgramRun analysis = Run({"--hide", "--input", input.string(), "--analyzeBeat", "--saveSession"});
    ASSERT_EQ(analysis.exitCode, kExitDone) << analysis.out << analysis.err;
    const TS::SProgramRun jitter = Run({"--hide", "--input", input.string(), "--triggerJitter", "--saveSession"});
    ASSERT_EQ(jitter.exitCode, kExitDone) << jitter.out << jitter.err;
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    std::size_t withHeartRate = 0;
    for (const auto& item : session.m_Beats.items)
        withHeartRate += std::any_of(item.labels.begin(), item.labels.end(),
                                     [](const auto& label) { return label.code == Velt::Session::kLabelHR; });
    EXPECT_GT(withHeartRate, session.m_Beats.items.size() / 2);
    const TS::SProgramRun reopen = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(reopen.exitCode, kExitDone) << reopen.out << reopen.err;
    EXPECT_EQ(reopen.err.find("could not be read"), std::string::npos) << reopen.err;
}

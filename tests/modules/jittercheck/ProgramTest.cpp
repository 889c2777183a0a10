// Runs the built Quorvel as a child process with the trigger-jitter options on a synthetic 3-lead recording whose beats
// lie beside it displaced from their R peaks by known amounts, and checks the beats of the saved session.

#include "session/SessionRecord.h"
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

class JitterCheckProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("jittercheck-program", {"JitterCheck.so"}); }
};

// Displacements of up to 30 ms either way, in turn.
long long Displacement(std::size_t i) {
    static const int offsets[] = {-6, -3, 0, 2, 4, 6, -5, 5};
    return offsets[i % 8];
}

} // namespace

TEST_F(JitterCheckProgramTest, HelpListsTheTriggerJitterOptions) {
    const TS::SProgramRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("Trigger Jitter options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--triggerJitter"), std::string::npos);
    EXPECT_NE(run.out.find("--TJSetting"), std::string::npos);
}

TEST_F(JitterCheckProgramTest, TriggerJitterMovesEachBeatOntoItsRPeak) {
    TS::SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = 200;
    options.durationSeconds = 300;
    options.mix = TS::SEventMix::None();
    const TS::CSyntheticHolter holter(options);
    const fs::path input = m_Folder / "recording.ecg";
    holter.WriteIshne(input);
    const std::vector<TS::SBeat>& truth = holter.Truth().beats;
    {
        std::ofstream beats(fs::path(input).replace_extension("txt"), std::ios::binary);
        for (std::size_t i = 0; i < truth.size(); ++i) {
            char line[40];
            std::snprintf(line, sizeof line, "%010lld,000000,000\n",
                          static_cast<long long>(truth[i].sample + Displacement(i)));
            beats << line;
        }
    }
    const fs::path settings = m_Folder / "jitter.ini";
    std::ofstream(settings) << "[TriggerJitterOptions]\nUseAllLeads=0\nChnlMask=7\n";
    const TS::SProgramRun run = Run(
        {"--hide", "--input", input.string(), "--TJSetting", settings.string(), "--triggerJitter", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Running Trigger Jitter....\nTrigger Jitter done\n"), std::string::npos)
        << run.out << run.err;
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    std::vector<double> found;
    for (const auto& item : session.m_Beats.items)
        found.push_back(item.position);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), truth.size());
    // Every beat on its R peak: the peak of the leads' vector magnitude, which may lie a sample from the peak of
    // the main wave of one lead.
    std::size_t exact = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const double error = std::fabs(found[i] - double(truth[i].sample));
        EXPECT_LE(error, 1.0) << "beat " << i << " displaced by " << Displacement(i);
        exact += error == 0.0;
    }
    EXPECT_GT(exact, truth.size() * 9 / 10);
}

// Trigger jitter as the program runs it: Quorvel in the test process (offscreen) with JitterCheck.so in its menu
// "Trigger Jitter", on a recording whose beats lie beside it displaced from their R peaks by known amounts.
// "Run Trigger Jitter" moves every beat onto its R peak under a progress window, and "Undo" (the whole state kept
// before the run) gives the displaced beats back.

#include "graphics/dialogs/ProgressDialog.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"

#include "tests/app/ShownProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace AS = Velt::AnnotationSpecification;
namespace fs = std::filesystem;
using namespace Velt::Platform;

class JitterMenuTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("jitter-menu");
        if (IsSkipped())
            return;
        if (!fs::exists(m_Bin / "JitterCheck.so"))
            GTEST_SKIP() << "the JitterCheck module library is not built";
        auto options = DefaultRecording();
        options.durationSeconds = 120;
        options.mix = Velt::TestSupport::SEventMix::None();
        // The beats beside the recording, each displaced by up to 30 ms either way.
        const Velt::TestSupport::CSyntheticHolter holter(options);
        static const int offsets[] = {-6, -3, 0, 2, 4, 6, -5, 5};
        std::ofstream list(fs::path(RecordingPath()).replace_extension("txt"), std::ios::binary);
        for (std::size_t i = 0; i < holter.Truth().beats.size(); ++i) {
            const long long sample = holter.Truth().beats[i].sample;
            m_Truth.push_back(double(sample));
            m_Displaced.push_back(double(sample + offsets[i % 8]));
            char line[40];
            std::snprintf(line, sizeof line, "%010lld,000000,000\n", sample + offsets[i % 8]);
            list << line;
        }
        list.close();
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options, false));
    }

    std::vector<double> Beats() {
        std::vector<double> starts;
        for (const auto& beat : m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT))
            starts.push_back(beat->GetStart());
        return starts;
    }

    std::vector<double> m_Truth, m_Displaced;
};

} // namespace

TEST_F(JitterMenuTest, RunTriggerJitterMovesEveryBeatOntoItsRPeakAndUndoGivesThemBack) {
    QAction* run = Item("Trigger Jitter", "Run Trigger Jitter");
    QAction* undo = Item("Edit", "Undo");
    ASSERT_TRUE(run && undo);
    ASSERT_EQ(Beats(), m_Displaced);
    m_pFrame->UpdateCommandUI();
    ASSERT_TRUE(run->isEnabled());

    int progressWindows = 0;
    CScopedDialogAnswerer progress([&](CDialog& shown) {
        ASSERT_NE(dynamic_cast<Velt::Graphics::CProgressDialog*>(&shown), nullptr) << shown.GetWindowText();
        ++progressWindows;
        ProcessEventsUntil([&] { return shown.IsEnded(); }, 60000);
    });
    std::vector<std::string> boxes;
    CScopedAnswerer message([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    run->trigger();
    EXPECT_EQ(progressWindows, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::vector<double> moved = Beats();
    ASSERT_EQ(moved.size(), m_Truth.size());
    std::size_t exact = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const double error = std::fabs(moved[i] - m_Truth[i]);
        EXPECT_LE(error, 1.0) << "beat " << i;
        exact += error == 0.0;
    }
    EXPECT_GT(exact, m_Truth.size() * 9 / 10);

    m_pFrame->UpdateCommandUI();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(Beats(), m_Displaced);
}

// The strip editor while an analysis runs: Quorvel in the test process, its window shown with the editor in a pane,
// runs "Find Rhythms Only" from the menu; the job changes the recording on its own thread while its progress window
// is up, so a resize of the main window meanwhile lays the page out but leaves the recording alone, and the page is
// drawn again once the job has ended.

#include "modules/stripeditor/StripEditor.h"

#include "graphics/dialogs/ProgressDialog.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace Velt;
using Velt::StripEditor::CStripEditor;

class StripEditorJobProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("stripeditor-job");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "StripEditor.so") ||
            !std::filesystem::exists(m_Bin / "RhythmClassifier.so"))
            GTEST_SKIP() << "the strip editor page or the rhythm analysis is not built";
        auto options = DefaultRecording();
        options.leads = 1;
        options.durationSeconds = 600;
        options.mix = Velt::TestSupport::SEventMix::None();
        options.mix.supraventricularRunsPerHour = 24;
        options.mix.pausesPerHour = 24;
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options, true));
        m_pEditor = LoadedPage<CStripEditor>(CStripEditor::kModuleName);
        ASSERT_NE(m_pEditor, nullptr) << "the program did not load the strip editor into a pane";
        m_pFrame->show();
        m_pFrame->SetTabSelected(CStripEditor::kModuleName);
        m_pEditor->OnSetActive();
        m_pEditor->PageWidget()->window()->resize(1200, 700);
        QApplication::processEvents();
    }

    CStripEditor* m_pEditor = nullptr;
};

} // namespace

TEST_F(StripEditorJobProgramTest, AResizeWhileAnAnalysisRunsLeavesTheRecordingToTheJob) {
    ASSERT_NE(m_pEditor->Navigation().Page(), nullptr);
    ASSERT_NE(m_pEditor->Overview(), nullptr) << "the page was never drawn";
    QAction* rhythms = Item("Analysis", "Find Rhythms Only");
    ASSERT_NE(rhythms, nullptr);
    const int widthBefore = m_pEditor->PageWidget()->width();
    int progressWindows = 0, widthDuring = 0;
    CHolterECGPtr before, during;
    Platform::CScopedDialogAnswerer answer([&](Platform::CDialog& shown) {
        if (dynamic_cast<Graphics::CProgressDialog*>(&shown)) {
            ++progressWindows;
            // The context view's copy of the recording is made afresh whenever the page reads the recording.
            before = m_pEditor->Overview();
            m_pEditor->PageWidget()->window()->resize(1500, 850);
            QApplication::processEvents();
            widthDuring = m_pEditor->PageWidget()->width();
            during = m_pEditor->Overview();
        }
        Platform::ProcessEventsUntil([&] { return shown.IsEnded(); }, 60000);
    });
    rhythms->trigger();
    ASSERT_EQ(progressWindows, 1);
    EXPECT_GT(widthDuring, widthBefore) << "the resize did not reach the page";
    EXPECT_EQ(during.get(), before.get()) << "the page read the recording while the job was changing it";
    // Once the job has ended the page is drawn at its new size.
    QApplication::processEvents();
    Platform::ProcessEventsUntil([] { return false; }, 100);
    ASSERT_NE(m_pEditor->Navigation().Page(), nullptr);
    EXPECT_GT(
        m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AnnotationSpecification::AM_RHYTHM).size(),
        0u);
    Platform::SaveSnapshot(m_pEditor->PageWidget()->window()->grab().toImage(), "StripEditorAfterResizeDuringJob");
}

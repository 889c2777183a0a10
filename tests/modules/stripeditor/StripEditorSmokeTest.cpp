// The strip editor's dialogs on a real X server (Xvfb, started by the test): "Detailed Analysis segment",
// "Adjust Detection Position" in both modes, the editor's settings, "Strip Details", "Strips Details" and "Automatic
// Strips Selection", each shown centred on its owner with its texts inside their controls, and the editor page on a
// recording; each written as a PNG (snapshots/smoke-stripeditor-<name>.png). Skipped, saying why, without Xvfb.

#include "modules/stripeditor/DlgAutomaticStrips.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "modules/stripeditor/DlgSegmentDetails.h"
#include "modules/stripeditor/DlgSelectedStrips.h"
#include "modules/stripeditor/DlgStripDetails.h"
#include "modules/stripeditor/StripEditor.h"

#include "framework/DataIds.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/model/TestRecording.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::TestSupport;

namespace {

class StripEditorSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        ASSERT_TRUE(window.Create("Owner", WS_CAPTION, CRect(0, 0, 1400, 900), nullptr));
        window.ShowWindow(SW_SHOW);
        window.CenterWindow();
        ProcessEventsUntil([this] { return window.Widget()->windowHandle()->isExposed(); }, 3000);
    }
    void Look(CDialog& dialog, const std::string& name) {
        QWidget& shown = *dialog.Widget();
        ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(shown, window.Widget()))
            problems.push_back(name + ": " + p);
        for (const std::string& p : TextsThatDoNotFit(shown))
            problems.push_back(name + ": " + p);
        if (SaveSnapshot(shown.grab().toImage(), "smoke-stripeditor-" + name).empty())
            problems.push_back(name + ": no snapshot written");
    }

    static inline std::string s_Skip;
    CWnd window;
    std::vector<std::string> problems;
};

} // namespace

TEST_F(StripEditorSmokeTest, SegmentDialogShowsCentredWithItsTextsInside) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600 * 30, 1);
    std::string name = "Segment 1";
    double first = 200.0 * 3600 * 5, second = first;
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        Look(dialog, "segment");
        dialog.ClickButton(IDCANCEL);
    });
    CDlgSegmentDetails dialog(&recording, name, first, second, &window);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

TEST_F(StripEditorSmokeTest, AdjustmentDialogShowsCentredInBothModes) {
    auto ecg = std::make_unique<CECG>();
    auto* channel = ecg->AddChannel(CLeadID(LeadSpecification::LEAD_II, ""), 200, 250, 500);
    for (int i = 0; i < 500; ++i)
        channel->push_back(std::int16_t(i % 125 == 40 ? 300 : 0));
    CECGAnnotationSet* set = ecg->AddAnnotationSet();
    set->AddAnnotationOfType(AnnotationSpecification::AT_BEAT_NORMAL)->SetStart(165);
    CECGAnnotation caller = *set->GetAnnotationsOfType(AnnotationSpecification::AT_BEAT_NORMAL)[0];
    Graphics::CECGViewOptions options;
    options.bRhythmActive = true;
    for (const auto mode : {AnnotationSpecification::AM_BEAT, AnnotationSpecification::AM_MARKER}) {
        CDlgBeatEditing dialog(ecg.get(), &caller, options, Core::CShortCutKeys(), mode, false, &window, 0, 4, false,
                               500);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, mode == AnnotationSpecification::AM_BEAT ? "adjust-beat" : "adjust-measures");
            shown.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

TEST_F(StripEditorSmokeTest, SettingsDialogAndPageShowWithTheirTextsInside) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600, 3);
    for (int t = 100; t < 200 * 3600; t += 160)
        recording.GetAnnotationSet().AddAnnotationOfType(AnnotationSpecification::AT_BEAT_NORMAL)->SetStart(t);
    CStripEditor page;
    QWidget& shown = *page.PageWidget();
    // In the owner window, as in a pane of the main window.
    shown.setParent(window.Widget());
    shown.setGeometry(10, 10, 1000, 640);
    shown.show();
    boost::any data = static_cast<CHolter*>(&recording);
    page.ReceiveData("01A_QuorvelApp", Framework::DataIds::kDataRecording, data);
    ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
    ProcessEventsUntil([] { return false; }, 100);
    for (const std::string& p : TextsThatDoNotFit(shown))
        problems.push_back("page: " + p);
    if (SaveSnapshot(shown.grab().toImage(), "smoke-stripeditor-page").empty())
        problems.push_back("page: no snapshot written");
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        Look(dialog, "settings");
        dialog.ClickButton(IDCANCEL);
    });
    page.OnEditSettings();
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

TEST_F(StripEditorSmokeTest, StripDialogsShowCentredWithTheirTextsInside) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600, 3);
    CStripToPrint strip;
    ASSERT_TRUE(ComputeStripForSpan(20000, 20000 + 20 * 200, strip, false, MakeStripFrame(recording, false)));
    strip.SetLabel("Chest pain after climbing stairs");
    {
        CDlgLabel dialog(&strip, &recording, &window);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "strip-details");
            shown.ClickButton(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    {
        StripList selected{strip, strip}, automatic{strip};
        automatic[0].SetLabel("Atrial Fibrillation (Longest)");
        CDlgStripSelectedDetails dialog(&selected, &automatic, &recording, &window);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "selected-strips");
            shown.ClickButton(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    {
        CAutomaticStripsOptions options;
        CDlgAutoStripSelection dialog(&options, &window);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "automatic-strips");
            shown.ClickButton(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

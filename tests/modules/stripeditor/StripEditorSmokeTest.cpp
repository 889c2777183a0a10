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
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::TestSupport;

namespace {

// Gives each test a visible owner window and a list of problems. Look adds to the list while a
// modal dialog is up, and the test asserts on it after the dialog has closed, so one failure
// neither leaves a dialog open nor hides the findings that follow.
class StripEditorSmokeTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. An empty string means the server is up; otherwise it holds
    // the reason with which SetUp skips each test.
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        ASSERT_TRUE(window.Create("Owner", WS_CAPTION, CRect(0, 0, 1400, 900), nullptr));
        window.ShowWindow(SW_SHOW);
        window.CenterWindow();
        // The dialogs are checked for being centred on this window, so it should be on screen
        // before the first one opens.
        ProcessEventsUntil([this] { return window.Widget()->windowHandle()->isExposed(); }, 3000);
    }
    // Must be called from within an answerer, while DoModal is running and the dialog is visible.
    // It only gathers problems; closing the dialog is left to the caller.
    void Look(CDialog& dialog, const std::string& name) {
        QWidget& shown = *dialog.Widget();
        // The window handle is null until the native window exists, so it is tested before it is
        // asked whether it is exposed.
        ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
        // The condition is never met, so this processes events for the full interval and lets
        // outstanding layout and painting finish before anything is measured or grabbed.
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(shown, window.Widget()))
            problems.push_back(name + ": " + p);
        for (const std::string& p : TextsThatDoNotFit(shown))
            problems.push_back(name + ": " + p);
        // An empty result means that the picture could not be written, which counts as a problem
        // like the others.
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
    // Both ends of the segment start at the same sample, five hours into a recording of thirty.
    double first = 200.0 * 3600 * 5, second = first;
    // DoModal blocks until the dialog is closed, so the answerer has to exist before that call. It
    // inspects the dialog and then presses the button whose id DoModal is expected to return.
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        Look(dialog, "segment");
        dialog.ClickButton(IDCANCEL);
    });
    CDlgSegmentDetails dialog(&recording, name, first, second, &window);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

// The representative beat of a measured family as the beat measures hand it to the dialog: 1.2 s of lead II at
// 250 Hz, its fiducial points on the lead and the measures derived from them.
std::unique_ptr<CECG> MeasuredFamily() {
    using namespace AnnotationSpecification;
    auto ecg = std::make_unique<CECG>();
    const CLeadID lead(LeadSpecification::LEAD_II, "");
    // 300 samples at 250 Hz make the 1.2 s, so one sample lasts 4 ms.
    auto* channel = ecg->AddChannel(lead, 200, 250, 300);
    // P, Q, R, S and T waves: (centre sample, width in samples, height in counts of 5 uV).
    const std::vector<std::array<double, 3>> waves{
        {62, 6, 20}, {92, 2, -15}, {100, 2.5, 160}, {106, 2, -35}, {165, 14, 45}};
    // Each sample is the sum of five bell curves, each reaching its height at its centre. The T
    // wave's 45 counts of 5 uV are the 225 uV given below as its amplitude.
    for (int i = 0; i < 300; ++i) {
        double value = 0;
        for (const auto& [centre, width, height] : waves)
            value += height * std::exp(-0.5 * (i - centre) * (i - centre) / (width * width));
        channel->push_back(std::int16_t(std::lround(value)));
    }
    CECGAnnotationSet* set = ecg->AddAnnotationSet();
    // Positions in samples, from which the durations below follow at 4 ms each: PR is (88 - 50) *
    // 4 = 152 ms, QRS (110 - 88) * 4 = 88 ms and QT (190 - 88) * 4 = 408 ms. When a point is
    // moved, the matching texts must be changed by hand.
    for (const auto& [type, start] : std::vector<std::pair<ANNOTATION_TYPE, double>>{
             {AT_PON, 50}, {AT_POFF, 74}, {AT_QON, 88}, {AT_SOFF, 110}, {AT_TMAX, 165}, {AT_TOFF, 190}}) {
        CECGAnnotationPtr point = set->AddAnnotationOfTypeUnder(type, nullptr);
        point->SetStart(start);
        point->SetLeadID(lead);
    }
    // The values are ready-made texts with their units; nothing is calculated here. The dialog
    // test expects one grid row for each of these ten entries.
    for (const auto& [type, value] : std::vector<std::pair<ANNOTATION_TYPE, std::string>>{{AT_PR, "152 ms"},
                                                                                          {AT_QRS, "88 ms"},
                                                                                          {AT_QT, "408 ms"},
                                                                                          {AT_JT, "320 ms"},
                                                                                          {AT_QTPEAK, "308 ms"},
                                                                                          {AT_TPEAKTEND, "100 ms"},
                                                                                          {AT_PDUR, "96 ms"},
                                                                                          {AT_TAMP, "225 uV"},
                                                                                          {AT_QTcB, "408 ms"},
                                                                                          {AT_QTcF, "408 ms"}}) {
        // A measure is a numeric annotation recognised by the label of its type, unlike the points
        // above, which carry the type itself.
        CECGAnnotationPtr measure = set->AddCustomAnnotationUnder(AM_NUMERIC, GetAnnotationTypeLabel(type), nullptr);
        measure->SetValue(value);
        measure->SetLeadID(lead);
    }
    return ecg;
}

TEST_F(StripEditorSmokeTest, AdjustmentDialogShowsCentredInBothModes) {
    auto ecg = std::make_unique<CECG>();
    auto* channel = ecg->AddChannel(CLeadID(LeadSpecification::LEAD_II, ""), 200, 250, 500);
    // Puts a one-sample spike at 40, 165, 290 and 415, half a second apart at 250 Hz. The beat
    // added below sits on the second one.
    for (int i = 0; i < 500; ++i)
        channel->push_back(std::int16_t(i % 125 == 40 ? 300 : 0));
    CECGAnnotationSet* set = ecg->AddAnnotationSet();
    set->AddAnnotationOfType(AnnotationSpecification::AT_BEAT_NORMAL)->SetStart(165);
    // A copy, so the dialog is given an annotation that is separate from the one in the set.
    CECGAnnotation caller = *set->GetAnnotationsOfType(AnnotationSpecification::AT_BEAT_NORMAL)[0];
    Graphics::CECGViewOptions options;
    options.bRhythmActive = true;
    {
        // The block ends the first dialog and its answerer before those of the measures mode are
        // created.
        CDlgBeatEditing dialog(ecg.get(), &caller, options, Core::CShortCutKeys(), AnnotationSpecification::AM_BEAT,
                               false, &window, 0, 4, false, 500);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "adjust-beat");
            shown.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // Measures mode, as the beat measures open it on the first of four measured families: the family's measures
    // show in the grid beside the ECG.
    const auto family = MeasuredFamily();
    // One row shows exactly the 1.2 s that the family's channel holds.
    options.RhythmViewOptions()->SecondsPerLead = 1.2f;
    // No annotation is passed in this mode, as there is no single beat to adjust; AM_MARKER takes
    // the place of AM_BEAT.
    CDlgBeatEditing dialog(family.get(), nullptr, options, Core::CShortCutKeys(), AnnotationSpecification::AM_MARKER,
                           false, &window, 0, 4, false, 500);
    int rows = 0;
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Look(shown, "adjust-measures");
        // Counted while the dialog is open, through the outer variable, because the answerer's
        // CDialog reference does not offer the grid.
        for (int section = 0; section < dialog.MeasuresGrid().GetNumSections(); ++section)
            rows += dialog.MeasuresGrid().GetSectionSize(unsigned(section));
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Ten measures were put into the family. The six fiducial points in the same set must not
    // appear as rows.
    EXPECT_EQ(rows, 10);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

TEST_F(StripEditorSmokeTest, SettingsDialogAndPageShowWithTheirTextsInside) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600, 3);
    // A beat every 160 samples, which is 0.8 s at 200 Hz or 75 beats a minute, through the whole
    // hour.
    for (int t = 100; t < 200 * 3600; t += 160)
        recording.GetAnnotationSet().AddAnnotationOfType(AnnotationSpecification::AT_BEAT_NORMAL)->SetStart(t);
    CStripEditor page;
    QWidget& shown = *page.PageWidget();
    // In the owner window, as in a pane of the main window.
    shown.setParent(window.Widget());
    shown.setGeometry(10, 10, 1000, 640);
    // Qt hides a widget when its parent changes, so it has to be shown explicitly after setParent.
    shown.show();
    // boost::any keeps the exact type it is given, and a cast to CHolter* would fail on a stored
    // CTestRecording*. Hence the conversion before storing.
    boost::any data = static_cast<CHolter*>(&recording);
    page.ReceiveData("01A_QuorvelApp", Framework::DataIds::kDataRecording, data);
    ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
    ProcessEventsUntil([] { return false; }, 100);
    // The page is a pane and not a dialog, so only its texts are checked and not whether it is
    // centred.
    for (const std::string& p : TextsThatDoNotFit(shown))
        problems.push_back("page: " + p);
    if (SaveSnapshot(shown.grab().toImage(), "smoke-stripeditor-page").empty())
        problems.push_back("page: no snapshot written");
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        Look(dialog, "settings");
        dialog.ClickButton(IDCANCEL);
    });
    page.OnEditSettings();
    // Without this the test would pass even if no settings dialog opened, since Look would never
    // run and the problem list would stay empty.
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

TEST_F(StripEditorSmokeTest, StripDialogsShowCentredWithTheirTextsInside) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600, 3);
    CStripToPrint strip;
    // A span of 20 s, from sample 20000 to 24000. The resulting strip is reused by all the dialogs
    // below.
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
        // The dialog receives the addresses of both lists, so they are declared before it and
        // outlive it. They hold copies, and the label set next changes only the automatic strip.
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
    // One check for all three dialogs; the name in front of each problem tells which one it
    // belongs to.
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

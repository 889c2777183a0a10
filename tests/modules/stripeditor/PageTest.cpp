// The strip editor page offscreen, without the program: a recording of 27 hours at 200 Hz handed over as the
// program hands it (data id 3), moved by other pages (id 9), by its bottom row, the GoTo dialog and its scroll bar;
// its shortcut features by name (id 13) against their table; and its settings dialog, whose values reach the page
// only when OK passes every check.

#include "modules/stripeditor/DlgBeatEditing.h"
#include "modules/stripeditor/DlgSQEOptions.h"
#include "modules/stripeditor/StripEditor.h"

#include "framework/DataIds.h"
#include "graphics/optionpages/DlgDemogEditDate.h"
#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/model/TestRecording.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;
using namespace Velt::Framework::DataIds;

namespace {

constexpr unsigned kRate = 200;
constexpr int kHour = int(kRate) * 3600;

class StripEditorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (int t = 100; t < kHour; t += 160)
            set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t);
        page.PageWidget()->resize(1000, 600);
        page.Widget()->show();
        page.OnSetActive();
        Deliver(kDataRecording, static_cast<CHolter*>(&recording));
    }
    template <class T> void Deliver(unsigned id, T value) {
        boost::any data = value;
        page.ReceiveData("01A_QuorvelApp", id, data);
    }
    void Feature(const std::string& name) {
        Deliver(kDataShortcutFeature, name);
        // The view marks the current item when it paints.
        page.View().Widget()->grab();
    }
    unsigned Start() { return page.Navigation().WindowStart(); }
    CECGAnnotationPtr BeatAt(double start) {
        for (const CECGAnnotationPtr& beat : recording.GetAnnotationSet().GetAnnotationsOfMode(AM_BEAT))
            if (beat->GetStart() == start)
                return beat;
        ADD_FAILURE() << "no beat at " << start;
        return std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_NORMAL));
    }
    std::size_t Count(ANNOTATION_TYPE type) { return recording.GetAnnotationSet().GetAnnotationsOfType(type).size(); }

    Testing::CTestRecording recording{kRate, kHour * 27, 3};
    CStripEditor page;
};

std::tm TmOf(const boost::posix_time::ptime& time) {
    return boost::posix_time::to_tm(time);
}

} // namespace

TEST_F(StripEditorPageTest, FollowsOtherPagesAndMovesWithItsBottomRowGoToAndScrollBar) {
    ASSERT_NE(page.Navigation().Page(), nullptr);
    EXPECT_EQ(Start(), 0u);
    // Another page's centre: half a page before it, not below the start.
    Deliver(kDataSelection, 100.0);
    EXPECT_EQ(Start(), 0u);
    Deliver(kDataSelection, 50000.0);
    EXPECT_EQ(Start(), 49000u);
    page.OnNextPage();
    EXPECT_EQ(Start(), 51000u);
    page.OnPreviousPage();
    EXPECT_EQ(Start(), 49000u);
    // Round to whole second: 1234 samples are 6.17 s.
    Deliver(kDataSelection, 2234.0);
    EXPECT_EQ(page.GetRoundedStartSample(), 1200);
    page.OnRoundToWholeSecond();
    EXPECT_EQ(Start(), 1200u);
    // The scroll bar: a line is a tenth of the page; the thumb goes where it is let go.
    page.OnHScroll(SB_LINERIGHT, 0, nullptr);
    EXPECT_EQ(Start(), 1400u);
    page.OnHScroll(SB_THUMBPOSITION, 5000, nullptr);
    EXPECT_EQ(Start(), 5000u);
    EXPECT_EQ(page.TimeScroll().GetScrollPos(), 5000);
    // GoTo: the recording's start is sample 0, an hour later an hour of samples.
    for (const auto& [time, expected] :
         {std::pair{recording.GetStartTime(), 0u},
          std::pair{recording.GetStartTime() + boost::posix_time::hours(1), unsigned(kHour)}}) {
        CScopedDialogAnswerer answer([&, at = time](CDialog& shown) {
            auto& dialog = dynamic_cast<CDlgDemogEditDate&>(shown);
            EXPECT_EQ(shown.GetWindowText(), "GoTo Dialog");
            dialog.Picker().SetTime(TmOf(at));
            shown.ClickButton(IDOK);
        });
        page.OnGoTo();
        EXPECT_EQ(Start(), expected);
    }
    // The track text names the day past the first one.
    EXPECT_EQ(page.FormatTrackTime(0), "15-Jan-2024 10:00:00.000000");
    EXPECT_EQ(page.FormatTrackTime(26.0 * kHour), "D2 16-Jan-2024 12:00:00.000000");
    SaveSnapshot(page.Widget()->grab().toImage(), "stripeditor-page");
}

TEST_F(StripEditorPageTest, ShortcutFeaturesRunByNameOnlyWhileThePageIsActive) {
    Deliver(kDataSelection, 11000.0); // window 10000..12000: beats at 10020, 10180, ...
    ASSERT_EQ(Start(), 10000u);
    // Unknown letters and unknown names do nothing.
    for (const char* nothing : {"SQE_RenameBeatTo_Q", "NoSuchFeature"})
        Feature(nothing);
    EXPECT_EQ(Start(), 10000u);
    Feature("ScrollToNextLine");
    EXPECT_EQ(Start(), 10200u);
    Feature("ScrollToPrevLine");
    // On the page the arrows of the adjustment dialog move the strip, a tenth of the page or a page with Shift, and
    // Home without a selection goes to the recording's start.
    for (const auto& [feature, start] : {std::pair{"MoveBeatRight_1", 10200u}, std::pair{"MoveBeatLeft_10", 8200u},
                                         std::pair{"MoveBeatRight_10", 10200u}, std::pair{"MoveBeatLeft_1", 10000u},
                                         std::pair{"GoToFirstInSelection", 0u}}) {
        Feature(feature);
        EXPECT_EQ(Start(), start) << feature;
    }
    Deliver(kDataSelection, 11000.0);
    ASSERT_EQ(Start(), 10000u);

    // Q goes to the window's first annotation; V relabels it, Delete removes it.
    Feature("GoToNext");
    EXPECT_EQ(page.Navigation().SecondSelected()->GetStart(), 10020.0);
    Feature("GoToNext");
    EXPECT_EQ(page.Navigation().SecondSelected()->GetStart(), 10180.0);
    const std::size_t normal = Count(AT_BEAT_NORMAL);
    std::vector<CECGAnnotation*> selected;
    page.View().GetSelectedAnnotations(selected);
    ASSERT_EQ(selected.size(), 1u); // the view marks the current item only
    Feature("SQE_RenameBeatTo_V");
    ASSERT_EQ(Count(AT_BEAT_PVC), 1u);
    EXPECT_EQ(recording.GetAnnotationSet().GetAnnotationsOfType(AT_BEAT_PVC)[0]->GetStart(), 10180.0);
    Feature("Delete");
    EXPECT_EQ(Count(AT_BEAT_PVC), 0u);
    EXPECT_EQ(Count(AT_BEAT_NORMAL), normal - 1);

    // Shift+N adds a normal beat where the mouse is.
    CRect mark;
    ASSERT_GE(page.View().GetMarkRect(600, false, mark), 0);
    const QPointF at((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    QMouseEvent move(QEvent::MouseMove, at, page.View().Widget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page.View().Widget(), &move);
    page.View().ClearSelection(true);
    Feature("SQE_AddBeat_N");
    EXPECT_EQ(Count(AT_BEAT_NORMAL), normal);

    // A page that is not the active one leaves the features alone.
    page.Widget()->hide();
    Feature("ScrollToNextPage");
    EXPECT_EQ(Start(), 10000u);
}

TEST_F(StripEditorPageTest, SettingsReachThePageOnlyWhenOKPassesItsChecks) {
    struct Case {
        const char* seconds;
        const char* millivolts;
        bool accepted;
    } const cases[] = {{"4", "2", false},   {"1801", "2", false}, {"60", "0", false},
                       {"60", "11", false}, {"5", "1", true},     {"1800", "10", true}};
    for (const Case& c : cases) {
        int messages = 0;
        CScopedAnswerer count([&](const std::string&, const std::string&, unsigned) {
            ++messages;
            return IDOK;
        });
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            EXPECT_EQ(shown.GetWindowText(), "Strip Editor Settings");
            shown.GetDlgItem(CDlgSQEOptions::IDC_SECONDS)->SetWindowText(c.seconds);
            shown.GetDlgItem(CDlgSQEOptions::IDC_MVOLTS)->SetWindowText(c.millivolts);
            shown.ClickButton(IDOK);
            if (!shown.IsEnded())
                shown.ClickButton(IDCANCEL);
        });
        page.OnEditSettings();
        EXPECT_EQ(messages, c.accepted ? 0 : 1) << c.seconds << " " << c.millivolts;
        if (c.accepted)
            EXPECT_EQ(page.OverviewOptions().ViewOptions.SecondsPerLead, std::atof(c.seconds)) << c.seconds;
        else
            EXPECT_NE(page.OverviewOptions().ViewOptions.SecondsPerLead, std::atof(c.seconds)) << c.seconds;
    }

    // Without a lead the dialog says so and stays open; Cancel then leaves everything as it was.
    const auto leads = page.OverviewOptions().ViewOptions.LeadsOrderSingleLine;
    ASSERT_EQ(leads.size(), 3u);
    std::string said;
    CScopedAnswerer remember([&](const std::string& text, const std::string&, unsigned) {
        said = text;
        return IDOK;
    });
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        auto& dialog = dynamic_cast<CDlgSQEOptions&>(shown);
        for (int row = 0; row < dialog.Leads().GetItemCount(); ++row)
            dialog.Leads().SetCheck(row, FALSE);
        dynamic_cast<CButton*>(shown.GetDlgItem(CDlgSQEOptions::IDC_ALWAYS_CENTER))->Click();
        shown.ClickButton(IDOK);
        EXPECT_FALSE(shown.IsEnded());
        shown.ClickButton(IDCANCEL);
    });
    page.OnEditSettings();
    EXPECT_EQ(said, CDlgSQEOptions::kNoLeads);
    EXPECT_EQ(page.OverviewOptions().ViewOptions.LeadsOrderSingleLine, leads);
    EXPECT_FALSE(page.m_bCenterCurrentBeat);
}

TEST(StripEditorSettingsDialogTest, ACustomLeadIsCheckedWhateverTheCaseOfItsLabel) {
    EnsureApplication();
    CECG ecg;
    ecg.AddChannel(CLeadID("ABC"), 200, 200, 0);
    ecg.AddChannel(CLeadID(LeadSpecification::LEAD_II, ""), 200, 200, 0);
    CEditableECGView::LabelTypes info{{AT_RR_VALUE, true}, {AT_RRp_VALUE, false}};
    int centring = 1, context = 1, review = 0, mimic = 0;
    Graphics::CECGDrawOptions options;
    options.ViewOptions.LeadsOrderSingleLine = {CLeadID("abc")};
    CDlgSQEOptions dialog(info, centring, context, review, mimic, options, &ecg, true, nullptr);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        EXPECT_EQ(shown.GetWindowText(), "Continuous ECG Viewer Settings");
        EXPECT_TRUE(dialog.Leads().GetCheck(0));
        EXPECT_FALSE(dialog.Leads().GetCheck(1));
        dynamic_cast<CButton*>(shown.GetDlgItem(CDlgSQEOptions::IDC_DISPLAY_RR))->Click();
        dialog.Leads().SetCheck(1, TRUE);
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(info[0].second);
    ASSERT_EQ(options.ViewOptions.LeadsOrderSingleLine.size(), 2u);
    EXPECT_EQ(options.ViewOptions.LeadPerColumn, 2);
}

TEST_F(StripEditorPageTest, NoiseAndRhythmCommandsReachTheRecording) {
    Deliver(kDataSelection, 11000.0);
    page.View().Widget()->grab(); // the view lays its strips out as it paints
    // Noise from the recording's start to a point of the window.
    CRect mark;
    ASSERT_GE(page.View().GetMarkRect(600, false, mark), 0);
    page.AddNoiseRegionToEdge(CPoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2), true);
    const auto noise = recording.GetAnnotationSet().GetAnnotationsOfMode(AM_NOISE);
    ASSERT_EQ(noise.size(), 1u);
    EXPECT_EQ(noise[0]->GetStart(), 0.0);
    EXPECT_NEAR(noise[0]->GetEnd(), 10600.0, 10.0);

    // A rhythm between two onsets runs from the first beat at or after each; its beats are ventricular.
    for (double t : {20100, 20260, 20420, 20580})
        BeatAt(t)->SetAnnotationID(CAnnotationID(AT_BEAT_PVC));
    page.AddRhythmBetween(AT_VENT_TACHY, 20005, 20500);
    auto vt = recording.GetAnnotationSet().GetAnnotationsOfType(AT_VENT_TACHY);
    ASSERT_EQ(vt.size(), 1u);
    EXPECT_EQ(vt[0]->GetStart(), 20100.0);
    EXPECT_EQ(vt[0]->GetEnd(), 20580.0);

    // Selecting its first two beats and reshaping cuts its start to the second; its beats stay ventricular.
    Deliver(kDataSelection, 20400.0);
    page.View().Widget()->grab();
    for (double t : {20100, 20260}) {
        const CECGAnnotation* shown = page.Navigation().FindShown(BeatAt(t).get());
        ASSERT_NE(shown, nullptr) << t;
        page.View().Highlighter().Highlight(shown);
    }
    page.ReshapeRhythm(page.Navigation().FindShown(vt[0].get()));
    vt = recording.GetAnnotationSet().GetAnnotationsOfType(AT_VENT_TACHY);
    ASSERT_EQ(vt.size(), 1u);
    EXPECT_EQ(vt[0]->GetStart(), 20260.0);
    EXPECT_EQ(vt[0]->GetEnd(), 20580.0);
    EXPECT_EQ(Count(AT_BEAT_PVC), 4u);

    // Renaming it to a supraventricular tachycardia gives the beats of the removed run back the normal label.
    page.RelabelRhythms({page.Navigation().FindShown(vt[0].get())}, AT_SPRVNT_TACHY);
    EXPECT_TRUE(recording.GetAnnotationSet().GetAnnotationsOfType(AT_VENT_TACHY).empty());
    const auto svt = recording.GetAnnotationSet().GetAnnotationsOfType(AT_SPRVNT_TACHY);
    ASSERT_EQ(svt.size(), 1u);
    EXPECT_EQ(svt[0]->GetStart(), 20260.0);
    EXPECT_EQ(Count(AT_BEAT_PVC), 1u);
}

TEST_F(StripEditorPageTest, TheContextViewMarkerDragsTheWindowAndTheMimicLayoutShowsTwoSeconds) {
    Deliver(kDataSelection, 60000.0);
    ASSERT_EQ(Start(), 59000u);
    page.Widget()->grab(); // the context view is drawn with its window marker
    const CRect marker = page.OverviewMarker();
    ASSERT_FALSE(marker.IsRectEmpty());
    auto mouse = [this](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, page.Widget()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(page.Widget(), &event);
    };
    const int y = (marker.top + marker.bottom) / 2, x = (marker.left + marker.right) / 2;
    mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    mouse(QEvent::MouseMove, x + 40, y, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, x + 40, y, Qt::NoButton);
    // 120 s of context over the marker's strip: 40 pixels are that many samples at its scale.
    const double expected = 59000 + std::trunc(40 / page.OverviewScale());
    EXPECT_NEAR(double(Start()), expected, 1.0);
    EXPECT_GT(Start(), 59000u);

    // The mimic layout shows 2 s a page until it is switched off again.
    page.ToggleMimicTemplateLayout();
    EXPECT_EQ(page.Navigation().GetPageSamples(), 400);
    page.ToggleMimicTemplateLayout();
    EXPECT_EQ(page.Navigation().GetPageSamples(), 2000);
}

TEST_F(StripEditorPageTest, MAdjustsTheCurrentBeatInTheAdjustmentDialog) {
    Deliver(kDataSelection, 11000.0);
    Feature("GoToNext"); // the beat at 10020
    int shown = 0;
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        ++shown;
        auto& adjustment = dynamic_cast<CDlgBeatEditing&>(dialog);
        EXPECT_EQ(dialog.GetWindowText(), "Adjust Detection Position");
        EXPECT_TRUE(adjustment.Adjustment().OnFeature("MoveBeatRight_10"));
        dialog.ClickButton(IDOK);
    });
    Feature("MoveBeat_BeatEditor");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BeatAt(10030)->GetType(), AT_BEAT_NORMAL);
    // The moved beat stays the current item.
    ASSERT_NE(page.Navigation().SecondSelected(), nullptr);
    EXPECT_EQ(page.Navigation().SecondSelected()->GetStart(), 10030.0);
}

TEST_F(StripEditorPageTest, TSelectsTheBeatsOfTheCurrentBeatsTemplate) {
    auto family = std::make_shared<CTemplateECG>(5, AT_BEAT_NORMAL);
    recording.GetTemplates()[5] = family;
    for (double t : {420, 10020, 30020}) {
        BeatAt(t)->SetTemplateNumber(5);
        family->AddBeat(recording.GetAnnotationSet().FindNode(BeatAt(t).get()));
    }
    Deliver(kDataSelection, 11000.0);
    Feature("GoToNext"); // the beat at 10020
    Feature("SelectRelatedTemplate");
    const auto& navigation = page.Navigation();
    ASSERT_EQ(navigation.Selection().size(), 3u);
    EXPECT_EQ(navigation.SelectionLabel(), "Beats from Template N5");
    EXPECT_EQ(navigation.SelectionIndex(), 1);
    EXPECT_EQ(navigation.NavigationText(), "Beats from Template N5 ( 2 of 3 )");
    Feature("GoToNextInSelection");
    EXPECT_EQ(navigation.FirstSelected()->GetStart(), 30020.0);
    EXPECT_LT(Start(), 30020u);
    EXPECT_GT(Start() + 2000u, 30020u);
}

TEST_F(StripEditorPageTest, ThePageLetsGoOfTheRecordingWhenTheProgramEndsAndDrawsNothingOfItLater) {
    // Pages outlive a run of the program; its recording does not.
    auto other = std::make_unique<Testing::CTestRecording>(kRate, kHour, 3);
    for (int t = 100; t < kHour; t += 160)
        other->GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t);
    Deliver(kDataRecording, static_cast<CHolter*>(other.get()));
    ASSERT_NE(page.Navigation().Page(), nullptr);
    // Another module's edit: the page redraws once every module has handled it.
    Editing::CChangedDataDetails changes;
    boost::any edited = &changes;
    page.ReceiveData("06F_ScanEngine", kDataEdited, edited);
    page.OnUnregister();
    EXPECT_EQ(page.Navigation().Recording(), nullptr);
    EXPECT_EQ(page.Navigation().Page(), nullptr);
    other.reset();
    // The redraw asked for before finds nothing of the recording (the sanitizer reports any read of it).
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    page.PageWidget()->grab();
}

TEST_F(StripEditorPageTest, NoButtonOfThePageShowsTheBoxOfACharacterTheFontLacks) {
    // A character no font here has (one of the private use) shows as the font's empty box.
    const Graphics::HICON box = SignIcon("\uE000");
    int buttons = 0;
    for (const auto& button : page.Container().Toolbar().Buttons())
        if (button->m_ID >= Graphics::CECGToolbarDlg::kFirstHostButtonId && button->m_hIcon) {
            ++buttons;
            EXPECT_FALSE(*button->m_hIcon == *box) << button->m_ToolTip;
        }
    EXPECT_GE(buttons, 10);
}

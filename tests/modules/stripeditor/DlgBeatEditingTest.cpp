// The adjustment dialog offscreen, run modally with the test answering: feature keys typed into the dialog move the
// beat within its neighbours and are refused past them, Cancel gives the caller back its beat and says so, OK hands
// over the moved beat; in measures mode the family buttons and playback, which stops on the last family by itself.

#include "modules/stripeditor/DlgBeatEditing.h"
#include "graphics/controls/GraphicsIcons.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;

namespace {

std::unique_ptr<CECG> Excerpt(const std::vector<double>& beats) {
    auto ecg = std::make_unique<CECG>();
    for (int lead = 0; lead < 2; ++lead) {
        auto* channel = ecg->AddChannel(
            CLeadID(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead), ""), 200, 250, 500);
        // Each lead is flat but for one-sample peaks at 40, 165, 290 and 415. At 200 counts per
        // millivolt, 300 counts are 1.5 mV. Markers placed elsewhere therefore stand at the middle
        // height of their strip.
        for (int i = 0; i < 500; ++i)
            channel->push_back(std::int16_t(i % 125 == 40 ? 300 : 0));
    }
    CECGAnnotationSet* set = ecg->AddAnnotationSet();
    // Each beat gets the same RR text whatever its distance from the one before. With beats at 100
    // and 170 the distance would be 280 ms, so a result based on 800 shows that the stored value
    // is used.
    for (double start : beats) {
        CECGAnnotationPtr beat = set->AddAnnotationOfType(AT_BEAT_NORMAL);
        beat->SetStart(start);
        set->AddAnnotationOfTypeUnder(AT_RR_VALUE, beat)->SetValue("800");
    }
    return ecg;
}

Core::CShortCutKeys EditorKeys() {
    // The second argument is the modifier: 0 for none, 16 for Shift, which the tests send as
    // Qt::ShiftModifier. The names are those that the adjustment's OnFeature understands, so they
    // must be spelled the same here.
    Core::CShortCutKeys keys;
    keys.AddFeature("MoveBeatRight_1", 0, int(VK_RIGHT), "Adjust detection position to the right (by 1 sample)",
                    "Strip Editor");
    keys.AddFeature("MoveBeatRight_10", 16, int(VK_RIGHT), "Adjust detection position to the right (by 10 samples)",
                    "Strip Editor");
    keys.AddFeature("MoveBeatLeft_1", 0, int(VK_LEFT), "Adjust detection position to the left (by 1 sample)",
                    "Strip Editor");
    keys.AddFeature("MoveBeatLeft_10", 16, int(VK_LEFT), "Adjust detection position to the left (by 10 samples)",
                    "Strip Editor");
    keys.AddFeature("GoToNextInSelection", 0, int(VK_TAB), "Go to next item in selection", "Strip Editor");
    keys.AddFeature("GoToPrevInselection", 16, int(VK_TAB), "Go to previous item in selection", "Strip Editor");
    keys.AddFeature("Delete", 0, int(VK_DELETE), "Delete selected item", "Strip Editor");
    return keys;
}

void Type(CDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys normally go to the widget with the focus. If no widget has it, which can happen
    // offscreen, the dialog itself gets the event.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.Widget();
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers before it returns, so the tests can check the result on the next line,
    // and the event may live on the stack.
    QApplication::sendEvent(target, &event);
}

// The dialog's view once drawn, so that its strips have their places.
Graphics::CECGView& LaidOut(CDlgBeatEditing& dialog) {
    Graphics::CECGView& view = *dialog.Container().GetView();
    // grab() draws the widget at once instead of waiting for a paint event. Without it, LeadAt and
    // Scale would be asked about strips that have not been placed yet.
    view.Invalidate();
    view.Widget()->grab();
    return view;
}

// The fixture holds the options and shortcut keys that the tests hand to their dialogs. They are
// built anew for each test, so a test may change an option before it creates its dialog, and they
// outlive the dialogs, which are local to the test bodies.
class DlgBeatEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is created.
        EnsureApplication();
        // The rhythm view is made the active one, so the settings made through RhythmViewOptions()
        // are those in force. Two leads per column give both leads of the excerpt a strip.
        options.bRhythmActive = true;
        options.RhythmViewOptions()->LeadPerColumn = 2;
    }
    Graphics::CECGViewOptions options;
    Core::CShortCutKeys keys = EditorKeys();
};

} // namespace

TEST_F(DlgBeatEditingTest, FeatureKeysMoveTheBeatWithinItsNeighboursAndCancelRestores) {
    auto ecg = Excerpt({100, 170, 180});
    // This copies the middle beat, at 170, so the caller's annotation is an object apart from the
    // ECGs that the dialogs work on.
    CECGAnnotation caller = *ecg->GetAnnotationSet(0)->GetAnnotationsOfType(AT_BEAT_NORMAL)[1];
    // Cancel is run first and OK second, each on a fresh ECG, because the moves change the beats
    // in the ECG; the caller's start is set back to 170 for the same reason.
    for (const bool cancel : {true, false}) {
        caller.SetStart(170);
        auto fresh = Excerpt({100, 170, 180});
        CDlgBeatEditing dialog(fresh.get(), &caller, options, keys, AM_BEAT, false, nullptr, 0, 0, false, 500);
        std::string title, info;
        // The answerer has to exist before DoModal, which blocks: the lambda runs while the dialog
        // is shown, and its click on a button is what lets DoModal return.
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            title = shown.GetWindowText();
            // Shift and Right ask for ten samples, from 170 to 180, where the next beat stands, so
            // the beat stays where it is.
            Type(shown, Qt::Key_Right, Qt::ShiftModifier); // 180 would be reached
            EXPECT_EQ(dialog.Adjustment().Current()->GetStart(), 170);
            Type(shown, Qt::Key_Right);
            EXPECT_EQ(dialog.Adjustment().Current()->GetStart(), 171);
            // From 171 ten samples to the left give 161, well clear of the beat at 100.
            Type(shown, Qt::Key_Left, Qt::ShiftModifier);
            EXPECT_EQ(dialog.Adjustment().Current()->GetStart(), 161);
            // The text is read before the click, while the dialog is still open. It shows the net
            // move of 170 - 161 = 9 samples, 36 ms at 4 ms each.
            info = dialog.InformationLine().GetWindowText();
            if (!cancel)
                SaveSnapshot(shown, "adjust-detection-position");
            shown.ClickButton(cancel ? IDCANCEL : IDOK);
        });
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(title, "Adjust Detection Position");
        // 800 ms less 9 samples at 250 per second.
        EXPECT_EQ(info, std::string(GetAnnotationTypeLabel(AT_RR_VALUE)) + ": 764 ms\t");
        EXPECT_EQ(result, cancel ? IDCANCEL : IDOK);
        // The lambda left the beat at 161 in both runs, so a caller still at 170 shows that Cancel
        // discarded the moves.
        EXPECT_EQ(caller.GetStart(), cancel ? 170 : 161);
    }
}

TEST_F(DlgBeatEditingTest, FamilyButtonsAndPlaybackInMeasuresMode) {
    auto ecg = Excerpt({100});
    CECGAnnotationPtr qon = ecg->GetAnnotationSet(0)->AddAnnotationOfType(AT_QON);
    qon->SetLeadID(CLeadID(LeadSpecification::LEAD_I, ""));
    qon->SetStart(95);
    CECGAnnotationPtr qt = ecg->GetAnnotationSet(0)->AddAnnotation(CAnnotationID(AM_NUMERIC, "QT"));
    qt->SetLeadID(CLeadID(LeadSpecification::LEAD_I, ""));
    qt->SetValue("412 ms");
    // No annotation is passed: in marker mode the dialog starts without a current one, on family 0
    // of 3.
    CDlgBeatEditing dialog(ecg.get(), nullptr, options, keys, AM_MARKER, false, nullptr, 0, 3, false, 50);
    std::vector<int> families;
    dialog.Adjustment().m_sigFamilyChanged.connect([&](int index) { families.push_back(index); });
    // The toolbar button with a tooltip, and whether it shows the graphics icon of a code.
    const auto button = [&](const std::string& tip) -> const Graphics::CECGToolbarButton* {
        for (const auto& b : dialog.Container().Toolbar().Buttons())
            if (b->m_ToolTip == tip)
                return b.get();
        // An unknown tooltip gives null, which the next lambda turns into false, so a missing
        // button fails the check instead of crashing the test.
        return nullptr;
    };
    const auto shows = [](const Graphics::CECGToolbarButton* b, int code) {
        // The images are compared pixel by pixel, not by pointer. They must have the same size to
        // be equal, so the 24 by 24 here has to agree with the size the toolbar uses.
        return b && b->m_hIcon && *b->m_hIcon == *Graphics::LoadGraphicsIcon(code, 24, 24);
    };
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        EXPECT_EQ(shown.GetWindowText(), "Adjust Measures Dialog");
        EXPECT_EQ(dialog.InformationLine().GetWindowText(), "Current Family 1 of 3");
        for (const auto& [tip, code] : std::vector<std::pair<std::string, int>>{
                 {"Go to first family in selection", Graphics::Icon::kIconGoToFirst},
                 {"Go to previous family in selection", Graphics::Icon::kIconGoPrevious},
                 {"Go to next family in selection", Graphics::Icon::kIconGoNext},
                 {"Go to last family in selection", Graphics::Icon::kIconGoToLast},
                 {"Play selected families", Graphics::Icon::kIconPlay}})
            EXPECT_TRUE(shows(button(tip), code)) << tip;
        // The derived measures of the leads shown, beside the ECG.
        EXPECT_TRUE(dialog.MeasuresGrid().IsWindowVisible());
        EXPECT_EQ(dialog.MeasuresGrid().GetNumSections(), 2);
        // Tab is taken as the feature registered for it, not as a change of focus: the family goes
        // from 0 to 1, and Shift with Tab takes it back.
        Type(shown, Qt::Key_Tab);
        EXPECT_EQ(dialog.Adjustment().FamilyIndex(), 1);
        Type(shown, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(dialog.Adjustment().FamilyIndex(), 0);
        dialog.TogglePlay();
        EXPECT_TRUE(dialog.Adjustment().Playing());
        // The play button changes both its tooltip and its icon while playing, so it has to be
        // looked up under its new tooltip.
        EXPECT_TRUE(shows(button("Pause"), Graphics::Icon::kIconPause));
        // Playback advances only while events are processed, so the test runs them until it stops,
        // for 3000 ms at most. The check after it tells a stop from a timeout.
        ProcessEventsUntil([&] { return !dialog.Adjustment().Playing(); }, 3000);
        EXPECT_FALSE(dialog.Adjustment().Playing());
        EXPECT_EQ(dialog.Adjustment().FamilyIndex(), 2);
        EXPECT_EQ(dialog.InformationLine().GetWindowText(), "Current Family 3 of 3");
        EXPECT_TRUE(shows(button("Play selected families"), Graphics::Icon::kIconPlay));
        SaveSnapshot(shown, "adjust-measures");
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Tab gives 1, Shift with Tab gives 0, and playback from there gives 1 and 2. The stop itself
    // reports no family.
    EXPECT_EQ(families, (std::vector<int>{1, 0, 1, 2}));
}

TEST_F(DlgBeatEditingTest, MarkersAreInsertedDraggedAndDeletedWithTheMouse) {
    auto ecg = Excerpt({});
    CECGAnnotationSet* set = ecg->GetAnnotationSet(0);
    const CLeadID leadI(LeadSpecification::LEAD_I, "");
    for (const auto& [type, start] : std::vector<std::pair<ANNOTATION_TYPE, double>>{{AT_QON, 100}, {AT_TOFF, 300}}) {
        CECGAnnotationPtr marker = set->AddAnnotationOfType(type);
        marker->SetLeadID(leadI);
        marker->SetStart(start);
    }
    CDlgBeatEditing dialog(ecg.get(), nullptr, options, keys, AM_MARKER, false, nullptr, 0, 1, false, 500);
    std::vector<std::string> messages;
    // Collects the message boxes and answers them with OK, so that a refused insertion doesn't
    // block the test.
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Graphics::CECGView& view = LaidOut(dialog);
        // A point of lead I's strip at a sample.
        CRect strip;
        CLeadID lead;
        const CRect area = view.GetECGRect();
        // A point ten pixels inside the top left corner falls in the first strip. LeadAt fills in
        // the lead and the strip's rectangle, on which the coordinates below depend.
        ASSERT_TRUE(dialog.LeadAt(CPoint(area.left + 10, area.top + 10), lead, strip));
        EXPECT_EQ(lead, leadI);
        const double scale = dialog.Scale(strip);
        // Scale gives pixels per sample, so a sample's x is the strip's left edge plus sample
        // times scale, as long as the view starts at sample 0. The y is the middle of the strip,
        // where the flat trace runs.
        const auto at = [&](double sample) {
            return CPoint(int(std::lround(strip.left + sample * scale)), (strip.top + strip.bottom) / 2);
        };
        const auto press = [&](QEvent::Type type, CPoint p, Qt::MouseButton button) {
            const QPointF local(p.x, p.y);
            // Qt reports the buttons still held apart from the one that caused the event: after a
            // release none is held, while during a move the left button must still count as
            // pressed for the drag to go on.
            QMouseEvent event(type, local, view.Widget()->mapToGlobal(local), button,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                              Qt::NoModifier);
            QApplication::sendEvent(view.Widget(), &event);
        };
        std::vector<std::string> menu;
        {
            // The answerer is handed the menu and returns the command to choose. It runs for both
            // right clicks below, so the list is cleared each time; entries without text are left
            // out.
            CScopedMenuAnswerer choose([&](const CMenu& m) {
                menu.clear();
                for (UINT i = 0; i < m.GetMenuItemCount(); ++i)
                    if (!m.GetMenuString(i, MF_BYPOSITION).empty())
                        menu.push_back(m.GetMenuString(i, MF_BYPOSITION));
                return m.FindCommand("Insert R Max");
            });
            press(QEvent::MouseButtonPress, at(200), Qt::RightButton);
            // Sample 200 is away from both markers, so the menu offers no deletion of a single
            // one, while deleting all of them is still offered.
            EXPECT_FALSE(std::count(menu.begin(), menu.end(), "Delete Q onset"));
            EXPECT_TRUE(std::count(menu.begin(), menu.end(), "Delete all markers"));
            ASSERT_EQ(set->GetAnnotationsOfType(AT_RMAX).size(), 1u);
            // The position comes back from whole pixels, so it may be off by a sample.
            EXPECT_NEAR(set->GetAnnotationsOfType(AT_RMAX)[0]->GetStart(), 200, 1);
            // Sample 90 lies before the Q onset at 100, so the R max is refused. One message in
            // total also shows that the first insertion raised none.
            press(QEvent::MouseButtonPress, at(90), Qt::RightButton);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Selected annotation (R Max) cannot be place here");
        }
        // Drag the Q onset: it stops before the R max.
        press(QEvent::MouseButtonPress, at(100), Qt::LeftButton);
        ASSERT_TRUE(dialog.Adjustment().Current());
        EXPECT_EQ(dialog.Adjustment().Current()->GetType(), AT_QON);
        // Sample 150 is still before the R max at 200, so the Q onset follows the mouse.
        press(QEvent::MouseMove, at(150), Qt::LeftButton);
        EXPECT_NEAR(set->GetAnnotationsOfType(AT_QON)[0]->GetStart(), 150, 1);
        const double before = set->GetAnnotationsOfType(AT_QON)[0]->GetStart();
        // A move past the R max is ignored as a whole: the Q onset keeps its last position and
        // does not slide on to 199.
        press(QEvent::MouseMove, at(260), Qt::LeftButton);
        EXPECT_EQ(set->GetAnnotationsOfType(AT_QON)[0]->GetStart(), before);
        press(QEvent::MouseButtonRelease, at(260), Qt::LeftButton);
        // Delete the T offset from its own menu entry; "Delete all markers" leaves the deletion to the owner.
        int all = 0;
        dialog.Adjustment().m_sigAllMarkersDeleted.connect([&] { ++all; });
        {
            // The entry for a single marker needs a click on that marker, hence the press at 300.
            // The block limits the answerer to this one menu.
            CScopedMenuAnswerer choose([](const CMenu& m) { return m.FindCommand("Delete T offset"); });
            press(QEvent::MouseButtonPress, at(300), Qt::RightButton);
        }
        EXPECT_TRUE(set->GetAnnotationsOfType(AT_TOFF).empty());
        {
            CScopedMenuAnswerer choose([](const CMenu& m) { return m.FindCommand("Delete all markers"); });
            press(QEvent::MouseButtonPress, at(200), Qt::RightButton);
        }
        EXPECT_EQ(all, 1);
        // The R max is still in the set after the command: the dialog only raises the signal, and
        // nobody connected here removes the markers.
        EXPECT_EQ(set->GetAnnotationsOfType(AT_RMAX).size(), 1u);
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DlgBeatEditingTest, WheelAndCombinedTraceDropTheCurrentMarkerWhichIsThenPickedOnTheWholeArea) {
    auto ecg = Excerpt({});
    CECGAnnotationSet* set = ecg->GetAnnotationSet(0);
    const CLeadID leadI(LeadSpecification::LEAD_I, "");
    const CLeadID combined(LeadSpecification::LEAD_VECTOR_MAGNITUDE, "");
    for (const auto& [type, start, lead] :
         std::vector<std::tuple<ANNOTATION_TYPE, double, CLeadID>>{{AT_QON, 100, leadI}, {AT_RMAX, 200, combined}}) {
        CECGAnnotationPtr marker = set->AddAnnotationOfType(type);
        marker->SetLeadID(lead);
        marker->SetStart(start);
    }
    CDlgBeatEditing dialog(ecg.get(), nullptr, options, keys, AM_MARKER, false, nullptr, 0, 1, false, 500);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Graphics::CECGView& view = LaidOut(dialog);
        const CRect area = view.GetECGRect();
        const auto send = [&](QEvent* event) { QApplication::sendEvent(view.Widget(), event); };
        // A press is followed by its release, so no drag is left under way when the next event is
        // sent.
        const auto press = [&](CPoint p) {
            const QPointF local(p.x, p.y);
            QMouseEvent down(QEvent::MouseButtonPress, local, view.Widget()->mapToGlobal(local), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            send(&down);
            QMouseEvent up(QEvent::MouseButtonRelease, local, view.Widget()->mapToGlobal(local), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            send(&up);
        };
        CLeadID lead;
        CRect strip;
        ASSERT_TRUE(dialog.LeadAt(CPoint(area.left + 10, area.top + 10), lead, strip));
        const auto onStrip = [&](double sample) {
            return CPoint(int(std::lround(strip.left + sample * dialog.Scale(strip))), (strip.top + strip.bottom) / 2);
        };
        press(onStrip(100));
        ASSERT_TRUE(dialog.Adjustment().Current());
        EXPECT_EQ(dialog.Adjustment().Current()->GetType(), AT_QON);

        // A wheel turn leaves no current marker (and still scrolls: the event goes on).
        const QPointF local(onStrip(100).x, onStrip(100).y);
        // An angle of -120 is one notch of an ordinary mouse wheel, turned towards the user.
        QWheelEvent wheel(local, view.Widget()->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        send(&wheel);
        EXPECT_FALSE(dialog.Adjustment().Current());

        // A new scale centres the current marker: 100 - 1 s x 250 / 2, at least 0; 200 - 125 for the R max later.
        press(onStrip(100));
        ASSERT_TRUE(dialog.Adjustment().Current());
        Graphics::CViewOptions& shownView = *dialog.ViewOptions().ActiveViewOptions();
        // The scale is kept so that it can be put back after the check at 1 s, along with the
        // start sample; the coordinates further down count on a view that starts at 0.
        const float seconds = shownView.SecondsPerLead;
        shownView.SecondsPerLead = 1;
        // Writing the field tells no one. The dialog reacts to the notification, so it has to
        // follow each change of an option that the test wants acted upon.
        dialog.ViewOptions().NotifyChange(-1, Graphics::CT_SCALE);
        EXPECT_EQ(shownView.GetECGStartSample(250), 0u);
        EXPECT_TRUE(dialog.Adjustment().Current()) << "a new scale keeps the marker";
        shownView.SecondsPerLead = seconds;
        shownView.SetECGStartSample(0, 250);

        // Switching to the combined trace drops the marker; the whole area is then the vector magnitude's.
        shownView.Superimposed = true;
        dialog.ViewOptions().NotifyChange(-1, Graphics::CT_OPTIONS);
        EXPECT_FALSE(dialog.Adjustment().Current());
        // The combined trace has a different layout, so the view is drawn again and its rectangle
        // read anew before any point is looked up.
        view.Invalidate();
        view.Widget()->grab();
        const CRect whole = view.GetECGRect();
        ASSERT_TRUE(dialog.LeadAt(CPoint(whole.left + 10, whole.bottom - 10), lead, strip));
        EXPECT_EQ(lead.GetSpec(), LeadSpecification::LEAD_VECTOR_MAGNITUDE);
        EXPECT_EQ(strip, whole);
        // The R max of the combined trace is hit a third of the area below the middle (half the area reaches).
        const int x = int(std::lround(whole.left + 200 * dialog.Scale(whole)));
        press(CPoint(x, (whole.top + whole.bottom) / 2 + whole.Height() / 3));
        // The click lands a third of the area's height from the middle, within the half that is
        // allowed, and finds the R max at 200.
        ASSERT_TRUE(dialog.Adjustment().Current());
        EXPECT_EQ(dialog.Adjustment().Current()->GetType(), AT_RMAX);
        shownView.SecondsPerLead = 1;
        dialog.ViewOptions().NotifyChange(-1, Graphics::CT_SCALE);
        // One second shows 250 samples, so the start is 200 - 125 = 75. Unlike the case of the Q
        // onset, the result is above 0 and shows the centring itself.
        EXPECT_EQ(shownView.GetECGStartSample(250), 75u);
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(GraphicsIcons, EveryCodeIsDrawnAtTheSizeAskedAndNoOtherCodeIs) {
    std::vector<QImage> drawn;
    for (int code = 0; code < Graphics::Icon::kGraphicsIconCount; ++code) {
        const Graphics::HICON icon = Graphics::LoadGraphicsIcon(code, 24, 24);
        // The checks below read through the icon, so a missing one has to end the test here.
        ASSERT_TRUE(icon) << code;
        EXPECT_EQ(icon->size(), QSize(24, 24));
        // Counts the pixels that are more than half opaque. More than 20 of the 576 are asked for,
        // so that an empty or nearly empty image fails.
        int inked = 0;
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x)
                inked += qAlpha(icon->pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << code;
        // Comparing with the icons drawn so far covers each pair once. The icon is added only
        // afterwards, or it would be compared with itself.
        for (std::size_t other = 0; other < drawn.size(); ++other)
            EXPECT_NE(*icon, drawn[other]) << code << " looks like " << other;
        drawn.push_back(*icon);
        EXPECT_EQ(Graphics::LoadGraphicsIcon(code, 16, 16)->size(), QSize(16, 16));
    }
    // The codes on either side of the valid range, -1 and the count itself, give no icon, and
    // neither does a valid code with a width of 0.
    EXPECT_FALSE(Graphics::LoadGraphicsIcon(-1, 24, 24));
    EXPECT_FALSE(Graphics::LoadGraphicsIcon(Graphics::Icon::kGraphicsIconCount, 24, 24));
    EXPECT_FALSE(Graphics::LoadGraphicsIcon(Graphics::Icon::kIconPlay, 0, 24));
}

TEST_F(DlgBeatEditingTest, AMarkerIsPickedAtTheHeightOfTheTraceWhereItStands) {
    auto ecg = Excerpt({});
    const CLeadID leadI(LeadSpecification::LEAD_I, "");
    // On the peak of a complex: 300 counts, 1.5 mV, above the strip's middle.
    CECGAnnotationPtr peak = ecg->GetAnnotationSet(0)->AddAnnotationOfType(AT_RMAX);
    peak->SetLeadID(leadI);
    // Sample 165 is 125 + 40, the second peak of the trace that Excerpt draws.
    peak->SetStart(165);
    // At 4 mV a strip the peak stands three eighths of the strip above its middle: inside the strip, clear of the
    // box around the middle.
    options.RhythmViewOptions()->MilliVoltsPerLead = 4;
    CDlgBeatEditing dialog(ecg.get(), nullptr, options, keys, AM_MARKER, false, nullptr, 0, 1, false, 500);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Graphics::CECGView& view = LaidOut(dialog);
        const CRect area = view.GetECGRect();
        CLeadID lead;
        CRect strip;
        ASSERT_TRUE(dialog.LeadAt(CPoint(area.left + 10, area.top + 10), lead, strip));
        ASSERT_EQ(lead, leadI);
        const int x = int(std::lround(strip.left + 165 * dialog.Scale(strip)));
        const int middle = (strip.top + strip.bottom) / 2;
        const double milliVolts = dialog.ViewOptions().ActiveViewOptions()->MilliVoltsPerLead;
        // The peak's height in pixels is its share of the strip: 1.5 of 4 mV is 0.375. In a strip
        // 200 pixels high it stands 75 above the middle, and since y grows downwards, that is
        // subtracted.
        const int top = int(std::lround(middle - 1.5 * strip.Height() / milliVolts));
        // This guards the test's own premise. With a quarter of the strip, 50 of 200 pixels, as
        // the reach, a peak any lower could also be hit from the middle, and the next checks would
        // prove nothing.
        ASSERT_LT(top, middle - strip.Height() / 4) << "the peak must stand clear of the box around the middle";
        // Sends a press and its release at the marker's x, and returns the marker that is current
        // afterwards, or null if none was hit.
        const auto click = [&](int y) {
            const QPointF local(x, y);
            for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, local, view.Widget()->mapToGlobal(local), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(view.Widget(), &event);
            }
            return dialog.Adjustment().Current();
        };
        // The middle is 75 pixels from the peak in the same example and misses it. A click at the
        // peak hits, and so does one a fifth of the strip, 40 pixels, below it.
        EXPECT_FALSE(click(middle));
        EXPECT_EQ(click(top), peak.get());
        EXPECT_EQ(click(top + strip.Height() / 5), peak.get());
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

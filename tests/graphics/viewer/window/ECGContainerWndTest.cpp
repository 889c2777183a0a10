// The ECG container on a 15-lead synthetic ECG, driven offscreen as a user would: the toolbar's combos and buttons,
// the scroll bars, the view's wheel and menus, the display options sheet and the toolbar's state file.

#include "graphics/viewer/ECGContainerWnd.h"

#include "graphics/viewer/LeadLayout.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/SyntheticECG.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using Velt::TestSupport::MakeSyntheticECG;
using Velt::TestSupport::SSyntheticECGOptions;

namespace {

// Copies the entries in list order, so a test can compare the whole list at once or pick an entry
// by its position.
std::vector<std::string> Texts(const CComboBox& combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo.GetCount(); ++i)
        texts.push_back(combo.GetLBText(i));
    return texts;
}

// A negative GetCurSel means that no entry is selected. That gives an empty string here, so a
// comparison with an expected text fails without reading entry -1.
std::string Selected(const CComboBox& combo) {
    return combo.GetCurSel() < 0 ? std::string() : combo.GetLBText(combo.GetCurSel());
}

// Chooses an entry as the user does (the combo tells the toolbar).
void Choose(CComboBox& combo, const std::string& text) {
    // The text is matched whole because some entries begin with another one: "3x4" is also the
    // start of "3x4 + long lead".
    const int index = combo.FindStringExact(-1, text);
    // A fatal assertion ends only the function it stands in. When the entry is missing, Choose
    // returns without choosing and the test itself goes on, with this failure already recorded.
    ASSERT_GE(index, 0) << text;
    combo.Choose(index);
}

// The fixture shares one set of options between the test, the container and the listener that
// fills told. A test sets the options it needs first, calls Make, clears told, acts, and then
// compares the options, the controls and the recorded changes.
class ECGContainerWndTest : public ::testing::Test {
protected:
    // Builds what every test needs but no container, because several tests have to set options
    // before the toolbar and the view are created from them.
    void SetUp() override {
        EnsureApplication();
        SSyntheticECGOptions synthetic;
        synthetic.leads = 15;
        synthetic.seconds = 30;
        ecg = MakeSyntheticECG(synthetic);
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr));
        // Connected before any container exists, so told also holds the changes announced during
        // Make. Tests that compare told exactly clear it just before the action they check.
        changes = options.ConnectForChanges([this](CHANGE_TYPE change) { told.push_back(change); });
    }
    // The container holds a reference to the options and was given a raw pointer to the ECG, so it
    // goes first, while these, the parent window and the listener's vector still exist.
    void TearDown() override { container.reset(); }

    // A container over the whole parent: the vertical bar is 600 pixels high (658 - toolbar - time bar).
    CECGContainerWnd& Make(bool toolbar = true, bool horizontal = true, bool vertical = true,
                           const std::string& config = {}) {
        // The assignment builds the new container before it destroys an old one. A test that makes
        // a second container therefore calls container.reset() first, which matters most where the
        // old one writes its state file as it goes.
        container = std::make_unique<CECGContainerWnd>(options);
        // The 7 is the container's id, which the context menu signal hands back. This is EXPECT
        // and not ASSERT because a fatal assertion can't be used in a function that returns a
        // value.
        EXPECT_TRUE(container->Create(&parent, toolbar, horizontal, vertical, 7, config));
        container->SetPos(CRect(0, 0, kWidth, kHeight));
        container->Display(ecg.get(), 0, "Synthetic 15 leads", RGB(0, 0, 128), 14, nullptr);
        // The first paint can itself change options, for example the millivolts on a paper grid,
        // so Make returns only after it and tests start from the settled state.
        Paint();
        return *container;
    }
    // Valid only between Make and container.reset(), since it goes through the container pointer.
    CECGToolbarDlg& Toolbar() { return container->Toolbar(); }
    // What the view shows now (offscreen windows paint when they are grabbed), once the windows told of the paint
    // afterwards have heard of it.
    QImage Paint() {
        // The picture is taken before the queued events are handled, so it doesn't show what
        // listeners change in answer to this paint. Paint again to see that.
        QImage shown = container->GetView()->Widget()->grab().toImage();
        ProcessEventsUntil([] { return false; }, 0);
        return shown;
    }
    // Sends the command straight to the toolbar, without looking up a button or checking that one
    // is visible or enabled. The test can check the result as soon as this returns.
    void Command(unsigned id) { Toolbar().SendMessage(WM_COMMAND, id, 0); }

    static constexpr int kWidth = 1000;
    // Chosen so that the drawing comes out even: 658 less 40 for the toolbar and 18 for the time
    // bar leaves 600 pixels, which is 50 for each of the 12 leads shown by default.
    static constexpr int kHeight = 658;
    CECGViewOptions options;
    CWnd parent;
    std::unique_ptr<Velt::CECG> ecg;
    std::unique_ptr<CECGContainerWnd> container;
    CChangeListenerConnection changes;
    std::vector<CHANGE_TYPE> told;
};

} // namespace

// Checks the sizes with everything shown, then again with nothing around the view. The bars take
// 18 pixels each and the toolbar 40, which leaves the view 982 by 600.
TEST_F(ECGContainerWndTest, LaysOutToolbarViewBarsAndStartBox) {
    CECGContainerWnd& c = Make();
    EXPECT_EQ(c.GetView()->GetClientRect(), CRect(0, 0, kWidth - 18, kHeight - 40 - 18));
    EXPECT_EQ(Toolbar().GetClientRect().Width(), kWidth + 18); // 18 wider when the lead bar is shown
    EXPECT_EQ(c.VerticalBar().GetClientRect().Height() + 0, 600);
    EXPECT_EQ(c.StartBox().GetWindowText(), "Starting Pos: 0.00 sec");
    EXPECT_EQ(Toolbar().HeaderInfo().GetWindowText(), "Synthetic 15 leads");
    SaveSnapshot(parent, "ecgcontainer-15-leads");

    // Without bars and toolbar the view fills the container.
    container.reset();
    // All three parts are switched off. The accessor for the vertical bar can still be called, but
    // its window isn't visible.
    CECGContainerWnd& bare = Make(false, false, false);
    EXPECT_EQ(bare.GetView()->GetClientRect(), CRect(0, 0, kWidth, kHeight));
    EXPECT_FALSE(bare.VerticalBar().IsWindowVisible());
}

// Fixes the exact texts of the combos, which other tests rely on when they choose entries by text.
TEST_F(ECGContainerWndTest, ToolbarCombosOfTheDefaultOptions) {
    Make();
    std::vector<std::string> leads;
    // Entries 0 to 14 are the plain lead counts and 15 to 18 the four layouts. The checks at
    // positions 16 and 18 further down depend on this order.
    for (int n = 1; n <= 15; ++n)
        leads.push_back(std::to_string(n) + (n == 1 ? " lead" : " leads"));
    for (const char* layout : {"3x4", "3x4 + long lead", "6x2", "6x2 + long lead"})
        leads.push_back(layout);
    EXPECT_EQ(Texts(Toolbar().LeadsCombo()), leads);
    EXPECT_EQ(Selected(Toolbar().LeadsCombo()), "12 leads");
    EXPECT_EQ(Texts(Toolbar().SecondsCombo()),
              (std::vector<std::string>{"0.5 second", "1 second", "1.2 second", "2 seconds", "3 seconds", "4 seconds",
                                        "5 seconds", "10 seconds", "15 seconds", "20 seconds"}));
    EXPECT_EQ(Selected(Toolbar().SecondsCombo()), "10 seconds");
    EXPECT_EQ(Texts(Toolbar().MVoltsCombo()).front(), "1 mvolt");
    EXPECT_EQ(Texts(Toolbar().MVoltsCombo()).back(), "8 mvolts");
    EXPECT_EQ(Selected(Toolbar().MVoltsCombo()), "2 mvolts");
    // No single/multi-line button without multi-line styles; the tooltips come from the string table.
    EXPECT_EQ(Toolbar().FindButton(CECGToolbarDlg::ID_SINGLE_MULTI_LINE), nullptr);
    EXPECT_EQ(Toolbar().GetButtonCount(), 7);
    EXPECT_EQ(Toolbar().FindButton(CECGToolbarDlg::ID_CALIPER_SECONDS)->m_ToolTip, "Time Caliper");
    EXPECT_EQ(Toolbar().ToolTipOf(&Toolbar().LeadsCombo()), "Modify the number of Leads");

    // A value outside the list is shown as an extra last entry.
    options.ActiveViewOptions()->SecondsPerLead = 7.5f;
    // Writing a field of the options tells nobody. The toolbar refills its combos only when it
    // hears of the change, so the test announces it by hand.
    options.NotifyChange(-1, CT_OPTIONS);
    EXPECT_EQ(Selected(Toolbar().SecondsCombo()), "7.5 seconds");
    // The ten standard entries plus the one for 7.5 seconds.
    EXPECT_EQ(Toolbar().SecondsCombo().GetCount(), 11);

    // On representative beats the long-lead layouts are overlaps.
    Toolbar().ShowWin(true, ecg.get(), nullptr);
    // The command makes the representative beats the active kind, and the lead combo is refilled:
    // the same positions 16 and 18 now carry the overlap names.
    Command(CECGToolbarDlg::ID_VIEW_MEDIAN);
    EXPECT_FALSE(options.bRhythmActive);
    EXPECT_EQ(Texts(Toolbar().LeadsCombo())[16], "3x4 and overlap");
    EXPECT_EQ(Texts(Toolbar().LeadsCombo())[18], "6x2 and overlap");
}

// Choosing a layout overwrites several options at once, and going back to a plain lead count frees
// the seconds again.
TEST_F(ECGContainerWndTest, ChoosingALayoutSetsStyleFirstLeadStartLeadsAndSeconds) {
    Make();
    // The reference stays with the kind of options that is active now, here rhythm. It wouldn't
    // follow a switch to the representative beats.
    CViewOptions& view = *options.ActiveViewOptions();
    // The first lead and the start time get values other than zero so that the resets below can be
    // seen.
    view.FirstLead = 2;
    view.ECGStartMillisec = 5000;
    told.clear();
    Choose(Toolbar().LeadsCombo(), "3x4");
    EXPECT_EQ(view.ViewStyle, VS_3X4);
    EXPECT_EQ(view.FirstLead, 0);
    EXPECT_EQ(view.ECGStartMillisec, 0u);
    // In a layout this holds the leads of the whole page, 3 x 4 = 12, and not the three in one
    // column.
    EXPECT_EQ(view.LeadPerColumn, 12);
    EXPECT_EQ(view.SecondsPerLead, 10.0f);
    ASSERT_FALSE(told.empty());
    // Only the first change is fixed here; others may follow it.
    EXPECT_EQ(told.front(), CT_SCALE);
    // A layout fixes its own seconds.
    Toolbar().UpdateDlgControls(nullptr, FALSE);
    // The enabled state is brought up to date by UpdateDlgControls, which is why the test calls it
    // before each of these two checks.
    EXPECT_FALSE(Toolbar().SecondsCombo().IsWindowEnabled());
    // In a layout the time bar is off (no speed mode) and the wheel pages nothing.
    EXPECT_FALSE(container->HorizontalBar().WindowScrollBar(SB_HORZ)->isEnabled());
    Choose(Toolbar().LeadsCombo(), "6 leads");
    EXPECT_EQ(view.ViewStyle, VS_STANDARD);
    EXPECT_EQ(view.LeadPerColumn, 6);
    Toolbar().UpdateDlgControls(nullptr, FALSE);
    EXPECT_TRUE(Toolbar().SecondsCombo().IsWindowEnabled());
}

// Each mode keeps its own scales. Single line is left with 6 leads, 5 seconds, 1 mvolt and first
// lead 3, multi-line with 60 seconds, and each switch must bring back the values of the mode it
// enters.
TEST_F(ECGContainerWndTest, SingleMultiLineRoundTripRestoresEachModesScales) {
    // Set before Make, because the toolbar has the single/multi-line button only when multi-line
    // styles are offered.
    options.RhythmViewOptions()->bOfferMultilines = true;
    Make();
    CViewOptions& view = *options.ActiveViewOptions();
    ASSERT_NE(Toolbar().FindButton(CECGToolbarDlg::ID_SINGLE_MULTI_LINE), nullptr);
    Choose(Toolbar().LeadsCombo(), "6 leads");
    Choose(Toolbar().SecondsCombo(), "5 seconds");
    Choose(Toolbar().MVoltsCombo(), "1 mvolt");
    // Written straight into the options without a notification, so the toolbar has to read the
    // first lead from them at the moment of the switch.
    view.FirstLead = 3;

    Command(CECGToolbarDlg::ID_SINGLE_MULTI_LINE);
    EXPECT_EQ(view.ViewStyle, VS_MULTILINE_2); // first use: two leads
    EXPECT_EQ(view.LeadPerColumn, 2);
    // The values of a first use: neither the 5 seconds nor the 1 mvolt of the single-line mode is
    // carried over.
    EXPECT_EQ(view.SecondsPerLead, 20.0f);
    EXPECT_EQ(view.MilliVoltsPerLead, 2.0f);
    EXPECT_EQ(view.FirstLead, 0);
    EXPECT_EQ(Selected(Toolbar().LeadsCombo()), "Multilines (2 leads)");
    // Changes the multi-line seconds only. The switch back must still give 5 seconds, and the next
    // one 60 instead of the first-use 20.
    Choose(Toolbar().SecondsCombo(), "60 seconds");

    Command(CECGToolbarDlg::ID_SINGLE_MULTI_LINE);
    EXPECT_EQ(view.ViewStyle, VS_STANDARD);
    EXPECT_EQ(view.LeadPerColumn, 6);
    EXPECT_EQ(view.SecondsPerLead, 5.0f);
    EXPECT_EQ(view.MilliVoltsPerLead, 1.0f);
    EXPECT_EQ(view.FirstLead, 3);

    Command(CECGToolbarDlg::ID_SINGLE_MULTI_LINE);
    EXPECT_EQ(view.ViewStyle, VS_MULTILINE_2);
    EXPECT_EQ(view.SecondsPerLead, 60.0f);
    // From a layout the button does nothing.
    Choose(Toolbar().LeadsCombo(), "6x2");
    Command(CECGToolbarDlg::ID_SINGLE_MULTI_LINE);
    EXPECT_EQ(view.ViewStyle, VS_6X2);
}

// Sends scroll codes straight to the lead bar and follows FirstLead, which counts from zero.
TEST_F(ECGContainerWndTest, LeadBarRangeAndPaging) {
    CECGContainerWnd& c = Make();
    CECGScrollBar& bar = c.VerticalBar();
    int minimum = 0, maximum = 0;
    bar.GetScrollRange(SB_VERT, &minimum, &maximum);
    EXPECT_EQ(maximum, 601); // rows of 50 pixels, 3 leads beyond the 12 shown
    EXPECT_TRUE(bar.WindowScrollBar(SB_VERT)->isEnabled());
    told.clear();
    bar.OnVScroll(SB_BOTTOM, 0, nullptr);
    // The bottom of the bar stands for first lead 12 with these 15 leads, whereas the wheel stops
    // at 3. The line step below starts from this 12 and goes back one lead to 11.
    EXPECT_EQ(options.ActiveViewOptions()->FirstLead, 12);
    // The whole vector is compared, so one scroll step must announce exactly one change.
    EXPECT_EQ(told, std::vector<CHANGE_TYPE>{CT_OPTIONS});
    bar.OnVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_EQ(options.ActiveViewOptions()->FirstLead, 11);
    bar.OnVScroll(SB_TOP, 0, nullptr);
    EXPECT_EQ(options.ActiveViewOptions()->FirstLead, 0);
    // Twelve leads of twelve: nothing to scroll.
    Choose(Toolbar().LeadsCombo(), "15 leads");
    EXPECT_FALSE(bar.WindowScrollBar(SB_VERT)->isEnabled());
}

// The time bar counts in samples, the options in milliseconds and the start box in seconds. At 500
// Hz, position 3000 is 6000 milliseconds, or 6.00 seconds.
TEST_F(ECGContainerWndTest, TimeBarRangeThumbTrackingAndStartBox) {
    CECGContainerWnd& c = Make();
    CECGScrollBar& bar = c.HorizontalBar();
    int minimum = 0, maximum = 0;
    bar.GetScrollRange(SB_HORZ, &minimum, &maximum);
    EXPECT_EQ(maximum, 10000); // 30 s at 500 Hz less the 10 s shown
    // The length is that of the whole recording, 30 x 500 = 15000 samples. The range ends 10 x 500
    // = 5000 earlier, so that the last page is still full.
    EXPECT_EQ(bar.GetLength(), 15000);
    told.clear();
    QScrollBar* qbar = bar.WindowScrollBar(SB_HORZ);
    // While the slider is down Qt reports each new position as a drag. Without this the two moves
    // below wouldn't count as tracking.
    qbar->setSliderDown(true);
    qbar->setSliderPosition(2500);
    qbar->setSliderPosition(3000);
    // Checked before the slider is released: the box follows the drag and doesn't wait for the
    // final position.
    EXPECT_EQ(c.StartBox().GetWindowText(), "Starting Pos: 6.00 sec");
    qbar->setSliderDown(false);
    // Fatal, because the first two entries are read by index next. The two moves must each give a
    // tracking change, and the release the final one.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told[0], CT_START_POS_TRACK);
    EXPECT_EQ(told[1], CT_START_POS_TRACK);
    EXPECT_EQ(told.back(), CT_START_POS);
    EXPECT_EQ(options.ActiveViewOptions()->GetECGStartSample(500), 3000u);
    // Paging stops at the end.
    bar.OnHScroll(SB_RIGHT, 0, nullptr);
    EXPECT_EQ(options.ActiveViewOptions()->GetECGStartSample(500), 10000u);
    // At the end already, so neither a page nor a line step may move the start past sample 10000,
    // which is 20 seconds.
    bar.OnHScroll(SB_PAGERIGHT, 0, nullptr);
    bar.OnHScroll(SB_LINERIGHT, 0, nullptr);
    EXPECT_EQ(options.ActiveViewOptions()->GetECGStartSample(500), 10000u);
    EXPECT_EQ(c.StartBox().GetWindowText(), "Starting Pos: 20.00 sec");
    bar.OnHScroll(SB_PAGELEFT, 0, nullptr);
    // One page is the 10 seconds shown, 5000 samples, so it leads from 10000 back to 5000.
    EXPECT_EQ(options.ActiveViewOptions()->GetECGStartSample(500), 5000u);
}

// The wheel first, then the menu on a lead's label, which exchanges two leads in the order list of
// both kinds. Putting the standard order back works on the active kind alone.
TEST_F(ECGContainerWndTest, WheelPagesLeadsAndLeadMenuSwapsTheOrderInBothKinds) {
    CECGContainerWnd& c = Make();
    CECGView& view = *c.GetView();
    CViewOptions& active = *options.ActiveViewOptions();
    std::vector<short> wheels;
    // The scoped connection ends with the test, before TearDown destroys the container and while
    // the vector it writes to still exists.
    boost::signals2::scoped_connection wheel =
        c.m_MouseWheelSignal.connect([&](unsigned, short delta, CPoint) { wheels.push_back(delta); });
    // An angle of 120 is one notch in Qt, and a negative one turns the wheel towards the user,
    // which pages forward.
    QWheelEvent down(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.Widget(), &down);
    // A full page would be 12 leads, but the wheel stops where the last twelve of the fifteen are
    // in view.
    EXPECT_EQ(active.FirstLead, 3); // 15 - 12, not 12
    QWheelEvent up(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.Widget(), &up);
    EXPECT_EQ(active.FirstLead, 0);
    EXPECT_EQ(wheels, (std::vector<short>{-120, 120}));

    // A right click on the second lead's label, choosing the seventh lead (V1): the two change places.
    const auto labelOf = [&](int row) {
        // The point is worked out with the layout functions from the current options and drawing
        // area, so the click meets the label without fixed pixel positions.
        const CRect lead = GetLeadRect(row, -1, view.GetECGRect(), *options.ActiveECGDrawOptions(), true);
        return GetLabelRect(lead, *options.ActiveECGDrawOptions(), view.GetECGRect()).CenterPoint();
    };
    std::string offered;
    // The lead menu, then the view's context menu, which is left without a choice.
    CScopedMenuAnswerer answer([&](const CMenu& menu) -> UINT {
        // One right click opens two menus, and this handler answers both. The entry "Display
        // Options" tells them apart, and 0 means that nothing is chosen.
        if (menu.FindCommand("Display Options"))
            return 0;
        offered = menu.GetMenuString(CECGView::kFirstLeadCommand + 6, MF_BYCOMMAND);
        // The command id is the base plus the lead's position counted from zero, so + 6 is the
        // seventh lead.
        return CECGView::kFirstLeadCommand + 6;
    });
    // The menus are answered inside this call, so both results can be checked when it returns. Row
    // 1 is the second lead, II.
    view.OnRButtonUp(0, labelOf(1));
    EXPECT_EQ(answer.Calls(), 2);
    EXPECT_EQ(offered, "V1");
    for (CViewOptions* kind : {options.RhythmViewOptions(), options.RepBeatViewOptions()}) {
        // Entry 6 is read below, so a shorter list has to end the test here.
        ASSERT_GE(kind->LeadsOrderSingleLine.size(), 7u);
        // II and V1 have changed places: position 1 now has V1 and position 6 has II, also in the
        // kind that isn't shown.
        EXPECT_EQ(kind->LeadsOrderSingleLine[1].GetLabel(), "V1");
        EXPECT_EQ(kind->LeadsOrderSingleLine[6].GetLabel(), "II");
    }
    // "Standard Order" puts back only the active kind's order.
    CScopedMenuAnswerer standard(ChooseMenuId(CECGView::kStandardOrderCommand));
    view.OnRButtonUp(0, labelOf(1));
    // The rhythm order is back to II in second place, while the representative beats keep the V1
    // from the swap.
    EXPECT_EQ(options.RhythmViewOptions()->LeadsOrderSingleLine[1].GetLabel(), "II");
    EXPECT_EQ(options.RepBeatViewOptions()->LeadsOrderSingleLine[1].GetLabel(), "V1");
}

// Opens the options sheet in both ways, by the context menu and by the settings button. The sheet
// works on copies, which are taken over on OK and dropped on Cancel.
TEST_F(ECGContainerWndTest, ContextMenuOpensTheOptionsSheetWhichAppliesGridAndSignalToBothKinds) {
    CECGContainerWnd& c = Make();
    // The callback stands in for the user: it edits the copies as the pages would and adds no
    // page. It is set on the class and not on this container, so it is taken away again below, or
    // it would act in later tests.
    CECGContainerWnd::SetOptionsPages([](SDisplayOptionsCopies& copies) {
        copies.grid.rgbGridColor = RGB(1, 2, 3);
        copies.signal.rgbColor = RGB(4, 5, 6);
        copies.view.LeadPerColumn = 5;
        return std::vector<std::unique_ptr<CPropertyPage>>();
    });
    std::vector<unsigned> menus;
    boost::signals2::scoped_connection context =
        c.m_ContextMenuSignal.connect([&](unsigned id, CPoint) { menus.push_back(id); });
    {
        // Cancel changes nothing and tells nobody.
        CScopedMenuAnswerer menu(ChooseMenuText("Display Options"));
        // Both answerers must exist before the click is sent, because the menu and the sheet open
        // and close while the release event is being handled.
        CScopedDialogAnswerer cancel(PressButton(IDCANCEL));
        told.clear();
        // A right click: the context menu follows the release.
        const QPointF global = c.GetView()->Widget()->mapToGlobal(QPointF(50, 50));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), global, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), global, Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(c.GetView()->Widget(), &press);
        QApplication::sendEvent(c.GetView()->Widget(), &release);
        EXPECT_EQ(cancel.Calls(), 1);
        // The callback has already edited the copies at this point, so an empty told and the
        // unchanged colour show that the edits were dropped.
        EXPECT_TRUE(told.empty());
        EXPECT_NE(options.RhythmOptions.GridOptions.rgbGridColor, RGB(1, 2, 3));
    }
    {
        // OK from the toolbar's settings button: grid and signal go to both kinds, the view options to the active.
        CScopedDialogAnswerer ok(PressButton(IDOK));
        // The menu answerer has ended with its block. The button opens the sheet directly, so only
        // a dialog answerer is needed.
        Command(CECGToolbarDlg::ID_SETTINGS);
        EXPECT_EQ(ok.Calls(), 1);
    }
    CECGContainerWnd::SetOptionsPages(nullptr);
    // A single entry, from the right click: the settings button opens no context menu. The 7 is
    // the id given in Make.
    EXPECT_EQ(menus, std::vector<unsigned>{7u});
    // OK writes to both kinds of options but announces the change once.
    EXPECT_EQ(told, std::vector<CHANGE_TYPE>{CT_OPTIONS});
    for (CECGDrawOptions* kind : {&options.RhythmOptions, &options.RepBeatOptions}) {
        EXPECT_EQ(kind->GridOptions.rgbGridColor, RGB(1, 2, 3));
        EXPECT_EQ(kind->SignalOptions.rgbColor, RGB(4, 5, 6));
    }
    EXPECT_EQ(options.RhythmViewOptions()->LeadPerColumn, 5);
    // Compared with freshly built options, since the inactive kind must keep its default lead
    // count.
    EXPECT_EQ(options.RepBeatViewOptions()->LeadPerColumn, CViewOptions().LeadPerColumn);
    EXPECT_EQ(Selected(Toolbar().LeadsCombo()), "5 leads");
}

// Writes the toolbar's state with one container, reads it with a second, and then offers a changed
// file to a toolbar that stands alone.
TEST_F(ECGContainerWndTest, StateFileIsWrittenWhenTheWindowGoesAndReadBack) {
    Velt::TestSupport::CTempFolder folder("ecgtoolbar");
    const std::string path = (folder.Path() / "toolbar.cfg").string();
    options.RhythmViewOptions()->bOfferMultilines = true;
    Make(true, true, true, path);
    // These choices give each mode its own values: 6 leads and 4 mvolts in single line, then 3
    // leads and 40 seconds in multi-line.
    Choose(Toolbar().LeadsCombo(), "6 leads");
    Choose(Toolbar().MVoltsCombo(), "4 mvolts");
    Command(CECGToolbarDlg::ID_SINGLE_MULTI_LINE);
    Choose(Toolbar().LeadsCombo(), "Multilines (3 leads)");
    Choose(Toolbar().SecondsCombo(), "40 seconds");
    // The file is written as the container goes, so it can't be looked for any earlier.
    container.reset();
    ASSERT_TRUE(std::filesystem::exists(path));

    // Puts the shared options back to their defaults. Without this the values checked below could
    // come from them and not from the file.
    options.Defaults();
    Make(true, true, true, path);
    EXPECT_EQ(Toolbar().m_PreviousLeads12x1, 6);
    EXPECT_EQ(Toolbar().m_PreviousLeadsMultiline, VS_MULTILINE_3);
    EXPECT_EQ(Toolbar().m_PreviousMVolts12x1, 4.0f);
    EXPECT_EQ(Toolbar().m_PreviousSecondsMultiline, 40.0f);
    // Destroying the second container writes the file again, so this has to happen before the test
    // reads and changes it.
    container.reset();

    // A file of a newer toolbar is not read: every value keeps its default.
    std::ifstream in(path);
    // The state file is text, and splitting it at white space gives its values one by one. They
    // are written back with single spaces in between.
    std::vector<std::string> tokens{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    in.close();
    // Makes sure that the entry changed next exists.
    ASSERT_GT(tokens.size(), 6u);
    tokens[4] = "1"; // the class version after the archive header and the tracking level
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& token : tokens)
        out << token << ' ';
    out.close();
    // A toolbar without a container around it, so that only SetConfigPath can bring in values from
    // the file.
    CECGToolbarDlg fresh(options);
    CWnd host;
    ASSERT_TRUE(host.Create("", 0, CRect(0, 0, 400, 40), nullptr));
    ASSERT_TRUE(fresh.OnCreate(&host));
    fresh.SetConfigPath(path);
    EXPECT_EQ(fresh.m_PreviousLeads12x1, 12); // as the standard style shows it, not the file's 6
    EXPECT_EQ(fresh.m_PreviousLeadsMultiline, VS_MULTILINE_2);
    EXPECT_EQ(fresh.m_PreviousSecondsMultiline, -1.0f);
    fresh.SetConfigPath(""); // nothing written when it goes
}

// Ids are handed out upwards from 1074, and a deleted button's id is free again. The position
// decides the place in the strip and has no influence on the id.
TEST_F(ECGContainerWndTest, HostButtonsGetIdsFrom1074AndReuseThemAfterDeletion) {
    Make();
    int clicks = 0;
    const unsigned first = container->AddButton(nullptr, "first", -1, [&] { ++clicks; }, {});
    const unsigned second = container->AddButton(nullptr, "second", 0, {}, {});
    EXPECT_EQ(first, 1074u);
    EXPECT_EQ(second, 1075u);
    EXPECT_EQ(Toolbar().Buttons().front()->m_ID, 1075u); // position 0: before the built-in buttons
    Command(first);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(container->DeleteButton(first));
    EXPECT_TRUE(container->DeleteButton(second));
    // The second deletion of the same id finds no button and reports that.
    EXPECT_FALSE(container->DeleteButton(second));
    // Both host buttons are gone, so the count starts at 1074 again. Position 99 lies beyond the
    // end and puts the button last.
    EXPECT_EQ(container->AddButton(nullptr, "again", 99, {}, {}), 1074u);
    EXPECT_EQ(Toolbar().Buttons().back()->m_ID, 1074u);
    // Button 1074 exists here, so the refusal comes from the missing icon and not from the id.
    EXPECT_FALSE(container->UpdateButton(1074, nullptr, "no icon"));
}

// Checks each button for three things at two widths: inside the container, not narrower than the
// smallest width allowed, and not overlapping the button before it.
TEST_F(ECGContainerWndTest, EveryToolbarButtonStaysInViewInANarrowContainer) {
    Make();
    // As many buttons as the strip editor page adds: they need more than a pane 860 pixels wide at full width.
    for (int i = 0; i < 10; ++i)
        container->AddButton(nullptr, "host " + std::to_string(i), -1, {}, {});
    for (const int width : {kWidth, 860}) {
        // Size and display are set again for each width, so the buttons are measured after the
        // toolbar has been laid out anew.
        container->SetPos(CRect(0, 0, width, kHeight));
        container->Display(ecg.get(), 0, "Synthetic 15 leads", RGB(0, 0, 128), 14, nullptr);
        const CRect shown = container->GetClientRect();
        // Starts empty for each width, which leaves the first button without a neighbour to
        // compare with.
        CRect previous;
        for (const auto& button : Toolbar().Buttons()) {
            CRect r;
            button->m_Button.GetWindowRect(&r);
            // GetWindowRect gives screen coordinates. They are converted because the shown area is
            // in the container's own.
            container->ScreenToClient(&r);
            EXPECT_TRUE(r.left >= shown.left && r.right <= shown.right) << button->m_ToolTip << " at " << width;
            EXPECT_GE(r.Width(), CECGToolbarDlg::kNarrowestButton) << button->m_ToolTip;
            // The single/multi-line button is left out of the overlap check, both as the button
            // checked and as the neighbour before it. Its place and width are still checked above.
            if (!previous.IsRectEmpty() && button->m_ID != CECGToolbarDlg::ID_SINGLE_MULTI_LINE) {
                EXPECT_GE(r.left, previous.right) << button->m_ToolTip << " at " << width;
            }
            if (button->m_ID != CECGToolbarDlg::ID_SINGLE_MULTI_LINE)
                previous = r;
        }
    }
}

// Shows a kind of ECG that this recording doesn't have, then destroys the container and goes on
// using the options it listened to.
TEST_F(ECGContainerWndTest, ViewShowsTheEmptyMessagesAndNeverOutlivesItsListeners) {
    Make();
    Toolbar().ShowWin(true, ecg.get(), nullptr);
    Command(CECGToolbarDlg::ID_VIEW_MEDIAN); // no representative beat in this ECG
    CECGView& view = *container->GetView();
    // With the representative beats active there is no first ECG to show. The view has to paint
    // without one.
    EXPECT_EQ(view.GetCurrentCECG(true), nullptr);
    const QImage shown = Paint();
    SaveSnapshot(shown, "ecgview-no-representative-beat");
    // A point near the corner, where the background shows. The mask drops the alpha byte so that
    // only the colour is compared.
    EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF, QColor(ToQColor(GetSysColor(COLOR_MENU))).rgb() & 0xFFFFFF);
    // Every window of the container stops listening when it goes; the options may live on and be told.
    container.reset();
    options.NotifyChange(-1, CT_OPTIONS);
    // Written back by hand so that the second notification is sent with the other kind active.
    options.bRhythmActive = true;
    options.NotifyChange(-1, CT_SCALE);
}

// Drags one line of the time caliper with real mouse events and checks its position, its readout
// and its colour.
TEST_F(ECGContainerWndTest, TimeCaliperOnTheViewIsDraggedAndReadsTheDrawingsScale) {
    CECGContainerWnd& c = Make();
    Command(CECGToolbarDlg::ID_CALIPER_SECONDS);
    EXPECT_EQ(options.CaliperFlags, 1u);
    // The caliper takes its scale from the drawing, so the view is painted before the readout is
    // asked for.
    Paint();
    CMovingCalipers& calipers = c.GetView()->Calipers();
    // 10 s of 500 Hz across the drawing's width: the 80 pixels between the default lines are 80 / x-scale samples.
    const std::string before = calipers.TimeReadout();
    ASSERT_FALSE(before.empty());
    CECGView& view = *c.GetView();
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), view.Widget()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view.Widget(), &event);
    };
    // The press at x = 190 takes hold of the right line, and the move to 270 carries it 80 pixels
    // further.
    mouse(QEvent::MouseButtonPress, {190, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {270, 100}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {270, 100}, Qt::NoButton);
    EXPECT_EQ(calipers.GetTimeLines().right, 270);
    EXPECT_NE(calipers.TimeReadout(), before);
    const QImage shown = Paint();
    // Taken at the line's new x but at a height of 120, away from the mouse at 100.
    EXPECT_EQ(shown.pixel(270, 120) & 0xFFFFFF, 0xFF0000u); // the line in the caliper colour
    SaveSnapshot(shown, "ecgview-time-caliper");
}

// Cancels first and prints second, with the printer turned into a PDF file so that no device is
// needed.
TEST_F(ECGContainerWndTest, PrintButtonPrintsTheShownECGOnTheChosenPrinter) {
    Make();
    Velt::TestSupport::CTempFolder folder("ecgprint");
    const std::string pdf = folder.File("report.pdf");
    {
        // Limited to this block, so the answerer is gone before the one that accepts is set up.
        CScopedPrintAnswerer cancel([](CPrintDialog&) { return IDCANCEL; });
        Command(CECGToolbarDlg::ID_PRINT);
        EXPECT_EQ(cancel.Calls(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    CScopedPrintAnswerer print([&](CPrintDialog& dialog) {
        // The output is redirected while the dialog is being answered, because printing begins as
        // soon as it returns IDOK.
        dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
        dialog.Printer().setOutputFileName(QString::fromStdString(pdf));
        return IDOK;
    });
    Command(CECGToolbarDlg::ID_PRINT);
    EXPECT_EQ(print.Calls(), 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // A rough lower limit, which tells a written page from an empty file.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

// In speed mode the two combos offer paper speeds and gains in place of seconds and millivolts,
// and the up-down controls move through the same lists.
TEST_F(ECGContainerWndTest, PaperSpeedModeOffersSpeedsAndGainsAndTheUpDownControlsStepThem) {
    options.RhythmViewOptions()->bSpeedMode = true;
    Make();
    CViewOptions& view = *options.ActiveViewOptions();
    EXPECT_EQ(Texts(Toolbar().SecondsCombo()),
              (std::vector<std::string>{"10 mm/s", "12.5 mm/s", "25 mm/s", "50 mm/s", "100 mm/s"}));
    EXPECT_EQ(Texts(Toolbar().MVoltsCombo()),
              (std::vector<std::string>{"5 mm/mV", "10 mm/mV", "20 mm/mV", "40 mm/mV"}));
    EXPECT_TRUE(Toolbar().SecondsSpin().IsWindowVisible());
    Choose(Toolbar().SecondsCombo(), "50 mm/s");
    EXPECT_EQ(view.SecondsSpeed, 50.0f);
    view.ECGStartMillisec = 4000;
    told.clear();
    // One press is one entry further in the list, from 50 to 100 mm/s. It also sets the start back
    // to zero, which is why a start of 4000 was set before.
    Toolbar().SecondsSpin().Press(1);
    EXPECT_EQ(view.SecondsSpeed, 100.0f);
    EXPECT_EQ(view.ECGStartMillisec, 0u);
    EXPECT_EQ(told, std::vector<CHANGE_TYPE>{CT_SCALE});
    // The steps stop at the ends of the list and don't wrap round: a press upwards at 100 stays at
    // 100, and one downwards at the first gain stays at 5.
    Toolbar().SecondsSpin().Press(1); // already at the last speed
    EXPECT_EQ(view.SecondsSpeed, 100.0f);
    Choose(Toolbar().MVoltsCombo(), "5 mm/mV");
    Toolbar().MVoltsSpin().Press(-1); // already at the first gain
    EXPECT_EQ(view.MVoltsSpeed, 5.0f);
    Toolbar().MVoltsSpin().Press(1);
    EXPECT_EQ(view.MVoltsSpeed, 10.0f);
}

// The slider has no negative positions. The shift is the position less the middle: 0 gives -250,
// 250 gives 0 and 500 gives 250.
TEST_F(ECGContainerWndTest, ShiftSliderMovesTheSecondECGOrSpreadsTheSuperimposedLeads) {
    // Set before Make so that the slider is already shown when the toolbar is first laid out.
    options.bShowSecondECG = true;
    Make();
    CCustomDrawSliderCtrl& slider = Toolbar().ShiftSlider();
    EXPECT_EQ(slider.GetRangeMax(), 500);
    EXPECT_EQ(slider.GetPos(), 250);
    EXPECT_TRUE(slider.IsWindowVisible());
    CViewOptions& view = *options.ActiveViewOptions();
    told.clear();
    Toolbar().OnHScroll(TB_THUMBTRACK, 0, &slider);
    EXPECT_EQ(view.HorizontalShift, -250);
    Toolbar().OnHScroll(TB_THUMBPOSITION, 500, &slider);
    EXPECT_EQ(view.HorizontalShift, 250);
    // Position 100 would give a shift of -150 if it were taken. The shift stays at 250, and told
    // has no third entry.
    Toolbar().OnHScroll(TB_PAGEUP, 100, &slider); // page steps are not taken
    EXPECT_EQ(view.HorizontalShift, 250);
    EXPECT_EQ(told, (std::vector<CHANGE_TYPE>{CT_OPTIONS, CT_OPTIONS}));
}

// The style is changed in the options and not by the combo, so the toolbar has to add what belongs
// to the layout when it hears of it.
TEST_F(ECGContainerWndTest, ALayoutChosenElsewhereGetsItsLeadsAndSecondsAnnounced) {
    Make();
    CViewOptions& view = *options.ActiveViewOptions();
    // A value that no layout uses, so that the change to 10 seconds can be seen.
    view.SecondsPerLead = 4;
    view.ViewStyle = VS_6X2;
    told.clear();
    // The toolbar corrects the options while it handles this and then sends a notification of its
    // own. That one finds nothing more to correct, so the exchange ends after two.
    options.NotifyChange(-1, CT_OPTIONS);
    EXPECT_EQ(view.SecondsPerLead, 10.0f);
    EXPECT_EQ(view.LeadPerColumn, 12);
    // The page's own notification, then the toolbar's for what its refill set.
    EXPECT_EQ(told, (std::vector<CHANGE_TYPE>{CT_OPTIONS, CT_OPTIONS}));
}

// Covers both ways of selecting: a single annotation brings those below it along, while a list is
// taken as it is given.
TEST_F(ECGContainerWndTest, SelectingABeatSelectsWhatLiesBelowItAndANullSetChangesNothing) {
    namespace AS = Velt::AnnotationSpecification;
    CECGContainerWnd& c = Make();
    Velt::CECGAnnotationSet set;
    const auto beat = set.AddAnnotationOfType(AS::AT_RMAX);
    // The onset and the offset are put below the beat; the T annotation made after them stands by
    // itself and must not be selected with it.
    const auto onset = set.AddAnnotationOfTypeUnder(AS::AT_QON, beat);
    const auto offset = set.AddAnnotationOfTypeUnder(AS::AT_SOFF, beat);
    const auto other = set.AddAnnotationOfType(AS::AT_TMAX);
    c.Display(&set, beat.get(), true);
    EXPECT_EQ(c.GetView()->GetSelection(), (std::vector<Velt::CECGAnnotation*>{beat.get(), onset.get(), offset.get()}));
    // Passes an annotation that isn't selected, so a changed selection would show. The three from
    // before must stay.
    c.Display(nullptr, other.get(), true); // no set: nothing changes
    EXPECT_EQ(c.GetView()->GetSelection().size(), 3u);
    c.Display(&set, nullptr, true); // a set without an annotation clears the selection
    EXPECT_TRUE(c.GetView()->GetSelection().empty());
    Velt::CECGAnnotation stranger(*beat); // a copy, not the annotation in the set
    // The list is compared by pointer. The copy is kept although it isn't in the set, and nothing
    // is added for it.
    c.Display(&set, std::vector<Velt::CECGAnnotation*>{&stranger, other.get()}, true);
    EXPECT_EQ(c.GetView()->GetSelection(), (std::vector<Velt::CECGAnnotation*>{&stranger, other.get()}));
}

// On square paper the height of a millivolt follows from the time scale, so the view corrects the
// option while painting and the toolbar has to show the corrected value.
TEST_F(ECGContainerWndTest, PaperGridAdjustsTheMillivoltsAndTheToolbarShowsThem) {
    // Must be in place before Make, whose first paint does the fitting.
    options.RhythmOptions.GridOptions.GridStyle = CGridOptions::GS_PAPER;
    told.clear();
    Make(); // the first paint fits the millivolts to square paper
    const float milliVolts = options.ActiveViewOptions()->MilliVoltsPerLead;
    EXPECT_NE(milliVolts, 2.0f);
    {
        EXPECT_NE(std::find(told.begin(), told.end(), CT_SCALE_ADJUSTED), told.end());
        char text[32];
        // Builds the text by the combo's own rule: the shortest number, with the plural from 2
        // upwards, as in "1 mvolt" and "8 mvolts".
        std::snprintf(text, sizeof text, "%g mvolt%s", static_cast<double>(milliVolts), milliVolts < 2 ? "" : "s");
        EXPECT_EQ(Selected(Toolbar().MVoltsCombo()), text);
        // The closed combo shows the whole value, and the buttons beside it stand clear of it.
        auto* box = qobject_cast<QComboBox*>(Toolbar().MVoltsCombo().Widget());
        ASSERT_NE(box, nullptr);
        QStyleOptionComboBox option;
        option.initFrom(box);
        // Asks the style for the part of the combo that holds the text, without the arrow, since
        // the full width of the box would say too little.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->currentText())) << text;
        for (const auto& button : Toolbar().Buttons()) {
            // Only buttons to the right of the combo are compared; those on its left can't cover
            // it.
            if (button->m_Button.Widget()->x() > box->x()) {
                EXPECT_GE(button->m_Button.Widget()->x(), box->geometry().right()) << button->m_ToolTip;
            }
        }
    }
    // A paint that changes nothing tells nobody.
    told.clear();
    // The value already fits after the first paint, so a second one finds nothing to adjust.
    Paint();
    EXPECT_EQ(std::count(told.begin(), told.end(), CT_SCALE_ADJUSTED), 0);
}

// Right-clicks the label of the long lead below a 3x4 layout and chooses another lead for that
// row.
TEST_F(ECGContainerWndTest, LongLeadMenuPutsTheChosenLeadIntoItsRow) {
    CECGContainerWnd& c = Make();
    Choose(Toolbar().LeadsCombo(), "3x4 + long lead");
    Paint();
    CECGView& view = *c.GetView();
    CECGDrawOptions& draw = *options.ActiveECGDrawOptions();
    std::int16_t rows = 0, columns = 0, lines = 0;
    GetRowsColumnsNumber(rows, columns, lines, draw, view.GetECGRect());
    // Rows count from zero, so the number of rows used as an index is the row after the last one
    // of the grid, where the long lead is drawn.
    const CRect lead = GetLeadRect(rows, -1, view.GetECGRect(), draw, true);
    const CPoint label = GetLabelRect(lead, draw, view.GetECGRect()).CenterPoint();
    std::vector<std::string> offered;
    CScopedMenuAnswerer answer([&](const CMenu& menu) -> UINT {
        // The context menu that follows returns here, so offered holds the entries of the
        // long-lead menu alone.
        if (menu.FindCommand("Display Options"))
            return 0;
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
            offered.push_back(menu.GetMenuString(i, MF_BYPOSITION));
        return menu.FindCommand("V4");
    });
    view.OnRButtonUp(0, label);
    EXPECT_EQ(answer.Calls(), 2); // the long-lead menu, then the context menu
    EXPECT_EQ(offered.size(), 12u);
    // Fatal, because the first long lead is read next.
    ASSERT_FALSE(options.ActiveViewOptions()->LongLeads.empty());
    EXPECT_EQ(options.ActiveViewOptions()->LongLeads[0].GetLabel(), "V4");
}

// The second ECG is handed over from the start but drawn only once the option is on. Its own
// colour makes it countable in the picture.
TEST_F(ECGContainerWndTest, SecondECGIsDrawnOverTheFirstOnlyWhenAskedInItsOwnColour) {
    CECGContainerWnd& c = Make();
    SSyntheticECGOptions sines;
    sines.leads = 15;
    sines.seconds = 30;
    // A different shape from the first ECG, so the two curves don't hide each other.
    sines.shape = SSyntheticECGOptions::EShape::Sines;
    const auto second = MakeSyntheticECG(sines);
    options.RhythmOptions.SignalOptions.rgbColorSuperimposed = RGB(0, 0, 255);
    // Counts pure blue only. Pixels blended at the edge of a line don't match, so the result is
    // lower than the area the curve covers.
    const auto bluePixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
        return count;
    };
    c.Display(ecg.get(), "two", second.get(), 0, 0, RGB(0, 0, 0), 14, nullptr);
    // The second ECG is already set here, so the zero is due to the option and not to missing
    // data.
    EXPECT_EQ(bluePixels(Paint()), 0);
    EXPECT_EQ(c.GetView()->GetCurrentCECG(false), nullptr);
    options.bShowSecondECG = true;
    // The option was written directly, so the windows have to be told before the next paint.
    options.NotifyChange(-1, CT_OPTIONS);
    const QImage both = Paint();
    EXPECT_EQ(c.GetView()->GetCurrentCECG(false), second.get());
    EXPECT_GT(bluePixels(both), 1000);
    SaveSnapshot(both, "ecgview-second-ecg");
    // The drawing of the second ECG leaves the options as they were.
    EXPECT_TRUE(options.RhythmOptions.GridOptions.bDrawGrid);
    EXPECT_TRUE(options.RhythmOptions.PulseOptions.bVisible);
    EXPECT_TRUE(options.RhythmViewOptions()->bDisplayLabels);
    // The colour of the second ECG must not stay behind as the normal signal colour, or the next
    // paint would draw the first ECG in blue.
    EXPECT_NE(options.RhythmOptions.SignalOptions.rgbColor, RGB(0, 0, 255));
}

/*
 * Drives scroll views, property sheets, small controls and drawing contexts through the calls a
 * program makes and through simulated user input, then checks state, notifications and pixels.
 * Owner windows count the notifications of their child controls by id, which lets the tests tell a
 * user's action from a change made by a call. Sheets and print dialogs run inside the scope of an
 * answerer that plays the user. Pictures are grabbed from the Qt widget behind a window or read
 * from an image context, so those checks depend on exact positions and sizes.
 */
#include "platform/ui/Application.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Velt::Platform;

namespace {

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

// A scroll view over a 400x300 content with a blue square at content (200, 150).
class CSquareView : public CScrollView {
public:
    void OnDraw(CDC* dc) override { dc->FillSolidRect(200, 150, 10, 10, RGB(0, 0, 255)); }
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(400, 300), CSize(50, 50), CSize(10, 10)); }
};

TEST_F(ViewsTest, ScrollViewDrawsInContentCoordinatesAtTheScrollPosition) {
    CSquareView view;
    ASSERT_TRUE(view.Create("", WS_VISIBLE, CRect(0, 0, 120, 100), nullptr));
    view.OnInitialUpdate();
    // The condition is never true, so this serves events for 10 ms to let the window settle and
    // show its bars.
    ProcessEventsUntil([] { return false; }, 10);
    ASSERT_NE(view.WindowScrollBar(SB_VERT), nullptr);
    EXPECT_TRUE(view.WindowScrollBar(SB_VERT)->isVisible());
    const CRect client = view.GetClientRect();
    EXPECT_LT(client.Width(), 120);
    // The last position is where the content's lower edge meets the window's, so the limit is the
    // content height less the visible height.
    EXPECT_EQ(view.GetScrollLimit(SB_VERT), 300 - client.Height());

    view.ScrollToPosition(CPoint(190, 140));
    const QImage shown = view.Widget()->grab().toImage();
    // Content point (200, 150) less the scroll position (190, 140) gives (10, 10), the square's
    // first pixel; (9, 9) lies just outside it and keeps the white background.
    EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(shown.pixel(9, 9)), QColor(255, 255, 255));
    SaveSnapshot(view, "ScrollViewAt190x140");

    // Line and page steps come from the scroll sizes; the window decides where the bar goes.
    view.OnVScroll(SB_LINEDOWN, 0, nullptr);
    // 140 plus a line of 10 is 150; the page up then takes 50 off, giving 100.
    EXPECT_EQ(view.GetScrollPosition().y, 150);
    view.OnVScroll(SB_PAGEUP, 0, nullptr);
    EXPECT_EQ(view.GetScrollPosition().y, 100);
    view.OnVScroll(SB_BOTTOM, 0, nullptr);
    EXPECT_EQ(view.GetScrollPosition().y, view.GetScrollLimit(SB_VERT));
    // Goes through the Qt scroll bar as a user would, to check that the view follows the bar and
    // not just direct calls of its handler.
    view.WindowScrollBar(SB_VERT)->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view.GetScrollPosition().y, 0);
    // One wheel notch of -120 scrolls down three lines: 3 * 10 = 30.
    EXPECT_TRUE(view.OnMouseWheel(0, -120, CPoint()));
    EXPECT_EQ(view.GetScrollPosition().y, 30);
}

// Pages: the first validates its value on leaving; the second refuses Apply once.
class CNumberPage : public CPropertyPage {
public:
    CNumberPage() : CPropertyPage("Number") {}
    int value = 5;
    int applied = 0;

protected:
    void BuildDialog() override { CreateControl(m_Edit, "", WS_BORDER, 7, 7, 60, 12, 100); }
    void DoDataExchange(CDataExchange* dx) override {
        // DDX_Text must come first: it fills value from the edit, and the range check then looks
        // at what was read.
        DDX_Text(dx, 100, value);
        DDV_MinMaxInt(dx, value, 0, 10);
    }
    bool OnApply() override {
        ++applied;
        return true;
    }
    CEdit m_Edit;
};

class CRefusingPage : public CPropertyPage {
public:
    CRefusingPage() : CPropertyPage("Other") {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = "Protocol";
    }
    bool refuse = true;
    int applies = 0;
    // Returns the opposite of the old refuse value and clears it: the first call gives false, the
    // next one true.
    bool OnApply() override {
        ++applies;
        return !std::exchange(refuse, false);
    }
};

TEST_F(ViewsTest, PropertySheetValidatesAppliesAndKeepsRefusingPageOpen) {
    // The failed range check puts up a message box, which needs an answerer of its own beside the
    // sheet's.
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CNumberPage number;
    CRefusingPage other;
    CPropertySheet sheet("Settings");
    sheet.AddPage(&number);
    sheet.AddPage(&other);
    EXPECT_EQ(other.Title(), "Protocol");
    CScopedDialogAnswerer answer([&](CDialog&) {
        EXPECT_TRUE(sheet.HasApplyButton());
        EXPECT_FALSE(sheet.IsApplyEnabled());
        EXPECT_EQ(number.GetDlgItemText(100), "5");
        number.SetDlgItemText(100, "42"); // out of range: the page cannot be left
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(boxes.Calls(), 1);
        number.SetDlgItemText(100, "7");
        EXPECT_TRUE(sheet.SetActivePage(1));
        number.SetModified();
        EXPECT_TRUE(sheet.IsApplyEnabled());
        // The second press applies both pages again, also the first one, which had already agreed;
        // so both counters end at 2.
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK)); // the second page refuses once and stays active
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(number.value, 7);
    EXPECT_EQ(number.applied, 2);
    EXPECT_EQ(other.applies, 2);
    EXPECT_FALSE(number.IsWindow());
}

TEST_F(ViewsTest, SheetWithoutApplyAndUnvisitedPages) {
    CNumberPage number;
    CRefusingPage other;
    CPropertySheet sheet("Plot Settings");
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&number);
    sheet.AddPage(&other);
    CScopedDialogAnswerer answer([&](CDialog&) {
        EXPECT_FALSE(sheet.HasApplyButton());
        EXPECT_FALSE(other.IsInitialised()); // never shown: never asked
        EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The refusing page was never shown, so its OnApply is not called and the first OK closes the
    // sheet.
    EXPECT_EQ(other.applies, 0);
    EXPECT_EQ(number.applied, 1);
}

class CListOwner : public CWnd {
public:
    CListOwner() {
        // The ids are those the tests give the child controls: 300 for the list, 301 for the tabs.
        // The end of a column border drag is mapped under the list's id too.
        MapNotify(300, LVN_ITEMCHANGED, [this] { ++changes; });
        MapNotify(300, NM_CLICK, [this] { ++clicks; });
        MapNotify(301, TCN_SELCHANGE, [this] { ++tabs; });
        MapNotify(300, HDN_ENDTRACK, [this] { ++drags; });
    }
    int changes = 0, clicks = 0, tabs = 0, drags = 0;
};

TEST_F(ViewsTest, ListTreeAndTabControlsKeepItemsAndNotify) {
    CListOwner owner;
    ASSERT_TRUE(owner.Create("", 0, CRect(0, 0, 300, 200), nullptr));
    CListCtrl list;
    ASSERT_TRUE(
        list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 200, 100), &owner, 300));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, "Time", LVCFMT_CENTER, 75);
    list.InsertColumn(1, "Text", LVCFMT_LEFT, 75);
    EXPECT_EQ(list.InsertItem(0, "10:00"), 0);
    // An index past the end appends: with one row there, 99 becomes row 1.
    EXPECT_EQ(list.InsertItem(99, "11:00"), 1);
    EXPECT_TRUE(list.SetItemText(1, 1, "second"));
    EXPECT_FALSE(list.SetItemText(5, 1, "none"));
    list.SetItemData(1, 77);
    EXPECT_EQ(list.GetItemText(1, 1), "second");
    EXPECT_EQ(list.GetItemData(1), 77u);
    EXPECT_EQ(owner.changes, 0); // changes made by calls do not notify
    list.ClickItem(1);
    EXPECT_EQ(list.GetSelectionMark(), 1);
    EXPECT_EQ(owner.clicks, 1);
    EXPECT_GE(owner.changes, 1);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 1);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create("", WS_CHILD, CRect(0, 0, 100, 100), &owner, 302));
    HTREEITEM root = tree.InsertItem("Recording");
    HTREEITEM lead = tree.InsertItem("Lead II", root);
    // TVI_FIRST puts "Lead I" ahead of the "Lead II" inserted before it, so lead becomes the
    // second child.
    tree.InsertItem("Lead I", root, TVI_FIRST);
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(root)), "Lead I");
    EXPECT_EQ(tree.GetNextSiblingItem(tree.GetChildItem(root)), lead);
    EXPECT_EQ(tree.GetParentItem(lead), root);
    EXPECT_EQ(tree.GetCount(), 3u);
    tree.SelectItem(lead);
    EXPECT_EQ(tree.GetSelectedItem(), lead);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create("", WS_CHILD, CRect(0, 0, 100, 20), &owner, 301));
    tabs.InsertItem(0, "One");
    tabs.InsertItem(1, "Two");
    tabs.SetCurSel(0);
    tabs.ChooseTab(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // Just ChooseTab counts, as it plays the user; the inserts and SetCurSel stay silent.
    EXPECT_EQ(owner.tabs, 1);
}

TEST_F(ViewsTest, ListTellsItsParentWhenAColumnBorderDragEnds) {
    CListOwner owner;
    ASSERT_TRUE(owner.Create("", 0, CRect(0, 0, 300, 200), nullptr));
    CListCtrl list;
    ASSERT_TRUE(list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 100), &owner, 300));
    list.InsertColumn(0, "Time", LVCFMT_LEFT, 75);
    list.InsertColumn(1, "Text", LVCFMT_LEFT, 75);
    list.SetColumnWidth(0, 80);
    EXPECT_EQ(owner.drags, 0); // widths set by calls do not notify
    list.DragColumnBorder(0, 120);
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    EXPECT_EQ(list.GetColumnWidth(1), 75);
    EXPECT_EQ(owner.drags, 1);
    list.ClickColumn(1); // a click is no drag
    EXPECT_EQ(owner.drags, 1);
}

// The selected row is drawn in the highlight colours, with grid lines and without: a style sheet for the lines
// must not leave it blank (white text on white).
TEST_F(ViewsTest, SelectedRowShowsTheHighlightWithAndWithoutGridLines) {
    for (const DWORD grid : {DWORD(0), LVS_EX_GRIDLINES}) {
        SCOPED_TRACE(grid ? "grid lines" : "no grid lines");
        CListOwner owner;
        ASSERT_TRUE(owner.Create("", WS_VISIBLE, CRect(0, 0, 300, 200), nullptr));
        CListCtrl list;
        ASSERT_TRUE(list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 150), &owner, 300));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | grid);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
        list.InsertItem(0, "first");
        list.InsertItem(1, "second");
        list.ClickItem(1);
        auto* tree = qobject_cast<QTreeWidget*>(list.Widget());
        ASSERT_NE(tree, nullptr);
        // visualItemRect gives viewport coordinates, so the picture is taken of the viewport; one
        // of the whole widget would be shifted by the header.
        const QImage picture = tree->viewport()->grab().toImage();
        const QRect row = tree->visualItemRect(tree->topLevelItem(1));
        // 150 pixels in is past the short text yet inside the 200 wide column, so the sample is
        // the row's background.
        const QColor inside = picture.pixelColor(row.left() + 150, row.center().y());
        // The highlight of a focused list or of one without the focus.
        int distance = 1000;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor highlight = tree->palette().color(group, QPalette::Highlight);
            // Sums the three channel differences, at most 3 * 255 = 765, so the start value of
            // 1000 loses to any real result. The nearer of the two highlights counts.
            distance = std::min(distance, std::abs(inside.red() - highlight.red()) +
                                              std::abs(inside.green() - highlight.green()) +
                                              std::abs(inside.blue() - highlight.blue()));
        }
        EXPECT_LT(distance, 40) << inside.name().toStdString();
        SaveSnapshot(picture, grid ? "list-selected-row-grid" : "list-selected-row");
    }
}

TEST_F(ViewsTest, PrintDialogIsAnsweredAndFailsLoudlyWithoutAnswerer) {
    CPrintDialog print(FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE);
    // The answerer is declared after this line on purpose: declared earlier, it would answer this
    // call as well.
    EXPECT_THROW(print.DoModal(), CModalWithoutAnswererError);
    CScopedPrintAnswerer answer([](CPrintDialog&) { return IDCANCEL; });
    EXPECT_EQ(print.DoModal(), IDCANCEL);
}

TEST_F(ViewsTest, SnapshotsAreWrittenAsPng) {
    CImageDC dc(20, 10, RGB(0, 128, 0));
    const std::filesystem::path path = SaveSnapshot(dc, "green/square");
    ASSERT_FALSE(path.empty());
    // The slash in the name becomes an underscore, so the picture is one file and not a file in a
    // subdirectory.
    EXPECT_EQ(path.filename(), "green_square.png");
    QImage back(QString::fromStdString(path.string()));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(20, 10));
    EXPECT_EQ(QColor(back.pixel(5, 5)), QColor(0, 128, 0));
}

} // namespace

namespace {

class CSpinOwner : public CWnd {
public:
    // Keeps a reference, so the spin control must outlive its owner; the test declares it first.
    explicit CSpinOwner(CSpinButtonCtrl& spin) : m_Spin(spin) {
        MapNotify(400, UDN_DELTAPOS, [this] {
            deltas.push_back(m_Spin.LastDelta());
            // Set inside the notification, in time for the control to drop the very step being
            // announced.
            m_Spin.SetVeto(veto);
        });
    }
    std::vector<int> deltas;
    bool veto = false;

private:
    CSpinButtonCtrl& m_Spin;
};

TEST_F(ViewsTest, SmallControlsNotifyAndKeepTheirValues) {
    CSpinButtonCtrl spin;
    CSpinOwner owner(spin);
    ASSERT_TRUE(owner.Create("", 0, CRect(0, 0, 100, 100), nullptr));
    ASSERT_TRUE(spin.Create("", WS_CHILD | UDS_ARROWKEYS, CRect(0, 0, 16, 24), &owner, 400));
    spin.SetRange32(0, 3);
    spin.SetPos32(2);
    spin.Press(+1);
    spin.Press(+1); // clamped at the upper end
    EXPECT_EQ(spin.GetPos32(), 3);
    owner.veto = true;
    spin.Press(-1);
    EXPECT_EQ(spin.GetPos32(), 3);
    // The owner is told of the step asked for, also when the range or a veto stops it: the
    // position goes from 2 to 3, stays at 3, and stays at 3 again.
    EXPECT_EQ(owner.deltas, (std::vector<int>{1, 1, -1}));

    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create("", WS_CHILD | DTS_TIMEFORMAT, CRect(0, 30, 80, 50), &owner, 401));
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so this is 29 February 2024, a day that
    // exists only in a leap year.
    time.tm_year = 124;
    time.tm_mon = 1;
    time.tm_mday = 29;
    time.tm_hour = 13;
    time.tm_min = 5;
    time.tm_sec = 9;
    ASSERT_TRUE(picker.SetTime(time));
    const std::tm back = picker.GetTime();
    EXPECT_EQ(back.tm_mday, 29);
    EXPECT_EQ(back.tm_hour, 13);
    EXPECT_EQ(back.tm_sec, 9);

    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&owner));
    tips.AddTool(&spin, "Step");
    EXPECT_EQ(spin.Widget()->toolTip(), "Step");
    tips.Activate(FALSE);
    // Switching off clears the tip on the widget, while the tooltip control keeps the text it was
    // given.
    EXPECT_TRUE(spin.Widget()->toolTip().isEmpty());
    EXPECT_EQ(tips.GetText(&spin), "Step");
}

// A part of the date clicked and typed over at once, before the event loop turns (a quick typist, or the keys
// queued on a busy machine), is replaced whole by the digits, as when the keys come later.
TEST_F(ViewsTest, DigitsTypedRightAfterAClickOnADatePartReplaceThatPart) {
    CWnd owner;
    ASSERT_TRUE(owner.Create("", WS_VISIBLE, CRect(0, 0, 200, 60), nullptr));
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create("", WS_CHILD | WS_VISIBLE | DTS_UPDOWN, CRect(0, 0, 160, 24), &owner, 402));
    std::tm date{};
    date.tm_year = 124;
    date.tm_mon = 1;
    date.tm_mday = 29;
    ASSERT_TRUE(picker.SetTime(date));
    auto* edit = qobject_cast<QDateTimeEdit*>(picker.Widget());
    ASSERT_NE(edit, nullptr);
    QLineEdit* line = edit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->text().toStdString(), "02/29/2024");
    // The click lands between the day's two digits.
    QPoint at(0, line->height() / 2);
    // Steps right pixel by pixel until the cursor would stand at index 4, between the 2 and the 9
    // of "02/29/2024". The width ends the search if there is no such place, and the check after
    // the loop reports that.
    while (at.x() < line->width() && line->cursorPositionAt(at) < 4)
        at.rx() += 1;
    ASSERT_EQ(line->cursorPositionAt(at), 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, line->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, line->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once without turning the event loop; serving events between the click
    // and the keys would miss the case being tested.
    QCoreApplication::sendEvent(line, &press);
    QCoreApplication::sendEvent(line, &release);
    for (const char digit : {'1', '5'}) {
        // The digit's offset from '0' picks the key code, so '5' gives Qt::Key_5. The keys go to
        // the date edit, while the click went to the line edit inside it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
        QCoreApplication::sendEvent(edit, &key);
    }
    EXPECT_EQ(line->text().toStdString(), "02/15/2024");
    EXPECT_EQ(picker.GetTime().tm_mday, 15);
}

TEST_F(ViewsTest, FrameControlsAndClientContexts) {
    CImageDC dc(40, 20);
    CRect button(0, 0, 20, 20);
    ASSERT_TRUE(dc.DrawFrameControl(&button, DFC_BUTTON, DFCS_BUTTONPUSH));
    // A raised button is light at the top left and dark at the bottom right; (3, 3) is already
    // inside the border.
    EXPECT_EQ(dc.GetPixel(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(dc.GetPixel(19, 19), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(dc.GetPixel(3, 3), GetSysColor(COLOR_BTNFACE));
    CRect arrow(20, 0, 40, 20);
    ASSERT_TRUE(dc.DrawFrameControl(&arrow, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED));
    EXPECT_EQ(dc.GetPixel(20, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(dc.GetPixel(30, 10), GetSysColor(COLOR_BTNTEXT));
    SaveSnapshot(dc, "FrameControls");
    // A latched (checked) push button: sunken, its face a checker of face and highlight.
    CImageDC checked(20, 20);
    CRect latched(0, 0, 20, 20);
    ASSERT_TRUE(checked.DrawFrameControl(&latched, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED));
    EXPECT_EQ(checked.GetPixel(0, 0), GetSysColor(COLOR_3DSHADOW));
    // In the checker these three points have x + y of 4, 5 and 6: the even sums show the
    // highlight, the odd one the face.
    EXPECT_EQ(checked.GetPixel(2, 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(checked.GetPixel(3, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(checked.GetPixel(3, 3), GetSysColor(COLOR_BTNHIGHLIGHT));

    CWnd wnd;
    ASSERT_TRUE(wnd.Create("", WS_VISIBLE, CRect(0, 0, 30, 30), nullptr));
    wnd.Widget()->grab(); // the first paint, which would cover anything drawn before it
    CDC* client = wnd.GetDC();
    ASSERT_NE(client, nullptr);
    client->FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
    EXPECT_EQ(wnd.ReleaseDC(client), 1);
    EXPECT_EQ(QColor(wnd.Widget()->grab().toImage().pixel(2, 2)), QColor(255, 0, 0));
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    // SetCursor returns the cursor that was set before, so this line expects the arrow as the
    // starting cursor, and the next one puts it back.
    EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_SIZEWE)), IDC_ARROW);
    EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_ARROW)), IDC_SIZEWE);
}

} // namespace

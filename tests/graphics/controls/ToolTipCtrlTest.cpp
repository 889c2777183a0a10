/*
 * Checks a tooltip window that can expand on a click, ask its owner for the text and keep colours
 * per tool. The owner window relays its input to the tip, and the tests play the clock by sending
 * WM_TIMER themselves: timer 1 shows the tip after a hover, and repeated ticks of timer 2 take it
 * away. A test therefore adds a tool, hovers, fires timer 1 and only then looks at the tip. Size
 * and placement are checked by calling the calculations directly, without showing anything.
 */
#include "graphics/controls/ToolTipCtrl.h"

#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

// The owner window relays its input to the tip, as the controls do; it answers callback tools.
class COwner : public CWnd {
public:
    // Not owned. While it is null the owner relays nothing.
    COXToolTipCtrl* tip = nullptr;
    std::string callbackText = "asked for";
    int asked = 0;

protected:
    bool PreTranslateEvent(QEvent* event) override {
        MSG msg;
        if (tip && MessageFromEvent(*this, *event, msg))
            tip->RelayEvent(&msg);
        // False lets the event go on to the window itself, since the tip only watches the input.
        return false;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            if (info->hdr.code == TTN_NEEDTEXT) {
                ++asked;
                // Hands out a pointer into callbackText, so the string must not change until the
                // tip has read it.
                info->lpszText = callbackText.c_str();
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The tip's clock: its timers fire when the test says so.
void Fire(COXToolTipCtrl& tip, UINT_PTR timer, int times = 1) {
    for (int i = 0; i < times; ++i)
        tip.SendMessage(WM_TIMER, timer);
}

class ToolTipCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(owner.Create("", WS_VISIBLE, CRect(200, 200, 600, 500), nullptr));
        ASSERT_TRUE(tip.Create(&owner));
        // Connected only after both windows exist, so events from their creation are not relayed
        // to a tip that is not ready.
        owner.tip = &tip;
        Settle();
    }
    void Hover(CPoint p) { MouseMove(owner, p); }

    COwner owner;
    COXToolTipCtrl tip;
};

TEST_F(ToolTipCtrlTest, ShowsAfterTheInitialDelayBelowTheCursor) {
    // The hover at (20, 20) falls inside this area of the owner window.
    const CRect area(10, 10, 110, 40);
    ASSERT_TRUE(tip.AddTool(&owner, "Plain tip", &area, 7));
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 500);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 5000);
    Hover(CPoint(20, 20));
    EXPECT_FALSE(tip.IsVisible());
    Fire(tip, 1);
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_EQ(tip.ShownText(), "Plain tip");
    CRect placed;
    tip.GetWindowRect(&placed);
    const QPoint cursor = Global(owner, CPoint(20, 20));
    // The tip's left edge is at the cursor and its top 20 pixels below it, in screen coordinates.
    EXPECT_EQ(placed.TopLeft(), CPoint(cursor.x(), cursor.y() + 20));
    SaveSnapshot(Shown(tip), "tooltip-plain");
    // Stays while the cursor rests on the tool, goes after the auto-pop time.
    Fire(tip, 2, 9);
    EXPECT_TRUE(tip.IsVisible());
    // Nine ticks have left the tip up and the tenth removes it.
    Fire(tip, 2);
    EXPECT_FALSE(tip.IsVisible());
}

TEST_F(ToolTipCtrlTest, ClickOnTheTipExpandsAndCollapsesItInPlace) {
    // The carriage return splits the text: the part before it is shown collapsed, the part after
    // it expanded. With a null area the tool needs no rectangle to be hit at (50, 50).
    ASSERT_TRUE(tip.AddTool(&owner, "Short\rThe long explanation", nullptr, 1));
    Hover(CPoint(50, 50));
    Fire(tip, 1);
    ASSERT_TRUE(tip.IsVisible());
    // The arrow space keeps room for the arrow. It follows the text while collapsed and comes
    // before it once expanded, matching the side on which the arrow is drawn.
    EXPECT_EQ(tip.ShownText(), std::string("Short") + COXToolTipCtrl::m_szArrowSpace);
    CRect collapsed;
    tip.GetWindowRect(&collapsed);
    const QImage before = Shown(tip);
    SaveSnapshot(before, "tooltip-collapsed");
    // The arrow points right: black pixels at the right end of the first line.
    EXPECT_GT(CountColour(before, QRect(collapsed.Width() - 12, 2, 9, 14), qRgb(0, 0, 0)), 3);
    Click(tip, CPoint(3, 3));
    EXPECT_TRUE(tip.IsExpanded());
    EXPECT_EQ(tip.ShownText(), std::string(COXToolTipCtrl::m_szArrowSpace) + "The long explanation");
    CRect expanded;
    tip.GetWindowRect(&expanded);
    // Because the corner stays where it was, the second click at (3, 3) hits the tip again.
    EXPECT_EQ(expanded.TopLeft(), collapsed.TopLeft());
    EXPECT_GT(expanded.Width(), collapsed.Width());
    const QImage after = Shown(tip);
    SaveSnapshot(after, "tooltip-expanded");
    EXPECT_GT(CountColour(after, QRect(2, 2, 10, 14), qRgb(0, 0, 0)), 3); // arrow at the left, pointing left
    Click(tip, CPoint(3, 3));
    EXPECT_FALSE(tip.IsExpanded());
}

TEST_F(ToolTipCtrlTest, SeveralLinesAreAsWideAsTheWidestWithRoomForTheArrow) {
    // The empty second line counts as a line of its own, so the height is that of four lines. The
    // width comes from the third line with the arrow space added to it.
    const std::string text = "one\n\nthe widest line\nmid";
    // One pixel is enough, as the canvas is used for measuring text and not for drawing.
    CImageDC dc(1, 1);
    LOGFONT lf;
    // A negative height asks for the height of the characters and not of the whole line cell. The
    // font has to match the tip's own, or the measured sizes would differ.
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    SetFaceName(lf, "MS Shell Dlg");
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    const int widest = dc.GetTextExtent(std::string("the widest line") + COXToolTipCtrl::m_szArrowSpace).cx;
    const CRect bounds = tip.GetBoundsRect(text, 0);
    // Both width and height are the measured text plus 5 pixels.
    EXPECT_EQ(bounds.Width(), widest + 5);
    EXPECT_EQ(bounds.Height(), 4 * dc.GetTextExtent("X").cy + 5);
}

TEST_F(ToolTipCtrlTest, KeysAndRightClicksHideMovingBackWaitsAgain) {
    ASSERT_TRUE(tip.AddTool(&owner, "Tip", nullptr, 1));
    Hover(CPoint(30, 30));
    Fire(tip, 1);
    ASSERT_TRUE(tip.IsVisible());
    PressKey(owner, Qt::Key_X);
    EXPECT_FALSE(tip.IsVisible());
    // Moving by one pixel starts the wait again, and the next tick of timer 1 brings the tip back.
    Hover(CPoint(31, 30));
    Fire(tip, 1);
    ASSERT_TRUE(tip.IsVisible());
    SendMouse(owner, QEvent::MouseButtonPress, CPoint(31, 30), Qt::RightButton);
    EXPECT_FALSE(tip.IsVisible());
}

TEST_F(ToolTipCtrlTest, ColoursOfToolsThatChoseTheirOwnStay) {
    ASSERT_TRUE(tip.AddTool(&owner, "a", nullptr, 1));
    OXTOOLINFO info;
    ASSERT_TRUE(tip.GetToolInfo(info, &owner, 1));
    // A colour set through SetToolInfo becomes the tool's own, so the later SetTipBkColor passes
    // over tool 1. Tool 2 was added without one and takes the new colour.
    info.clrBackColor = RGB(10, 20, 30);
    tip.SetToolInfo(&info);
    ASSERT_TRUE(tip.AddTool(&owner, "b", nullptr, 2));
    tip.SetTipBkColor(RGB(200, 0, 0));
    ASSERT_TRUE(tip.GetToolInfo(info, &owner, 1));
    EXPECT_EQ(info.clrBackColor, RGB(10, 20, 30));
    ASSERT_TRUE(tip.GetToolInfo(info, &owner, 2));
    EXPECT_EQ(info.clrBackColor, RGB(200, 0, 0));
    // An id that was not added and a null window are both answered with false.
    EXPECT_FALSE(tip.GetToolInfo(info, &owner, 3));
    EXPECT_FALSE(tip.AddTool(nullptr, "c"));
}

TEST_F(ToolTipCtrlTest, CallbackToolAsksItsOwnerEachTime) {
    // No text is stored for this tool; the tip gets it from the owner through TTN_NEEDTEXT.
    ASSERT_TRUE(tip.AddTool(&owner, LPSTR_TEXTCALLBACK, nullptr, 4));
    Hover(CPoint(30, 30));
    Fire(tip, 1);
    EXPECT_EQ(tip.ShownText(), "asked for");
    owner.callbackText = "changed";
    std::string text;
    tip.GetText(text, &owner, 4);
    EXPECT_EQ(text, "changed");
    // One request came from showing the tip and one from GetText. The answer is not kept between
    // them, which is why the changed text came through.
    EXPECT_EQ(owner.asked, 2);
}

TEST_F(ToolTipCtrlTest, TipLeavingTheScreenAtTheBottomShowsAboveTheTool) {
    const CRect screen = CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    ASSERT_TRUE(tip.AddTool(&owner, "Tip", nullptr, 1));
    OXTOOLINFO info;
    tip.GetToolInfo(info, &owner, 1);
    COXToolTipInfo tool;
    tool = info;
    const CRect size(0, 0, 80, 20);
    // Starting 10 pixels from the right edge, a box 80 wide would stick out by 70, so it is moved
    // left until the edges meet. The next case moves a box starting 30 pixels too far left back in
    // the same way.
    const CRect right = tip.CalculateInfoBoxRect(CPoint(screen.right - 10, 100), &tool, size);
    EXPECT_EQ(right.right, screen.right);
    const CRect left = tip.CalculateInfoBoxRect(CPoint(screen.left - 30, 100), &tool, size);
    EXPECT_EQ(left.left, screen.left);
    CRect ownerRect;
    owner.GetWindowRect(&ownerRect);
    // Only 5 pixels are left for a box 20 high. The tool has no area of its own, so the box ends
    // at the top of the owner window.
    const CRect below = tip.CalculateInfoBoxRect(CPoint(100, screen.bottom - 5), &tool, size);
    EXPECT_EQ(below.bottom, ownerRect.top);
}

} // namespace

#include "graphics/controls/PopupBarCtrl.h"

#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

constexpr UINT kNone = COXPopupBarCtrl::kNoIndex;

// A window that counts the presses it receives (the click that dismissed a popup reaches it).
class CPressCounter : public CRecordingParent {
public:
    int presses = 0;
    void OnLButtonDown(UINT, CPoint) override { ++presses; }
};

// Input sent to the bar's widget at a point of its client area (inside its frame).
CPoint InBar(COXPopupBarCtrl& bar, const CRect& client) {
    return client.CenterPoint() + bar.ClientOrigin();
}

class PopupBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(owner.Create("", WS_VISIBLE, CRect(300, 300, 700, 600), nullptr));
        Settle();
    }
    void Make(COXPopupBarCtrl& bar, DWORD style, UINT buttons = 10) {
        std::vector<DWORD> data;
        for (UINT i = 0; i < buttons; ++i)
            data.push_back(100 + i);
        bar.SetButtonDataTable(data);
        ASSERT_TRUE(bar.Create(&owner, style));
    }
    CPressCounter owner;
};

TEST_F(PopupBarTest, ColourPickerDefaultsLayTwelveColumnsWithTheCustomButtonBelow) {
    COXPopupBarCtrl bar(48, 4, 0xFFFFFFFF, CSize(22, 22));
    Make(bar, POPUPBAR_NODEFAULT | POPUPBAR_NOTEAROFF, 48);
    bar.CalcWindowSize();
    const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    EXPECT_EQ(bar.GetNumColumns(), 12u);
    EXPECT_EQ(bar.WindowRect().Width(), 12 * 22 + 2 * fx + 8);
    EXPECT_EQ(bar.ButtonRects()[0], CRect(4, 2, 26, 24));
    EXPECT_EQ(bar.ButtonRects()[13], CRect(26, 24, 48, 46));
    EXPECT_TRUE(bar.DefaultButtonRect().IsRectEmpty());
    EXPECT_TRUE(bar.TearoffRect().IsRectEmpty());
    const CRect custom = bar.CustomButtonRect();
    EXPECT_EQ(custom.top, 2 + 4 * 22 + 2); // directly below the grid, after its 2-pixel margin
    EXPECT_EQ(custom.left, 4);
    EXPECT_EQ(custom.right, bar.WindowRect().Width() - 2 * fx - 4);
    EXPECT_EQ(bar.WindowRect().Height(), 4 * 22 + 2 * fy + 4 + custom.Height() + 2);
}

TEST_F(PopupBarTest, DefaultButtonAndStripComeAboveTheGrid) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, 0);
    bar.CalcWindowSize();
    EXPECT_EQ(bar.TearoffRect(), CRect(6, 1, bar.WindowRect().Width() - 6 - 6, 7));
    EXPECT_EQ(bar.DefaultButtonRect().top, 2 + 7);
    EXPECT_EQ(bar.ButtonRects()[0].top, bar.DefaultButtonRect().bottom + 2);
    // Four columns, the last row partly empty.
    EXPECT_EQ(bar.GetNumColumns(), 4u);
    EXPECT_EQ(bar.ButtonRects()[9].left, bar.ButtonRects()[1].left);
}

TEST_F(PopupBarTest, PlacementFollowsTheAlignmentTable) {
    COXPopupBarCtrl bar(8, 2);
    Make(bar, POPUPBAR_NODEFAULT | POPUPBAR_NOCUSTOM | POPUPBAR_NOTEAROFF, 8);
    const CRect ref(400, 300, 460, 330);
    const CSize off(3, 4);
    bar.CalcWindowSize();
    const int w = bar.WindowRect().Width(), h = bar.WindowRect().Height();
    const CPoint expected[8] = {{ref.left - w - 3, ref.top + 4},        {ref.right + 3, ref.top + 4},
                                {ref.left + 3, ref.top - h - 4},        {ref.left + 3, ref.bottom + 4},
                                {ref.left - w - 3, ref.bottom - h - 4}, {ref.right + 3, ref.bottom - h - 4},
                                {ref.right - w - 3, ref.top - h - 4},   {ref.right - w - 3, ref.bottom + 4}};
    for (UINT a = 0; a < 8; ++a) {
        bar.CalcWindowSize();
        ASSERT_TRUE(bar.AdjustWindowPosition(a, &ref, off));
        EXPECT_EQ(bar.WindowRect().TopLeft(), expected[a]) << a;
    }
    bar.CalcWindowSize();
    ASSERT_TRUE(bar.AdjustWindowPosition(99, &ref, off));
    EXPECT_EQ(bar.WindowRect().TopLeft(), CPoint(0, 0));
}

// Keyboard moves on a bar of 10 buttons in 3 rows (4 columns) with default (0) and custom (11) buttons.
struct SKeyCase {
    UINT from;
    int key;
    bool shift;
    UINT to;
};

TEST_F(PopupBarTest, KeysMoveAsTheTableSays) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, POPUPBAR_NOTEAROFF);
    bar.CalcWindowSize();
    const SKeyCase cases[] = {
        {kNone, Qt::Key_Down, false, 0}, {11, Qt::Key_Down, false, 0},   {0, Qt::Key_Down, false, 1},
        {1, Qt::Key_Down, false, 5},     {8, Qt::Key_Down, false, 11},   {kNone, Qt::Key_Up, false, 11},
        {0, Qt::Key_Up, false, 11},      {11, Qt::Key_Up, false, 10},    {3, Qt::Key_Up, false, 0},
        {9, Qt::Key_Up, false, 5},       {11, Qt::Key_Right, false, 0},  {4, Qt::Key_Right, false, 5},
        {0, Qt::Key_Left, false, 11},    {5, Qt::Key_Left, false, 4},    {kNone, Qt::Key_Tab, false, 0},
        {0, Qt::Key_Tab, false, 1},      {3, Qt::Key_Tab, false, 11},    {11, Qt::Key_Tab, false, 0},
        {3, Qt::Key_Backtab, true, 0},   {11, Qt::Key_Backtab, true, 1}, {0, Qt::Key_Backtab, true, 11},
    };
    for (const SKeyCase& c : cases) {
        bar.OnChangeCurrentIndex(c.from);
        SendKey(bar.Widget(), QEvent::KeyPress, c.key, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(bar.GetCurrentIndex(), c.to) << "from " << static_cast<int>(c.from) << " key " << c.key;
    }
    // Without default and custom buttons, moves wrap within the data buttons.
    COXPopupBarCtrl plain(10, 3);
    Make(plain, POPUPBAR_NODEFAULT | POPUPBAR_NOCUSTOM | POPUPBAR_NOTEAROFF);
    plain.CalcWindowSize();
    plain.OnChangeCurrentIndex(10);
    SendKey(plain.Widget(), QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(plain.GetCurrentIndex(), 1u);
    plain.OnChangeCurrentIndex(8);
    SendKey(plain.Widget(), QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(plain.GetCurrentIndex(), 1u);
}

TEST_F(PopupBarTest, ArrowsAndEnterPickAValue) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, POPUPBAR_NOTEAROFF);
    const CRect ref(350, 320, 420, 340);
    CScopedPopupAnswerer answer([](CWnd& popup) {
        auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
        EXPECT_TRUE(shown.IsWindowVisible());
        SaveSnapshot(Shown(shown), "popupbar-open");
        for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return})
            PressKey(shown, key);
    });
    ASSERT_TRUE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref));
    EXPECT_EQ(bar.GetSelectedData(), 101u); // Down: default, Down: 1, Right: 2
    EXPECT_FALSE(bar.IsWindowVisible());
    CRect window;
    bar.GetWindowRect(&window);
    EXPECT_EQ(window.TopLeft(), CPoint(ref.left, ref.bottom));
}

TEST_F(PopupBarTest, DismissedByEscapeByAClickOutsideAndByAReleaseOverNoElement) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, POPUPBAR_NOTEAROFF);
    const CRect ref(350, 320, 420, 340);
    {
        CScopedPopupAnswerer answer([](CWnd& popup) { PressKey(popup, Qt::Key_Escape); });
        EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref));
    }
    {
        // A click on the owner window beside the bar: the bar closes and the click reaches the owner.
        CScopedPopupAnswerer answer([this](CWnd& popup) {
            const QPoint target = Global(owner, CPoint(10, 10));
            const QPoint local = popup.Widget()->mapFromGlobal(target);
            SendMouse(popup, QEvent::MouseButtonPress, CPoint(local.x(), local.y()));
        });
        EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref));
        Settle();
        EXPECT_EQ(owner.presses, 1);
    }
    {
        CScopedPopupAnswerer answer([](CWnd& popup) {
            auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
            const CPoint onButton = InBar(shown, shown.ButtonRects()[0]);
            MouseMove(shown, onButton);
            SendMouse(shown, QEvent::MouseButtonPress, onButton);
            const CPoint margin = shown.ClientOrigin() + CPoint(1, shown.ButtonRects()[0].top + 2);
            MouseMove(shown, margin);
            SendMouse(shown, QEvent::MouseButtonRelease, margin);
        });
        EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref));
    }
    EXPECT_EQ(bar.GetSelectedData(), 0xFFFFFFFFu);
}

TEST_F(PopupBarTest, ValueOfNoButtonShowsTheCustomButtonSelected) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, POPUPBAR_NOTEAROFF);
    bar.SetSelectedData(12345);
    UINT selected = 0;
    CScopedPopupAnswerer answer([&selected](CWnd& popup) {
        selected = dynamic_cast<COXPopupBarCtrl&>(popup).GetSelectedIndex();
        PressKey(popup, Qt::Key_Escape);
    });
    bar.Pick();
    EXPECT_EQ(selected, 11u);
    COXPopupBarCtrl plain(10, 3);
    Make(plain, POPUPBAR_NOTEAROFF | POPUPBAR_NOCUSTOM);
    plain.SetSelectedData(12345);
    plain.Pick();
    EXPECT_EQ(selected, kNone);
}

TEST_F(PopupBarTest, UnansweredPopupFailsLoudlyWithoutADisplay) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, POPUPBAR_NOTEAROFF);
    EXPECT_THROW(bar.Pick(), CModalWithoutAnswererError);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_NE(CWnd::GetCapture(), &bar);
}

TEST_F(PopupBarTest, TornOffBarFloatsReportsChoicesAndReturnsAtTheNextPick) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, 0);
    const CRect ref(350, 320, 420, 340);
    CRect outline;
    QPoint lastMouse;
    CScopedPopupAnswerer answer([&outline, &lastMouse](CWnd& popup) {
        auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
        if (!shown.IsTracking()) {
            // Press on the strip and pull out of it.
            const CPoint strip = InBar(shown, shown.TearoffRect());
            MouseMove(shown, strip);
            SendMouse(shown, QEvent::MouseButtonPress, strip);
            MouseMove(shown, strip + CPoint(0, 20));
            lastMouse = Global(shown, strip + CPoint(0, 20));
            return;
        }
        // The drag: the outline follows the mouse, the release drops the bar there.
        const CPoint start = shown.TrackRect().TopLeft();
        const QPoint moved = lastMouse + QPoint(120, 60);
        const QPoint local = shown.Widget()->mapFromGlobal(moved);
        MouseMove(shown, CPoint(local.x(), local.y()));
        outline = shown.TrackRect();
        EXPECT_EQ(outline.TopLeft(), start + CPoint(120, 60));
        SendMouse(shown, QEvent::MouseButtonRelease, CPoint(local.x(), local.y()));
    });
    EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref)); // a tear-off is no choice
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(bar.TearoffRect().IsRectEmpty());
    EXPECT_EQ(bar.Widget()->pos(), QPoint(outline.left, outline.top));
    EXPECT_EQ(bar.Widget()->windowTitle(), QStringLiteral("Floating bar"));
    SaveSnapshot(Shown(bar), "popupbar-floating");

    // A click on a data button tells the parent and leaves the bar open; Enter on no element does nothing.
    MouseMove(bar, InBar(bar, bar.ButtonRects()[3]));
    Click(bar, InBar(bar, bar.ButtonRects()[3]));
    Settle();
    ASSERT_FALSE(owner.messages.empty());
    EXPECT_EQ(owner.messages.back(), WM_POPUPBAR_FLOATPICK);
    EXPECT_EQ(bar.GetSelectedData(), 103u);
    EXPECT_TRUE(bar.IsWindowVisible());
    bar.OnChangeCurrentIndex(kNone);
    const std::size_t before = owner.messages.size();
    PressKey(bar, Qt::Key_Return);
    Settle();
    EXPECT_EQ(owner.messages.size(), before);
    // The close box hides it; the next pick makes it a popup again.
    bar.SendMessage(WM_CLOSE);
    EXPECT_FALSE(bar.IsWindowVisible());
    CScopedPopupAnswerer escape([](CWnd& popup) {
        EXPECT_FALSE(dynamic_cast<COXPopupBarCtrl&>(popup).IsFloating());
        PressKey(popup, Qt::Key_Escape);
    });
    EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &ref));
    EXPECT_FALSE(bar.IsFloating());
}

TEST_F(PopupBarTest, EscapeDuringTheDragHidesTheBar) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, 0);
    CScopedPopupAnswerer answer([](CWnd& popup) {
        auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
        if (shown.IsTracking()) {
            PressKey(shown, Qt::Key_Escape);
            return;
        }
        const CPoint strip = InBar(shown, shown.TearoffRect());
        MouseMove(shown, strip);
        SendMouse(shown, QEvent::MouseButtonPress, strip);
        MouseMove(shown, strip + CPoint(0, 20));
    });
    EXPECT_FALSE(bar.Pick());
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(bar.IsTracking());
}

TEST_F(PopupBarTest, FloatingBarForgetsTheMouseHighlightWhenTheMouseLeavesButNotTheKeyboards) {
    COXPopupBarCtrl bar(10, 3);
    Make(bar, 0);
    QPoint lastMouse;
    CScopedPopupAnswerer answer([&lastMouse](CWnd& popup) {
        auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
        if (shown.IsTracking()) {
            const QPoint local = shown.Widget()->mapFromGlobal(lastMouse + QPoint(40, 40));
            MouseMove(shown, CPoint(local.x(), local.y()));
            SendMouse(shown, QEvent::MouseButtonRelease, CPoint(local.x(), local.y()));
            return;
        }
        const CPoint strip = InBar(shown, shown.TearoffRect());
        MouseMove(shown, strip);
        SendMouse(shown, QEvent::MouseButtonPress, strip);
        MouseMove(shown, strip + CPoint(0, 20));
        lastMouse = Global(shown, strip + CPoint(0, 20));
    });
    bar.Pick();
    ASSERT_TRUE(bar.IsFloating());
    MouseMove(bar, InBar(bar, bar.ButtonRects()[2]));
    EXPECT_EQ(bar.GetCurrentIndex(), 3u);
    QCursor::setPos(Global(bar, CPoint(-50, -50)));
    bar.SendMessage(WM_TIMER, 243);
    EXPECT_EQ(bar.GetCurrentIndex(), COXPopupBarCtrl::kNoIndex);
    PressKey(bar, Qt::Key_Right); // reached with the keyboard: stays while the mouse is away
    const UINT reached = bar.GetCurrentIndex();
    bar.SendMessage(WM_TIMER, 243);
    EXPECT_EQ(bar.GetCurrentIndex(), reached);
    PressKey(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar.IsWindowVisible());
}

} // namespace

/*
 * Sends Qt events and window messages to real windows and checks what reaches the Windows-style
 * handlers, and what painting leaves on the screen. CRecordingWnd writes its handler calls to a
 * log that the tests mostly read from the end, and keeps the flags and point of the latest mouse
 * call. WndTest makes a fresh 120 by 80 window for each of its tests and serves events briefly so
 * that the first show can finish. Picture tests compare that window with the same drawing made
 * offscreen, so size, colours and line position must agree in both places. Command routing has a
 * window class of its own.
 */
#include "platform/ui/Wnd.h"
#include "platform/ui/Application.h"
#include "platform/ui/PaintDC.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Velt::Platform;

namespace {

// A window that records what reaches its handlers and draws a cross.
class CRecordingWnd : public CWnd {
public:
    // May already hold entries from SetUp, so tests look at its end or search it rather than
    // expect it to start empty.
    std::vector<std::string> log;
    CPoint lastPoint;
    UINT lastFlags = 0;
    short lastDelta = 0;
    int paints = 0;

    void OnPaint() override {
        ++paints;
        CPaintDC dc(this);
        const CRect rc = GetClientRect();
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, rc.Height() / 2);
        dc.LineTo(rc.Width(), rc.Height() / 2);
        // The pen is destroyed before dc at the end of the scope, so the old pen goes back first;
        // dc would otherwise keep a pen that is gone.
        dc.SelectObject(old);
    }
    void OnLButtonDown(UINT flags, CPoint p) override { Record("ldown", flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override { Record("lup", flags, p); }
    void OnLButtonDblClk(UINT flags, CPoint p) override { Record("ldbl", flags, p); }
    void OnRButtonDown(UINT flags, CPoint p) override { Record("rdown", flags, p); }
    void OnRButtonUp(UINT flags, CPoint p) override {
        Record("rup", flags, p);
        // The base handler is what leads to the context menu; skipping it means that the window
        // has used the release itself and no menu follows.
        if (!bTakeRightRelease)
            CWnd::OnRButtonUp(flags, p);
    }
    bool bTakeRightRelease = false;
    void OnMouseMove(UINT flags, CPoint p) override { Record("move", flags, p); }
    BOOL OnMouseWheel(UINT flags, short delta, CPoint p) override {
        lastDelta = delta;
        Record("wheel", flags, p);
        return TRUE;
    }
    void OnKeyDown(UINT nChar, UINT, UINT) override { log.push_back("key " + std::to_string(nChar)); }
    void OnChar(UINT nChar, UINT, UINT) override { log.push_back("char " + std::to_string(nChar)); }
    void OnTimer(UINT_PTR id) override {
        log.push_back("timer " + std::to_string(id));
        // Timers repeat until killed, so this leaves one log entry for one SetTimer.
        KillTimer(id);
    }
    void OnSize(UINT, int cx, int cy) override {
        log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnContextMenu(CWnd*, CPoint p) override { Record("context", 0, p); }

private:
    void Record(const std::string& what, UINT flags, CPoint p) {
        log.push_back(what);
        lastFlags = flags;
        lastPoint = p;
    }
};

class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(wnd.Create("test", WS_VISIBLE, CRect(0, 0, 120, 80), nullptr));
        ProcessEventsUntil([] { return false; }, 20);
    }
    // Delivers the event at once: its handler has run when this returns, so the log can be checked
    // without serving events.
    void Send(QEvent& e) { QApplication::sendEvent(wnd.Widget(), &e); }
    CRecordingWnd wnd;
};

TEST_F(WndTest, MouseWheelAndKeysReachTheHandlers) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    Send(press);
    EXPECT_EQ(wnd.log.back(), "ldown");
    EXPECT_EQ(wnd.lastPoint, CPoint(10, 20));
    // The event's buttons and modifiers become MK_ flags, and the modifiers also feed GetKeyState:
    // Shift reads as down until the move arrives without it.
    EXPECT_EQ(wnd.lastFlags, MK_LBUTTON | MK_SHIFT);
    EXPECT_NE(GetKeyState(VK_SHIFT), 0);

    QMouseEvent move(QEvent::MouseMove, QPointF(15, 25), QPointF(15, 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    Send(move);
    EXPECT_EQ(wnd.log.back(), "move");
    EXPECT_EQ(wnd.lastFlags, MK_LBUTTON);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(15, 25), QPointF(15, 25), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    Send(release);
    EXPECT_EQ(wnd.log.back(), "lup");
    EXPECT_EQ(wnd.lastFlags, 0u);

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    Send(dbl);
    EXPECT_EQ(wnd.log.back(), "ldbl");

    // The local point (30, 40) and the screen point (300, 400) differ on purpose, to show which
    // one the handler gets.
    QWheelEvent wheel(QPointF(30, 40), QPointF(300, 400), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    Send(wheel);
    EXPECT_EQ(wnd.log.back(), "wheel");
    EXPECT_EQ(wnd.lastDelta, -120);
    EXPECT_EQ(wnd.lastFlags, MK_CONTROL);
    EXPECT_EQ(wnd.lastPoint, CPoint(300, 400)); // wheel points are screen points

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    Send(key);
    EXPECT_EQ(wnd.log.back(), "key " + std::to_string(VK_LEFT));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    Send(letter);
    ASSERT_GE(wnd.log.size(), 2u);
    // A letter gives two calls in this order: the key with the capital's code, 'A', then the
    // character as typed, 'a'.
    EXPECT_EQ(wnd.log[wnd.log.size() - 2], "key " + std::to_string('A'));
    EXPECT_EQ(wnd.log.back(), "char " + std::to_string('a'));
}

// A right click's context menu comes after the release has been handled, as on Windows, whether the platform sends
// its own context-menu event with the press (X11) or not; the keyboard's comes at once, at (-1, -1).
TEST_F(WndTest, ContextMenuFollowsTheRightButtonRelease) {
    const CPoint screen = [&] {
        CPoint p(3, 4);
        wnd.ClientToScreen(&p);
        return p;
    }();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(screen.x, screen.y), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    Send(press);
    QContextMenuEvent pressMenu(QContextMenuEvent::Mouse, QPoint(3, 4), QPoint(screen.x, screen.y));
    // Plays the platform's menu event that comes with the press. It must not reach the handler, or
    // "context" would be logged before "rup" and counted twice.
    Send(pressMenu);
    EXPECT_EQ(wnd.log.back(), "rdown");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 4), QPointF(screen.x, screen.y), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    Send(release);
    ASSERT_GE(wnd.log.size(), 2u);
    EXPECT_EQ(wnd.log[wnd.log.size() - 2], "rup");
    EXPECT_EQ(wnd.log.back(), "context");
    EXPECT_EQ(wnd.lastPoint, screen);
    EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), "context"), 1);

    // A window whose release handler does not ask for it shows none.
    wnd.bTakeRightRelease = true;
    Send(press);
    Send(release);
    EXPECT_EQ(wnd.log.back(), "rup");
    EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), "context"), 1);

    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(3, 4), QPoint(screen.x, screen.y));
    Send(key);
    EXPECT_EQ(wnd.log.back(), "context");
    EXPECT_EQ(wnd.lastPoint, CPoint(-1, -1));
}

TEST_F(WndTest, TimersAndSizesReachTheHandlers) {
    wnd.SetTimer(7, 5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !wnd.log.empty() && wnd.log.back() == "timer 7"; }, 2000));
    wnd.MoveWindow(0, 0, 90, 50);
    ProcessEventsUntil([] { return false; }, 10);
    // Searched for anywhere, since further entries may follow the size.
    EXPECT_NE(std::find(wnd.log.begin(), wnd.log.end(), "size 90x50"), wnd.log.end());
    EXPECT_EQ(wnd.GetClientRect(), CRect(0, 0, 90, 50));
}

namespace {
// What the test window's paint draws, drawn offscreen.
QImage DrawnOffscreen() {
    // Must mirror SetUp and CRecordingWnd::OnPaint: 120 by 80 on the window colour, with a line at
    // 80 / 2 = 40. Change one and the other has to follow.
    CImageDC offscreen(120, 80, GetSysColor(COLOR_WINDOW));
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    offscreen.SelectObject(&pen);
    offscreen.MoveTo(0, 40);
    offscreen.LineTo(120, 40);
    // Takes the local pen out of the context, because the pen is destroyed before the context is.
    offscreen.SelectStockObject(BLACK_PEN);
    return offscreen.Picture();
}
} // namespace

TEST_F(WndTest, WindowPixelsEqualOffscreenDrawing) {
    // QImage equality also compares the format, so the grab is turned into 32-bit RGB first.
    const QImage shown = wnd.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(wnd.paints, 0);
    EXPECT_EQ(shown, DrawnOffscreen());
}

TEST_F(WndTest, ClientContextDrawingShowsWithoutRepaintingTheContent) {
    // The first paint must be over before the count is taken and the line is drawn, or it would
    // cover the line.
    wnd.Widget()->grab();
    const int paints = wnd.paints;
    {
        CClientDC dc(&wnd);
        // R2_NOT inverts what is there: the white background gives black, and red (255, 0, 0)
        // gives (0, 255, 255).
        dc.SetROP2(R2_NOT);
        dc.MoveTo(10, 0);
        dc.LineTo(10, 80);
    }
    const QImage shown = wnd.Widget()->grab().toImage();
    EXPECT_EQ(wnd.paints, paints);
    EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(10, 40)), QColor(0, 255, 255)); // the red line inverted
}

// A hidden window keeps no pixels (a page-size surface each): shown again, it is painted whole, and what a client
// context drew before is gone, as on the system it mimics. A window not shown measures and draws by a client context
// all the same.
TEST_F(WndTest, AWindowShownAgainIsPaintedWhole) {
    wnd.Widget()->grab();
    {
        CClientDC dc(&wnd);
        dc.SetROP2(R2_NOT);
        dc.MoveTo(10, 0);
        dc.LineTo(10, 80);
    }
    ASSERT_EQ(QColor(wnd.Widget()->grab().toImage().pixel(10, 10)), QColor(Qt::black));
    const int paints = wnd.paints;
    wnd.ShowWindow(SW_HIDE);
    {
        CClientDC dc(&wnd);
        EXPECT_GT(dc.GetTextExtent("Gg").cy, 0);
        // Drawn while hidden, this line must not show later: the final comparison fails if it or
        // the one at x = 10 is left.
        dc.MoveTo(20, 0);
        dc.LineTo(20, 80);
    }
    wnd.ShowWindow(SW_SHOW);
    ProcessEventsUntil([&] { return wnd.paints > paints; }, 2000);
    const QImage shown = wnd.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(wnd.paints, paints);
    EXPECT_EQ(shown, DrawnOffscreen());
}

// Commands: a map entry handles the id; the update handler sets the state a menu or button shows.
class CCommandWnd : public CWnd {
public:
    // Id 101 has an update handler but no command, and 300 has neither; the test relies on both
    // gaps.
    CCommandWnd() {
        MapCommand(100, [this] { ++runs; });
        MapCommandRange(200, 210, [this](UINT id) { lastRange = id; });
        MapUpdateCommandUI(100, [](CCmdUI* ui) { ui->Enable(FALSE); });
        MapUpdateCommandUI(101, [](CCmdUI* ui) { ui->SetCheck(1); });
    }
    int runs = 0;
    UINT lastRange = 0;
};

TEST(CommandRouting, CommandsAndUpdateHandlersFollowTheMap) {
    EnsureApplication();
    CCommandWnd wnd;
    ASSERT_TRUE(wnd.Create("", 0, CRect(0, 0, 10, 10), nullptr));
    wnd.SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(wnd.runs, 1);
    wnd.SendMessage(WM_COMMAND, 205, 0);
    EXPECT_EQ(wnd.lastRange, 205u);
    EXPECT_FALSE(wnd.OnCmdMsg(300, CN_COMMAND, nullptr));

    CCmdUI disabled(100), checked(101), unhandled(300);
    // The second argument asks for an item without a handler to be disabled; that is why 300 ends
    // up disabled, while 101 stays enabled through its update handler.
    EXPECT_TRUE(disabled.DoUpdate(&wnd, true));
    EXPECT_FALSE(disabled.IsEnabled());
    EXPECT_TRUE(checked.DoUpdate(&wnd, true));
    EXPECT_EQ(checked.GetCheck(), 1);
    EXPECT_TRUE(checked.IsEnabled());
    EXPECT_FALSE(unhandled.DoUpdate(&wnd, true));
    EXPECT_FALSE(unhandled.IsEnabled());

    // A message sent from a worker thread runs on the GUI thread, which keeps serving events meanwhile.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        wnd.SendMessage(WM_COMMAND, 100, 0);
        done = true;
    });
    // Events are served before join, since the worker waits in SendMessage for this thread;
    // joining first would leave the two waiting for each other. The flag is set after the call
    // returns, so the second run has been counted by then.
    EXPECT_TRUE(ProcessEventsUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(wnd.runs, 2);
}

} // namespace

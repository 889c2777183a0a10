#pragma once
// What the control tests share: a parent window that records the notifications its controls send (and may claim
// to handle some), and the user's mouse and key input sent to a control's widget as Qt would deliver it.

#include "platform/ui/Application.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace Velt::TestSupport {

using Velt::Platform::CPoint;
using Velt::Platform::CWnd;
using Velt::Platform::UINT;

class CRecordingParent : public CWnd {
public:
    // (control id, notification code) in the order they came.
    std::vector<std::pair<UINT, UINT>> notifications;
    std::vector<UINT> messages;
    // Codes the parent handles (answers nonzero).
    std::set<UINT> handled;
    std::function<void(UINT id, UINT code)> onNotify;

    Velt::Platform::LRESULT WindowProc(UINT message, Velt::Platform::WPARAM wParam,
                                       Velt::Platform::LPARAM lParam) override {
        messages.push_back(message);
        if (message == Velt::Platform::WM_COMMAND) {
            const UINT id = Velt::Platform::LOWORD(wParam), code = Velt::Platform::HIWORD(wParam);
            notifications.emplace_back(id, code);
            if (onNotify)
                onNotify(id, code);
            return handled.count(code) ? 1 : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const auto& n : notifications)
            codes.push_back(n.second);
        return codes;
    }
};

inline void Settle() {
    Velt::Platform::ProcessEventsUntil([] { return false; }, 10);
}

// Runs events until the control's window is on the (offscreen) screen. Qt paints nothing before that, and a control
// that lays out its parts as it paints has none yet for a click to hit.
inline bool WaitMapped(CWnd& wnd) {
    return Velt::Platform::ProcessEventsUntil([&wnd] { return wnd.Widget()->window()->testAttribute(Qt::WA_Mapped); },
                                              5000);
}

inline QPoint Global(CWnd& wnd, CPoint p) {
    return wnd.Widget()->mapToGlobal(QPoint(p.x, p.y));
}

inline void SendMouse(CWnd& wnd, QEvent::Type type, CPoint p, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint global = Global(wnd, p);
    QCursor::setPos(global);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                                         ? Qt::MouseButtons(button)
                                         : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, QPointF(p.x, p.y), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(wnd.Widget(), &event);
}

inline void MouseMove(CWnd& wnd, CPoint p) {
    SendMouse(wnd, QEvent::MouseMove, p);
}
inline void Click(CWnd& wnd, CPoint p, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(wnd, QEvent::MouseButtonPress, p, button);
    SendMouse(wnd, QEvent::MouseButtonRelease, p, button);
}
inline void DoubleClick(CWnd& wnd, CPoint p) {
    SendMouse(wnd, QEvent::MouseButtonPress, p);
    SendMouse(wnd, QEvent::MouseButtonRelease, p);
    SendMouse(wnd, QEvent::MouseButtonDblClick, p);
    SendMouse(wnd, QEvent::MouseButtonRelease, p);
}

inline void SendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(type, key, mods, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(widget, &event);
}
inline void PressKey(CWnd& wnd, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendKey(wnd.Widget(), QEvent::KeyPress, key, mods);
    SendKey(wnd.Widget(), QEvent::KeyRelease, key, mods);
}

// What the window shows now.
inline QImage Shown(CWnd& wnd) {
    return wnd.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

// Pixels within a small distance of a colour (text is drawn smoothed, so few of its pixels are exact).
inline int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance = 60) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y)) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                        std::abs(qBlue(p) - qBlue(colour)) <=
                    tolerance)
                    ++n;
            }
    return n;
}

} // namespace Velt::TestSupport

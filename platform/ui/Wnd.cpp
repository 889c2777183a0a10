/*
 * Implements a Win32-style window class on top of Qt widgets, so code written for window messages,
 * device contexts and scroll codes runs on QWidget events. CreateEx or Attach ties a CWnd to a
 * widget through a dynamic property and an event filter; the filter hands Qt events to
 * HandleEvent, which turns them into On... handler calls. Windows that paint themselves draw into
 * an off-screen image, which HandlePaint copies to the widget, so drawing outside a paint stays
 * visible. Commands, notifications and timers pass through WindowProc and the handler maps filled
 * by the Map... methods. Mouse capture, the cursor and the last known modifiers and buttons are
 * shared by all windows. A widget must be attached before most calls have an effect.
 */
#include "platform/ui/Wnd.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PaintDC.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>

namespace Velt::Platform {
namespace {

// The widget property that holds the CWnd pointer. Attach sets it, FromWidget reads it, and Detach
// and the destructor clear it, so a widget that outlives its window never leads back to it.
const char* const kWndProperty = "veltCWnd";
// Modifiers and buttons as of the last event passed to Remember, kept as plain ints so they fit in
// atomics and GetKeyState can read them from another thread.
std::atomic<int> g_modifiers{0};
std::atomic<int> g_buttons{0};
// The window holding the mouse capture, or null. It is not owned, so the destructor and
// DestroyWindow must clear it when that window goes.
CWnd* g_capture = nullptr;
QPointer<QWidget> g_mouseWidget; // the window that received the last mouse event
// The cursor last passed to SetCursor, kept so that the next call can return it as the previous
// one.
HCURSOR g_cursor = 32512;

// Builds the MK_ flag word that mouse handlers receive. Alt has no flag here; a handler that needs
// it asks GetKeyState(VK_MENU).
UINT KeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Called before the handlers run, so a GetKeyState call inside a handler sees the state that
// belongs to the event being handled.
void Remember(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    g_modifiers = static_cast<int>(mods);
    g_buttons = static_cast<int>(buttons);
}

} // namespace

// Forwards the widget's events to its window; lives as a child object of the widget.
class CWndEventBridge : public QObject {
public:
    // The widget is the QObject parent, so the bridge is deleted with it and needs no delete by
    // the window.
    CWndEventBridge(CWnd* wnd, QWidget* widget) : QObject(widget), m_pWnd(wnd) {}
    // Returning true keeps the event from the widget's own code; false lets Qt go on with its
    // normal handling. Once m_pWnd is null the bridge lets everything through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_pWnd && watched == m_pWnd->m_pWidget)
            return m_pWnd->HandleEvent(event);
        return false;
    }
    // Not owned. The window sets it to null in Detach and in its destructor, because the bridge
    // can live on as long as the widget does.
    CWnd* m_pWnd;
};

// Maps a Qt key to a Win32 virtual-key code, or 0 when there is no mapping. HandleEvent skips
// OnKeyDown and OnKeyUp for 0, but still sends the key's text to OnChar. The keypad flag separates
// keys that Qt reports with the same code.
UINT VirtualKeyFromQt(int key, bool keypad) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    // The digit 5 gives '5' (0x35) on the main row and 0x60 + 5 = 0x65 on the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? static_cast<UINT>(0x60 + (key - Qt::Key_0)) : static_cast<UINT>('0' + (key - Qt::Key_0));
    // Relies on both sets of function keys being consecutive: F5 is four past F1 in each.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<UINT>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. It becomes plain VK_TAB, and the handler tells the
    // direction from GetKeyState(VK_SHIFT).
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Execute:
        return VK_EXECUTE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma:
        return VK_OEM_COMMA;
    case Qt::Key_Slash:
        return VK_DIVIDE;
    default:
        return 0;
    }
}

// A cursor handle is simply its id, so there is nothing to load or free, and SetCursor can switch
// on the value directly.
HCURSOR LoadCursor(std::nullptr_t, int id) {
    return id;
}

// Maps the cursor id to a Qt shape and returns the previous id. An id without a case of its own
// shows the arrow.
HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = std::exchange(g_cursor, cursor);
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case IDC_IBEAM:
        shape = Qt::IBeamCursor;
        break;
    case IDC_WAIT:
        shape = Qt::WaitCursor;
        break;
    case IDC_CROSS:
        shape = Qt::CrossCursor;
        break;
    case IDC_SIZENWSE:
        shape = Qt::SizeFDiagCursor;
        break;
    case IDC_SIZENESW:
        shape = Qt::SizeBDiagCursor;
        break;
    case IDC_SIZEWE:
        shape = Qt::SizeHorCursor;
        break;
    case IDC_SIZENS:
        shape = Qt::SizeVerCursor;
        break;
    case IDC_SIZEALL:
        shape = Qt::SizeAllCursor;
        break;
    case IDC_NO:
        shape = Qt::ForbiddenCursor;
        break;
    case IDC_HAND:
        shape = Qt::PointingHandCursor;
        break;
    default:
        break;
    }
    // Qt keeps a cursor for each widget, so the shape goes to the window that had the last mouse
    // event. HandleEvent records that window before calling its mouse handlers, so a handler that
    // calls SetCursor changes its own window. With no such window the id is only stored.
    if (g_mouseWidget)
        g_mouseWidget->setCursor(shape);
    return old;
}

// Screen and scroll-bar sizes come from the primary screen and the current style; the other
// metrics are fixed numbers. An index without a case gives 0, and so does a screen size when there
// is no screen.
int GetSystemMetrics(int index) {
    const QStyle* style = QApplication::style();
    const QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN:
        return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN:
        return screen ? screen->geometry().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SM_CYCAPTION:
        return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CYMENUCHECK:
        return 13;
    case SM_CYSMCAPTION:
        return 16;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

bool GetCursorPos(POINT* point) {
    if (!point)
        return false;
    const QPoint p = QCursor::pos();
    *point = CPoint(p.x(), p.y());
    return true;
}

bool SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    return true;
}

// The widget under the point may be an inner one without a CWnd, such as a scroll bar inside a
// window, so the search climbs the parents to the nearest widget that has one. Returns null when
// none is found.
CWnd* WindowFromPoint(POINT point) {
    for (QWidget* w = QApplication::widgetAt(point.x, point.y); w; w = w->parentWidget())
        if (CWnd* wnd = CWnd::FromWidget(w))
            return wnd;
    return nullptr;
}

// Describes a Qt mouse or key event as a Win32 message. For other event types it returns false,
// but msg has by then been reset and holds the window and the cursor position.
bool MessageFromEvent(CWnd& wnd, const QEvent& event, MSG& msg) {
    msg = MSG{};
    msg.hwnd = &wnd;
    // The current cursor position serves key events, which carry none. Mouse events overwrite it
    // below with the position stored in the event, which may differ if the mouse has moved since.
    POINT cursor{};
    GetCursorPos(&cursor);
    msg.pt = CPoint(cursor);
    switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto& me = static_cast<const QMouseEvent&>(event);
        const Qt::MouseButton b = me.button();
        const bool left = b == Qt::LeftButton, right = b == Qt::RightButton;
        switch (event.type()) {
        case QEvent::MouseMove:
            msg.message = WM_MOUSEMOVE;
            break;
        case QEvent::MouseButtonPress:
            msg.message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg.message = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
            break;
        default:
            msg.message = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
            break;
        }
        msg.wParam = KeyFlags(me.modifiers(), me.buttons());
        // The position in lParam is relative to the widget, x in the low word and y in the high
        // word, while msg.pt is in screen coordinates.
        msg.lParam = MAKELPARAM(static_cast<int>(me.position().x()), static_cast<int>(me.position().y()));
        msg.pt = CPoint(static_cast<int>(me.globalPosition().x()), static_cast<int>(me.globalPosition().y()));
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& ke = static_cast<const QKeyEvent&>(event);
        msg.message = event.type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        msg.wParam = VirtualKeyFromQt(ke.key(), ke.modifiers() & Qt::KeypadModifier);
        return true;
    }
    default:
        return false;
    }
}

// Answers from the state last stored by Remember, so it reflects the events the windows have
// handled rather than the keyboard at this instant. Only Shift, Control, Alt and three mouse
// buttons are known; other keys count as up.
short GetKeyState(int virtualKey) {
    const auto mods = static_cast<Qt::KeyboardModifiers>(g_modifiers.load());
    const auto buttons = static_cast<Qt::MouseButtons>(g_buttons.load());
    bool down = false;
    switch (virtualKey) {
    case VK_SHIFT:
        down = mods & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        down = mods & Qt::ControlModifier;
        break;
    case VK_MENU:
        down = mods & Qt::AltModifier;
        break;
    case VK_LBUTTON:
        down = buttons & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = buttons & Qt::RightButton;
        break;
    case VK_MBUTTON:
        down = buttons & Qt::MiddleButton;
        break;
    default:
        break;
    }
    // A pressed key sets the top bit, which makes the short negative, so both a test for < 0 and a
    // test with & 0x8000 work.
    return down ? static_cast<short>(0x8000) : 0;
}

// ---- creation ----

CWnd::CWnd() : m_Background(GetSysColor(COLOR_WINDOW)) {}

// Unhooks the window from all that still points to it before the widget is deleted. Neither
// OnDestroy nor OnCaptureChanged is called here: the derived part of the object is already gone. A
// class that needs OnDestroy must have DestroyWindow called first.
CWnd::~CWnd() {
    // The timers have no QObject parent, so deleting the widget would not free them.
    for (auto& [id, timer] : m_Timers)
        delete timer;
    m_Timers.clear();
    if (g_capture == this)
        g_capture = nullptr;
    // Child windows are not owned. They only lose their link to this one, so that their own
    // destructors do not touch its list.
    for (CWnd* child : m_Children)
        child->m_pParent = nullptr;
    RemoveFromParent();
    if (m_pBridge) {
        // Cut before the widget is deleted, because Qt can still send events during the deletion
        // and they must not reach a half-destroyed window.
        m_pBridge->m_pWnd = nullptr;
        if (m_pWidget)
            m_pWidget->removeEventFilter(m_pBridge);
    }
    if (m_pWidget) {
        m_pWidget->setProperty(kWndProperty, QVariant());
        // A widget that was only attached belongs to someone else and stays alive without its
        // window.
        if (m_bOwnsWidget)
            delete m_pWidget.data();
    }
}

// The default is a plain widget. CreateEx treats a null result as failure and does not attach
// anything.
QWidget* CWnd::CreateWidget(QWidget* parent) {
    return new QWidget(parent);
}

bool CWnd::Create(const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, windowName, style, rect, parent, id);
}

// Creates the widget, ties it to this object, then applies the style bits, calls OnCreate and
// shows the window last. Returns false when a widget is already attached, when CreateWidget gives
// none, or when OnCreate returns -1.
bool CWnd::CreateEx(DWORD exStyle, const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id) {
    if (m_pWidget)
        return false;
    // Qt requires an application object before the first widget is built.
    EnsureApplication();
    // Stored before CreateWidget runs, so code called from there can already read the styles.
    m_dwStyle = style;
    m_dwExStyle = exStyle;
    QWidget* parentWidget = parent ? parent->Widget() : nullptr;
    // Only a WS_CHILD window is placed inside the parent's widget. Others start without a parent
    // and are linked to it below as separate windows.
    QWidget* widget = CreateWidget((style & WS_CHILD) ? parentWidget : nullptr);
    if (!widget)
        return false;
    // The Qt::Window flag keeps the widget top-level although it has a parent, so it is owned by
    // the parent window rather than embedded in it. A parent chosen by CreateWidget itself is left
    // alone.
    if (!(style & WS_CHILD) && parentWidget && !widget->parentWidget())
        widget->setParent(parentWidget, widget->windowFlags() | Qt::Window);
    // Marks the widget as ours to delete. Attach does not set this flag, so a widget attached
    // directly is not claimed by that call.
    m_bOwnsWidget = true;
    Attach(widget, id);
    // A window created again (a dialog shown a second time) takes its place at the end once, not twice: the order
    // of the children is the order radio-button groups follow.
    RemoveFromParent();
    m_pParent = parent;
    if (parent)
        parent->m_Children.push_back(this);
    const CRect rc(rect);
    // A rectangle with right < left or bottom < top gives a size of 0 rather than a negative one.
    widget->setGeometry(rc.left, rc.top, std::max(rc.Width(), 0), std::max(rc.Height(), 0));
    if (!windowName.empty())
        SetWindowText(windowName);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (style & WS_HSCROLL)
        ShowScrollBar(SB_HORZ, TRUE);
    if (style & WS_VSCROLL)
        ShowScrollBar(SB_VERT, TRUE);
    if (style & WS_TABSTOP)
        widget->setFocusPolicy(Qt::StrongFocus);
    // By now the window has its parent, geometry, title and scroll bars, but is not yet shown. A
    // result of -1 cancels the creation, and DestroyWindow then still calls OnDestroy.
    if (OnCreate() == -1) {
        DestroyWindow();
        return false;
    }
    if (style & WS_VISIBLE)
        widget->show();
    return true;
}

// Binds an existing widget to this window. Clearing m_bDestroyTold lets a window that was
// destroyed and created again hear OnDestroy once more.
void CWnd::Attach(QWidget* widget, UINT id) {
    m_pWidget = widget;
    m_nID = id;
    m_bDestroyTold = false;
    widget->setProperty(kWndProperty, QVariant::fromValue(static_cast<void*>(this)));
    InstallBridge();
    if (PaintsItself()) {
        // Tells Qt not to fill the background before a paint: HandlePaint covers the whole exposed
        // region from the surface, and a fill first could flicker.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports mouse moves only while a button is held, and OnMouseMove
        // would miss plain hovering.
        widget->setMouseTracking(true);
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

// Separates window and widget without deleting either, and gives the widget to the caller, or null
// if there was none. The old bridge stays behind as the widget's child, inert because its window
// pointer is null.
QWidget* CWnd::Detach() {
    QWidget* widget = m_pWidget.data();
    if (widget) {
        if (m_pBridge)
            widget->removeEventFilter(m_pBridge);
        widget->setProperty(kWndProperty, QVariant());
    }
    if (m_pBridge)
        m_pBridge->m_pWnd = nullptr;
    m_pBridge = nullptr;
    m_pWidget = nullptr;
    m_bOwnsWidget = false;
    return widget;
}

void CWnd::InstallBridge() {
    m_pBridge = new CWndEventBridge(this, m_pWidget);
    m_pWidget->installEventFilter(m_pBridge);
}

// Safe to call without a parent, so both CreateEx and the destructor call it unconditionally.
void CWnd::RemoveFromParent() {
    if (m_pParent) {
        auto& siblings = m_pParent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_pParent = nullptr;
    }
}

// Calls OnDestroy at most once per attached widget, first for this window and then for the windows
// inside it. The flag is set before the call, so a nested call from within OnDestroy does nothing.
void CWnd::TellDestroy() {
    if (!m_pWidget || m_bDestroyTold)
        return;
    m_bDestroyTold = true;
    OnDestroy();
    // The windows inside go with this one, and hear of it after it, as the system tells them: a toolbar writes its
    // state when the page that holds it closes.
    for (CWnd* child : std::vector<CWnd*>(m_Children)) {
        // The loop runs over a copy because an OnDestroy handler may change the list, so each
        // child is checked against the live list before it is touched. isAncestorOf counts only
        // widgets in the same top-level window, so an owned popup is not told here.
        const bool stillInside = std::find(m_Children.begin(), m_Children.end(), child) != m_Children.end() &&
                                 m_pWidget && child->m_pWidget && m_pWidget->isAncestorOf(child->m_pWidget);
        if (stillInside)
            child->TellDestroy();
    }
}

// Tells the handlers while the widget is still attached, then stops timers and capture, detaches
// and deletes the widget. The CWnd object itself stays alive, and so does its entry in the
// parent's child list, which CreateEx renews if the window is created again.
bool CWnd::DestroyWindow() {
    if (!m_pWidget)
        return false;
    TellDestroy();
    for (auto& [id, timer] : m_Timers)
        delete timer;
    m_Timers.clear();
    // Done before Detach, since ReleaseCapture needs the widget to end Qt's mouse grab.
    if (g_capture == this)
        ReleaseCapture();
    QWidget* widget = Detach();
    // Children lose their widgets with this one.
    for (CWnd* child : std::vector<CWnd*>(m_Children))
        if (child->m_pWidget && widget->isAncestorOf(child->m_pWidget))
            child->Detach();
    // Takes the window off the screen at once even if the deletion is postponed. The filter is
    // already removed, so this hide does not reach OnShowWindow.
    widget->hide();
    if (m_iEventDepth > 0)
        widget->deleteLater(); // still inside one of the widget's own events
    else
        delete widget;
    return true;
}

// Looks only at this one widget, not at its parents. The result is null when the widget is null or
// has no window attached.
CWnd* CWnd::FromWidget(const QWidget* widget) {
    if (!widget)
        return nullptr;
    return static_cast<CWnd*>(widget->property(kWndProperty).value<void*>());
}

// A bit given in both arguments ends up set, as add is applied last. Without a widget only the
// stored style changes; with one, just the scroll-bar and disabled bits have an effect on it.
void CWnd::ModifyStyle(DWORD remove, DWORD add) {
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (!m_pWidget)
        return;
    if ((remove | add) & WS_HSCROLL)
        ShowScrollBar(SB_HORZ, (m_dwStyle & WS_HSCROLL) != 0);
    if ((remove | add) & WS_VSCROLL)
        ShowScrollBar(SB_VERT, (m_dwStyle & WS_VSCROLL) != 0);
    if ((remove | add) & WS_DISABLED)
        m_pWidget->setEnabled(!(m_dwStyle & WS_DISABLED));
}

// ---- geometry ----

void CWnd::GetClientRect(RECT* rect) const {
    *rect = GetClientRect();
}

// The widget's area less the visible scroll bars, with its origin at 0,0. A 200 x 100 widget with
// a vertical bar 15 wide has a client area of 185 x 100. Sizes do not go below 0.
CRect CWnd::GetClientRect() const {
    if (!m_pWidget)
        return {};
    int w = m_pWidget->width(), h = m_pWidget->height();
    if (m_Scroll[SB_VERT].bVisible && m_Scroll[SB_VERT].pBar)
        w -= m_Scroll[SB_VERT].pBar->sizeHint().width();
    if (m_Scroll[SB_HORZ].bVisible && m_Scroll[SB_HORZ].pBar)
        h -= m_Scroll[SB_HORZ].pBar->sizeHint().height();
    return CRect(0, 0, std::max(w, 0), std::max(h, 0));
}

// Screen coordinates. A top-level window includes its title bar and border; a child's geometry is
// relative to its parent, so its corner is mapped to the screen first.
void CWnd::GetWindowRect(RECT* rect) const {
    if (!m_pWidget) {
        *rect = RECT{};
        return;
    }
    const QRect frame = m_pWidget->frameGeometry();
    const QPoint topLeft = m_pWidget->isWindow() ? frame.topLeft() : m_pWidget->mapToGlobal(QPoint(0, 0));
    *rect = CRect(CPoint(topLeft.x(), topLeft.y()), CSize(frame.width(), frame.height()));
}

void CWnd::ClientToScreen(POINT* point) const {
    if (!m_pWidget)
        return;
    *point = FromQPoint(m_pWidget->mapToGlobal(QPoint(point->x, point->y)));
}

// Treats the RECT as two POINTs, left/top and right/bottom, which depends on its four fields lying
// in exactly that order without gaps.
void CWnd::ClientToScreen(RECT* rect) const {
    ClientToScreen(reinterpret_cast<POINT*>(rect));
    ClientToScreen(reinterpret_cast<POINT*>(rect) + 1);
}

// The inverse of ClientToScreen. Without a widget the point is left unchanged.
void CWnd::ScreenToClient(POINT* point) const {
    if (!m_pWidget)
        return;
    *point = FromQPoint(m_pWidget->mapFromGlobal(QPoint(point->x, point->y)));
}

// Uses the same two-POINT view of RECT as ClientToScreen.
void CWnd::ScreenToClient(RECT* rect) const {
    ScreenToClient(reinterpret_cast<POINT*>(rect));
    ScreenToClient(reinterpret_cast<POINT*>(rect) + 1);
}

namespace {

// A window the user cannot resize (a dialog) keeps that when the program resizes it.
void ResizeWidget(QWidget& widget, const QSize& size) {
    // Equal minimum and maximum sizes are how Qt marks a fixed size. A plain resize would be held
    // to the old size, so both limits have to move along.
    if (widget.isWindow() && widget.minimumSize() == widget.maximumSize())
        widget.setFixedSize(size);
    else
        widget.resize(size);
}

} // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (!m_pWidget)
        return;
    // A top-level window is placed by its frame's corner, as GetWindowRect gives it.
    if (m_pWidget->isWindow()) {
        // setGeometry would place the area inside the frame at x, y; move places the frame itself,
        // so a top-level window needs the two separate calls.
        ResizeWidget(*m_pWidget, QSize(std::max(width, 0), std::max(height, 0)));
        m_pWidget->move(x, y);
    } else {
        m_pWidget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    }
    if (repaint)
        m_pWidget->update();
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
    const CRect rc(*rect);
    MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), repaint);
}

// The SWP_NO... flags switch off parts of the work. Unless SWP_NOZORDER is given, the window is
// raised to the top of its siblings, whichever window was named.
bool CWnd::SetWindowPos(const CWnd* /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
    if (!m_pWidget)
        return false;
    if (!(flags & SWP_NOMOVE))
        m_pWidget->move(x, y);
    if (!(flags & SWP_NOSIZE))
        ResizeWidget(*m_pWidget, QSize(std::max(cx, 0), std::max(cy, 0)));
    if (!(flags & SWP_NOZORDER))
        m_pWidget->raise();
    if (flags & SWP_SHOWWINDOW)
        m_pWidget->show();
    if (flags & SWP_HIDEWINDOW)
        m_pWidget->hide();
    return true;
}

// Returns whether the window was visible before the call, not whether the call worked. Commands
// without a case of their own just show it.
bool CWnd::ShowWindow(int cmdShow) {
    if (!m_pWidget)
        return false;
    const bool was = m_pWidget->isVisible();
    switch (cmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        m_pWidget->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        m_pWidget->showMinimized();
        break;
    case SW_RESTORE:
        m_pWidget->showNormal();
        break;
    default:
        m_pWidget->show();
        break;
    }
    return was;
}

// Qt counts a widget as visible only when its parents are shown too, so a shown child of a hidden
// window gives false.
bool CWnd::IsWindowVisible() const {
    return m_pWidget && m_pWidget->isVisible();
}

// Returns whether the window was disabled before. The WS_DISABLED bit is kept in step, because
// ModifyStyle later sets the widget's state from the stored style.
bool CWnd::EnableWindow(BOOL enable) {
    if (!m_pWidget)
        return false;
    const bool wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(enable != 0);
    if (enable)
        m_dwStyle &= ~static_cast<DWORD>(WS_DISABLED);
    else
        m_dwStyle |= WS_DISABLED;
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
    return m_pWidget && m_pWidget->isEnabled();
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!m_pWidget)
        return;
    // An explicit owner comes first, then GetOwner. A top-level window with neither falls back to
    // the Qt parent of its widget, which need not have a CWnd.
    CWnd* owner = alternateOwner ? alternateOwner : GetOwner();
    QWidget* ownerWidget = owner ? owner->Widget() : nullptr;
    if (!ownerWidget && m_pWidget->isWindow() && m_pWidget->parentWidget())
        ownerWidget = m_pWidget->parentWidget();
    CenterWidget(*m_pWidget, ownerWidget);
}

// The work area of the screen the window is on, or of the primary screen, without task bars and
// the like. Empty if there is no screen.
CRect CWnd::GetMonitorWorkArea() const {
    QScreen* screen = m_pWidget ? m_pWidget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect work = screen->availableGeometry();
    // Built from the width because QRect::right() is the last pixel inside while CRect's right is
    // one past it: for a width of 1920 from 0, QRect gives 1919 and this gives 1920.
    return CRect(work.left(), work.top(), work.left() + work.width(), work.top() + work.height());
}

void CenterWidget(QWidget& widget, QWidget* owner) {
    // A window centres on the window its owner lies in (a popup's owner is always a top-level window), a child
    // on its owner; a window whose owner is not showing centres on the screen, inside its work area.
    if (widget.isWindow() && owner)
        owner = owner->window();
    if (owner && !owner->isVisible())
        owner = nullptr;
    QScreen* screen = owner ? owner->screen() : widget.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    QRect area = work;
    if (owner)
        area = owner->isWindow() ? owner->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    // The frame is used rather than the bare widget, so that the title bar counts when the window
    // is centred.
    QRect frame = widget.frameGeometry();
    frame.moveCenter(area.center());
    if (widget.isWindow() && work.isValid()) {
        // Kept on the screen, its top-left corner first.
        frame.moveRight(std::min(frame.right(), work.right()));
        frame.moveBottom(std::min(frame.bottom(), work.bottom()));
        // Left and top come last so they win when the window is larger than the work area. With a
        // work area of 0 to 999 and a frame 1200 wide, centring gives left -100, the right-hand
        // limit moves it to -200, and this line brings it to 0; the excess hangs off the right.
        frame.moveLeft(std::max(frame.left(), work.left()));
        frame.moveTop(std::max(frame.top(), work.top()));
    }
    // move takes screen coordinates for a top-level window but parent coordinates for a child. A
    // widget that is not a window always has a parent in Qt.
    widget.move(widget.isWindow() ? frame.topLeft() : widget.parentWidget()->mapFromGlobal(frame.topLeft()));
}

// Modality is set before show because Qt does not apply a change of it to a visible window.
// Showing comes before centring so that the real frame size can be used, and exec then runs the
// dialog that is already on screen.
int ExecCentred(QDialog& dialog, QWidget* owner) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    CenterWidget(dialog, owner ? owner : dialog.parentWidget());
    return dialog.exec();
}

// ---- text, ids, relations ----

void CWnd::SetWindowText(const std::string& text) {
    if (m_pWidget)
        m_pWidget->setWindowTitle(DecodeText(text));
}

std::string CWnd::GetWindowText() const {
    // The title is kept by the widget alone and comes back as UTF-8; without a widget it is empty.
    return m_pWidget ? m_pWidget->windowTitle().toStdString() : std::string();
}

// Returns the previous id.
int CWnd::SetDlgCtrlID(int id) {
    return static_cast<int>(std::exchange(m_nID, static_cast<UINT>(id)));
}

// Searches direct children only. If several share an id, the first in creation order is returned.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : m_Children)
        if (child->m_nID == static_cast<UINT>(id))
            return child;
    return nullptr;
}

// The context is allocated here and belongs to the caller, who must pass it to ReleaseDC to have
// it deleted. Null without a widget.
CDC* CWnd::GetDC() {
    return m_pWidget ? new CClientDC(this) : nullptr;
}

int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return dc ? 1 : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // Only the pointer is stored, so the font must live as long as the window may use it.
    m_pFont = font;
    if (m_pWidget && font && font->GetSafeHandle()) {
        m_pWidget->setFont(font->ToQFont());
        if (redraw)
            m_pWidget->update();
    }
}

// ---- painting ----

QImage& CWnd::Surface() {
    // Returns the off-screen image, first rebuilding it if it does not match the widget's size. It
    // is at least 1 x 1, since a null image cannot be painted on.
    const QSize size = m_pWidget ? m_pWidget->size() : QSize(1, 1);
    if (m_Surface.size() != size.expandedTo(QSize(1, 1))) {
        QImage grown(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        // Old pixels stay at the top left and new space gets the background colour. Going from 300
        // x 200 to 400 x 150 keeps 300 x 150, fills a strip 100 wide on the right and drops the
        // lower 50 rows.
        grown.fill(ToQColor(m_Background));
        if (!m_Surface.isNull()) {
            // Ends with this block, so painting on the new image is finished before it is assigned
            // to m_Surface.
            QPainter p(&grown);
            p.drawImage(0, 0, m_Surface);
        }
        m_Surface = grown;
    }
    return m_Surface;
}

// Uses the same 1 x 1 minimum as Surface, so the region covers the whole image.
QRegion CWnd::WholeSurface() const {
    const QSize size = (m_pWidget ? m_pWidget->size() : QSize(1, 1)).expandedTo(QSize(1, 1));
    return QRegion(0, 0, size.width(), size.height());
}

void CWnd::ReleaseSurface() {
    // A hidden window keeps no pixels: it is painted whole when it shows again, as the system paints a window
    // shown again, and meanwhile its surface (a page-size image each) is given back.
    m_Surface = QImage();
    m_Invalid = WholeSurface();
    m_bEraseNext = true;
}

// Marks the whole window for the next paint without drawing now. A call without erase does not
// cancel an earlier request for it.
void CWnd::Invalidate(BOOL erase) {
    if (erase)
        m_bEraseNext = true;
    m_Invalid = WholeSurface();
    if (m_pWidget)
        m_pWidget->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    if (!rect) {
        Invalidate(erase);
        return;
    }
    if (erase)
        m_bEraseNext = true;
    // Invalid areas add up until the next paint. There is one erase flag for all of them: after
    // InvalidateRect(a, FALSE) and InvalidateRect(b, TRUE), both a and b are erased.
    m_Invalid += ToQRect(*rect);
    if (m_pWidget)
        m_pWidget->update(ToQRect(*rect));
}

// Takes an area out of the pending work, so OnPaint is not asked for it; a null rect clears
// everything. The widget's own update request still runs and shows the surface as it is.
void CWnd::ValidateRect(const RECT* rect) {
    if (rect)
        m_Invalid -= ToQRect(*rect);
    else
        m_Invalid = QRegion();
}

namespace {
// Windows of the layer painting now, on the GUI thread: Qt paints a window only from the top, never inside a paint.
int g_iPaintsRunning = 0;
} // namespace

void CWnd::UpdateWindow() {
    if (!m_pWidget || !m_pWidget->isVisible())
        return;
    // Asked from inside a paint (a window told of a change while another draws), the window paints as soon as the
    // paint under way is over, as the system paints a window invalidated during a paint afterwards.
    if (g_iPaintsRunning > 0)
        m_pWidget->update();
    else
        m_pWidget->repaint();
}

bool CWnd::RedrawWindow(const RECT* rect, const void* /*region*/, UINT flags) {
    if (!m_pWidget)
        return false;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW)
        UpdateWindow();
    return true;
}

// Runs for a Qt paint event: the window's handlers bring the surface up to date, then the exposed
// part is copied to the widget.
void CWnd::HandlePaint(QEvent* event) {
    // Counts the paint for as long as this function runs, however it is left, so UpdateWindow
    // knows to postpone instead of calling repaint inside a paint.
    struct SRunning {
        SRunning() { ++g_iPaintsRunning; }
        ~SRunning() { --g_iPaintsRunning; }
    } running;
    auto* paint = static_cast<QPaintEvent*>(event);
    // Called for its effect: the surface must exist in the right size before the handlers draw, as
    // after ReleaseSurface it is null.
    Surface();
    // Only what was invalidated is painted again; the rest of the surface (including what a client context
    // drew) is shown as it is.
    if (!m_Invalid.isEmpty()) {
        m_PaintRegion = m_Invalid;
        // Cleared before the handlers run, so an area they invalidate while painting is kept for
        // the next paint instead of being wiped afterwards.
        m_Invalid = QRegion();
        if (m_bEraseNext) {
            CDC dc;
            dc.AttachImage(&m_Surface);
            // The erase covers only the pending region; pixels outside it must survive because
            // OnPaint will not redraw them.
            dc.SetSystemClip(m_PaintRegion);
            OnEraseBkgnd(&dc);
            m_bEraseNext = false;
        }
        OnPaint();
        // The region is set only while the handlers run. CPaintDC takes its clip from it.
        m_PaintRegion.reset();
    }
    QPainter painter(m_pWidget);
    // Qt's region, not m_PaintRegion: an area merely uncovered on screen needs copying even though
    // nothing in it was invalid.
    painter.setClipRegion(paint->region());
    painter.drawImage(0, 0, m_Surface);
}

// The default draws nothing beyond the erased background.
void CWnd::OnPaint() {
    CPaintDC dc(this);
}

BOOL CWnd::OnEraseBkgnd(CDC* dc) {
    const CRect rc = GetClientRect();
    dc->FillSolidRect(&rc, m_Background);
    return TRUE;
}

// ---- timers, focus, capture ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) {
    if (!m_pWidget)
        return 0;
    QTimer*& timer = m_Timers[id];
    if (!timer) {
        timer = new QTimer();
        // The tick goes through WindowProc, so a handler mapped to WM_TIMER comes before OnTimer.
        // With the widget as context the connection ends when the widget is deleted.
        QObject::connect(timer, &QTimer::timeout, m_pWidget, [this, id] { WindowProc(WM_TIMER, id, 0); });
    }
    // Raised to at least 1 ms: a Qt timer of 0 fires on each pass of the event loop.
    timer->start(static_cast<int>(std::max<UINT>(elapseMs, 1)));
    return id;
}

bool CWnd::KillTimer(UINT_PTR id) {
    const auto it = m_Timers.find(id);
    if (it == m_Timers.end())
        return false;
    delete it->second;
    m_Timers.erase(it);
    return true;
}

// Returns the window that had the focus, or null if the focused widget has no CWnd.
CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus() {
    return FromWidget(QApplication::focusWidget());
}

// Makes this window the one that holds the capture and returns the previous holder. That one is
// released first, so it hears OnCaptureChanged before the new holder is recorded.
CWnd* CWnd::SetCapture() {
    CWnd* old = g_capture;
    if (old == this)
        return old;
    if (old)
        ReleaseCapture();
    g_capture = this;
    // Qt can grab the mouse only for a visible widget. For a hidden one the capture is recorded
    // without a grab.
    if (m_pWidget && m_pWidget->isVisible())
        m_pWidget->grabMouse();
    return old;
}

// Acts on whichever window holds the capture, not necessarily this one. Returns false if none
// does.
bool CWnd::ReleaseCapture() {
    CWnd* old = g_capture;
    if (!old)
        return false;
    // Cleared before OnCaptureChanged, so GetCapture returns null in the handler and a second
    // ReleaseCapture there does nothing.
    g_capture = nullptr;
    // The grab may have passed to another widget meanwhile, and that one must keep it.
    if (old->m_pWidget && QWidget::mouseGrabber() == old->m_pWidget)
        old->m_pWidget->releaseMouse();
    old->OnCaptureChanged(nullptr);
    return true;
}

CWnd* CWnd::GetCapture() {
    return g_capture;
}

// ---- scroll bars ----

QScrollBar* CWnd::WindowScrollBar(int bar) const {
    return (bar == SB_HORZ || bar == SB_VERT) ? m_Scroll[bar].pBar : nullptr;
}

// Qt scroll areas manage their own bars, and ShowScrollBar leaves them alone.
bool CWnd::ScrollsItself() const {
    return qobject_cast<const QAbstractScrollArea*>(m_pWidget.data()) != nullptr;
}

void CWnd::ShowScrollBar(int bar, BOOL show) {
    if (bar == SB_BOTH) {
        ShowScrollBar(SB_HORZ, show);
        ShowScrollBar(SB_VERT, show);
        return;
    }
    if ((bar != SB_HORZ && bar != SB_VERT) || !m_pWidget || ScrollsItself())
        return;
    ScrollState& s = m_Scroll[bar];
    // A bar is created the first time it is shown and only hidden after that, so its position and
    // connections survive.
    if (!s.pBar && show) {
        s.pBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, m_pWidget);
        QObject::connect(s.pBar, &QAbstractSlider::actionTriggered, m_pWidget,
                         [this, bar](int action) { ScrollAction(bar, action); });
        QObject::connect(s.pBar, &QAbstractSlider::sliderReleased, m_pWidget, [this, bar] { ScrollReleased(bar); });
        // Range and position may have been set while there was no bar; they are kept in info and
        // reach the widget here.
        ApplyScrollInfo(bar);
    }
    s.bVisible = show != 0;
    if (s.pBar)
        s.pBar->setVisible(s.bVisible);
    // Showing or hiding one bar changes the client area, and with it the length of the other bar.
    LayoutScrollBars();
}

void CWnd::LayoutScrollBars() {
    if (!m_pWidget)
        return;
    // Bars fill the strips outside the client area. In a 200 x 100 widget with both bars 15 thick,
    // the client area is 185 x 85, the horizontal bar lies at 0,85 with size 185 x 15 and the
    // vertical one at 185,0 with size 15 x 85.
    const CRect client = GetClientRect();
    if (QScrollBar* h = m_Scroll[SB_HORZ].pBar)
        h->setGeometry(0, client.bottom, client.Width(), m_pWidget->height() - client.bottom);
    if (QScrollBar* v = m_Scroll[SB_VERT].pBar)
        v->setGeometry(client.right, 0, m_pWidget->width() - client.right, client.Height());
}

// Copies the stored state to the Qt bar. Info is the master copy, and the bar only displays it.
void CWnd::ApplyScrollInfo(int bar) {
    ScrollState& s = m_Scroll[bar];
    if (!s.pBar)
        return;
    // Moving the slider from code would otherwise emit its signals and come back as if the user
    // had scrolled.
    const QSignalBlocker block(s.pBar);
    const int page = static_cast<int>(s.info.nPage);
    // A Win32 range includes the last page, while Qt's maximum is the highest position. Range 0 to
    // 99 with page 10 becomes 0 to 90; a page larger than the range leaves only nMin.
    s.pBar->setRange(s.info.nMin, std::max(s.info.nMin, s.info.nMax - std::max(page - 1, 0)));
    s.pBar->setPageStep(std::max(page, 1));
    s.pBar->setSliderPosition(s.info.nPos);
}

// Translates a Qt slider action to an SB_ code. Horizontal bars use the same codes as vertical
// ones. For an action without a counterpart it returns false and leaves code unchanged.
bool ScrollCodeOfSliderAction(int action, UINT& code) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        return true;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        return true;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        return true;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        return true;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        return true;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        return true;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        return true;
    default:
        return false;
    }
}

// Runs on a user action. Qt has already moved the slider position but not yet taken it over as the
// value, so the position set here is the one that counts.
void CWnd::ScrollAction(int bar, int action) {
    ScrollState& s = m_Scroll[bar];
    UINT code = SB_ENDSCROLL;
    if (!ScrollCodeOfSliderAction(action, code))
        return;
    const int track = s.pBar->sliderPosition();
    // Stored before the handler is called, so that GetScrollInfo with SIF_TRACKPOS gives the
    // dragged position inside it.
    s.info.nTrackPos = track;
    const UINT pos = code == SB_THUMBTRACK ? static_cast<UINT>(track) : 0;
    if (bar == SB_HORZ)
        OnHScroll(code, pos, nullptr);
    else
        OnVScroll(code, pos, nullptr);
    // The window decides where the bar goes (by SetScrollPos); only a dragged thumb follows the mouse.
    if (code != SB_THUMBTRACK && s.pBar) {
        // Puts the thumb where the handler left nPos. If a line-down at position 10 is ignored by
        // the window, nPos is still 10 and the thumb goes back there.
        s.pBar->setSliderPosition(s.info.nPos);
        if (bar == SB_HORZ)
            OnHScroll(SB_ENDSCROLL, 0, nullptr);
        else
            OnVScroll(SB_ENDSCROLL, 0, nullptr);
    }
}

// The end of a thumb drag: the final position is reported, then the end of scrolling.
void CWnd::ScrollReleased(int bar) {
    ScrollState& s = m_Scroll[bar];
    // Read before the handlers run, because a SetScrollPos call in them moves the slider.
    const UINT pos = static_cast<UINT>(s.pBar->sliderPosition());
    if (bar == SB_HORZ) {
        OnHScroll(SB_THUMBPOSITION, pos, nullptr);
        OnHScroll(SB_ENDSCROLL, 0, nullptr);
    } else {
        OnVScroll(SB_THUMBPOSITION, pos, nullptr);
        OnVScroll(SB_ENDSCROLL, 0, nullptr);
    }
    if (s.pBar)
        s.pBar->setSliderPosition(s.info.nPos);
}

// Returns the old position. The new one is limited to the same reach as in ApplyScrollInfo: with
// range 0 to 99 and page 10, a request for 95 becomes 90.
int CWnd::SetScrollPos(int bar, int pos, BOOL) {
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    SCROLLINFO& info = m_Scroll[bar].info;
    const int old = info.nPos;
    const int maxPos = info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0);
    // std::clamp needs a lower bound no greater than the upper one, hence the max, which matters
    // when the page is larger than the range.
    info.nPos = std::clamp(pos, info.nMin, std::max(info.nMin, maxPos));
    ApplyScrollInfo(bar);
    return old;
}

int CWnd::GetScrollPos(int bar) const {
    return (bar == SB_HORZ || bar == SB_VERT) ? m_Scroll[bar].info.nPos : 0;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info;
    // Only the range is marked as given, so page and position keep their values, the position
    // being limited to the new range.
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    SCROLLINFO info;
    GetScrollInfo(bar, &info, SIF_RANGE);
    if (minPos)
        *minPos = info.nMin;
    if (maxPos)
        *maxPos = info.nMax;
}

// Takes over just the fields named in fMask and then limits the position again, since a new range
// or page can leave the old position out of reach.
bool CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL) {
    if ((bar != SB_HORZ && bar != SB_VERT) || !info)
        return false;
    SCROLLINFO& s = m_Scroll[bar].info;
    if (info->fMask & SIF_RANGE) {
        s.nMin = info->nMin;
        s.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        s.nPage = info->nPage;
    if (info->fMask & SIF_POS)
        s.nPos = info->nPos;
    const int maxPos = s.nMax - std::max(static_cast<int>(s.nPage) - 1, 0);
    s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, maxPos));
    ApplyScrollInfo(bar);
    return true;
}

// Writes only the fields selected by mask; the others in info keep what the caller had there.
bool CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    if ((bar != SB_HORZ && bar != SB_VERT) || !info)
        return false;
    const SCROLLINFO& s = m_Scroll[bar].info;
    if (mask & SIF_RANGE) {
        info->nMin = s.nMin;
        info->nMax = s.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = s.nPage;
    if (mask & SIF_POS)
        info->nPos = s.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = s.nTrackPos;
    info->fMask = mask;
    return true;
}

// The highest position that can be reached, by the same rule as in SetScrollPos: range 0 to 99
// with page 10 gives 90.
int CWnd::GetScrollLimit(int bar) const {
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    const SCROLLINFO& s = m_Scroll[bar].info;
    return std::max(s.nMin, s.nMax - std::max(static_cast<int>(s.nPage) - 1, 0));
}

bool CWnd::EnableScrollBar(int bar, UINT arrows) {
    if (bar == SB_BOTH)
        return EnableScrollBar(SB_HORZ, arrows) && EnableScrollBar(SB_VERT, arrows);
    QScrollBar* s = WindowScrollBar(bar);
    if (!s)
        return false;
    // The bar is enabled or disabled as a whole; only ESB_DISABLE_BOTH disables it. A bar that has
    // not been created yet gives false.
    s->setEnabled(arrows != ESB_DISABLE_BOTH);
    return true;
}

// ---- messages and commands ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The lambda writes to a local variable by reference, so the call has to be finished before
    // RunOnGuiThread returns.
    RunOnGuiThread([&] { result = WindowProc(message, wParam, lParam); });
    return result;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_pWidget)
        return false;
    // The message runs later from the event loop. If the widget has been deleted by then, it is
    // dropped. Pointers passed in wParam or lParam must stay valid until that time.
    QPointer<QWidget> guard = m_pWidget;
    QMetaObject::invokeMethod(
        m_pWidget.data(),
        [this, guard, message, wParam, lParam] {
            if (guard)
                WindowProc(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mapped handlers come first and replace the built-in handling of the same message. A message
    // with neither gives 0.
    const auto it = m_Messages.find(message);
    if (it != m_Messages.end())
        return it->second(wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SETTEXT:
        // lParam is a pointer to zero-terminated text; null sets an empty title.
        SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    default:
        return 0;
    }
}

// Splits wParam into the control id (low word) and the notification code (high word). Codes other
// than BN_CLICKED are looked up only among the MapNotify handlers; a click without such a handler
// becomes a command and goes to OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code != BN_CLICKED) {
        const auto it = m_Notifies.find({id, code});
        if (it == m_Notifies.end())
            return FALSE;
        it->second();
        return TRUE;
    }
    if (const auto it = m_Notifies.find({id, code}); it != m_Notifies.end()) {
        it->second();
        return TRUE;
    }
    return OnCmdMsg(id, CN_COMMAND, nullptr);
}

// Runs a command or, for CN_UPDATE_COMMAND_UI, updates the state of its control. A handler for the
// exact id wins over ranges, and among ranges the first one mapped wins. TRUE means a handler was
// found.
BOOL CWnd::OnCmdMsg(UINT id, int code, CCmdUI* cmdUI) {
    if (code == CN_UPDATE_COMMAND_UI) {
        if (const auto it = m_Updates.find(id); it != m_Updates.end()) {
            it->second(cmdUI);
            return TRUE;
        }
        // Command ranges and update ranges share one list. An entry has just one of its two
        // handlers filled, and testing that handler tells which kind it is.
        for (const RangeEntry& r : m_Ranges)
            if (r.update && id >= r.first && id <= r.last) {
                r.update(cmdUI);
                return TRUE;
            }
        // A command with a handler but no update handler is enabled.
        if (m_Commands.count(id))
            return TRUE;
        for (const RangeEntry& r : m_Ranges)
            if (r.command && id >= r.first && id <= r.last)
                return TRUE;
        return FALSE;
    }
    if (const auto it = m_Commands.find(id); it != m_Commands.end()) {
        it->second();
        return TRUE;
    }
    for (const RangeEntry& r : m_Ranges)
        if (r.command && id >= r.first && id <= r.last) {
            r.command(id);
            return TRUE;
        }
    return FALSE;
}

void CWnd::UpdateDialogControls(CWnd* target, BOOL disableIfNoHandler) {
    for (CWnd* child : m_Children) {
        // Static texts share one id and an id of 0 means none, so neither can be matched to a
        // command.
        if (child->m_nID == 0 || child->m_nID == IDC_STATIC)
            continue;
        CWndCmdUI ui(child->m_nID, child);
        // Only buttons are disabled for want of a handler; an edit field or list without a command
        // stays usable.
        ui.DoUpdate(target, disableIfNoHandler && dynamic_cast<CButton*>(child) != nullptr);
    }
}

// Sends the notification at once, with id and code packed into wParam the way OnCommand unpacks
// them. Does nothing without a parent.
void CWnd::NotifyParent(UINT code) {
    CWnd* parent = GetParent();
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(m_nID), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(this));
}

void CWnd::MapCommand(UINT id, CommandHandler handler) {
    // Mapping the same id again replaces the earlier handler.
    m_Commands[id] = std::move(handler);
}
void CWnd::MapCommandRange(UINT first, UINT last, RangeHandler handler) {
    // Ranges include both ends. An overlapping range added later does not replace an earlier one,
    // since OnCmdMsg stops at the first match.
    m_Ranges.push_back({first, last, std::move(handler), {}});
}
void CWnd::MapUpdateCommandUI(UINT id, UpdateHandler handler) {
    m_Updates[id] = std::move(handler);
}
void CWnd::MapUpdateCommandUIRange(UINT first, UINT last, UpdateHandler handler) {
    m_Ranges.push_back({first, last, {}, std::move(handler)});
}
void CWnd::MapNotify(UINT id, UINT code, CommandHandler handler) {
    // A code defined as a negative number is cut to 16 bits, as NotifyParent does: -2 is stored as
    // 0xFFFE and so matches.
    m_Notifies[{id, code & 0xFFFF}] = std::move(handler); // codes travel in the high word of wParam
}
void CWnd::MapMessage(UINT message, MessageHandler handler) {
    m_Messages[message] = std::move(handler);
}

// ---- events ----

void CWnd::OnRButtonUp(UINT, CPoint point) {
    // The context menu takes screen coordinates. A handler that replaces this one must call it, or
    // open the menu itself, as HandleEvent drops Qt's own mouse request for windows that paint
    // themselves.
    ClientToScreen(&point);
    OnContextMenu(this, point);
}

// Receives each event from the bridge before the widget does. True ends the event here; false lets
// Qt handle it too. Windows wrapping a ready-made Qt control pass mouse, keyboard, paint and close
// events on to it, and only windows that paint themselves turn them into handler calls.
bool CWnd::HandleEvent(QEvent* event) {
    // Counts how deep we are in this window's events. DestroyWindow reads the count to postpone
    // deleting a widget whose event is still being handled.
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_iEventDepth);
    // Comes before all other handling, so it can swallow an event of whatever type.
    if (PreTranslateEvent(event))
        return true;
    switch (event->type()) {
    case QEvent::Paint:
        if (!PaintsItself())
            return false;
        HandlePaint(event);
        return true;
    case QEvent::Resize: {
        LayoutScrollBars();
        if (PaintsItself()) {
            // A shown window's surface follows its size now; a hidden one is made when it first paints.
            if (m_pWidget->isVisible())
                Surface();
            // A new size asks for a full repaint, including the part whose pixels were carried
            // over.
            m_Invalid = WholeSurface();
        }
        m_bEraseNext = true;
        const CRect rc = GetClientRect();
        // Sizes passed on are those of the client area, without the scroll bars.
        OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
        return false;
    }
    case QEvent::Move: {
        const QPoint p = m_pWidget->pos();
        OnMove(p.x(), p.y());
        return false;
    }
    case QEvent::Show:
        // The handler runs first; on hiding, the surface is given back only after it.
        OnShowWindow(TRUE, 0);
        return false;
    case QEvent::Hide:
        OnShowWindow(FALSE, 0);
        if (PaintsItself())
            ReleaseSurface();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (!PaintsItself())
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        Remember(me->modifiers(), me->buttons());
        // Recorded before the handler runs, so that SetCursor called in it applies to this window.
        g_mouseWidget = m_pWidget;
        const CPoint pt(static_cast<int>(me->position().x()), static_cast<int>(me->position().y()));
        // Qt's buttons() is the state after the event: it includes the button just pressed and
        // leaves out the one just released, so OnLButtonUp sees no MK_LBUTTON.
        const UINT flags = KeyFlags(me->modifiers(), me->buttons());
        const Qt::MouseButton b = me->button();
        if (event->type() == QEvent::MouseMove)
            OnMouseMove(flags, pt);
        else if (event->type() == QEvent::MouseButtonPress)
            b == Qt::LeftButton    ? OnLButtonDown(flags, pt)
            : b == Qt::RightButton ? OnRButtonDown(flags, pt)
                                   : OnMButtonDown(flags, pt);
        else if (event->type() == QEvent::MouseButtonRelease)
            b == Qt::LeftButton    ? OnLButtonUp(flags, pt)
            : b == Qt::RightButton ? OnRButtonUp(flags, pt)
                                   : OnMButtonUp(flags, pt);
        else
            b == Qt::LeftButton ? OnLButtonDblClk(flags, pt) : OnRButtonDblClk(flags, pt);
        return true;
    }
    case QEvent::Leave:
        if (PaintsItself())
            OnMouseLeave();
        return false;
    case QEvent::Wheel: {
        if (!PaintsItself())
            return false;
        auto* we = static_cast<QWheelEvent*>(event);
        Remember(we->modifiers(), we->buttons());
        const QPointF global = we->globalPosition();
        // Qt and Win32 both count 120 for one notch, so the value passes unscaled. As in Win32,
        // the point is in screen coordinates, unlike in the other mouse handlers.
        OnMouseWheel(KeyFlags(we->modifiers(), we->buttons()), static_cast<short>(we->angleDelta().y()),
                     CPoint(static_cast<int>(global.x()), static_cast<int>(global.y())));
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!PaintsItself())
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // A key event says nothing about mouse buttons, so the ones from the last mouse event are
        // kept.
        Remember(ke->modifiers(), static_cast<Qt::MouseButtons>(g_buttons.load()));
        const UINT vk = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
        // Left unhandled, Escape and Return go on to the dialog: Escape cancels, Return presses the default button.
        if ((vk == VK_ESCAPE || vk == VK_RETURN) && qobject_cast<QDialog*>(m_pWidget->window()) &&
            !(OnGetDlgCode() & DLGC_WANTALLKEYS))
            return false;
        const UINT repeat = static_cast<UINT>(std::max(ke->count(), 1));
        // 0x4000 marks a press that comes from holding the key down.
        const UINT flags = ke->isAutoRepeat() ? 0x4000u : 0u;
        if (event->type() == QEvent::KeyPress) {
            if (vk)
                OnKeyDown(vk, repeat, flags);
            const QString text = ke->text();
            // OnChar follows OnKeyDown. Control characters below backspace are dropped: Ctrl+C has
            // the text 0x03 and arrives only as a key, while backspace (0x08), tab and Return also
            // arrive as characters.
            if (!text.isEmpty() && text[0].unicode() >= 0x08)
                OnChar(text[0].unicode(), repeat, flags);
        } else if (vk) {
            OnKeyUp(vk, repeat, flags);
        }
        return true;
    }
    case QEvent::FocusIn:
        OnSetFocus(nullptr);
        return false;
    case QEvent::FocusOut:
        // The window that gains the focus, or null if it has no CWnd or the focus leaves the
        // program.
        OnKillFocus(FromWidget(QApplication::focusWidget()));
        return false;
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        // A self-drawing window asks for its mouse context menu when the right button is released (OnRButtonUp);
        // X11 sends this one with the press, before the window has seen the release.
        if (ce->reason() == QContextMenuEvent::Mouse && PaintsItself())
            return true;
        // The point -1,-1 tells the handler that the menu was asked for by keyboard and that it
        // has to choose the place itself.
        const CPoint pt = ce->reason() == QContextMenuEvent::Keyboard
                              ? CPoint(-1, -1)
                              : CPoint(ce->globalPos().x(), ce->globalPos().y());
        OnContextMenu(this, pt);
        return true;
    }
    case QEvent::Close:
        if (!PaintsItself())
            return false;
        // Qt hides a window whose close event is accepted, even one stopped by a filter. Ignoring
        // it leaves the decision to OnClose.
        event->ignore();
        OnClose();
        return true;
    default:
        return false;
    }
}

// ---- window device contexts ----

CPaintDC::CPaintDC(CWnd* wnd) {
    // Without a window or widget, no image is attached.
    if (!wnd || !wnd->Widget())
        return;
    AttachImage(&wnd->Surface());
    // Limits drawing to the region being repainted, so OnPaint may draw the whole window while
    // only the invalid part changes.
    SetSystemClip(wnd->m_PaintRegion);
    if (wnd->GetFont())
        SelectObject(wnd->GetFont());
}

CPaintDC::~CPaintDC() {
    DeleteDC();
}

// Draws straight on the window's surface outside a paint. The result lasts until that area is
// invalidated and painted again. The window must outlive the context, whose destructor uses it.
CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd || !wnd->Widget())
        return;
    // A window not shown has nothing on screen to draw on (it is painted whole when it shows): its context
    // measures text and draws on a pixel of its own rather than on a surface the size of the window.
    if (wnd->m_Surface.isNull() && !wnd->Widget()->isVisible()) {
        m_Scratch = QImage(1, 1, QImage::Format_RGB32);
        AttachImage(&m_Scratch);
    } else {
        AttachImage(&wnd->Surface());
    }
    // Keeps drawing out of the strips taken up by the scroll bars.
    SetSystemClip(QRegion(ToQRect(wnd->GetClientRect())));
    if (wnd->GetFont())
        SelectObject(wnd->GetFont());
}

CClientDC::~CClientDC() {
    DeleteDC();
    // What was drawn shows at the next paint, which copies the surface without calling OnPaint again.
    if (m_pWnd && m_pWnd->Widget())
        m_pWnd->Widget()->update();
}

} // namespace Velt::Platform

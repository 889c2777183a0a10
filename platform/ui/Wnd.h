#pragma once
// A window: a CWnd owns (or wraps) a QWidget and turns its events into the virtual OnXxx handlers with the Windows
// argument shapes: client coordinates, MK_* key flags, virtual-key codes, wheel deltas of 120 per notch, screen
// points for context menus and wheels. Windows that draw themselves paint into a surface image through CPaintDC,
// and the surface is shown on the widget, so drawing on a window and drawing off-screen give the same pixels.
//
// Commands travel as in the original: WM_COMMAND carries the id (and a control's notification code in the high
// word) to WindowProc, OnCommand and OnCmdMsg, which looks the id up in the window's command map. Derived classes
// fill their map in the constructor with MapCommand, MapUpdateCommandUI, MapNotify and MapMessage, where the
// original declared a static message map. SendMessage runs the message now (from a worker thread it waits for the
// GUI thread); PostMessage queues it.

#include "platform/gdi/DC.h"
#include "platform/gdi/Rect.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/TestProbe.h"
#include "platform/ui/WinMessages.h"

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QDialog;
class QWidget;
class QTimer;
class QScrollBar;
class QEvent;

namespace Velt::Platform {

class CScrollBar;
class CWndEventBridge;
class CWnd;

// The scroll-bar notification code (SB_LINEDOWN, SB_THUMBTRACK, ...) of a Qt slider action; false for an action
// that has none. Window scroll bars and scroll-bar controls report their actions alike.
bool ScrollCodeOfSliderAction(int action, UINT& code);

// Raised by a DDX_ or DDV_ function when a value does not pass; UpdateData then returns false.
class CUserException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CDataExchange {
public:
    CDataExchange(CWnd* wnd, bool saveAndValidate) : m_pDlgWnd(wnd), m_bSaveAndValidate(saveAndValidate) {}
    [[noreturn]] void Fail(const std::string& why = {});
    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // ---- creation ----
    // Creates the window's widget as a child of parent (or top-level) with the style's visibility, state and scroll
    // bars, then calls OnCreate; false (and no window) when OnCreate returns -1.
    virtual bool Create(const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0);
    bool CreateEx(DWORD exStyle, const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id = 0);
    // Wraps a widget made elsewhere (not owned): its events reach this window's handlers.
    void Attach(QWidget* widget, UINT id = 0);
    QWidget* Detach();
    // Tells the window (OnDestroy), then every window inside it, that it goes, as the system does, and deletes the
    // widget.
    virtual bool DestroyWindow();
    QWidget* GetSafeHwnd() const { return m_pWidget.data(); }
    QWidget* Widget() const { return m_pWidget.data(); }
    bool IsWindow() const { return !m_pWidget.isNull(); }
    // The window that wraps a widget, or null.
    static CWnd* FromWidget(const QWidget* widget);
    DWORD GetStyle() const { return m_dwStyle; }
    void ModifyStyle(DWORD remove, DWORD add);

    // ---- geometry and state ----
    void GetClientRect(RECT* rect) const;
    CRect GetClientRect() const;
    void GetWindowRect(RECT* rect) const; // screen coordinates of the whole window
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    bool ShowWindow(int cmdShow);
    bool IsWindowVisible() const;
    bool EnableWindow(BOOL enable = TRUE);
    bool IsWindowEnabled() const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // The work area (the screen without its panels) of the monitor the window is on, or else of the main monitor,
    // in screen coordinates; empty without a screen.
    CRect GetMonitorWorkArea() const;

    // ---- text, ids, relations ----
    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const;
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
    UINT GetDlgCtrlID() const { return m_nID; }
    int SetDlgCtrlID(int id);
    CWnd* GetParent() const { return m_pParent; }
    CWnd* GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    // The child window with a control id, or null.
    CWnd* GetDlgItem(int id) const;
    const std::vector<CWnd*>& Children() const { return m_Children; }
    // A context for drawing on the window outside a paint; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const { return m_pFont; }

    // ---- painting ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void ValidateRect(const RECT* rect);
    // Paints what is invalid now, not at the next turn of the event loop.
    void UpdateWindow();
    bool RedrawWindow(const RECT* rect = nullptr, const void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // The image a self-drawing window paints into (client size).
    QImage& Surface();
    // The background colour OnEraseBkgnd fills with.
    void SetBackgroundColour(COLORREF colour) { m_Background = colour; }
    COLORREF GetBackgroundColour() const { return m_Background; }

    // ---- timers, focus, capture ----
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
    bool KillTimer(UINT_PTR id);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static bool ReleaseCapture();
    static CWnd* GetCapture();

    // ---- scroll bars of the window (SB_HORZ, SB_VERT) ----
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    bool SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    bool GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(int bar, BOOL show = TRUE);
    bool EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);
    QScrollBar* WindowScrollBar(int bar) const;

    // ---- messages and commands ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Looks the id up in the command map: CN_COMMAND runs the handler, CN_UPDATE_COMMAND_UI the update handler.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* cmdUI);
    // Runs every child control's update handler through this window (and disables unhandled buttons when asked).
    void UpdateDialogControls(CWnd* target, BOOL disableIfNoHandler);
    // Sends WM_COMMAND for a control's notification to this window (what a control does for its parent).
    void NotifyParent(UINT code);

    // ---- controls by id, data exchange and dialog-unit layout (dialogs, form views, property pages) ----
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void GotoDlgCtrl(CWnd* control);
    virtual void DoDataExchange(CDataExchange* /*dx*/) {}
    // Runs DoDataExchange; false (after telling the user why, when saving) when a value does not pass.
    bool UpdateData(BOOL saveAndValidate = TRUE);
    // The font dialog units are measured in (a template font: face and point size); the window and the controls
    // it holds show their texts in it.
    void SetDialogFont(const std::string& face, int pointSize);
    const std::string& GetDialogFontFace() const { return m_FontFace; }
    int GetDialogFontPoints() const { return m_iFontPoints; }
    // The dialog font as the window shows it.
    QFont DialogFont() const;
    void MapDialogRect(RECT* rect) const;
    CRect DialogRect(int x, int y, int cx, int cy) const;
    // Creates a child control at a dialog-unit rectangle; the control object belongs to the caller (a member).
    bool CreateControl(CWnd& control, const std::string& text, DWORD style, int x, int y, int cx, int cy, UINT id);

    // ---- the handlers ----
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {}
    virtual void OnMove(int /*x*/, int /*y*/) {}
    virtual void OnShowWindow(BOOL /*show*/, UINT /*status*/) {}
    virtual void OnClose() { DestroyWindow(); }
    virtual void OnLButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonDblClk(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnRButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    // The default processing of a right-button release asks for the window's context menu (OnContextMenu at the
    // point on the screen), as the system does once the release is handled: an override that does not call it
    // shows no context menu. A self-drawing window gets its context menu only so, after the release, whatever
    // platform sends it with the press.
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMouseMove(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMouseLeave() {}
    // The point is in screen coordinates, as the original passes it; true when handled.
    virtual BOOL OnMouseWheel(UINT /*flags*/, short /*delta*/, CPoint /*point*/) { return FALSE; }
    virtual void OnKeyDown(UINT /*nChar*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnKeyUp(UINT /*nChar*/, UINT /*repeat*/, UINT /*flags*/) {}
    // In a dialog, Escape and Return go to the dialog (its Cancel and its default button) unless the focused
    // self-drawing window asks for them with DLGC_WANTALLKEYS, as an open list or an edit in progress does.
    virtual UINT OnGetDlgCode() { return 0; }
    virtual void OnChar(UINT /*nChar*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnSetFocus(CWnd* /*oldWnd*/) {}
    virtual void OnKillFocus(CWnd* /*newWnd*/) {}
    virtual void OnCaptureChanged(CWnd* /*wnd*/) {}
    // The point is in screen coordinates; (-1,-1) when the menu was asked for by keyboard.
    virtual void OnContextMenu(CWnd* /*wnd*/, CPoint /*point*/) {}
    // The bar is the scroll-bar or slider control that scrolled, or null for the window's own scroll bars.
    virtual void OnHScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}
    virtual void OnVScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}

    // What the test probe reports of the window beside its widget: the state a person reads off it (the time a
    // view shows, its scale), as name and value pairs.
    virtual void ProbeState(ProbeValues& /*values*/) const {}

protected:
    // Makes the widget of this kind of window; the default is a plain widget that draws itself.
    virtual QWidget* CreateWidget(QWidget* parent);
    // Self-drawing windows paint through OnEraseBkgnd and OnPaint into their surface; windows over Qt's own
    // widgets (dialogs, controls) let Qt paint.
    virtual bool PaintsItself() const { return true; }
    // Windows whose widget scrolls by itself (Qt's lists, tables and multi-line edits; a combo box's drop-down list)
    // take WS_HSCROLL and WS_VSCROLL as that scrolling and get no window scroll bars laid over them.
    virtual bool ScrollsItself() const;
    // Lets a derived class see every Qt event first; true when it consumed the event.
    virtual bool PreTranslateEvent(QEvent* /*event*/) { return false; }

    using CommandHandler = std::function<void()>;
    using RangeHandler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(CCmdUI*)>;
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    void MapCommand(UINT id, CommandHandler handler);
    void MapCommandRange(UINT first, UINT last, RangeHandler handler);
    void MapUpdateCommandUI(UINT id, UpdateHandler handler);
    void MapUpdateCommandUIRange(UINT first, UINT last, UpdateHandler handler);
    void MapNotify(UINT id, UINT code, CommandHandler handler);
    void MapMessage(UINT message, MessageHandler handler);

    QPointer<QWidget> m_pWidget;
    std::string m_FontFace = "MS Shell Dlg";
    int m_iFontPoints = 8;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;

private:
    friend class CWndEventBridge;
    friend class CPaintDC;
    friend class CClientDC;
    bool HandleEvent(QEvent* event);
    void HandlePaint(QEvent* event);
    // The region of the whole surface the window's size asks for, whether or not the surface is made yet.
    QRegion WholeSurface() const;
    void ReleaseSurface();
    void InstallBridge();
    void RemoveFromParent();
    // OnDestroy of this window, then of the windows inside it, once each.
    void TellDestroy();
    void LayoutScrollBars();
    void ScrollAction(int bar, int action);
    void ScrollReleased(int bar);
    void ApplyScrollInfo(int bar);

    struct ScrollState {
        SCROLLINFO info;
        QPointer<QScrollBar> pBar;
        bool bVisible = false;
    };
    struct RangeEntry {
        UINT first;
        UINT last;
        RangeHandler command;
        UpdateHandler update;
    };

    UINT m_nID = 0;
    bool m_bOwnsWidget = false;
    bool m_bDestroyTold = false;
    CWnd* m_pParent = nullptr;
    CWnd* m_pOwner = nullptr;
    std::vector<CWnd*> m_Children;
    CFont* m_pFont = nullptr;
    COLORREF m_Background;
    QImage m_Surface;
    std::optional<QRegion> m_PaintRegion;
    QRegion m_Invalid;
    bool m_bEraseNext = true;
    QPointer<CWndEventBridge> m_pBridge; // a child of the widget: gone when Qt deletes the widget
    std::map<UINT_PTR, QTimer*> m_Timers;
    ScrollState m_Scroll[2];
    std::map<UINT, CommandHandler> m_Commands;
    std::map<UINT, UpdateHandler> m_Updates;
    std::vector<RangeEntry> m_Ranges;
    std::map<std::pair<UINT, UINT>, CommandHandler> m_Notifies;
    std::map<UINT, MessageHandler> m_Messages;
    int m_iEventDepth = 0;
    bool m_bDestroyPending = false;
};

// Centres a widget on its owner: a window on the owner's window, a child on the owner; on the screen's work area
// when there is no owner or it is not showing. A window stays inside the work area.
void CenterWidget(QWidget& widget, QWidget* owner);
// Runs one of Qt's own dialogs (a message box, a chooser) modally, centred on its owner (its parent when owner is
// null) as the layer's dialogs are: it is shown first, as it takes its final size only then.
int ExecCentred(QDialog& dialog, QWidget* owner = nullptr);

// Cursors: LoadCursor gives the handle of a standard cursor (IDC_*), SetCursor shows it on the window under the
// mouse (the window that received the last mouse event) and returns the previous one.
using HCURSOR = int;
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
HCURSOR LoadCursor(std::nullptr_t, int id);
HCURSOR SetCursor(HCURSOR cursor);

// A message of the window layer as a message loop sees it: the window, the message and its parameters (mouse
// messages carry the client point in lParam, x in the low word), and the cursor's screen position.
struct MSG {
    CWnd* hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CPoint pt;
};
// The message a Qt input event of a window stands for (mouse buttons, moves, double clicks and keys); false for
// other events.
bool MessageFromEvent(CWnd& wnd, const QEvent& event, MSG& msg);
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp)));
}
inline constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp)));
}
// The mouse pointer on the screen; SetCursorPos moves it.
bool GetCursorPos(POINT* point);
bool SetCursorPos(int x, int y);
// The window of the layer under a screen point (the innermost one), or null.
CWnd* WindowFromPoint(POINT point);

// System metrics of the window theme.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int index);

// Key state as of the last input event the layer delivered (high bit set while the key is down).
short GetKeyState(int virtualKey);
// The virtual-key code of a Qt key (0 when it has none).
UINT VirtualKeyFromQt(int qtKey, bool keypad);

} // namespace Velt::Platform

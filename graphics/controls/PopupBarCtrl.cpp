/*
 * Shows a grid of buttons with optional default, custom and tear-off parts, either as a popup that
 * holds the mouse and keyboard until it is answered or as a floating tool window once torn off.
 * Pick lays the bar out and runs a nested loop; input handlers post registered messages, which
 * WindowProc turns into result codes 1 to 4 that end the loop. A floating bar has no loop and
 * notifies its parent instead. Elements share one index: 0 for the default button, 1 to m_nButtons
 * for the grid, the next for the custom button, and kNoIndex for none. Rectangles are in client
 * coordinates, are filled by CalcWindowSize, and need ClientOrigin added to become widget
 * coordinates.
 */
#include "graphics/controls/PopupBarCtrl.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PaintDC.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr UINT_PTR kTrackTimer = 243;
constexpr UINT kTrackPeriodMs = 200;
// The colour the first bar was made with is the colour of every bar, as the class of a window keeps the brush it
// was registered with.
COLORREF g_classBackground = CLR_NONE;
// A flag of its own is needed because the first bar may be created with CLR_NONE, so the colour
// cannot tell whether one was made.
bool g_classRegistered = false;

} // namespace

// The ids are handed out at run time, so they are compared one by one in WindowProc instead of
// being case labels.
const UINT COXPopupBarCtrl::m_nOkMessage = RegisterWindowMessage("_POPUPBAR_OK_");
const UINT COXPopupBarCtrl::m_nCancelMessage = RegisterWindowMessage("_POPUPBAR_CANCEL_");
const UINT COXPopupBarCtrl::m_nCustomButtonPicked = RegisterWindowMessage("_POPUPBAR_CUSTOMBUTTONPICKED_");
const UINT COXPopupBarCtrl::m_nTearoffMessage = RegisterWindowMessage("_POPUPBAR_TEAROFF_");

COXPopupBarCtrl::COXPopupBarCtrl(UINT buttons, UINT rows, DWORD defaultData, CSize buttonSize,
                                 const std::string& defaultText, const std::string& customText)
    : m_nButtons(buttons), m_nRows(std::max(rows, 1u)), m_dwDefault(defaultData), m_sizeButton(buttonSize),
      m_sDefaultText(defaultText), m_sCustomText(customText) {}

COXPopupBarCtrl::~COXPopupBarCtrl() {
    // The outline is a top-level widget without a parent, so nothing else would delete it if a
    // drag left it behind.
    delete m_pOutline.data();
    if (m_toolTip.IsWindow())
        m_toolTip.DestroyWindow();
    if (IsWindow())
        DestroyWindow();
}

// The window kind is read from m_bFloating at this moment, so the flag has to be set before Create
// or Recreate. Both kinds are top-level and ignore the parent argument.
QWidget* COXPopupBarCtrl::CreateWidget(QWidget*) {
    QWidget* widget = nullptr;
    if (m_bFloating) {
        // A tool window with a caption whose system menu holds only Move and Close.
        widget =
            new QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    } else {
        widget = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                          Qt::WindowStaysOnTopHint);
        // The popup is shown without being activated; its keys come from the keyboard grab in
        // Pick.
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    widget->setObjectName(QStringLiteral("PopupBarControl"));
    return widget;
}

COLORREF COXPopupBarCtrl::Background() const {
    return g_classBackground == CLR_NONE ? GetSysColor(COLOR_BTNFACE) : g_classBackground;
}

// Parent and style are kept for Recreate. The window starts with an empty rectangle, and its size
// comes from CalcWindowSize in Pick or ConvertToTearOff.
BOOL COXPopupBarCtrl::Create(CWnd* parent, DWORD style, COLORREF background) {
    m_pParentWnd = parent;
    m_dwStyleBar = style;
    if (!g_classRegistered) {
        g_classRegistered = true;
        g_classBackground = background;
    }
    const DWORD windowStyle = m_bFloating ? (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
    if (!CreateEx(WS_EX_DLGMODALFRAME, m_sCaption, windowStyle, CRect(0, 0, 0, 0), parent))
        return FALSE;
    Widget()->setWindowTitle(QString::fromStdString(m_sCaption));
    SetBackgroundColour(Background());
    SetTimer(kTrackTimer, kTrackPeriodMs);
    // A bar without its tooltip window counts as failed, so the window made above is taken down
    // again.
    if (!m_toolTip.Create(this)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Changing between popup and floating needs a new window, because the window flags are chosen at
// creation. The tooltip goes with the old window, so callers must lay out and call PopulateToolTip
// again. Data, texts and selection live in the object and survive.
BOOL COXPopupBarCtrl::Recreate() {
    if (m_toolTip.IsWindow())
        m_toolTip.DestroyWindow();
    if (IsWindow())
        DestroyWindow();
    return Create(m_pParentWnd, m_dwStyleBar, g_classBackground);
}

void COXPopupBarCtrl::OnDestroy() {
    KillTimer(kTrackTimer);
}

// ---- data ----

BOOL COXPopupBarCtrl::SetButtonDataTable(const DWORD* data, UINT count) {
    // A floating bar is hidden before its contents change, because its rectangles still belong to
    // the old layout; the next Pick computes new ones.
    if (m_bFloating)
        SendNotification(m_nCancelMessage);
    // The values are copied, so the caller's array may go away after the call.
    m_arrData.assign(data, data + count);
    return TRUE;
}

void COXPopupBarCtrl::SetNumButtons(UINT n) {
    if (m_bFloating)
        SendNotification(m_nCancelMessage);
    m_nButtons = n;
}

void COXPopupBarCtrl::SetNumRows(UINT n) {
    if (m_bFloating)
        SendNotification(m_nCancelMessage);
    // Zero rows become one, as in the constructor.
    m_nRows = std::max(n, 1u);
}

BOOL COXPopupBarCtrl::SetToolTipTextTable(const ButtonToolTipTable* table, UINT count) {
    m_mapToolTips.clear();
    // Tips are found by the data value of a button, not its position. A missing text becomes an
    // empty one, and of two entries with the same value the later wins.
    for (UINT i = 0; i < count; ++i)
        m_mapToolTips[table[i].dwData] = table[i].pszToolTip ? table[i].pszToolTip : "";
    return TRUE;
}

BOOL COXPopupBarCtrl::SetToolTipTextTable(const std::map<DWORD, std::string>& table) {
    m_mapToolTips = table;
    return TRUE;
}

BOOL COXPopupBarCtrl::SetTextFont(CFont* font) {
    // The old font goes first, so a null or empty font returns FALSE but also puts the bar back on
    // the default that Font makes when next asked.
    m_font.DeleteObject();
    if (!font || !font->GetSafeHandle())
        return FALSE;
    LOGFONT lf;
    font->GetLogFont(&lf);
    return m_font.CreateFontIndirect(&lf);
}

CFont& COXPopupBarCtrl::Font() {
    if (!m_font.GetSafeHandle()) {
        // The message font of the window theme.
        LOGFONT lf;
        lf.lfHeight = -12;
        lf.lfWeight = 400;
        SetFaceName(lf, "MS Shell Dlg");
        m_font.CreateFontIndirect(&lf);
    }
    return m_font;
}

// ---- layout ----

CPoint COXPopupBarCtrl::ClientOrigin() const {
    // The popup paints its own raised frame inside the widget, so its client area starts behind
    // that frame; the floating window's frame lies outside the widget. With a frame of 3, widget
    // point (10, 10) of a popup is client point (7, 7).
    return m_bFloating ? CPoint(0, 0) : CPoint(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
}

CPoint COXPopupBarCtrl::ToClient(CPoint widgetPoint) const {
    const CPoint origin = ClientOrigin();
    return CPoint(widgetPoint.x - origin.x, widgetPoint.y - origin.y);
}

// Places the parts from top to bottom: tear-off strip, default button, grid, custom button. W and
// H are outer sizes with frames, and the caption if floating, while the element rectangles are in
// client coordinates.
void COXPopupBarCtrl::CalcWindowSize() {
    const int C = static_cast<int>(GetNumColumns()), R = static_cast<int>(m_nRows);
    m_rectDefaultButton.SetRectEmpty();
    m_rectCustomButton.SetRectEmpty();
    m_rectTearoff.SetRectEmpty();
    m_arrButtonRect.clear();
    const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    const CRect& bar = m_rectBarMargins;
    const CRect& btn = m_rectButtonMargins;
    // For example, 4 columns of 20 pixel buttons with side margins of 2, a frame of 3 and bar
    // margins of 5 give 4 * 24 + 6 + 10 = 112.
    const int W = C * (m_sizeButton.cx + btn.left + btn.right) + 2 * fx + bar.left + bar.right;
    int H = R * (m_sizeButton.cy + btn.top + btn.bottom) + 2 * fy + bar.top + bar.bottom;
    if (m_bFloating)
        H += GetSystemMetrics(SM_CYSMCAPTION);
    CImageDC measure(1, 1);
    measure.SelectObject(&Font());
    // Measures one line and adds 4 above and 4 below, so text 16 high makes a button 24 high.
    const auto textHeight = [&measure](const std::string& text) {
        CRect rc(0, 0, 0, 0);
        measure.DrawText(text, &rc, DT_CALCRECT | DT_SINGLELINE);
        rc.InflateRect(4, 4);
        return rc.Height();
    };
    const int strip = 6 + m_rectTearoffMargins.top + m_rectTearoffMargins.bottom;
    if (IsTearOff()) {
        m_rectTearoff.left = bar.left + m_rectTearoffMargins.left;
        m_rectTearoff.right = W - 2 * fx - m_rectTearoffMargins.right - bar.right;
        m_rectTearoff.top = bar.top + m_rectTearoffMargins.top;
        m_rectTearoff.bottom = m_rectTearoff.top + 6;
        H += strip;
    }
    int y0 = bar.top + btn.top;
    if (IsDefaultButton()) {
        const CRect& m = m_rectDefaultMargins;
        m_rectDefaultButton.left = bar.left + m.left;
        m_rectDefaultButton.right = W - 2 * fx - m.right - bar.right;
        m_rectDefaultButton.top = bar.top + m.top;
        m_rectDefaultButton.bottom = m_rectDefaultButton.top + textHeight(m_sDefaultText);
        // The strip lies above the default button, so the button moves down by the strip's full
        // height with margins.
        if (IsTearOff())
            m_rectDefaultButton.OffsetRect(0, strip);
        H += m_rectDefaultButton.Height() + m.top + m.bottom;
        y0 += m_rectDefaultButton.Height() + m.top + m.bottom;
    }
    if (IsTearOff())
        y0 += strip;
    // Comes last because the top is taken from H, which by now covers the parts above. The caption
    // is taken off again, as it lies outside the client area.
    if (IsCustomButton()) {
        const CRect& m = m_rectCustomMargins;
        m_rectCustomButton.left = bar.left + m.left;
        m_rectCustomButton.right = W - 2 * fx - m.right - bar.right;
        m_rectCustomButton.top = H - 2 * fy - bar.top + m.top - (m_bFloating ? GetSystemMetrics(SM_CYSMCAPTION) : 0);
        m_rectCustomButton.bottom = m_rectCustomButton.top + textHeight(m_sCustomText);
        H += m_rectCustomButton.Height() + m.top + m.bottom;
    }
    const int x0 = bar.left + btn.left;
    for (int k = 0; k < static_cast<int>(m_nButtons); ++k) {
        // Buttons fill row by row: with 4 columns, button 5 lands in row 1, column 1. The test on
        // C avoids a division by zero when there are no columns.
        const int row = C ? k / C : 0, column = C ? k % C : 0;
        const int left = x0 + column * (m_sizeButton.cx + btn.left + btn.right);
        const int top = y0 + row * (m_sizeButton.cy + btn.top + btn.bottom);
        m_arrButtonRect.emplace_back(left, top, left + m_sizeButton.cx, top + m_sizeButton.cy);
    }
    // The rectangle starts at (0, 0); AdjustWindowPosition moves it to its place on the screen.
    m_rectWindow = CRect(0, 0, W, H);
}

// Places the bar beside the given rectangle, or beside the parent's window if there is none. Fails
// only when the bar is larger than the available area of the screen that holds the centre of that
// rectangle.
BOOL COXPopupBarCtrl::AdjustWindowPosition(UINT alignment, const RECT* reference, CSize offset) {
    CRect ref;
    if (reference)
        ref = *reference;
    else if (m_pParentWnd && m_pParentWnd->IsWindow())
        m_pParentWnd->GetWindowRect(&ref);
    const QScreen* screen = QGuiApplication::screenAt(ToQPoint(ref.CenterPoint()));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const CRect area = screen ? FromQRect(screen->availableGeometry()) : CRect(0, 0, 1 << 15, 1 << 15);
    const int w = m_rectWindow.Width(), h = m_rectWindow.Height();
    if (w > area.Width() || h > area.Height())
        return FALSE;
    const int cx = offset.cx, cy = offset.cy;
    int x = 0, y = 0;
    // The offset counts away from the edge the bar is attached to. For a reference from (100, 200)
    // to (180, 220) and offset (0, 2), bottom alignment gives (100, 222); top alignment of a bar
    // 60 high gives (100, 138).
    switch (alignment) {
    case ID_POPUPBAR_ALIGNLEFT:
        x = ref.left - w - cx, y = ref.top + cy;
        break;
    case ID_POPUPBAR_ALIGNRIGHT:
        x = ref.right + cx, y = ref.top + cy;
        break;
    case ID_POPUPBAR_ALIGNTOP:
        x = ref.left + cx, y = ref.top - h - cy;
        break;
    case ID_POPUPBAR_ALIGNBOTTOM:
        x = ref.left + cx, y = ref.bottom + cy;
        break;
    case ID_POPUPBAR_ALIGNLEFTBOTTOM:
        x = ref.left - w - cx, y = ref.bottom - h - cy;
        break;
    case ID_POPUPBAR_ALIGNRIGHTBOTTOM:
        x = ref.right + cx, y = ref.bottom - h - cy;
        break;
    case ID_POPUPBAR_ALIGNTOPRIGHT:
        x = ref.right - w - cx, y = ref.top - h - cy;
        break;
    case ID_POPUPBAR_ALIGNBOTTOMRIGHT:
        x = ref.right - w - cx, y = ref.bottom + cy;
        break;
    default:
        break;
    }
    m_rectWindow.OffsetRect(x - m_rectWindow.left, y - m_rectWindow.top);
    return TRUE;
}

// An index without an element gives an empty rectangle, which RedrawElement skips, so callers may
// pass kNoIndex. The size test is needed because m_nButtons can change before the rectangles are
// computed again.
CRect COXPopupBarCtrl::ElementRect(UINT index) const {
    if (index == 0)
        return m_rectDefaultButton;
    if (index >= 1 && index <= m_nButtons && index - 1 < m_arrButtonRect.size())
        return m_arrButtonRect[index - 1];
    if (index == m_nButtons + 1)
        return m_rectCustomButton;
    return CRect();
}

// Margins between buttons and the tear-off strip belong to no element and give kNoIndex.
UINT COXPopupBarCtrl::GetIndexFromPoint(CPoint client) const {
    if (!m_rectDefaultButton.IsRectEmpty() && m_rectDefaultButton.PtInRect(client))
        return 0;
    for (std::size_t i = 0; i < m_arrButtonRect.size(); ++i)
        if (m_arrButtonRect[i].PtInRect(client))
            return static_cast<UINT>(i + 1);
    if (!m_rectCustomButton.IsRectEmpty() && m_rectCustomButton.PtInRect(client))
        return m_nButtons + 1;
    return kNoIndex;
}

// The default button is tried first, then the first grid button with the value: 20 in 10, 20, 30
// gives 2. A value found nowhere selects the custom button if there is one.
UINT COXPopupBarCtrl::GetIndexFromData(DWORD data) const {
    if (IsDefaultButton() && data == m_dwDefault)
        return 0;
    for (UINT i = 0; i < m_nButtons && i < m_arrData.size(); ++i)
        if (m_arrData[i] == data)
            return i + 1;
    return IsCustomButton() ? m_nButtons + 1 : kNoIndex;
}

void COXPopupBarCtrl::RedrawElement(UINT index) {
    CRect rc = ElementRect(index);
    if (rc.IsRectEmpty() || !IsWindow())
        return;
    rc.OffsetRect(ClientOrigin());
    InvalidateRect(&rc, TRUE);
}

void COXPopupBarCtrl::OnChangeCurrentIndex(UINT index) {
    if (index == m_nCurrentIndex)
        return;
    // The new index is stored before the redraws, so both the element that loses the highlight and
    // the one that gains it are painted in their new state.
    const UINT old = std::exchange(m_nCurrentIndex, index);
    RedrawElement(old);
    RedrawElement(index);
}

void COXPopupBarCtrl::OnChangeSelectedIndex(UINT index) {
    if (index == m_nSelectedIndex)
        return;
    const UINT old = std::exchange(m_nSelectedIndex, index);
    RedrawElement(old);
    RedrawElement(index);
}

bool COXPopupBarCtrl::PopulateToolTip() {
    if (!m_toolTip.IsWindow())
        return false;
    for (int id = m_toolTip.GetToolCount(); id >= 1; --id)
        m_toolTip.DelTool(this, static_cast<UINT_PTR>(id));
    const CPoint origin = ClientOrigin();
    const auto add = [&](const CRect& client, const std::string& text, UINT_PTR id) {
        CRect rc = client;
        rc.OffsetRect(origin);
        m_toolTip.AddTool(this, text, &rc, id);
    };
    // The map is searched by data value, so a button without an entry gets no tip.
    for (UINT i = 0; i < m_nButtons && i < m_arrButtonRect.size() && i < m_arrData.size(); ++i)
        if (const auto it = m_mapToolTips.find(m_arrData[i]); it != m_mapToolTips.end())
            add(m_arrButtonRect[i], it->second, i + 1);
    // Tool ids are not element indexes: with 8 buttons the default, custom and tear-off tools are
    // 9, 10 and 11, while the default element is 0 and the custom one 9.
    if (IsDefaultButton())
        add(m_rectDefaultButton, m_sDefaultText, m_nButtons + 1);
    if (IsCustomButton())
        add(m_rectCustomButton, m_sCustomText, m_nButtons + 2);
    if (IsTearOff())
        add(m_rectTearoff, m_sTearoffText, m_nButtons + 3);
    return true;
}

// ---- the pick ----

void COXPopupBarCtrl::EndLoop(int result) {
    m_nResult = result;
    // There is no loop when a popup answer drives the bar; then the stored result alone ends the
    // wait in RunLoop.
    if (m_pLoop)
        m_pLoop->quit();
}

void COXPopupBarCtrl::RunLoop(const char* what) {
    // A registered answer acts on the bar in place of a user. What it does may only post messages,
    // so events are processed until a result is there, or, while dragging, until the drag has
    // ended.
    if (const PopupAnswer* answer = CurrentPopupAnswer()) {
        (*answer)(*this);
        // What the answer sent has been handled once the messages it posted are.
        ProcessEventsUntil([this] { return m_bTracking ? false : m_nResult != 0; }, 50);
        return;
    }
    RequireDisplayFor(what);
    QEventLoop loop;
    m_pLoop = &loop;
    loop.exec();
    // The loop lives on the stack, so the pointer is cleared before a late EndLoop or EndTrackBar
    // could use it.
    m_pLoop = nullptr;
}

// Shows the bar and waits. Returns TRUE for a chosen button or an accepted custom choice;
// dismissal, a bar that cannot be placed and a tear-off all return FALSE.
BOOL COXPopupBarCtrl::Pick(UINT alignment, const RECT* reference, CSize offset) {
    // A floating bar first becomes a popup again, which takes a new window.
    if (m_bFloating) {
        m_bFloating = false;
        if (!Recreate())
            return FALSE;
    }
    if (!IsWindow())
        return FALSE;
    // Each button needs a data entry, since Choose reads the table with a checked access that
    // would throw; missing ones become 0.
    if (m_arrData.size() < m_nButtons)
        m_arrData.resize(m_nButtons, 0);
    // The order matters: positioning needs the computed size, and the selection and tooltips below
    // need the filled tables and rectangles.
    CalcWindowSize();
    if (!AdjustWindowPosition(alignment, reference, offset))
        return FALSE;
    m_nCurrentIndex = kNoIndex;
    // 0xFFFFFFFF means that nothing is selected, so it is not looked up; the lookup could
    // otherwise end at the custom button.
    m_nSelectedIndex = m_dwSelected != 0xFFFFFFFF ? GetIndexFromData(m_dwSelected) : kNoIndex;
    if (!PopulateToolTip())
        return FALSE;
    m_toolTip.Activate(IsToolTip());
    SetWindowPos(nullptr, m_rectWindow.left, m_rectWindow.top, m_rectWindow.Width(), m_rectWindow.Height(),
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    Invalidate();
    CWnd* focus = GetFocus();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // With the capture, clicks outside the bar arrive here too, which is how OnLButtonDown notices
    // a dismissing click.
    CWnd* previousCapture = SetCapture();
    Widget()->grabKeyboard();
    m_bPressed = false;
    m_bLastWasClick = false;
    // Zero means undecided. It is reset before m_bInPick is set, because WindowProc accepts a
    // result only while both say that a pick is open.
    m_nResult = 0;
    m_bInPick = true;
    try {
        RunLoop("A popup bar");
    } catch (...) {
        // Nobody can answer here: the bar gives the mouse and the keys back before the caller hears of it.
        m_bInPick = false;
        Widget()->releaseKeyboard();
        ShowWindow(SW_HIDE);
        if (GetCapture() == this)
            ReleaseCapture();
        throw;
    }
    if (m_nResult == 0)
        m_nResult = 2; // a popup nobody answered is dismissed
    m_bInPick = false;
    // From here on the local copy is used, so the decision stays fixed while the handlers below
    // run.
    const int result = m_nResult;
    if (IsWindow())
        Widget()->releaseKeyboard();
    // After a tear-off the popup stays visible for now, because ConvertToTearOff takes the
    // starting rectangle of the drag from it.
    if (result != 4)
        ShowWindow(SW_HIDE);
    // The custom button's handler runs after the popup has been hidden and decides itself whether
    // the pick counts.
    const BOOL picked = result == 3 ? OnCustomButton() : result == 1;
    if (focus && focus->IsWindow())
        focus->SetFocus();
    if (GetCapture() == this)
        ReleaseCapture();
    if (previousCapture && previousCapture != this && previousCapture->IsWindow())
        previousCapture->SetCapture();
    m_bPressed = false;
    // Must follow the hiding and the release of the capture, so that the click finds the window
    // below and not the bar.
    if (m_bLastWasClick)
        PassOnDismissingClick();
    // No choice has been made yet; choices in the floating bar reach the parent later as
    // WM_POPUPBAR_FLOATPICK.
    if (result == 4) {
        ConvertToTearOff();
        return FALSE;
    }
    return picked;
}

void COXPopupBarCtrl::PassOnDismissingClick() {
    // The click outside the bar that dismissed it reaches the window under it, as if the bar had not been there.
    QWidget* under = QApplication::widgetAt(m_ptDismissClick.x, m_ptDismissClick.y);
    // There is nothing to pass on when no widget of this application lies under the point.
    if (!under || under == Widget())
        return;
    const QPoint global(m_ptDismissClick.x, m_ptDismissClick.y);
    const QPoint local = under->mapFromGlobal(global);
    // The event queue takes ownership of the event, so it is not deleted here.
    QApplication::postEvent(under, new QMouseEvent(QEvent::MouseButtonPress, QPointF(local), QPointF(global),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

LRESULT COXPopupBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_nOkMessage || message == m_nCancelMessage || message == m_nCustomButtonPicked ||
        message == m_nTearoffMessage) {
        // The first answer counts. Messages still queued after it, or arriving when no pick runs,
        // are swallowed without effect.
        if (m_bInPick && m_nResult == 0)
            EndLoop(message == m_nOkMessage            ? 1
                    : message == m_nCancelMessage      ? 2
                    : message == m_nCustomButtonPicked ? 3
                                                       : 4);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// During a drag m_bTrackResult is still false here, so losing the mouse cancels the tear-off.
void COXPopupBarCtrl::OnCaptureChanged(CWnd*) {
    // The bar lost the mouse to another window: the pick or the drag ends.
    if (m_bTracking)
        EndTrackBar();
    else if (m_bInPick && m_nResult == 0)
        EndLoop(2);
}

bool COXPopupBarCtrl::PreTranslateEvent(QEvent* event) {
    MSG msg;
    if (MessageFromEvent(*this, *event, msg)) {
        // Remembers the screen position before the handlers run; OnLButtonDown, OnMouseMove and
        // ConvertToTearOff rely on it. Returning false lets the event go on to them.
        m_ptCursor = msg.pt;
        if (m_toolTip.IsWindow() && !m_bTracking)
            m_toolTip.RelayEvent(&msg);
    }
    return false;
}

// ---- choosing ----

void COXPopupBarCtrl::SendNotification(UINT message) {
    // For a popup the message is posted, not handled at once, so the input handler finishes before
    // the loop ends.
    if (!m_bFloating) {
        PostMessage(message);
        return;
    }
    // No Pick is waiting on a floating bar, so the custom handler is asked here, and a refusal
    // keeps the parent from being told.
    if (message == m_nCustomButtonPicked && !OnCustomButton())
        return;
    // Cancelling a floating bar just hides it; the parent gets no message.
    if (message == m_nCancelMessage) {
        m_bMouseTracking = false;
        ShowWindow(SW_HIDE);
        return;
    }
    if (m_pParentWnd)
        m_pParentWnd->PostMessage(WM_POPUPBAR_FLOATPICK, 0, reinterpret_cast<LPARAM>(this));
}

void COXPopupBarCtrl::Choose() {
    const UINT c = m_nCurrentIndex;
    // Choosing with nothing highlighted dismisses a popup but leaves a floating bar open.
    if (c == kNoIndex) {
        if (!m_bFloating)
            PostMessage(m_nCancelMessage);
        return;
    }
    // The custom button leaves m_dwSelected as it was; its handler has to supply a value.
    if (c == m_nButtons + 1) {
        SendNotification(m_nCustomButtonPicked);
        return;
    }
    OnChangeSelectedIndex(c);
    // Grid indexes start at 1 and the table at 0, so index 3 reads entry 2. The value is stored
    // before the notification, so the receiver finds it in place.
    m_dwSelected = m_nSelectedIndex == 0 ? m_dwDefault : m_arrData.at(m_nSelectedIndex - 1);
    SendNotification(m_nOkMessage);
}

void COXPopupBarCtrl::OnMouseButtonDown(CPoint client) {
    const CPoint origin = ClientOrigin();
    // The client area leaves out the popup's painted frame, so a press on that frame dismisses the
    // popup like one outside.
    const CRect clientRect(0, 0, Widget()->width() - 2 * origin.x, Widget()->height() - 2 * origin.y);
    if (clientRect.PtInRect(client)) {
        m_bPressed = true;
        RedrawElement(m_nCurrentIndex);
    } else if (!m_bFloating) {
        PostMessage(m_nCancelMessage);
    }
    // The press only arms the strip; the tear-off starts when the mouse leaves it with the button
    // still down.
    if (IsTearOff() && m_rectTearoff.PtInRect(client))
        m_bTearoffArmed = true;
}

void COXPopupBarCtrl::OnMouseButtonUp(CPoint) {
    m_bTearoffArmed = false;
    // A release counts only after a press inside the bar, so letting go of the click that opened
    // the bar chooses nothing. The choice is the element highlighted now, which need not be the
    // one pressed.
    if (m_bPressed)
        Choose();
    m_bPressed = false;
}

void COXPopupBarCtrl::OnLButtonDown(UINT, CPoint point) {
    if (m_bTracking)
        return;
    const CPoint client = ToClient(point);
    // Measured against the whole widget, unlike the test in OnMouseButtonDown: a press on the
    // frame dismisses the popup but is not passed on to the window below.
    const bool outside = !CRect(0, 0, Widget()->width(), Widget()->height()).PtInRect(point);
    OnMouseButtonDown(client);
    if (outside && !m_bFloating) {
        m_bLastWasClick = true;
        m_ptDismissClick = m_ptCursor;
    }
}

void COXPopupBarCtrl::OnRButtonDown(UINT, CPoint point) {
    // The right button cancels a drag, since the result stays false.
    if (m_bTracking) {
        EndTrackBar();
        return;
    }
    OnMouseButtonDown(ToClient(point));
}

void COXPopupBarCtrl::OnLButtonUp(UINT, CPoint point) {
    if (m_bTracking) {
        // The result has to be set before EndTrackBar ends the loop; releasing the left button is
        // the one way a drag succeeds.
        m_bTrackResult = true;
        EndTrackBar();
        return;
    }
    OnMouseButtonUp(ToClient(point));
}

void COXPopupBarCtrl::OnRButtonUp(UINT, CPoint point) {
    if (!m_bTracking)
        OnMouseButtonUp(ToClient(point));
}

void COXPopupBarCtrl::OnMouseMove(UINT, CPoint point) {
    if (m_bTracking) {
        MoveTrackBar(m_ptCursor);
        return;
    }
    const CPoint client = ToClient(point);
    if (m_bTearoffArmed && IsTearOff() && !m_rectTearoff.PtInRect(client)) {
        // Disarmed first, so that further moves do not post the message again.
        m_bTearoffArmed = false;
        PostMessage(m_nTearoffMessage);
        return;
    }
    if (m_bFloating)
        m_bMouseTracking = true;
    // A repeated event at the same point changes nothing, so it cannot take the highlight away
    // from an element reached with the keys.
    if (client != m_ptLastMouse) {
        m_ptLastMouse = client;
        OnChangeCurrentIndex(GetIndexFromPoint(client));
    }
}

void COXPopupBarCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
    if (m_bTracking) {
        if (nChar == VK_ESCAPE)
            EndTrackBar();
        return;
    }
    OnSysKeyDown(nChar);
}

void COXPopupBarCtrl::OnKeyUp(UINT nChar, UINT, UINT) {
    if (!m_bTracking)
        OnSysKeyUp(nChar);
}

// Moves the highlight with F, L, C and N as first index, last index, columns and grid buttons.
// With no highlight, Down, Right and Tab start at F, while Up and Left start at L.
void COXPopupBarCtrl::OnSysKeyDown(UINT nChar) {
    const UINT c = m_nCurrentIndex, F = GetFirstButtonIndex(), L = GetLastButtonIndex(), C = GetNumColumns();
    const UINT N = m_nButtons;
    const bool custom = IsCustomButton() != 0, defaultButton = IsDefaultButton() != 0;
    const bool none = c == kNoIndex;
    const bool navigation = nChar == VK_DOWN || nChar == VK_UP || nChar == VK_RIGHT || nChar == VK_LEFT ||
                            nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_SPACE;
    // Stops OnTimer from clearing a highlight set by the keys while the mouse is elsewhere.
    if (m_bFloating && navigation)
        m_bMouseTracking = false;
    UINT next = c;
    switch (nChar) {
    // With F 1, L 8, C 4 and no custom button, 2 goes to 6, and 6 wraps to 1 because 10 is past
    // the end. With a custom button L is 9, and 6 goes there.
    case VK_DOWN:
        if (none || c == L)
            next = F;
        else if (c + C > L && !custom)
            next = F;
        else if (c == 0)
            next = 1;
        else if (c + C >= L && custom)
            next = L;
        else
            next = c + C;
        break;
    // The reverse: with 4 columns 7 goes to 3. From the top row it goes to the default button, or
    // wraps to L if there is none; the custom button leads to the last grid button.
    case VK_UP:
        if (none || c == F)
            next = L;
        else if (c < F + C && !defaultButton)
            next = L;
        else if (c == N + 1)
            next = N;
        else if (c <= C && defaultButton)
            next = 0;
        else
            next = c - C;
        break;
    case VK_RIGHT:
        next = (none || c == L) ? F : c + 1;
        break;
    case VK_LEFT:
        next = (none || c == F) ? L : c - 1;
        break;
    // Tab moves between groups, not buttons: from anywhere in the grid it goes to the custom
    // button, or back to F without one. With Shift the groups run the other way.
    case VK_TAB:
        if (GetKeyState(VK_SHIFT) < 0) {
            if (none || c == F || (c >= 1 && c <= N && !defaultButton))
                next = custom ? L : 1;
            else if (c == N + 1)
                next = 1;
            else if (c >= 1 && c <= N)
                next = 0;
        } else {
            if (none || c == L)
                next = F;
            else if (c == 0)
                next = 1;
            else if (c >= 1 && c <= N)
                next = custom ? L : F;
        }
        break;
    case VK_RETURN:
        Choose();
        return;
    case VK_SPACE:
        // Space shows the element pressed and chooses on release, in OnSysKeyUp; the test on
        // m_bPressed ignores key repeats. Return chooses at once.
        if (!m_bPressed && !none) {
            m_bPressed = true;
            RedrawElement(c);
        }
        return;
    default:
        return;
    }
    OnChangeCurrentIndex(next);
}

void COXPopupBarCtrl::OnSysKeyUp(UINT nChar) {
    if (nChar == VK_ESCAPE) {
        SendNotification(m_nCancelMessage);
    } else if (nChar == VK_SPACE) {
        m_bPressed = false;
        Choose();
    }
}

// A floating bar holds no capture, so it gets no move once the mouse has left it. The timer checks
// the cursor instead and clears a highlight left behind.
void COXPopupBarCtrl::OnTimer(UINT_PTR id) {
    if (id != kTrackTimer || !m_bFloating || !m_bMouseTracking || !IsWindowVisible())
        return;
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (GetIndexFromPoint(ToClient(cursor)) == kNoIndex)
        OnChangeCurrentIndex(kNoIndex);
}

void COXPopupBarCtrl::OnClose() {
    // A floating bar is hidden by its close box, and shown again by the next pick; a popup is dismissed.
    if (m_bFloating)
        ShowWindow(SW_HIDE);
    else if (m_bInPick)
        EndLoop(2);
}

// ---- drawing ----

void COXPopupBarCtrl::OnPaint() {
    CPaintDC dc(this);
    if (!m_bFloating) {
        // The frame is painted in widget coordinates, so this must come before the viewport origin
        // moves to the client area.
        CRect frame(0, 0, Widget()->width(), Widget()->height());
        dc.FillSolidRect(&frame, Background());
        dc.DrawEdge(&frame, EDGE_RAISED, BF_RECT);
    }
    const CPoint origin = ClientOrigin();
    dc.SetViewportOrg(origin.x, origin.y);
    dc.SelectObject(&Font());
    DrawBackground(&dc);
    for (UINT i = 0; i < m_nButtons && i < m_arrButtonRect.size(); ++i)
        DrawButton(&dc, i);
    if (IsTearOff())
        DrawTearoffBar(&dc);
    if (IsDefaultButton())
        DrawDefaultButton(&dc);
    if (IsCustomButton())
        DrawCustomButton(&dc);
}

void COXPopupBarCtrl::DrawBackground(CDC* dc) {
    const CPoint origin = ClientOrigin();
    const CRect client(0, 0, Widget()->width() - 2 * origin.x, Widget()->height() - 2 * origin.y);
    dc->FillSolidRect(&client, Background());
}

// Paints the edge for the element's state and shrinks the caller's rectangle to the inside of it.
// Selected elements look sunken; the highlighted one looks raised, or sunken while pressed.
void COXPopupBarCtrl::DrawFrameRect(CDC* dc, CRect& rect, UINT index) {
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    if (index == m_nSelectedIndex)
        dc->Draw3dRect(&rect, shadow, highlight);
    else if (index == m_nCurrentIndex)
        m_bPressed ? dc->Draw3dRect(&rect, shadow, highlight) : dc->Draw3dRect(&rect, highlight, shadow);
    rect.DeflateRect(1, 1);
    // A selected element loses its light fill while it is highlighted, which tells the two states
    // apart.
    if (index == m_nSelectedIndex && index != m_nCurrentIndex)
        dc->FillSolidRect(&rect, GetSysColor(COLOR_3DLIGHT));
}

void COXPopupBarCtrl::DrawButton(CDC* dc, UINT button) {
    CRect rc = m_arrButtonRect.at(button);
    // The grid position counts from 0 and the element index from 1, as 0 is the default button.
    DrawFrameRect(dc, rc, button + 1);
}

void COXPopupBarCtrl::DrawTearoffBar(CDC* dc) {
    dc->FillSolidRect(&m_rectTearoff, GetSysColor(COLOR_HIGHLIGHT));
}

// Takes 4 pixels off each side in total: 1 for the edge, 2 of space and 1 for the inner frame. A
// button of 100 by 24 leaves 92 by 16 for its text.
CRect COXPopupBarCtrl::DrawFramedInterior(CDC* dc, CRect rect, UINT index) {
    DrawFrameRect(dc, rect, index);
    rect.DeflateRect(2, 2);
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&rect, &shadow);
    rect.DeflateRect(1, 1);
    return rect;
}

void COXPopupBarCtrl::DrawButtonText(CDC* dc, const std::string& text, CRect rect) {
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void COXPopupBarCtrl::DrawDefaultButton(CDC* dc) {
    DrawButtonText(dc, m_sDefaultText, DrawFramedInterior(dc, m_rectDefaultButton, 0));
}

void COXPopupBarCtrl::DrawCustomButton(CDC* dc) {
    CRect rc = m_rectCustomButton;
    DrawFrameRect(dc, rc, m_nButtons + 1);
    // With the pixel taken by DrawFrameRect this makes the same inset of 4 as on the default
    // button, without the inner frame.
    rc.DeflateRect(3, 3);
    DrawButtonText(dc, m_sCustomText, rc);
}

// ---- tear-off and floating ----

BOOL COXPopupBarCtrl::ConvertToTearOff() {
    CRect window;
    GetWindowRect(&window);
    // If the cursor has already left the window when the message is handled, the tear-off is given
    // up and the popup is hidden.
    if (!window.PtInRect(m_ptCursor)) {
        ShowWindow(SW_HIDE);
        return FALSE;
    }
    // The outline the user drags is a frame of its own on the screen.
    m_rectTrack = window;
    m_pOutline = new QRubberBand(QRubberBand::Rectangle);
    m_pOutline->setGeometry(ToQRect(m_rectTrack));
    m_pOutline->show();
    m_ptTrackLast = m_ptCursor;
    if (!TrackBar()) {
        ShowWindow(SW_HIDE);
        return FALSE;
    }
    // The drop position is saved and the flag set before Recreate, because CreateWidget reads the
    // flag to choose the window kind.
    const CPoint at = m_rectTrack.TopLeft();
    m_bFloating = true;
    if (!Recreate()) {
        m_bFloating = false;
        return FALSE;
    }
    // The layout is computed again for the floating kind, and the new tooltip window needs its
    // tools.
    CalcWindowSize();
    PopulateToolTip();
    const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    // Frame and caption are taken off the outer size because the window system adds them around a
    // floating widget.
    SetWindowPos(nullptr, at.x, at.y, m_rectWindow.Width() - 2 * fx,
                 m_rectWindow.Height() - 2 * fy - GetSystemMetrics(SM_CYSMCAPTION),
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return TRUE;
}

BOOL COXPopupBarCtrl::TrackBar() {
    // A drag cannot start while another window holds the mouse.
    if (GetCapture() && GetCapture() != this)
        return FALSE;
    SetCapture();
    if (IsWindow())
        Widget()->grabKeyboard(); // Escape cancels the drag
    m_bTracking = true;
    m_bTrackResult = false;
    try {
        RunLoop("Dragging a torn-off bar");
    } catch (...) {
        // Gives back the mouse and keyboard and removes the outline before the exception goes on.
        EndTrackBar();
        throw;
    }
    if (m_bTracking)
        EndTrackBar(); // a drag nobody finished is cancelled
    return m_bTrackResult;
}

void COXPopupBarCtrl::MoveTrackBar(CPoint screen) {
    // Moves by the distance since the last event, so the outline keeps its place under the cursor:
    // from (100, 100) to (130, 90) it shifts by 30 and -10.
    m_rectTrack.OffsetRect(screen.x - m_ptTrackLast.x, screen.y - m_ptTrackLast.y);
    m_ptTrackLast = screen;
    if (m_pOutline)
        m_pOutline->setGeometry(ToQRect(m_rectTrack));
}

void COXPopupBarCtrl::EndTrackBar() {
    if (!m_bTracking)
        return;
    // Cleared first, because releasing the capture can call OnCaptureChanged, which would
    // otherwise come back in here.
    m_bTracking = false;
    delete m_pOutline.data();
    if (IsWindow())
        Widget()->releaseKeyboard();
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_pLoop)
        m_pLoop->quit();
}

} // namespace Velt::Graphics

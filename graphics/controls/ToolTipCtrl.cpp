#include "graphics/controls/ToolTipCtrl.h"

#include "graphics/controls/ControlDrawing.h"
#include "platform/gdi/QtConvert.h"
#include "platform/ui/PaintDC.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstring>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kPollTimer = 2;

bool IsSameOrChildOf(const CWnd* wnd, const CWnd* ancestor) {
    for (const CWnd* w = wnd; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

const char* const COXToolTipCtrl::m_szArrowSpace = "  ";

COXToolTipInfo& COXToolTipInfo::operator=(const OXTOOLINFO& info) {
    nFlags = info.uFlags;
    pWnd = info.hwnd;
    nIDTool = info.uId;
    rectBounds = info.rect;
    if (info.lpszText == LPSTR_TEXTCALLBACK) {
        nTextSource = -1;
        strText.clear();
    } else {
        nTextSource = 0;
        strText = info.lpszText ? info.lpszText : "";
    }
    nWidth = info.nWidth;
    clrTextColor = info.clrTextColor;
    clrBackColor = info.clrBackColor;
    lParam = info.lParam;
    return *this;
}

COXToolTipCtrl::COXToolTipCtrl()
    : m_LogFont(SystemToolTipFont()), m_nFormat(DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX) {
    m_font.CreateFontIndirect(&m_LogFont);
}

COXToolTipCtrl::~COXToolTipCtrl() {
    m_pCurrentToolTip = nullptr;
    m_arrTools.clear();
    if (IsWindow())
        DestroyWindow();
}

LOGFONT COXToolTipCtrl::SystemToolTipFont() {
    // The status-line font of the window theme.
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    SetFaceName(lf, "MS Shell Dlg");
    return lf;
}

QWidget* COXToolTipCtrl::CreateWidget(QWidget*) {
    auto* widget = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    return widget;
}

BOOL COXToolTipCtrl::Create(CWnd* parent) {
    m_pParentWnd = parent;
    if (!CreateEx(0, "", WS_POPUP, CRect(0, 0, 10, 10), parent))
        return FALSE;
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetFont(&m_font, FALSE);
    return TRUE;
}

CRect COXToolTipCtrl::ToOwnerClient(CWnd* wnd, const RECT* rect) const {
    CRect rc = rect ? CRect(*rect) : wnd->GetClientRect();
    if (m_pParentWnd && wnd != m_pParentWnd && wnd->IsWindow() && m_pParentWnd->IsWindow()) {
        wnd->ClientToScreen(&rc);
        m_pParentWnd->ScreenToClient(&rc);
    }
    return rc;
}

BOOL COXToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT_PTR id) {
    if (!wnd)
        return FALSE;
    OXTOOLINFO info;
    info.hwnd = wnd;
    info.uId = id;
    info.rect = ToOwnerClient(wnd, rect);
    info.lpszText = text;
    info.nWidth = m_nMaxWidth;
    info.clrTextColor = m_crTextColor;
    info.clrBackColor = m_crBackColor;
    auto tool = std::make_unique<COXToolTipInfo>();
    *tool = info;
    m_arrTools.push_back(std::move(tool));
    return TRUE;
}

COXToolTipInfo* COXToolTipCtrl::GetToolInfoPtr(CWnd* wnd, UINT_PTR id) const {
    for (const auto& tool : m_arrTools)
        if (tool->pWnd == wnd && tool->nIDTool == id)
            return tool.get();
    return nullptr;
}

void COXToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    COXToolTipInfo* tool = GetToolInfoPtr(wnd, id);
    if (!tool)
        return;
    if (tool == m_pCurrentToolTip)
        Pop();
    m_arrTools.erase(
        std::find_if(m_arrTools.begin(), m_arrTools.end(), [tool](const auto& t) { return t.get() == tool; }));
}

BOOL COXToolTipCtrl::UpdateToolRect(CWnd* wnd, const RECT* rect, UINT_PTR id) {
    COXToolTipInfo* tool = GetToolInfoPtr(wnd, id);
    if (!tool)
        return FALSE;
    if (tool == m_pCurrentToolTip)
        Pop();
    tool->rectBounds = ToOwnerClient(wnd, rect);
    return TRUE;
}

BOOL COXToolTipCtrl::GetToolInfo(OXTOOLINFO& info, CWnd* wnd, UINT_PTR id) const {
    const COXToolTipInfo* tool = GetToolInfoPtr(wnd, id);
    if (!tool)
        return FALSE;
    info.uFlags = tool->nFlags;
    info.hwnd = tool->pWnd;
    info.uId = tool->nIDTool;
    info.rect = tool->rectBounds;
    info.lpszText = tool->nTextSource == -1 ? LPSTR_TEXTCALLBACK : tool->strText.c_str();
    info.lParam = tool->lParam;
    info.nWidth = tool->nWidth;
    info.clrTextColor = tool->clrTextColor;
    info.clrBackColor = tool->clrBackColor;
    return TRUE;
}

void COXToolTipCtrl::SetToolInfo(const OXTOOLINFO* info) {
    if (!info)
        return;
    if (COXToolTipInfo* tool = GetToolInfoPtr(info->hwnd, info->uId))
        *tool = *info;
}

void COXToolTipCtrl::GetText(std::string& text, CWnd* wnd, UINT_PTR id) {
    if (COXToolTipInfo* tool = GetToolInfoPtr(wnd, id))
        text = DisplayText(GetTooltipText(tool));
}

int COXToolTipCtrl::SetMaxTipWidth(int width) {
    const int old = std::exchange(m_nMaxWidth, width);
    for (auto& tool : m_arrTools)
        if (tool->nWidth == old)
            tool->nWidth = width;
    return old;
}

void COXToolTipCtrl::SetTipBkColor(COLORREF colour) {
    const COLORREF old = std::exchange(m_crBackColor, colour);
    for (auto& tool : m_arrTools)
        if (tool->clrBackColor == old)
            tool->clrBackColor = colour;
}

void COXToolTipCtrl::SetTipTextColor(COLORREF colour) {
    const COLORREF old = std::exchange(m_crTextColor, colour);
    for (auto& tool : m_arrTools)
        if (tool->clrTextColor == old)
            tool->clrTextColor = colour;
}

void COXToolTipCtrl::SetDelayTime(int kind, int ms) {
    if (kind == TTDT_AUTOPOP)
        m_nDisplayDelay = ms;
    else if (kind == TTDT_INITIAL)
        m_nElapsedTime = ms;
}

int COXToolTipCtrl::GetDelayTime(int kind) const {
    return kind == TTDT_AUTOPOP ? m_nDisplayDelay : kind == TTDT_INITIAL ? m_nElapsedTime : 0;
}

BOOL COXToolTipCtrl::SetLogFont(const LOGFONT* lf, BOOL redraw) {
    if (!lf)
        return FALSE;
    m_LogFont = *lf;
    const LOGFONT sys = SystemToolTipFont();
    m_bUsingSystemFont = lf->lfWeight == sys.lfWeight && lf->lfItalic == sys.lfItalic && lf->lfHeight == sys.lfHeight &&
                         lf->lfCharSet == sys.lfCharSet && std::strcmp(lf->lfFaceName, sys.lfFaceName) == 0;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_LogFont);
    if (IsWindow()) {
        SetFont(&m_font, FALSE);
        if (redraw)
            Invalidate();
    }
    return TRUE;
}

void COXToolTipCtrl::Pop() {
    Hide();
    m_bTipCancelled = true;
    m_pCurrentToolTip = nullptr;
}

void COXToolTipCtrl::Hide() {
    if (IsWindow())
        ShowWindow(SW_HIDE);
    m_strShown.clear();
}

// ---- finding tools ----

BOOL COXToolTipCtrl::HitTest(CWnd* wnd, CPoint point, OXTOOLINFO* info) const {
    CWnd* w = wnd;
    for (std::size_t guard = 0; guard <= m_arrTools.size(); ++guard) {
        CWnd* descend = nullptr;
        for (const auto& tool : m_arrTools) {
            if (!tool->rectBounds.PtInRect(point))
                continue;
            if (tool->pWnd == w) {
                if (info)
                    GetToolInfo(*info, tool->pWnd, tool->nIDTool);
                return TRUE;
            }
            if (!descend && tool->pWnd && tool->pWnd != w && IsSameOrChildOf(tool->pWnd, w))
                descend = tool->pWnd;
        }
        if (!descend)
            return FALSE;
        w = descend;
    }
    return FALSE;
}

CWnd* COXToolTipCtrl::GetChildWindowFromPoint(CPoint screen) const {
    if (!m_pParentWnd || !m_pParentWnd->IsWindow())
        return nullptr;
    CWnd* under = WindowFromPoint(screen);
    if (under && IsSameOrChildOf(under, m_pParentWnd))
        return under;
    CRect owner;
    m_pParentWnd->GetWindowRect(&owner);
    return owner.PtInRect(screen) ? m_pParentWnd : nullptr;
}

COXToolTipInfo* COXToolTipCtrl::FindToolFromPoint(CPoint screen) const {
    CWnd* wnd = GetChildWindowFromPoint(screen);
    if (!wnd)
        return nullptr;
    CPoint client = screen;
    m_pParentWnd->ScreenToClient(&client);
    OXTOOLINFO info;
    if (!HitTest(wnd, client, &info) && !(wnd != m_pParentWnd && HitTest(m_pParentWnd, client, &info)))
        return nullptr;
    return GetToolInfoPtr(info.hwnd, info.uId);
}

bool COXToolTipCtrl::IsCursorInTool(COXToolTipInfo* tool) const {
    if (!tool || !m_pParentWnd)
        return false;
    CPoint cursor;
    GetCursorPos(&cursor);
    m_pParentWnd->ScreenToClient(&cursor);
    return HitTest(tool->pWnd, cursor, nullptr) != 0;
}

bool COXToolTipCtrl::IsCursorInToolTip() const {
    if (m_bTipCancelled || !IsWindowVisible())
        return false;
    CPoint cursor;
    GetCursorPos(&cursor);
    CRect rc;
    GetWindowRect(&rc);
    return rc.PtInRect(cursor) != 0;
}

// ---- relaying ----

void COXToolTipCtrl::RelayEvent(const MSG* msg) {
    if (!msg)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        COXToolTipInfo* tool = FindToolFromPoint(msg->pt);
        if (!tool) {
            // A tip with an extended part stays, so that the user can move onto it and click it.
            if (!(m_bHasExtendedText && !m_bTipCancelled))
                m_pCurrentToolTip = nullptr;
            return;
        }
        if (tool == m_pCurrentToolTip || IsCursorInToolTip())
            return;
        StartNewTool(tool);
        return;
    }
    case WM_LBUTTONDOWN:
        if (!IsCursorInToolTip())
            Pop();
        return;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        Pop();
        return;
    default:
        if (msg->message >= WM_KEYDOWN && msg->message <= 0x0109)
            Pop();
        return;
    }
}

void COXToolTipCtrl::StartNewTool(COXToolTipInfo* tool) {
    KillTimer(kInitialTimer);
    KillTimer(kPollTimer);
    Hide();
    m_bTipCancelled = false;
    m_pCurrentToolTip = tool;
    SetTimer(kInitialTimer, static_cast<UINT>(m_nElapsedTime));
}

void COXToolTipCtrl::OnTimer(UINT_PTR id) {
    if (!m_pCurrentToolTip || m_bTipCancelled) {
        KillTimer(id);
        Hide();
        return;
    }
    if (id == kInitialTimer) {
        KillTimer(kInitialTimer);
        if (!IsCursorInTool(m_pCurrentToolTip)) {
            m_pCurrentToolTip = nullptr;
            return;
        }
        CPoint cursor;
        GetCursorPos(&cursor);
        DisplayToolTip(cursor + m_ptOffset, false);
        m_nDisplayTime = 0;
        SetTimer(kPollTimer, static_cast<UINT>(m_nCheckInterval));
    } else if (id == kPollTimer) {
        m_nDisplayTime += m_nCheckInterval;
        CPoint cursor;
        GetCursorPos(&cursor);
        COXToolTipInfo* under = FindToolFromPoint(cursor);
        const bool onTool = IsCursorInTool(m_pCurrentToolTip) && m_nDisplayTime < m_nDisplayDelay;
        if ((under && under != m_pCurrentToolTip) || (!onTool && !IsCursorInToolTip())) {
            KillTimer(kPollTimer);
            Hide();
        }
    }
}

// ---- texts and display ----

std::string COXToolTipCtrl::GetTooltipText(COXToolTipInfo* tool) {
    if (tool->nTextSource != -1)
        return tool->strText;
    CWnd* owner = m_pParentWnd;
    if (!owner)
        return {};
    NMTTDISPINFO info;
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = tool->pWnd ? tool->pWnd->GetDlgCtrlID() : 0;
    info.hdr.code = TTN_NEEDTEXT;
    owner->SendMessage(WM_NOTIFY, tool->nIDTool, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText)
        return info.lpszText;
    info.szText[sizeof info.szText - 1] = '\0';
    return info.szText;
}

std::string COXToolTipCtrl::DisplayText(const std::string& text) const {
    if (text.find('\r') == std::string::npos)
        return text;
    return m_bExpanded ? m_szArrowSpace + TextField(text, 1, '\r') : TextField(text, 0, '\r') + m_szArrowSpace;
}

CRect COXToolTipCtrl::GetBoundsRect(const std::string& text, int width) const {
    CImageDC dc(1, 1);
    CFont font;
    font.CreateFontIndirect(&m_LogFont);
    dc.SelectObject(&font);
    if (width == 0) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            width = std::max(width, static_cast<int>(dc.GetTextExtent(line + m_szArrowSpace).cx));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    CRect rc(0, 0, width, 0);
    dc.DrawText(text, &rc, m_nFormat | DT_CALCRECT);
    rc.right = rc.left + std::max(static_cast<int>(rc.Width()), width) + m_rectMargin.left + m_rectMargin.right;
    rc.bottom += m_rectMargin.top + m_rectMargin.bottom;
    return rc;
}

CRect COXToolTipCtrl::CalculateInfoBoxRect(CPoint point, COXToolTipInfo* tool, CRect bounds) const {
    CRect rc = bounds;
    rc.OffsetRect(point.x - rc.left, point.y - rc.top);
    const QScreen* screen = QGuiApplication::screenAt(ToQPoint(point));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const CRect monitor = screen ? FromQRect(screen->geometry()) : CRect(0, 0, 1 << 15, 1 << 15);
    if (rc.right > monitor.right)
        rc.OffsetRect(monitor.right - rc.right, 0);
    if (rc.left < monitor.left)
        rc.OffsetRect(monitor.left - rc.left, 0);
    if (rc.bottom > monitor.bottom && tool && tool->pWnd && tool->pWnd->IsWindow()) {
        CRect toolWindow;
        tool->pWnd->GetWindowRect(&toolWindow);
        rc.OffsetRect(0, toolWindow.top - rc.bottom);
    }
    return rc;
}

void COXToolTipCtrl::DisplayToolTip(CPoint point, bool expanded) {
    if (!m_bActive || !m_pCurrentToolTip || !IsWindow())
        return;
    m_bExpanded = expanded;
    const std::string text = GetTooltipText(m_pCurrentToolTip);
    m_bHasExtendedText = text.find('\r') != std::string::npos;
    const std::string shown = DisplayText(text);
    if (shown.empty())
        return;
    const CRect size = GetBoundsRect(shown, m_pCurrentToolTip->nWidth);
    const CRect place = CalculateInfoBoxRect(point, m_pCurrentToolTip, size);
    ShowWindow(SW_HIDE);
    m_strShown = shown;
    SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    Invalidate();
    ShowWindow(SW_SHOWNA);
}

void COXToolTipCtrl::OnLButtonDown(UINT, CPoint) {
    if (!m_pCurrentToolTip || m_bTipCancelled || !m_bHasExtendedText)
        return;
    CRect rc;
    GetWindowRect(&rc);
    DisplayToolTip(rc.TopLeft(), !m_bExpanded);
}

void COXToolTipCtrl::OnDestroy() {
    KillTimer(kInitialTimer);
    KillTimer(kPollTimer);
}

void COXToolTipCtrl::OnPaint() {
    CPaintDC dc(this);
    if (!m_pCurrentToolTip || m_strShown.empty())
        return;
    const CRect client = GetClientRect();
    const COLORREF back = m_pCurrentToolTip->clrBackColor == kSystemTipColour ? GetSysColor(COLOR_INFOBK)
                                                                              : m_pCurrentToolTip->clrBackColor;
    const COLORREF text = m_pCurrentToolTip->clrTextColor == kSystemTipColour ? GetSysColor(COLOR_INFOTEXT)
                                                                              : m_pCurrentToolTip->clrTextColor;
    dc.FillSolidRect(&client, back);
    CBrush black(RGB(0, 0, 0));
    dc.FrameRect(&client, &black);
    dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    CRect area(client.left + m_rectMargin.left, client.top + m_rectMargin.top, client.right - m_rectMargin.right,
               client.bottom - m_rectMargin.bottom);
    dc.DrawText(m_strShown, &area, m_nFormat);
    if (!m_bHasExtendedText)
        return;
    // The arrow sits in the two blanks kept for it on the first line.
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    const CSize space = dc.GetTextExtent(m_szArrowSpace);
    int h = space.cy;
    if (h % 2)
        --h;
    const int w = space.cx;
    const int a = tm.tmAveCharWidth / 2;
    const int g = std::max(tm.tmDescent, tm.tmInternalLeading + tm.tmExternalLeading);
    const int t = area.top;
    POINT arrow[3];
    if (!m_bExpanded) {
        const int x = area.right - w + a;
        arrow[0] = {x, t + g};
        arrow[1] = {x, t + h - g};
        arrow[2] = {area.right, t + h / 2};
    } else {
        const int x = area.left + w - a;
        arrow[0] = {x, t + g};
        arrow[1] = {x, t + h - g};
        arrow[2] = {area.left, t + h / 2};
    }
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush fill(RGB(0, 0, 0));
    dc.SelectObject(&pen);
    dc.SelectObject(&fill);
    dc.Polygon(arrow, 3);
}

} // namespace Velt::Graphics

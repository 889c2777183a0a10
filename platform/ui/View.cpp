#include "platform/ui/View.h"

#include "platform/ui/PaintDC.h"

#include <QScrollBar>
#include <algorithm>

namespace Velt::Platform {

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_iMapMode = mapMode;
    m_Total = total;
    m_Page = page;
    m_Line = line;
    const CSize pageDefault(m_Total.cx / 10, m_Total.cy / 10);
    m_LineDefault = CSize(std::max(1, pageDefault.cx / 10), std::max(1, pageDefault.cy / 10));
    UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const {
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

void CScrollView::ScrollToPosition(POINT position) {
    const CPoint old = GetScrollPosition();
    SetScrollPos(SB_HORZ, position.x);
    SetScrollPos(SB_VERT, position.y);
    if (GetScrollPosition() != old)
        Invalidate();
}

void CScrollView::OnPrepareDC(CDC* dc) {
    dc->SetMapMode(m_iMapMode);
    const CPoint pos = GetScrollPosition();
    dc->SetViewportOrg(-pos.x, -pos.y);
}

void CScrollView::UpdateBars() {
    if (!IsWindow())
        return;
    // The bars show only when the content is larger than the window.
    const QSize size = Widget()->size();
    const bool needH = m_Total.cx > size.width();
    const bool needV = m_Total.cy > size.height();
    ShowScrollBar(SB_HORZ, needH);
    ShowScrollBar(SB_VERT, needV);
    const CRect client = GetClientRect();
    for (int bar : {SB_HORZ, SB_VERT}) {
        const int total = bar == SB_HORZ ? m_Total.cx : m_Total.cy;
        const int page = bar == SB_HORZ ? client.Width() : client.Height();
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        info.nMax = std::max(total - 1, 0);
        info.nPage = static_cast<UINT>(std::max(std::min(page, total), 0));
        SetScrollInfo(bar, &info);
        if (QScrollBar* scroll = WindowScrollBar(bar))
            scroll->setSingleStep(std::max(1, bar == SB_HORZ ? m_LineDefault.cx : m_LineDefault.cy));
    }
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollView::Scroll(int bar, UINT code, UINT pos) {
    const CRect client = GetClientRect();
    const bool horizontal = bar == SB_HORZ;
    const int line =
        horizontal ? (m_Line.cx ? m_Line.cx : m_LineDefault.cx) : (m_Line.cy ? m_Line.cy : m_LineDefault.cy);
    const int page = horizontal ? (m_Page.cx ? m_Page.cx : client.Width()) : (m_Page.cy ? m_Page.cy : client.Height());
    int target = GetScrollPos(bar);
    switch (code) {
    case SB_LINEUP:
        target -= std::max(line, 1);
        break;
    case SB_LINEDOWN:
        target += std::max(line, 1);
        break;
    case SB_PAGEUP:
        target -= std::max(page, 1);
        break;
    case SB_PAGEDOWN:
        target += std::max(page, 1);
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM:
        target = GetScrollLimit(bar);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        target = static_cast<int>(pos);
        break;
    default:
        return;
    }
    CPoint position = GetScrollPosition();
    (horizontal ? position.x : position.y) = std::clamp(target, 0, GetScrollLimit(bar));
    ScrollToPosition(position);
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    if (bar)
        return; // a scroll-bar control of the view's own
    Scroll(SB_HORZ, code, pos);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    if (bar)
        return;
    Scroll(SB_VERT, code, pos);
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
    const int lines = -delta / 120 * 3;
    if (lines == 0 || m_Total.cy <= GetClientRect().Height())
        return FALSE;
    for (int i = 0; i < std::abs(lines); ++i)
        Scroll(SB_VERT, lines > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return TRUE;
}

bool CFormView::Create(const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CScrollView::Create(windowName, style, rect, parent, id))
        return false;
    SetBackgroundColour(GetSysColor(COLOR_BTNFACE));
    BuildForm();
    return true;
}

} // namespace Velt::Platform

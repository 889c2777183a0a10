#include "graphics/controls/TextProgressCtrl.h"

#include "platform/ui/PaintDC.h"

#include <QWidget>
#include <algorithm>
#include <cstring>

namespace Velt::Graphics {

using namespace Velt::Platform;

CTextProgressCtrl::CTextProgressCtrl()
    : m_foreColour(GetSysColor(COLOR_HIGHLIGHT)), m_bkColour(GetSysColor(COLOR_WINDOW)),
      m_textForeColour(GetSysColor(COLOR_HIGHLIGHT)), m_textBkColour(GetSysColor(COLOR_WINDOW)) {}

QWidget* CTextProgressCtrl::CreateWidget(QWidget* parent) {
    return new QWidget(parent);
}

void CTextProgressCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
}

int CTextProgressCtrl::SetPos(int pos) {
    if (!IsWindow())
        return -1;
    const int previous = m_nPosition;
    m_nPosition = pos;
    if (m_nLower == m_nUpper)
        return previous; // no bar width is defined for an empty range
    const CRect rc = GetClientRect();
    const int width =
        static_cast<int>(static_cast<double>(m_nPosition - m_nLower) / (m_nUpper - m_nLower) * rc.Width());
    if (width != m_nLastBarWidth) {
        m_nLastBarWidth = width;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return previous;
}

int CTextProgressCtrl::SetStep(int step) {
    return std::exchange(m_nStep, step);
}

void CTextProgressCtrl::SetShowText(BOOL show) {
    const bool value = show != 0;
    if (IsWindow() && value != m_bTextShown)
        Invalidate();
    m_bTextShown = value;
}

void CTextProgressCtrl::SetWindowText(const std::string& text) {
    if (text != m_customText) {
        m_customText = text;
        if (IsWindow())
            Invalidate();
    }
}

int CTextProgressCtrl::GetWindowText(char* buffer, int size) const {
    if (!buffer || size <= 0)
        return 0;
    const int count = std::min(static_cast<int>(m_customText.size()), size - 1);
    std::memcpy(buffer, m_customText.data(), static_cast<std::size_t>(count));
    buffer[count] = 0;
    return count;
}

std::string CTextProgressCtrl::DisplayText() const {
    if (!m_customText.empty())
        return m_customText;
    if (m_nLower >= m_nUpper)
        return {};
    const double fraction = static_cast<double>(m_nPosition - m_nLower) / (m_nUpper - m_nLower);
    return std::to_string(static_cast<int>(fraction * 100.0)) + "%";
}

BOOL CTextProgressCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CTextProgressCtrl::OnSize(UINT type, int cx, int cy) {
    CProgressCtrl::OnSize(type, cx, cy);
    m_nLastBarWidth = -1;
}

void CTextProgressCtrl::OnPaint() {
    CPaintDC paintDC(this);
    if (m_nLower >= m_nUpper)
        return;
    const double fraction = static_cast<double>(m_nPosition - m_nLower) / (m_nUpper - m_nLower);
    CMemDC dc(&paintDC);
    if (GetFont())
        dc.SelectObject(GetFont());
    const CRect client = GetClientRect();
    const int edge = client.left + static_cast<int>(client.Width() * fraction);
    const CRect done(client.left, client.top, edge, client.bottom);
    const CRect rest(edge, client.top, client.right, client.bottom);
    if (!done.IsRectEmpty())
        dc.FillSolidRect(&done, m_foreColour);
    if (!rest.IsRectEmpty())
        dc.FillSolidRect(&rest, m_bkColour);
    if (!m_bTextShown)
        return;
    const std::string text = DisplayText();
    dc.SetBkMode(TRANSPARENT);
    // The same text twice, each clipped to one part (clip rectangles in logical units: the buffer's origin is the
    // painted area's corner).
    CRect all = client;
    int saved = dc.SaveDC();
    dc.IntersectClipRect(&done);
    dc.SetTextColor(m_textBkColour);
    dc.DrawText(text, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.RestoreDC(saved);
    saved = dc.SaveDC();
    dc.IntersectClipRect(&rest);
    dc.SetTextColor(m_textForeColour);
    dc.DrawText(text, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.RestoreDC(saved);
}

} // namespace Velt::Graphics

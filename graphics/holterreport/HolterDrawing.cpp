#include "graphics/holterreport/HolterDrawing.h"

#include "graphics/report/DrawingPrimitives.h"

#include <algorithm>

namespace Velt::Graphics::HolterDrawing {

using namespace Velt::Platform;

CDrawScope::CDrawScope(CDC* dc)
    : m_pDC(dc), m_pOldPen(dc->GetCurrentPen()), m_pOldBrush(dc->GetCurrentBrush()), m_pOldFont(dc->GetCurrentFont()),
      m_OldText(dc->GetTextColor()), m_nOldAlign(dc->GetTextAlign()), m_nOldBkMode(dc->GetBkMode()) {}

CDrawScope::~CDrawScope() {
    m_pDC->SetBkMode(m_nOldBkMode);
    m_pDC->SetTextAlign(m_nOldAlign);
    m_pDC->SetTextColor(m_OldText);
    if (!m_pDC->SelectObject(m_pOldPen))
        m_pDC->SelectStockObject(BLACK_PEN);
    if (!m_pDC->SelectObject(m_pOldBrush))
        m_pDC->SelectStockObject(WHITE_BRUSH);
    if (!m_pDC->SelectObject(m_pOldFont))
        m_pDC->SelectStockObject(SYSTEM_FONT);
}

void CDrawScope::Pen(int style, int width, COLORREF colour) {
    auto pen = std::make_unique<CPen>(style, width, colour);
    m_pDC->SelectObject(pen.get());
    m_Objects.push_back(std::move(pen));
}

void CDrawScope::Brush(COLORREF colour) {
    auto brush = std::make_unique<CBrush>(colour);
    m_pDC->SelectObject(brush.get());
    m_Objects.push_back(std::move(brush));
}

void CDrawScope::Font(double millimetres, float s, int weight) {
    FontUnits(Mm(millimetres, s), weight);
}

void CDrawScope::FontUnits(int height, int weight) {
    auto font = std::make_unique<CFont>();
    const LOGFONT lf = SystemFontWith(std::max(1, height), weight, "Arial");
    font->CreateFontIndirect(&lf);
    m_pDC->SelectObject(font.get());
    m_Objects.push_back(std::move(font));
}

} // namespace Velt::Graphics::HolterDrawing

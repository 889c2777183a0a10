#pragma once
// What the Holter report's drawing steps share: millimetres at the page scale and a scope that puts back the pen,
// brush, font, text colour, alignment and background mode it found in the device context.

#include "platform/gdi/DC.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics::HolterDrawing {

inline constexpr Velt::Platform::COLORREF kBlack = Velt::Platform::RGB(0, 0, 0);
inline constexpr Velt::Platform::COLORREF kWhite = Velt::Platform::RGB(255, 255, 255);

// Whole device units of a length in millimetres at s units per millimetre (truncated).
inline int Mm(double millimetres, float s) {
    return static_cast<int>(millimetres * s);
}

class CDrawScope {
public:
    explicit CDrawScope(Velt::Platform::CDC* dc);
    ~CDrawScope();
    CDrawScope(const CDrawScope&) = delete;
    CDrawScope& operator=(const CDrawScope&) = delete;

    // Selects a pen, a brush or an "Arial" font owned by the scope (fonts: cell height in millimetres).
    void Pen(int style, int width, Velt::Platform::COLORREF colour);
    void Brush(Velt::Platform::COLORREF colour);
    void Font(double millimetres, float s, int weight);
    void FontUnits(int height, int weight);

private:
    Velt::Platform::CDC* m_pDC;
    Velt::Platform::CPen* m_pOldPen;
    Velt::Platform::CBrush* m_pOldBrush;
    Velt::Platform::CFont* m_pOldFont;
    Velt::Platform::COLORREF m_OldText;
    Velt::Platform::UINT m_nOldAlign;
    int m_nOldBkMode;
    // Replaced objects stay alive until the scope ends: the context may still point at them.
    std::vector<std::unique_ptr<Velt::Platform::CGdiObject>> m_Objects;
};

} // namespace Velt::Graphics::HolterDrawing

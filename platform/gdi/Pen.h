#pragma once
// A pen: style (solid, dashed, dotted, none, inside-frame), width, colour, and for geometric pens the end cap and
// join. Cosmetic pens are one pixel wide whatever the mapping; a cosmetic pen wider than one pixel, as the drawing
// code creates with a plain style and width, has round ends.

#include "platform/gdi/Colour.h"
#include "platform/gdi/GdiConstants.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rect.h"

namespace Velt::Platform {

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

struct LOGBRUSH;

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }

    bool CreatePen(int style, int width, COLORREF colour);
    // Extended form: PS_GEOMETRIC with end cap and join bits, coloured by the brush's colour.
    bool CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    bool CreatePenIndirect(const LOGPEN* pen) {
        return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
    }
    int GetLogPen(LOGPEN* pen) const;

    UINT Style() const { return m_Style; }
    int Width() const { return m_iWidth; }
    COLORREF Colour() const { return m_Colour; }

    // A stock pen (WHITE_PEN, BLACK_PEN, NULL_PEN, DC_PEN), shared by the whole program.
    static CPen* FromStock(int stock);

private:
    UINT m_Style = PS_SOLID;
    int m_iWidth = 1;
    COLORREF m_Colour = 0;
};

} // namespace Velt::Platform

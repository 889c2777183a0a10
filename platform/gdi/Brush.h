#pragma once
// A brush: solid colour, hatch (drawn in the brush colour over the background colour when the background mode is
// opaque), pattern from a bitmap, or hollow.

#include "platform/gdi/Colour.h"
#include "platform/gdi/GdiConstants.h"
#include "platform/gdi/GdiObject.h"

#include <QImage>

namespace Velt::Platform {

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    std::uintptr_t lbHatch = 0;
};

class CBitmap;

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }

    bool CreateSolidBrush(COLORREF colour);
    bool CreateHatchBrush(int hatch, COLORREF colour);
    bool CreatePatternBrush(const CBitmap* bitmap);
    bool CreateBrushIndirect(const LOGBRUSH* brush);
    bool CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
    int GetLogBrush(LOGBRUSH* brush) const;

    UINT Style() const { return m_Style; }
    COLORREF Colour() const { return m_Colour; }
    int Hatch() const { return m_iHatch; }
    const QImage& Pattern() const { return m_Pattern; }

    // A stock brush (WHITE_BRUSH ... NULL_BRUSH, DC_BRUSH), shared by the whole program.
    static CBrush* FromStock(int stock);

protected:
    void OnDelete() override { m_Pattern = QImage(); }

private:
    UINT m_Style = BS_SOLID;
    COLORREF m_Colour = 0;
    int m_iHatch = 0;
    QImage m_Pattern;
};

} // namespace Velt::Platform

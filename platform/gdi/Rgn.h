#pragma once
// A region over QRegion: rectangles, round rectangles, ellipses and polygons (alternate or winding fill), set
// operations, hit tests and offsets. Coordinates are device pixels; right and bottom edges are exclusive.

#include "platform/gdi/GdiConstants.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rect.h"

#include <QRegion>

namespace Velt::Platform {

class CRgn : public CGdiObject {
public:
    CRgn() = default;

    bool CreateRectRgn(int l, int t, int r, int b);
    bool CreateRectRgnIndirect(const RECT* r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
    bool CreateEllipticRgn(int l, int t, int r, int b);
    bool CreateEllipticRgnIndirect(const RECT* r) { return CreateEllipticRgn(r->left, r->top, r->right, r->bottom); }
    bool CreateRoundRectRgn(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight);
    bool CreatePolygonRgn(const POINT* points, int count, int fillMode);
    bool CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode);
    void SetRectRgn(int l, int t, int r, int b);
    void SetRectRgn(const RECT* r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }

    // this = a op b (a or b may be this); returns the kind of the result, ERROR when an operand is not created.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    bool EqualRgn(const CRgn* other) const;
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(const POINT& p) { return OffsetRgn(p.x, p.y); }
    bool PtInRegion(int x, int y) const;
    bool PtInRegion(const POINT& p) const { return PtInRegion(p.x, p.y); }
    bool RectInRegion(const RECT* r) const;
    int GetRgnBox(RECT* r) const;

    const QRegion& Region() const { return m_Region; }
    void SetRegion(const QRegion& region);
    int Kind() const;

protected:
    void OnDelete() override { m_Region = QRegion(); }

private:
    QRegion m_Region;
};

} // namespace Velt::Platform

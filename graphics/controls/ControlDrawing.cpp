/*
 * Holds drawing and text helpers that work on what the caller passes in and keep no state between
 * calls. Those that paint leave the caller's pen, brush and font selections as they found them.
 */
#include "graphics/controls/ControlDrawing.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Wnd.h"

#include <QColor>
#include <QFontInfo>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

// Skips one delimiter per field, then cuts up to the next one or the end. In "a;b;;c", field 1 is
// "b", field 2 is empty because two delimiters meet, and field 4 is empty because the text runs
// out.
std::string TextField(const std::string& text, int field, char delimiter) {
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        const std::size_t next = text.find(delimiter, start);
        if (next == std::string::npos)
            return {};
        start = next + 1;
    }
    const std::size_t end = text.find(delimiter, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

LOGFONT WindowLogFont(const CWnd& wnd) {
    LOGFONT lf;
    if (const CFont* own = wnd.GetFont(); own && own->GetSafeHandle()) {
        own->GetLogFont(&lf);
        return lf;
    }
    // Without a font of its own the window is described by its widget's font. QFontInfo gives the
    // pixel size in use even when the font was set in points.
    const QFont font = wnd.Widget() ? wnd.Widget()->font() : QFont();
    const QFontInfo info(font);
    // A negative lfHeight asks for character height instead of cell height; the minimum of 1
    // avoids 0, which would mean a default size.
    lf.lfHeight = -std::max(info.pixelSize(), 1);
    lf.lfWeight = std::clamp(static_cast<int>(font.weight()), 100, 900);
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    SetFaceName(lf, info.family().toStdString());
    return lf;
}

COLORREF ColorAdjustLuma(COLORREF colour, int n, BOOL) {
    QColor c = ToQColor(colour).toHsl();
    // Integer arithmetic cuts the step towards zero: n = -333 gives -84, so lightness 128 becomes
    // 44, while n = 500 adds 127 and reaches 255.
    const int lightness = std::clamp(c.lightness() + n * 255 / 1000, 0, 255);
    c.setHsl(c.hslHue(), c.hslSaturation(), lightness);
    return FromQColor(c.toRgb());
}

void DrawEmbossed(CDC& dc, CPoint at, CSize size, const std::function<void(CDC& picture)>& paint) {
    if (size.cx <= 0 || size.cy <= 0)
        return;
    QImage shape(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        CDC picture;
        picture.AttachImage(&shape);
        picture.SetBkMode(TRANSPARENT);
        picture.SetTextColor(RGB(0, 0, 0));
        if (CFont* font = dc.GetCurrentFont())
            picture.SelectObject(font);
        paint(picture);
        // Painting on the image has to end before its pixels are read below.
        picture.DeleteDC();
    }
    const auto tinted = [&shape](COLORREF colour) {
        QImage tint(shape.size(), QImage::Format_ARGB32);
        const QRgb rgb = ToQColor(colour).rgb() & 0x00FFFFFF;
        // Only coverage counts, not colour: alpha 128 and up turns opaque in the tint, anything
        // less vanishes, so smoothed edges become hard ones.
        for (int y = 0; y < shape.height(); ++y)
            for (int x = 0; x < shape.width(); ++x)
                tint.setPixel(x, y, qAlpha(shape.pixel(x, y)) >= 128 ? (0xFF000000 | rgb) : 0);
        return tint;
    };
    QPainter* painter = dc.Painter();
    if (!painter)
        return;
    painter->drawImage(QPoint(at.x + 1, at.y + 1), tinted(GetSysColor(COLOR_BTNHIGHLIGHT)));
    painter->drawImage(QPoint(at.x, at.y), tinted(GetSysColor(COLOR_BTNSHADOW)));
}

int ArrowGlyphWidth() {
    return GetSystemMetrics(SM_CYMENUCHECK) - 4;
}

void DrawArrowGlyph(CDC& dc, const CRect& rect, bool pointsRight, COLORREF colour) {
    const CPoint c((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // For a glyph width of 11 this gives s = 4, and the downward triangle runs from 4 left to 4
    // right of the centre, and from 2 above to 3 below it.
    const int s = std::max(2, ArrowGlyphWidth() / 2 - 1);
    POINT points[3];
    if (pointsRight) {
        points[0] = {c.x - s / 2, c.y - s};
        points[1] = {c.x - s / 2, c.y + s};
        points[2] = {c.x + s / 2 + 1, c.y};
    } else {
        points[0] = {c.x - s, c.y - s / 2};
        points[1] = {c.x + s, c.y - s / 2};
        points[2] = {c.x, c.y + s / 2 + 1};
    }
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    const int saved = dc.SaveDC();
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Polygon(points, 3);
    // Puts the old pen and brush back before the local ones are destroyed.
    dc.RestoreDC(saved);
}

} // namespace Velt::Graphics

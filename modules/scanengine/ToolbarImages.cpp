#include "modules/scanengine/ToolbarImages.h"

#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"

namespace Velt::ScanEngine {

using namespace Velt::Platform;

namespace {

struct SPalette {
    COLORREF dayMark;
    COLORREF trace;
    COLORREF frame;
};

constexpr SPalette kNormal{RGB(40, 90, 200), RGB(0, 150, 60), RGB(64, 64, 64)};
constexpr SPalette kDisabled{RGB(160, 160, 160), RGB(128, 128, 128), RGB(160, 160, 160)};

void DrawMultidayImage(CDC& dc, const SPalette& colours) {
    constexpr int n = kToolbarImageSize;
    // Three days side by side under a frame, each with its mark on top.
    CBrush frame(colours.frame);
    const CRect outline(0, 2, n, n - 1);
    dc.FrameRect(&outline, &frame);
    for (int day = 0; day < 3; ++day)
        dc.FillSolidRect(1 + day * 5, 3, 4, 2, colours.dayMark);
    // One heart beat per day on the trace.
    CPen pen(PS_SOLID, 1, colours.trace);
    CPen* old = dc.SelectObject(&pen);
    const POINT trace[] = {{1, 10}, {2, 10},  {3, 7},   {4, 13},  {5, 10}, {6, 10},  {7, 10}, {8, 7},
                           {9, 13}, {10, 10}, {11, 10}, {12, 10}, {13, 7}, {14, 13}, {15, 10}};
    dc.Polyline(trace, static_cast<int>(std::size(trace)));
    dc.SelectObject(old);
}

} // namespace

void MapColour(QImage& image, COLORREF from, COLORREF to) {
    const QRgb source = qRgb(GetRValue(from), GetGValue(from), GetBValue(from));
    const QRgb target = qRgb(GetRValue(to), GetGValue(to), GetBValue(to));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (source & 0xFFFFFF))
                image.setPixel(x, y, target);
}

bool LoadToolbarBitmap(unsigned id, CBitmap& bitmap) {
    if (id != IDB_MULTIDAY && id != IDB_MULTIDAY_DISABLED)
        return false;
    QImage image(kToolbarImageSize, kToolbarImageSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        CDC dc;
        dc.AttachImage(&image);
        DrawMultidayImage(dc, id == IDB_MULTIDAY ? kNormal : kDisabled);
        dc.DeleteDC();
    }
    MapColour(image, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE));
    bitmap.DeleteObject();
    return bitmap.Attach(image);
}

} // namespace Velt::ScanEngine

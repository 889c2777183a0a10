/*
 * Draws the small graphics of the report on a device context: the ruler, the pulse, the arrow, the
 * callout box and the marker, plus the translucent shading they share. Most routines work out a
 * few whole-pixel positions first, then select a local pen, brush or font and stroke with it. The
 * previous object is selected back before the local one is destroyed, so the context is not left
 * holding a dead object. The pulse and the callout box describe their shape once as a region,
 * which is framed and then handed to ShadeRgn. CalcLine draws nothing and only does arithmetic.
 */
#include "graphics/report/DrawingPrimitives.h"

#include "model/Rounding.h"
#include "vcore/VeltColorref.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Velt::Graphics {

using namespace Velt::Platform;
using Velt::Core::SmoothColor;

namespace {

// A size given as pixels (>= 0) or, negative, as that many percent of a reference length.
int PixelsOrPercent(int value, int reference) {
    // The percentage is cut towards zero: -20 with a reference of 50 gives 10.
    return value >= 0 ? value : static_cast<int>(reference / 100.0 * std::abs(value));
}

// The ruler's body colours: a blue-grey border and a light-blue vertical gradient with a lighter line under the top.
constexpr COLORREF kRulerBorder = RGB(127, 157, 185);
constexpr COLORREF kRulerLight = RGB(234, 234, 255);
constexpr COLORREF kRulerDark = RGB(155, 155, 255);

// A share of 0 gives a and a share of 1 gives b. The channels are subtracted as ints, so one that
// falls from a to b works as well as one that rises.
COLORREF Mix(COLORREF a, COLORREF b, double share) {
    auto channel = [share](int x, int y) { return AddHalfAndTruncateToInt(x + (y - x) * share); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

// Painted in rows of solid colour; the context's background colour (which a solid fill sets) is given back.
void PaintRulerBody(CDC* dc, const CRect& rect) {
    const COLORREF background = dc->GetBkColor();
    const int height = rect.Height();
    for (int row = 0; row < height; ++row) {
        COLORREF colour = kRulerBorder;
        if (row == 1)
            colour = RGB(250, 250, 255);
        else if (row > 1 && row < height - 1)
            colour = Mix(kRulerLight, kRulerDark, height > 4 ? double(row - 2) / double(height - 4) : 0.0);
        dc->FillSolidRect(rect.left, rect.top + row, rect.Width(), 1, colour);
    }
    // The sides come last because the rows above span the full width and would paint over them.
    dc->FillSolidRect(rect.left, rect.top, 1, height, kRulerBorder);
    dc->FillSolidRect(rect.right - 1, rect.top, 1, height, kRulerBorder);
    dc->SetBkColor(background);
}

} // namespace

LOGFONT SystemFontWith(int height, int weight, const std::string& face) {
    LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
    lf.lfHeight = height;
    // A width of 0 lets the font mapper choose the width that suits the height and face, instead
    // of keeping the system font's own.
    lf.lfWidth = 0;
    lf.lfWeight = weight;
    SetFaceName(lf, face);
    return lf;
}

// Works on a copy: the box is copied to a bitmap, the region is filled there in solid colour, and
// the whole box is blended back. Outside the region the copy equals the target, so blending leaves
// those pixels unchanged.
void ShadeRgn(CDC* dc, CRgn& region, COLORREF colour, unsigned opacity) {
    if (!dc || !dc->IsAttached())
        return;
    CRect box;
    if (region.GetRgnBox(&box) == NULLREGION || box.IsRectEmpty())
        return;
    // Only the region's box is buffered (the target's coordinates kept through the window origin), so that a
    // region on a 600-dpi page does not need a bitmap of the whole page.
    CRect device = box;
    dc->LPtoDP(static_cast<RECT*>(device));
    // Where the context's y axis points up, the converted rectangle comes out with its bottom
    // above its top, and the bitmap's height would be negative.
    device.NormalizeRect();
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    // Made compatible with the target and not with the memory context, which starts out with a
    // monochrome bitmap. The lower bound of 1 covers a box that shrinks to nothing in device
    // pixels.
    bitmap.CreateCompatibleBitmap(dc, std::max(device.Width(), 1), std::max(device.Height(), 1));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // The mapping mode goes first, since the extents only take effect in a mode that allows them.
    // The same scale with the origin at the box's corner puts that corner on the bitmap's first
    // pixel, so the box's logical coordinates serve both contexts below.
    memory.SetMapMode(dc->GetMapMode());
    memory.SetWindowExt(dc->GetWindowExt());
    memory.SetViewportExt(dc->GetViewportExt());
    memory.SetWindowOrg(box.left, box.top);
    memory.BitBlt(box.left, box.top, box.Width(), box.Height(), dc, box.left, box.top, SRCCOPY);
    CBrush brush(colour);
    memory.FillRgn(&region, &brush);
    BLENDFUNCTION blend;
    // Limited before the cast, because a byte would wrap: 300 would become 44.
    blend.SourceConstantAlpha = static_cast<BYTE>(std::min(opacity, 255u));
    dc->AlphaBlend(box.left, box.top, box.Width(), box.Height(), &memory, box.left, box.top, box.Width(), box.Height(),
                   blend);
    // The bitmap is taken out of the context before both go away.
    memory.SelectObject(oldBitmap);
    memory.DeleteDC();
}

void ShadeRect(CDC* dc, CRect& rect, COLORREF colour, unsigned opacity) {
    CRgn region;
    region.CreateRectRgnIndirect(&rect);
    ShadeRgn(dc, region, colour, opacity);
}

int CalcLine(CPoint p1, CPoint p2, double* slope, double* intercept, long* x, long* y, bool solveX) {
    // Handled apart because the slope would divide by zero; the slope and intercept stored here
    // are only placeholders.
    if (p1.x == p2.x) {
        if (slope)
            *slope = 0.0;
        if (intercept)
            *intercept = p1.y;
        if (x && y && solveX)
            *x = p1.x;
        return 1;
    }
    const double m = double(p2.y - p1.y) / double(p2.x - p1.x);
    const double b = p1.y - m * p1.x;
    if (slope)
        *slope = m;
    if (intercept)
        *intercept = b;
    // Both pointers are needed even though one value is solved, as the other is the input. For
    // (0,0) to (10,5) the slope is 0.5 and the intercept 0, so y = 3 solves to x = 6 and x = 4 to
    // y = 2.
    if (x && y) {
        if (solveX) {
            // A horizontal line has no x for another y; it keeps the first point's x.
            *x = m == 0.0 ? p1.x : static_cast<long>(AddHalfAndTruncate(static_cast<float>(*y - b) / m));
        } else {
            *y = static_cast<long>(AddHalfAndTruncate(b + m * *x));
        }
    }
    return 1;
}

void DrawRuler(CDC* dc, CRect rect, float seconds) {
    // Written as a negated comparison so that a NaN duration is turned away too.
    if (!dc || rect.Width() <= rect.Height() || !(seconds > 0.0f))
        return;
    PaintRulerBody(dc, rect);

    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    const double perSecond = rect.Width() / double(seconds);
    // The width of 100 ms: 500 pixels for 10 seconds give 50 per second and a step of 5.
    const double step = perSecond / 10.0;
    const int bracketRight = static_cast<int>(rect.left + 3 + step);
    dc->MoveTo(rect.left + 3, rect.top + 3);
    dc->LineTo(rect.left + 3, rect.bottom - 4);
    dc->MoveTo(bracketRight, rect.top + 4);
    dc->LineTo(bracketRight, rect.bottom - 4);
    // Two neighbouring rows make the bar between the bracket's stems two pixels thick.
    for (int y : {rect.bottom - 7, rect.bottom - 6}) {
        dc->MoveTo(rect.left + 3, y);
        dc->LineTo(bracketRight, y);
    }

    const std::string label = "100 ms";
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    {
        // The inner block ends the font's life only after the old one is selected back.
        CFont font;
        const LOGFONT lf = SystemFontWith(10, 400, "Small Fonts");
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        dc->TextOut(static_cast<int>(rect.left + step + 8), rect.top + 1, label);
        dc->SelectObject(oldFont);
    }
    dc->SetBkMode(oldMode);

    // The ticks start right of the label, measured in the context's own font.
    const int labelWidth = dc->GetTextExtent(label).cx;
    // An infinite duration gives a step of 0, with which x would never reach the right edge and
    // the loop would not end.
    if (rect.right > 0 && step > 0.0) {
        for (int i = 0;; ++i) {
            // Multiplied out from the left edge each time, so rounding errors do not add up along
            // the strip.
            const int x = static_cast<int>(i * step + rect.left);
            if (x >= rect.right)
                break;
            // Skipped ticks still count in i, which keeps the long ticks on whole seconds from the
            // left edge.
            if (x < labelWidth)
                continue;
            const int inset = i % 10 == 0 ? 3 : 5;
            dc->MoveTo(x, rect.top + inset);
            dc->LineTo(x, rect.bottom - inset);
        }
    }
    dc->SelectObject(oldPen);
}

void DrawPulse(CDC* dc, CPoint base, int height, const CPulseOptions* options) {
    const CPulseOptions defaults;
    const CPulseOptions& o = options ? *options : defaults;
    if (!dc || !o.bVisible)
        return;
    // Negative sizes are percentages of the pulse's height: with a height of 100, a Width of -20
    // is 20 pixels.
    const int width = PixelsOrPercent(o.Width, height);
    const int tail = PixelsOrPercent(o.Tail, height);
    CPen pen(o.PenStyle, o.PenWidth, o.rgbPulseColor);
    CBrush frame(SmoothColor(o.rgbPulseColor, 0.5f));
    CPen* oldPen = dc->SelectObject(&pen);

    const int left = base.x - static_cast<int>(width * 0.5);
    CRgn pulse;
    pulse.CreateRoundRectRgn(left, base.y - height, left + width, base.y + 2, 2, 2);
    dc->FrameRgn(&pulse, &frame, 1, 1);
    dc->MoveTo(left - tail, base.y);
    dc->LineTo(left + width + tail, base.y);
    // Shaded after the frame and the base line, so the colour also blends over the parts of them
    // inside the region.
    if (o.bShaded)
        ShadeRgn(dc, pulse, SmoothColor(o.rgbPulseColor, -0.2f), 40);
    dc->SelectObject(oldPen);
}

void DrawArrow(CDC* dc, CPoint from, CPoint to, const char* label, const CArrowOptions* options) {
    const CArrowOptions defaults;
    const CArrowOptions& o = options ? *options : defaults;
    if (!dc)
        return;
    CPen pen(o.PenStyle, o.PenWidth, static_cast<COLORREF>(o.LineColor));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(from);
    dc->LineTo(to);

    // Any difference in x makes the arrow count as horizontal: a slanting one gets heads laid
    // along x. Only equal x values give the vertical layout.
    const bool horizontal = from.x != to.x;
    const int length = horizontal ? to.x - from.x : to.y - from.y;
    // The length is signed, and a percentage keeps its sign. From x = 200 to x = 100 a HeadLength
    // of -10 gives -10, so the heads' bases lie at 190 and 110, both between the tips.
    const int head = o.HeadLength >= 0 ? o.HeadLength : static_cast<int>(length / 100.0 * std::abs(o.HeadLength));
    const int headWidth = o.HeadWidth >= 0 ? o.HeadWidth : static_cast<int>(head / 100.0 * std::abs(o.HeadWidth));
    // Both halves are cut towards zero and come out equal: a width of 5 gives 2 and 2.
    const int half1 = static_cast<int>(headWidth * 0.5);
    const int half2 = -static_cast<int>(headWidth * -0.5);

    auto drawHead = [&](CPoint tip, CPoint a, CPoint b) {
        // The tip is repeated because a polyline does not close itself; the region further down
        // closes on its own and takes three points.
        const POINT outline[4] = {tip, a, b, tip};
        switch (o.HeadStyle) {
        case 0:
            dc->MoveTo(tip);
            dc->LineTo(a);
            dc->MoveTo(tip);
            dc->LineTo(b);
            break;
        case 1:
            dc->Polyline(outline, 4);
            break;
        case 2: {
            dc->Polyline(outline, 4);
            CRgn triangle;
            triangle.CreatePolygonRgn(outline, 3, ALTERNATE);
            CBrush fill(static_cast<COLORREF>(o.FillColor));
            dc->FillRgn(&triangle, &fill);
            break;
        }
        default:
            break;
        }
    };
    // Ends 0 draws both heads, 1 only the one at the start and 2 only the one at the end.
    if (o.Ends == 0 || o.Ends == 1) {
        if (horizontal)
            drawHead(from, {from.x + head, from.y - half1}, {from.x + head, from.y + half2});
        else
            drawHead(from, {from.x - half1, from.y + head}, {from.x + half2, from.y + head});
    }
    if (o.Ends == 0 || o.Ends == 2) {
        if (horizontal)
            drawHead(to, {to.x - head, to.y - half1}, {to.x - head, to.y + half2});
        else
            drawHead(to, {to.x - half1, to.y - head}, {to.x + half2, to.y - head});
    }

    if (label) {
        CFont font;
        const LOGFONT lf = SystemFontWith(o.FontHeight, 400, "Arial");
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const CSize size = dc->GetTextExtent(label);
        const int extent = std::abs(length);
        if (horizontal) {
            // The text is centred from the left end, whichever way the arrow points: for 200 to
            // 100 and a text 40 wide it starts at 100 + 50 - 20 = 130.
            const CPoint& leftEnd = from.x < to.x ? from : to;
            dc->TextOut(leftEnd.x + AddHalfAndTruncateToInt(extent * 0.5) - AddHalfAndTruncateToInt(size.cx * 0.5),
                        leftEnd.y - size.cy, label);
        } else {
            const int upper = std::min(from.y, to.y);
            dc->TextOut(from.x + 5, upper + AddHalfAndTruncateToInt(extent * 0.5) - size.cy / 2, label);
        }
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldFont);
    }
    dc->SelectObject(oldPen);
}

void DrawTextA(CDC* dc, CPoint topLeft, const std::string& title, const std::vector<std::string>& lines,
               COLORREF colour, bool centred) {
    if (!dc || lines.empty())
        return;
    CPen pen(PS_SOLID, 1, SmoothColor(colour, -0.5f));
    CBrush brush(SmoothColor(colour, 0.5f));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    // Measured in the font the caller has selected, which also draws the text; it must be set
    // before the call.
    const CSize titleSize = dc->GetTextExtent(title);
    int width = std::max(30, static_cast<int>(titleSize.cx));
    int height = titleSize.cy;
    std::vector<CSize> sizes;
    for (const std::string& line : lines) {
        sizes.push_back(dc->GetTextExtent(line));
        width = std::max(width, static_cast<int>(sizes.back().cx));
        height += sizes.back().cy;
    }
    const int x = topLeft.x;
    const int y = topLeft.y;
    CRgn box;
    box.CreateRoundRectRgn(x, y, x + width + 5, y + height + 3 + (title.empty() ? 0 : 3), 5, 5);
    dc->FrameRgn(&box, &brush, 1, 1);
    // Shaded before any text is written, so the letters are not tinted.
    ShadeRgn(dc, box, SmoothColor(colour, -0.2f), 40);

    auto textX = [&](int textWidth, int plain) { return centred ? x + (width + 5) / 2 - textWidth / 2 : plain; };
    int top = y + 1;
    if (!title.empty()) {
        dc->TextOut(textX(titleSize.cx, x + 1), top, title);
        dc->MoveTo(x + 1, y + titleSize.cy + 2);
        dc->LineTo(x + width + 3, y + titleSize.cy + 2);
        top = y + titleSize.cy + 4;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        dc->TextOut(textX(sizes[i].cx, x + 2), top, lines[i]);
        top += sizes[i].cy;
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void DrawTextA(CDC* dc, CPoint topLeft, const std::string& title, const std::string& line, COLORREF colour,
               bool centred) {
    // The line is not split, and an empty one still counts as an entry, so the box is drawn.
    DrawTextA(dc, topLeft, title, std::vector<std::string>{line}, colour, centred);
}

void DrawSimpleCircle(CDC* dc, int x, int y, short size, int fill) {
    if (!dc || size < 1)
        return;
    // The two halves add up to size, the number of pixels inside the outline per side. Size 5
    // gives 3 and 2, an inside from x - 2 to x + 2; size 4 gives 2 and 2, from x - 1 to x + 2.
    const int c = (size + 1) / 2;
    const int k = size / 2;
    // A line leaves out its last pixel, so with a one-pixel pen the four sides stop short of the
    // corners, which stay open.
    dc->MoveTo(x - c, y - c + 1);
    dc->LineTo(x - c, y + k + 1);
    dc->MoveTo(x + k + 1, y - c + 1);
    dc->LineTo(x + k + 1, y + k + 1);
    dc->MoveTo(x - c + 1, y - c);
    dc->LineTo(x + k + 1, y - c);
    dc->MoveTo(x - c + 1, y + k + 1);
    dc->LineTo(x + k + 1, y + k + 1);
    if (fill == 1) {
        const CBrush* current = dc->GetCurrentBrush();
        CPen pen(PS_SOLID, 1, current ? current->Colour() : RGB(255, 255, 255));
        CPen* oldPen = dc->SelectObject(&pen);
        // Covers just the inside, row by row, and leaves the outline in the caller's pen.
        for (int row = y - c + 1; row <= y + k; ++row) {
            dc->MoveTo(x - c + 1, row);
            dc->LineTo(x + k + 1, row);
        }
        dc->SelectObject(oldPen);
    }
}

void DrawSimpleCircle(CDC* dc, int x, int y, short size, unsigned long /*unused*/, unsigned long fill) {
    if (!dc)
        return;
    const CPen* currentPen = dc->GetCurrentPen();
    const CBrush* currentBrush = dc->GetCurrentBrush();
    // Without a current pen or brush, a solid black pen one pixel wide and a white brush stand in.
    CPen pen(currentPen ? static_cast<int>(currentPen->Style()) : PS_SOLID, currentPen ? currentPen->Width() : 1,
             currentPen ? currentPen->Colour() : RGB(0, 0, 0));
    CBrush brush(currentBrush ? currentBrush->Colour() : RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    DrawSimpleCircle(dc, x, y, size, fill != 0 ? 1 : 0);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

} // namespace Velt::Graphics

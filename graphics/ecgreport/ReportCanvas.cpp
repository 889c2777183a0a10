/*
 * Carries out the drawing calls of a report page either on a device context or as libharu path and
 * text operations. The device side owns the pens and fonts it selects and remembers what the
 * context had before, so that it can put that back. The PDF side takes the same downward
 * coordinates, flips y at each call, and finishes every path with a stroke before other work
 * begins. Grid and trace go to the shared strip routines on a device, while the PDF strokes the
 * grid lines and joins the samples itself. Conversions from double to pixel pass through clamping
 * helpers that also cope with NaN.
 */
#include "graphics/ecgreport/ReportCanvas.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"
#include "model/Rounding.h"
#include "vcore/VeltColorref.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velt::Graphics {

using namespace Velt::Platform;

// ---- Device context.

CDeviceReportCanvas::CDeviceReportCanvas(CDC* dc)
    : m_pDC(dc), m_pOldPen(dc->GetCurrentPen()), m_pOldFont(dc->GetCurrentFont()),
      m_nOldBkMode(dc->SetBkMode(TRANSPARENT)) {}

// This body runs before the members are destroyed, so the context is back on its former pen and
// font by the time the owned ones are released.
CDeviceReportCanvas::~CDeviceReportCanvas() {
    if (m_pOldPen)
        m_pDC->SelectObject(m_pOldPen);
    if (m_pOldFont)
        m_pDC->SelectObject(m_pOldFont);
    m_pDC->SetBkMode(m_nOldBkMode);
}

// The new pen is selected before the assignment releases the previous one, so a pen is never
// deleted while the context still uses it. The width loses its fraction: 1.5 becomes 1.
void CDeviceReportCanvas::SetPen(int style, float width, COLORREF colour) {
    auto pen = std::make_unique<CPen>(style, static_cast<int>(width), colour);
    m_pDC->SelectObject(pen.get());
    m_pPen = std::move(pen);
}

// Select first, release second, for the same reason as in SetPen.
void CDeviceReportCanvas::ResetPen() {
    if (m_pOldPen)
        m_pDC->SelectObject(m_pOldPen);
    m_pPen.reset();
}

void CDeviceReportCanvas::Line(int x1, int y1, int x2, int y2) {
    m_pDC->MoveTo(x1, y1);
    m_pDC->LineTo(x2, y2);
}

void CDeviceReportCanvas::Polyline(const std::vector<POINT>& points) {
    if (!points.empty())
        m_pDC->Polyline(points.data(), static_cast<int>(points.size()));
}

CSize CDeviceReportCanvas::Measure(const std::string& text, int) {
    return m_pDC->GetTextExtent(text);
}

void CDeviceReportCanvas::Text(int x, int y, const std::string& text) {
    m_pDC->TextOut(x, y, text);
}

// The fonts are held by pointer, so the selected CFont keeps its address when the vector grows.
void CDeviceReportCanvas::PushFont(const std::string& face, int height) {
    auto font = std::make_unique<CFont>();
    const LOGFONT lf = ReportFont(height, 400, face);
    font->CreateFontIndirect(&lf);
    m_pDC->SelectObject(font.get());
    m_Fonts.push_back(std::move(font));
}

// Goes back to the font pushed before, or to the context's original one when none is left; a pop
// without a push does nothing.
void CDeviceReportCanvas::PopFont() {
    if (m_Fonts.empty())
        return;
    m_Fonts.pop_back();
    if (!m_Fonts.empty())
        m_pDC->SelectObject(m_Fonts.back().get());
    else if (m_pOldFont)
        m_pDC->SelectObject(m_pOldFont);
}

void CDeviceReportCanvas::Grid(CRect rect, float seconds, float milliVolts, int rows, const CGridOptions& options) {
    DrawECGGrid(m_pDC, rect, seconds, milliVolts, rows, &options);
}

void CDeviceReportCanvas::Signal(CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerSample,
                                 double pixelsPerCount, int xOffset, const CSignalOptions& options,
                                 std::int16_t invalidSample) {
    // Works on a copy, so the caller's options keep their own drawing mode.
    CSignalOptions direct = options;
    direct.bDirectDraw = true;
    DrawSignal(m_pDC, rect, first, end, pixelsPerSample, pixelsPerCount, xOffset, 0, &direct, invalidSample, nullptr);
}

// ---- PDF page.

void CPdfReportCanvas::SetPen(int, float width, COLORREF colour) {
    // libharu takes colour parts from 0 to 1, hence the division: 220 becomes about 0.863.
    HPDF_Page_SetRGBStroke(m_Page, GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f);
    HPDF_Page_SetLineWidth(m_Page, width);
}

void CPdfReportCanvas::Line(int x1, int y1, int x2, int y2) {
    HPDF_Page_MoveTo(m_Page, float(x1), Y(y1));
    HPDF_Page_LineTo(m_Page, float(x2), Y(y2));
    HPDF_Page_Stroke(m_Page);
}

void CPdfReportCanvas::Polyline(const std::vector<POINT>& points) {
    // Without a first point there would be no path for the stroke below to end.
    if (points.empty())
        return;
    HPDF_Page_MoveTo(m_Page, float(points[0].x), Y(points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i)
        HPDF_Page_LineTo(m_Page, float(points[i].x), Y(points[i].y));
    HPDF_Page_Stroke(m_Page);
}

// The page must already have a font, because PushFont does nothing for a PDF.
CSize CPdfReportCanvas::Measure(const std::string& text, int nominalHeight) {
    return {static_cast<int>(HPDF_Page_TextWidth(m_Page, text.c_str())), nominalHeight};
}

void CPdfReportCanvas::Text(int x, int y, const std::string& text) {
    // libharu accepts text only between these two calls and not while a path is open, which is why
    // the line methods always stroke before they return.
    HPDF_Page_BeginText(m_Page);
    HPDF_Page_TextOut(m_Page, float(x), Y(y), text.c_str());
    HPDF_Page_EndText(m_Page);
}

void CPdfReportCanvas::Grid(CRect rect, float seconds, float milliVolts, int rows, const CGridOptions& o) {
    const CGridLines grid = ECGGridLines(rect, seconds, milliVolts, rows, o);
    // Too crowded for lines: the device form tints the rectangle; the PDF leaves the paper white.
    if (!grid.Visible || grid.Tint)
        return;
    const bool crosses = o.LineMode == 1;
    auto colour = [&](float factor) {
        return crosses ? o.rgbGridColor : Velt::Core::SmoothColor(o.rgbGridColor, factor);
    };
    // An empty group returns before SetPen, so the pen of the group before it stays in force.
    auto stroke = [&](const std::vector<CGridLines::Segment>& segments, float width, COLORREF pen) {
        if (segments.empty())
            return;
        SetPen(0, width, pen);
        for (const auto& [from, to] : segments)
            Line(from.x, from.y, to.x, to.y);
    };
    // Later strokes cover earlier ones, so the order from thin to emphasized keeps the stronger
    // lines unbroken where they cross.
    stroke(grid.Thin, 1.5f, colour(0.6666667f));
    stroke(grid.Thick, 2.0f, colour(o.bEmphasizedGrid ? 0.3333333f : 0.0f));
    stroke(grid.Emphasized, 3.0f, colour(-0.25f));
    // The frame uses the pen of the last group drawn. Right and bottom are exclusive edges: a
    // rectangle from 0 to 100 is framed from 0 to 99.
    if (o.bDrawFrame)
        Polyline({{rect.left, rect.top},
                  {rect.right - 1, rect.top},
                  {rect.right - 1, rect.bottom - 1},
                  {rect.left, rect.bottom - 1},
                  {rect.left, rect.top}});
    // Width and colour stay on the page until changed, so later lines would otherwise inherit the
    // grid's.
    ResetPen();
    if (o.bDrawSpeedText && o.GridStyle == CGridOptions::GS_PAPER) {
        const std::string text = SpeedText(o);
        // Right-aligned by the measured width: with the right edge at 1000 and a text 120 wide it
        // starts at 880.
        Text(rect.right - Measure(text, 10).cx, rect.bottom - 10, text);
    }
}

void CPdfReportCanvas::Signal(CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerSample,
                              double pixelsPerCount, int xOffset, const CSignalOptions& options,
                              std::int16_t invalidSample) {
    // Only the width is set here: the colour is the one from the caller's last SetPen, and the
    // width of 4 remains afterwards.
    HPDF_Page_SetLineWidth(m_Page, 4.0f);
    if (!first || end <= first || !std::isfinite(pixelsPerSample) || !std::isfinite(pixelsPerCount))
        return;
    // Zero lies at mid-height, and positive counts go up because they are subtracted: with
    // baseline 200, a sample of 200 at 0.5 pixels per count lands at y = 100.
    const int baseline = static_cast<int>(rect.top + (rect.bottom - rect.top) * 0.5);
    const int x0 = rect.left + xOffset;
    bool open = false, previousInvalid = false;
    for (std::size_t c = 0; c < static_cast<std::size_t>(end - first); ++c) {
        const int x = RoundToPixel((double(c) + options.SampleOffset) * pixelsPerSample + x0);
        const int y = RoundToPixel(baseline - first[c] * pixelsPerCount);
        const bool invalid = first[c] == invalidSample;
        // The pen is lifted both at an invalid sample and at the one after it. If sample 6 is
        // invalid, the line stops at 5 and starts again at 7; a valid sample between two invalid
        // ones leaves no line.
        if (c == 0 || invalid || previousInvalid || !open)
            HPDF_Page_MoveTo(m_Page, float(x), Y(y));
        else
            HPDF_Page_LineTo(m_Page, float(x), Y(y));
        open = true;
        previousInvalid = invalid;
    }
    HPDF_Page_Stroke(m_Page);
}

// ---- Helpers.

float PixelsPerMillimetre(CSize pixels, CSize micrometres) {
    // A4 width at 600 dpi: 4960 pixels over 210000 micrometres give about 23.62. A zero paper
    // width yields 0 instead of a division by zero.
    return micrometres.cx != 0 ? float(pixels.cx) * 1000.0f / float(micrometres.cx) : 0.0f;
}

std::string FormatSeconds(float seconds) {
    char text[64];
    // Nine significant digits are enough to read the same float back.
    std::snprintf(text, sizeof text, "%.9g", double(seconds));
    return text;
}

namespace {
// The sum or difference of two clamped positions is at most 2.0e9 in size and still fits a 32-bit
// int.
constexpr double kFarPixel = 1.0e9;
}

// Converting a double outside the int range is undefined, so the limits are tested first. The
// negated comparisons also catch NaN, which ends at the lower limit.
int ToPixel(double value) {
    if (!(value > -kFarPixel))
        return -static_cast<int>(kFarPixel);
    if (!(value < kFarPixel))
        return static_cast<int>(kFarPixel);
    return static_cast<int>(value);
}

// Adding the half before truncating treats the signs differently: 2.5 gives 3, but -2.7 becomes
// -2.2 and then -2.
int RoundToPixel(double value) {
    // The bounds of ToPixel moved by the half: the sum reaches -kFarPixel at -kFarPixel - 0.5, and NaN fails both.
    if (!(value > -kFarPixel - 0.5))
        return -static_cast<int>(kFarPixel);
    if (!(value < kFarPixel - 0.5))
        return static_cast<int>(kFarPixel);
    return AddHalfAndTruncateToInt(value);
}

LOGFONT ReportFont(int height, int weight, const std::string& face) {
    return SystemFontWith(height, weight, face);
}

} // namespace Velt::Graphics

#pragma once
// The two targets the ECG areas of a report page are drawn on, behind one interface, so that the page's strips,
// grid, calibration pulse, captions and annotation marks are laid out once: a device context (printer page,
// preview, off-screen page), and a PDF page of libharu, whose user unit is one pixel of a 600 dpi raster and whose y
// axis points up. Positions are given as on a device, downward from the page's top; the PDF canvas mirrors them.

#include "graphics/options/GridOptions.h"
#include "graphics/options/SignalOptions.h"
#include "platform/gdi/DC.h"

#include <hpdf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

class CReportCanvas {
public:
    virtual ~CReportCanvas() = default;
    virtual bool IsPdf() const = 0;
    // A solid or styled pen; the PDF ignores the style.
    virtual void SetPen(int style, float width, Velt::Platform::COLORREF colour) = 0;
    // Device: the pen the context had before; PDF: width 1, black.
    virtual void ResetPen() = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void Polyline(const std::vector<Velt::Platform::POINT>& points) = 0;
    // Device: the text's extent in the selected font; PDF: its width in the page's font and the nominal height.
    virtual Velt::Platform::CSize Measure(const std::string& text, int nominalHeight) = 0;
    // Device: top-left corner at (x, y); PDF: baseline start at the mirrored point.
    virtual void Text(int x, int y, const std::string& text) = 0;
    // Selects a font for the texts that follow until it is popped (device only; the PDF keeps the page's font).
    virtual void PushFont(const std::string& face, int height) = 0;
    virtual void PopFont() = 0;
    virtual void Grid(Velt::Platform::CRect rect, float seconds, float milliVolts, int rows,
                      const CGridOptions& options) = 0;
    virtual void Signal(Velt::Platform::CRect rect, const std::int16_t* first, const std::int16_t* end,
                        double pixelsPerSample, double pixelsPerCount, int xOffset, const CSignalOptions& options,
                        std::int16_t invalidSample) = 0;
};

// Draws on a device context; restores its pen, font and background mode when destroyed.
class CDeviceReportCanvas : public CReportCanvas {
public:
    explicit CDeviceReportCanvas(Velt::Platform::CDC* dc);
    ~CDeviceReportCanvas() override;
    Velt::Platform::CDC* Context() const { return m_pDC; }

    bool IsPdf() const override { return false; }
    void SetPen(int style, float width, Velt::Platform::COLORREF colour) override;
    void ResetPen() override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const std::vector<Velt::Platform::POINT>& points) override;
    Velt::Platform::CSize Measure(const std::string& text, int nominalHeight) override;
    void Text(int x, int y, const std::string& text) override;
    void PushFont(const std::string& face, int height) override;
    void PopFont() override;
    void Grid(Velt::Platform::CRect rect, float seconds, float milliVolts, int rows,
              const CGridOptions& options) override;
    void Signal(Velt::Platform::CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerSample,
                double pixelsPerCount, int xOffset, const CSignalOptions& options, std::int16_t invalidSample) override;

private:
    Velt::Platform::CDC* m_pDC;
    Velt::Platform::CPen* m_pOldPen;
    Velt::Platform::CFont* m_pOldFont;
    int m_nOldBkMode;
    std::unique_ptr<Velt::Platform::CPen> m_pPen;
    std::vector<std::unique_ptr<Velt::Platform::CFont>> m_Fonts;
};

// Draws on a PDF page of the given height in page units; y = height - device y.
class CPdfReportCanvas : public CReportCanvas {
public:
    CPdfReportCanvas(HPDF_Page page, int pageHeight) : m_Page(page), m_nHeight(pageHeight) {}

    bool IsPdf() const override { return true; }
    void SetPen(int style, float width, Velt::Platform::COLORREF colour) override;
    void ResetPen() override { SetPen(0, 1.0f, 0); }
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const std::vector<Velt::Platform::POINT>& points) override;
    Velt::Platform::CSize Measure(const std::string& text, int nominalHeight) override;
    void Text(int x, int y, const std::string& text) override;
    void PushFont(const std::string&, int) override {}
    void PopFont() override {}
    // The grid's PDF form: the device grid's lines (thin 1.5, thick 2, emphasized 3 wide), each stroked alone.
    void Grid(Velt::Platform::CRect rect, float seconds, float milliVolts, int rows,
              const CGridOptions& options) override;
    // The trace's PDF form: every sample joined (gaps at invalid ones), width 4 in the current colour, no clipping.
    void Signal(Velt::Platform::CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerSample,
                double pixelsPerCount, int xOffset, const CSignalOptions& options, std::int16_t invalidSample) override;

private:
    float Y(int y) const { return float(m_nHeight - y); }
    HPDF_Page m_Page;
    int m_nHeight;
};

// ---- Shared helpers of the report renderers.

// Pixel width x 1000 / paper width in micrometres; heights are not used.
float PixelsPerMillimetre(Velt::Platform::CSize pixels, Velt::Platform::CSize micrometres);
// As printf's %.9g: 2.5 gives "2.5", 10 "10", 0.1f "0.100000001".
std::string FormatSeconds(float seconds);
// A double position turned into a pixel, truncated toward zero and kept far inside the int range.
int ToPixel(double value);
// The same, rounded by the drawing's rule instead (a half added, then truncated toward zero).
int RoundToPixel(double value);
// The description of the stock system font with a height, weight and face.
Velt::Platform::LOGFONT ReportFont(int height, int weight, const std::string& face);

} // namespace Velt::Graphics

#pragma once
// What the plot tests share: plots whose protected parts the tests reach, a parent window that records the messages
// it gets, and the pixels of a painted plot.

#include "graphics/plots/ScatterPlot.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Application.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace Velt::TestSupport {

using namespace Velt::Platform;
using namespace Velt::Graphics;

class CTestPlotBase : public CPlotBase {
public:
    using CPlotBase::AxisFont;
    using CPlotBase::DeltaX;
    using CPlotBase::DeltaY;
    using CPlotBase::DrawYScale;
    using CPlotBase::InvalidateScrolling;
    using CPlotBase::LayerWidth;
    using CPlotBase::OnHScroll;
    using CPlotBase::PlotStartTime;
    using CPlotBase::RangeMax;
    using CPlotBase::SetAxisValue;
    using CPlotBase::SetViewDim;
    using CPlotBase::WindowDimension;
    using CPlotBase::XMax;
    using CPlotBase::XMin;
    using CPlotBase::YMax;
    using CPlotBase::YMin;
};

class CTestScatterPlot : public CScatterPlot {
public:
    using CScatterPlot::CScatterPlot;
    using CScatterPlot::GetCoordinatesFromXYValues;
    using CScatterPlot::PlotStartTime;
    using CScatterPlot::SelectDotsWithinSelection;
    using CScatterPlot::SetAxisValue;
    using CScatterPlot::XMax;
    using CScatterPlot::XMin;
    using CScatterPlot::YMax;
    using CScatterPlot::YMin;
    std::vector<UINT> messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_APP)
            messages.push_back(message);
        return CScatterPlot::WindowProc(message, wParam, lParam);
    }
};

class CMessageParent : public CWnd {
public:
    std::vector<UINT> messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_APP)
            messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A plot of the given size inside a parent window, made and initialised as a page makes its plot view.
inline void MakePlot(CPlotBase& plot, CWnd& parent, int width, int height) {
    EnsureApplication();
    ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, width + 40, height + 40), nullptr));
    ASSERT_TRUE(plot.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent, 1));
    plot.OnInitialUpdate();
}

// The plot painted into an image of its size.
inline QImage Paint(CPlotBase& plot) {
    const CRect rc = plot.GetClientRect();
    CImageDC dc(rc.Width(), rc.Height());
    plot.OnDraw(&dc);
    return dc.Picture().convertToFormat(QImage::Format_RGB32);
}

inline QRgb Rgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Pixels of exactly the colour inside the 4 x 4 square of a dot centred at (x, y).
inline int DotPixels(const QImage& image, int x, int y, COLORREF colour) {
    int n = 0;
    for (int py = y - 2; py < y + 2; ++py)
        for (int px = x - 2; px < x + 2; ++px)
            if (image.valid(px, py) && (image.pixel(px, py) & 0xFFFFFF) == (Rgb(colour) & 0xFFFFFF))
                ++n;
    return n;
}

inline int CountColour(const QImage& image, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (Rgb(colour) & 0xFFFFFF))
                ++n;
    return n;
}

} // namespace Velt::TestSupport

#include "tests/graphics/plots/PlotTestSupport.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

using namespace Velt::TestSupport;
using Velt::Core::SmoothColor;

namespace {

constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A 400 x 300 plot of plain values, X from 0 to 336.5 and Y from 0 to 236.5 (one unit a pixel), two layouts.
class ScatterPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlot(plot, parent, 400, 300);
        plot.SetLayout("A", kRed, kRed);
        plot.SetLayout("B", kGreen, kGreen);
        plot.SetXScaleOptions(0, 336.5f, false);
        plot.SetYScaleOptions(0, 236.5f, false);
    }
    // The values that land a dot on the pixel (x, y) of this plot.
    static std::pair<double, double> At(int x, int y) { return {x + 0.25 - 30, 236.5 - (y + 0.25 - 25)}; }
    void Add(int x, int y, const char* layout) {
        const auto [X, Y] = At(x, y);
        plot.XValues.push_back(X);
        plot.YValues.push_back(Y);
        plot.DotLayouts.push_back(plot.GetLayoutCodeFromName(layout));
    }
    CMessageParent parent;
    CTestScatterPlot plot;
};

TEST(ScatterPlotModes, LayoutsTakeCodesInPairsAndModesOutOfRangeFallBack) {
    EnsureApplication();
    CScatterPlot plot;
    EXPECT_EQ(plot.GetMode(), GM_VALUES);
    EXPECT_EQ(plot.GetDefaultLayout(), CScatterPlot::LayoutColour(RGB(0, 0, 120), RGB(255, 255, 255)));
    EXPECT_EQ(plot.GetLayoutCodeFromName("_DEFAULT"), 0);
    plot.SetLayout("Normal", kRed, kGreen);
    EXPECT_EQ(plot.GetLayoutCodeFromName("Normal"), 2);
    EXPECT_EQ(plot.GetLayoutCodeFromName("NormalH"), 3);
    plot.SetLayout("Normal", kGreen, kRed);
    EXPECT_EQ(plot.GetLayoutCodeFromName("Normal"), 2);
    EXPECT_EQ(plot.GetLayoutCodeFromName("Ventricular"), -1);
    plot.SetAxisVisible(true);
    plot.SetXScaleOptions(1, 2, false);
    EXPECT_FALSE(plot.AutoX());
    EXPECT_EQ(plot.ChangeMode(GM_TIME_X), GM_VALUES);
    EXPECT_TRUE(plot.AutoX()); // a time axis always starts fitted
    EXPECT_EQ(plot.ChangeMode(static_cast<GRAPH_MODE>(3)), GM_TIME_X);
    EXPECT_EQ(plot.GetMode(), GM_VALUES);
    EXPECT_EQ(plot.SetSelectionMode(static_cast<SCATTER_SELECTION_MODE>(5)), SSM_NONE);
    EXPECT_EQ(plot.SetSelectionMode(SSM_RECTANGLE), SSM_NONE);
    EXPECT_EQ(plot.GetSelectionMode(), SSM_RECTANGLE);
    CScatterPlot odd(static_cast<GRAPH_MODE>(7), SSM_REGION);
    EXPECT_EQ(odd.GetMode(), GM_TIME_X);
}

TEST_F(ScatterPlotTest, DrawsOneDotPerCellInItsLayoutColoursAndTheSelectedOnesInTheTwins) {
    Add(100, 100, "A");
    Add(101, 100, "B"); // same 2 x 2 cell as the first: not drawn
    Add(200, 150, "B");
    Add(250, 150, "A");
    // A few hundred more, in a band of their own.
    for (int i = 0; i < 300; ++i)
        Add(40 + i % 150 * 2, 220 + i / 150 * 10, i % 2 ? "A" : "B");
    QImage image = Paint(plot);
    EXPECT_GT(DotPixels(image, 100, 100, kRed), 0);
    EXPECT_EQ(DotPixels(image, 100, 100, kGreen) + DotPixels(image, 102, 100, kGreen), 0);
    EXPECT_GT(DotPixels(image, 200, 150, kGreen), 0);
    for (int i = 0; i < 300; ++i)
        EXPECT_GT(DotPixels(image, 40 + i % 150 * 2, 220 + i / 150 * 10, i % 2 ? kRed : kGreen), 0) << i;
    // A rectangle around (200, 150): that dot takes the lighter twin of its layout; the one outside keeps its own.
    plot.SetSelectionMode(SSM_RECTANGLE);
    plot.OnLButtonDown(MK_LBUTTON, CPoint(180, 130));
    plot.OnMouseMove(MK_LBUTTON, CPoint(220, 170));
    plot.OnLButtonUp(0, CPoint(220, 170));
    image = Paint(plot);
    EXPECT_EQ(DotPixels(image, 200, 150, kGreen), 0);
    EXPECT_GT(DotPixels(image, 200, 150, SmoothColor(kGreen, 0.2f)), 0);
    EXPECT_GT(DotPixels(image, 250, 150, kRed), 0);
    SaveSnapshot(image, "plot-scatter-selection");
    plot.EnableHIghlightSelection(false);
    image = Paint(plot);
    EXPECT_GT(DotPixels(image, 200, 150, kGreen), 0);
}

TEST_F(ScatterPlotTest, DotsCopiedIntoAnImageAreTheEllipsesTheContextDraws) {
    plot.SetLayout("C", RGB(0, 0, 200), RGB(255, 255, 0));
    for (int i = 0; i < 200; ++i)
        Add(31 + i * 7 % 335, 26 + i * 13 % 235, i % 3 ? (i % 3 == 1 ? "A" : "B") : "C");
    Add(30, 25, "C"); // dots on the plot area's corners, partly beyond it
    Add(366, 261, "C");
    plot.SetSelectionMode(SSM_RECTANGLE);
    plot.OnLButtonDown(MK_LBUTTON, CPoint(100, 60));
    plot.OnMouseMove(MK_LBUTTON, CPoint(250, 200));
    plot.OnLButtonUp(0, CPoint(250, 200));
    const QImage copied = Paint(plot);
    // A clip region of more than one rectangle makes the context draw every ellipse itself.
    CImageDC dc(400, 300);
    CRgn clip, corner;
    clip.CreateRectRgn(0, 0, 400, 300);
    corner.CreateRectRgn(399, 299, 400, 300);
    clip.CombineRgn(&clip, &corner, RGN_DIFF);
    dc.SelectClipRgn(&clip);
    plot.OnDraw(&dc);
    const QImage drawn = dc.Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied, drawn);
    EXPECT_GT(CountColour(copied, RGB(255, 255, 0)), 0);
}

TEST_F(ScatterPlotTest, DotsBeyondAnAxisShowItsButtonWhichExpandsAndGoesBack) {
    plot.SetXScaleOptions(0, 100, false);
    plot.SetYScaleOptions(0, 100, false);
    plot.XValues = {100, 50};
    plot.YValues = {50, 50};
    plot.DotLayouts = {0, 0};
    Paint(plot);
    EXPECT_FALSE(plot.DotsAboveXMax()); // a dot on the limit is inside
    EXPECT_FALSE(plot.AxisButton(ID_SCATTER_MORE_XMAX).IsWindowVisible());
    plot.XValues.push_back(140);
    plot.YValues.push_back(-5);
    plot.DotLayouts.push_back(0);
    Paint(plot);
    EXPECT_TRUE(plot.DotsAboveXMax());
    EXPECT_TRUE(plot.DotsBelowYMin());
    EXPECT_FALSE(plot.DotsBelowXMin());
    EXPECT_TRUE(plot.AxisButton(ID_SCATTER_MORE_XMAX).IsWindowVisible());
    EXPECT_TRUE(plot.AxisButton(ID_SCATTER_MORE_YMIN).IsWindowVisible());
    EXPECT_FALSE(plot.AxisButton(ID_SCATTER_MORE_XMIN).IsWindowVisible());
    EXPECT_EQ(plot.AxisButtonTip(ID_SCATTER_MORE_XMAX), "Expand");
    Click(plot.AxisButton(ID_SCATTER_MORE_XMAX), CPoint(5, 5));
    EXPECT_EQ(plot.GetXMax(), 140);
    EXPECT_TRUE(plot.AxisButtonInBackState(ID_SCATTER_MORE_XMAX));
    Paint(plot);
    EXPECT_EQ(plot.GetXMax(), 140); // the imposed range waits while the button is in its Back state
    EXPECT_EQ(plot.AxisButtonTip(ID_SCATTER_MORE_XMAX), "Back");
    EXPECT_TRUE(plot.AxisButton(ID_SCATTER_MORE_XMAX).IsWindowVisible());
    Click(plot.AxisButton(ID_SCATTER_MORE_XMAX), CPoint(5, 5));
    EXPECT_EQ(plot.GetXMax(), 100);
    EXPECT_FALSE(plot.AxisButtonInBackState(ID_SCATTER_MORE_XMAX));
    // Fitted to the data, nothing lies beyond and no button shows.
    plot.SetXScaleOptions(0, 100, true);
    plot.SetYScaleOptions(0, 100, true);
    Paint(plot);
    EXPECT_EQ(plot.GetXMax(), 140);
    EXPECT_EQ(plot.GetYMin(), -5);
    for (UINT id : {ID_SCATTER_MORE_XMAX, ID_SCATTER_MORE_XMIN, ID_SCATTER_MORE_YMAX, ID_SCATTER_MORE_YMIN})
        EXPECT_FALSE(plot.AxisButton(id).IsWindowVisible()) << id;
}

TEST(ScatterPlotTimeAxis, ScrollingPlotShowsTheWholeRangeInItsContextViewAndLeavesThatStripToTheMarker) {
    CMessageParent parent;
    CTestScatterPlot plot(GM_TIME_X, SSM_RECTANGLE);
    MakePlot(plot, parent, 600, 400);
    plot.SetLayout("A", kRed, kRed);
    for (int i = 0; i < 720; ++i) { // a dot every 5 s for an hour
        plot.XValues.push_back(i * 5000.0);
        plot.YValues.push_back(700 + i % 60 * 5);
        plot.DotLayouts.push_back(plot.GetLayoutCodeFromName("A"));
    }
    plot.SetXAxisLengthInMilliseconds(3600000);
    plot.EnableScrollingTime(true, 600000, 0, 3600000);
    plot.EnableContextView(true);
    QImage image = Paint(plot);
    EXPECT_EQ(plot.GetXMin(), 0);
    EXPECT_EQ(plot.GetXMax(), 600000);
    // Dots lie beyond the window, but a scrolling time axis has no X buttons: the scroll bar shows the rest.
    EXPECT_TRUE(plot.DotsAboveXMax());
    EXPECT_FALSE(plot.AxisButton(ID_SCATTER_MORE_XMAX).IsWindowVisible());
    const CRect strip = plot.GetContextViewRect();
    const CRect marker = plot.GetWindowMarkerRect();
    const QImage beyondMarker =
        image.copy(marker.right + 2, strip.top + 1, strip.right - marker.right - 4, strip.Height() - 2);
    EXPECT_GT(CountColour(beyondMarker, kRed), 100); // the whole hour is drawn in the strip
    // A rectangle in the plot area; pressing in the strip drags the marker and leaves the rectangle alone.
    plot.OnLButtonDown(MK_LBUTTON, CPoint(100, 60));
    plot.OnMouseMove(MK_LBUTTON, CPoint(250, 200));
    plot.OnLButtonUp(0, CPoint(250, 200));
    const auto values = plot.GetSelectionValues();
    const CPoint inMarker((marker.left + marker.right) / 2, strip.top + 10);
    plot.OnMouseMove(0, inMarker);
    plot.OnLButtonDown(MK_LBUTTON, inMarker);
    plot.OnMouseMove(MK_LBUTTON, CPoint(inMarker.x + 10, inMarker.y));
    plot.OnLButtonUp(0, CPoint(inMarker.x + 10, inMarker.y));
    EXPECT_GT(plot.GetXMin(), 0);
    EXPECT_EQ(plot.GetSelectionRect(), CRect(100, 60, 250, 200));
    EXPECT_EQ(plot.GetSelectionValues(), values);
    // The next paint puts the selection where its values now are: to the left, by the time scrolled.
    Paint(plot);
    const int shift = plot.GetXpFromXValue(values[0].first) - 100;
    EXPECT_LT(shift, 0);
    EXPECT_EQ(plot.GetSelectionRect(), CRect(100 + shift, 60, 250 + shift, 200));
    // The second zoom layer: a dark red frame around the window, shaded grey like the whole layer.
    ASSERT_TRUE(plot.EnableSecondZoomLayer(60000));
    image = Paint(plot);
    SaveSnapshot(image, "plot-scatter-time-context");
    const CRect layer = plot.GetLayerMarkerRect();
    ASSERT_FALSE(layer.IsRectEmpty());
    EXPECT_LE(layer.left, plot.GetWindowMarkerRect().left);
    const QRgb frame = image.pixel(layer.left, (layer.top + layer.bottom) / 2);
    EXPECT_NEAR(qRed(frame), 120 + (150 - 120) * 99 / 255, 3);
    EXPECT_NEAR(qGreen(frame), 150 * 99 / 255, 3);
}

TEST_F(ScatterPlotTest, BoundAxesShareTheRangeThatHoldsBoth) {
    plot.ChangeMode(GM_BINDABLE);
    plot.SetXScaleOptions(0, 0, true);
    plot.SetYScaleOptions(0, 0, true);
    plot.XValues = {400, 900};
    plot.YValues = {300, 1200};
    plot.DotLayouts = {0, 0};
    Paint(plot);
    EXPECT_EQ(plot.GetXMin(), 300);
    EXPECT_EQ(plot.GetXMax(), 1200);
    EXPECT_EQ(plot.GetYMin(), 300);
    EXPECT_EQ(plot.GetYMax(), 1200);
    // Plain values are fitted each on their own, from the first paint on.
    CWnd window;
    CTestScatterPlot plain;
    MakePlot(plain, window, 300, 200);
    plain.XValues = {400, 900};
    plain.YValues = {300, 1200};
    plain.DotLayouts = {0, 0};
    Paint(plain);
    EXPECT_EQ(plain.GetXMin(), 400);
    EXPECT_EQ(plain.GetYMax(), 1200);
}

TEST_F(ScatterPlotTest, OptionsPageShowsTheTimeWindowAndRefusesAStartBeforeThePlot) {
    plot.ChangeMode(GM_TIME_X);
    plot.SetStartTime(COleDateTime(2026, 12, 17, 10, 0, 0));
    plot.SetAxisValue(1500, 61500, "X");
    SScatterPlotAxisOptions page;
    plot.GetOptionsPage(page);
    EXPECT_TRUE(page.isTimeX);
    EXPECT_FALSE(page.enableBinding);
    EXPECT_EQ(page.minX, "12/17/2026 10:00:01");
    EXPECT_EQ(page.maxX, "12/17/2026 10:01:02");
    EXPECT_EQ(page.minY, "0");
    EXPECT_EQ(page.maxY, "236.50");
    page.autoX = false;
    page.autoY = false;
    page.minX = "12/17/2026 09:59:00";
    page.maxX = "12/17/2026 10:10:00";
    page.minY = "5";
    page.maxY = "20.5";
    CScopedAnswerer answer([](const std::string&, const std::string&, unsigned) { return IDOK; });
    plot.SaveOptions(page);
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(answer.LastText(),
              "The selected time starts before the minimum time allowed!\nThe default start time is set");
    EXPECT_EQ(plot.GetXMin(), 0);
    EXPECT_EQ(plot.GetXMax(), 600000);
    EXPECT_EQ(plot.ImposedXMax(), 600000);
    EXPECT_EQ(plot.ImposedYMin(), 5);
    EXPECT_EQ(plot.ImposedYMax(), 20.5);
    // A text that is not a number is refused before anything changes.
    page.autoY = true;
    page.maxY = "20x";
    EXPECT_THROW(plot.SaveOptions(page), std::invalid_argument);
    EXPECT_FALSE(plot.AutoY());
}

TEST_F(ScatterPlotTest, RightClickOnTheAxesLeadsThroughTheMenuToTheOptions) {
    int shown = 0;
    const ScatterPlotOptionsEditor previous =
        SetScatterPlotOptionsEditor([&shown](SScatterPlotAxisOptions& page, CWnd*) {
            ++shown;
            page.autoY = false;
            page.minY = "10";
            page.maxY = "30";
            return true;
        });
    Paint(plot);
    int menus = 0;
    {
        CScopedMenuAnswerer menu([&menus](const CMenu& m) {
            ++menus;
            return m.FindCommand("Change Scale");
        });
        plot.OnRButtonDown(0, CPoint(100, 100)); // inside the plot: nothing
        EXPECT_EQ(menus, 0);
        plot.OnRButtonDown(0, CPoint(10, 100)); // the Y axis's band
    }
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(plot.messages, (std::vector<UINT>{WM_APP + 2, WM_APP + 3}));
    EXPECT_EQ(plot.GetYMin(), 10);
    EXPECT_EQ(plot.GetYMax(), 30);
    SetScatterPlotOptionsEditor(previous);
}

} // namespace

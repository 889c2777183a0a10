/*
 * Checks the report drawing helpers by painting into small in-memory pictures and reading single
 * pixels back. A new picture starts out white, so a pixel that is still white shows that nothing
 * was painted there. Two counting helpers turn that into checks over whole areas. The colour and
 * line arithmetic is tested on returned values alone, without a picture. Pixels are chosen on both
 * sides of an expected edge, so a shape that is shifted or one pixel too wide fails.
 */
#include "graphics/report/DrawingPrimitives.h"

#include "tests/platform/gdi/GuiApplication.h"
#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using Velt::Core::SmoothColor;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The pictures need the GUI application, so it is ensured before each drawing test. The tests that
// only calculate use plain TEST and do without it.
class DrawingPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

// Right and bottom are exclusive, as usual for a CRect: (39, 8, 40, 12) covers one column and four
// rows. Each comparison adds 0 or 1.
int CountPixels(CImageDC& dc, const CRect& area, COLORREF colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += dc.GetPixel(x, y) == colour;
    return count;
}

bool AllWhite(CImageDC& dc) {
    const int w = dc.Picture().width(), h = dc.Picture().height();
    return CountPixels(dc, CRect(0, 0, w, h), kWhite) == w * h;
}

TEST(SmoothColorTest, PositiveFactorsLightenNegativeOnesDarken) {
    // A COLORREF keeps red in its lowest byte, so this is red 255, green 140, blue 140. Red cannot
    // get any lighter, which is why the comparisons below look at green.
    const COLORREF grid = 0x8C8CFF;
    EXPECT_EQ(SmoothColor(grid, 0.0f), grid);
    EXPECT_EQ(SmoothColor(grid, 1.0f), 0xFFFFFFu);
    EXPECT_EQ(SmoothColor(grid, -1.0f), 0u);
    // A larger factor gives a lighter tone, channel by channel.
    EXPECT_GT(GetGValue(SmoothColor(grid, 0.6666667f)), GetGValue(SmoothColor(grid, 0.3333333f)));
    EXPECT_LT(GetGValue(SmoothColor(grid, -0.4f)), GetGValue(grid));
}

TEST_F(DrawingPrimitivesTest, ShadeRgnBlendsInsideTheRegionOnly) {
    struct Case {
        unsigned opacity;
        COLORREF inside;
    };
    // Blue over white at opacity n/255: red and green fall to 255 - n, blue stays.
    for (const Case& c : {Case{0, kWhite}, Case{255, kBlue}, Case{40, RGB(215, 215, 255)}}) {
        // Each case gets a new picture, since shading blends with what is already there and the
        // cases would otherwise add up.
        CImageDC dc(40, 40);
        CRgn triangle;
        const POINT points[3] = {{0, 0}, {30, 0}, {0, 30}};
        triangle.CreatePolygonRgn(points, 3, ALTERNATE);
        ShadeRgn(&dc, triangle, kBlue, c.opacity);
        const COLORREF inside = dc.GetPixel(3, 3);
        EXPECT_NEAR(GetRValue(inside), GetRValue(c.inside), 1) << c.opacity;
        EXPECT_EQ(GetBValue(inside), 255) << c.opacity;
        // 28 + 28 is more than 30, so this pixel lies past the slanted side but still within the
        // triangle's 30 x 30 bounding box. It fails if the whole box is shaded.
        EXPECT_EQ(dc.GetPixel(28, 28), kWhite) << "outside the region, opacity " << c.opacity;
        EXPECT_EQ(dc.GetPixel(35, 5), kWhite) << "outside the box, opacity " << c.opacity;
    }
}

TEST_F(DrawingPrimitivesTest, ShadeRectKeepsWhatIsDrawnUnderneath) {
    CImageDC dc(20, 20);
    // Black on the left half, white on the right. Red at 40/255 lifts black's red to 40, while on
    // white red stays 255 and green falls to 255 - 40 = 215.
    dc.FillSolidRect(0, 0, 10, 20, RGB(0, 0, 0));
    CRect rect(0, 0, 20, 20);
    ShadeRect(&dc, rect, RGB(255, 0, 0), 40);
    EXPECT_NEAR(GetRValue(dc.GetPixel(5, 5)), 40, 1);
    EXPECT_EQ(GetGValue(dc.GetPixel(5, 5)), 0);
    EXPECT_EQ(GetRValue(dc.GetPixel(15, 5)), 255);
    EXPECT_NEAR(GetGValue(dc.GetPixel(15, 5)), 215, 1);
}

TEST(CalcLineTest, SolvesForEitherCoordinateAndStoresSlopeAndIntercept) {
    double slope = 0, intercept = 0;
    // The last argument picks the unknown: true solves for x from y, false for y from x. Results
    // that are not wanted may be passed as null.
    EXPECT_EQ(CalcLine({0, 10}, {10, 30}, &slope, &intercept, nullptr, nullptr, true), 1);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(intercept, 10.0);
    long x = 0, y = 15;
    CalcLine({0, 10}, {10, 30}, nullptr, nullptr, &x, &y, true);
    EXPECT_EQ(x, 3); // 2.5 rounds up
    x = 4;
    CalcLine({0, 10}, {10, 30}, nullptr, nullptr, &x, &y, false);
    // 2 * 4 + 10 = 18.
    EXPECT_EQ(y, 18);
    // A vertical line has no slope: x is the line's own.
    x = 0;
    y = 7;
    EXPECT_EQ(CalcLine({5, 0}, {5, 20}, &slope, nullptr, &x, &y, true), 1);
    EXPECT_EQ(x, 5);
}

TEST_F(DrawingPrimitivesTest, PulseWithDefaultsIsAFifthOfItsHeightWideWithATenthOfTailOnEachSide) {
    CImageDC dc(200, 200);
    CPulseOptions options;
    // Without shading the inside stays white, so the outline can be told from it.
    options.bShaded = false;
    DrawPulse(&dc, {100, 150}, 100, &options);
    // The base line runs from 90 - 10 to 110 + 10 (its last pixel left out) in the pulse colour.
    EXPECT_EQ(dc.GetPixel(80, 150), options.rgbPulseColor);
    EXPECT_EQ(dc.GetPixel(119, 150), options.rgbPulseColor);
    EXPECT_EQ(dc.GetPixel(79, 150), kWhite);
    EXPECT_EQ(dc.GetPixel(120, 150), kWhite);
    // The outline, in the lighter tone, stands 100 pixels high on 20 pixels.
    const COLORREF frame = SmoothColor(options.rgbPulseColor, 0.5f);
    EXPECT_EQ(dc.GetPixel(90, 100), frame);
    // The right side is drawn at 109, not 110, because the last pixel is left out here too.
    EXPECT_EQ(dc.GetPixel(109, 100), frame);
    EXPECT_EQ(dc.GetPixel(100, 50), frame);
    EXPECT_EQ(dc.GetPixel(100, 100), kWhite);

    CImageDC hidden(50, 50);
    options.bVisible = false;
    DrawPulse(&hidden, {25, 40}, 20, &options);
    EXPECT_TRUE(AllWhite(hidden));
}

TEST_F(DrawingPrimitivesTest, CalloutBoxNeedsLinesAndIsAtLeastThirtyPixelsWide) {
    CImageDC empty(100, 60);
    // A title alone is not enough: without text lines not even the frame is drawn.
    DrawTextA(&empty, {5, 5}, "Title", std::vector<std::string>{}, kBlue, false);
    EXPECT_TRUE(AllWhite(empty));

    CImageDC dc(100, 60);
    DrawTextA(&dc, {5, 5}, "", "I", kBlue, false);
    // The frame reaches x = 5 + 30 + 4 although the text is narrow; the inside is shaded.
    EXPECT_LT(CountPixels(dc, CRect(39, 8, 40, 12), kWhite), 4);
    // The area right of the frame is 100 - 42 = 58 columns by 60 rows, and all of it must be
    // untouched.
    EXPECT_EQ(CountPixels(dc, CRect(42, 0, 100, 60), kWhite), 58 * 60);
    EXPECT_NE(dc.GetPixel(20, 10), kWhite);
}

TEST_F(DrawingPrimitivesTest, SimpleCircleOfSizeOneMarksTheFourNeighbours) {
    for (int fill : {0, 1}) {
        CImageDC dc(10, 10);
        CBrush brush(kBlue);
        dc.SelectObject(&brush);
        DrawSimpleCircle(&dc, 5, 5, 1, fill);
        for (const CPoint p : {CPoint(4, 5), CPoint(6, 5), CPoint(5, 4), CPoint(5, 6)})
            EXPECT_EQ(dc.GetPixel(p), RGB(0, 0, 0)) << p.x << "," << p.y;
        // The brush shows only at the centre, and only when filling is asked for; the four
        // neighbours are black either way.
        EXPECT_EQ(dc.GetPixel(5, 5), fill ? kBlue : kWhite);
        EXPECT_EQ(dc.GetPixel(4, 4), kWhite);
    }
}

TEST_F(DrawingPrimitivesTest, ArrowDrawsOnlyTheHeadsItsEndsAskFor) {
    CImageDC dc(120, 60);
    CArrowOptions options;
    options.HeadLength = 10;
    options.HeadWidth = 10;
    options.Ends = 2;
    DrawArrow(&dc, {10, 30}, {110, 30}, nullptr, &options);
    // The end head's strokes run back from the tip to x = 100; the start has none near x = 20.
    EXPECT_GT(CountPixels(dc, CRect(100, 20, 110, 29), RGB(0, 0, 0)), 5);
    // The counted areas skip row 30, where the shaft runs, so only the strokes of a head can add
    // black pixels.
    EXPECT_GT(CountPixels(dc, CRect(100, 31, 110, 40), RGB(0, 0, 0)), 5);
    EXPECT_EQ(CountPixels(dc, CRect(10, 20, 30, 29), RGB(0, 0, 0)), 0);
    EXPECT_EQ(dc.GetPixel(50, 30), RGB(0, 0, 0));
}

TEST_F(DrawingPrimitivesTest, RulerNeedsAWideRectangleAndTicksEveryTenthOfASecond) {
    CImageDC square(40, 40);
    DrawRuler(&square, CRect(0, 0, 30, 30), 1.0f);
    EXPECT_TRUE(AllWhite(square));

    CImageDC dc(1020, 12);
    // An unlikely colour, so that a background colour changed by the ruler and not put back is
    // noticed.
    dc.SetBkColor(RGB(1, 2, 3));
    DrawRuler(&dc, CRect(0, 0, 1000, 12), 2.0f); // 500 px per second: a tick every 50 px
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3)) << "the background colour for later opaque text is kept";
    // Whole seconds get the long tick (from top + 3), the others the short one (from top + 5).
    EXPECT_EQ(dc.GetPixel(500, 3), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(550, 5), RGB(0, 0, 0));
    EXPECT_NE(dc.GetPixel(550, 3), RGB(0, 0, 0));
    // Halfway between the ticks at 500 and 550, so a ruler with ticks twice as dense fails here.
    EXPECT_NE(dc.GetPixel(525, 6), RGB(0, 0, 0));
    // The bracket: left at x = 3, right at 3 + 50.
    EXPECT_EQ(dc.GetPixel(3, 4), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(53, 6), RGB(0, 0, 0));
}

} // namespace

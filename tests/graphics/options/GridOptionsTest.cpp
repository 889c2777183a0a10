/*
 * Pins down the numeric rules of the grid options: default intervals, their derivation from paper
 * speeds, what a settings copy carries over, and the scale that makes a thin grid cell square. The
 * squaring tests call two static functions that write through their first argument and return
 * whether they changed it, so the tests preset that argument to detect an unwanted write. They
 * start from a paper-style grid where a result is expected, because a default grid is not
 * rescaled.
 */
#include "graphics/options/GridOptions.h"

#include <gtest/gtest.h>

#include <cmath>

using Velt::Graphics::CGridOptions;
using Velt::Graphics::VIEW_STYLE;
using namespace Velt::Graphics;

namespace {

// The default style is 0, which the squaring functions leave alone, so the paper style has to be
// set explicitly.
CGridOptions PaperGrid() {
    CGridOptions grid;
    grid.GridStyle = CGridOptions::GS_PAPER;
    return grid;
}

TEST(GridOptionsTest, DefaultsMimicStandardPaper) {
    CGridOptions grid;
    EXPECT_EQ(grid.GridStyle, 0);
    EXPECT_EQ(grid.GridXThick, 200);
    EXPECT_EQ(grid.GridXThin, 40);
    EXPECT_EQ(grid.GridYThick, 500);
    EXPECT_EQ(grid.GridYThin, 100);
    EXPECT_EQ(grid.rgbGridColor, 0x8C8CFFu);
    EXPECT_EQ(grid.FontSize, 13);
    EXPECT_TRUE(grid.bDrawGrid);
    EXPECT_EQ(grid.MinThinSpacing, 2);
    EXPECT_FALSE(grid.bDrawFrame);
    EXPECT_TRUE(grid.bSquaredGridComputation);
    EXPECT_TRUE(grid.bDrawSpeedText);
    // Speeds follow from the intervals: 1000 / 40 gives 25 and 1000 / 100 gives 10. The thick
    // intervals are five thin ones and agree, as 5000 / 200 and 5000 / 500 show.
    EXPECT_FLOAT_EQ(grid.GetXSpeed(), 25.0f);
    EXPECT_FLOAT_EQ(grid.GetYSpeed(), 10.0f);
}

TEST(GridOptionsTest, SetsIntervalsFromPaperSpeeds) {
    struct Case {
        float xSpeed, ySpeed;
        int xThick, xThin, yThick, yThin;
    };
    // Thin is 1000 / speed and thick 5000 / speed: 12.5 gives 80 and 400. The last row doubles the
    // x speed alone, so a mix-up of the axes shows.
    const Case cases[] = {{25, 10, 200, 40, 500, 100},
                          {50, 20, 100, 20, 250, 50},
                          {12.5f, 5, 400, 80, 1000, 200},
                          {50, 10, 100, 20, 500, 100}};
    for (const Case& c : cases) {
        CGridOptions grid;
        grid.SetThickThinIntervals(c.xSpeed, c.ySpeed);
        EXPECT_EQ(grid.GridXThick, c.xThick) << c.xSpeed;
        EXPECT_EQ(grid.GridXThin, c.xThin) << c.xSpeed;
        EXPECT_EQ(grid.GridYThick, c.yThick) << c.ySpeed;
        EXPECT_EQ(grid.GridYThin, c.yThin) << c.ySpeed;
    }
}

TEST(GridOptionsTest, IgnoresSpeedsThatGiveNoInterval) {
    // None of these divides into a usable interval: 1000 / -25 is -40 and 1000 / infinity is 0.
    // NAN fails ordered comparisons, so a check like speed <= 0 would let it pass.
    for (float bad : {0.0f, -25.0f, NAN, INFINITY}) {
        CGridOptions grid;
        grid.SetThickThinIntervals(bad, 10);
        grid.SetThickThinIntervals(25, bad);
        EXPECT_EQ(grid.GridXThick, 200) << bad;
        EXPECT_EQ(grid.GridYThin, 100) << bad;
    }
}

TEST(GridOptionsTest, CopyUserSettingsLeavesDrawingSwitches) {
    // The switches below need values unlike their defaults; otherwise the comparison with an
    // untouched object could not tell a copied switch from one left alone.
    CGridOptions source;
    source.GridStyle = 1;
    source.GridXThick = 100;
    source.GridXThin = 20;
    source.GridYThick = 250;
    source.GridYThin = 50;
    source.rgbGridColor = 0x00FF00;
    source.ThickPenStyle = 2;
    source.ThinPenStyle = 3;
    source.ThickWidth = 4;
    source.ThinWidth = 5;
    source.FontSize = 20;
    source.bEmphasizedGrid = true;
    source.bDrawGrid = false;
    source.MinThinSpacing = -1;
    source.MinThickSpacing = 9;
    source.bDrawFrame = true;
    source.bFrameInOwnColor = false;
    source.rgbFrameColor = 0x123456;
    source.bSquaredGridComputation = false;
    source.bDrawSpeedText = false;
    source.LineMode = 1;

    CGridOptions target;
    target.CopyUserSettings(source);
    EXPECT_EQ(target.GridStyle, 1);
    EXPECT_EQ(target.GridXThick, 100);
    EXPECT_EQ(target.GridYThin, 50);
    EXPECT_EQ(target.rgbGridColor, 0x00FF00u);
    EXPECT_EQ(target.ThinPenStyle, 3);
    EXPECT_EQ(target.ThinWidth, 5);
    EXPECT_EQ(target.FontSize, 20);
    EXPECT_TRUE(target.bEmphasizedGrid);

    const CGridOptions untouched;
    EXPECT_EQ(target.bDrawGrid, untouched.bDrawGrid);
    EXPECT_EQ(target.MinThinSpacing, untouched.MinThinSpacing);
    EXPECT_EQ(target.MinThickSpacing, untouched.MinThickSpacing);
    EXPECT_EQ(target.bDrawFrame, untouched.bDrawFrame);
    EXPECT_EQ(target.bFrameInOwnColor, untouched.bFrameInOwnColor);
    EXPECT_EQ(target.rgbFrameColor, untouched.rgbFrameColor);
    EXPECT_EQ(target.bSquaredGridComputation, untouched.bSquaredGridComputation);
    EXPECT_EQ(target.bDrawSpeedText, untouched.bDrawSpeedText);
    EXPECT_EQ(target.LineMode, untouched.LineMode);

    CGridOptions assigned;
    // Plain assignment takes the drawing switches along, unlike CopyUserSettings.
    assigned = source;
    EXPECT_FALSE(assigned.bDrawGrid);
    EXPECT_EQ(assigned.rgbFrameColor, 0x123456u);
}

// The squared-grid results for a 1200 x 800 area with the standard thin intervals (40 ms, 100 uV).
struct SquaredCase {
    const char* name;
    VIEW_STYLE style;
    // This is not n of the formula below. Expected seconds divided by 0.6 * mV give n = 12 for
    // Standard12, 1 when superimposed, 3 for ThreeByFourBeat, 7 for SixByTwoLongBeat and 9 for
    // SixByTwoThreeLong.
    int leads;
    bool superimposed;
    bool rhythm;
    // The s of the millivolt formula can differ from this value. The expected results imply s = 10
    // for SixByTwoThreeLong, although 3 is passed, and 7 * 3 = 21 for SixByTwoLongBeat, while
    // Multiline2 uses its 60 as given.
    float seconds; // seconds per lead given
    float mv;      // millivolts per lead given
    float expectedSeconds;
    // Rounded to three decimals: 5 * 10 / (3 * 12) = 1.38888 is expected as 1.389, and
    // EXPECT_FLOAT_EQ is too strict to accept the unrounded number.
    float expectedMv;
};

class SquaredGridTest : public ::testing::TestWithParam<SquaredCase> {};

// Standard12 shows the goal: at 14.4 s over 1200 pixels, 40 ms take 3.33 pixels, and at 12 rows of
// 2 mV over 800 pixels, 100 uV take 3.33 pixels too.
TEST_P(SquaredGridTest, GivesTheScaleThatKeepsSquaresSquare) {
    const SquaredCase& c = GetParam();
    const CGridOptions::Extent rect{1200, 800};

    float seconds = -1;
    EXPECT_TRUE(CGridOptions::CalcDisplaySeconds(seconds, rect, c.style, c.leads, c.seconds, c.mv, c.superimposed,
                                                 c.rhythm, PaperGrid()));
    EXPECT_FLOAT_EQ(seconds, c.expectedSeconds);

    float mv = -1;
    EXPECT_TRUE(CGridOptions::CalcDisplayMVolt(mv, rect, c.style, c.leads, c.seconds, c.mv, c.superimposed, c.rhythm,
                                               PaperGrid()));
    EXPECT_FLOAT_EQ(mv, c.expectedMv);

    // A squared pair is left alone.
    float untouched = -1;
    // The seconds depend on mV and the layout, not on the seconds passed in, so feeding the result
    // back gives the same number and the function reports no change.
    EXPECT_FALSE(CGridOptions::CalcDisplaySeconds(untouched, rect, c.style, c.leads, c.expectedSeconds, c.mv,
                                                  c.superimposed, c.rhythm, PaperGrid()));
    EXPECT_EQ(untouched, -1);
}

// seconds = 1200*40*n*mV / (800*100) = 0.6*n*mV; mV = 800*s*100 / (1200*40*n) = 5*s/(3n)
INSTANTIATE_TEST_SUITE_P(
    Layouts, SquaredGridTest,
    ::testing::Values(SquaredCase{"Standard12", VS_STANDARD, 12, false, true, 10, 2, 14.4f, 1.389f},
                      SquaredCase{"StandardSuperimposed", VS_STANDARD, 12, true, true, 10, 2, 1.2f, 16.667f},
                      SquaredCase{"ThreeByFourRhythm", VS_3X4, 12, false, true, 2.5f, 2, 3.6f, 5.556f},
                      SquaredCase{"ThreeByFourBeat", VS_3X4, 12, false, false, 1.2f, 3, 5.4f, 2.0f},
                      SquaredCase{"SixByTwoLongBeat", VS_6X2_LONG, 12, false, false, 3, 2, 8.4f, 5.0f},
                      SquaredCase{"ThreeByFourTwoLongBeat", VS_3X4_2LONG, 12, false, false, 3, 2, 6.0f, 3.333f},
                      SquaredCase{"SixByTwoThreeLong", VS_6X2_3LONG, 12, false, true, 3, 2, 10.8f, 1.852f},
                      SquaredCase{"Multiline2", VS_MULTILINE_2, 2, false, true, 60, 2, 2.4f, 50.0f}),
    [](const ::testing::TestParamInfo<SquaredCase>& param) { return std::string(param.param.name); });

TEST(GridOptionsTest, CustomGridNeverChangesTheScales) {
    float value = 7;
    // The arguments equal those of Standard12, which a paper grid turns into 14.4 and 1.389, so
    // the style alone decides here.
    CGridOptions custom;
    EXPECT_FALSE(CGridOptions::CalcDisplaySeconds(value, {1200, 800}, VS_STANDARD, 12, 10, 2, false, true, custom));
    EXPECT_FALSE(CGridOptions::CalcDisplayMVolt(value, {1200, 800}, VS_STANDARD, 12, 10, 2, false, true, custom));
    EXPECT_EQ(value, 7);
}

TEST(GridOptionsTest, AreasAndGridsThatCannotBeSquaredChangeNothingAndDoNotThrow) {
    CGridOptions zeroInterval = PaperGrid();
    zeroInterval.GridXThin = 0;
    CGridOptions zeroY = PaperGrid();
    zeroY.GridYThin = 0;
    struct Case {
        CGridOptions::Extent rect;
        int leads;
        CGridOptions grid;
    };
    // A zero size, lead count or interval makes one formula divide by zero and the other yield 0.
    // In the last row, 2000000000 * 40 already exceeds a 32-bit int, and the millivolt result is
    // so small that it rounds to 0.
    const Case cases[] = {{{0, 0}, 12, PaperGrid()},         {{1200, 0}, 12, PaperGrid()},
                          {{0, 800}, 12, PaperGrid()},       {{1200, 800}, 0, PaperGrid()},
                          {{1200, 800}, 12, zeroInterval},   {{1200, 800}, 12, zeroY},
                          {{2000000000, 1}, 15, PaperGrid()}};
    for (const Case& c : cases) {
        float value = 7;
        EXPECT_NO_THROW(EXPECT_FALSE(
            CGridOptions::CalcDisplaySeconds(value, c.rect, VS_MULTILINE_1, c.leads, 10, 2, false, true, c.grid)));
        EXPECT_NO_THROW(EXPECT_FALSE(
            CGridOptions::CalcDisplayMVolt(value, c.rect, VS_MULTILINE_1, c.leads, 10, 2, false, true, c.grid)));
        EXPECT_EQ(value, 7);
    }
}

TEST(GridOptionsTest, AcceptsAnyRectangleWithWidthAndHeight) {
    struct Rect {
        int left, top, right, bottom;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
    };
    float seconds = 0;
    // The offsets cancel out: 1210 - 10 and 810 - 10 give the 1200 x 800 area of Standard12, hence
    // the same 14.4.
    EXPECT_TRUE(CGridOptions::CalcDisplaySeconds(seconds, Rect{10, 10, 1210, 810}, VS_STANDARD, 12, 10, 2, false, true,
                                                 PaperGrid()));
    EXPECT_FLOAT_EQ(seconds, 14.4f);
}

TEST(GridOptionsTest, KeepInRangeRestoresUnusableIntervals) {
    CGridOptions grid;
    // The thick value is judged together with the thin one: 100 over the default 40 is replaced,
    // while 100 over 20 survives below.
    grid.GridXThick = 100;
    grid.GridYThin = 0;
    grid.FontSize = -3;
    grid.KeepInRange();
    EXPECT_EQ(grid.GridXThick, 200);
    EXPECT_EQ(grid.GridYThin, 100);
    EXPECT_EQ(grid.FontSize, 13);

    CGridOptions fine;
    fine.GridXThick = 100;
    fine.GridXThin = 20;
    fine.KeepInRange();
    EXPECT_EQ(fine.GridXThick, 100);
    EXPECT_EQ(fine.GridXThin, 20);
}

} // namespace

#include "tests/graphics/plots/PlotTestSupport.h"

#include "aecg/FdaDateTime.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Velt::TestSupport;

namespace {

// A 400 x 300 plot: a plot area of 337.5 x 237.5 pixels from (30, 25).
class PlotBaseTest : public ::testing::Test {
protected:
    void SetUp() override { MakePlot(plot, parent, 400, 300); }
    // A time axis scrolling over an hour with a window of a minute, with its context view.
    void HourWithContextView(int window = 60000) {
        plot.SetTimeOnX(true);
        plot.EnableScrollingTime(true, window, 0, 3600000);
        plot.EnableContextView(true);
        Paint(plot);
    }
    static void Press(CxSkinButton& button) { Click(button, CPoint(5, 5)); }
    void Drag(CPoint from, CPoint to) {
        plot.OnMouseMove(0, from);
        plot.OnLButtonDown(MK_LBUTTON, from);
        plot.OnMouseMove(MK_LBUTTON, to);
        plot.OnLButtonUp(0, to);
    }
    CWnd parent;
    CTestPlotBase plot;
};

TEST_F(PlotBaseTest, MapsValuesAndPixelsBothWaysOnThePlotArea) {
    plot.SetAxisValue(0, 100, "X");
    plot.SetAxisValue(-10, 10, "Y");
    plot.SetViewDim();
    EXPECT_EQ(plot.GetX0(), 30);
    EXPECT_EQ(plot.GetY0(), 25);
    EXPECT_EQ(plot.GetNPixelX(), 337.5);
    EXPECT_EQ(plot.GetNPixelY(), 237.5);
    EXPECT_TRUE(plot.GetContextViewRect().IsRectEmpty());
    EXPECT_EQ(plot.GetXpFromXValue(0), 30);
    EXPECT_EQ(plot.GetXpFromXValue(100), 367); // 366.5 rounds away from zero
    EXPECT_EQ(plot.GetYpFromYValue(10), 25);
    EXPECT_EQ(plot.GetYpFromYValue(-10), 262);
    EXPECT_DOUBLE_EQ(plot.GetXValueFromXp(30), 0);
    EXPECT_DOUBLE_EQ(plot.GetYValueFromYp(25), 10);
    EXPECT_DOUBLE_EQ(plot.GetXValueFromXp(plot.GetXpFromXValue(50)), 50.0 + (198 - 198.25) * 100 / 336.5);
    // Bound axes: a range for one is the range of both; an unknown axis changes nothing.
    plot.SetXYEquals(true);
    plot.SetAxisValue(5, 7, "X");
    EXPECT_EQ(plot.GetYMin(), 5);
    EXPECT_EQ(plot.GetYMax(), 7);
    plot.SetAxisValue(1, 2, "Z");
    EXPECT_EQ(plot.GetXMin(), 5);
    plot.SetAxisValue(1, 2, "Y2");
    EXPECT_EQ(plot.GetDeltaY2(), 1);
    EXPECT_EQ(plot.GetYMin(), 5);
}

TEST_F(PlotBaseTest, ContextViewTakesAQuarterOfThePlotBelowItWithStepButtonsBeside) {
    HourWithContextView();
    EXPECT_EQ(plot.GetNPixelY(), 168.5);
    EXPECT_EQ(plot.GetContextViewRect(), CRect(30, 218, 367, 277));
    EXPECT_EQ(plot.GetWindowMarkerRect(), CRect(30, 218, 36, 277));
    EXPECT_EQ(plot.GetXMax(), 60000);
    EXPECT_EQ(plot.GetScrollPositions(), 354);
    EXPECT_TRUE(plot.ScrollBar().IsWindowVisible());
    EXPECT_EQ(plot.ScrollBar().GetScrollLimit(), 354);
    for (CxSkinButton* button : {&plot.StepBack(), &plot.StepForward()})
        EXPECT_TRUE(button->IsWindowVisible());
    CRect back, forward, frame;
    plot.StepBack().GetWindowRect(&back);
    plot.StepForward().GetWindowRect(&forward);
    plot.GetWindowRect(&frame);
    back.OffsetRect(-frame.left, -frame.top);
    forward.OffsetRect(-frame.left, -frame.top);
    EXPECT_EQ(back, CRect(-3, 231, 29, 263));
    EXPECT_EQ(forward, CRect(368, 231, 400, 263));
    // Without the context view the buttons go; without the time axis the scroll bar too.
    plot.EnableContextView(false);
    Paint(plot);
    EXPECT_FALSE(plot.StepBack().IsWindowVisible());
    EXPECT_TRUE(plot.ScrollBar().IsWindowVisible());
    plot.SetTimeOnX(false);
    Paint(plot);
    EXPECT_FALSE(plot.ScrollBar().IsWindowVisible());
}

TEST_F(PlotBaseTest, DraggedMarkerEdgeResizesTheWindowInWholeStepsDownToTheMinimum) {
    HourWithContextView();
    // The right edge to the column of 85586 ms: the window grows by two whole steps of 10 s.
    Drag(CPoint(36, 240), CPoint(38, 240));
    EXPECT_EQ(plot.ScrollingWindowDimension(), 80000);
    EXPECT_EQ(plot.GetXMin(), 0);
    EXPECT_EQ(plot.GetXMax(), 80000);
    // Back to about 32 s: limited to the smallest window of a minute.
    Drag(CPoint(plot.GetWindowMarkerRect().right, 240), CPoint(33, 240));
    EXPECT_EQ(plot.ScrollingWindowDimension(), 60000);
    // The left edge cannot be dragged while resizing is off.
    plot.GetContextViewOptions()->bResizeWindow = false;
    Drag(CPoint(30, 240), CPoint(31, 240));
    EXPECT_EQ(plot.ScrollingWindowDimension(), 60000);
}

TEST_F(PlotBaseTest, DraggedMarkerMovesTheWindowAndStopsAtTheRangeEnd) {
    HourWithContextView();
    Drag(CPoint(33, 240), CPoint(133, 240));
    EXPECT_DOUBLE_EQ(plot.GetXMin(), 100 * 3600000.0 / 336.5);
    Drag(CPoint(plot.GetWindowMarkerRect().left + 3, 240), CPoint(1300, 240));
    EXPECT_EQ(plot.GetXMin(), 3540000);
    EXPECT_EQ(plot.GetXMax(), 3600000);
    Drag(CPoint(plot.GetWindowMarkerRect().left + 3, 240), CPoint(-500, 240));
    EXPECT_EQ(plot.GetXMin(), 0);
}

TEST_F(PlotBaseTest, StepButtonsMoveByTheWindowOrTheLayerAndStayInTheRange) {
    HourWithContextView(600000);
    Press(plot.StepBack());
    EXPECT_EQ(plot.GetXMin(), 0);
    for (int i = 0; i < 6; ++i)
        Press(plot.StepForward());
    EXPECT_EQ(plot.GetXMin(), 3000000);
    EXPECT_EQ(plot.GetXMax(), 3600000);
    Press(plot.StepBack());
    EXPECT_EQ(plot.GetXMin(), 2400000);
}

TEST_F(PlotBaseTest, SecondZoomLayerKeepsTheFormerWindowAndTheStepsFollowIt) {
    plot.SetTimeOnX(true);
    EXPECT_FALSE(plot.EnableSecondZoomLayer(60000)); // scrolling time is off
    EXPECT_FALSE(plot.SecondLayerEnabled());
    HourWithContextView(600000);
    ASSERT_TRUE(plot.EnableSecondZoomLayer(60000));
    EXPECT_EQ(plot.GetLayerWidth(), 600000);
    EXPECT_EQ(plot.GetLayerStart(), 0);
    EXPECT_EQ(plot.GetLayerEnd(), 600000);
    EXPECT_EQ(plot.ScrollingWindowDimension(), 60000);
    EXPECT_TRUE(plot.SecondLayerEnabled());
    Paint(plot);
    EXPECT_EQ(plot.GetXMax(), 60000);
    Press(plot.StepForward());
    EXPECT_EQ(plot.GetXMin(), 600000);
    // The layer moves with the window so that it still holds it.
    EXPECT_LE(plot.GetLayerStart(), plot.GetXMin());
    EXPECT_GE(plot.GetLayerEnd(), plot.GetXMax());
    plot.DisableSecondZoomLayer();
    EXPECT_EQ(plot.ScrollingWindowDimension(), 600000);
    EXPECT_EQ(plot.GetXMin(), 600000);
    EXPECT_FALSE(plot.SecondLayerEnabled());
}

TEST_F(PlotBaseTest, ScrollBarMovesTheWindowWithinTheRange) {
    HourWithContextView();
    const double dx = (3600000.0 - 60000) / 353;
    plot.OnHScroll(SB_THUMBPOSITION, 11, &plot.ScrollBar());
    EXPECT_DOUBLE_EQ(plot.GetXMin(), dx * 10);
    EXPECT_EQ(plot.ScrollBar().GetScrollPos(), 11);
    plot.OnHScroll(SB_THUMBTRACK, 1, &plot.ScrollBar());
    EXPECT_EQ(plot.GetXMin(), 0);
    plot.OnHScroll(SB_LINELEFT, 0, &plot.ScrollBar());
    EXPECT_EQ(plot.GetXMin(), 0);
    plot.OnHScroll(SB_PAGERIGHT, 0, &plot.ScrollBar());
    EXPECT_EQ(plot.GetXMin(), 6000);
    plot.OnHScroll(SB_THUMBTRACK, 354, &plot.ScrollBar());
    EXPECT_EQ(plot.GetXMax(), 3600000);
    plot.OnHScroll(SB_LINERIGHT, 0, &plot.ScrollBar());
    EXPECT_EQ(plot.GetXMax(), 3600000);
    // The user's click on the bar's arrow reaches the plot as a line step.
    plot.OnHScroll(SB_THUMBTRACK, 1, &plot.ScrollBar());
    auto* bar = qobject_cast<QScrollBar*>(plot.ScrollBar().Widget());
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(plot.GetXMin(), dx);
    // A range shorter than the window still has two positions.
    plot.EnableScrollingTime(true, 600000, 0, 300000);
    Paint(plot);
    EXPECT_EQ(plot.GetScrollPositions(), 2);
}

TEST_F(PlotBaseTest, StartTimeOfARecordingIsTakenInWholeSeconds) {
    Velt::Aecg::CFdaDateTime start;
    start.Set(2026, 12, 17, 23, 59, 7, 650000);
    plot.SetStartTime(start);
    EXPECT_EQ(plot.StartTime(), COleDateTime(2026, 12, 17, 23, 59, 7));
    plot.SetStartTime(Velt::Aecg::CFdaDateTime());
    EXPECT_NE(plot.StartTime().GetStatus(), COleDateTime::valid);
}

} // namespace

#include "tests/graphics/plots/PlotTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt::TestSupport;

namespace {

// A 400 x 300 plot of plain values, one unit a pixel (X from 0 to 336.5 at the columns 30 to 366, Y from 236.5 down
// to 0 at the rows 25 to 261), with dots given out of X order.
class ScatterPlotSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlot(plot, parent, 400, 300);
        plot.SetXScaleOptions(0, 336.5f, false);
        plot.SetYScaleOptions(0, 236.5f, false);
        for (const CPoint p : {CPoint(200, 100), CPoint(120, 110), CPoint(160, 105), CPoint(300, 200), CPoint(150, 50)})
            Add(p);
        Paint(plot);
    }
    void Add(CPoint p) {
        plot.XValues.push_back(p.x + 0.25 - 30);
        plot.YValues.push_back(236.5 - (p.y + 0.25 - 25));
        plot.DotLayouts.push_back(0);
    }
    void Drag(std::initializer_list<CPoint> points) {
        const CPoint* p = points.begin();
        plot.OnLButtonDown(MK_LBUTTON, *p);
        for (++p; p != points.end(); ++p)
            plot.OnMouseMove(MK_LBUTTON, *p);
        plot.OnLButtonUp(0, *(points.end() - 1));
    }
    std::vector<int> Selected() {
        plot.SelectDotsWithinSelection();
        std::vector<int> dots;
        plot.GetSelectedDotsPos(dots);
        return dots;
    }
    std::vector<int> Unselected() {
        std::vector<int> dots;
        plot.GetOutOfSelectionDotsPos(dots);
        return dots;
    }
    CMessageParent parent;
    CTestScatterPlot plot{GM_VALUES, SSM_RECTANGLE};
};

TEST_F(ScatterPlotSelectionTest, RectangleDragSelectsTheDotsInsideInXOrder) {
    Drag({CPoint(220, 130), CPoint(150, 100), CPoint(100, 80)}); // dragged up and to the left
    EXPECT_EQ(plot.GetSelectionRect(), CRect(100, 80, 220, 130));
    EXPECT_FALSE(plot.IsClickSelection(CPoint(220, 130)));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Unselected(), (std::vector<int>{4, 3}));
    // Selecting is only done on demand: the release alone leaves the lists as they were.
    plot.ResetSelection();
    EXPECT_TRUE(Unselected().empty());
    Drag({CPoint(100, 80), CPoint(220, 130)});
    EXPECT_TRUE(Unselected().empty());
}

TEST_F(ScatterPlotSelectionTest, RegionDragSelectsTheDotsInsideThePolygon) {
    plot.SetSelectionMode(SSM_REGION);
    // A triangle holding the dots at (120, 110) and (160, 105) but not the one at (200, 100).
    Drag({CPoint(100, 80), CPoint(220, 110), CPoint(100, 130)});
    EXPECT_EQ(plot.GetSelectionPoints().size(), 3u);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Unselected(), (std::vector<int>{4, 0, 3}));
    // Fewer than three points keep the click square of the press.
    Drag({CPoint(50, 50), CPoint(60, 60)});
    CRect box;
    plot.GetSelectionRgn().GetRgnBox(&box);
    EXPECT_EQ(box, CRect(48, 48, 52, 52));
}

TEST_F(ScatterPlotSelectionTest, PressInsideKeepsTheRectangleUntilADragReplacesItAndPressOutsideClearsIt) {
    Drag({CPoint(100, 80), CPoint(220, 130)});
    plot.OnLButtonDown(MK_LBUTTON, CPoint(160, 105));
    EXPECT_EQ(plot.GetSelectionRect(), CRect(100, 80, 220, 130));
    plot.OnMouseMove(MK_LBUTTON, CPoint(180, 120));
    plot.OnLButtonUp(0, CPoint(180, 120));
    EXPECT_EQ(plot.GetSelectionRect(), CRect(160, 105, 180, 120));
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    plot.OnLButtonDown(MK_LBUTTON, CPoint(300, 30));
    EXPECT_EQ(plot.GetSelectionRect(), CRect(298, 28, 302, 32));
    EXPECT_TRUE(plot.GetSelectionValues().empty());
    plot.OnLButtonUp(0, CPoint(300, 30));
    EXPECT_TRUE(plot.IsClickSelection(CPoint(300, 30)));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ScatterPlotSelectionTest, SideOfTheRectangleIsDraggedOnItsOwn) {
    Drag({CPoint(100, 80), CPoint(180, 130)});
    plot.OnMouseMove(0, CPoint(181, 100)); // over the right side
    plot.OnLButtonDown(MK_LBUTTON, CPoint(181, 100));
    plot.OnMouseMove(MK_LBUTTON, CPoint(210, 104));
    plot.OnLButtonUp(0, CPoint(210, 104));
    EXPECT_EQ(plot.GetSelectionRect(), CRect(100, 80, 210, 130));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 0}));
}

TEST_F(ScatterPlotSelectionTest, SelectionFollowsTheAxesAfterZooming) {
    Drag({CPoint(100, 80), CPoint(220, 130)});
    plot.SetXScaleOptions(0, 168.25f, false); // twice the pixels per unit
    Paint(plot);
    EXPECT_EQ(plot.GetSelectionRect(), CRect(170, 80, 410, 130));
    // A region's points beyond the plot area lie one pixel outside its edge.
    plot.SetSelectionMode(SSM_REGION);
    plot.ResetSelection();
    plot.SetXScaleOptions(0, 336.5f, false);
    Paint(plot);
    Drag({CPoint(100, 80), CPoint(300, 80), CPoint(300, 130), CPoint(100, 130)});
    plot.SetXScaleOptions(0, 100, false);
    Paint(plot);
    const std::vector<CPoint>& points = plot.GetSelectionPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].x, plot.GetXpFromXValue(70));
    EXPECT_EQ(points[1].x, plot.GetXpFromXValue(100) + 1);
    EXPECT_EQ(points[2], CPoint(plot.GetXpFromXValue(100) + 1, 130));
}

TEST_F(ScatterPlotSelectionTest, DoubleClickOnADotTellsThePlotAndItsParent) {
    // On an empty spot: nothing selected, the selection cleared, no message.
    DoubleClick(plot, CPoint(60, 200));
    EXPECT_TRUE(plot.messages.empty());
    EXPECT_TRUE(plot.GetSelectionRect().IsRectEmpty());
    DoubleClick(plot, CPoint(160, 105));
    std::vector<int> dots;
    plot.GetSelectedDotsPos(dots);
    EXPECT_EQ(dots, (std::vector<int>{2}));
    EXPECT_EQ(plot.messages, (std::vector<UINT>{WM_APP + 1}));
    EXPECT_EQ(parent.messages, (std::vector<UINT>{WM_APP + 1}));
    // Without a selection mode a double click does nothing at all.
    plot.SetSelectionMode(SSM_NONE);
    plot.OnLButtonDblClk(MK_LBUTTON, CPoint(200, 100));
    EXPECT_EQ(plot.messages.size(), 1u);
}

} // namespace

/*
 * Paints plots off screen and checks the scale labels they record: the texts, how many there are
 * and where they start. A test sets the axis ranges, calls Paint and then reads the labels, since
 * painting is what lays out the scale and widens a flat range. X and Y labels share one list and
 * are told apart by their row. Expected positions are worked out from text widths measured in the
 * plot's own axis font, so they hold for whatever font is installed.
 */
#include "tests/graphics/plots/PlotTestSupport.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Velt::TestSupport;

namespace {

class PlotScalesTest : public ::testing::Test {
protected:
    void Make(int width, int height) { MakePlot(plot, parent, width, height); }
    // X labels start 8 pixels below the plot area, whose bottom is cut to a whole pixel first: at
    // height 300 that is 25 + 237.5 = 262.5, so 262 + 8 = 270.
    int XLabelRow() const { return static_cast<int>(plot.GetY0() + plot.GetNPixelY()) + 8; }
    std::vector<std::string> Labels(bool xAxis) const {
        std::vector<std::string> texts;
        // With xAxis true this keeps the labels on the X row, with false all the others.
        for (const SPlotScaleLabel& label : plot.GetScaleLabels())
            if ((label.y == XLabelRow()) == xAxis)
                texts.push_back(label.text);
        return texts;
    }
    // A 1000 pixels wide plot of a time axis from its start over the span.
    void TimePlot(const COleDateTime& start, double span) {
        Make(1000, 300);
        plot.SetTimeOnX(true);
        plot.SetStartTime(start);
        plot.SetAxisValue(0, span, "X");
        plot.SetAxisValue(0, 10, "Y");
        Paint(plot);
    }
    int TextWidth(const std::string& text) {
        // The image is there just to measure with; nothing is drawn, so its size does not matter.
        CImageDC dc(10, 10);
        dc.SelectObject(&plot.AxisFont);
        return dc.GetTextExtent(text).cx;
    }
    // Declared before the plot because members are destroyed in reverse order: the child plot goes
    // before its parent window.
    CWnd parent;
    CTestPlotBase plot;
};

TEST_F(PlotScalesTest, YAxisGetsFewerIntervalsOnLowerPlots) {
    struct Case {
        int height; // plot area = height - 62.5
        std::size_t labels;
    };
    // Labels are one more than intervals: areas of 200.5, 150.5, 90.5 and 20.5 pixels get 10, 5, 2
    // and 1 intervals.
    for (const Case c : {Case{263, 11}, Case{213, 6}, Case{153, 3}, Case{83, 2}}) {
        CWnd window;
        CTestPlotBase low;
        MakePlot(low, window, 300, c.height);
        low.SetAxisValue(0, 100, "X");
        low.SetAxisValue(0, 100, "Y");
        Paint(low);
        // Worked out again here because XLabelRow() reads the fixture's plot, not this one.
        const int xRow = static_cast<int>(low.GetY0() + low.GetNPixelY()) + 8;
        std::size_t yLabels = 0;
        for (const SPlotScaleLabel& label : low.GetScaleLabels())
            yLabels += label.y != xRow;
        EXPECT_EQ(yLabels, c.labels) << "height " << c.height;
    }
}

TEST_F(PlotScalesTest, IntegerAxisHasNoMoreIntervalsThanUnitsAndAFlatRangeIsWidened) {
    Make(400, 300);
    plot.SetAxisValue(0, 10, "X");
    plot.SetAxisValue(0, 3, "Y");
    Paint(plot);
    EXPECT_EQ(Labels(false), (std::vector<std::string>{"0", "1", "2", "3"}));
    // Painting widens this range and stores the result in the axis, so the second Paint below
    // finds 45 to 55, no longer flat, and leaves it alone.
    plot.SetAxisValue(50, 50, "Y");
    Paint(plot);
    EXPECT_EQ(plot.GetYMin(), 45);
    EXPECT_EQ(plot.GetYMax(), 55);
    EXPECT_EQ(Labels(false),
              (std::vector<std::string>{"45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "55"}));
    Paint(plot); // the widened range stays
    EXPECT_EQ(plot.GetYMin(), 45);
    plot.SetAxisValue(0, 0, "Y");
    Paint(plot);
    // The previous paint left eleven Y labels, so an empty list also shows that each paint starts
    // its labels afresh.
    EXPECT_TRUE(Labels(false).empty());
}

TEST_F(PlotScalesTest, PlainXAxisEndsWithTheMaximumOverItsLastLabel) {
    Make(800, 300);
    plot.SetAxisValue(0, 1500, "X");
    plot.SetAxisValue(0, 10, "Y");
    plot.AddGEOnXMaxLabel(true);
    plot.AddLEOnXMaxLabel(true);
    Paint(plot);
    const std::vector<std::string> x = Labels(true);
    // Steps of 100 from 0 to 1500 make 16 labels, and the maximum is added once more on top as the
    // 17th. An assertion, because the indexes below need that many.
    ASSERT_EQ(x.size(), 17u);
    // Despite the name of the setter, the "<=" lands on the label of the minimum.
    EXPECT_EQ(x.front(), "<=0");
    EXPECT_EQ(x[1], "100");
    EXPECT_EQ(x[15], "1500");
    EXPECT_EQ(x.back(), ">=1500");
    // Centred on its column, whatever the window's edge.
    const SPlotScaleLabel& last = plot.GetScaleLabels()[16];
    // The area is 800 - 62.5 = 737.5 pixels wide, so its last column lies 736.5 from the left edge
    // at 30, cut to 736.
    EXPECT_EQ(last.x, 30 + 736 - TextWidth(">=1500") / 2);
}

TEST_F(PlotScalesTest, TimeAxisRunsPastMidnightFromTheWindowsStart) {
    TimePlot(COleDateTime(2026, 12, 17, 23, 59, 0), 600000);
    EXPECT_EQ(Labels(true),
              (std::vector<std::string>{"23:59:00", "00:00:00", "00:01:00", "00:02:00", "00:03:00", "00:04:00",
                                        "00:05:00", "00:06:00", "00:07:00", "00:08:00", "00:09:00"}));
    const SPlotScaleLabel& first = plot.GetScaleLabels().front();
    EXPECT_EQ(first.x, 30 - TextWidth(first.text) / 2); // centred on the axis's start
    // A scrolling start further on: the first label is the window's start.
    plot.SetAxisValue(90000, 690000, "X");
    Paint(plot);
    // Axis values are milliseconds after the start time: 90000 is a minute and a half past
    // 23:59:00. Labels count from there, not from the next full minute.
    EXPECT_EQ(Labels(true).front(), "00:00:30");
}

TEST_F(PlotScalesTest, TimeAxisBeyondADayPrefixesEveryLabelWithItsDay) {
    TimePlot(COleDateTime(2026, 12, 17, 0, 0, 0), 172800000);
    const std::vector<std::string> x = Labels(true);
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(x.front(), "D1 - 00:00:00");
    // Two days are 172800000 ms, and days count from D1, so the end is the first moment of the
    // third day.
    EXPECT_EQ(x.back(), "D3 - 00:00:00");
    for (const std::string& text : x)
        EXPECT_EQ(text.rfind("D", 0), 0u) << text;
    // The first label is moved right to the window's edge, the last one left so that it ends at the other edge.
    const SPlotScaleLabel& first = plot.GetScaleLabels().front();
    EXPECT_EQ(first.x, 0);
    // X labels come before Y labels in the list, so the number of X labels gives the index of the
    // last one.
    const SPlotScaleLabel& last = plot.GetScaleLabels()[x.size() - 1];
    EXPECT_EQ(last.text, "D3 - 00:00:00");
    EXPECT_EQ(last.x + TextWidth(last.text), 1000);
    SaveSnapshot(Paint(plot), "plot-time-axis-two-days");
}

TEST_F(PlotScalesTest, TimeLabelsKeepApartAtEveryWidthAndTheLastStays) {
    struct SCase {
        double span;
        const char* last;
    };
    // Two hours, and a day and ten minutes (each label with its day).
    for (const SCase& c : {SCase{7200000, "10:00:00"}, SCase{87000000, "D2 - 08:10:00"}}) {
        // Narrow plots have no room for every label; the one at the end of the span must survive
        // at each width, so earlier ones have to give way.
        for (int width = 160; width <= 1000; width += 40) {
            SCOPED_TRACE(std::to_string(int(c.span)) + " ms over " + std::to_string(width) + " px");
            CWnd owner;
            CTestPlotBase narrow;
            MakePlot(narrow, owner, width, 300);
            narrow.SetTimeOnX(true);
            narrow.SetStartTime(COleDateTime(2024, 1, 15, 8, 0, 0));
            narrow.SetAxisValue(0, c.span, "X");
            narrow.SetAxisValue(0, 10, "Y");
            Paint(narrow);
            CImageDC dc(10, 10);
            dc.SelectObject(&narrow.AxisFont);
            const int row = static_cast<int>(narrow.GetY0() + narrow.GetNPixelY()) + 8;
            std::vector<SPlotScaleLabel> x;
            for (const SPlotScaleLabel& label : narrow.GetScaleLabels())
                if (label.y == row)
                    x.push_back(label);
            ASSERT_FALSE(x.empty());
            EXPECT_EQ(x.back().text, c.last);
            // Position plus width is the first pixel past a label, so the strict comparison
            // demands at least one free pixel before the next. A single label has no neighbour and
            // passes.
            for (std::size_t i = 1; i < x.size(); ++i)
                EXPECT_LT(x[i - 1].x + dc.GetTextExtent(x[i - 1].text).cx, x[i].x)
                    << x[i - 1].text << " runs into " << x[i].text;
        }
    }
}

} // namespace

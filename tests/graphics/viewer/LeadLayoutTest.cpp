/*
 * Checks, with exact pixel values, how an area given to the ECG viewer is divided into lead cells,
 * strips, label boxes and a time line, and which channel is drawn in which place. Most tests build
 * options for one view style, change a few fields and compare the returned rectangles with
 * hand-computed ones. In GetLeadRect a column of -1 asks for a full-width row, and row and column
 * both -1 usually give the whole lead area. The last flag separates rhythm, where cells touch,
 * from representative beats, where gaps are left. The final test covers the order of leads instead
 * of geometry.
 */
#include "graphics/viewer/LeadLayout.h"

#include "tests/support/SyntheticECG.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using Velt::CLeadID;
namespace Lead = Velt::LeadSpecification;

namespace {

CECGDrawOptions Layout(VIEW_STYLE style) {
    CECGDrawOptions options;
    options.ViewOptions.ViewStyle = style;
    return options;
}

// Compares edge by edge with non-fatal checks, so one run reports all the wrong edges of a
// rectangle together with its label.
void ExpectRect(const CRect& actual, const CRect& expected, const std::string& what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

TEST(LeadLayoutTest, RowsColumnsAndLinesFollowTheLayoutTable) {
    struct Case {
        int style;
        int rows, columns, lines, longLeads;
    };
    // In the grid styles the line count is rows plus long leads, for example 3 + 2 = 5 for
    // VS_3X4_2LONG. Styles without a grid report -1 for rows and columns. The outputs start at 0
    // in the loop, so a -1 can only come from the function.
    const Case cases[] = {{VS_3X4, 3, 4, 3, 0},       {VS_3X4_LONG, 3, 4, 4, 1},     {VS_6X2, 6, 2, 6, 0},
                          {VS_6X2_LONG, 6, 2, 7, 1},  {VS_3X4_2LONG, 3, 4, 5, 2},    {VS_6X2_2LONG, 6, 2, 8, 2},
                          {VS_3X4_3LONG, 3, 4, 6, 3}, {VS_6X2_3LONG, 6, 2, 9, 3},    {VS_STANDARD, -1, -1, -1, 0},
                          {5, -1, -1, -1, 0},         {VS_MULTILINE_1, -1, -1, 2, 0}};
    for (const Case& c : cases) {
        std::int16_t rows = 0, columns = 0, lines = 0;
        GetRowsColumnsNumber(rows, columns, lines, Layout(VIEW_STYLE(c.style)), CRect(0, 0, 800, 600));
        EXPECT_EQ(rows, c.rows) << c.style;
        EXPECT_EQ(columns, c.columns) << c.style;
        EXPECT_EQ(lines, c.lines) << c.style;
        EXPECT_EQ(LongLeadCount(VIEW_STYLE(c.style)), c.longLeads) << c.style;
    }
}

TEST(LeadLayoutTest, MultilineLinesFollowTheSecondsAndTheTuningAlwaysEndsWithALine) {
    CECGDrawOptions options = Layout(VS_MULTILINE_2);
    struct Case {
        float seconds;
        int lines;
    };
    // The values sit on both sides of the steps: 20 seconds still gives 2 lines while 25 gives 3,
    // and 300 gives 4 while 400 gives 10.
    for (const Case& c : {Case{1.5f, 1}, Case{10, 2}, Case{20, 2}, Case{25, 3}, Case{35, 4}, Case{40, 4}, Case{300, 4},
                          Case{400, 10}}) {
        options.ViewOptions.SecondsPerLead = c.seconds;
        std::int16_t rows = 0, columns = 0, lines = 0;
        GetRowsColumnsNumber(rows, columns, lines, options, CRect(0, 0, 800, 600));
        EXPECT_EQ(lines, c.lines) << c.seconds;
    }
    // A wide, flat area on squared paper would tune the count down to no line at all; one line is kept, and the
    // strips have a height.
    options.GridOptions.GridStyle = CGridOptions::GS_PAPER;
    options.ViewOptions.SecondsPerLead = 20;
    options.ViewOptions.LeadPerColumn = 3;
    // The areas are extreme in both directions: very wide and flat, only 3 pixels high, and 1
    // pixel wide but 4000 high. The count must stay within 1 to 60 in each.
    for (const CRect rect : {CRect(0, 0, 2000, 120), CRect(0, 0, 4000, 3), CRect(0, 0, 1, 4000)}) {
        std::int16_t rows = 0, columns = 0, lines = 0;
        GetRowsColumnsNumber(rows, columns, lines, options, rect);
        EXPECT_GE(lines, 1);
        EXPECT_LE(lines, 60);
        const CRect strip = GetLeadRect(0, -1, rect, options, true);
        EXPECT_GE(strip.bottom, strip.top);
    }
}

TEST(LeadLayoutTest, StandardRowsDivideTheFullHeightBelowTheTimeLine) {
    CECGDrawOptions options = Layout(VS_STANDARD);
    options.ViewOptions.CalPulseInside = false;
    options.ViewOptions.DisplayTimeline = 1;
    options.ViewOptions.LeadPerColumn = 3;
    const CRect rect(0, 0, 1000, 300);
    // The row height comes from the full 300 pixels, 300 / 3 = 100, and the rows are then moved
    // down by the 12-pixel time line. Row 2 therefore runs from 12 + 2 * 100 = 212 to 312, past
    // the bottom of the area, while the lead area itself stops at 300.
    ExpectRect(GetLeadRect(2, -1, rect, options, true), CRect(70, 212, 930, 312), "row 2");
    ExpectRect(GetLeadRect(-1, -1, rect, options, true), CRect(70, 12, 930, 300), "lead area");
    ExpectRect(GetTimeLineRect(rect, options), CRect(70, 0, 930, 12), "time line on top");
    EXPECT_TRUE(GetLeadRect(0, 0, rect, options, true).IsRectEmpty()) << "the standard style has no columns";
    options.ViewOptions.DisplayTimeline = 2;
    // With the time line below, its 12 pixels are taken from the bottom edge: 300 - 12 = 288.
    ExpectRect(GetTimeLineRect(rect, options), CRect(70, 288, 930, 300), "time line below");
    options.ViewOptions.DisplayTimeline = 0;
    EXPECT_TRUE(GetTimeLineRect(rect, options).IsRectEmpty());
    // Labels sit in the middle of the left margin, a third down the row.
    options.ViewOptions.DisplayTimeline = 1;
    // Row 0 spans 12 to 112, so the label's top is 12 + 100 / 3 = 45 in whole pixels.
    ExpectRect(GetLabelRect(GetLeadRect(0, -1, rect, options, true), options, rect), CRect(20, 45, 55, 65), "label");
    // Leads per column of 0 (a damaged options file) must not divide by zero.
    options.ViewOptions.LeadPerColumn = 0;
    EXPECT_FALSE(GetLeadRect(0, -1, rect, options, true).IsRectEmpty());
}

TEST(LeadLayoutTest, GridCellsAndLongLeads) {
    const CRect rect(10, 0, 410, 300);
    CECGDrawOptions options = Layout(VS_3X4);
    // Representative beats: 5-pixel gaps, cells (400 - 15) / 4 = 96 wide and (300 - 10) / 3 = 96 high.
    ExpectRect(GetLeadRect(0, 1, rect, options, false), CRect(111, 0, 207, 96), "cell 0,1 with gaps");
    // Rhythm cells have no gaps, so each is 400 / 4 = 100 wide and 300 / 3 = 100 high, and the
    // last one ends exactly at the area's corner.
    ExpectRect(GetLeadRect(2, 3, rect, options, true), CRect(310, 200, 410, 300), "cell 2,3 of rhythm");
    EXPECT_TRUE(GetLeadRect(3, 0, rect, options, true).IsRectEmpty());
    EXPECT_TRUE(GetLeadRect(3, -1, rect, options, true).IsRectEmpty()) << "no long leads in plain 3x4";

    options = Layout(VS_3X4_LONG);
    // The long lead counts as a fourth line, so each line is 300 / 4 = 75 high and row 3 starts at
    // 225.
    ExpectRect(GetLeadRect(3, -1, rect, options, true), CRect(10, 225, 410, 300), "full-width long lead");
    // Without the rhythm flag: one cell, centred below the grid, whatever the row.
    const CRect overlap = GetLeadRect(-1, -1, rect, options, false);
    EXPECT_EQ(overlap.Width(), (400 - 15) / 4);
    EXPECT_EQ(overlap.left, 10 + 200 - 48);
    // Four lines need three 5-pixel gaps: (300 - 15) / 4 = 71, and 3 * (71 + 5) = 228.
    EXPECT_EQ(overlap.top, 3 * ((300 - 15) / 4 + 5));
    // Grid labels sit inside the cell's top-left corner.
    ExpectRect(GetLabelRect(CRect(100, 50, 200, 150), options, rect), CRect(103, 53, 138, 73), "cell label");
}

TEST(LeadLayoutTest, MultilineStripsLeaveRoomForLabelsAndPulses) {
    CECGDrawOptions options = Layout(VS_MULTILINE_1);
    options.ViewOptions.SecondsPerLead = 10; // 2 lines
    options.ViewOptions.LeadPerColumn = 2;
    options.ViewOptions.bDisplayLabels = true;
    const CRect rect(0, 0, 1000, 400);
    ExpectRect(GetLeadRect(-1, -1, rect, options, true), CRect(47, 0, 953, 400), "area");
    // Two lines of two leads make four strips of 400 / 4 = 100 pixels, so strip 3 starts at 300.
    ExpectRect(GetLeadRect(3, -1, rect, options, true), CRect(47, 300, 953, 400), "strip 3 of 4");
    // Unlike in the standard style, the label is centred on the strip's height: the middle is 150,
    // and the 20-pixel box runs from 140 to 160.
    ExpectRect(GetLabelRect(CRect(47, 100, 953, 200), options, rect), CRect(1, 140, 41, 160), "label");
}

TEST(LeadLayoutTest, OrderMappingListsOrderedLeadsFirstThenTheRest) {
    Velt::CECG ecg;
    ecg.AddChannel(Lead::LEAD_V1, 200, 500, 0);
    ecg.AddChannel(CLeadID("Esophageal"), 200, 500, 0);
    ecg.AddChannel(Lead::LEAD_I, 200, 500, 0);
    ecg.AddChannel(Lead::LEAD_X_BIPOLAR, 200, 500, 0);
    CViewOptions view;
    // Lead II has no channel in this ECG and must be left out of the mapping. The custom lead is
    // written in another case than its channel and must still be found.
    view.LeadsOrderSingleLine = {CLeadID(Lead::LEAD_I, ""), CLeadID(Lead::LEAD_II, ""), CLeadID("ESOPHAGEAL"),
                                 CLeadID(Lead::LEAD_V1, "")};
    const auto mapping = GetLeadsOrderMapping(&ecg, view);
    // Each pair holds a lead and its channel index in the ECG. The X lead is not in the order
    // list, so it comes last.
    const std::vector<std::pair<int, int>> expected = {
        {Lead::LEAD_I, 2}, {Lead::LEAD_CUSTOM, 1}, {Lead::LEAD_V1, 0}, {Lead::LEAD_X_BIPOLAR, 3}};
    // Fatal on purpose: the loop below indexes the mapping by the expected size.
    ASSERT_EQ(mapping.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mapping[i].first.GetSpec(), expected[i].first) << i;
        EXPECT_EQ(mapping[i].second, expected[i].second) << i;
    }
    // The multi-line styles read their own order.
    view.ViewStyle = VS_MULTILINE_2;
    // Only the X lead is listed here, so channel 3 comes first; the single-line order would have
    // put lead I, channel 2, in front.
    view.LeadsOrderMultiLines = {CLeadID(Lead::LEAD_X_BIPOLAR, "")};
    EXPECT_EQ(GetLeadsOrderMapping(&ecg, view).front().second, 3);
    EXPECT_TRUE(GetLeadsOrderMapping(nullptr, view).empty());
    Velt::CECG empty;
    EXPECT_TRUE(GetLeadsOrderMapping(&empty, view).empty());
}

} // namespace

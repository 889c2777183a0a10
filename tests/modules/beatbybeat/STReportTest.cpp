// The ST report parts without drawing: the table split into pages and the table of ST episodes.

#include "modules/beatbybeat/STReport.h"
#include "modules/beatbybeat/BeatMeasures.h"

#include "tests/modules/beatbybeat/BeatMeasuresHost.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <string>

using namespace Velt;
using Velt::BeatByBeat::SplitTable;
using Velt::BeatByBeat::TextTable;

namespace {

// A header and rows of cells "r<row>c<column>".
TextTable MakeTable(int rows, int columns) {
    TextTable table(1);
    for (int c = 0; c < columns; ++c)
        table[0].push_back("h" + std::to_string(c));
    for (int r = 1; r <= rows; ++r) {
        table.emplace_back();
        for (int c = 0; c < columns; ++c)
            table.back().push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    }
    return table;
}

// The header cells of a page, joined.
std::string Header(const TextTable& page) {
    std::string text;
    for (const std::string& cell : page.front())
        text += cell + " ";
    return text;
}

} // namespace

TEST(SplitTable, PagesRepeatTheHeaderAndTheKeyColumns) {
    struct SCase {
        int rows, columns;
        std::vector<std::size_t> pageRows;
        std::vector<std::string> headers;
    };
    const SCase cases[] = {
        {49, 8, {50}, {"h0 h1 h2 h3 h4 h5 h6 h7 "}},
        {120, 8, {50, 50, 23}, {"h0 h1 h2 h3 h4 h5 h6 h7 ", "h0 h1 h2 h3 h4 h5 h6 h7 ", "h0 h1 h2 h3 h4 h5 h6 h7 "}},
        {10,
         20,
         {11, 11, 11},
         {"h0 h1 h2 h3 h4 h5 h6 h7 ", "h0 h1 h8 h9 h10 h11 h12 h13 ", "h0 h1 h14 h15 h16 h17 h18 h19 "}},
        {60,
         14,
         {50, 50, 12, 12},
         {"h0 h1 h2 h3 h4 h5 h6 h7 ", "h0 h1 h8 h9 h10 h11 h12 h13 ", "h0 h1 h2 h3 h4 h5 h6 h7 ",
          "h0 h1 h8 h9 h10 h11 h12 h13 "}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.columns) + " columns");
        std::vector<TextTable> pages;
        SplitTable(8, 50, MakeTable(c.rows, c.columns), pages, 2);
        ASSERT_EQ(pages.size(), c.pageRows.size());
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].size(), c.pageRows[p]) << "page " << p;
            EXPECT_EQ(Header(pages[p]), c.headers[p]) << "page " << p;
        }
    }
    // The second row band of 120 rows starts with row 50, and its last page ends with row 120.
    std::vector<TextTable> pages;
    SplitTable(8, 50, MakeTable(120, 8), pages, 2);
    EXPECT_EQ(pages[1][1][0], "r50c0");
    EXPECT_EQ(pages[2].back()[7], "r120c7");
}

TEST(SplitTable, ShortRowsAreReadUpToTheHeaderAndEmptyTablesGiveNoPage) {
    std::vector<TextTable> pages;
    SplitTable(8, 50, {}, pages, 2);
    EXPECT_TRUE(pages.empty());
    TextTable table = MakeTable(2, 10);
    table[2].resize(3);
    SplitTable(8, 50, table, pages, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][2], (std::vector<std::string>{"r2c0", "r2c1", "", ""}));
}

TEST(STTable, OneRowPerEpisodeWithItsAverageHeartRate) {
    TestSupport::SSyntheticBeatOptions options = TestSupport::STShiftedBeatOptions();
    // Long enough to hold the episode of more than an hour below (an episode ends with the recording).
    TestSupport::CSyntheticBeatRecording recording(options, 3760);
    Testing::CFakeBeatMeasuresHost host;
    BeatByBeat::CBeatMeasures measures(host);
    measures.OnRecordingOpened(&recording, false);
    EXPECT_EQ(BeatByBeat::BuildSTTable(recording).size(), 1u) << "the header alone without episodes";

    // A depression listed after an elevation that starts later; 3723.5 s of elevation.
    measures.AddSTEpisode(10 * 250.0, 20 * 250.0, -150.7, 500, 750, CLeadID(LeadSpecification::LEAD_II, ""));
    measures.AddSTEpisode(30 * 250.0, (30 + 3723.5) * 250.0, 212.9, 600, 1000, CLeadID(LeadSpecification::LEAD_I, ""));
    const TextTable table = BeatByBeat::BuildSTTable(recording);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Onset", "Duration", "Max(uV)", "Channel", "HR mean"}));
    EXPECT_EQ(table[1], (std::vector<std::string>{"15-Jan-2024 10:00:30", "01:02:03", "212", "I", "60"}));
    EXPECT_EQ(table[2], (std::vector<std::string>{"15-Jan-2024 10:00:10", "00:00:10", "-150", "II", "80"}));
}

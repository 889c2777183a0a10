// The table page as a person meets it on a recording analysed day by day: the rows the page shows are the rows the
// batch export writes for the same recording.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class TableGuiTest : public CGuiTest {
protected:
    static std::vector<std::string> FirstColumn(const fs::path& csv) {
        std::vector<std::string> rows;
        std::ifstream in(csv, std::ios::binary);
        std::string line;
        std::getline(in, line); // the headings
        while (std::getline(in, line))
            rows.push_back(line.substr(0, line.find(';')));
        return rows;
    }
};

TEST_F(TableGuiTest, ThePageShowsTheRowsTheBatchExportWrites) {
    // A day and ten minutes of one lead, analysed day by day and exported by a batch run.
    SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 128;
    options.durationSeconds = 86400 + 600;
    options.seed = 3;
    const fs::path recording = Folder() / "day.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    const fs::path csv = Folder() / "table.csv";
    fs::create_directories(Folder() / "batch");
    const SProgramRun batch = RunProgram(
        fs::path(std::getenv("VELT_BIN_DIR")) / "Quorvel",
        {"--hide", "--input", recording.string(), "--analyzeBeatLong", "--saveSession", "--exportTable", csv.string()},
        Folder() / "batch", Folder() / "batch");
    ASSERT_EQ(batch.exitCode, 1) << batch.out << batch.err;
    const std::vector<std::string> exported = FirstColumn(csv);
    ASSERT_GE(exported.size(), 5u);

    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    ASSERT_TRUE(ClickTab("Table"));
    const SProbe shown = WaitFor("the table's rows", [&](const SProbe& p) {
        const SWidget* times = p.Find(SFind::Wnd("CXListCtrl"));
        return times && times->items.size() >= exported.size();
    });
    Snapshot("table");
    const SWidget* times = shown.Find(SFind::Wnd("CXListCtrl"));
    ASSERT_NE(times, nullptr);
    std::vector<std::string> rows;
    for (const SItem& item : times->items)
        if (item.column <= 0)
            rows.push_back(item.text);
    EXPECT_EQ(rows, exported);
    // The recording runs from 08:00 to 08:10 of its second day: that day's night lies outside it and was not
    // analysed, while its day was.
    const auto analysed = [&](const std::string& label) {
        const auto row = std::find(rows.begin(), rows.end(), label);
        if (row == rows.end())
            return std::string("no row ") + label;
        for (const SItem& item : times->items)
            if (item.column == 1 && item.row == int(row - rows.begin()))
                return item.text;
        return std::string("no analysed cell");
    };
    EXPECT_EQ(analysed("D2 Night: 23:00:00 - 06:00:00"), "0%");
    EXPECT_EQ(analysed("D2 Day: 08:00:00 - 20:00:00"), "99.9%");
    EXPECT_EQ(QuitProgram(), 0);
}

// A recording analysed day by day opens with its RR values packed. Showing the table page reads them where they lie,
// unpacking none; selecting a cell of a day's row takes the strip to the first beat of the cell, within that day, and
// unpacks only the values there.
TEST_F(TableGuiTest, SelectingACellOfADayByDaySessionTakesTheStripToItsBeat) {
    const fs::path recording = MakeAnalysedRecording("day.ecg");
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    const SProbe opened = WaitFor("the strip at the recording's start", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("windowStart") == "0" && p.Count("annotations.AT_RR_VALUE") > 0;
    });
    const long total = opened.Count("annotations.AT_RR_VALUE"), packed = opened.Count("packedRR");
    ASSERT_GT(packed, total - 1000);

    ASSERT_TRUE(ClickTab("Table"));
    const SProbe shown = WaitFor("the table's cells", [](const SProbe& p) {
        const SWidget* cells = p.Find(SFind::Wnd("CMyListCtrl"));
        const SWidget* times = p.Find(SFind::Wnd("CXListCtrl"));
        return cells && times && cells->items.size() >= 2 && times->items.size() >= 2;
    });
    Snapshot("table");
    EXPECT_EQ(shown.Count("packedRR"), packed);
    EXPECT_EQ(shown.Count("annotations.AT_RR_VALUE"), total);

    // The second day's row, the last ten minutes of the recording ("D2 08:00:00 - 08:10:00"), and its first cell,
    // the smallest RR interval.
    const int row = 1;
    std::string label;
    for (const SItem& item : shown.Find(SFind::Wnd("CXListCtrl"))->items)
        if (item.row == row && item.column <= 0)
            label = item.text;
    ASSERT_EQ(label.size(), 22u) << label;
    const SItem* cell = nullptr;
    for (const SItem& item : shown.Find(SFind::Wnd("CMyListCtrl"))->items)
        if (item.row == row && item.column == 0)
            cell = &item;
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->text.empty());
    // The page is narrow beside the strip: the click goes to the cell's visible left part.
    Click({cell->rect.x + 6, cell->rect.y + cell->rect.h / 2});
    const auto secondOfDay = [](const std::string& clock) {
        return std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 +
               std::stoi(clock.substr(6, 2));
    };
    const SProbe moved = WaitFor("the strip at the cell's beat", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return InFront(p, "Strip Editor") && v && v->State("windowStart") != "0";
    });
    Snapshot("selected");
    const std::string start = moved.Find(SFind::Wnd("CEditableECGView"))->State("windowStartTime");
    ASSERT_GE(start.size(), 20u) << start;
    // The strip shows the beat within its page, so its page starts at most a page before the row's time.
    const int at = secondOfDay(start.substr(12, 8));
    EXPECT_GE(at, secondOfDay(label.substr(3, 8)) - 60) << start << " for " << label;
    EXPECT_LE(at, secondOfDay(label.substr(14, 8))) << start << " for " << label;
    EXPECT_EQ(moved.Count("annotations.AT_RR_VALUE"), total);
    EXPECT_GT(moved.Count("packedRR"), packed - 1000);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace

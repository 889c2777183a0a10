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

} // namespace

// The HRV table dialog driven offscreen: the grid's headings, texts, colours, alignment and locked column, and the
// dialog's own CSV export with its three messages.

#include "modules/hrvmetrics/HrvTableDlg.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velt::Platform;
using Velt::HrvMetrics::CHrvGrid;
using Velt::HrvMetrics::CHRVTableDlg;

namespace {

// The first line holds the headings and the other eight become grid rows 0 to 7, one or more of
// each kind: bins, day, night, all days, all nights and the entire recording. The tests address
// rows by index, so the order matters: row 1 must stay the bin without intervals, whose -1 and
// -1.00 mark missing values.
const std::vector<std::string> kLines = {
    "Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD",
    "2024/01/15 14:30:00 - 2024/01/15 14:35:00;300;812;5.33;20.10;14.20",
    "2024/01/15 14:35:00 - 2024/01/15 14:40:00;0;-1;-1.00;-1.00;-1.00",
    "2024/01/15 14:40:00 - 2024/01/15 14:45:00;301;800;4.00;19.00;13.00",
    "D1 Day: 08:00:00 - 20:00:00;100;800;1.00;2.00;3.00",
    "D1 Night: 23:00:00 - 06:00:00;100;1000;1.00;2.00;3.00",
    "All Days: 08:00:00 - 20:00:00;100;800;1.00;2.00;3.00",
    "All Nights: 23:00:00 - 06:00:00;100;1000;1.00;2.00;3.00",
    "Entire Recording;200;900;1.00;2.00;3.00",
};

class HrvTableDlgTest : public ::testing::Test {
protected:
    // Runs before each test body, so the application exists before a dialog is constructed.
    void SetUp() override { EnsureApplication(); }
};

} // namespace

TEST_F(HrvTableDlgTest, GridShowsTheLinesWithTheirColours) {
    CHRVTableDlg dialog(kLines);
    // Registered before DoModal, because the checks need the dialog while it is open; the click on
    // OK at the end is what lets DoModal return.
    CScopedDialogAnswerer answer([](CDialog& d) {
        auto& dlg = dynamic_cast<CHRVTableDlg&>(d);
        CHrvGrid& grid = dlg.Grid();
        EXPECT_EQ(dlg.GetWindowText(), "HRV");
        // Nine lines less the heading line.
        ASSERT_EQ(grid.Rows(), 8);
        ASSERT_EQ(grid.Columns(), 6);
        EXPECT_EQ(grid.Heading(0), "Time bin");
        EXPECT_EQ(grid.Heading(5), "RMSSD");
        EXPECT_EQ(grid.ColumnWidth(0), 250);
        EXPECT_EQ(grid.ColumnWidth(3), 60);
        EXPECT_EQ(grid.LockedColumns(), 1);
        // A bin without intervals: 0, then dashes.
        EXPECT_EQ(grid.CellText(1, 1), "0");
        // Starts at column 2 because nRR in column 1 is a real count of 0, while the four measures
        // after it have no value.
        for (int c = 2; c < 6; ++c)
            EXPECT_EQ(grid.CellText(1, c), "-");
        EXPECT_FALSE(grid.CellRightAligned(0, 0));
        EXPECT_TRUE(grid.CellRightAligned(0, 3));
        // Plain rows alternate; day rows yellow (deeper for all days), night rows blue, the last grey.
        const COLORREF expected[] = {CHrvGrid::kDefaultBackground, RGB(240, 240, 240), CHrvGrid::kDefaultBackground,
                                     RGB(255, 255, 204),           RGB(204, 229, 255), RGB(255, 255, 160),
                                     RGB(153, 204, 255),           RGB(200, 200, 200)};
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(grid.CellBackground(r, 2), expected[r]) << r;
        // Between the buttons: below "Export", above "OK".
        CRect gridRect, okRect;
        grid.GetWindowRect(&gridRect);
        d.GetDlgItem(IDOK)->GetWindowRect(&okRect);
        // Both rectangles come from GetWindowRect, so they share one coordinate system and the gap
        // of 20 can be compared directly.
        EXPECT_EQ(gridRect.bottom + 20, okRect.top);
        EXPECT_EQ(gridRect.right, okRect.right);
        // Joined into one string so that a failure prints the texts that do not fit.
        EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*d.Widget())), "");
        EXPECT_FALSE(SaveSnapshot(d.Widget()->grab().toImage(), "hrv-table").empty());
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(HrvTableDlgTest, ExportWritesTheDialogsLines) {
    Velt::TestSupport::CTempFolder folder("hrv-table-export");
    struct SCase {
        std::string chosen;  // empty: Cancel
        std::string message; // empty: none
    };
    // The successful case comes first: its table.csv is read after the loop, which also shows that
    // the failed and the cancelled export left it alone.
    const SCase cases[] = {
        {folder.File("table.csv"), "HRV parameters successfully exported"},
        {folder.File("missing/table.csv"), "Unable to export HRV paramters. Invalid file!\n" +
                                               folder.File("missing/table.csv") + ": No such file or directory"},
        {"", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.chosen);
        CHRVTableDlg dialog(kLines);
        // An empty list stands for a cancelled file chooser.
        CScopedFileAnswerer file([&](const CFileChooserRequest& request) {
            EXPECT_FALSE(request.bOpen);
            EXPECT_EQ(request.defaultExtension, "csv");
            EXPECT_EQ(request.filter, "CSV File(*.csv)|*.csv||");
            return c.chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.chosen};
        });
        // Created anew for each case, so the count of 0 expected after Cancel does not include
        // boxes from earlier cases.
        CScopedAnswerer message([](const std::string&, const std::string&, unsigned) { return IDOK; });
        CScopedDialogAnswerer answer([](CDialog& d) {
            // Export leaves the dialog open, whether it succeeds or not, so OK must still be
            // clicked to end it.
            d.ClickButton(CHRVTableDlg::IDC_EXPORT);
            d.ClickButton(IDOK);
        });
        dialog.DoModal();
        if (!c.message.empty()) {
            EXPECT_EQ(message.LastText(), c.message);
        } else {
            EXPECT_EQ(message.Calls(), 0);
        }
    }
    // The file holds the lines as given, each ended by a newline, the last one too. Missing values
    // stay -1 and -1.00 here; the dash belongs to the grid only.
    std::string expected;
    for (const std::string& line : kLines)
        expected += line + "\n";
    EXPECT_EQ(Velt::TestSupport::ReadFileBytes(folder.File("table.csv")), expected);
}

TEST_F(HrvTableDlgTest, AnExportThatCannotBeWrittenWholeLeavesNoPartialFileAndKeepsThePreviousOne) {
    Velt::TestSupport::CTempFolder folder("hrv-table-full");
    const std::string path = folder.File("table.csv");
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the export starts.
    std::ofstream(path, std::ios::binary) << "previous\n";
    // Lines enough to pass the file-size limit below: the disk fills up while the table is written.
    std::vector<std::string> lines(kLines.begin(), kLines.end());
    // The repeated line is 39 characters and a newline: 400 copies make 16000 bytes, well past the
    // limit of 4096.
    for (int i = 0; i < 400; ++i)
        lines.push_back(kLines.back());
    CHRVTableDlg dialog(lines);
    CScopedFileAnswerer file([&](const CFileChooserRequest&) { return std::vector<std::string>{path}; });
    CScopedAnswerer message([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CScopedDialogAnswerer answer([](CDialog& d) {
        d.ClickButton(CHRVTableDlg::IDC_EXPORT);
        d.ClickButton(IDOK);
    });
    {
        // The limit covers only this block, so it is in force during the export and gone before
        // the results are checked.
        Velt::TestSupport::CScopedFileSizeLimit fullDisk(4 * 1024);
        // Without an active limit the export would simply succeed, and the checks below would fail
        // for a misleading reason.
        ASSERT_TRUE(fullDisk.Active());
        dialog.DoModal();
    }
    EXPECT_EQ(message.LastText(),
              "Unable to export HRV paramters. Cannot write CSV file!\n" + path + ": File too large");
    // The old bytes survive only if the export leaves the chosen file untouched until the new
    // table is complete.
    EXPECT_EQ(Velt::TestSupport::ReadFileBytes(path), "previous\n");
    // Counts the folder's entries; hidden names are included, so a leftover temporary file would
    // make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1)
        << "only the previous file";
}

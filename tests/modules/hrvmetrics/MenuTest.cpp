// The HRV commands as the program runs them: Quorvel in the test process (offscreen) with HrvMetrics.so in its menu
// "HRV". "Export HRV" writes the file chosen in the file chooser (".csv" added), "HRV Table" shows the same lines in
// its grid and its own "Export" writes the same bytes; a file that cannot be written is reported.

#include "graphics/dialogs/ProgressDialog.h"
#include "modules/hrvmetrics/HrvTableDlg.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/ProgramRun.h"
#include "vcore/TextJoin.h"

#include <gtest/gtest.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velt::Platform;
using Velt::HrvMetrics::CHRVTableDlg;

class HrvMenuTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("hrv-menu");
        if (IsSkipped())
            return;
        if (!fs::exists(m_Bin / "HrvMetrics.so"))
            GTEST_SKIP() << "the HrvMetrics module library is not built";
        auto options = DefaultRecording();
        options.leads = 1;
        options.durationSeconds = 900;
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options, true));
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        boost::split(lines, text, boost::is_any_of("\n"));
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }
};

} // namespace

TEST_F(HrvMenuTest, ExportAndTableShowTheSameMeasuresAndAFailedExportIsReported) {
    QAction* exportItem = Item("HRV", "Export HRV");
    QAction* tableItem = Item("HRV", "HRV Table");
    ASSERT_TRUE(exportItem && tableItem);

    // Export HRV: the chosen name gets its ".csv"; the export runs under a progress window.
    std::vector<std::string> chosen{(m_Folder / "menu").string()};
    CScopedFileAnswerer file([&](const CFileChooserRequest& request) {
        EXPECT_FALSE(request.bOpen);
        return chosen;
    });
    std::vector<std::string> boxes;
    CScopedAnswerer message([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    std::vector<std::string> grid;
    CScopedDialogAnswerer dialogs([&](CDialog& shown) {
        if (dynamic_cast<Velt::Graphics::CProgressDialog*>(&shown)) {
            ProcessEventsUntil([&] { return shown.IsEnded(); }, 60000);
            return;
        }
        auto* table = dynamic_cast<CHRVTableDlg*>(&shown);
        ASSERT_NE(table, nullptr) << shown.GetWindowText();
        // The grid's rows as CSV lines again ("-" shown for the missing values).
        const auto& g = table->Grid();
        std::string heading;
        for (int c = 0; c < g.Columns(); ++c)
            heading += (c ? ";" : "") + g.Heading(c);
        grid.push_back(heading);
        for (int r = 0; r < g.Rows(); ++r) {
            std::string row;
            for (int c = 0; c < g.Columns(); ++c)
                row += (c ? ";" : "") + g.CellText(r, c);
            grid.push_back(row);
        }
        chosen = {(m_Folder / "table.csv").string()};
        table->ClickButton(CHRVTableDlg::IDC_EXPORT);
        table->ClickButton(IDOK);
    });

    exportItem->trigger();
    ASSERT_TRUE(fs::exists(m_Folder / "menu.csv"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string exported = Velt::TestSupport::ReadFileBytes(m_Folder / "menu.csv");
    const std::vector<std::string> lines = Lines(exported);
    ASSERT_GT(lines.size(), 4u); // the heading, three 5-minute bins and the summary lines
    EXPECT_EQ(lines[0], "Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD");
    EXPECT_EQ(lines.back().rfind("Entire Recording;", 0), 0u) << lines.back();

    tableItem->trigger();
    ASSERT_EQ(grid.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        boost::split(fields, lines[i], boost::is_any_of(";"));
        std::string expected;
        for (std::size_t f = 0; f < fields.size(); ++f)
            expected += Velt::Core::Join({f ? ";" : "", fields[f] == "-1" || fields[f] == "-1.00" ? "-" : fields[f]});
        EXPECT_EQ(grid[i], expected) << "line " << i;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"HRV parameters successfully exported"});
    EXPECT_EQ(Velt::TestSupport::ReadFileBytes(m_Folder / "table.csv"), exported);

    // A folder that does not exist: the error box, and no file.
    boxes.clear();
    chosen = {(m_Folder / "missing" / "menu.csv").string()};
    exportItem->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error exporting HRV file: the file " + chosen.front() +
                                              " cannot be written: No such file or directory"});
    EXPECT_FALSE(fs::exists(m_Folder / "missing"));
}

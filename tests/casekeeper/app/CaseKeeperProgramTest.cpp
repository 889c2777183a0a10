// CaseKeeper as a person uses it, offscreen and answered from code: started with --configFolder on a temporary
// folder, it creates an archive, imports a folder of recordings through the import dialog, runs their analysis
// jobs behind the progress dialog, shows the results dialog, sorts by every column and opens a recording in the
// main program (a stand-in that records its command line). A PNG of the main window is written for a person.

#include "casekeeper/app/JobResultsDialog.h"
#include "casekeeper/app/MultiImportDialog.h"
#include "casekeeper/app/PatientsListApp.h"
#include "casekeeper/app/PatientsListDlg.h"
#include "casekeeper/core/ItemCells.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/casekeeper/core/ArchiveFixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace Velt::CaseKeeper::Test {
namespace {

using namespace Platform;

class CaseKeeperProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = LoadIshneReader(); !missing.empty())
            GTEST_SKIP() << missing;
        EnsureApplication();
        m_Config = m_Folder.Path() / "config";
        m_Archive = (m_Folder.Path() / "archive").string();
        m_Sources = m_Folder.Path() / "sources";
        fs::create_directories(m_Sources);
        const char* names[] = {"Smith", "adams", "Baker"};
        for (int i = 0; i < 3; ++i) {
            SRecordingSpec spec;
            spec.subjectId = "S-" + std::to_string(3 - i);
            spec.lastName = names[i];
            spec.startHour = 8 + i;
            spec.seconds = 20 + 10 * i;
            WriteRecording(m_Sources / ("r" + std::to_string(i + 1) + ".ecg"), spec);
        }
        // A stand-in main program: appends its arguments, one a line, and a line "---"; exit code 1 is success.
        m_Program = m_Folder.Path() / "stand-in";
        std::ofstream(m_Program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                                 << Arguments().string() << "\"\necho --- >> \"" << Arguments().string()
                                 << "\"\nexit 1\n";
        fs::permissions(m_Program, fs::perms::owner_all);
    }

    fs::path Arguments() const { return m_Folder.Path() / "arguments.txt"; }
    // The command lines the stand-in was started with.
    std::vector<std::vector<std::string>> CommandLines() const {
        std::vector<std::vector<std::string>> lines(1);
        std::ifstream in(Arguments());
        for (std::string line; std::getline(in, line);) {
            if (line == "---")
                lines.emplace_back();
            else
                lines.back().push_back(line);
        }
        lines.pop_back();
        return lines;
    }

    // The item numbers of the list rows, in row order.
    static std::vector<std::uint32_t> Rows(CPatientsListDlg& window) {
        std::vector<std::uint32_t> rows;
        for (int row = 0; row < window.List().GetItemCount(); ++row)
            rows.push_back(window.RowMap()[window.List().GetItemData(row)]);
        return rows;
    }

    TestSupport::CTempFolder m_Folder{"casekeeper-app"};
    fs::path m_Config;
    std::string m_Archive;
    fs::path m_Sources;
    fs::path m_Program;
};

TEST_F(CaseKeeperProgramTest, ImportsAnalysesSortsAndOpensARecordingInTheMainProgram) {
    std::vector<std::string> dialogs;
    std::string resultsTotals;
    std::string resultsInfo;
    std::string resultsFailed;
    bool progressShown = false;
    bool opened = false;
    std::vector<std::vector<std::uint32_t>> sortedRows;

    // The folder chooser creates the archive; every dialog is answered by its kind.
    CScopedFolderAnswerer folder([&](const std::string&, const std::string&) { return m_Archive; });
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDYES; });
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        if (auto* import = dynamic_cast<CMultiImportDialog*>(&dialog)) {
            dialogs.push_back("import");
            EXPECT_EQ(import->GetFilter(), "*.ecg");
            import->Grid().SetItemValue(import->InputItem(), m_Sources.string());
            import->SendMessage(Graphics::PGM_ITEM_CHANGED, import->InputItem());
            import->Grid().SetItemValue(import->AnalysisItem(), true);
            import->SendMessage(Graphics::PGM_ITEM_CHANGED, import->AnalysisItem());
            import->ClickButton(IDOK);
        } else if (dynamic_cast<Graphics::CProgressDialog*>(&dialog)) {
            progressShown = true;
            EXPECT_TRUE(dialog.WaitUntilEnded(20000));
        } else if (auto* results = dynamic_cast<CReportDialog*>(&dialog)) {
            dialogs.push_back(dialog.GetWindowText());
            resultsTotals = results->GetDlgItemText(CReportDialog::kTotalsId);
            resultsInfo = results->GetDlgItemText(CReportDialog::kInfoId);
            resultsFailed = results->GetDlgItemText(CReportDialog::kFailedId);
            EXPECT_FALSE(SaveSnapshot(*results, "casekeeper-ImportingResults").empty());
            results->ClickButton(IDOK);
        } else if (auto* window = dynamic_cast<CPatientsListDlg*>(&dialog)) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return window->ArchiveSelector().GetCount() == 2; }, 5000));
            window->ArchiveSelector().Choose(1); // "<Create new archive...>"
            ASSERT_TRUE(window->Database().IsValid());
            window->ClickButton(CPatientsListDlg::kImportRecordsId);
            ASSERT_EQ(window->List().GetItemCount(), 3);
            // Every visible column sorts ascending on the first click and descending on the second.
            for (int column = 0; column < window->List().GetColumnCount(); ++column) {
                const std::int32_t dataId = window->GetVisibleColumn(column).DataId;
                for (int click = 0; click < 2; ++click) {
                    // A new column sorts ascending; the sorted one turns its direction round.
                    const bool ascending =
                        window->Options().LastSortingColumn == dataId ? !window->Options().LastSortingAscending : true;
                    window->List().ClickColumn(column);
                    EXPECT_EQ(window->Options().LastSortingColumn, dataId);
                    EXPECT_EQ(window->Options().LastSortingAscending, ascending);
                    EXPECT_EQ(window->List().GetSortMarkColumn(), column);
                    std::vector<CQuorvelDBItem> items = window->Database().GetItems();
                    SortItemList(items, dataId, ascending);
                    std::vector<std::uint32_t> expected;
                    for (const CQuorvelDBItem& item : items)
                        expected.push_back(std::uint32_t(item.m_DBItemIndex));
                    EXPECT_EQ(Rows(*window), expected) << window->GetVisibleColumn(column).Label;
                    sortedRows.push_back(Rows(*window));
                }
            }
            EXPECT_FALSE(SaveSnapshot(*window, "casekeeper-MainWindow").empty());
            // Open the second row: the stand-in starts, and CaseKeeper closes a moment later.
            window->List().ClickItem(1);
            const std::uint32_t chosen = Rows(*window)[1];
            window->ClickButton(CPatientsListDlg::kOpenId);
            opened = dialog.WaitUntilEnded(5000);
            EXPECT_TRUE(opened);
            EXPECT_TRUE(ProcessEventsUntil([&] { return CommandLines().size() == 4; }, 5000));
            const std::string record = window->Database().GetItem(chosen).m_DBItemFolderPath;
            EXPECT_THAT(CommandLines().back(), ElementsAre("--patList", HasSubstr("--input=" + record + "/"),
                                                           "--configFolder=" + m_Config.string() + "/"));
        }
    });

    CPatientsListApp app({"--configFolder", m_Config.string()});
    app.Run([&](CPatientsListDlg& window) { window.SetMainProgram(m_Program); });

    EXPECT_TRUE(opened);
    EXPECT_TRUE(progressShown);
    EXPECT_THAT(dialogs, ElementsAre("import", "Importing results"));
    // Each recording's import and its analysis.
    EXPECT_EQ(resultsTotals, "Total processed: 6");
    EXPECT_EQ(resultsFailed, "Failed: 0");
    EXPECT_THAT(resultsInfo, HasSubstr("Files found: 3\r\nIncluding subfolders: NO\r\nFilter: *.ecg\r\n"));
    // Three analyses with the stand-in, then the open.
    const auto lines = CommandLines();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_THAT(lines[i], Contains("--analyzeBeat"));
    // The options were saved at the end: the archive is remembered, the import choices too.
    COptions saved;
    saved.Load(app.GetConfigFolder());
    EXPECT_EQ(saved.LastUsedDatabase, m_Archive);
    EXPECT_THAT(saved.LastUsedDatabasesList, ElementsAre(m_Archive));
    EXPECT_EQ(saved.LastAccessDirectory, m_Sources.string());
    EXPECT_EQ(saved.LastLoadFileType, ".ecg");
    EXPECT_EQ(app.GetConfigFolder(), m_Config.string() + "/");
}

} // namespace
} // namespace Velt::CaseKeeper::Test

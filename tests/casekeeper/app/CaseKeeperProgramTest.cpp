// CaseKeeper as a person uses it, offscreen and answered from code: started with --configFolder on a temporary
// folder, it creates an archive, imports a folder of recordings through the import dialog, runs their analysis
// jobs behind the progress dialog, shows the results dialog, sorts by every column and opens a recording in the
// main program (a stand-in that records its command line). A PNG of the main window is written for a person.

#include "casekeeper/app/JobResultsDialog.h"
#include "casekeeper/app/MultiImportDialog.h"
#include "casekeeper/app/PatientsListApp.h"
#include "casekeeper/app/PatientsListDlg.h"
#include "casekeeper/app/ProgramIcon.h"
#include "casekeeper/core/ItemCells.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/ui/AboutBox.h"
#include "plugins/kernel/ui/PluginInfo.h"
#include "tests/casekeeper/core/ArchiveFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace Velt::CaseKeeper::Test {
namespace {

using namespace Platform;

// Gives each test a temporary folder with three recordings and a shell script that takes the place
// of the main program. The configuration folder and the archive are only paths at this point: the
// program itself makes them in the first test, and the derived fixture makes them for the others.
class CaseKeeperProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty text means the reader for the recordings could not be loaded; the tests are
        // then skipped with that text as the reason.
        if (const std::string missing = LoadIshneReader(); !missing.empty())
            GTEST_SKIP() << missing;
        EnsureApplication();
        m_Config = m_Folder.Path() / "config";
        m_Archive = (m_Folder.Path() / "archive").string();
        m_Sources = m_Folder.Path() / "sources";
        fs::create_directories(m_Sources);
        const char* names[] = {"Smith", "adams", "Baker"};
        // The three recordings differ in each field set here, so sorting by different columns
        // gives different orders. r1 is Smith, S-3, hour 8, 20 seconds; r2 is adams, S-2, hour 9,
        // 30 seconds; r3 is Baker, S-1, hour 10, 40 seconds. The IDs run against the file numbers,
        // and the lower-case name shows whether case matters.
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
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before it is made executable. The script appends, which keeps the command
        // lines of earlier starts. A start without arguments still leaves its "---" line.
        std::ofstream(m_Program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                                 << Arguments().string() << "\"\necho --- >> \"" << Arguments().string()
                                 << "\"\nexit 1\n";
        // A file written through a stream has no execute permission, so without this the script
        // could not be started.
        fs::permissions(m_Program, fs::perms::owner_all);
    }

    fs::path Arguments() const { return m_Folder.Path() / "arguments.txt"; }
    // The command lines the stand-in was started with.
    std::vector<std::vector<std::string>> CommandLines() const {
        // Collects lines into the last entry, and each "---" closes that entry and opens a new
        // one. The file "a", "b", "---" gives {{a, b}}. The entry after the last marker is dropped
        // at the end, so a command line still being written is not counted and a file that does
        // not exist yet gives an empty list. Tests can therefore poll the size of the result.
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

    // The texts of a menu's items, "-" for a separator.
    static std::vector<std::string> MenuTexts(const CMenu& menu) {
        std::vector<std::string> texts;
        // A command id of 0 is taken as a separator. The text is looked up by position, since i is
        // a place in the menu and not a command id.
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
            texts.push_back(menu.GetMenuItemID(int(i)) == 0 ? "-" : menu.GetMenuString(i, MF_BYPOSITION));
        return texts;
    }

    // The item numbers of the list rows, in row order.
    static std::vector<std::uint32_t> Rows(CPatientsListDlg& window) {
        std::vector<std::uint32_t> rows;
        // A row's item data is an index into the window's row map, and the map holds the item
        // number. Going through both gives the items as they are shown, whatever the sorting or
        // filter.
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

// Runs the whole session from inside one dialog handler. The main window is itself a dialog, so
// its branch clicks a button, the dialogs this opens come back into the same handler, and the
// click returns once they are answered. Texts of the results dialog are copied to outer variables,
// because they are checked after the dialog has gone.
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
            // The filter is read before anything is entered. Each value is then set in the grid
            // and announced with a change message, first the source folder and then the request
            // for analysis, before OK is pressed.
            EXPECT_EQ(import->GetFilter(), "*.ecg");
            import->Grid().SetItemValue(import->InputItem(), m_Sources.string());
            import->SendMessage(Graphics::PGM_ITEM_CHANGED, import->InputItem());
            import->Grid().SetItemValue(import->AnalysisItem(), true);
            import->SendMessage(Graphics::PGM_ITEM_CHANGED, import->AnalysisItem());
            import->ClickButton(IDOK);
        } else if (dynamic_cast<Graphics::CProgressDialog*>(&dialog)) {
            // The progress dialog sets a flag and is left out of the list of dialogs, so the later
            // check does not depend on how often it appears. No button is pressed on it: it has to
            // end by itself when the jobs are done, within 20 seconds.
            progressShown = true;
            EXPECT_TRUE(dialog.WaitUntilEnded(20000));
        } else if (auto* results = dynamic_cast<CReportDialog*>(&dialog)) {
            // Records the title, so the check after the run shows both which results dialog came
            // up and that there was only one.
            dialogs.push_back(dialog.GetWindowText());
            resultsTotals = results->GetDlgItemText(CReportDialog::kTotalsId);
            resultsInfo = results->GetDlgItemText(CReportDialog::kInfoId);
            resultsFailed = results->GetDlgItemText(CReportDialog::kFailedId);
            EXPECT_FALSE(SaveSnapshot(*results, "casekeeper-ImportingResults").empty());
            results->ClickButton(IDOK);
        } else if (auto* window = dynamic_cast<CPatientsListDlg*>(&dialog)) {
            // The selector is filled after the window appears, so the handler waits for it. A
            // failing ASSERT leaves only this handler and not the test; opened then stays false,
            // and the check after Run reports it.
            ASSERT_TRUE(ProcessEventsUntil([&] { return window->ArchiveSelector().GetCount() == 2; }, 5000));
            window->ArchiveSelector().Choose(1); // "<Create new archive...>"
            ASSERT_TRUE(window->Database().IsValid());
            // This click covers the import dialog, the progress dialog and the results dialog. The
            // rows can be counted straight after it because all three have been answered by then.
            window->ClickButton(CPatientsListDlg::kImportRecordsId);
            ASSERT_EQ(window->List().GetItemCount(), 3);
            // Every visible column sorts ascending on the first click and descending on the second.
            for (int column = 0; column < window->List().GetColumnCount(); ++column) {
                // The options remember the sorted column by its data id, not by its place on the
                // screen, so the id is what the clicks are checked against.
                const std::int32_t dataId = window->GetVisibleColumn(column).DataId;
                // The expected direction is worked out before each click, because the click
                // changes the options it is read from. For a column that was not sorted, the two
                // clicks give ascending and then descending. For one the list is already sorted by
                // in ascending order, they give descending and then ascending.
                for (int click = 0; click < 2; ++click) {
                    // A new column sorts ascending; the sorted one turns its direction round.
                    const bool ascending =
                        window->Options().LastSortingColumn == dataId ? !window->Options().LastSortingAscending : true;
                    window->List().ClickColumn(column);
                    EXPECT_EQ(window->Options().LastSortingColumn, dataId);
                    EXPECT_EQ(window->Options().LastSortingAscending, ascending);
                    EXPECT_EQ(window->List().GetSortMarkColumn(), column);
                    // The expected order comes from sorting the database's own items with
                    // SortItemList. The check is that the window shows exactly that order, items
                    // with equal values included.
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
            // The item number is read before the button is pressed, while the window still shows
            // its rows. Row 1 is the second one, as rows count from 0.
            const std::uint32_t chosen = Rows(*window)[1];
            window->ClickButton(CPatientsListDlg::kOpenId);
            opened = dialog.WaitUntilEnded(5000);
            EXPECT_TRUE(opened);
            // The script runs as a process of its own and may write its command line after the
            // window has ended, so the file is polled. Four entries are expected: three from the
            // analyses and one from this opening.
            EXPECT_TRUE(ProcessEventsUntil([&] { return CommandLines().size() == 4; }, 5000));
            const std::string record = window->Database().GetItem(chosen).m_DBItemFolderPath;
            EXPECT_THAT(CommandLines().back(), ElementsAre("--patList", HasSubstr("--input=" + record + "/"),
                                                           "--configFolder=" + m_Config.string() + "/"));
        }
    });

    // The folder is given here as a separate argument without a closing slash. The main program
    // receives it as one argument with "=" and a slash at the end, and GetConfigFolder returns it
    // with the slash as well.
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
    // Only the analysis switch is looked for, so the three analyses may have started in any order.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_THAT(lines[i], Contains("--analyzeBeat"));
    // The options were saved at the end: the archive is remembered, the import choices too.
    COptions saved;
    // Loads the options into a new object from the configuration folder, so the checks see what
    // was written to disk and not what the program held in memory.
    saved.Load(app.GetConfigFolder());
    EXPECT_EQ(saved.LastUsedDatabase, m_Archive);
    EXPECT_THAT(saved.LastUsedDatabasesList, ElementsAre(m_Archive));
    EXPECT_EQ(saved.LastAccessDirectory, m_Sources.string());
    EXPECT_EQ(saved.LastLoadFileType, ".ecg");
    EXPECT_EQ(app.GetConfigFolder(), m_Config.string() + "/");
}

// An archive of the three recordings, opened by the window at its start.
class CaseKeeperWindowTest : public CaseKeeperProgramTest {
protected:
    void SetUp() override {
        CaseKeeperProgramTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only. Without this check the
        // archive would be built although the reader is missing, and a skip would turn into
        // failures.
        if (IsSkipped())
            return;
        CQuorvelDatabase::CreateDB(m_Archive);
        {
            // Files are imported in the order r1, r2, r3 and have to receive the item numbers 1, 2
            // and 3, which the tests below rely on. The inner block destroys this database object
            // before a test opens the same archive through the program.
            CQuorvelDatabase database("setup", false);
            ASSERT_TRUE(database.Open(m_Archive, false));
            for (int i = 1; i <= 3; ++i)
                ASSERT_EQ(
                    database.ImportFile((m_Sources / ("r" + std::to_string(i) + ".ecg")).string(), false, false, false),
                    std::uint32_t(i));
        }
        // Naming the archive as the last one used makes the window open it at its start, with no
        // need for a test to choose it.
        COptions options;
        options.Defaults();
        options.LastUsedDatabasesList = {m_Archive};
        options.LastUsedDatabase = m_Archive;
        fs::create_directories(m_Config);
        options.Save(m_Config.string() + "/");
    }

    // Runs CaseKeeper with the window driven by drive once the archive is listed; other dialogs go to others.
    void RunWindow(const std::function<void(CPatientsListDlg&)>& drive,
                   const std::function<void(CDialog&)>& others = {}) {
        // The window's branch runs drive and then closes the window, so app.Run returns and the
        // test can check what was left behind. Progress dialogs are waited for here and do not
        // reach others, which therefore sees just the dialogs a test has to answer itself.
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            if (auto* window = dynamic_cast<CPatientsListDlg*>(&dialog)) {
                // An EXPECT and not an ASSERT: if the rows do not appear in time, the failure is
                // noted but drive still runs and the window is still closed.
                EXPECT_TRUE(ProcessEventsUntil([&] { return window->List().GetItemCount() == 3; }, 5000));
                drive(*window);
                // A drive that opens a recording may already have ended the window, and then there
                // is nothing left to close.
                if (!dialog.IsEnded())
                    dialog.ClickButton(CPatientsListDlg::kCloseId);
            } else if (dynamic_cast<Graphics::CProgressDialog*>(&dialog)) {
                EXPECT_TRUE(dialog.WaitUntilEnded(20000));
            } else if (others) {
                others(dialog);
            } else {
                // A dialog no test has announced counts as a failure. It is cancelled all the
                // same, so the run can go on to its end.
                ADD_FAILURE() << "unexpected dialog " << dialog.GetWindowText();
                dialog.ClickButton(IDCANCEL);
            }
        });
        CPatientsListApp app({"--configFolder=" + m_Config.string()});
        app.Run([&](CPatientsListDlg& window) { window.SetMainProgram(m_Program); });
    }

    static void Select(CPatientsListDlg& window, std::initializer_list<int> rows) {
        // Index -1 addresses all rows at once, so the old selection is cleared before the new one
        // is set. Select(window, {}) therefore leaves nothing selected.
        window.List().SetItemState(-1, 0, LVIS_SELECTED);
        for (const int row : rows)
            window.List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
};

TEST_F(CaseKeeperWindowTest, QuickFilterKeepsNumbersStartingWithItAndNamesOrIdsContainingIt) {
    // The expected rows are item numbers. The subject IDs count down while the items count up, so
    // "s-3" finds item 1, and "2" finds item 2 both by its number and by its ID.
    const struct {
        const char* filter;
        std::vector<std::uint32_t> rows;
    } cases[] = {
        {"", {1, 2, 3}},    {"2", {2}}, // N "2" starts with it, ID "S-2" contains it
        {"s-3", {1}},                   // the ID, case aside
        {"ADAMS", {2}},                 // the subject name, case aside
        {"a.a", {1, 2, 3}},             // a regular expression: "Ada"
        {"(", {}},                      // not a regular expression: matched as text, nothing holds it
        {"zzz", {}},
    };
    RunWindow([&](CPatientsListDlg& window) {
        // All the filters run in one window, one after another, so each fill has to replace the
        // rows of the one before: after "2" leaves item 2, "s-3" has to bring back item 1.
        // FillList is called directly, and the rows can be read as soon as it returns.
        for (const auto& c : cases) {
            window.SetDlgItemText(CPatientsListDlg::kQuickFilterId, c.filter);
            window.FillList(-1);
            EXPECT_EQ(Rows(window), c.rows) << c.filter;
        }
    });
}

TEST_F(CaseKeeperWindowTest, ContextMenuOffersTheSingleRecordingCommandsOnlyForOneRow) {
    std::vector<std::vector<std::string>> menus;
    // Answers 0, which means no command was chosen, so the recordings stay as they are between the
    // right clicks.
    CScopedMenuAnswerer menu([&](const CMenu& shown) {
        menus.push_back(MenuTexts(shown));
        return UINT(0);
    });
    RunWindow([&](CPatientsListDlg& window) {
        Select(window, {});
        window.OnListRightClick(CPoint(5, 5)); // nothing selected: no menu
        Select(window, {0});
        window.OnListRightClick(CPoint(5, 5));
        Select(window, {0, 2});
        window.OnListRightClick(CPoint(5, 5));
    });
    // Three right clicks lead to two menus, which shows that the click with nothing selected
    // opened none. The second menu, for two rows, lacks the demographics and reset commands and
    // the separator that stood between them.
    EXPECT_THAT(menus, ElementsAre(ElementsAre("Open Record/s", "Modify Demographics", "-", "Reset Editing", "-",
                                               "Analyze Record/s", "-", "Delete Record/s"),
                                   ElementsAre("Open Record/s", "-", "Analyze Record/s", "-", "Delete Record/s")));
}

TEST_F(CaseKeeperWindowTest, DeletingPassesTheRowsInListOrderAndShowsResultsOnlyOnFailure) {
    std::vector<std::string> questions;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        questions.push_back(text);
        return IDYES;
    });
    // Each menu that opens is answered with the delete command, so the right click in the test
    // runs the whole deletion, including the two questions answered with yes.
    CScopedMenuAnswerer menu(ChooseMenuId(CPatientsListDlg::kMenuDelete));
    RunWindow(
        [&](CPatientsListDlg& window) {
            // Rows 2 and 0 selected: the first in list order comes first.
            Select(window, {2, 0});
            // The rows are selected as 2 and then 0, but the items come back as those of row 0 and
            // row 2. The order of the list decides, not the order of selecting.
            EXPECT_EQ(window.SelectedItems(), (std::vector<std::uint32_t>{Rows(window)[0], Rows(window)[2]}));
            window.OnListRightClick(CPoint(5, 5));
            EXPECT_EQ(window.List().GetItemCount(), 1);
            // Item 2 keeps its number after items 1 and 3 are gone; the remaining items are not
            // counted anew.
            EXPECT_EQ(Rows(window), std::vector<std::uint32_t>{2});
        },
        [](CDialog& dialog) {
            // RunWindow deals with the progress dialog itself, so any dialog that gets here is one
            // that should not have been shown.
            ADD_FAILURE() << "a results dialog after deletions that all succeeded: " << dialog.GetWindowText();
            dialog.ClickButton(IDOK);
        });
    EXPECT_THAT(questions, ElementsAre(HasSubstr("You are attempting to delete recording/s."),
                                       "Do you confirm to delete selected recordings?"));
}

TEST_F(CaseKeeperWindowTest, AnArchiveItCannotLockIsShownReadOnlyAndItsCommandsSayWhy) {
    // The lock file leads nowhere: no user, root included, can take the lock.
    const fs::path lock = fs::path(m_Archive) / "options" / kArchiveLockName;
    // The archive made in SetUp may already hold a lock file, and a symbolic link cannot be
    // created over an existing one. Removing a file that is not there is no error. The link points
    // into a folder that does not exist, so the file cannot be created through it either.
    fs::remove(lock);
    fs::create_symlink(m_Folder.Path() / "gone" / "lock", lock);
    std::vector<std::string> messages;
    // The questions are answered with yes, so the deletion fails because of the archive and not
    // because it was declined.
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDYES;
    });
    CScopedMenuAnswerer menu(ChooseMenuId(CPatientsListDlg::kMenuDelete));
    std::string failed;
    RunWindow(
        [&](CPatientsListDlg& window) {
            Select(window, {0});
            window.OnListRightClick(CPoint(5, 5));
            EXPECT_EQ(window.List().GetItemCount(), 3);
        },
        [&](CDialog& dialog) {
            EXPECT_EQ(dialog.GetWindowText(), "Deleting results");
            failed = dialog.GetDlgItemText(CReportDialog::kFailedId);
            dialog.ClickButton(IDOK);
        });
    // The notice about the archive comes first, as it is opened before the test selects a row and
    // chooses delete. The number of later messages is left open.
    ASSERT_GE(messages.size(), 1u);
    EXPECT_THAT(messages[0], AllOf(HasSubstr(m_Archive + "\r\ncan only be read"), HasSubstr(lock.string())));
    EXPECT_EQ(failed, "Failed: 1");
    // The count in the dialog is not enough: the recording itself must still be on the disk.
    EXPECT_TRUE(fs::exists(fs::path(m_Archive) / "data_1" / "r1.ecg"));
}

TEST_F(CaseKeeperWindowTest, RequestsLeftInTheArchiveRunAtTheStartAndTheirResultsAreShown) {
    // Another program's import request, and one a killed run of this instance left.
    SRecordingSpec spec;
    spec.subjectId = "S-4";
    WriteRecording(m_Sources / "r4.ecg", spec);
    // Both requests are placed before the program starts. r4 is new and can be imported, while r1
    // is already in the archive as item 1 and has to be turned down as a duplicate.
    ASSERT_TRUE(CQuorvelDatabase::RequestImport(m_Archive, (m_Sources / "r4.ecg").string(), false, false, false));
    ASSERT_TRUE(CQuorvelDatabase::RequestImport(m_Archive, (m_Sources / "r1.ecg").string(), false, false, false));
    std::vector<std::string> details;
    std::string title;
    // RunWindow waits for three rows, but here the list has to reach four, the three from SetUp
    // and r4. The test therefore brings its own handler, which also takes the results dialog.
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        if (auto* window = dynamic_cast<CPatientsListDlg*>(&dialog)) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return window->List().GetItemCount() == 4; }, 5000));
            dialog.ClickButton(CPatientsListDlg::kCloseId);
        } else if (dynamic_cast<Graphics::CProgressDialog*>(&dialog)) {
            EXPECT_TRUE(dialog.WaitUntilEnded(20000));
        } else if (auto* results = dynamic_cast<CReportDialog*>(&dialog)) {
            title = dialog.GetWindowText();
            for (std::size_t i = 0; i < 2; ++i)
                details.push_back(results->GetResults().DetailText(i));
            dialog.ClickButton(IDOK);
        }
    });
    CPatientsListApp app({"--configFolder=" + m_Config.string()});
    app.Run([&](CPatientsListDlg& window) { window.SetMainProgram(m_Program); });
    EXPECT_EQ(title, "Archive jobs results");
    // Compared without regard to order, since the test does not depend on which request runs
    // first.
    EXPECT_THAT(details, ::testing::UnorderedElementsAre("IMPORTED: " + (m_Sources / "r4.ecg").string(),
                                                         HasSubstr("is a duplicate of ECG at item 1")));
}

TEST_F(CaseKeeperWindowTest, SettingsAreWrittenTheMomentTheyChange) {
    RunWindow([&](CPatientsListDlg& window) {
        window.List().ClickColumn(2);
        window.ClickButton(CPatientsListDlg::kShowAtStartupId);
        window.List().DragColumnBorder(1, 97);
        // Read from the disk while the program still runs, as a kill would leave them.
        COptions written;
        written.Load(m_Config.string() + "/");
        // The click was on the third visible column, as columns count from 0, and the options hold
        // the data id that belongs to it.
        EXPECT_EQ(written.LastSortingColumn, window.GetVisibleColumn(2).DataId);
        EXPECT_TRUE(written.ShowAtStartup);
        EXPECT_EQ(GetVisibleColumn(written.Columns, 1).Width, 97);
        EXPECT_EQ(written.InstanceGUID, window.Options().InstanceGUID);
    });
}

TEST_F(CaseKeeperWindowTest, ItemsChangedBehindTheArchivesBackAreListedWithTheirProblem) {
    // The archive is damaged before the window opens it. Item 2 loses its recording but keeps its
    // item file, and item 3 loses its item file. Both must still be listed, since RunWindow waits
    // for three rows.
    fs::remove(fs::path(m_Archive) / "data_2" / "r2.ecg");
    fs::remove(fs::path(m_Archive) / "data_3" / "data.velt");
    std::vector<std::string> messages;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    CScopedMenuAnswerer menu(ChooseMenuId(CPatientsListDlg::kMenuDemographics));
    RunWindow([&](CPatientsListDlg& window) {
        // The status column is found by its data id, as its place depends on the visible columns.
        // If it is not shown, status stays -1 and the ASSERT stops the handler before -1 is used
        // as a column.
        int status = -1;
        for (int c = 0; c < window.List().GetColumnCount(); ++c)
            if (window.GetVisibleColumn(c).DataId == kItemStatus)
                status = c;
        ASSERT_GE(status, 0);
        std::vector<std::string> statuses;
        for (int row = 0; row < window.List().GetItemCount(); ++row)
            statuses.push_back(window.List().GetItemText(row, status));
        EXPECT_THAT(statuses, ElementsAre("NEW", "MISSING: the recording r2.ecg is not in its folder",
                                          "DAMAGED: the item file data.velt is missing"));
        EXPECT_FALSE(SaveSnapshot(window, "casekeeper-ProblemItems").empty());
        // Row 1 is the item without its recording. Asking for its demographics must lead to a
        // message only; a dialog would end up in RunWindow as an unexpected one and fail the test.
        Select(window, {1});
        window.OnListRightClick(CPoint(5, 5));
    });
    EXPECT_THAT(messages, ElementsAre(HasSubstr("the recording " +
                                                (fs::path(m_Archive) / "data_2" / "r2.ecg").string() + " is missing")));
}

TEST_F(CaseKeeperWindowTest, ColumnWidthsDraggedByTheUserComeBackOnTheNextStart) {
    std::vector<int> dragged;
    RunWindow([&](CPatientsListDlg& window) {
        CListCtrl& list = window.List();
        ASSERT_GE(list.GetColumnCount(), 3);
        // The new width is taken relative to the present one, so it is sure to differ from the
        // width the window started with.
        list.DragColumnBorder(1, list.GetColumnWidth(1) + 37);
        list.DragColumnBorder(2, 61);
        // The last column fills the rest of the list whatever its width.
        for (int c = 0; c + 1 < list.GetColumnCount(); ++c)
            dragged.push_back(list.GetColumnWidth(c));
    });
    COptions saved;
    saved.Load(m_Config.string() + "/");
    std::vector<int> stored;
    // The saved columns include hidden ones, which the window does not count, so they are left out
    // before comparing. The resize then drops the last visible column: with five of them, stored
    // has five widths and dragged has four. Were too few saved, the zeros added by the resize
    // would make the comparison fail.
    for (const CPatientListColumn& column : saved.Columns)
        if (column.bVisible)
            stored.push_back(column.Width);
    stored.resize(dragged.size());
    EXPECT_EQ(stored, dragged);
    EXPECT_EQ(dragged[2], 61);
    // A second start on the same configuration folder has to show the widths read back from the
    // file.
    RunWindow([&](CPatientsListDlg& window) {
        std::vector<int> shown;
        for (int c = 0; c + 1 < window.List().GetColumnCount(); ++c)
            shown.push_back(window.List().GetColumnWidth(c));
        EXPECT_EQ(shown, dragged);
    });
}

TEST_F(CaseKeeperWindowTest, EnterOpensTheSelectedRecordingAndAMissingProgramIsReported) {
    std::vector<std::string> messages;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    RunWindow([&](CPatientsListDlg& window) {
        // Replaces the script that RunWindow has set with a path where nothing exists, so the
        // start is bound to fail.
        window.SetMainProgram(m_Folder.Path() / "missing-program");
        Select(window, {1});
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key press before it returns, so the failed start, the message and
        // the refreshed list can be checked on the next lines. It does not take ownership, which
        // is why the event may live on the stack.
        QApplication::sendEvent(window.Widget(), &press);
        // The program could not start: CaseKeeper stays, says so and refreshes the list.
        EXPECT_FALSE(window.IsEnded());
        EXPECT_EQ(window.List().GetItemCount(), 3);
    });
    EXPECT_THAT(messages, ElementsAre(HasSubstr("Unable to open the selected item!")));
}

TEST_F(CaseKeeperWindowTest, ImportsOneFileAndAsksBeforeImportingADuplicate) {
    SRecordingSpec spec;
    spec.subjectId = "S-4";
    spec.lastName = "Young";
    spec.startHour = 12;
    WriteRecording(m_Sources / "R4.ECG", spec);
    const std::vector<std::string> chosen = {(m_Sources / "R4.ECG").string(), (m_Sources / "r1.ecg").string()};
    std::vector<std::string> filters;
    CScopedFileAnswerer files([&](const CFileChooserRequest& request) {
        // The filter is stored first, and the number of stored filters then picks the file. The
        // first call has size 1 and gives index 0, R4.ECG; the second has size 2 and gives index
        // 1, r1.ecg. The minimum keeps any further call at index 1, inside the list.
        filters.push_back(request.filter);
        return std::vector<std::string>{chosen[std::min<std::size_t>(filters.size() - 1, 1)]};
    });
    std::vector<std::string> questions;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        questions.push_back(text);
        return IDNO;
    });
    int demographics = 0;
    RunWindow(
        [&](CPatientsListDlg& window) {
            window.ClickButton(CPatientsListDlg::kImportSingleId);
            EXPECT_EQ(window.List().GetItemCount(), 4);
            // The newly imported recording is the one selected afterwards.
            EXPECT_EQ(window.SelectedItems(), std::vector<std::uint32_t>{4});
            // The same recording as item 1: declined, nothing is imported.
            window.ClickButton(CPatientsListDlg::kImportSingleId);
            EXPECT_EQ(window.List().GetItemCount(), 4);
        },
        [&](CDialog& dialog) {
            // The import dialog for a single file has its own title and no item for duplicates,
            // because that choice is put as a question. Any other dialog is counted as the
            // demographics one, so an unexpected results dialog would show up as a wrong count.
            if (auto* import = dynamic_cast<CMultiImportDialog*>(&dialog)) {
                EXPECT_EQ(import->GetWindowText(), "Import Record");
                EXPECT_EQ(import->DuplicateItem(), Graphics::CPropertyGrid::kNone);
                import->Grid().SetItemValue(import->AnalysisItem(), false);
                import->SendMessage(Graphics::PGM_ITEM_CHANGED, import->AnalysisItem());
                import->ClickButton(IDOK);
            } else {
                // The new recording's demographics.
                ++demographics;
                dialog.ClickButton(IDCANCEL);
            }
        });
    ASSERT_EQ(filters.size(), 2u);
    // The second file chooser already offers *.ecg, the type of the file imported before. That
    // file was named R4.ECG, so the type is kept in lower case.
    EXPECT_THAT(filters[0], ::testing::EndsWith("All Files (*.*)|*.*||"));
    EXPECT_THAT(filters[1], HasSubstr("(*.ecg)|*.ecg|"));
    // One and not two: the declined duplicate must not ask for demographics. Cancelling them the
    // first time did not undo the import, as the list still had four rows.
    EXPECT_EQ(demographics, 1);
    EXPECT_THAT(questions, ElementsAre(::testing::AllOf(::testing::StartsWith("It seems that The file "),
                                                        HasSubstr("is a duplicate of ECG at item 1"),
                                                        ::testing::EndsWith("\r\nDo you want to import it anyway?"))));
    COptions saved;
    saved.Load(m_Config.string() + "/");
    EXPECT_EQ(saved.LastLoadFileType, ".ecg");
    EXPECT_EQ(saved.LastAccessDirectory, m_Sources.string());
    EXPECT_FALSE(saved.bRunAnalisysAfertImport);
}

TEST_F(CaseKeeperWindowTest, WindowMenuOpensTheAboutBoxWhoseButtonsSwitchTheLogAndShowThePlugins) {
    std::vector<std::vector<std::string>> menus;
    // Chooses the about command in each window menu. Only the right click and Alt+Space open a
    // menu; the later OnSysCommand calls go straight to the command, so there are four about boxes
    // but two recorded menus.
    CScopedMenuAnswerer menu([&](const CMenu& shown) {
        menus.push_back(MenuTexts(shown));
        return UINT(CPatientsListDlg::kAboutCommand);
    });
    // What each about box showed on its log button, and the button pressed: 2, 2, 2, then the plug-ins.
    std::vector<std::string> logCaptions;
    int boxes = 0;
    bool pluginDialogShown = false;
    // Answers both the about box and the plug-in dialog. The fourth about box opens the plug-in
    // dialog from within its own branch, so this function is entered again and returns before the
    // about box is closed.
    const auto others = [&](CDialog& dialog) {
        if (dynamic_cast<PluginSystem::CPluginInfo*>(&dialog)) {
            pluginDialogShown = true;
            dialog.ClickButton(IDCANCEL);
            return;
        }
        ASSERT_NE(dynamic_cast<Velt::PluginSystem::CAboutDlg*>(&dialog), nullptr) << dialog.GetWindowText();
        ++boxes;
        EXPECT_EQ(dialog.GetWindowText(), "About CaseKeeper");
        EXPECT_EQ(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_SOFTWARE_NAME), "CaseKeeper");
        EXPECT_EQ(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_SOFTWARE_VERSION), "for Qenda v3.2.0");
        EXPECT_EQ(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_SOFTWARE_NOTES), "");
        // The plug-in list begins with the separator that was passed in. The substr(2) drops that
        // leading "\r\n", which is two characters long.
        EXPECT_EQ(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_PLUGINS_INFO),
                  PluginSystem::GetPluginKernel()->ListPlugins("\r\n").substr(2));
        EXPECT_EQ(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_BUTTON1), "Plugins");
        // The caption is read before the button is pressed, so it names what the press will do.
        // With the log off at first, the boxes show Activate, Deactivate, Activate and Deactivate;
        // the fourth does not press it, and the log stays on.
        logCaptions.push_back(dialog.GetDlgItemText(Velt::PluginSystem::CAboutDlg::IDC_BUTTON2));
        if (boxes == 4) {
            dialog.ClickButton(Velt::PluginSystem::CAboutDlg::IDC_BUTTON1);
            EXPECT_FALSE(dialog.IsEnded()) << "the plug-in dialog opens over the box";
            dialog.ClickButton(IDOK);
        } else {
            dialog.ClickButton(Velt::PluginSystem::CAboutDlg::IDC_BUTTON2);
        }
    };
    RunWindow(
        [&](CPatientsListDlg& window) {
            QWidget* widget = window.Widget();
            // A right click on the window outside its controls (below the list, left of the buttons' groups).
            const CRect group = [&] {
                CRect r;
                window.GetDlgItem(CPatientsListDlg::kStartupGroupId)->GetWindowRect(&r);
                window.ScreenToClient(&r);
                return r;
            }();
            // Halfway between the window's left edge and the group, and 2 pixels above the group's
            // top. With the group at (100, 400) this is (50, 398). The rectangle was turned into
            // client coordinates first, because the event and childAt use positions inside the
            // widget.
            const QPoint free(group.left / 2, group.top - 2);
            ASSERT_EQ(widget->childAt(free), nullptr) << "the point is on a control";
            QContextMenuEvent click(QContextMenuEvent::Mouse, free, widget->mapToGlobal(free));
            QApplication::sendEvent(widget, &click);
            // The event is delivered at once and the about box is answered inside it, so the
            // changed log options can be checked right away.
            ASSERT_EQ(boxes, 1);
            EXPECT_TRUE(window.Options().LoggerActive);
            ASSERT_TRUE(window.HasLogHandler());
            EXPECT_TRUE(window.Logger().IsEnabled());
            // Alt+Space opens the same menu; the log goes off and its handler stays.
            QKeyEvent altSpace(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, " ");
            QApplication::sendEvent(widget, &altSpace);
            ASSERT_EQ(boxes, 2);
            EXPECT_FALSE(window.Options().LoggerActive);
            EXPECT_FALSE(window.Logger().IsEnabled());
            EXPECT_TRUE(window.HasLogHandler());
            // On again: no second handler.
            window.OnSysCommand(CPatientsListDlg::kAboutCommand + 15);
            // The command was sent with 15 added. The system uses the low four bits of a system
            // command for itself, so the window has to ignore them when it compares the command.
            EXPECT_TRUE(window.Options().LoggerActive);
            EXPECT_TRUE(window.Logger().IsEnabled());
            EXPECT_EQ(window.Logger().GetHandlers().size(), 1u);
            // The plug-in dialog keeps the kernel options.
            window.OnSysCommand(CPatientsListDlg::kAboutCommand);
            EXPECT_TRUE(pluginDialogShown);
            EXPECT_TRUE(fs::exists(m_Config / "Kernel.txt"));

            // The window icon at the sizes task bars use; minimised, the window shows it centred.
            const QIcon icon = widget->windowIcon();
            ASSERT_FALSE(icon.isNull());
            EXPECT_THAT(icon.availableSizes(), Contains(QSize(32, 32)));
            EXPECT_THAT(icon.availableSizes(), Contains(QSize(16, 16)));
            window.OnSysCommand(CPatientsListDlg::kWindowMinimize);
            ASSERT_TRUE(widget->isMinimized());
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            // Black is there to be painted over: if the window did not erase its background, pixel
            // (2, 2) would stay black and not take the palette's colour.
            image.fill(Qt::black);
            // Draws the window's background without its child widgets, so that no control covers
            // the icon.
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            // Both images use the same pixel format, so their raw pixel values can be compared
            // directly.
            const QImage expected = ProgramIconImage(32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The top left corner of a 32 by 32 icon in the middle of the window. A width of 800
            // gives (800 - 32) / 2 = 384.
            const QPoint origin((widget->width() - 32) / 2, (widget->height() - 32) / 2);
            const QColor background = widget->palette().window().color();
            EXPECT_EQ(image.pixelColor(2, 2), background) << "the background is erased";
            int same = 0;
            // Only fully opaque icon pixels are compared, since the others are mixed with the
            // background. More than 400 of the 1024 pixels have to match, which leaves room for
            // the transparent parts of the icon.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (qAlpha(expected.pixel(x, y)) == 255 &&
                        image.pixel(origin + QPoint(x, y)) == expected.pixel(x, y))
                        ++same;
            EXPECT_GT(same, 400) << "the icon is drawn at the centre";
            window.OnSysCommand(CPatientsListDlg::kWindowRestore);
            EXPECT_FALSE(widget->isMinimized());
        },
        others);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_THAT(menus[0], ElementsAre("&Restore", "Mi&nimize", "Ma&ximize", "-", "&Close\tAlt+F4", "-",
                                      "&About PatientsList..."));
    EXPECT_EQ(logCaptions,
              (std::vector<std::string>{"Activate Log", "Deactivate Log", "Activate Log", "Deactivate Log"}));
    // The log switch is kept with the options.
    COptions saved;
    // The log was switched on, off and on again, so the saved value has to be on.
    saved.Load(m_Config.string() + "/");
    EXPECT_TRUE(saved.LoggerActive);
}

} // namespace
} // namespace Velt::CaseKeeper::Test

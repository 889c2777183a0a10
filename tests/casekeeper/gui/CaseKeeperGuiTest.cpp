// CaseKeeper as a person meets it: the real program on an X server of the test's own with a window manager, driven
// by real clicks and keys. A cardiologist's office day: an archive made in the window, a folder of recordings
// imported and analysed, its results read, the list sorted and filtered, a patient's name edited, recordings
// analysed again and one deleted, and everything still there after a restart. Under faults: settings changed in the
// window survive a kill of the program; an archive it cannot lock opens read-only with a word instead of ending the
// program; items whose recording or item file went behind the archive's back stay listed with the problem, and their
// commands say why they cannot run.
#include "casekeeper/core/ArchiveLock.h"
#include "casekeeper/core/Options.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/editing/ArchiveItem.h"
#include "tests/casekeeper/core/ArchiveFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "vcore/TextJoin.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace Velt::CaseKeeper::Test {
namespace {

using TestSupport::SFind;
using TestSupport::SItem;
using TestSupport::SProbe;
using TestSupport::SWidget;
using TestSupport::SWindow;

constexpr const char* kTitle = "Qenda CaseKeeper";
// The window's controls: the recordings list and the start-up check box.
constexpr int kListId = 539;
constexpr int kShowAtStartupId = 1056;
// The results dialog's table, the demographics sheet's name box.
constexpr int kResultsTableId = 1009;
constexpr int kSubjectNameId = 701;

class CaseKeeperGuiTest : public TestSupport::CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        if (IsSkipped())
            return;
        if (const std::string missing = LoadIshneReader(); !missing.empty())
            GTEST_SKIP() << missing;
        // An archive of three recordings, remembered as the archive in use.
        m_Archive = (Folder() / "archive").string();
        CQuorvelDatabase::CreateDB(m_Archive);
        CQuorvelDatabase database("setup", false);
        ASSERT_TRUE(database.Open(m_Archive, false));
        const char* names[] = {"Smith", "adams", "Baker"};
        for (int i = 1; i <= 3; ++i) {
            const fs::path recording = Folder() / Velt::Core::Join({"r", std::to_string(i), ".ecg"});
            WriteRecording(recording, {Velt::Core::Join({"S-", std::to_string(i)}), "Ada", names[i - 1], 7 + i});
            ASSERT_EQ(database.ImportFile(recording.string(), false, false, false), std::uint32_t(i));
        }
        m_Config = (Folder() / "casekeeper-config").string() + "/";
        fs::create_directories(m_Config);
        COptions options;
        options.Load(m_Config);
        options.LastUsedDatabasesList = {m_Archive};
        options.LastUsedDatabase = m_Archive;
        options.Save(m_Config);
    }

    void Start() { StartOtherProgram("CaseKeeper", {"--configFolder=" + m_Config}, kTitle); }
    // A recording of the test generator, as a recorder's software would leave it ("--minutes", "10", "--seed", "2",
    // "--start", "2026-03-02 08:10:00"); its truth list goes into the test's folder.
    void MakeHolter(const fs::path& recording, std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--out", recording.string(), "--truth",
                                           (Folder() / (recording.filename().string() + ".csv")).string()});
        const TestSupport::SProgramRun run = TestSupport::RunProgram(
            fs::path(std::getenv("VELT_BIN_DIR")) / "holtergen", arguments, ConfigHome(), Folder());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // In the main program: the patient's name in the recording's demographics sheet, kept by its "Save & Close".
    void RenameInTheMainProgram(const std::string& name) {
        ChooseMenu({"File", "Record Demographics"});
        Click(WaitForWidget(SFind::Id(kSubjectNameId).In("Demographics")));
        // Keys go to the field once the sheet is in front and the field has the focus; on a busy machine the
        // window manager brings the sheet forward a moment after it shows.
        WaitFor("the name's field to take the keys", [](const SProbe& p) {
            const SWindow* sheet = p.Window("Demographics");
            const SWidget* field = sheet ? sheet->Find(SFind::Id(kSubjectNameId)) : nullptr;
            return sheet && sheet->active && field && field->focus;
        });
        Key("ctrl+a");
        Type(name);
        WaitFor("the name typed", [&](const SProbe& p) {
            const SWidget* field = p.Find(SFind::Id(kSubjectNameId).In("Demographics"));
            return field && field->text == name;
        });
        Snapshot("name-typed");
        PressButton("Demographics", "Save & Close");
        WaitFor("the sheet closed", [](const SProbe& p) { return !p.Window("Demographics"); });
    }
    // The folder import of the window's "Import Records" with the filter of that entry of its list (counted from 0),
    // analysed after the import (the dialog's default); the results window once it shows.
    SWindow ImportFolder(const fs::path& folder, int filter = 0) {
        PressButton(kTitle, "Import Records");
        const SWidget grid = WaitForWidget(SFind::Wnd("CPropertyGrid").In("Import Records"));
        // Rows: the "Import" section, "Input folder", "Include sub-folders", "Filter". A click on a value shows the
        // folder's chooser button at the row's end, or opens the filter's list.
        const int inputRow = grid.rect.y + 25;
        Click({grid.rect.x + grid.rect.w * 3 / 4, inputRow});
        Click({grid.rect.x + grid.rect.w - 9, inputRow});
        ChooseFile(folder, "input-folder");
        if (filter > 0) {
            // The first click ends the edit of the folder's row, the second opens the list.
            for (int click = 0; click < 3 && !Probe().Find(SFind::Wnd("CPropertyGridCombo").In("Import Records"));
                 ++click) {
                Click({grid.rect.x + grid.rect.w * 3 / 4, grid.rect.y + 59});
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            WaitForWidget(SFind::Wnd("CPropertyGridCombo").In("Import Records"));
            for (int i = 0; i < filter; ++i)
                Key("Down");
            Key("Return");
        }
        Snapshot("import-dialog");
        PressButton("Import Records", "OK");
        return WaitForWindow("Importing results", 120000);
    }
    // The list's cells of one column (by its title), row by row, once the list holds rows.
    std::vector<std::string> Column(const std::string& title, std::size_t rows) {
        const SProbe probe = WaitFor("the recordings list", [&](const SProbe& p) {
            const SWidget* list = p.Find(SFind::Id(kListId).In(kTitle));
            return list && RowCount(*list) == rows;
        });
        const SWidget* list = probe.Find(SFind::Id(kListId).In(kTitle));
        const int column = ColumnOf(probe, title);
        std::vector<std::string> cells(rows);
        if (!list || column < 0)
            return cells;
        for (const SItem& item : list->items)
            if (item.column == column && item.row >= 0 && std::size_t(item.row) < rows)
                cells[std::size_t(item.row)] = item.text;
        return cells;
    }
    static std::size_t RowCount(const SWidget& list) {
        int rows = 0;
        for (const SItem& item : list.items)
            rows = std::max(rows, item.row + 1);
        return std::size_t(rows);
    }
    // The position of the column with that title among the list's columns, from the options the window shows.
    int ColumnOf(const SProbe&, const std::string& title) const {
        COptions options;
        options.Load(m_Config);
        for (int position = 0;; ++position) {
            try {
                if (GetVisibleColumn(options.Columns, position).Label == title)
                    return position;
            } catch (const std::runtime_error&) {
                return -1;
            }
        }
    }
    // Where to click on the list header above a column.
    TestSupport::SPoint HeaderOf(const std::string& title) {
        const SProbe probe = Probe();
        const SWidget* header = probe.Find(SFind::Class("QHeaderView").In(kTitle));
        const SWidget* list = probe.Find(SFind::Id(kListId).In(kTitle));
        const int column = ColumnOf(probe, title);
        EXPECT_TRUE(header && list && column >= 0) << title;
        if (!header || !list)
            return {};
        for (const SItem& item : list->items)
            if (item.row == 0 && item.column == column)
                return {item.rect.Centre().x, header->rect.Centre().y};
        ADD_FAILURE() << "no cell of " << title;
        return {};
    }
    // The text of the message box that shows, written as a snapshot and answered with its default button.
    std::string AnswerMessage(const std::string& step) {
        const auto isMessage = [](const TestSupport::SWindow& w) { return w.cls == "QMessageBox"; };
        // In front, so that the key goes to it: the window manager brings it forward a moment after it shows.
        const SProbe probe = WaitFor("a message in front", [&](const SProbe& p) {
            return std::any_of(p.windows.begin(), p.windows.end(),
                               [&](const TestSupport::SWindow& w) { return isMessage(w) && w.active; });
        });
        std::string text;
        for (const auto& window : probe.windows)
            if (isMessage(window))
                if (const SWidget* label = window.Find(SFind::Name("qt_msgbox_label")))
                    text = label->text;
        Snapshot(step);
        Key("Return");
        // Gone, though another message may follow it at once.
        WaitFor("the message closed", [&](const SProbe& p) {
            return std::none_of(p.windows.begin(), p.windows.end(), [&](const TestSupport::SWindow& w) {
                const SWidget* label = isMessage(w) ? w.Find(SFind::Name("qt_msgbox_label")) : nullptr;
                return label && label->text == text;
            });
        });
        return text;
    }

    // Selects a row by a click on its first cell; with add, a ctrl-click adds it to those chosen.
    TestSupport::SPoint ClickRow(std::size_t row, bool add = false) {
        const SProbe probe = Probe();
        const SWidget* list = probe.Find(SFind::Id(kListId).In(kTitle));
        EXPECT_TRUE(list);
        if (list)
            for (const SItem& item : list->items)
                if (item.row == int(row) && item.column == 0) {
                    if (add)
                        ControlClick(item.rect.Centre());
                    else
                        Click(item.rect.Centre());
                    return item.rect.Centre();
                }
        ADD_FAILURE() << "no row " << row;
        return {};
    }
    // The context menu of the rows chosen, by a right click on the row (chosen first by a click or a ctrl-click).
    SWindow RowMenu(std::size_t row, bool add = false) {
        RightClick(ClickRow(row, add));
        return WaitForPopup();
    }
    // Runs a context menu command that asks twice (Yes is the default answer).
    void ConfirmTwice(const SWindow& menu, const std::string& command, const std::string& step) {
        ASSERT_TRUE(menu.Item(command)) << command;
        Click(*menu.Item(command));
        EXPECT_THAT(AnswerMessage(step + "-asked"), HasSubstr("Are you sure"));
        EXPECT_THAT(AnswerMessage(step + "-confirmed"), HasSubstr("Do you confirm"));
    }

    std::string m_Archive;
    std::string m_Config;
};

TEST_F(CaseKeeperGuiTest, AnOfficeImportsFindsAnalysesEditsAndDeletesRecordingsAndFindsThemAfterARestart) {
    // Three recordings of the day, made by the test generator as a recorder's software would leave them.
    const fs::path office = Folder() / "office";
    fs::create_directories(office);
    const struct {
        const char* file;
        const char* minutes;
        const char* seed;
        const char* start;
    } recordings[] = {{"patient1.ecg", "10", "2", "2026-03-02 08:10:00"},
                      {"patient2.ecg", "15", "3", "2026-03-01 09:30:00"},
                      {"patient3.ecg", "20", "4", "2026-03-03 07:45:00"}};
    for (const auto& r : recordings)
        MakeHolter(office / r.file, {"--minutes", r.minutes, "--seed", r.seed, "--start", r.start});
    // A configuration of its own: no archive known yet.
    m_Config = (Folder() / "office-config").string() + "/";
    const fs::path archive = Folder() / "Archive";
    fs::create_directories(archive);
    Start();

    // A new archive, by the selector's last entry (its list opened by the arrow at its right end) and the folder
    // chooser.
    const SWidget selectorBox = WaitForWidget(SFind::Id(1054).In(kTitle));
    Click({selectorBox.rect.x + selectorBox.rect.w - 7, selectorBox.rect.Centre().y});
    const SProbe selector = WaitFor("the selector's list", [](const SProbe& p) {
        const SWidget* list = p.Find(SFind::Class("QComboBoxListView"));
        return list && list->Item("<Create new archive...>");
    });
    Click(*selector.Find(SFind::Class("QComboBoxListView"))->Item("<Create new archive...>"));
    ChooseFile(archive, "archive-folder");
    WaitFor("the import buttons enabled", [](const SProbe& p) {
        const SWidget* button = p.Find(SFind::Text("Import Records").In(kTitle));
        return button && button->enabled;
    });

    // The folder of recordings, analysed after the import (the dialog's default).
    const SWindow results = ImportFolder(office);
    EXPECT_EQ(results.Find(SFind::Id(1012))->text, "Total processed: 6");
    EXPECT_EQ(results.Find(SFind::Id(1011))->text, "Failed: 0");
    // Every detail is read without scrolling sideways: its cell ends inside the table, whole, and the whole text
    // shows as the cell's tooltip too.
    const SWidget* table = results.Find(SFind::Id(kResultsTableId));
    ASSERT_TRUE(table);
    const SItem* imported = nullptr;
    for (const SItem& item : table->items)
        if (item.column == 2) {
            EXPECT_LE(item.rect.x + item.rect.w, table->rect.x + table->rect.w) << item.text;
            if (!imported && item.text.rfind("IMPORTED: ", 0) == 0)
                imported = &item;
        }
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->cut) << imported->text;
    EXPECT_THAT(imported->text, HasSubstr((office / "patient").string()));
    MoveTo(imported->rect.Centre());
    WaitFor("the detail's tooltip", [&](const SProbe& p) {
        return std::any_of(p.windows.begin(), p.windows.end(), [&](const TestSupport::SWindow& w) {
            return w.kind == "tooltip" && w.text == imported->text;
        });
    });
    Snapshot("import-results-detail");
    PressButton("Importing results", "OK");
    EXPECT_THAT(Column("Status", 3), ElementsAre("UNCONFIRMED", "UNCONFIRMED", "UNCONFIRMED"));

    // Found by date, then by the quick filter.
    Click(HeaderOf("Date/Time"));
    WaitFor("sorted by date", [&](const SProbe&) {
        return Column("Date/Time", 3) == std::vector<std::string>{"01-Mar-2026 09:30:00.000",
                                                                  "02-Mar-2026 08:10:00.000",
                                                                  "03-Mar-2026 07:45:00.000"};
    });
    Snapshot("sorted-by-date");
    Click(WaitForWidget(SFind::Id(1004).In(kTitle)));
    Type("syn-4");
    EXPECT_THAT(Column("ID", 1), ElementsAre("SYN-4"));
    Snapshot("filtered");
    Key("ctrl+a");
    Key("BackSpace");
    EXPECT_THAT(Column("ID", 3), ElementsAre("SYN-3", "SYN-2", "SYN-4"));

    // The first patient's name, in the demographics sheet the main program shows too.
    const SWindow menu = RowMenu(0);
    ASSERT_TRUE(menu.Item("Modify Demographics"));
    Click(*menu.Item("Modify Demographics"));
    const SWindow sheet = WaitForWindow("Demographics");
    EXPECT_EQ(sheet.title, "Demographics");
    // Its buttons say what they do, as in the main program.
    const SWidget* save = sheet.Find(SFind::Class("QPushButton").WithText("Save & Close"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(sheet.Find(SFind::Class("QPushButton").WithText("Close")));
    Click(WaitForWidget(SFind::Id(kSubjectNameId).In("Demographics")));
    Key("ctrl+a");
    Type("Maria Rossi");
    Snapshot("demographics-edited");
    Click(*save);
    WaitFor("the new name listed", [&](const SProbe&) { return Column("Subject Name", 3)[0] == "Maria Rossi"; });

    // Two recordings analysed again, the third deleted.
    ClickRow(0);
    const SWindow twoChosen = RowMenu(1, true);
    EXPECT_FALSE(twoChosen.Item("Modify Demographics"));
    ConfirmTwice(twoChosen, "Analyze Record/s", "analyze");
    const SWindow analysis = WaitForWindow("Analysis results", 120000);
    EXPECT_EQ(analysis.Find(SFind::Id(1010))->text, "Successful: 2");
    Snapshot("analysis-results");
    PressButton("Analysis results", "OK");
    const std::vector<std::string> deleted = Column("N", 3);
    ConfirmTwice(RowMenu(2), "Delete Record/s", "delete");
    EXPECT_THAT(Column("N", 2), ElementsAre(deleted[0], deleted[1]));
    EXPECT_FALSE(fs::exists(archive / ("data_" + deleted[2])));
    Snapshot("deleted");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);

    // After a restart the archive opens by itself, sorted as it was left, with the new name.
    Start();
    EXPECT_THAT(Column("N", 2), ElementsAre(deleted[0], deleted[1]));
    EXPECT_THAT(Column("Subject Name", 2), ElementsAre("Maria Rossi", "Synthetic Holter"));
    EXPECT_THAT(Column("Date/Time", 2), ElementsAre("01-Mar-2026 09:30:00.000", "02-Mar-2026 08:10:00.000"));
    Snapshot("restarted");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// The results window opens as large as what it holds needs, within the screen: every outcome of a small import on
// one line and in sight, every line of its information too, without a scroll bar; the outcomes of a large one fill
// the screen's height at most, scrolled, with the OK button in reach.
TEST_F(CaseKeeperGuiTest, TheResultsWindowShowsWhatItHoldsWithinTheScreen) {
    const fs::path small = Folder() / "clinic" / "monday";
    fs::create_directories(small);
    for (const auto& [name, seed] : {std::pair<const char*, const char*>{"rossi.ecg", "3"}, {"bianchi.ecg", "4"}})
        MakeHolter(small / name, {"--minutes", "3", "--seed", seed});
    const fs::path large = Folder() / "large";
    fs::create_directories(large);
    for (int i = 0; i < 60; ++i)
        std::ofstream(large / Velt::Core::Join({"broken-", std::to_string(i), ".ecg"})) << "not a recording\n";
    ASSERT_FALSE(HasFailure());
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    const struct {
        fs::path folder;
        std::size_t rows;
        bool allInSight;
    } cases[] = {{small, 4, true}, {large, 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const SWindow results = ImportFolder(c.folder);
        Snapshot("results-" + c.folder.filename().string());
        EXPECT_GE(results.frame.x, 0);
        EXPECT_GE(results.frame.y, 0);
        EXPECT_LE(results.frame.x + results.frame.w, 1280);
        EXPECT_LE(results.frame.y + results.frame.h, 1024);
        const SWidget* table = results.Find(SFind::Id(kResultsTableId));
        const SWidget* ok = results.Find(SFind::Text("OK"));
        ASSERT_TRUE(table && ok);
        EXPECT_LE(ok->rect.y + ok->rect.h, 1024);
        // A line's height: a row of the recordings list behind.
        const SProbe behind = Probe();
        const SWidget* list = behind.Find(SFind::Id(kListId).In(kTitle));
        ASSERT_TRUE(list && !list->items.empty());
        // Details in sight whole on one line each, or, wider than the screen leaves, over more lines, ending inside
        // the table.
        std::size_t shown = 0;
        for (const SItem& item : table->items)
            if (item.column == 2 && item.rect.y + item.rect.h <= table->rect.y + table->rect.h) {
                ++shown;
                EXPECT_LE(item.rect.x + item.rect.w, table->rect.x + table->rect.w) << item.text;
                if (c.allInSight)
                    EXPECT_FALSE(item.cut) << item.text;
                else
                    EXPECT_GE(item.rect.h, 2 * list->items.front().rect.h) << item.text;
            }
        const std::vector<const SWidget*> bars = Probe().FindAll(SFind::Class("QScrollBar").In("Importing results"));
        if (c.allInSight) {
            EXPECT_EQ(shown, c.rows);
            EXPECT_TRUE(bars.empty()) << bars.size() << " scroll bars";
        } else {
            EXPECT_LT(shown, c.rows);
            EXPECT_GE(table->rect.h, 600);
        }
        PressButton("Importing results", "OK");
        WaitFor("the results closed", [](const SProbe& p) { return !p.Window("Importing results"); });
        ASSERT_FALSE(HasFailure());
    }
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CaseKeeperGuiTest, SettingsChangedInTheWindowSurviveAKillOfTheProgram) {
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    Snapshot("listed");
    Click(HeaderOf("Subject Name"));
    WaitFor("sorted by subject name", [&](const SProbe&) {
        return Column("N", 3) == std::vector<std::string>{"2", "3", "1"};
    });
    Click(WaitForWidget(SFind::Id(kShowAtStartupId).In(kTitle)));
    WaitFor("the start-up box ticked", [](const SProbe& p) {
        const SWidget* box = p.Find(SFind::Id(kShowAtStartupId).In(kTitle));
        return box && box->checked;
    });
    Snapshot("sorted-and-ticked");
    KillProgram();

    Start();
    EXPECT_THAT(Column("Subject Name", 3), ElementsAre("Ada adams", "Ada Baker", "Ada Smith"));
    EXPECT_TRUE(WaitForWidget(SFind::Id(kShowAtStartupId).In(kTitle)).checked);
    Snapshot("started-again");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CaseKeeperGuiTest, TheMaximiseBoxGrowsTheListKeepsTheButtonsAtTheBottomAndIsKeptForTheNextStart) {
    // How far the list's right and bottom edges and the Close button's bottom lie from the window's edges.
    struct SMargins {
        int listRight = 0, listBottom = 0, closeBottom = 0, width = 0;
        bool operator==(const SMargins&) const = default;
    };
    const auto margins = [](const SProbe& p) {
        SMargins m;
        const SWindow* window = p.Window(kTitle);
        const SWidget* list = p.Find(SFind::Id(kListId).In(kTitle));
        const SWidget* close = p.Find(SFind::Text("Close").In(kTitle));
        if (!window || !list || !close)
            return m;
        const TestSupport::SRect& w = window->rect;
        m.listRight = w.x + w.w - (list->rect.x + list->rect.w);
        m.listBottom = w.y + w.h - (list->rect.y + list->rect.h);
        m.closeBottom = w.y + w.h - (close->rect.y + close->rect.h);
        m.width = w.w;
        return m;
    };
    // The window manager maximises and restores a window on a double click on its title bar.
    const auto title = [](const SProbe& p) {
        const SWindow* window = p.Window(kTitle);
        return window ? TestSupport::SPoint{window->rect.Centre().x, (window->frame.y + window->rect.y) / 2}
                      : TestSupport::SPoint{};
    };
    Start();
    const SProbe designed = WaitFor("the list", [&](const SProbe&) { return Column("N", 3)[0] == "1"; });
    const SMargins normal = margins(designed);
    DoubleClick(title(designed));
    const SProbe maximised = WaitFor("the window maximised", [&](const SProbe& p) {
        return margins(p).width >= 1280 - 8 && Column("N", 3)[0] == "1";
    });
    SMargins big = margins(maximised);
    EXPECT_EQ(big.listRight, normal.listRight);
    EXPECT_EQ(big.listBottom, normal.listBottom);
    EXPECT_EQ(big.closeBottom, normal.closeBottom);
    Snapshot("maximised");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);

    Start();
    const SProbe again = WaitFor("maximised at the start", [&](const SProbe& p) {
        return margins(p).width >= 1280 - 8 && p.Window(kTitle)->modal;
    });
    big.width = margins(again).width;
    EXPECT_EQ(margins(again), big);
    Snapshot("started-maximised");
    DoubleClick(title(again));
    WaitFor("the window restored", [&](const SProbe& p) { return margins(p) == normal; });
    Snapshot("restored");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// The beat counts added from the header's Columns dialog get the width their heading and cells need: no cell of the
// list is cut ("TBU (*)" of a recording not analysed yet, or a count of two days).
TEST_F(CaseKeeperGuiTest, ColumnsAddedFromTheHeaderAreWideEnoughForTheirCells) {
    // The first recording as two days analysed would leave it: six-digit counts, one not known yet.
    {
        Editing::CQuorvelDBItem item((fs::path(m_Archive) / "data_1").string());
        item.m_iBeatsN = 197342;
        item.m_iBeatsV = 10871;
        item.m_iBeatsS = -1;
        ASSERT_TRUE(item.Save());
    }
    Start();
    WaitFor("the list", [&](const SProbe&) { return Column("N", 3)[0] == "1"; });
    RightClick(HeaderOf("N"));
    const SWidget grid = WaitForWidget(SFind::Wnd("CPropertyGrid").In("Columns"));
    for (const char* name : {"# N", "# V", "# S"}) {
        SCOPED_TRACE(name);
        const auto place = [&](const SProbe& p) -> std::optional<TestSupport::SRect> {
            const SWidget* g = p.Find(SFind::Wnd("CPropertyGrid").In("Columns"));
            TestSupport::SRect r;
            if (!g ||
                std::sscanf(g->State(std::string("value@") + name).c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
                return std::nullopt;
            return r;
        };
        std::optional<TestSupport::SRect> row = place(Probe());
        // A row below the grid's bottom is brought in by the wheel, a notch once the one before has moved the grid's
        // scroll bar (a notch still on its way would take the row past the top).
        const auto scrolled = [&](const SProbe& p) {
            for (const SWidget* bar : p.FindAll(SFind::Class("QScrollBar").In("Columns")))
                if (grid.rect.Contains(bar->rect.Centre()) && bar->rect.h > bar->rect.w)
                    return bar->State("value");
            return std::string();
        };
        for (int turn = 0; turn < 10 && (!row || row->y + row->h > grid.rect.h); ++turn) {
            const std::string before = scrolled(Probe());
            Wheel(grid.rect.Centre(), -1);
            row = place(WaitFor("the grid moved by the wheel", [&](const SProbe& p) { return scrolled(p) != before; }));
        }
        ASSERT_TRUE(row && row->y + row->h <= grid.rect.h) << "the row is not shown";
        DoubleClick({grid.rect.x + row->x + row->w / 2, grid.rect.y + row->y + row->h / 2});
        WaitFor("the column shown", [&](const SProbe& p) {
            const SWidget* g = p.Find(SFind::Wnd("CPropertyGrid").In("Columns"));
            return g && g->State(name) == "Show";
        });
    }
    Snapshot("columns-chosen");
    PressButton("Columns", "OK");
    const SProbe shown = WaitFor("the list with the counts", [](const SProbe& p) {
        const SWidget* list = p.Find(SFind::Id(kListId).In(kTitle));
        if (!list || p.Window("Columns"))
            return false;
        int columns = 0;
        for (const SItem& item : list->items)
            columns = std::max(columns, item.column + 1);
        return columns >= 11;
    });
    Snapshot("counts-added");
    const SWidget* list = shown.Find(SFind::Id(kListId).In(kTitle));
    ASSERT_TRUE(list);
    bool count = false;
    for (const SItem& item : list->items) {
        EXPECT_FALSE(item.cut) << "cell " << item.row << "," << item.column << " \"" << item.text << "\" is cut";
        count = count || item.text == "197342";
    }
    EXPECT_TRUE(count) << "the count of two days is not listed";
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CaseKeeperGuiTest, AFolderImportFromAFolderThatCannotBeListedSaysWhyAndImportsNothing) {
    // The folder last imported from has gone (a disk taken away), or none was ever chosen.
    const std::string gone = (Folder() / "usb-disk" / "holter").string();
    const struct {
        std::string folder;
        std::vector<std::string> words;
    } cases[] = {{gone, {gone, "No such file or directory"}}, {"", {"No folder to import from"}}};
    for (const auto& c : cases) {
        COptions options;
        options.Load(m_Config);
        options.LastAccessDirectory = c.folder;
        options.Save(m_Config);
        Start();
        EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
        PressButton(kTitle, "Import Records");
        WaitForWindow("Import Records");
        PressButton("Import Records", "OK");
        const std::string said = AnswerMessage(c.folder.empty() ? "no-folder" : "folder-gone");
        for (const std::string& word : c.words)
            EXPECT_THAT(said, HasSubstr(word)) << c.folder;
        const SProbe after = Probe();
        EXPECT_FALSE(after.Window("Importing results")) << c.folder;
        EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
        PressButton(kTitle, "Close");
        EXPECT_EQ(WaitForExit(), 0);
    }
}

TEST_F(CaseKeeperGuiTest, AnArchiveItCannotLockOpensReadOnlyWithAWord) {
    // The lock file leads nowhere: no user can take the lock.
    const fs::path lock = fs::path(m_Archive) / "options" / kArchiveLockName;
    fs::remove(lock);
    fs::create_symlink(Folder() / "gone" / "lock", lock);
    Start();
    EXPECT_THAT(AnswerMessage("read-only"), AllOf(HasSubstr("can only be read"), HasSubstr(lock.string())));
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    Snapshot("listed-read-only");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CaseKeeperGuiTest, ItemsChangedBehindTheArchivesBackShowTheirProblemAndTheirCommandsSayWhy) {
    const fs::path record = fs::path(m_Archive) / "data_2" / "r2.ecg";
    fs::remove(record);
    fs::remove(fs::path(m_Archive) / "data_3" / "data.velt");
    Start();
    EXPECT_THAT(Column("Status", 3), ElementsAre("NEW", "MISSING: the recording r2.ecg is not in its folder",
                                                 "DAMAGED: the item file data.velt is missing"));
    Snapshot("problems-listed");
    // The context menu of the item whose recording is missing, by a right click on its row.
    const SProbe probe = Probe();
    const SWidget* list = probe.Find(SFind::Id(kListId).In(kTitle));
    ASSERT_TRUE(list);
    const auto cell = std::find_if(list->items.begin(), list->items.end(),
                                   [](const SItem& item) { return item.row == 1 && item.column == 0; });
    ASSERT_NE(cell, list->items.end());
    RightClick(cell->rect.Centre());
    const TestSupport::SWindow menu = WaitForPopup();
    Snapshot("context-menu");
    ASSERT_TRUE(menu.Item("Modify Demographics"));
    Click(*menu.Item("Modify Demographics"));
    EXPECT_THAT(AnswerMessage("demographics-refused"), HasSubstr("the recording " + record.string() + " is missing"));
    // The row stays selected, and shows it: an empty cell of it is painted in the selection's colour.
    const auto empty = std::find_if(list->items.begin(), list->items.end(), [](const SItem& item) {
        return item.row == 1 && item.text.find_first_not_of(' ') == std::string::npos && item.rect.w > 20;
    });
    ASSERT_NE(empty, list->items.end());
    const TestSupport::SPoint inside{empty->rect.x + empty->rect.w / 2, empty->rect.y + empty->rect.h / 2};
    WaitFor("the selected row painted", [&](const SProbe&) { return Pixel(inside) != 0xFFFFFF; });
    Snapshot("row-selected");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// Escape cancels the import dialog while its grid has the focus; with a list of the grid open, the first Escape
// closes the list and the second the dialog.
TEST_F(CaseKeeperGuiTest, EscapeInTheImportGridClosesAnOpenListFirstAndThenCancelsTheDialog) {
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    for (const bool openList : {false, true}) {
        SCOPED_TRACE(openList ? "with the Filter list open" : "with the grid focused");
        PressButton(kTitle, "Import Records");
        const SWidget grid = WaitForWidget(SFind::Wnd("CPropertyGrid").In("Import Records"));
        // Rows: the "Import" section, "Input folder", "Include sub-folders", "Filter".
        const int filterRow = grid.rect.y + 59;
        if (openList) {
            Click({grid.rect.x + grid.rect.w * 3 / 4, filterRow});
            WaitForWidget(SFind::Wnd("CPropertyGridCombo").In("Import Records"));
            Snapshot("filter-list-open");
            Key("Escape");
            WaitFor("the list closed", [](const SProbe& p) {
                return p.Window("Import Records") && !p.Find(SFind::Wnd("CPropertyGridCombo"));
            });
            Snapshot("filter-list-closed");
        } else {
            Click({grid.rect.x + grid.rect.w / 4, filterRow});
            WaitFor("the grid focused", [](const SProbe& p) {
                const SWidget* g = p.Find(SFind::Wnd("CPropertyGrid").In("Import Records"));
                return g && g->focus;
            });
            Snapshot("grid-focused");
        }
        Key("Escape");
        WaitFor("the dialog cancelled", [](const SProbe& p) { return !p.Window("Import Records"); });
        ASSERT_FALSE(HasFailure());
        EXPECT_FALSE(Probe().Window("Importing results"));
    }
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// The single import names its recording in a read-only row: a long path keeps its file name in sight, shortened in
// the middle, and shows whole as the row's tooltip.
TEST_F(CaseKeeperGuiTest, TheSingleImportShowsTheEndOfALongInputPathAndTheWholeAsATooltip) {
    const fs::path folder = Folder() / "holter-recordings-of-the-cardiology-outpatient-clinic" / "second-quarter";
    fs::create_directories(folder);
    // A file name that fits stands whole after the ellipsis; one wider than the row keeps its end.
    const struct {
        std::string name;
        std::string end;
    } cases[] = {{"ada-lovelace.ecg", "/ada-lovelace.ecg"},
                 {"ada-lovelace-first-day-of-a-seven-day-recording-in-march.ecg", "-in-march.ecg"}};
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path recording = folder / c.name;
        WriteRecording(recording, {"S-9", "Ada", "Lovelace", 12});
        PressButton(kTitle, "Import Single Record");
        ChooseFile(recording);
        const SWidget grid = WaitForWidget(SFind::Wnd("CPropertyGrid").In("Import Record"));
        const std::string shown = grid.State("Input file");
        EXPECT_LT(shown.size(), recording.string().size()) << "the path fits; it proves nothing";
        EXPECT_THAT(shown, AllOf(HasSubstr("..."), EndsWith(c.end)));
        MoveTo({grid.rect.x + grid.rect.w * 3 / 4, grid.rect.y + 25});
        WaitFor("the whole path as the tooltip", [&](const SProbe& p) {
            const SWidget* g = p.Find(SFind::Wnd("CPropertyGrid").In("Import Record"));
            return g && g->tip == recording.string();
        });
        Snapshot("input-file");
        PressButton("Import Record", "Cancel");
        WaitFor("the dialog closed", [](const SProbe& p) { return !p.Window("Import Record"); });
    }
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// A recording imported and analysed in CaseKeeper, opened in the main program, edited there (a beat relabelled, the
// patient's name, the recording confirmed), saved and left: CaseKeeper comes back by itself and lists what was
// saved, and the other recordings of the archive as they were.
TEST_F(CaseKeeperGuiTest, ARecordingOpenedInTheMainProgramComesBackWithWhatWasSavedThere) {
    const fs::path recording = Folder() / "holter" / "patient.ecg";
    fs::create_directories(recording.parent_path());
    MakeHolter(recording, {"--minutes", "10", "--seed", "2", "--start", "2026-03-04 08:10:00"});
    // The beat counts beside the default columns.
    {
        COptions options;
        options.Load(m_Config);
        for (CPatientListColumn& column : options.Columns)
            if (column.Label == "# N" || column.Label == "# V")
                column.bVisible = true;
        options.Save(m_Config);
    }
    Start();
    const std::vector<std::string> before = Column("Subject Name", 3);

    PressButton(kTitle, "Import Single Record");
    ChooseFile(recording, "chooser");
    WaitForWidget(SFind::Wnd("CPropertyGrid").In("Import Record"));
    Snapshot("import-dialog");
    PressButton("Import Record", "OK");
    WaitForWindow("Demographics");
    Snapshot("demographics");
    PressButton("Demographics", "Update");
    Snapshot("after-update");
    WaitFor(
        "four recordings",
        [&](const SProbe& p) {
            const SWidget* list = p.Find(SFind::Id(kListId).In(kTitle));
            return list && RowCount(*list) == 4 && !p.Window("Demographics");
        },
        120000);
    Snapshot("imported");
    const std::vector<std::string> status = Column("Status", 4);
    const std::vector<std::string> beats = Column("# N", 4);
    const std::vector<std::string> ventricular = Column("# V", 4);
    ClickRow(3);
    PressButton(kTitle, "Open Selected Record/s");
    EXPECT_EQ(WaitForHandover("Quorvel"), 0);
    const fs::path archived = fs::path(m_Archive) / "data_4" / "patient.ecg";
    const SProbe opened = WaitFor(
        "the recording open", [&](const SProbe& p) { return p.State("recording") == archived.string(); }, 120000);
    Snapshot("opened");

    // The last beat of the strip relabelled ventricular by its key, with the mouse over it.
    const long pvc = opened.Count("annotations.AT_BEAT_PVC");
    const SProbe painted = WaitFor("the beats labelled", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && !v->State("labels").empty();
    });
    const SWidget* view = painted.Find(SFind::Wnd("CEditableECGView"));
    ASSERT_TRUE(view);
    int left = 0, top = 0, right = 0, bottom = 0;
    const std::string labels = view->State("labels");
    ASSERT_EQ(std::sscanf(labels.c_str() + labels.rfind(' ') + 1, "%d,%d,%d,%d", &left, &top, &right, &bottom), 4)
        << labels;
    const TestSupport::SPoint beat{view->rect.x + (left + right) / 2, view->rect.At(0, 0.3).y};
    MoveTo(beat);
    WaitFor("the beat under the mouse highlighted", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("highlighted") == "1";
    });
    Key("v");
    WaitFor("the beat relabelled", [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_PVC") == pvc + 1; });
    Snapshot("relabelled");

    // The patient's name in the demographics sheet.
    RenameInTheMainProgram("Maria Rossi");

    // Saved, confirmed, and left by the File menu.
    ChooseMenu({"File", "Save Session"});
    WaitFor("saved", [](const SProbe& p) { return p.State("modified") == "0"; });
    ChooseMenu({"File", "Confirm Record"});
    AnswerMessage("confirmed");
    WaitFor("the confirmed title", [](const SProbe& p) {
        const SWindow* main = p.Window("Qenda");
        return main && main->title.find("CONFIRMED RECORD") != std::string::npos;
    });
    ChooseMenu({"File", "Exit"});

    // CaseKeeper comes back by itself with what was saved; the other recordings are as they were.
    EXPECT_EQ(WaitForHandover("CaseKeeper"), 0);
    const std::vector<std::string> names = Column("Subject Name", 4);
    Snapshot("back");
    EXPECT_THAT(names, ElementsAre(before[0], before[1], before[2], "Maria Rossi"));
    EXPECT_THAT(Column("Status", 4), ElementsAre(status[0], status[1], status[2], "CONFIRMED"));
    EXPECT_THAT(Column("# N", 4), ElementsAre(beats[0], beats[1], beats[2], std::to_string(std::stoi(beats[3]) - 1)));
    EXPECT_THAT(Column("# V", 4), ElementsAre(ventricular[0], ventricular[1], ventricular[2],
                                              std::to_string(std::stoi(ventricular[3]) + 1)));
    EXPECT_TRUE(fs::exists(archived));
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// Two recordings opened together in the main program, each renamed without saving: the first is saved when the
// program asks on the way to the next, the second is not when the close box of the window asks; the CaseKeeper that
// comes back lists the first with its new name and the second as it was.
TEST_F(CaseKeeperGuiTest, RecordingsLeftInTheMainProgramWithoutSavingKeepWhatThePersonAnsweredWhenAsked) {
    Start();
    EXPECT_THAT(Column("Subject Name", 3), ElementsAre("Ada Smith", "Ada adams", "Ada Baker"));
    ClickRow(0);
    ClickRow(1, true);
    PressButton(kTitle, "Open Selected Record/s");
    EXPECT_EQ(WaitForHandover("Quorvel"), 0);
    const struct {
        const char* item;
        const char* name;
    } steps[] = {{"data_1", "Maria Rossi"}, {"data_2", "Anna Bianchi"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        const fs::path recording = fs::path(m_Archive) / step.item / (std::string("r") + step.item[5] + ".ecg");
        WaitFor(
            "the recording open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 120000);
        RenameInTheMainProgram(step.name);
        if (step.item == steps[0].item) {
            ChooseMenu({"File", "Go to next selectd record"});
            EXPECT_THAT(AnswerMessage("asked-on-the-way"), HasSubstr("save the data"));
        } else {
            const SProbe probe = Probe();
            const SWindow* main = probe.Window("Qenda");
            ASSERT_TRUE(main);
            Click({main->frame.x + main->frame.w - 10, (main->frame.y + main->rect.y) / 2});
            const SWidget no = WaitForWidget(SFind::Class("QPushButton").WithText("No"));
            Snapshot("asked-at-the-close");
            Click(no);
        }
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_EQ(WaitForHandover("CaseKeeper"), 0);
    EXPECT_THAT(Column("Subject Name", 3), ElementsAre("Maria Rossi", "Ada adams", "Ada Baker"));
    Snapshot("back");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// An office's recordings of every kind the archive takes: a quarter of an hour and a day and two hours of ISHNE, an
// excerpt of the suite's compressed format, an ISHNE file cut short (its header promises more than it holds) and a
// file that is no recording at all. Imported by folder, one filter after the other: the results name the file that
// failed and why, and the recording cut short. Listed by length, every cell readable (a cut one shows its whole text
// as its tooltip); the quarter of an hour and the excerpt analysed again, the recording cut short deleted, and all as
// it was left after a restart.
TEST_F(CaseKeeperGuiTest, RecordingsOfEveryKindAreImportedListedAnalysedAgainAndDeleted) {
    const fs::path office = Folder() / "office";
    fs::create_directories(office);
    MakeHolter(office / "rossi.ecg", {"--minutes", "15", "--seed", "5", "--start", "2026-03-05 08:00:00"});
    MakeHolter(office / "two-days.ecg",
               {"--hours", "26", "--leads", "1", "--rate", "128", "--seed", "6", "--start", "2026-03-02 09:00:00"});
    MakeHolter(Folder() / "whole.ecg", {"--minutes", "30", "--seed", "7", "--start", "2026-03-04 14:00:00"});
    AnalyseInBatch(Folder() / "whole.ecg",
                   {"--cutOutput", office.string(), "--cutSegment", "Afternoon:20260304140500:20260304141500"});
    MakeHolter(office / "cut-short.ecg", {"--minutes", "15", "--seed", "8", "--start", "2026-03-06 10:00:00"});
    fs::resize_file(office / "cut-short.ecg", fs::file_size(office / "cut-short.ecg") * 2 / 5);
    std::ofstream(office / "broken.ecg") << "this is not a recording\n";
    ASSERT_FALSE(HasFailure());
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));

    // The ISHNE files first: the one that is no recording fails, saying so; the one cut short says it is.
    const SWindow results = ImportFolder(office);
    EXPECT_EQ(results.Find(SFind::Id(1011))->text, "Failed: 1");
    const SWidget* failures = results.Find(SFind::Id(kResultsTableId));
    ASSERT_TRUE(failures);
    const SItem* failure =
        failures->Item((office / "broken.ecg").string() +
                       ": Unable to import record: Unsupported file: " + (office / "broken.ecg").string());
    EXPECT_TRUE(failure) << failures->items.back().text;
    Snapshot("ishne-results");
    // Among all the lines, further down, the import of the recording cut short says so.
    Click(WaitForWidget(SFind::Text("All").In("Importing results")));
    WaitFor("all the lines chosen", [](const SProbe& p) {
        const SWidget* all = p.Find(SFind::Text("All").In("Importing results"));
        return all && all->checked;
    });
    const auto noted = [](const SProbe& p) {
        const SWidget* table = p.Find(SFind::Id(kResultsTableId).In("Importing results"));
        return table && std::any_of(table->items.begin(), table->items.end(), [](const SItem& item) {
                   return item.text.find("cut-short.ecg (The file holds") != std::string::npos &&
                          item.text.find("the recording is cut short") != std::string::npos;
               });
    };
    // The lines the table shows: each notch of the wheel is sent once the one before has moved them, so that no
    // notch still on its way scrolls the line past.
    const auto shownLines = [](const SProbe& p) {
        std::string lines;
        if (const SWidget* table = p.Find(SFind::Id(kResultsTableId).In("Importing results")))
            for (const SItem& item : table->items)
                lines += item.text + "\n";
        return lines;
    };
    SProbe now = Probe();
    for (int notch = 0; notch < 12 && !noted(now); ++notch) {
        const std::string before = shownLines(now);
        Wheel(failures->rect.Centre(), -1);
        now = WaitFor("the lines moved by the wheel",
                      [&](const SProbe& p) { return noted(p) || shownLines(p) != before; });
    }
    EXPECT_TRUE(noted(now));
    Snapshot("cut-short-noted");
    PressButton("Importing results", "OK");
    // The compressed excerpt by the filter's second entry.
    const SWindow compressed = ImportFolder(office, 1);
    EXPECT_EQ(compressed.Find(SFind::Id(1010))->text, "Successful: 2");
    PressButton("Importing results", "OK");

    // Longest first, by two clicks on the heading.
    Click(HeaderOf("Length"));
    Click(HeaderOf("Length"));
    WaitFor("the longest first", [&](const SProbe&) { return Column("ID", 7)[0] == "SYN-6"; });
    EXPECT_THAT(Column("ID", 7), ElementsAre("SYN-6", "SYN-5", "SYN-7", "SYN-8", "S-1", "S-2", "S-3"));
    EXPECT_THAT(Column("Length", 7)[0], ::testing::StartsWith("1d 2h"));
    Snapshot("by-length");
    // Every cell its column cuts short shows its whole text when the mouse rests on it: the length of the recording
    // cut short, the type of the excerpt.
    for (const auto& [row, title] : {std::pair<std::size_t, const char*>{3, "Length"}, {2, "Type"}}) {
        SCOPED_TRACE(title);
        const SProbe probe = Probe();
        const SWidget* list = probe.Find(SFind::Id(kListId).In(kTitle));
        ASSERT_TRUE(list);
        const auto cell = std::find_if(list->items.begin(), list->items.end(), [&](const SItem& item) {
            return item.row == int(row) && item.column == ColumnOf(probe, title);
        });
        ASSERT_NE(cell, list->items.end());
        MoveTo(cell->rect.Centre());
        WaitFor("the whole text as the tooltip", [&](const SProbe& p) {
            return std::any_of(p.windows.begin(), p.windows.end(),
                               [&](const SWindow& w) { return w.kind == "tooltip" && w.text == cell->text; });
        });
        Snapshot(std::string("tooltip-") + title);
    }

    // The quarter of an hour and the excerpt analysed again; the recording cut short deleted.
    ClickRow(1);
    ConfirmTwice(RowMenu(2, true), "Analyze Record/s", "analyze");
    const SWindow analysis = WaitForWindow("Analysis results", 120000);
    EXPECT_EQ(analysis.Find(SFind::Id(1010))->text, "Successful: 2");
    PressButton("Analysis results", "OK");
    ConfirmTwice(RowMenu(3), "Delete Record/s", "delete");
    EXPECT_THAT(Column("ID", 6), ElementsAre("SYN-6", "SYN-5", "SYN-7", "S-1", "S-2", "S-3"));
    Snapshot("deleted");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);

    Start();
    EXPECT_THAT(Column("ID", 6), ElementsAre("SYN-6", "SYN-5", "SYN-7", "S-1", "S-2", "S-3"));
    EXPECT_THAT(Column("Status", 6)[2], "UNCONFIRMED");
    Snapshot("restarted");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// A recording renamed and saved in a main program that is then killed: CaseKeeper, started again by hand, lists it
// with what was saved. Another renamed and left unsaved by the main program's CaseKeeper key (F1): saved when the
// program asks, and listed by the CaseKeeper that comes back.
TEST_F(CaseKeeperGuiTest, WhatTheMainProgramSavedIsListedAfterItWasKilledOrLeftByItsCaseKeeperKey) {
    Start();
    EXPECT_THAT(Column("Subject Name", 3), ElementsAre("Ada Smith", "Ada adams", "Ada Baker"));
    const struct {
        std::size_t row;
        const char* name;
        bool kill;
    } steps[] = {{0, "Maria Rossi", true}, {1, "Anna Bianchi", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ClickRow(step.row);
        PressButton(kTitle, "Open Selected Record/s");
        EXPECT_EQ(WaitForHandover("Quorvel"), 0);
        WaitFor(
            "the recording open", [](const SProbe& p) { return !p.State("recording").empty(); }, 120000);
        RenameInTheMainProgram(step.name);
        if (step.kill) {
            ChooseMenu({"File", "Save Session"});
            WaitFor("saved", [](const SProbe& p) { return p.State("modified") == "0"; });
            Snapshot("saved-before-the-kill");
            KillProgram();
            Start();
            EXPECT_THAT(Column("Subject Name", 3)[0], step.name);
        } else {
            Key("F1");
            EXPECT_THAT(AnswerMessage("asked-to-save"), HasSubstr("save the data"));
            EXPECT_EQ(WaitForHandover("CaseKeeper"), 0);
        }
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_THAT(Column("Subject Name", 3), ElementsAre("Maria Rossi", "Anna Bianchi", "Ada Baker"));
    Snapshot("back");
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

// Another CaseKeeper on the same archive (another workstation's) runs its jobs, and holds the archive meanwhile: a
// deletion asked for here waits for it in a window that says so. Stopped, the wait does nothing and says so; left to
// run, the deletion is done once the other is.
TEST_F(CaseKeeperGuiTest, AJobWhileAnotherCaseKeeperHoldsTheArchiveWaitsForItSayingSoAndThenRuns) {
    Start();
    EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
    auto other = std::make_unique<CArchiveLock>();
    other->Acquire((fs::path(m_Archive) / kOptionsFolderName).string());
    const auto waitingWithAWord = [this](const std::string& step) {
        WaitFor("the word why nothing happens", [](const SProbe& p) {
            const SWidget* said =
                p.Find(SFind::Id(Graphics::CProgressDialog::kJobLineId).In("Waiting for the archive"));
            return said && said->text == "Another CaseKeeper is working on this archive";
        });
        Snapshot(step);
    };
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "waited for");
        ConfirmTwice(RowMenu(0), "Delete Record/s", stop ? "delete" : "delete-again");
        waitingWithAWord(stop ? "waiting" : "waiting-again");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_TRUE(Probe().Window("Waiting for the archive"));
        EXPECT_TRUE(fs::exists(fs::path(m_Archive) / "data_1"));
        if (stop) {
            PressButton("Waiting for the archive", "Stop");
            const SWindow results = WaitForWindow("Deleting results");
            const SWidget* table = results.Find(SFind::Id(kResultsTableId));
            ASSERT_TRUE(table);
            EXPECT_TRUE(table->Item("Nothing was done: " + m_Archive +
                                    " was in use by another CaseKeeper, and the wait for it was stopped"))
                << (table->items.empty() ? "" : table->items.back().text);
            Snapshot("stopped");
            PressButton("Deleting results", "OK");
            EXPECT_THAT(Column("N", 3), ElementsAre("1", "2", "3"));
            EXPECT_TRUE(fs::exists(fs::path(m_Archive) / "data_1"));
        } else {
            other.reset();
            WaitFor("the wait over", [](const SProbe& p) { return !p.Window("Waiting for the archive"); });
            EXPECT_THAT(Column("N", 2), ElementsAre("2", "3"));
            EXPECT_FALSE(fs::exists(fs::path(m_Archive) / "data_1"));
            Snapshot("deleted");
        }
        ASSERT_FALSE(HasFailure());
    }
    PressButton(kTitle, "Close");
    EXPECT_EQ(WaitForExit(), 0);
}

} // namespace
} // namespace Velt::CaseKeeper::Test

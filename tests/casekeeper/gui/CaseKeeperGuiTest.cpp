// CaseKeeper as a person meets it under faults: the real program on an X server of the test's own with a window
// manager, driven by real clicks. Settings changed in the window survive a kill of the program; an archive it
// cannot lock opens read-only with a word instead of ending the program; items whose recording or item file went
// behind the archive's back stay listed with the problem, and their commands say why they cannot run.
#include "casekeeper/core/Options.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "tests/casekeeper/core/ArchiveFixture.h"
#include "tests/support/GuiTest.h"
#include "vcore/TextJoin.h"

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace Velt::CaseKeeper::Test {
namespace {

using TestSupport::SFind;
using TestSupport::SItem;
using TestSupport::SProbe;
using TestSupport::SWidget;

constexpr const char* kTitle = "Qenda CaseKeeper";
// The window's controls: the recordings list and the start-up check box.
constexpr int kListId = 539;
constexpr int kShowAtStartupId = 1056;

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
        const SProbe probe = WaitFor(
            "a message", [&](const SProbe& p) { return std::any_of(p.windows.begin(), p.windows.end(), isMessage); });
        std::string text;
        for (const auto& window : probe.windows)
            if (isMessage(window))
                if (const SWidget* label = window.Find(SFind::Name("qt_msgbox_label")))
                    text = label->text;
        Snapshot(step);
        Key("Return");
        WaitFor("the message closed",
                [&](const SProbe& p) { return std::none_of(p.windows.begin(), p.windows.end(), isMessage); });
        return text;
    }

    std::string m_Archive;
    std::string m_Config;
};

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

} // namespace
} // namespace Velt::CaseKeeper::Test

// The dialogs of CaseKeeper through their own classes, offscreen: the job results dialog's totals, filters and
// copied text, the columns dialog's moves on its copy, the command line of the program and its single instance.

#include "casekeeper/app/ColumnsDialog.h"
#include "casekeeper/app/JobResultsDialog.h"
#include "casekeeper/app/PatientsListApp.h"
#include "casekeeper/app/SingleInstance.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <filesystem>
#include <unistd.h>

namespace Velt::CaseKeeper {
namespace {

using namespace Platform;

TEST(JobResultsDialogTest, OpensOnTheErrorsWhenThereAreAnyAndCopiesTheShownRows) {
    EnsureApplication();
    CJobResults results;
    results.Add(3, CJobResults::kSuccess, "imported");
    results.Add(12, CJobResults::kError, "cannot read");
    results.Add(7, 2, "odd");
    CReportDialog dialog(results, "Importing results", "Folder: x\r\n");
    CScopedDialogAnswerer answer([](CDialog& d) {
        auto& report = dynamic_cast<CReportDialog&>(d);
        EXPECT_EQ(report.GetWindowText(), "Importing results");
        EXPECT_EQ(report.GetDlgItemText(CReportDialog::kTotalsId), "Total processed: 3");
        EXPECT_EQ(report.GetDlgItemText(CReportDialog::kSuccessId), "Successful: 2");
        EXPECT_EQ(report.GetDlgItemText(CReportDialog::kFailedId), "Failed: 1");
        // A status of 2 counts as a success but is listed with the errors.
        EXPECT_EQ(report.GetFilter(), CReportDialog::kFilterErrors);
        EXPECT_EQ(report.GetClipboardText(), "12\tERROR\tcannot read\r\n7\t\todd\r\n");
        report.ChooseFilter(CReportDialog::kFilterSuccess);
        EXPECT_EQ(report.GetClipboardText(), "3\tSUCCESS\timported\r\n");
        report.ChooseFilter(CReportDialog::kFilterAll);
        EXPECT_EQ(report.Table().GetItemCount(), 3);
        report.ClickButton(IDOK);
    });
    dialog.DoModal();
}

TEST(JobResultsDialogTest, WithoutEntriesShowsZerosAndAll) {
    EnsureApplication();
    CReportDialog dialog(CJobResults(), "Analysis results", "");
    CScopedDialogAnswerer answer([](CDialog& d) {
        auto& report = dynamic_cast<CReportDialog&>(d);
        EXPECT_EQ(report.GetDlgItemText(CReportDialog::kTotalsId), "Total processed: 0");
        EXPECT_EQ(report.GetDlgItemText(CReportDialog::kFailedId), "Failed: 0");
        EXPECT_EQ(report.GetFilter(), CReportDialog::kFilterAll);
        EXPECT_EQ(report.Table().GetItemCount(), 0);
        EXPECT_EQ(report.GetClipboardText(), "");
        report.ClickButton(IDOK);
    });
    dialog.DoModal();
}

TEST(ColumnsDialogTest, MovesAndHidesColumnsOnItsCopyAndKeepsTheEnds) {
    EnsureApplication();
    const std::vector<CPatientListColumn> catalogue = DefaultColumns();
    CColumnsDialog dialog(catalogue);
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& columns = dynamic_cast<CColumnsDialog&>(d);
        // "UP" on the first item and "DW" on the last change nothing.
        columns.Grid().SetFocusedItem(0);
        columns.ClickButton(CColumnsDialog::kUpId);
        columns.Grid().SetFocusedItem(unsigned(catalogue.size() - 1));
        columns.ClickButton(CColumnsDialog::kDownId);
        EXPECT_EQ(columns.GetColumns(), catalogue);
        // "Visit" (position 3) moves up once; "N" is hidden in the grid.
        columns.Grid().SetFocusedItem(3);
        columns.ClickButton(CColumnsDialog::kUpId);
        EXPECT_EQ(columns.Grid().GetFocusedItem(), 2u);
        columns.Grid().SetItemValue(0, false);
        columns.SendMessage(Graphics::PGM_ITEM_CHANGED, 0);
        columns.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const std::vector<CPatientListColumn>& result = dialog.GetColumns();
    EXPECT_EQ(result[2].Label, "Visit");
    EXPECT_EQ(result[3].Label, "Subject Name");
    EXPECT_FALSE(result[0].bVisible);
    EXPECT_EQ(result.size(), catalogue.size());
}

TEST(CaseKeeperCommandLineTest, TakesTheConfigurationFolderAndIgnoresEverythingElse) {
    const struct {
        std::vector<std::string> words;
        std::optional<std::string> folder;
    } cases[] = {
        {{"--configFolder", "/tmp/a"}, "/tmp/a"},
        {{"--configFolder=/tmp/b", "--unknown", "x"}, "/tmp/b"},
        {{"--hide"}, std::nullopt},
        {{"--configFolder"}, std::nullopt},  // a missing value: as if nothing was given
        {{"--configFolder="}, std::nullopt}, // an empty one too: never the root folder
        {{"--configFolder", ""}, std::nullopt},
        // Shortened names are unknown options, as on the main program's command line.
        {{"--configF", "/tmp/c"}, std::nullopt},
        {{"--config=/tmp/d"}, std::nullopt},
        {{"--c=/tmp/e", "--configFolder=/tmp/f"}, "/tmp/f"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseConfigFolder(c.words), c.folder) << (c.words.empty() ? "" : c.words[0]);
}

TEST(CaseKeeperCommandLineTest, MakesTheGivenFolderWithForwardSlashesAndATrailingSlash) {
    const std::string base = ::testing::TempDir() + "casekeeper-config-" + std::to_string(::getpid());
    std::filesystem::remove_all(base);
    EXPECT_EQ(SettleConfigFolder(base), base + "/");
    EXPECT_TRUE(std::filesystem::is_directory(base));
    // A folder written with backslashes; one level is made when missing.
    EXPECT_EQ(SettleConfigFolder(base + "\\sub"), base + "/sub/");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/sub"));
    std::filesystem::remove_all(base);
}

TEST(CaseKeeperSingleInstanceTest, ASecondStartBringsTheRunningWindowToTheFront) {
    EnsureApplication();
    const std::string base =
        (std::filesystem::temp_directory_path() / ("casekeeper-instance-" + std::to_string(::getpid()))).string();
    QWidget window;
    window.show();
    window.showMinimized();
    int calls = 0;
    {
        CSingleInstance running(base);
        ASSERT_TRUE(running.TakeLock());
        ASSERT_TRUE(running.Listen([&] {
            ++calls;
            BringWindowToFront();
        }));
        // A second start: the lock is taken, the running one is called and comes to the front.
        CSingleInstance second(base);
        EXPECT_FALSE(second.TakeLock());
        EXPECT_TRUE(second.CallRunning());
        EXPECT_TRUE(ProcessEventsUntil([&] { return calls == 1; }, 5000));
        EXPECT_FALSE(window.isMinimized());
        // Anything but the call is ignored.
        const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (base + ".sock").c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(other, "hello\n", 6, MSG_NOSIGNAL), 6);
        ::close(other);
        ProcessEventsUntil([] { return false; }, 200);
        EXPECT_EQ(calls, 1);
    }
    // The first has ended: the lock is free, and nobody answers a call.
    CSingleInstance next(base);
    EXPECT_TRUE(next.TakeLock());
    EXPECT_FALSE(next.CallRunning());
    std::filesystem::remove(base + ".lock");
}

} // namespace
} // namespace Velt::CaseKeeper

#include "graphics/dialogs/ConsoleProgressBar.h"
#include "graphics/dialogs/ExtDialog.h"
#include "graphics/dialogs/FileBrowser.h"
#include "graphics/dialogs/InputDlg.h"
#include "graphics/dialogs/TextShowDlg.h"
#include "platform/ui/Application.h"

#include "tests/support/WindowChecks.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace Velt::Platform;
using namespace Velt::Graphics;

namespace {

class SmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(SmallDialogsTest, InputDialogKeepsTheStringOnCancelAndTakesTheEditOnOk) {
    std::string value = "abc";
    {
        CInputDlg dlg(value, "Comment:");
        CScopedDialogAnswerer answer([](CDialog& d) {
            auto& input = dynamic_cast<CInputDlg&>(d);
            EXPECT_EQ(input.m_Edit.GetWindowText(), "abc");
            EXPECT_EQ(input.m_Prompt.GetWindowText(), "Comment:");
            EXPECT_EQ(input.GetWindowText(), "Input");
            EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*input.Widget())), "");
            input.m_Edit.SetWindowText("changed");
            input.ClickButton(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(value, "abc");
    CInputDlg dlg(value, "Comment:");
    dlg.SetTitle("Edit comment");
    CScopedDialogAnswerer answer([](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Edit comment");
        d.SetDlgItemText(CInputDlg::kEditId, "edited");
        d.ClickButton(CInputDlg::kOkId);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(value, "edited");
}

TEST_F(SmallDialogsTest, TextShowDialogShowsTheRestOfTheStreamAndLeavesItsPosition) {
    std::istringstream stream("first half|second half");
    std::string skipped;
    std::getline(stream, skipped, '|');
    CTextShowDlg dlg("Record information", stream);
    EXPECT_EQ(dlg.Text(), "second half");
    std::string rest;
    std::getline(stream, rest);
    EXPECT_EQ(rest, "second half");
    CScopedDialogAnswerer answer([](CDialog& d) {
        EXPECT_EQ(dynamic_cast<CTextShowDlg&>(d).m_Edit.GetWindowText(), "second half");
        EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*d.Widget())), "");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    std::istringstream atEnd("x");
    atEnd.get();
    atEnd.peek();
    EXPECT_EQ(CTextShowDlg("t", atEnd).Text(), "");
}

TEST_F(SmallDialogsTest, ExtDialogCarriesNamedValues) {
    CExtDialog dlg(0u, nullptr);
    dlg.SetProperty("count", 3);
    ASSERT_NE(dlg.GetProperty<int>("count"), nullptr);
    EXPECT_EQ(*dlg.GetProperty<int>("count"), 3);
}

// A console line of fixed width that records what is on it.
class CFakeConsole : public CConsoleProgressBar::IConsole {
public:
    explicit CFakeConsole(int width) : line(static_cast<std::size_t>(width), ' '), m_iWidth(width) {}
    int BufferWidth() override { return m_iWidth; }
    int CursorColumn() override { return m_iColumn; }
    void SetCursorColumn(int column) override { m_iColumn = column; }
    void Write(const std::string& text) override {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                continue;
            const char c = static_cast<unsigned char>(text[i]) >= 0x80 ? '#' : text[i];
            if (m_iColumn < m_iWidth)
                line[static_cast<std::size_t>(m_iColumn)] = c;
            ++m_iColumn;
        }
    }
    std::string Trimmed() const { return line.substr(0, line.find_last_not_of(' ') + 1); }
    std::string line;

private:
    int m_iWidth;
    int m_iColumn = 0;
};

TEST(ConsoleProgressBar, BlocksAndPercentageFollowTheSpecifiedRounding) {
    auto console = std::make_shared<CFakeConsole>(65);
    CConsoleProgressBar bar(console);
    EXPECT_EQ(console->Trimmed(), ""); // nothing until the first change
    bar.SetPos(50, 100);
    EXPECT_EQ(console->Trimmed(), std::string(30, '#') + " 50%");
    bar.StepIt();
    EXPECT_EQ(console->Trimmed(), std::string(31, '#') + " 51%");
    bar.SetPos(150, 100);
    EXPECT_EQ(bar.Percent(), 100);
    EXPECT_EQ(console->Trimmed(), std::string(60, '#') + " 100%");

    auto narrow = std::make_shared<CFakeConsole>(4);
    CConsoleProgressBar small(narrow);
    small.SetPos(10, 100);
    EXPECT_EQ(small.Length(), 0);
    EXPECT_EQ(narrow->Trimmed(), " 10%");
}

TEST_F(SmallDialogsTest, FileBrowserReturnsChosenPathsAndFolder) {
    CFileBrowser open(true, nullptr, nullptr, CFileBrowser::DefaultFlags, "ECG files (*.ecg)|*.ecg||", "/data",
                      nullptr);
    {
        CScopedFileAnswerer answer([](const CFileChooserRequest& request) {
            EXPECT_TRUE(request.bOpen);
            EXPECT_TRUE(request.bMultiple);
            EXPECT_EQ(request.initialFolder, "/data");
            return std::vector<std::string>{"/data/O'Brien.ecg", "/data/b c.ecg"};
        });
        EXPECT_EQ(open.DoModal(), IDOK);
    }
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open.begin()->string(), "/data/O'Brien.ecg");
    EXPECT_EQ(open.rbegin()->string(), "/data/b c.ecg");
    EXPECT_EQ(open.directory().string(), "/data");
    {
        CScopedFileAnswerer cancel([](const CFileChooserRequest&) { return std::vector<std::string>{}; });
        EXPECT_EQ(open.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(open.size(), 2u); // cancel leaves the chosen list as it was

    CFileBrowser save(false, "csv", nullptr, CFileBrowser::DefaultFlags, "CSV File(*.csv)|*.csv||", nullptr, nullptr);
    CScopedFileAnswerer answer([](const CFileChooserRequest& request) {
        EXPECT_FALSE(request.bMultiple);
        EXPECT_FALSE(request.bMustExist);
        EXPECT_TRUE(request.bOverwritePrompt);
        return std::vector<std::string>{"/tmp/out/report"};
    });
    EXPECT_EQ(save.DoModal(), IDOK);
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save.begin()->string(), "/tmp/out/report.csv");
    EXPECT_EQ(save.directory().string(), "/tmp/out");
    EXPECT_EQ(CFileDialog::QtFilter("CSV File(*.csv)|*.csv|All|*.txt;*.log||"), "CSV File (*.csv);;All (*.txt *.log)");
}

TEST_F(SmallDialogsTest, FileChooserWithoutAnswererFailsLoudly) {
    CFileBrowser open(true, nullptr, nullptr, CFileBrowser::DefaultFlags, nullptr, nullptr, nullptr);
    EXPECT_THROW(open.DoModal(), CModalWithoutAnswererError);
    EXPECT_THROW(BrowseForFolder("Folder", "/"), CModalWithoutAnswererError);
}

} // namespace

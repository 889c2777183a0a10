// Quorvel started on a recording with its window shown (offscreen): the main frame with its menus, toolbar, status
// text and panes as the configuration folder's MainFrame.txt arranges them, the layout commands of the menu
// "Display", and the File menu's record information and demographics.

#include "app/MainFrame.h"
#include "app/ProductInfo.h"
#include "app/QuorvelApp.h"
#include "app/RecordInformation.h"
#include "framework/MainFrameOptions.h"
#include "framework/ModuleLoader.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/dialogs/TextShowDlg.h"
#include "graphics/optionpages/DlgDemographics.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Snapshot.h"
#include "plugins/ishne/IshneHeader.h"

#include "tests/app/ShownProgram.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using Velt::Framework::CMainFrameOptions;
namespace Framework = Velt::Framework;

namespace {

// The demographics sheet that runs as the dialog.
Velt::Graphics::CDlgDemographics& SheetOf(Velt::Platform::CDialog& dialog) {
    for (QWidget* child : dialog.Widget()->findChildren<QWidget*>())
        if (auto* page = dynamic_cast<Velt::Platform::CPropertyPage*>(Velt::Platform::CWnd::FromWidget(child)))
            if (auto* sheet = dynamic_cast<Velt::Graphics::CDlgDemographics*>(page->GetSheet()))
                return *sheet;
    throw std::logic_error("not the demographics sheet");
}

class MainWindowTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override { SetUpProgram("quorvel-window"); }
    unsigned DockPos() const { return m_pFrame->GetFloatingView()->GetDockPos(); }
};

} // namespace

TEST_F(MainWindowTest, ShowsTheRecordingInMenusToolbarStatusAndPanesAsConfigured) {
    CMainFrameOptions layout;
    layout.iLeftPaneSize = 420;
    layout.m_optionsLeftRightDockView.dwDockPos = Framework::AFX_IDW_DOCKBAR_TOP;
    UseModulesWithStandInPages(VELT_STAND_IN_PAGE, {"WindowList.so", "SignalView.so"});
    // With the log on, its page fills the left pane.
    ASSERT_NO_FATAL_FAILURE(Start(&layout, {"--logger"}));
    m_pFrame->resize(1280, 720);
    Velt::Platform::ProcessEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(m_pFrame->isVisible());

    // Menus of the program and of its built-in commands, toolbar, status text naming the recording.
    for (const char* menu : {"File", "Display", "Options", "Help"}) {
        bool found = false;
        for (QAction* popup : m_pFrame->menuBar()->actions())
            found = found || popup->text() == menu;
        EXPECT_TRUE(found) << menu;
    }
    EXPECT_GE(m_pFrame->GetToolBar()->actions().size(), 4);
    const std::string path = (m_Folder / "rec.ecg").string();
    EXPECT_NE(m_pFrame->windowTitle().toStdString().find(path), std::string::npos);
    EXPECT_EQ(m_pFrame->PaneText(Quorvel::kPaneRecording).rfind("Recording: 15-Jan-2024 08:00:00.000 [1min ]", 0), 0u)
        << m_pFrame->PaneText(Quorvel::kPaneRecording);
    EXPECT_EQ(m_pFrame->PaneTip(Quorvel::kPaneStatus), "Status: NEW");
    // Every status pane shows its whole text (the blanks that pad it aside), in a window as wide as the screen
    // allows and in a narrow one.
    for (const int width : {1280, 760}) {
        m_pFrame->resize(width, 720);
        Velt::Platform::ProcessEventsUntil([] { return false; }, 50);
        for (const QLabel* pane : m_pFrame->statusBar()->findChildren<QLabel*>()) {
            const QString text = pane->text().trimmed();
            if (!text.isEmpty() && pane->isVisible()) {
                EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(text))
                    << text.toStdString() << " at " << m_pFrame->width();
            }
        }
    }

    // Panes as MainFrame.txt says: the left pane's width and the floating pane's side.
    ASSERT_EQ(m_pFrame->GetColumnCount(), 2);
    EXPECT_EQ(m_pFrame->GetSplitter()->sizes().front(), 420);
    EXPECT_EQ(DockPos(), Framework::AFX_IDW_DOCKBAR_TOP);
    EXPECT_TRUE(m_pFrame->GetFloatingView()->isVisible());
    std::vector<std::string> selected;
    m_pFrame->GetTabsSelected(selected);
    EXPECT_EQ(selected.size(), 3u);
    Velt::Platform::SaveSnapshot(m_pFrame->grab().toImage(), "MainWindowOnRecording");

    // The layout commands, as the menu runs them.
    QAction* restore = Item("Display", "Restore Panels");
    QAction* switchPanels = Item("Display", "Switch Panels");
    QAction* invert = Item("Display", "Invert Panels");
    ASSERT_TRUE(restore && switchPanels && invert);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(restore->isEnabled() && switchPanels->isEnabled() && invert->isEnabled());
    switchPanels->trigger();
    EXPECT_EQ(DockPos(), Framework::AFX_IDW_DOCKBAR_RIGHT);
    switchPanels->trigger();
    EXPECT_EQ(DockPos(), Framework::AFX_IDW_DOCKBAR_TOP);
    invert->trigger();
    EXPECT_EQ(DockPos(), Framework::AFX_IDW_DOCKBAR_BOTTOM);
    invert->trigger();
    invert->trigger();
    EXPECT_EQ(DockPos(), Framework::AFX_IDW_DOCKBAR_BOTTOM);
    Velt::Platform::SaveSnapshot(m_pFrame->grab().toImage(), "MainWindowPanelsInverted");
    restore->trigger();
    EXPECT_EQ(DockPos(), CMainFrameOptions().m_optionsLeftRightDockView.dwDockPos);
    EXPECT_EQ(m_pFrame->GetSplitter()->sizes().front(), CMainFrameOptions().iLeftPaneSize);

    // The separator above the layout items carries its title.
    bool titled = false;
    for (QAction* popup : m_pFrame->menuBar()->actions())
        if (popup->text() == "Display")
            for (QAction* action : popup->menu()->actions())
                if (auto* widget = qobject_cast<QWidgetAction*>(action))
                    titled = titled || widget->defaultWidget()->property("title").toString() == "Panels Layout";
    EXPECT_TRUE(titled);
}

TEST_F(MainWindowTest, RecordInformationReportsTheRecordingAndItsIshneHeader) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QAction* information = Item("File", "Record Information");
    ASSERT_NE(information, nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(information->isEnabled());
    std::string text, title;
    {
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& dialog) {
            auto& shown = dynamic_cast<Velt::Graphics::CTextShowDlg&>(dialog);
            text = shown.Text();
            title = shown.GetWindowText();
            dialog.EndDialog(Velt::Platform::IDOK);
        });
        information->trigger();
    }
    EXPECT_EQ(title, "Record Info");
    const std::string path = (m_Folder / "rec.ecg").string();
    EXPECT_EQ(text.rfind("RECORD INFORMATION\r\n\tFile: " + path +
                             "\r\n\tStart: 15-Jan-2024 08:00:00\r\n"
                             "\tEnd  : 15-Jan-2024 08:01:00\r\n\tSampling Rate [Hz]: 200\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\tLeads: 3\r\n\tSamples per lead: 12000\r\n\r\nRECORDER INFORMATION\r\n\tRecorder Id: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nISHNE header\r\n\tVariable Length Block size: "), std::string::npos) << text;
    EXPECT_NE(text.find("\tLeads: 3\r\n\tLead Specification: "), std::string::npos) << text;

    // Without a recording the command is greyed out.
    Velt::Platform::CScopedAnswerer message(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDOK; });
    m_App->ReadRecord((m_Folder / "missing.ecg").string());
    ASSERT_EQ(m_App->CurrentRecording(), nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(information->isEnabled());
    EXPECT_FALSE(Item("File", "Record Demographics")->isEnabled());
}

TEST_F(MainWindowTest, DemographicsChangedInTheSheetMarkTheRecordingEdited) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QAction* demographics = Item("File", "Record Demographics");
    ASSERT_NE(demographics, nullptr);
    using Velt::Graphics::CDlgDemogSubjectVisit;
    // Closed without a change: nothing is announced.
    {
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& dialog) {
            auto& sheet = SheetOf(dialog);
            EXPECT_EQ(dialog.GetWindowText(), "Demographics");
            Velt::Platform::SaveSnapshot(dialog, "RecordDemographics");
            sheet.PressButton(Velt::Platform::PSBTN_CANCEL);
        });
        demographics->trigger();
        EXPECT_EQ(answer.Calls(), 1);
    }
    EXPECT_EQ(m_pFrame->windowTitle().toStdString().find("(*)"), std::string::npos);
    {
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& dialog) {
            auto& sheet = SheetOf(dialog);
            sheet.SubjectVisitPage().SetDlgItemText(CDlgDemogSubjectVisit::kSubjectNameId, "Bea Example");
            sheet.PressButton(Velt::Platform::PSBTN_OK);
        });
        demographics->trigger();
    }
    // The change reached the status (edited) and the title (the subject's name).
    const std::string title = m_pFrame->windowTitle().toStdString();
    EXPECT_NE(title.find(" - Subject: Bea Example"), std::string::npos) << title;
    EXPECT_NE(title.find("(*)"), std::string::npos) << title;
}

TEST_F(MainWindowTest, EveryMenuCommandWorksOrIsGreyedOutAndNoneOpensAnEmptyDialog) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Commands that end or replace the program are left to their own tests.
    const std::set<std::string> skipped{"Exit", "CaseKeeper"};
    std::vector<std::string> problems, ran;
    int dialogs = 0;
    Velt::Platform::CScopedDialogAnswerer dialog([&](Velt::Platform::CDialog& shown) {
        if (dynamic_cast<Velt::Graphics::CProgressDialog*>(&shown)) {
            // Work under a progress window runs to its end.
            Velt::Platform::ProcessEventsUntil([&] { return shown.IsEnded(); }, 60000);
            return;
        }
        ++dialogs;
        int controls = 0;
        for (QWidget* child : shown.Widget()->findChildren<QWidget*>())
            if (child->isVisibleTo(shown.Widget()) && !qobject_cast<QPushButton*>(child) &&
                !qobject_cast<QTabBar*>(child))
                ++controls;
        if (controls == 0)
            problems.push_back("an empty dialog: \"" + shown.GetWindowText() + "\"");
        shown.EndDialog(Velt::Platform::IDCANCEL);
    });
    Velt::Platform::CScopedAnswerer messages([](const std::string&, const std::string&, unsigned type) {
        return (type & 0xF) == Velt::Platform::MB_OK ? Velt::Platform::IDOK : Velt::Platform::IDCANCEL;
    });
    Velt::Platform::CScopedFileAnswerer files(
        [](const Velt::Platform::CFileChooserRequest&) { return std::vector<std::string>{}; });
    Velt::Platform::CScopedFolderAnswerer folders(
        [](const std::string&, const std::string&) { return std::optional<std::string>{}; });
    for (QAction* popup : m_pFrame->menuBar()->actions()) {
        if (!popup->menu())
            continue;
        for (QAction* item : popup->menu()->actions()) {
            const std::string text = item->text().section('\t', 0, 0).toStdString();
            if (item->isSeparator() || text.empty() || qobject_cast<QWidgetAction*>(item) || skipped.count(text))
                continue;
            m_pFrame->UpdateCommandUI();
            if (!item->isEnabled())
                continue;
            try {
                item->trigger();
                ran.push_back(popup->text().toStdString() + " > " + text);
            } catch (const std::exception& e) {
                problems.push_back(text + " failed: " + e.what());
            }
            ASSERT_NE(m_App->MainFrame(), nullptr);
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_GE(ran.size(), 8u) << ::testing::PrintToString(ran);
    EXPECT_GT(dialogs, 0);
}

TEST(RecordInformationTest, IshneHeaderListsItsFieldsWithTheLeadArraysCutToTheLeadCount) {
    Velt::Ishne::HDRBLK header;
    std::strcpy(header.FirstName, "Ann");
    header.BirthDate[0] = 3;
    header.BirthDate[1] = 4;
    header.BirthDate[2] = 1970;
    header.StartTime[0] = 8;
    header.StartTime[1] = 5;
    header.PaceMaker = -9;
    const auto text = [&](std::int16_t leads) {
        header.nLeads = leads;
        return Quorvel::IshneHeaderText(header, "|");
    };
    const std::string two = text(2);
    EXPECT_EQ(two.rfind("Variable Length Block size: 0|Samples Block size: 0|Variable Length Block offset: 522|"
                        "Samples Block offset: 522|File Version: 1|First Name: Ann|Last Name: |ID: |Sex: 0|Race: 0|"
                        "Birth Date: 3-4-1970|Record Date: -9--9--9|File Date: -9--9--9|Start Time: 8:5:0|Leads: 2|"
                        "Lead Specification: -9 -9 |Lead Quality: -9 -9 |Lead Resolution: 0 0 |Pacemaker: -9|",
                        0),
              0u)
        << two;
    EXPECT_NE(text(14).find("Lead Resolution: 0 0 0 0 0 0 0 0 0 0 0 0 |"), std::string::npos);
    EXPECT_NE(text(0).find("Lead Specification: |Lead Quality: |"), std::string::npos);
    EXPECT_NE(text(-3).find("Lead Resolution: |"), std::string::npos);
    // Texts end at their field even without a closing zero.
    std::memset(header.Recorder, 'R', sizeof header.Recorder);
    EXPECT_NE(text(1).find("Recorder: " + std::string(40, 'R') + "|Sampling Rate: "), std::string::npos);
}

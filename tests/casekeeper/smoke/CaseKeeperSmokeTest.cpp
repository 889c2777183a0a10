// CaseKeeper on a real X server (Xvfb, started by the test): the main window on an archive of three recordings,
// centred on the screen with its texts inside their controls, and every dialog it opens (the import dialog in folder
// mode, the job results dialog, the columns dialog, the about box), each centred on the main
// window. Each is written as a PNG (snapshots/smoke-casekeeper-<name>.png) for a person to look at. Skipped,
// saying why, without Xvfb.

#include "casekeeper/app/ColumnsDialog.h"
#include "casekeeper/app/JobResultsDialog.h"
#include "casekeeper/app/MultiImportDialog.h"
#include "casekeeper/app/PatientsListApp.h"
#include "casekeeper/app/PatientsListDlg.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/ui/AboutBox.h"
#include "tests/casekeeper/core/ArchiveFixture.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"
#include "vcore/TextJoin.h"

#include <QFontMetrics>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <fstream>

namespace Velt::CaseKeeper::Test {
namespace {

using namespace Platform;
using namespace TestSupport;

class CaseKeeperSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Skip = LoadIshneReader();
        if (s_Skip.empty())
            s_Skip = StartQtOnXvfb();
    }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        m_Archive = (m_Folder.Path() / "archive").string();
        m_Sources = m_Folder.Path() / "sources";
        fs::create_directories(m_Sources);
        for (int i = 1; i <= 3; ++i) {
            SRecordingSpec spec;
            spec.subjectId = "S-" + std::to_string(i);
            spec.startHour = 7 + i;
            WriteRecording(m_Sources / Velt::Core::Join({"r", std::to_string(i), ".ecg"}), spec);
        }
        // The archive holds the recordings already; the window only opens it.
        CQuorvelDatabase::CreateDB(m_Archive);
        {
            CQuorvelDatabase database("smoke", false);
            ASSERT_TRUE(database.Open(m_Archive, false));
            for (int i = 1; i <= 3; ++i)
                ASSERT_NE(database.ImportFile((m_Sources / Velt::Core::Join({"r", std::to_string(i), ".ecg"})).string(),
                                              false, false, false),
                          0u);
        }
        COptions options;
        options.Defaults();
        options.LastUsedDatabasesList = {m_Archive};
        options.LastUsedDatabase = m_Archive;
        options.LastAccessDirectory = m_Sources.string();
        fs::create_directories(m_Folder.Path() / "config");
        options.Save((m_Folder.Path() / "config").string() + "/");
    }

    // Shown, placed, texts fitting, and a PNG.
    void Look(QWidget& window, const QWidget* owner, const std::string& name) {
        ProcessEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000);
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(window, owner))
            m_Problems.push_back(name + ": " + p);
        for (const auto& check : {TextsThatDoNotFit, ListTextsThatDoNotFit, ControlsThatOverlap})
            for (const std::string& p : check(window))
                m_Problems.push_back(name + ": " + p);
        if (SaveSnapshot(window.grab().toImage(), "smoke-casekeeper-" + name).empty())
            m_Problems.push_back(name + ": no snapshot written");
    }

    // The property grid draws its item names itself: each must show whole in the name column.
    void CheckGridNames(const Graphics::CPropertyGrid& grid, const std::string& name) {
        const QFontMetrics metrics(grid.Widget()->font());
        for (unsigned s = 0; s < static_cast<unsigned>(grid.GetNumSections()); ++s)
            if (const Graphics::CPropertyGrid::CSection* section = grid.FindSection(s))
                for (const Graphics::CPropertyGrid::CItem& item : section->m_items)
                    if (metrics.horizontalAdvance(QString::fromStdString(item.m_name)) >
                        grid.GetGutterWidth() - 1 - Graphics::CPropertyGrid::kNameLeft)
                        m_Problems.push_back(name + ": grid name \"" + item.m_name + "\" is cut short");
    }

    static inline std::string s_Skip;
    TestSupport::CTempFolder m_Folder{"casekeeper-smoke"};
    std::string m_Archive;
    fs::path m_Sources;
    std::vector<std::string> m_Problems;
};

TEST_F(CaseKeeperSmokeTest, MainWindowAndEveryDialogShowCentredWithTheirTextsInside) {
    QWidget* main = nullptr;
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDNO; });
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        if (auto* window = dynamic_cast<CPatientsListDlg*>(&dialog)) {
            main = window->Widget();
            ASSERT_TRUE(ProcessEventsUntil([&] { return window->List().GetItemCount() == 3; }, 5000));
            Look(*main, nullptr, "MainWindow");
            // The import dialog in folder mode, then the results of a folder without recordings.
            window->ClickButton(CPatientsListDlg::kImportRecordsId);
            // The job results of a real analysis run (no main program: every analysis fails).
            window->List().ClickItem(0);
            CScopedMenuAnswerer menu(ChooseMenuId(CPatientsListDlg::kMenuAnalyze));
            CScopedAnswerer yes([](const std::string&, const std::string&, unsigned) { return IDYES; });
            window->OnListRightClick(CPoint(10, 10));
            window->OnHeaderRightClick();
            window->OnSysCommand(CPatientsListDlg::kAboutCommand);
            window->ClickButton(CPatientsListDlg::kCloseId);
        } else if (auto* import = dynamic_cast<CMultiImportDialog*>(&dialog)) {
            Look(*import->Widget(), main, "ImportRecords");
            CheckGridNames(import->Grid(), "ImportRecords");
            import->ClickButton(IDCANCEL);
        } else if (auto* results = dynamic_cast<CReportDialog*>(&dialog)) {
            Look(*results->Widget(), main, "AnalysisResults");
            results->ClickButton(IDOK);
        } else if (auto* columns = dynamic_cast<CColumnsDialog*>(&dialog)) {
            Look(*columns->Widget(), main, "Columns");
            CheckGridNames(columns->Grid(), "Columns");
            columns->ClickButton(IDCANCEL);
        } else if (auto* about = dynamic_cast<Velt::PluginSystem::CAboutDlg*>(&dialog)) {
            Look(*about->Widget(), main, "About");
            about->ClickButton(IDOK);
        } else if (auto* progress = dynamic_cast<Graphics::CProgressDialog*>(&dialog)) {
            // The jobs end too soon to look at the progress window here; the dialog library's own smoke test does.
            EXPECT_TRUE(progress->WaitUntilEnded(20000));
        } else {
            ADD_FAILURE() << "unexpected dialog " << dialog.GetWindowText();
            dialog.ClickButton(IDCANCEL);
        }
    });
    CPatientsListApp app({"--configFolder", (m_Folder.Path() / "config").string()});
    app.Run([&](CPatientsListDlg& window) { window.SetMainProgram(m_Folder.Path() / "no-such-program"); });
    EXPECT_EQ(JoinLines(m_Problems), "");
}

} // namespace
} // namespace Velt::CaseKeeper::Test

// The program on a real X server (Xvfb, started by the test on a display of its own): the main window and every
// window reachable from the menus, with a recording open and without, show with a size inside the screen, centred
// on the window they belong to, with their texts inside their controls, and close from code; the progress window
// of a long analysis shows and its Stop button stops the analysis. Each window is written as a PNG into the build's
// snapshot folder (snapshots/smoke-<name>.png) for a person to look at. Skipped, saying why, without Xvfb.

#include "model/Holter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Wnd.h"
#include "tests/smoke/ProgramWindows.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::TestSupport;

namespace {

class SmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Skip = CProgramUnderTest::MissingPieces();
        if (!s_Skip.empty())
            return;
        s_Skip = StartQtOnXvfb();
    }

    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        m_Folder = fs::temp_directory_path() / ("quorvel-smoke-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        m_pProgram = std::make_unique<CProgramUnderTest>(m_Folder);
    }
    void TearDown() override {
        m_pProgram.reset();
        if (!m_Folder.empty())
            fs::remove_all(m_Folder);
    }

    // Placement, texts and a snapshot of a window (of each of its pages) while it shows.
    LookAt Look() {
        return [this](QWidget& window, QWidget& owner, const std::string& name) {
            for (const std::string& problem : PlacementProblems(window, &owner))
                m_Problems.push_back(name + ": " + problem);
            ForEachPage(window, [&](const std::string& page) {
                // The texts of the windows the program lays out itself (Qt's own choosers and boxes lay out theirs).
                if (Velt::Platform::CWnd::FromWidget(&window))
                    for (const std::string& problem : TextsThatDoNotFit(window))
                        m_Problems.push_back(name + page + ": " + problem);
                if (Velt::Platform::SaveSnapshot(window.grab().toImage(), "smoke-" + name + page).empty())
                    m_Problems.push_back(name + page + ": no snapshot written");
            });
        };
    }

    void OpenEveryEntry(ERecording recording) {
        for (const SWindowEntry& entry : ProgramWindows())
            if (entry.recording == recording)
                for (const std::string& problem : OpenEntry(*m_pProgram, entry, Look()))
                    m_Problems.push_back(std::string(entry.name) + ": " + problem);
    }

    static inline std::string s_Skip;
    fs::path m_Folder;
    std::unique_ptr<CProgramUnderTest> m_pProgram;
    std::vector<std::string> m_Problems;
};

TEST_F(SmokeTest, MainWindowFirstShowsCentredOnTheScreenWithEveryMenu) {
    QMainWindow& main = m_pProgram->MainWindow();
    Velt::Platform::ProcessEventsUntil([&] { return main.isVisible(); }, 5000);
    EXPECT_EQ(JoinLines(PlacementProblems(main, nullptr)), "");
    const QRect work = main.screen()->availableGeometry();
    EXPECT_GE(main.frameGeometry().width(), work.width() * 3 / 4);
    EXPECT_GE(main.frameGeometry().height(), work.height() * 3 / 4);
    // Every menu of the bar shows on it: none is hidden behind the bar's overflow button.
    QMenuBar* bar = main.menuBar();
    for (QAction* menu : bar->actions()) {
        const QRect place = bar->actionGeometry(menu);
        EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place)) << menu->text().toStdString();
    }
    if (const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"))) {
        EXPECT_FALSE(more->isVisible());
    }
    EXPECT_FALSE(Velt::Platform::SaveSnapshot(main.grab().toImage(), "smoke-MainWindow").empty());
}

TEST_F(SmokeTest, EveryWindowFromTheMenusShowsCentredOnItsOwnerWithoutARecording) {
    OpenEveryEntry(ERecording::None);
    EXPECT_EQ(JoinLines(m_Problems), "");
}

TEST_F(SmokeTest, EveryWindowFromTheMenusShowsCentredOnItsOwnerWithARecordingOpen) {
    m_pProgram->OpenRecording();
    EXPECT_FALSE(
        Velt::Platform::SaveSnapshot(m_pProgram->MainWindow().grab().toImage(), "smoke-MainWindowWithRecording")
            .empty());
    OpenEveryEntry(ERecording::Open);
    EXPECT_EQ(JoinLines(m_Problems), "");
}

TEST_F(SmokeTest, ProgressWindowShowsDuringTheMultidayAnalysisAndStopStopsIt) {
    m_pProgram->OpenRecording();
    const std::size_t annotations = m_pProgram->App().CurrentRecording()->GetAnnotationSet().Size();
    const SStoppedRun run = RunMultidayAndStop(*m_pProgram, Look(), true);
    EXPECT_EQ(JoinLines(run.problems), "");
    EXPECT_EQ(JoinLines(m_Problems), "");
    EXPECT_GE(run.secondsToStop, 0.0);
    // The analysis of a whole day takes far longer than this.
    EXPECT_LT(run.secondsToStop, 15.0);
    // A stopped run leaves the recording with the annotations it had.
    EXPECT_EQ(m_pProgram->App().CurrentRecording()->GetAnnotationSet().Size(), annotations);
}

} // namespace

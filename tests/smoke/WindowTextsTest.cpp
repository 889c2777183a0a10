// Every window the program lays out itself, reached from the menus with a recording open and without (and the
// progress window of a long analysis), in every language its texts come in: each static text, button, check box,
// radio button and group-box title is wide and tall enough for its text in its own font. Runs offscreen; the font
// metrics are those of the fonts this machine has.

#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"
#include "tests/smoke/ProgramWindows.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/WindowChecks.h"

#include <QDockWidget>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::TestSupport;

namespace {

class WindowTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Velt::Platform::EnsureApplication();
        if (const std::string missing = CProgramUnderTest::MissingPieces(); !missing.empty())
            GTEST_SKIP() << missing;
        m_Folder = fs::temp_directory_path() / ("quorvel-texts-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
    }
    void TearDown() override {
        if (!m_Folder.empty())
            fs::remove_all(m_Folder);
    }
    fs::path m_Folder;
};

TEST_F(WindowTextsTest, EveryTextFitsItsControlInEveryLanguage) {
    // Offscreen nobody could answer a dialog: each waits, shown, while the script looks at it and closes it.
    Velt::Platform::CScopedDialogAnswerer shown([](Velt::Platform::CDialog& dialog) { dialog.WaitUntilEnded(30000); });
    for (const SLanguage& language : ProgramLanguages()) {
        language.select();
        CProgramUnderTest program(m_Folder / language.name);
        std::vector<std::string> problems;
        const LookAt look = [&](QWidget& window, QWidget&, const std::string& name) {
            ForEachPage(window, [&](const std::string& page) {
                for (const auto& check : {TextsThatDoNotFit, ListTextsThatDoNotFit, ControlsThatOverlap})
                    for (const std::string& problem : check(window))
                        problems.push_back(std::string(language.name) + ", " + name + page + ": " + problem);
            });
        };
        for (const ERecording state : {ERecording::None, ERecording::Open}) {
            if (state == ERecording::Open)
                program.OpenRecording();
            for (const SWindowEntry& entry : ProgramWindows())
                if (entry.recording == state && entry.kind == EWindowKind::Dialog)
                    for (const std::string& problem : OpenEntry(program, entry, look))
                        problems.push_back(std::string(entry.name) + ": " + problem);
        }
        // Offscreen, the questions around the analysis are answered here; its progress window shows.
        Velt::Platform::CScopedAnswerer answers([](const std::string&, const std::string&, unsigned type) {
            return (type & Velt::Platform::MB_TYPEMASK) == Velt::Platform::MB_YESNO ? Velt::Platform::IDYES
                                                                                    : Velt::Platform::IDOK;
        });
        for (const std::string& problem : RunMultidayAndStop(program, look, false).problems)
            problems.push_back(problem);
        EXPECT_EQ(JoinLines(problems), "") << language.name;
    }
}

TEST_F(WindowTextsTest, EveryPageOfAnAnalysedRecordingFitsItsTextsAndNoControlLiesOverAnother) {
    // Two hours with atrial fibrillation and pauses, analysed by a batch run (typed beats, templates, episodes,
    // beat measures), its session beside it.
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 2 * 3600;
    options.mix.afEpisodesPerHour = 1;
    options.mix.pausesPerHour = 2;
    fs::create_directories(m_Folder / "batch");
    const fs::path recording = m_Folder / "analysed.ecg";
    Velt::TestSupport::CSyntheticHolter(options).WriteIshne(recording);
    const SProgramRun batch = RunProgram(
        fs::path(std::getenv("VELT_BIN_DIR")) / "Quorvel",
        {"--hide", "--input", recording.string(), "--analyzeBeat", "--analyzeRhythm", "--runQT", "--saveSession"},
        m_Folder / "batch", m_Folder / "batch");
    ASSERT_EQ(batch.exitCode, 1) << batch.out << batch.err;

    CProgramUnderTest program(m_Folder / "pages");
    program.OpenRecording(recording);
    // The size of the screens the program is used on (offscreen, the window may be larger than the screen); the
    // frame shows maximised on the small offscreen screen at first.
    program.MainWindow().showNormal();
    program.MainWindow().resize(1280, 1000);
    // The side pane as wide as a first start on such a screen makes it.
    for (QDockWidget* dock : program.MainWindow().findChildren<QDockWidget*>())
        program.MainWindow().resizeDocks({dock}, {300}, Qt::Horizontal);
    const auto pages = program.Pages();
    EXPECT_GE(pages.size(), 8u) << "the editor, the templates and the review pages";
    std::vector<std::string> problems;
    for (const auto& [title, page] : pages) {
        program.ShowPage(*page);
        for (const auto& check : {TextsThatDoNotFit, ListTextsThatDoNotFit, ControlsThatOverlap})
            for (const std::string& problem : check(*page))
                problems.push_back(title + " (" + std::to_string(page->width()) + " wide): " + problem);
    }
    EXPECT_EQ(JoinLines(problems), "") << "main window " << program.MainWindow().width();
}

} // namespace

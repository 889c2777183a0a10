// The Holter report's PDF as a person makes it from the window: File > Print Report, the PDF button, the paper and
// the file name; the pages are written behind the progress window, whose Stop ends the report before its last page
// and writes no file.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class ReportGuiTest : public CGuiTest {
protected:
    // Waits until a dialog has taken its place: shown, active, and where it was a moment before (the window manager
    // may still move a new window after it first shows).
    void WaitForSettledWindow(const std::string& title) {
        SRect last;
        WaitFor("\"" + title + "\" to settle", [&](const SProbe& p) {
            const SWindow* window = p.Window(title);
            if (!window || !window->active)
                return false;
            const bool same = window->rect.x == last.x && window->rect.y == last.y && window->rect.w == last.w &&
                              window->rect.h == last.h;
            last = window->rect;
            return same;
        });
    }
};

TEST_F(ReportGuiTest, ProgressWindowShowsThePagesAndStopWritesNoFile) {
    // A day and an hour of two leads, analysed day by day in a batch run: with full disclosure of both leads the
    // report has some fifty pages, long enough to be stopped.
    SSyntheticHolterOptions options;
    options.leads = 2;
    options.samplingRate = 128;
    options.durationSeconds = 25 * 3600;
    const fs::path recording = Folder() / "day.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    fs::create_directories(Folder() / "batch");
    const SProgramRun batch =
        RunProgram(fs::path(std::getenv("VELT_BIN_DIR")) / "Quorvel",
                   {"--hide", "--input", recording.string(), "--analyzeBeatLong", "--saveSession"}, Folder() / "batch",
                   Folder() / "batch");
    ASSERT_EQ(batch.exitCode, 1) << batch.out << batch.err;
    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    ChooseMenu({"File", "Print Report"});
    WaitForSettledWindow("Report Options");
    // Full disclosure of the leads the list offers first, then Save PDF: the paper, the file's name, and the
    // question about a report of that many pages.
    Click(WaitForWidget(SFind::Text("Print full disclosure").In("Report Options")));
    WaitFor("the full disclosure's leads", [&](const SProbe& p) {
        const SWidget* box = p.Find(SFind::Text("Print full disclosure").In("Report Options"));
        return box && box->checked;
    });
    Snapshot("report-dialog");
    // Save PDF is the picture button with that tooltip.
    Click(WaitForWidget(SFind::Id(6001).In("Report Options")));
    WaitForSettledWindow("Save PDF");
    PressButton("Save PDF", "OK");
    const fs::path pdf = Folder() / "stopped.pdf";
    ChooseFile(pdf, "pdf-chooser");
    // The question comes in a message box of its own.
    const SWidget yes = WaitForWidget(SFind::Text("Yes"));
    Snapshot("many-pages");
    Click(yes);
    const SProbe writing = WaitFor(
        "pages being written",
        [&](const SProbe& p) {
            const SWindow* progress = p.Window("Saving pdf report");
            if (!progress)
                return false;
            for (const SWidget& w : progress->widgets)
                if (w.text.find("Printing page") != std::string::npos &&
                    w.text.find("Printing page 1 ") == std::string::npos)
                    return true;
            return false;
        },
        60000);
    Snapshot("progress");
    PressButton("Saving pdf report", "Stop");
    WaitFor(
        "the progress window to close", [&](const SProbe& p) { return !p.Window("Saving pdf report"); }, 30000);
    Snapshot("stopped");
    EXPECT_FALSE(fs::exists(pdf)) << "a stopped report wrote its file";
    // Nothing of the stopped report is left beside it.
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename().string().find("stopped.pdf"), std::string::npos) << entry.path();
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace

// The Holter report's PDF as a person makes it from the window: File > Print Report, the PDF button, the paper and
// the file name; the pages are written behind the progress window, whose Stop ends the report before its last page
// and writes no file.

#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The automatic strips a report names: "<title>: starting at <time> (<n> sec)", one line each.
std::vector<std::string> StripLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("): starting at ") != std::string::npos)
            lines.push_back(line.substr(line.find_first_not_of(' ')));
    return lines;
}

// The automatic strips of the report are those of the recording as the reviewer left it: after every ventricular
// template was relabelled paced, no strip of a ventricular run, beat or template is printed, and the confirmed record
// prints the same pages again, also after it was saved and opened anew.
TEST_F(ReportGuiTest, AutomaticStripsFollowTheReviewAndAConfirmedRecordPrintsTheSameReport) {
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    SSyntheticHolterOptions options;
    options.durationSeconds = 2 * 3600;
    options.mix = SEventMix::None();
    options.mix.vpbPerHour = 40;
    options.mix.coupletsPerHour = 4;
    options.mix.ventricularRunsPerHour = 3;
    options.mix.pausesPerHour = 2;
    const CSyntheticHolter holter(options);
    ASSERT_FALSE(holter.Truth().EpisodesOf(EEpisodeKind::VentricularRun).empty());
    ASSERT_FALSE(holter.Truth().EpisodesOf(EEpisodeKind::Pause).empty());
    const fs::path recording = Folder() / "reviewed.ecg";
    holter.WriteIshne(recording);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());

    // The report written to a PDF from the window; its text.
    int printed = 0;
    const auto print = [&](const std::string& step) {
        const fs::path pdf = Folder() / ("report-" + std::to_string(++printed) + ".pdf");
        ChooseMenu({"File", "Print Report"});
        // A recording edited since its rhythm analysis may be offered a new one first: the review stands as it is.
        const SProbe asked = WaitFor("the report's dialog or a question", [](const SProbe& p) {
            return p.Window("Report Options") || p.Find(SFind::Text("No").In("Qenda"));
        });
        if (!asked.Window("Report Options"))
            PressButton("Qenda", "No");
        WaitForSettledWindow("Report Options");
        Click(WaitForWidget(SFind::Id(6001).In("Report Options")));
        WaitForSettledWindow("Save PDF");
        PressButton("Save PDF", "OK");
        ChooseFile(pdf);
        // Written once its worker has ended and its progress window, which holds the menus, has closed.
        WaitFor(
            "the PDF " + pdf.filename().string(), [&](const SProbe& p) { return fs::exists(pdf) && !p.Busy(); },
            180000);
        Snapshot(step);
        return std::make_pair(Velt::Testing::PdfPageCount(pdf.string()), Velt::Testing::PdfText(pdf.string()));
    };

    StartProgramOn(recording);
    ShowTab("Templates");
    // The ventricular templates in the page.
    Click(WaitForWidget(SFind::Text("V").In("Qenda")));
    const SProbe shown = WaitFor("the ventricular templates", [](const SProbe& p) {
        const SWidget* grid = p.Find(SFind::Wnd("CScrollViewTemplatesType"));
        return grid && !grid->State("cell0").empty() && grid->State("header").find("Templates V") == 0;
    });
    Snapshot("ventricular-templates");
    const SWidget grid = *shown.Find(SFind::Wnd("CScrollViewTemplatesType"));
    // Each ventricular template relabelled paced, the largest first, until none is left.
    for (int relabelled = 0; relabelled < 12; ++relabelled) {
        const SProbe now = Probe();
        const SWidget* cells = now.Find(SFind::Wnd("CScrollViewTemplatesType"));
        if (!cells || cells->State("cell0").empty() || cells->State("header").find("Templates V") != 0)
            break;
        int x = 0, y = 0, w = 0, h = 0;
        std::sscanf(cells->State("cell0").c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
        const long ventricular = now.Count("annotations.AT_BEAT_PVC");
        RightClick({grid.rect.x + x + w / 2, grid.rect.y + y + h / 2});
        const SWindow menu = WaitForPopup();
        const SItem* relabel = menu.Item("Relabel Beats As");
        ASSERT_NE(relabel, nullptr);
        Click(*relabel);
        const SWindow types = WaitForPopup();
        const SItem* paced = types.Item("P: Paced");
        ASSERT_NE(paced, nullptr);
        Click(*paced);
        WaitForNoPopup();
        WaitFor("the template's beats paced",
                [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_PVC") < ventricular; });
    }
    Snapshot("relabelled");
    const SProbe relabelled = Probe();
    EXPECT_EQ(relabelled.Count("annotations.AT_BEAT_PVC"), 0);
    EXPECT_GT(relabelled.Count("annotations.AT_BEAT_PACE"), 0);

    const auto [pages, text] = print("printed");
    const std::vector<std::string> strips = StripLines(text);
    EXPECT_NE(text.find("Automatic Strips"), std::string::npos) << text;
    bool pause = false;
    for (const std::string& strip : strips) {
        EXPECT_TRUE(strip.find("Ventricular") == std::string::npos) << "a strip of beats relabelled paced: " << strip;
        pause = pause || strip.find("Pause (Longest)") == 0;
    }
    EXPECT_TRUE(pause) << text;

    ChooseMenu({"File", "Save Session"});
    ChooseMenu({"File", "Confirm Record"});
    WaitForWidget(SFind::Text("OK"));
    Key("Return");
    WaitFor("the confirmed title", [](const SProbe& p) {
        const SWindow* main = p.Window("Qenda");
        return main && main->title.find("CONFIRMED RECORD") != std::string::npos;
    });
    const auto [pagesConfirmed, textConfirmed] = print("confirmed");
    EXPECT_EQ(pagesConfirmed, pages);
    EXPECT_EQ(StripLines(textConfirmed), strips);
    const auto [pagesAgain, textAgain] = print("confirmed-again");
    EXPECT_EQ(pagesAgain, pagesConfirmed);
    EXPECT_EQ(textAgain, textConfirmed);
    EXPECT_EQ(QuitProgram(), 0);

    StartProgramOn(recording);
    WaitFor("the confirmed record", [](const SProbe& p) {
        const SWindow* main = p.Window("Qenda");
        return main && main->title.find("CONFIRMED RECORD") != std::string::npos;
    });
    const auto [pagesReopened, textReopened] = print("reopened");
    EXPECT_EQ(pagesReopened, pagesConfirmed);
    EXPECT_EQ(textReopened, textConfirmed);
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace

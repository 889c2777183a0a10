// Runs the built Quorvel as a child process: the long analysis of a generated day-long recording followed by the
// batch report, whose PDF is checked against figures this test reads from the session the same run saved.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;

using SRun = Velt::TestSupport::SProgramRun;

class ReportMakerProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("reportmaker-program", {"ReportMaker.so", "ScanEngine.so"}); }

    // A day and ten minutes of one lead at 128 Hz with the usual mix of events: the shortest recording the long
    // analysis takes.
    fs::path WriteRecording() {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.leads = 1;
        options.samplingRate = 128;
        options.durationSeconds = 86400 + 600;
        options.seed = 3;
        const fs::path path = m_Folder / "recording.ecg";
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(path);
        return path;
    }

    fs::path WriteSettings(const std::string& text) {
        const fs::path path = m_Folder / "settings.ini";
        std::ofstream(path) << text;
        return path;
    }
};

std::string Seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

TEST_F(ReportMakerProgramTest, HelpListsTheReportOptions) {
    const SRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("Report options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--printReport"), std::string::npos);
    EXPECT_NE(run.out.find("--ReportSetting"), std::string::npos);
}

TEST_F(ReportMakerProgramTest, AnalysedRecordingIsPrintedAsPdfWithItsStatistics) {
    if (!Velt::Testing::HaveTool("pdfinfo") || !Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
    const fs::path input = WriteRecording();
    // The editor's strip pages are left out here: the editor's own program test prints them.
    const fs::path settings = WriteSettings(
        "[Options]\nPageSizeA4=0\nAfibList=1\nPauseList=1\nStrip Editor=0\n[Params]\nCenterID=Night ward\n");
    const fs::path pdf = m_Folder / "out" / "report.pdf";
    fs::create_directories(pdf.parent_path());
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--printReport", pdf.string(),
                          "--ReportSetting", settings.string(), "--saveSession"});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const auto analysed = run.out.find("Analysis done\n");
    const auto printing = run.out.find("Printing report....\n");
    const auto printed = run.out.find("Report printed\n");
    ASSERT_NE(printed, std::string::npos) << run.out;
    EXPECT_LT(analysed, printing);
    EXPECT_LT(printing, printed);
    // Only the finished file is in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(pdf.parent_path()), fs::directory_iterator()), 1);

    // What the analysis saved: fibrillation episodes and pauses with their lengths.
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    int fibrillations = 0, pauses = 0;
    double longestPause = 0;
    for (const auto& item : session.m_Rhythms.items) {
        const ANNOTATION_TYPE type = Velt::Session::RhythmCodeToType(item.code);
        fibrillations += type == AT_AFIB;
        if (type == AT_PAUSE) {
            ++pauses;
            longestPause = std::max(longestPause, (item.end - item.start) / 128.0);
        }
    }
    ASSERT_GT(fibrillations, 0);
    ASSERT_GT(pauses, 0);
    ASSERT_GT(session.m_RR.items.size(), 90000u);

    // Summary, plots, one page of lists and the table page's daily table, on Letter paper.
    EXPECT_EQ(Velt::Testing::PdfPageCount(pdf.string()), 4);
    EXPECT_EQ(Velt::Testing::PdfPageSize(pdf.string()), "612 x 792");
    const std::string text = Velt::Testing::PdfText(pdf.string());
    EXPECT_NE(text.find("Night ward"), std::string::npos) << text;
    EXPECT_NE(text.find("Atrial Fibrillation: " + std::to_string(fibrillations) + ","), std::string::npos) << text;
    EXPECT_NE(text.find("Pauses: " + std::to_string(pauses) + ", Longest (" + Seconds(longestPause) + "s)"),
              std::string::npos)
        << text;
    EXPECT_EQ(Velt::Testing::Occurrences(text, "Start Time:"), fibrillations + pauses) << text;
    EXPECT_NE(text.find("HR (bpm)"), std::string::npos) << text;
    EXPECT_NE(text.find("Beats and Rhythm Table"), std::string::npos) << text;
    if (Velt::Testing::HaveTool("qpdf")) {
        int status = -1;
        Velt::Testing::CommandOutput("qpdf --check '" + pdf.string() + "'", &status);
        EXPECT_EQ(status, 0);
    } else {
        std::printf("qpdf is not installed: the structural check of the PDF is skipped\n");
    }
}

TEST_F(ReportMakerProgramTest, ReportWithoutUsableSettingsIsAnErrorAndWritesNothing) {
    const fs::path input = WriteRecording();
    const fs::path pdf = m_Folder / "report.pdf";
    const fs::path malformed = WriteSettings("[Options]\nRRWindow=many\n");
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--ReportSetting", malformed.string()}}) {
        std::vector<std::string> arguments{"--hide", "--input", input.string(), "--printReport", pdf.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const SRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
        EXPECT_NE(run.out.find("'ReportSetting' not set or not correctly formatted. Report cannot be printed.\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("Report printed"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(pdf));
    }
    // A recording without any analysis has nothing to print.
    const fs::path settings = WriteSettings("[Options]\nAfibList=1\n");
    const SRun run =
        Run({"--hide", "--input", input.string(), "--printReport", pdf.string(), "--ReportSetting", settings.string()});
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    EXPECT_NE(run.out.find("No data available for printing.\nReport cannot be created!\n"), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(pdf));
}

// Runs the built Quorvel as a child process on the 25-hour sample: the long analysis, then the batch report. The
// editor page chooses its automatic strips from the episodes the analysis found and the report prints them: the
// PDF's words name each strip with its start time, which must fall on an episode of the sample's truth.

#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using Velt::TestSupport::EEpisodeKind;
using Velt::TestSupport::SEpisode;

namespace {

constexpr int kExitDone = 1;
constexpr int kRate = 200;

class StripEditorReportProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("stripeditor-report",
                     {"StripEditor.so", "ReportMaker.so", "ScanEngine.so", "Plugins/IshneReader.so"});
    }
};

struct SPrintedStrip {
    std::string title;
    double seconds = 0; // from the recording's start
    int length = 0;
};

// The automatic strips the report's words name: "<type> (<choice>): starting at <date time> (<n> sec)".
std::vector<SPrintedStrip> PrintedStrips(const std::string& text) {
    std::vector<SPrintedStrip> strips;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("): starting at ");
        if (at == std::string::npos)
            continue;
        int day = 0, hour = 0, minute = 0, second = 0, length = 0;
        char month[4] = {};
        if (std::sscanf(line.c_str() + at + 15, "%2d-%3c-2024 %2d:%2d:%2d (%d sec)", &day, month, &hour, &minute,
                        &second, &length) != 6)
            continue;
        EXPECT_EQ(std::string(month), "Jan") << line;
        SPrintedStrip strip;
        strip.title = line.substr(line.find_first_not_of(' '), at + 1 - line.find_first_not_of(' '));
        // The sample starts on 15 January at 08:00.
        strip.seconds = (day - 15) * 86400.0 + hour * 3600 + minute * 60 + second - 8 * 3600;
        strip.length = length;
        strips.push_back(strip);
    }
    return strips;
}

// The strip [start, start + length] overlaps an episode of the kind.
bool OnEpisode(const SPrintedStrip& strip, const std::vector<SEpisode>& episodes) {
    for (const SEpisode& e : episodes)
        if (strip.seconds <= double(e.end) / kRate + 1 && strip.seconds + strip.length >= double(e.start) / kRate - 1)
            return true;
    return false;
}

} // namespace

TEST_F(StripEditorReportProgramTest, AutomaticStripsOfTheAnalysedEpisodesArePrinted) {
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    // The demo's sample: a day and an hour, three leads at 200 Hz, seed 1.
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 25 * 3600;
    const Velt::TestSupport::CSyntheticHolter holter(options);
    const fs::path input = m_Folder / "sample.ecg";
    holter.WriteIshne(input);
    const fs::path settings = m_Folder / "settings.ini";
    std::ofstream(settings) << "[Options]\nPageSizeA4=1\n";
    const fs::path pdf = m_Folder / "report.pdf";

    const Velt::TestSupport::SProgramRun run =
        Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--printReport", pdf.string(), "--ReportSetting",
             settings.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    ASSERT_NE(run.out.find("Report printed\n"), std::string::npos) << run.out;

    const std::string text = Velt::Testing::PdfText(pdf.string());
    EXPECT_NE(text.find("Automatic Strips"), std::string::npos) << text;
    const std::vector<SPrintedStrip> strips = PrintedStrips(text);
    ASSERT_FALSE(strips.empty()) << text;
    std::map<std::string, int> titles;
    for (const SPrintedStrip& strip : strips) {
        ++titles[strip.title];
        SCOPED_TRACE(strip.title + " at " + std::to_string(strip.seconds) + " s");
        if (strip.title == "Atrial Fibrillation (Longest)") {
            EXPECT_TRUE(OnEpisode(strip, holter.Truth().EpisodesOf(EEpisodeKind::AtrialFibrillation)));
            // The longest episode of minutes prints 42 s of it as a miniature.
            EXPECT_EQ(strip.length, 42);
        } else if (strip.title == "Pause (Longest)") {
            EXPECT_TRUE(OnEpisode(strip, holter.Truth().EpisodesOf(EEpisodeKind::Pause)));
            EXPECT_EQ(strip.length, 7);
        } else if (strip.title == "Ventricular Tachycardia (Fastest)") {
            EXPECT_TRUE(OnEpisode(strip, holter.Truth().EpisodesOf(EEpisodeKind::VentricularRun)));
        }
    }
    // The sample holds fibrillation and pauses; each type gives one strip.
    ASSERT_FALSE(holter.Truth().EpisodesOf(EEpisodeKind::AtrialFibrillation).empty());
    ASSERT_FALSE(holter.Truth().EpisodesOf(EEpisodeKind::Pause).empty());
    EXPECT_EQ(titles["Atrial Fibrillation (Longest)"], 1) << text;
    EXPECT_EQ(titles["Pause (Longest)"], 1) << text;
    if (Velt::Testing::HaveTool("pdfimages")) {
        // Every page of the report is an image, the strip pages among them.
        const std::string images = Velt::Testing::CommandOutput("pdfimages -list '" + pdf.string() + "'");
        EXPECT_GE(Velt::Testing::Occurrences(images, "image"), Velt::Testing::PdfPageCount(pdf.string()));
    }
}

// The ST part of the beat measures through the program's command line: with the ST module beside it, --runQT on a
// recording whose fifth and sixth minute carry an ST elevation measures ST values, which the measures export writes
// and the printed report shows on its ST pages.

#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;

namespace {

constexpr int kExitDone = 1;

class BriselProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("brisel-program",
                     {"Brisel.so", "BeatByBeat.so", "MeasureGrid.so", "ReportMaker.so", "Plugins/IshneReader.so"});
        if (IsSkipped())
            return;
        if (!Velt::Testing::HaveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    }
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(BriselProgramTest, RunQTMeasuresSTWhichTheExportAndTheReportShow) {
    const fs::path input = m_Folder / "st.ecg";
    TS::CSyntheticBeatRecording(TS::STShiftedBeatOptions(), 600).WriteIshne(input);
    const fs::path csv = m_Folder / "csv";
    fs::create_directories(csv);
    const fs::path pdf = m_Folder / "report.pdf";
    const fs::path settings = m_Folder / "report.ini";
    std::ofstream(settings, std::ios::binary) << "[Options]\nPageSizeA4=1\n";
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--runQT", "--exportQTMeasures", csv.string(),
                                     "--printReport", pdf.string(), "--ReportSetting", settings.string()});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("QT analysis done\n"), std::string::npos) << run.out << run.err;

    // One family per 30 s: the ST level of each lead is the elevation where the minutes carry it, and the baseline
    // elsewhere.
    std::istringstream table(ReadText(csv / "st.ecg_Time bin_Measures.csv"));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsOfLine(line);
        for (std::string cell; std::getline(cellsOfLine, cell, ';');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 21u) << "a heading and twenty families";
    int shifted = 0;
    for (const char* heading : {"ST Elev. Qon+100 (I)", "ST Elev. Qon+100 (II)"}) {
        const auto column = std::find(rows[0].begin(), rows[0].end(), heading) - rows[0].begin();
        ASSERT_LT(std::size_t(column), rows[0].size()) << heading;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            ASSERT_GT(rows[i].size(), std::size_t(column));
            const std::string& bin = rows[i][1]; // "08:04:00 - 08:04:30"
            const bool inShift = bin >= "08:04:00" && bin < "08:06:00";
            const double value = std::stod(rows[i][std::size_t(column)]); // a number: "-" would throw
            if (inShift) {
                EXPECT_NEAR(value, 200, 20) << heading << " " << bin;
                ++shifted;
            } else {
                EXPECT_NEAR(value, 0, 20) << heading << " " << bin;
            }
        }
    }
    EXPECT_EQ(shifted, 8);

    // The summary's ST table, the ST plot and the episode table.
    const std::string text = Velt::Testing::PdfText(pdf.string());
    for (const char* line : {"Max ST Elevation (uV): 200 200", "Max ST Episode: 2' 2'", "ST Plot",
                             "ST segment amplitude (uV)", "Episodes of ST Displacement",
                             "15-Jan-2024 08:04:00 00:02:00 200 I 60", "15-Jan-2024 08:04:00 00:02:00 200 II 60"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A recording that is not a whole number of 30-s bins long has a last family whose bin reaches past its end. ST
// elevated from the first beat to the last: each lead's episode runs from the recording's start to its end, the saved
// session says so, and opening the recording again loads that session (the run is done, the episodes kept). The case
// past a day has one lead at a lower rate and RR intervals that vary (a day of equal intervals has an RR extreme at
// every beat, which takes the opening minutes), so that the sanitizers' build measures it in time.
TEST_F(BriselProgramTest, STEpisodesEndWithTheRecordingAndTheSessionOpensAgain) {
    namespace AS = Velt::AnnotationSpecification;
    struct SCase {
        const char* name;
        double seconds;
        int leads, rate;
        double rrJitterMs;
    };
    const SCase cases[] = {{"10 s", 10, 3, 250, 0},
                           {"50 s", 50, 3, 250, 0},
                           {"60 s", 60, 3, 250, 0},
                           {"25 h 10 s", 25 * 3600 + 10, 1, 128, 40}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TS::SSyntheticBeatOptions options = TS::STShiftedBeatOptions();
        options.leads = c.leads;
        options.sampleRate = c.rate;
        options.rrJitterMs = c.rrJitterMs;
        options.stShiftFromSeconds = 0;
        options.stShiftToSeconds = c.seconds + 1;
        const fs::path input = m_Folder / "st.ecg", session = m_Folder / "st.ovra";
        fs::remove(session);
        TS::CSyntheticBeatRecording(options, c.seconds).WriteIshne(input);
        const double samples = c.seconds * options.sampleRate;
        const auto episodes = [&] {
            Velt::Session::SessionRecord record;
            EXPECT_TRUE(record.ReadFromFile(session.string()));
            std::vector<std::pair<double, double>> found;
            for (const auto& item : record.m_Rhythms.items)
                if (Velt::Session::RhythmCodeToType(item.code) == AS::AT_ST_ELEVATION)
                    found.emplace_back(item.start, item.end);
            return found;
        };
        const TS::SProgramRun measured = Run({"--hide", "--input", input.string(), "--runQT", "--saveSession"});
        ASSERT_EQ(measured.exitCode, kExitDone) << measured.out << measured.err;
        const std::vector<std::pair<double, double>> saved = episodes();
        ASSERT_FALSE(saved.empty());
        for (const auto& [start, end] : saved) {
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, samples);
        }

        const TS::SProgramRun opened = Run({"--hide", "--input", input.string(), "--saveSession"});
        ASSERT_EQ(opened.exitCode, kExitDone) << opened.out << opened.err;
        EXPECT_EQ(opened.err.find("Problem reading session file"), std::string::npos) << opened.err;
        EXPECT_EQ(episodes(), saved);
    }
}

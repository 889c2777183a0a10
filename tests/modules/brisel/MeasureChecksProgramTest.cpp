// Which beats may carry the beat measures, through the program's command line: the whole analysis (beats, rhythm,
// beat measures) of generated recordings, then the measures export, the table export and the printed report, each
// checked against the generator's truth. The truth has no ST change, a QTc of 400 ms on every sinus beat, a P wave
// before every sinus beat and none in atrial fibrillation.

#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;

namespace {

constexpr int kExitDone = 1;
constexpr double kBinSeconds = 30;
constexpr int kRate = 200;
// The ST episode threshold as the options come: a value within it opens no episode.
constexpr double kSTThreshold = 100;

using Row = std::map<std::string, std::string>;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CSV of ";"-ended cells with a heading line, as rows of heading to cell.
std::vector<Row> ReadTable(const fs::path& path) {
    std::istringstream text(ReadText(path));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsOfLine(line);
        for (std::string cell; std::getline(cellsOfLine, cell, ';');)
            cells.push_back(cell);
        lines.push_back(cells);
    }
    std::vector<Row> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Row row;
        for (std::size_t c = 0; c < lines[0].size() && c < lines[i].size(); ++c)
            row[lines[0][c]] = lines[i][c];
        rows.push_back(row);
    }
    return rows;
}

// The cells of a row whose heading starts with a measure's label and a lead in brackets ("PR (II)").
std::vector<std::string> LeadCells(const Row& row, const std::string& label) {
    std::vector<std::string> cells;
    for (const auto& [heading, cell] : row)
        if (heading.rfind(label + " (", 0) == 0)
            cells.push_back(cell);
    return cells;
}

// Seconds from the recording's start (08:00:00) to the start of a family's bin ("08:04:00 - 08:04:30").
double BinStart(const Row& row) {
    const std::string& bin = row.at("Bin");
    return (std::stoi(bin.substr(0, 2)) - 8) * 3600.0 + std::stoi(bin.substr(3, 2)) * 60.0 +
           std::stoi(bin.substr(6, 2));
}

// The part of a family's bin that the truth's episodes of a kind cover (those of every lead, or of one lead).
double TruthCover(const TS::SHolterTruth& truth, TS::EEpisodeKind kind, double binStart, int lead = TS::kAllLeads) {
    double covered = 0;
    for (const TS::SEpisode& episode : truth.EpisodesOf(kind)) {
        if (lead != TS::kAllLeads && episode.lead != lead)
            continue;
        const double from = std::max(binStart, double(episode.start) / kRate);
        const double to = std::min(binStart + kBinSeconds, double(episode.end + 1) / kRate);
        covered += std::max(0.0, to - from);
    }
    return covered / kBinSeconds;
}

class MeasureChecksProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("measure-checks",
                     {"Brisel.so", "BeatByBeat.so", "MeasureGrid.so", "ReportMaker.so", "ReviewTable.so",
                      "QuickScan.so", "RhythmClassifier.so", "Plugins/IshneReader.so"});
        if (IsSkipped())
            return;
        if (!Velt::Testing::HaveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    }

    static TS::SSyntheticHolterOptions Options(double seconds, std::uint64_t seed) {
        TS::SSyntheticHolterOptions options;
        options.leads = 3;
        options.samplingRate = kRate;
        options.durationSeconds = seconds;
        options.seed = seed;
        options.mix = TS::SEventMix::None();
        return options;
    }

    struct SResult {
        std::vector<Row> families; // the measures export, one row per family
        std::vector<Row> table;    // the table export
        std::string report;        // the printed report's text
    };

    // Analyses the recording from its beats (with pace detection on) and, with rhythm, its rhythm to its beat
    // measures, and exports and prints.
    SResult Analyse(const std::string& name, const TS::CSyntheticHolter& holter, bool rhythm = true) {
        const fs::path input = m_Folder / (name + ".ecg");
        holter.WriteIshne(input);
        const fs::path csv = m_Folder / "csv";
        fs::create_directories(csv);
        const fs::path pace = m_Folder / "pace.ini";
        std::ofstream(pace, std::ios::binary) << "[BeatDetection]\nDoPaceDetection=1\n";
        const fs::path report = m_Folder / "report.ini";
        std::ofstream(report, std::ios::binary) << "[Options]\nPageSizeA4=1\n";
        std::vector<std::string> arguments{"--hide",      "--input",      input.string(), "--BeatSettingLong",
                                           pace.string(), "--analyzeBeat"};
        if (rhythm)
            arguments.push_back("--analyzeRhythm");
        arguments.insert(arguments.end(), {"--runQT", "--saveSession", "--exportQTMeasures", csv.string(),
                                           "--exportTable", (m_Folder / "table.csv").string(), "--printReport",
                                           (m_Folder / "report.pdf").string(), "--ReportSetting", report.string()});
        const TS::SProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
        SResult result;
        result.families = ReadTable(csv / (name + ".ecg_Time bin_Measures.csv"));
        result.table = ReadTable(m_Folder / "table.csv");
        result.report = Velt::Testing::PdfText((m_Folder / "report.pdf").string());
        EXPECT_FALSE(result.families.empty()) << run.out << run.err;
        EXPECT_FALSE(result.table.empty()) << run.out << run.err;
        return result;
    }
};

} // namespace

// Paced stretches, atrial fibrillation, muscle noise and leads that go flat on a recording without any ST change: no
// ST episode, no ST value from a bin of paced beats, of atrial fibrillation or on a lead flat for most of it, and
// every ST value within the episode threshold.
TEST_F(MeasureChecksProgramTest, STComesOnlyFromNormalBeatsOutsideNoise) {
    TS::SSyntheticHolterOptions options = Options(3600, 3);
    options.mix.pacedEpisodesPerHour = 4;
    options.mix.afEpisodesPerHour = 2;
    options.mix.muscleNoisePerHour = 20;
    options.mix.leadOffPerHour = 8;
    const TS::CSyntheticHolter holter(options);
    ASSERT_FALSE(holter.Truth().EpisodesOf(TS::EEpisodeKind::Paced).empty());
    ASSERT_FALSE(holter.Truth().EpisodesOf(TS::EEpisodeKind::AtrialFibrillation).empty());
    const SResult result = Analyse("st", holter);

    int sinus = 0, paced = 0, atrial = 0, flat = 0;
    for (const Row& family : result.families) {
        const double start = BinStart(family);
        const double pacedCover = TruthCover(holter.Truth(), TS::EEpisodeKind::Paced, start);
        const double atrialCover = TruthCover(holter.Truth(), TS::EEpisodeKind::AtrialFibrillation, start);
        const bool clean = pacedCover + atrialCover + TruthCover(holter.Truth(), TS::EEpisodeKind::MuscleNoise, start) +
                               TruthCover(holter.Truth(), TS::EEpisodeKind::LeadOff, start) ==
                           0;
        paced += pacedCover > 0.5 ? 1 : 0;
        atrial += atrialCover > 0.5 ? 1 : 0;
        sinus += clean ? 1 : 0;
        // The options measure the first two leads.
        for (int lead = 0; lead < 2; ++lead) {
            const std::string& cell = family.at(lead == 0 ? "ST Elev. Qon+100 (II)" : "ST Elev. Qon+100 (V1)");
            if (TruthCover(holter.Truth(), TS::EEpisodeKind::LeadOff, start, lead) > 0.5) {
                EXPECT_EQ(cell, "") << family.at("Bin") << ": ST on a flat lead";
                ++flat;
            }
            if (clean) {
                EXPECT_NE(cell, "") << family.at("Bin") << ": a bin of sinus beats keeps its ST";
            }
            if (cell.empty())
                continue;
            EXPECT_LE(pacedCover, 0.5) << family.at("Bin") << ": ST " << cell << " from paced beats";
            EXPECT_LE(atrialCover, 0.5) << family.at("Bin") << ": ST " << cell << " in atrial fibrillation";
            EXPECT_LE(std::fabs(std::stod(cell)), kSTThreshold) << family.at("Bin");
        }
    }
    EXPECT_GT(paced, 5);
    EXPECT_GT(atrial, 5);
    EXPECT_GT(sinus, 20);
    EXPECT_GT(flat, 0);
    // The table's ST extremes, and the report: no ST episode, so no ST pages and no maximum ST in the summary.
    for (const char* column : {"ST Ele max", "ST Ele min"})
        for (const Row& row : result.table)
            if (row.at(column) != "-") {
                EXPECT_LE(std::fabs(std::stod(row.at(column))), kSTThreshold) << column << " " << row.at("Time");
            }
    for (const char* text : {"Episodes of ST Displacement", "Max ST Depression", "Max ST Elevation"})
        EXPECT_EQ(result.report.find(text), std::string::npos) << text;
}

// Strong muscle noise: the bins it mostly covers carry no QT, the others take theirs from the beats outside it, so
// no QT or QTcB extreme of the table lies beyond the truth's (QTc 400 ms, QT 400 ms x the square root of RR, measured
// from the QRS onset some 35 ms before the R peak) by more than 60 ms.
TEST_F(MeasureChecksProgramTest, NoisyBinsDoNotSetTheQTExtremes) {
    TS::SSyntheticHolterOptions options = Options(1800, 5);
    options.mix.muscleNoisePerHour = 60;
    options.muscleNoiseMicrovolts = 300;
    const TS::CSyntheticHolter holter(options);
    double longestRR = 0;
    const std::vector<TS::SBeat>& beats = holter.Truth().beats;
    for (std::size_t i = 1; i < beats.size(); ++i)
        longestRR = std::max(longestRR, double(beats[i].sample - beats[i - 1].sample) / kRate);
    const double truthQT = 400 * std::sqrt(longestRR) + 35;
    const double truthQTcB = 400 + 35 / std::sqrt(longestRR);
    const SResult result = Analyse("noise", holter);

    int mostlyNoise = 0;
    for (const Row& family : result.families) {
        if (TruthCover(holter.Truth(), TS::EEpisodeKind::MuscleNoise, BinStart(family)) > 0.8)
            ++mostlyNoise;
        for (const std::string& cell : LeadCells(family, "QTcB"))
            if (!cell.empty()) {
                EXPECT_LE(std::stod(cell), truthQTcB + 60) << family.at("Bin");
            }
    }
    EXPECT_EQ(mostlyNoise, 0) << "a bin almost wholly in noise has no family";
    ASSERT_FALSE(result.table.empty());
    const Row& whole = result.table.front();
    EXPECT_LE(std::stod(whole.at("QT max")), truthQT + 60) << "QT max " << whole.at("QT max");
    EXPECT_LE(std::stod(whole.at("QTcB max")), truthQTcB + 60) << "QTcB max " << whole.at("QTcB max");
    EXPECT_GE(std::stod(whole.at("QTcB min")), 400 - 60);
}

// A minute of atrial fibrillation without an AF episode (as a short record has, here without the rhythm analysis)
// has no P onset, P end, PR or P duration, from the irregular intervals of its beats alone; a minute of sinus rhythm
// keeps them, where the truth's P wave is.
TEST_F(MeasureChecksProgramTest, PWavesAreWithheldInIrregularRhythm) {
    for (const bool fibrillation : {true, false}) {
        SCOPED_TRACE(fibrillation ? "atrial fibrillation" : "sinus rhythm");
        TS::SSyntheticHolterOptions options = Options(60, 7);
        options.afThroughout = fibrillation;
        const TS::CSyntheticHolter holter(options);
        ASSERT_EQ(holter.Truth().CountBeats(TS::EBeatType::AfConducted) > 0, fibrillation);
        const SResult result = Analyse(fibrillation ? "af" : "sinus", holter, false);
        ASSERT_EQ(result.families.size(), 2u);
        for (const Row& family : result.families) {
            if (fibrillation) {
                for (const char* label : {"PR", "Pdur"})
                    for (const std::string& cell : LeadCells(family, label))
                        EXPECT_EQ(cell, "") << family.at("Bin") << " " << label;
            } else {
                // The sinus P wave is largest in II.
                const double pr = std::stod(family.at("PR (II)")); // a number: "" would throw
                EXPECT_GT(pr, 120) << family.at("Bin");
                EXPECT_LT(pr, 260) << family.at("Bin");
            }
        }
        const Row& whole = result.table.front();
        EXPECT_EQ(whole.at("PR max") == "-", fibrillation) << whole.at("PR max");
        EXPECT_EQ(whole.at("Pdur max") == "-", fibrillation) << whole.at("Pdur max");
    }
}

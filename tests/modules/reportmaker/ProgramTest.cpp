// Runs the built Quorvel as a child process: the long analysis of a generated day-long recording followed by the
// batch report, whose PDF is checked against figures this test reads from the session the same run saved.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/BeatList.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TruthFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;

using SRun = Velt::TestSupport::SProgramRun;
namespace TS = Velt::TestSupport;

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

    // Skips the test unless the report's text can be read and the rhythm analysis is built.
    void RequireRhythmReport() {
        if (!Velt::Testing::HaveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
        if (!fs::exists(m_Program.parent_path() / "RhythmClassifier.so"))
            GTEST_SKIP() << "RhythmClassifier.so is not built";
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

// A heart rate of the truth's beats at the beat that ends its last interval, in seconds from the start.
struct STruthRate {
    double seconds;
    int bpm;
};

// The rates of the true intervals as the report defines them for RR values: each interval over itself and the
// intervals that were at most 10 s older than the one before it, once there are four (worked out here, apart from
// the program's code).
std::vector<STruthRate> TruthRates(const TS::SHolterTruth& truth) {
    std::vector<double> ms;
    for (const TS::SBeat& beat : truth.beats)
        ms.push_back(double(beat.sample) * 1000.0 / truth.samplingRate);
    std::vector<STruthRate> rates;
    std::size_t oldest = 1;
    for (std::size_t i = 1; i < ms.size(); ++i) {
        while (oldest < i - 1 && ms[i - 1] - ms[oldest] > 10000)
            ++oldest;
        const std::size_t from = i == 1 ? 1 : oldest;
        const std::size_t n = i - from + 1;
        if (n >= 4)
            rates.push_back({ms[i] / 1000.0, int(std::lround(60000.0 / ((ms[i] - ms[from - 1]) / double(n))))});
    }
    return rates;
}

// The heart rate of each true beat as the report takes it for typed beats (ventricular ones included, as the
// editing options have it by default): over the intervals of the beats in the ten seconds before it, once the beat is
// ten seconds into the recording and the intervals add up to more than 5 s (worked out here, apart from the program's
// code).
std::vector<STruthRate> TruthBeatRates(const TS::SHolterTruth& truth) {
    const std::vector<TS::SBeat>& beats = truth.beats;
    const std::int64_t window = std::int64_t(truth.samplingRate) * 10;
    std::vector<std::pair<std::int64_t, long>> inWindow; // beat sample, interval in ms
    std::size_t oldest = 0;
    long sum = 0;
    std::vector<STruthRate> rates;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        const long ms = std::lround(double(beats[i].sample - beats[i - 1].sample) * 1000.0 / truth.samplingRate);
        inWindow.emplace_back(beats[i].sample, ms);
        sum += ms;
        for (; oldest < inWindow.size() && inWindow[oldest].first < beats[i].sample - window; ++oldest)
            sum -= inWindow[oldest].second;
        const std::size_t n = inWindow.size() - oldest;
        if (beats[i].sample >= window && n > 0 && sum > 5000)
            rates.push_back(
                {double(beats[i].sample / truth.samplingRate), int(std::lround(60000.0 / (double(sum) / double(n))))});
    }
    return rates;
}

// The heart-rate row of the summary: minimum and maximum with their moments in seconds from the start (08:00:00).
struct SRateRow {
    int min = 0, max = 0;
    long minAt = 0, maxAt = 0;
};

std::optional<SRateRow> SummaryRateRow(const std::string& text) {
    const std::size_t at = text.find("HR (bpm)");
    if (at == std::string::npos)
        return std::nullopt;
    int min = 0, max = 0, d1 = 1, h1 = 0, m1 = 0, s1 = 0, d2 = 1, h2 = 0, m2 = 0, s2 = 0;
    // Times carry the day only in recordings longer than a day.
    if (std::sscanf(text.c_str() + at, "HR (bpm) %d (D%d %d:%d:%d) %d (D%d %d:%d:%d)", &min, &d1, &h1, &m1, &s1, &max,
                    &d2, &h2, &m2, &s2) != 10 &&
        std::sscanf(text.c_str() + at, "HR (bpm) %d (%d:%d:%d) %d (%d:%d:%d)", &min, &h1, &m1, &s1, &max, &h2, &m2,
                    &s2) != 8)
        return std::nullopt;
    const auto since = [](long day, long h, long m, long sec) {
        return (day - 1) * 86400 + (h * 3600 + m * 60 + sec - 8 * 3600 + 86400) % 86400;
    };
    return SRateRow{min, max, since(d1, h1, m1, s1), since(d2, h2, m2, s2)};
}

// The words of the text's line that starts with the given words, after them.
std::vector<std::string> WordsAfter(const std::string& text, const std::string& start) {
    std::vector<std::string> words;
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return words;
    const std::size_t from = at + start.size();
    std::istringstream line(text.substr(from, text.find('\n', from) - from));
    for (std::string word; line >> word;)
        words.push_back(word);
    return words;
}

// Whether a truth rate within one beat per minute of bpm lies within two seconds of the moment.
bool TruthRateNear(const std::vector<STruthRate>& rates, int bpm, long seconds) {
    for (const STruthRate& r : rates)
        if (std::abs(r.bpm - bpm) <= 1 && std::fabs(r.seconds - double(seconds) - 0.5) <= 2.5)
            return true;
    return false;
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
    // Without a settings file there is nothing to print with; a file whose values cannot be read is refused before
    // anything runs, naming the key.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "'ReportSetting' not set or not correctly formatted. Report cannot be printed.\n"},
        {{"--ReportSetting", malformed.string()},
         "Unable to read the settings file " + malformed.string() +
             " (--ReportSetting): Options.RRWindow: \"many\" is not a whole number\n"},
    };
    for (const auto& [extra, message] : cases) {
        std::vector<std::string> arguments{"--hide", "--input", input.string(), "--printReport", pdf.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const SRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
        EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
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

// Full disclosure shows the leads II, V1 and V5 first, by their lead codes, then the recording's other leads in
// their order.
TEST_F(ReportMakerProgramTest, FullDisclosureShowsLeadsTwoV1AndV5First) {
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    struct SCase {
        std::vector<std::int16_t> leads; // ISHNE lead codes: 5 I, 6 II, 7 III, 11 V1, 12 V2, 15 V5
        int shown;
        const char* title;
    };
    const SCase cases[] = {
        {{12, 15, 5, 11, 6}, 3, "Full Disclosure (II & V1 & V5)"},
        {{12, 11}, 1, "Full Disclosure (V1)"},
        {{5, 6, 7}, 3, "Full Disclosure (II & I & III)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        TS::SSyntheticHolterOptions options;
        options.leads = int(c.leads.size());
        options.leadCodes = c.leads;
        options.samplingRate = 128;
        options.durationSeconds = 600;
        options.mix = TS::SEventMix::None();
        const fs::path input = m_Folder / "leads.ecg";
        const TS::CSyntheticHolter holter(options);
        holter.WriteIshne(input);
        TS::WriteBeatList(holter, input);
        const fs::path settings = WriteSettings("[Options]\nFullDisclosure=" + std::to_string(c.shown) +
                                                "\nStrip Editor=0\nTable=0\nTemplates=0\n");
        const fs::path pdf = m_Folder / "leads.pdf";
        const SRun run = Run(
            {"--hide", "--input", input.string(), "--printReport", pdf.string(), "--ReportSetting", settings.string()});
        ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
        const std::string text = Velt::Testing::PdfText(pdf.string());
        EXPECT_EQ(Velt::Testing::Occurrences(text, c.title), 1) << text;
    }
}

// A script's kill or Ctrl+C while the report is being written: the run says it was stopped and ends by the
// signal, and the report's folder holds nothing of the report under way.
TEST_F(ReportMakerProgramTest, AStopWhileTheReportIsWrittenLeavesNoPartialFile) {
    TS::SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = 128;
    options.durationSeconds = 6 * 3600;
    options.mix = TS::SEventMix::None();
    const fs::path input = m_Folder / "long.ecg";
    const TS::CSyntheticHolter holter(options);
    holter.WriteIshne(input);
    TS::WriteBeatList(holter, input);
    const fs::path settings = WriteSettings("[Options]\nFullDisclosure=3\nStrip Editor=0\nTable=0\nTemplates=0\n");
    const fs::path out = m_Folder / "out";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(out);
        fs::create_directories(out);
        TS::CChildProgram child(m_Program,
                                {"--hide", "--input", input.string(), "--printReport", (out / "report.pdf").string(),
                                 "--ReportSetting", settings.string()},
                                {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(), "QT_QPA_PLATFORM=offscreen",
                                 "DISPLAY", "WAYLAND_DISPLAY"},
                                m_Folder / "run");
        // Stopped the moment a file other than the report is there: in the middle of writing the report.
        const auto writing = [&out] {
            for (const auto& entry : fs::directory_iterator(out))
                if (entry.path().filename() != "report.pdf")
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!writing() && child.IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(writing()) << "no report was being written";
        ::kill(child.Pid(), signal);
        const SRun run = child.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.signal, signal) << run.exitCode << run.out << run.err;
        EXPECT_NE(run.err.find("the run ended before it was done"), std::string::npos) << run.err;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// The summary's heart-rate extremes of a day analysed into RR values stand where the truth's beats have them, and
// agree with the table page; its episode counts are the truth's.
TEST_F(ReportMakerProgramTest, HeartRateExtremesOfTheRRValuesAreTheTruthsWithTheirTimes) {
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    TS::SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 128;
    options.durationSeconds = 86400 + 600;
    options.seed = 6;
    options.mix = TS::SEventMix::None();
    options.mix.vpbPerHour = 20;
    options.mix.svpbPerHour = 20;
    options.mix.ventricularRunsPerHour = 0.3;
    options.mix.supraventricularRunsPerHour = 0.3;
    options.mix.pausesPerHour = 0.3;
    options.mix.afEpisodesPerHour = 0.1;
    const fs::path input = m_Folder / "day.ecg";
    const TS::CSyntheticHolter holter(options);
    holter.WriteIshne(input);
    const TS::SHolterTruth& truth = holter.Truth();
    const fs::path settings = WriteSettings("[Options]\nStrip Editor=0\nTemplates=0\n");
    const fs::path pdf = m_Folder / "day.pdf";
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--printReport", pdf.string(),
                          "--ReportSetting", settings.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const std::string text = Velt::Testing::PdfText(pdf.string());

    const std::vector<STruthRate> rates = TruthRates(truth);
    ASSERT_FALSE(rates.empty());
    int truthMin = rates.front().bpm, truthMax = rates.front().bpm;
    for (const STruthRate& r : rates)
        truthMin = std::min(truthMin, r.bpm), truthMax = std::max(truthMax, r.bpm);
    const std::optional<SRateRow> row = SummaryRateRow(text);
    ASSERT_TRUE(row.has_value()) << text;
    EXPECT_NEAR(row->min, truthMin, 1);
    EXPECT_NEAR(row->max, truthMax, 1);
    EXPECT_TRUE(TruthRateNear(rates, row->min, row->minAt)) << row->min << " bpm at " << row->minAt << " s";
    EXPECT_TRUE(TruthRateNear(rates, row->max, row->maxAt)) << row->max << " bpm at " << row->maxAt << " s";

    // The table page's whole-recording row has the same extremes: after the analysed time and its share come RR
    // minimum, maximum, mean and deviation, then the heart rate's minimum and maximum.
    const std::vector<std::string> entire = WordsAfter(text, "Entire Recording");
    const auto share = std::find_if(entire.begin(), entire.end(), [](const std::string& w) {
        return w.size() > 2 && w.compare(w.size() - 2, 2, "%)") == 0;
    });
    ASSERT_GE(std::distance(share, entire.end()), 7) << text;
    EXPECT_EQ(std::stoi(*(share + 5)), row->min);
    EXPECT_EQ(std::stoi(*(share + 6)), row->max);

    // Pauses are the intervals longer than the analysis' 2.5 s; none of the truth's lies near that.
    const std::size_t af = truth.EpisodesOf(TS::EEpisodeKind::AtrialFibrillation).size();
    std::size_t pauses = 0;
    for (std::size_t i = 1; i < truth.beats.size(); ++i) {
        const double ms = double(truth.beats[i].sample - truth.beats[i - 1].sample) * 1000.0 / truth.samplingRate;
        ASSERT_FALSE(std::fabs(ms - 2500) < 50) << "an interval of " << ms << " ms makes the pause count uncertain";
        pauses += ms > 2500;
    }
    ASSERT_GT(af, 0u);
    ASSERT_GT(pauses, 0u);
    EXPECT_NE(text.find("Atrial Fibrillation: " + std::to_string(af) + ","), std::string::npos) << text;
    EXPECT_NE(text.find("Pauses: " + std::to_string(pauses) + ","), std::string::npos) << text;
}

// A recording with its typed beats beside it, rhythm-analysed in the same run: the summary counts the truth's beats,
// V and S beats and episodes.
TEST_F(ReportMakerProgramTest, BeatAndEpisodeCountsOfTypedBeatsAreTheTruths) {
    RequireRhythmReport();
    if (IsSkipped())
        return;
    TS::SSyntheticHolterOptions options;
    options.leads = 1;
    options.durationSeconds = 7200;
    options.seed = 5;
    options.mix = TS::SEventMix::None();
    options.mix.svpbPerHour = 30;
    options.mix.vpbPerHour = 30;
    options.mix.coupletsPerHour = 4;
    options.mix.ventricularRunsPerHour = 3;
    options.mix.supraventricularRunsPerHour = 2;
    options.mix.bigeminyPerHour = 1;
    options.mix.pausesPerHour = 3;
    options.mix.afEpisodesPerHour = 1;
    const fs::path input = m_Folder / "typed.ecg";
    const TS::CSyntheticHolter holter(options);
    holter.WriteIshne(input);
    TS::WriteBeatList(holter, input, true);
    const TS::SHolterTruth& truth = holter.Truth();
    // The beats keep the types of the list.
    const fs::path rhythm = m_Folder / "rhythm.ini";
    std::ofstream(rhythm) << "[RhythmAnalysis]\nDetectSBeats=0\n";
    const fs::path settings = WriteSettings("[Options]\nStrip Editor=0\nTemplates=0\nTable=0\n");
    const fs::path pdf = m_Folder / "typed.pdf";
    const SRun run = Run({"--hide", "--input", input.string(), "--RhythmSetting", rhythm.string(), "--analyzeRhythm",
                          "--printReport", pdf.string(), "--ReportSetting", settings.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const std::string text = Velt::Testing::PdfText(pdf.string());

    const std::size_t v = truth.CountBeats(TS::EBeatType::Ventricular);
    const std::size_t s = truth.CountBeats(TS::EBeatType::Supraventricular);
    const auto count = [&](TS::EEpisodeKind kind) { return std::to_string(truth.EpisodesOf(kind).size()); };
    ASSERT_GT(v, 0u);
    EXPECT_NE(text.find("Total QRS: " + std::to_string(truth.beats.size())), std::string::npos) << text;
    EXPECT_NE(text.find("Total Number: " + std::to_string(v) + " ("), std::string::npos) << text;
    EXPECT_NE(text.find("Total Number: " + std::to_string(s) + " ("), std::string::npos) << text;
    EXPECT_NE(text.find("Atrial Fibrillation: " + count(TS::EEpisodeKind::AtrialFibrillation) + ","), std::string::npos)
        << text;
    EXPECT_NE(text.find("Pauses: " + count(TS::EEpisodeKind::Pause) + ","), std::string::npos) << text;
    EXPECT_NE(text.find("Ventricular Couplets: " + count(TS::EEpisodeKind::Couplet)), std::string::npos) << text;
    EXPECT_NE(text.find("Ventricular Run: " + count(TS::EEpisodeKind::VentricularRun) +
                        " Supraventricular Run: " + count(TS::EEpisodeKind::SupraventricularRun)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("V Bigeminy: " + count(TS::EEpisodeKind::Bigeminy)), std::string::npos) << text;

    // The heart-rate extremes of the beats, and where they are.
    const std::vector<STruthRate> rates = TruthBeatRates(truth);
    ASSERT_FALSE(rates.empty());
    const auto [lowest, highest] = std::minmax_element(
        rates.begin(), rates.end(), [](const STruthRate& a, const STruthRate& b) { return a.bpm < b.bpm; });
    const std::optional<SRateRow> row = SummaryRateRow(text);
    ASSERT_TRUE(row.has_value()) << text;
    EXPECT_NEAR(row->min, lowest->bpm, 1);
    EXPECT_NEAR(row->max, highest->bpm, 1);
    EXPECT_TRUE(TruthRateNear(rates, row->min, row->minAt)) << row->min << " bpm at " << row->minAt << " s";
    EXPECT_TRUE(TruthRateNear(rates, row->max, row->maxAt)) << row->max << " bpm at " << row->maxAt << " s";
}

// Premature beats the rhythm analysis labels after the beat analysis: the recording's "RR Min" event, which the
// window lists and the session keeps, and the report's RR minimum come from one rule over the same beats, the
// shortest interval between sinus beats of the truth (within a sample), at the same place.
TEST_F(ReportMakerProgramTest, RRMinimumOfTheWindowAndOfTheReportAreTheTruths) {
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    for (const char* library : {"QuickScan.so", "RhythmClassifier.so"})
        if (!fs::exists(m_Program.parent_path() / library))
            GTEST_SKIP() << library << " is not built";
    TS::SSyntheticHolterOptions options;
    options.durationSeconds = 3 * 3600;
    options.seed = 4;
    options.mix = TS::SEventMix::None();
    options.mix.svpbPerHour = 60;
    options.mix.vpbPerHour = 20;
    const fs::path input = m_Folder / "day.ecg";
    const TS::CSyntheticHolter holter(options);
    holter.WriteIshne(input);
    const TS::SHolterTruth& truth = holter.Truth();
    const fs::path settings = WriteSettings("[Options]\nStrip Editor=0\nTemplates=0\n");
    const fs::path pdf = m_Folder / "day.pdf";
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeBeat", "--analyzeRhythm", "--saveSession",
                          "--printReport", pdf.string(), "--ReportSetting", settings.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const TS::SShortest shortest = TS::ShortestSinusInterval(truth);
    const double sample = 1000.0 / truth.samplingRate;

    Velt::Session::SessionRecord record;
    ASSERT_TRUE(record.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    int events = 0;
    double eventAt = -1;
    for (const auto& item : record.m_HREvents.items) {
        if (Velt::Session::RhythmCodeToType(item.code) != AT_RR_MIN)
            continue;
        ++events;
        ASSERT_FALSE(item.labels.empty());
        EXPECT_NEAR(std::stoi(item.labels.front().GetValue()), shortest.ms, sample) << "the window's RR Min";
        eventAt = item.start;
    }
    EXPECT_EQ(events, 1);
    // The event spans the interval, from the beat before to the beat that ends it.
    EXPECT_NEAR(eventAt, double(shortest.at) - shortest.ms * truth.samplingRate / 1000.0, 0.1 * truth.samplingRate);

    const std::string text = Velt::Testing::PdfText(pdf.string());
    const std::vector<std::string> row = WordsAfter(text, "RR (ms)");
    ASSERT_GE(row.size(), 2u) << text;
    EXPECT_NEAR(std::stoi(row[0]), shortest.ms, sample) << "the report's RR min";
    // Its time, whole seconds of the clock, is that of the beat ending the interval.
    const long seconds = long(shortest.at / truth.samplingRate) + 8 * 3600;
    char clock[64];
    std::snprintf(clock, sizeof clock, "(%02ld:%02ld:%02ld)", seconds / 3600, seconds / 60 % 60, seconds % 60);
    EXPECT_EQ(row[1], clock);
}

// Pauses whose lengths in samples make a length in milliseconds that floating point cannot hold exactly (812 samples
// at 200 Hz are 4059.999... ms): the report's list gives each pause the length of its samples, worked out here in
// whole numbers from the beats this test lists.
TEST_F(ReportMakerProgramTest, EpisodeLengthsAreThoseOfTheirSamples) {
    RequireRhythmReport();
    if (IsSkipped())
        return;
    TS::SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 200;
    options.durationSeconds = 1200;
    options.mix = TS::SEventMix::None();
    const fs::path input = m_Folder / "pauses.ecg";
    TS::CSyntheticHolter(options).WriteIshne(input);
    // Normal beats 800 ms apart, with a pause of each length (in samples) after every hundredth beat.
    const struct {
        long samples;
        const char* length;
    } pauses[] = {{803, "4s 15ms"}, {812, "4s 60ms"}, {1606, "8s 30ms"}, {1624, "8s 120ms"}, {3205, "16s 25ms"}};
    {
        std::ofstream beats(fs::path(input).replace_extension("txt"), std::ios::binary);
        long sample = 200;
        std::size_t next = 0;
        for (int i = 1; sample < 1190L * 200; ++i) {
            char line[48];
            std::snprintf(line, sizeof line, "%010ld,%06d,%03d\n", sample, 0, 0);
            beats << line;
            sample += i % 100 == 0 && next < std::size(pauses) ? pauses[next++].samples : 160;
        }
        ASSERT_EQ(next, std::size(pauses));
    }
    const fs::path rhythm = m_Folder / "rhythm.ini";
    std::ofstream(rhythm) << "[RhythmAnalysis]\nDetectSBeats=0\n";
    const fs::path settings = WriteSettings("[Options]\nPauseList=1\nStrip Editor=0\nTemplates=0\nTable=0\n");
    const fs::path pdf = m_Folder / "pauses.pdf";
    const SRun run = Run({"--hide", "--input", input.string(), "--RhythmSetting", rhythm.string(), "--analyzeRhythm",
                          "--printReport", pdf.string(), "--ReportSetting", settings.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const std::string text = Velt::Testing::PdfText(pdf.string());
    EXPECT_NE(text.find("Pauses: " + std::to_string(std::size(pauses)) + ","), std::string::npos) << text;
    for (const auto& pause : pauses) {
        const std::string length = std::string("Length: ") + pause.length;
        const std::size_t at = text.find(length);
        ASSERT_NE(at, std::string::npos) << length << "\n" << text;
        const std::size_t after = at + length.size();
        EXPECT_TRUE(after == text.size() || std::isspace(static_cast<unsigned char>(text[after]))) << length;
    }
}

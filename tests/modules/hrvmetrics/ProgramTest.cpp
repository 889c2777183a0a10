// Runs the built Quorvel as a child process on a 30-hour recording whose beats follow a script, exports its HRV table
// with "exportHRV" and compares the file with the table computed here, independently, from the script.

#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/support/IshneBytes.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TruthFigures.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;
namespace pt = boost::posix_time;

namespace {

constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;
constexpr int kRate = 200;
constexpr long long kSeconds = 30 * 3600;
const pt::ptime kStart = pt::time_from_string("2024-01-15 14:30:00");

struct SScriptBeat {
    long long sample;
    bool normal;
};

// Slower at night, a little variation from beat to beat, and a premature ventricular beat with its compensatory
// pause every 150 beats. Intervals are whole multiples of 5 ms, so the recording's RR values are exact.
std::vector<SScriptBeat> Script() {
    std::vector<SScriptBeat> beats;
    long long sample = 200;
    for (long long i = 0; sample < kSeconds * kRate - 400; ++i) {
        const bool ventricular = i % 150 == 149;
        beats.push_back({sample, !ventricular});
        const int hour = (kStart + pt::milliseconds(sample * 1000 / kRate)).time_of_day().hours();
        const int base = hour >= 23 || hour < 6 ? 1000 : 800;
        int rr = base + int((i * 37) % 11 - 5) * 5 + int((i / 40) % 7) * 15;
        if (ventricular)
            rr = base * 7 / 5 / 5 * 5; // the pause after the premature beat
        else if (i % 150 == 148)
            rr = base * 3 / 5 / 5 * 5; // the premature beat comes early
        sample += rr * kRate / 1000;
    }
    return beats;
}

struct SMeasures {
    int n = 0;
    int mean = -1;
    float pnn50 = -1, sdnn = -1, rmssd = -1;
};

// The measures over runs of consecutive beats (indices into the script), each interval counted when the beat and
// the one before it are normal, a difference taken between counted intervals of adjacent beats of one run.
SMeasures Measure(const std::vector<SScriptBeat>& beats, const std::vector<std::vector<std::size_t>>& runs) {
    std::vector<long double> values;
    long double sumSquaredDifferences = 0;
    int differences = 0, large = 0;
    for (const auto& run : runs) {
        long long previous = 0;
        for (std::size_t i : run) {
            const bool counted = i > 0 && beats[i].normal && beats[i - 1].normal;
            if (!counted) {
                previous = 0;
                continue;
            }
            const long long rr = (beats[i].sample - beats[i - 1].sample) * 1000 / kRate;
            values.push_back(rr);
            if (previous) {
                const long long d = rr - previous;
                sumSquaredDifferences += (long double)(d * d);
                ++differences;
                large += std::llabs(d) > 50;
            }
            previous = rr;
        }
    }
    SMeasures m;
    m.n = int(values.size());
    if (m.n > 0) {
        long double sum = 0, squares = 0;
        for (long double v : values) {
            sum += v;
            squares += v * v;
        }
        const long double mean = sum / m.n;
        m.mean = int(mean);
        m.pnn50 = float(100.0L * large / m.n);
        if (m.n > 1)
            m.sdnn = float(std::sqrt((squares - mean * mean * m.n) / (m.n - 1)));
    }
    if (differences > 0)
        m.rmssd = float(std::sqrt(sumSquaredDifferences / differences));
    return m;
}

std::string Numbers(const SMeasures& m) {
    char text[128];
    std::snprintf(text, sizeof text, "%d;%d;%.2f;%.2f;%.2f", m.n, m.mean, double(m.pnn50), double(m.sdnn),
                  double(m.rmssd));
    return text;
}

std::string Clock(long long seconds) {
    const pt::ptime t = kStart + pt::seconds(seconds);
    char text[72]; // room for any six ints
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", int(t.date().year()), int(t.date().month()),
                  int(t.date().day()), int(t.time_of_day().hours()), int(t.time_of_day().minutes()),
                  int(t.time_of_day().seconds()));
    return text;
}

// The runs of a daily period over every day (day 0) or one 24-hour day counted from the start.
std::vector<std::vector<std::size_t>> PeriodRuns(const std::vector<SScriptBeat>& beats, int fromHour, int toHour,
                                                 int day) {
    std::vector<std::vector<std::size_t>> runs;
    std::vector<std::size_t> run;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const long long ms = beats[i].sample * 1000 / kRate;
        if (day > 0 && (ms < (day - 1) * 86400000LL || ms >= day * 86400000LL))
            continue;
        const pt::time_duration t = (kStart + pt::milliseconds(ms)).time_of_day();
        const pt::time_duration from = pt::hours(fromHour), to = pt::hours(toHour);
        const bool in = from < to ? (t >= from && t <= to) : (t >= from || t <= to);
        if (in) {
            run.push_back(i);
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    if (!run.empty())
        runs.push_back(run);
    return runs;
}

std::string ExpectedTable(const std::vector<SScriptBeat>& beats) {
    std::string text = "Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD\n";
    const long long B = 300LL * kRate;
    std::vector<std::vector<std::size_t>> windows;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const long long s = beats[i].sample;
        const auto k = std::size_t(s == 0 ? 0 : (s + B - 1) / B - 1);
        if (windows.size() <= k)
            windows.resize(k + 1);
        windows[k].push_back(i);
    }
    for (std::size_t k = 0; k < windows.size(); ++k)
        if (!windows[k].empty())
            text += Clock(k * 300) + " - " + Clock(k * 300 + 300) + ";" + Numbers(Measure(beats, {windows[k]})) + "\n";
    for (int d = 1; d <= 2; ++d)
        text += "D" + std::to_string(d) + " Day: 08:00:00 - 20:00:00;" +
                Numbers(Measure(beats, PeriodRuns(beats, 8, 20, d))) + "\n";
    for (int d = 1; d <= 2; ++d)
        text += "D" + std::to_string(d) + " Night: 23:00:00 - 06:00:00;" +
                Numbers(Measure(beats, PeriodRuns(beats, 23, 6, d))) + "\n";
    text += "All Days: 08:00:00 - 20:00:00;" + Numbers(Measure(beats, PeriodRuns(beats, 8, 20, 0))) + "\n";
    text += "All Nights: 23:00:00 - 06:00:00;" + Numbers(Measure(beats, PeriodRuns(beats, 23, 6, 0))) + "\n";
    std::vector<std::size_t> all(beats.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    text += "Entire Recording;" + Numbers(Measure(beats, {all})) + "\n";
    return text;
}

class HrvMetricsProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("hrvmetrics-program", {"HrvMetrics.so"}); }

    // A one-lead recording of zeros (a sparse file) with the script's beats beside it.
    fs::path WriteRecording(const std::vector<SScriptBeat>& beats) {
        TS::SIshneHeader header;
        header.leads = 1;
        header.samplingRate = kRate;
        header.startTime = {14, 30, 0};
        const auto samples = std::int32_t(kRate * kSeconds);
        TS::CIshneBytes bytes(header);
        bytes.SetSamplesBlockSize(samples).UpdateChecksum();
        const fs::path path = m_Folder / "scripted.ecg";
        bytes.WriteTo(path);
        fs::resize_file(path, 522 + 2 * std::uint64_t(samples));
        std::ofstream out(fs::path(path).replace_extension("txt"), std::ios::binary);
        for (const SScriptBeat& beat : beats) {
            char line[40];
            std::snprintf(line, sizeof line, "%010lld,000000,%03d\n", beat.sample, beat.normal ? 0 : 2);
            out << line;
        }
        return path;
    }
};

} // namespace

TEST_F(HrvMetricsProgramTest, HelpListsTheHrvOption) {
    const TS::SProgramRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("HRV analysis options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--exportHRV"), std::string::npos);
}

// Bins, the day and night lines of both days, all days, all nights and the whole recording, as computed here.
TEST_F(HrvMetricsProgramTest, ExportedTableEqualsTheIndependentComputation) {
    const std::vector<SScriptBeat> beats = Script();
    const fs::path input = WriteRecording(beats);
    const fs::path csv = m_Folder / "hrv.csv";
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--exportHRV", csv.string()});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("HRV analysis successfully exported\n"), std::string::npos) << run.out << run.err;
    const std::string written = TS::ReadFileBytes(csv);
    const std::string expected = ExpectedTable(beats);
    // Line by line, for a readable difference.
    std::istringstream a(written), b(expected);
    std::string la, lb;
    int line = 0;
    while (std::getline(b, lb)) {
        ++line;
        ASSERT_TRUE(std::getline(a, la)) << "line " << line << " missing: " << lb;
        EXPECT_EQ(la, lb) << "line " << line;
    }
    EXPECT_FALSE(std::getline(a, la)) << "extra line: " << la;
    EXPECT_EQ(written, expected);
}

// The run fails naming the file and the system's reason, and leaves nothing beside it.
TEST_F(HrvMetricsProgramTest, FileThatCannotBeWrittenFailsTheRunSayingWhy) {
    // Three hours of beats: a table of 36 bins and the summary lines, some 2 KB.
    std::vector<SScriptBeat> beats = Script();
    beats.resize(std::size_t(
        std::find_if(beats.begin(), beats.end(), [](const SScriptBeat& b) { return b.sample > 3 * 3600 * kRate; }) -
        beats.begin()));
    const fs::path input = WriteRecording(beats);
    fs::create_directories(m_Folder / "out" / "taken.csv");
    const struct {
        fs::path csv;
        std::uint64_t fileSizeLimit; // 0: none
        const char* reason;
    } cases[] = {
        {m_Folder / "missing" / "hrv.csv", 0, "No such file or directory"},
        {m_Folder / "out" / "taken.csv", 0, "Is a directory"},
        // The table does not fit: a full disk.
        {m_Folder / "out" / "hrv.csv", 1024, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TS::SProgramRun run;
        {
            std::optional<TS::CScopedFileSizeLimit> fullDisk;
            if (c.fileSizeLimit) {
                ASSERT_TRUE(fullDisk.emplace(c.fileSizeLimit).Active());
            }
            run = Run({"--hide", "--input", input.string(), "--exportHRV", c.csv.string()});
        }
        EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
        EXPECT_NE(run.out.find("Unable to export HRV analysis!\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("successfully"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("Unable to export HRV analysis: the file " + c.csv.string() +
                               " cannot be written: " + c.reason + "\n"),
                  std::string::npos)
            << run.err;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_Folder / "out"))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, std::set<std::string>{"taken.csv"});
    }
}

// An export killed part-way left its hidden temporary file beside the table: the next export there removes it, and
// leaves the user's own files.
TEST_F(HrvMetricsProgramTest, AnExportRemovesTheTemporaryFileOfAKilledOne) {
    const fs::path input = WriteRecording({{200, true}, {360, true}, {520, true}});
    const fs::path out = m_Folder / "out";
    fs::create_directories(out);
    for (const char* name : {".velt-00112233445566ff.part", "notes.part1"}) {
        std::ofstream(out / name) << "left over";
        fs::last_write_time(out / name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--exportHRV", (out / "hrv.csv").string()});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"hrv.csv", "notes.part1"}));
}

// A recording opened with its saved session gets its HRV annotations at once; a beat detection run again and a
// report that refreshes them must not read the old ones after deleting them.
TEST_F(HrvMetricsProgramTest, ReportAfterAnAnalysisRunAgainRefreshesTheHrvAnnotations) {
    for (const char* library : {"QuickScan.so", "RhythmClassifier.so", "ReportMaker.so"})
        if (!fs::exists(m_Program.parent_path() / library))
            GTEST_SKIP() << library << " is not built";
    TS::SSyntheticHolterOptions options;
    options.durationSeconds = 600;
    const fs::path input = m_Folder / "recording.ecg";
    TS::CSyntheticHolter(options).WriteIshne(input);
    const TS::SProgramRun first =
        Run({"--hide", "--input", input.string(), "--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_EQ(first.exitCode, kExitDone) << first.out << first.err;
    ASSERT_TRUE(fs::exists(fs::path(input).replace_extension("ovra")));
    const fs::path report = m_Folder / "report.pdf";
    const fs::path settings = m_Folder / "report.ini";
    std::ofstream(settings) << "[Options]\nAfibList=1\n";
    const TS::SProgramRun again = Run({"--hide", "--input", input.string(), "--analyzeBeat", "--printReport",
                                       report.string(), "--ReportSetting", settings.string()});
    EXPECT_EQ(again.exitCode, kExitDone) << again.out << again.err;
    EXPECT_NE(again.out.find("Beat detection done\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Operation/s ended"), std::string::npos) << again.out << again.err;
    EXPECT_EQ(again.err.find("runtime error"), std::string::npos) << again.err;
    EXPECT_GT(fs::exists(report) ? fs::file_size(report) : 0, 1000u);
}

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ';');)
        fields.push_back(field);
    return fields;
}

} // namespace

// Two hours of sinus rhythm with atrial fibrillation, beats beside the recording (every one labelled normal, as a
// beat analysis labels conducted beats): the intervals inside the episodes the rhythm analysis finds are no
// normal-to-normal intervals. A bin wholly in atrial fibrillation has no value, a bin away from it has the values
// of its sinus intervals, and the whole recording's RMSSD and SDNN, in the table and in the report, are those of
// the truth's sinus intervals.
TEST_F(HrvMetricsProgramTest, IntervalsInAtrialFibrillationAreLeftOut) {
    if (!fs::exists(m_Program.parent_path() / "RhythmClassifier.so") ||
        !fs::exists(m_Program.parent_path() / "ReportMaker.so"))
        GTEST_SKIP() << "the rhythm analysis or the report is not built";
    if (!Velt::Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    TS::SSyntheticHolterOptions options;
    options.leads = 1;
    options.durationSeconds = 7200;
    options.seed = 7;
    options.mix = TS::SEventMix::None();
    options.mix.afEpisodesPerHour = 2;
    const TS::CSyntheticHolter holter(options);
    const TS::SHolterTruth& truth = holter.Truth();
    const fs::path input = m_Folder / "recording.ecg";
    holter.WriteIshne(input);
    {
        std::ofstream out(fs::path(input).replace_extension("txt"), std::ios::binary);
        for (const TS::SBeat& beat : truth.beats) {
            char line[40];
            std::snprintf(line, sizeof line, "%010lld,000000,000\n", static_cast<long long>(beat.sample));
            out << line;
        }
    }
    const auto afOfTruth = truth.EpisodesOf(TS::EEpisodeKind::AtrialFibrillation);
    ASSERT_FALSE(afOfTruth.empty());
    // The beats keep their labels: the test is of the intervals, not of the premature-beat detection.
    const fs::path rhythm = m_Folder / "rhythm.ini";
    std::ofstream(rhythm) << "[RhythmAnalysis]\nDetectSBeats=0\n";
    const fs::path report = m_Folder / "report.ini";
    std::ofstream(report) << "[Options]\nAfibList=1\n";
    const fs::path csv = m_Folder / "hrv.csv";
    const fs::path pdf = m_Folder / "report.pdf";
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--RhythmSetting", rhythm.string(),
                                     "--analyzeRhythm", "--saveSession", "--exportHRV", csv.string(), "--printReport",
                                     pdf.string(), "--ReportSetting", report.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;

    // The episodes found, which the truth's must lie within for the comparison below to hold.
    Velt::Session::SessionRecord record;
    ASSERT_TRUE(record.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    std::vector<std::pair<double, double>> found;
    for (const auto& item : record.m_Rhythms.items)
        if (Velt::Session::RhythmCodeToType(item.code) == Velt::AnnotationSpecification::AT_AFIB)
            found.emplace_back(item.start, item.end);
    ASSERT_FALSE(found.empty());
    const auto near = [&](double from, double to, double margin) {
        for (const auto& [s, e] : found)
            if (from <= e + margin && to >= s - margin)
                return true;
        for (const TS::SEpisode& e : afOfTruth)
            if (from <= double(e.end) + margin && to >= double(e.start) - margin)
                return true;
        return false;
    };
    const auto within = [&](double from, double to) {
        for (const TS::SEpisode& e : afOfTruth)
            if (from >= double(e.start) && to <= double(e.end))
                return true;
        return false;
    };

    std::istringstream table(TS::ReadFileBytes(csv));
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    const long long B = 300LL * truth.samplingRate;
    int inAF = 0, away = 0;
    for (long long k = 0; std::getline(table, line) && line.find(" - 2024/") != std::string::npos; ++k) {
        SCOPED_TRACE(line);
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 6u);
        const double from = double(k * B), to = double((k + 1) * B);
        if (within(from, to)) {
            EXPECT_EQ(line.substr(line.find(';')), ";0;-1;-1.00;-1.00;-1.00");
            ++inAF;
        } else if (!near(from, to, 10.0 * truth.samplingRate)) {
            const TS::SSinusHrv expected = TS::SinusHrv(truth, (long long)from, (long long)to);
            EXPECT_EQ(std::stoi(f[1]), expected.n);
            EXPECT_NEAR(std::stod(f[4]), expected.sdnn, 0.006);
            EXPECT_NEAR(std::stod(f[5]), expected.rmssd, 0.006);
            ++away;
        }
    }
    EXPECT_GE(inAF, 2);
    EXPECT_GE(away, 6);

    // The whole recording: exactly the intervals outside the episodes found, and close to the truth's sinus
    // intervals (the episodes found may miss a beat or two at their ends, whose intervals then count).
    const TS::SSinusHrv outside = TS::HrvOutside(truth, found);
    const TS::SSinusHrv sinus = TS::SinusHrv(truth, -1, truth.samplesPerLead);
    std::string entire;
    for (std::istringstream again(TS::ReadFileBytes(csv)); std::getline(again, line);)
        if (line.rfind("Entire Recording;", 0) == 0)
            entire = line;
    const std::vector<std::string> f = Fields(entire);
    ASSERT_EQ(f.size(), 6u) << entire;
    EXPECT_EQ(std::stoi(f[1]), outside.n);
    EXPECT_NEAR(std::stod(f[4]), outside.sdnn, 0.006);
    EXPECT_NEAR(std::stod(f[5]), outside.rmssd, 0.006);
    EXPECT_NEAR(std::stoi(f[1]), sinus.n, 0.01 * sinus.n);
    EXPECT_NEAR(std::stod(f[4]), sinus.sdnn, 0.1 * sinus.sdnn);
    EXPECT_NEAR(std::stod(f[5]), sinus.rmssd, 0.1 * sinus.rmssd);
    // The report prints the recording's HRV annotations.
    const std::string text = Velt::Testing::PdfText(pdf.string());
    for (const auto& [label, value] : {std::pair{"SDNN: ", outside.sdnn}, std::pair{"RMSSD: ", outside.rmssd}}) {
        const auto at = text.find(label);
        ASSERT_NE(at, std::string::npos) << label << text;
        EXPECT_NEAR(std::stod(text.substr(at + std::string(label).size())), value, 0.006) << label;
    }
}

// The day-by-day analysis keeps RR values without beats, none for a beat in noise or for the first one after it.
// The table's bins and the whole recording take their successive differences only between intervals that follow
// each other, never across such a gap (worked out here from the session's RR values).
TEST_F(HrvMetricsProgramTest, DifferencesOfRRValuesReachAcrossNoGap) {
    if (!fs::exists(m_Program.parent_path() / "ScanEngine.so"))
        GTEST_SKIP() << "ScanEngine.so is not built";
    TS::SSyntheticHolterOptions options;
    options.leads = 1;
    options.durationSeconds = 86400 + 600;
    options.seed = 2;
    options.start = {2024, 1, 15, 14, 30, 0}; // kStart, which the bins' clock times count from
    options.mix = TS::SEventMix::None();
    options.mix.vpbPerHour = 30;
    options.mix.muscleNoisePerHour = 3;
    const fs::path input = m_Folder / "day.ecg";
    TS::CSyntheticHolter(options).WriteIshne(input);
    const fs::path csv = m_Folder / "hrv.csv";
    const TS::SProgramRun run =
        Run({"--hide", "--input", input.string(), "--analyzeBeatLong", "--saveSession", "--exportHRV", csv.string()});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    Velt::Session::SessionRecord record;
    ASSERT_TRUE(record.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
    ASSERT_GT(record.m_RR.items.size(), 80000u);
    std::vector<std::pair<double, double>> af;
    for (const auto& item : record.m_Rhythms.items)
        if (Velt::Session::RhythmCodeToType(item.code) == Velt::AnnotationSpecification::AT_AFIB)
            af.emplace_back(item.start, item.end);

    // Per five-minute window of the values' positions: the values outside atrial fibrillation, a difference taken
    // when a value begins where the one before ended (its end less its interval, within the 1 ms of rounding).
    struct SWindow {
        std::vector<long long> values;
        long double squares = 0;
        int differences = 0, large = 0;
    };
    std::map<long long, SWindow> windows;
    SWindow entire;
    const long long B = 300LL * kRate;
    double lastEnd = -1e18;
    long long lastValue = 0;
    int gaps = 0;
    for (const auto& item : record.m_RR.items) {
        const double start = item.position - item.value * double(kRate) / 1000.0;
        const bool follows = std::fabs(start - lastEnd) <= 2.0 * kRate / 1000.0;
        gaps += !follows;
        bool counted = true;
        for (const auto& [s, e] : af)
            counted = counted && !(start - double(kRate) / 1000.0 <= e && item.position >= s);
        const long long p = std::llround(item.position);
        SWindow& w = windows[p == 0 ? 0 : (p - 1) / B];
        for (SWindow* sum : {&w, &entire}) {
            if (!counted)
                continue;
            // A difference only within the window's own values, and the whole recording's within its own.
            const bool previousHere = sum == &entire ? lastValue != 0 : !w.values.empty() && lastValue != 0;
            if (follows && previousHere) {
                const long long d = item.value - lastValue;
                sum->squares += (long double)(d * d);
                ++sum->differences;
                sum->large += std::llabs(d) > 50;
            }
            sum->values.push_back(item.value);
        }
        lastValue = counted ? item.value : 0;
        lastEnd = item.position;
    }
    ASSERT_GE(gaps, 10) << "the noise gives the RR values gaps";
    const auto numbers = [](const SWindow& w) {
        SMeasures m;
        m.n = int(w.values.size());
        long double sum = 0, squares = 0;
        for (long long v : w.values) {
            sum += v;
            squares += (long double)(v * v);
        }
        if (m.n > 0) {
            m.mean = int(sum / m.n);
            m.pnn50 = float(100.0L * w.large / m.n);
        }
        if (m.n > 1)
            m.sdnn = float(std::sqrt((squares - sum * sum / m.n) / (m.n - 1)));
        if (w.differences > 0)
            m.rmssd = float(std::sqrt(w.squares / w.differences));
        return Numbers(m);
    };
    std::map<std::string, std::string> lines;
    std::istringstream table(TS::ReadFileBytes(csv));
    for (std::string line; std::getline(table, line);)
        lines[line.substr(0, line.find(';'))] = line.substr(line.find(';') + 1);
    int compared = 0;
    for (const auto& [k, w] : windows) {
        if (std::next(windows.find(k)) == windows.end())
            break; // the last window may close on the recording's last annotation, which belongs to no bin
        const std::string label = Clock(k * 300) + " - " + Clock(k * 300 + 300);
        ASSERT_TRUE(lines.count(label)) << label;
        EXPECT_EQ(lines[label], numbers(w)) << label;
        ++compared;
    }
    EXPECT_GT(compared, 280);
    EXPECT_EQ(lines["Entire Recording"], numbers(entire));
}

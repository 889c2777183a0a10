// Runs the built Quorvel as a child process with "cutOutput" and "cutSegment" on recordings of several days whose
// samples are a known function of their position, and reads every excerpt back with the compressed-format reader.

#include "modules/excerptwriter/ExcerptSegments.h"

#include "aecg/AnnotatedECG.h"
#include "plugins/packed/VeltCompressHolter.h"
#include "tests/support/IshneWriter.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

namespace {

constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;
constexpr int kRate = 50;

std::int16_t Sample(std::int64_t i) {
    return std::int16_t((i * 37) % 3001 - 1500);
}

class ExcerptWriterProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("excerptwriter-program",
                     {"ExcerptWriter.so", "Plugins/IshneReader.so", "Plugins/PackedWriter.so"});
        if (IsSkipped())
            return;
        fs::create_directories(m_Folder / "out");
    }

    // One lead (II) at 50 Hz from the start time for the length, sample i being Sample(i).
    fs::path WriteRecording(const std::string& name, TS::SIshneDate date, TS::SIshneTime start, std::int64_t seconds) {
        TS::SIshneHeader header;
        header.leads = 1;
        header.samplingRate = kRate;
        header.recordDate = date;
        header.startTime = start;
        const fs::path path = m_Folder / name;
        TS::CIshneWriter writer(path, header);
        std::vector<std::int16_t> block;
        const std::int64_t total = seconds * kRate;
        for (std::int64_t first = 0; first < total; first += 1 << 20) {
            block.resize(std::size_t(std::min<std::int64_t>(1 << 20, total - first)));
            for (std::size_t k = 0; k < block.size(); ++k)
                block[k] = Sample(first + std::int64_t(k));
            writer.WriteSamples(block);
        }
        writer.Close();
        return path;
    }

    // The excerpts written, by label.
    std::map<std::string, fs::path> Excerpts() const {
        std::map<std::string, fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_Folder / "out")) {
            const std::string name = entry.path().filename().string();
            // "<label>_<GUID of 36 characters>.QZecg"
            EXPECT_EQ(entry.path().extension(), ".QZecg") << name;
            EXPECT_GT(name.size(), 43u) << name;
            found[name.substr(0, name.size() - 43)] = entry.path();
        }
        return found;
    }

    // The excerpt starts at start with exactly the recording's samples from there to end.
    void ExpectExcerpt(const fs::path& file, const ptime& recordingStart, const ptime& start, const ptime& end,
                       const std::string& visit) {
        Velt::PluginSystem::CVeltCompressHolter excerpt(file.string(), "");
        EXPECT_EQ(excerpt.GetStartTime(), start) << file;
        const std::int64_t offset = (start - recordingStart).total_milliseconds() * kRate / 1000;
        const std::int64_t count = ((end - start).total_milliseconds() * kRate + 500) / 1000;
        ASSERT_EQ(excerpt.GetSamplesPerLead(), count) << file;
        EXPECT_EQ(Velt::Aecg::GetTimepointEventCode(*excerpt.GetAnnotatedECG()), visit) << file;
        for (std::int64_t first = 0; first < count; first += 500000) {
            const unsigned n = unsigned(std::min<std::int64_t>(500000, count - first));
            const Velt::CHolterECGPtr chunk = excerpt.GetECG(unsigned(first), n, false);
            ASSERT_EQ(chunk->size(), 1u);
            const auto& lead = *(*chunk)[0];
            ASSERT_EQ(lead.size(), n);
            for (unsigned k = 0; k < n; ++k)
                ASSERT_EQ(lead[k], Sample(offset + first + k)) << file << " sample " << first + k;
        }
    }
};

} // namespace

TEST_F(ExcerptWriterProgramTest, HelpListsTheCutOptionsWithTheirWordsWhole) {
    const TS::SProgramRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("CutOutput options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--cutOutput"), std::string::npos);
    // The lines of the segment's description, read one after the other, give its words whole.
    std::istringstream lines(run.out);
    std::string segment;
    for (std::string line; std::getline(lines, line);) {
        if (!segment.empty() && (line.rfind("  -", 0) == 0 || line.find_first_not_of(' ') == std::string::npos))
            break;
        if (line.rfind("  --cutSegment arg ", 0) == 0 || !segment.empty())
            segment += " " + line.substr(line.find_first_not_of(' ', segment.empty() ? 18 : 0));
        EXPECT_LT(line.size(), 80u) << line;
    }
    EXPECT_EQ(segment, " Segment to be cut (multiple values allowed). Format must be "
                       "SegmentName:Datetimestart:Datetimeend. Datetimestart and Datetimeend must be as "
                       "YYYYMMDDhhmmss.")
        << run.out;
}

TEST_F(ExcerptWriterProgramTest, EachSegmentOfAThreeDayRecordingBecomesOneExcerpt) {
    // 1 March 2024 10:15 to 4 March 10:15.
    const fs::path input = WriteRecording("three days.ecg", {1, 3, 2024}, {10, 15, 0}, 3 * 86400);
    const ptime start = time_from_string("2024-03-01 10:15:00");
    const std::string out = (m_Folder / "out").string();
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--cutOutput", out, "--cutSegment",
                                     "Morning:20240301000000:20240301120000", "--cutSegment",
                                     "Night/../../escape:20240302220000:20240303063000", "--cutSegment",
                                     "Broken:20240302220000", "--saveSession"});
    // The segments that can be cut are written; the one that cannot fails the run, which says which.
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    EXPECT_NE(run.err.find("Some segments were not exported, as they do not lie in the recording or are longer "
                           "than four days: Broken:20240302220000"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("Exporting record....\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Export done: " + out +
                           "\nWARNING:The following segments are missing: "
                           "Broken:20240302220000 - \n"),
              std::string::npos)
        << run.out << run.err;
    const auto excerpts = Excerpts();
    ASSERT_EQ(excerpts.size(), 2u);
    // The start before the recording is raised to its start; the label cannot lead out of the folder.
    ASSERT_TRUE(excerpts.count("Morning"));
    ASSERT_TRUE(excerpts.count("Night_.._.._escape"));
    ExpectExcerpt(excerpts.at("Morning"), start, start, time_from_string("2024-03-01 12:00:00"), "Morning");
    ExpectExcerpt(excerpts.at("Night_.._.._escape"), start, time_from_string("2024-03-02 22:00:00"),
                  time_from_string("2024-03-03 06:30:00"), "Night/../../escape");
    EXPECT_FALSE(fs::exists(m_Folder / "escape"));
}

TEST_F(ExcerptWriterProgramTest, DailySplitCutsOneExcerptPerCalendarDay) {
    // 23:00 on 1 March to 01:00 on 3 March: three calendar days.
    const fs::path input = WriteRecording("split.ecg", {1, 3, 2024}, {23, 0, 0}, 26 * 3600);
    const ptime start = time_from_string("2024-03-01 23:00:00");
    const TS::SProgramRun run =
        Run({"--hide", "--input", input.string(), "--cutOutput", (m_Folder / "out").string(), "--cutSegment", "QRDX"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const auto excerpts = Excerpts();
    ASSERT_EQ(excerpts.size(), 3u) << run.out;
    const ptime midnight = time_from_string("2024-03-02 00:00:00");
    const auto lastMs = boost::posix_time::milliseconds(1);
    ExpectExcerpt(excerpts.at("split_part1"), start, start, midnight - lastMs, "split_part1");
    ExpectExcerpt(excerpts.at("split_part2"), start, midnight, midnight + boost::posix_time::hours(24) - lastMs,
                  "split_part2");
    ExpectExcerpt(excerpts.at("split_part3"), start, midnight + boost::posix_time::hours(24),
                  start + boost::posix_time::hours(26), "split_part3");
}

TEST_F(ExcerptWriterProgramTest, RefusedRunsSayWhyAndWriteNothing) {
    const fs::path input = WriteRecording("short.ecg", {1, 3, 2024}, {10, 0, 0}, 600);
    const std::string out = (m_Folder / "out").string();
    struct SCase {
        std::vector<std::string> options;
        const char* message;
    };
    const SCase cases[] = {
        {{"--cutOutput", (m_Folder / "missing").string(), "--cutSegment", "A:20240301100000:20240301100500"},
         "Exporting record....\nPlease specify the full path of the output folder. Folder not found.\n"},
        {{"--cutOutput", out},
         "Exporting record....\nPlease specify at least one segment using the 'cutSegment' "
         "option.\n"},
        {{"--cutOutput", out, "--cutSegment", "A:20240302100000:20240302100500", "--cutSegment", "B:x"},
         "Exporting record....\nInvalid 'cutSegment' option.\n"},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> words{"--hide", "--input", input.string()};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const TS::SProgramRun run = Run(words);
        EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.out.find("Export done"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::is_empty(m_Folder / "out"));
    }
    // A start that is not a date stops the run as a failure; nothing is written.
    const TS::SProgramRun bad =
        Run({"--hide", "--input", input.string(), "--cutOutput", out, "--cutSegment", "A:2024x301100000:2024"});
    EXPECT_NE(bad.exitCode, kExitDone);
    EXPECT_NE((bad.out + bad.err).find("Unable to decode date/time"), std::string::npos) << bad.out << bad.err;
    EXPECT_TRUE(fs::is_empty(m_Folder / "out"));
}

// An excerpt that cannot be written whole (files may grow to 8 kB only, as on a full disk) fails the run with the
// reason on standard error; the run never says the export was done, and nothing of the excerpt is left.
TEST_F(ExcerptWriterProgramTest, AnExcerptThatCannotBeWrittenIsAFailureNeverDone) {
    const fs::path input = WriteRecording("three days.ecg", {1, 3, 2024}, {10, 15, 0}, 3 * 86400);
    const fs::path out = m_Folder / "out";
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{8 * 1024, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--cutOutput", out.string(), "--cutSegment",
                                     "A:20240301101500:20240304101500"});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
    EXPECT_NE(run.err.find("Problem during exporting: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Export done"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(out));
}

// An export killed part-way left its temporary file in the output folder: the next export into that folder removes
// it (and that of an earlier version, named after the excerpt and the process), and leaves only the excerpts and the
// user's own files.
TEST_F(ExcerptWriterProgramTest, TemporaryFilesOfKilledExportsGoWithTheNextExport) {
    const fs::path input = WriteRecording("short.ecg", {1, 3, 2024}, {10, 0, 0}, 600);
    const fs::path out = m_Folder / "out";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {".velt-00112233445566ff.part", "A_{0}.QZecg.part31337", "notes.part1"}) {
        std::ofstream(out / name) << "left over";
        fs::last_write_time(out / name, old);
    }
    const TS::SProgramRun run = Run({"--hide", "--input", input.string(), "--cutOutput", out.string(), "--cutSegment",
                                     "A:20240301100000:20240301100500"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out))
        names.insert(entry.path().extension() == ".QZecg" ? "excerpt" : entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"excerpt", "notes.part1"}));
}

// A script's kill or Ctrl+C while an excerpt is being written: the run says it was stopped and ends by the signal,
// and the output folder holds only whole excerpts, never the temporary file of the one under way.
TEST_F(ExcerptWriterProgramTest, AStopWhileAnExcerptIsWrittenLeavesOnlyWholeExcerpts) {
    const fs::path input = WriteRecording("three days.ecg", {1, 3, 2024}, {10, 15, 0}, 3 * 86400);
    const fs::path out = m_Folder / "out";
    std::vector<std::string> words{"--hide", "--input", input.string(), "--cutOutput", out.string()};
    for (int i = 0; i < 8; ++i)
        words.insert(words.end(), {"--cutSegment", "S" + std::to_string(i) + ":20240301101500:20240304101500"});
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(out);
        fs::create_directories(out);
        TS::CChildProgram child(m_Program, words,
                                {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(), "QT_QPA_PLATFORM=offscreen",
                                 "DISPLAY", "WAYLAND_DISPLAY"},
                                m_Folder / "run");
        // Stopped the moment a temporary file is there: in the middle of writing an excerpt.
        const auto writing = [&out] {
            for (const auto& entry : fs::directory_iterator(out))
                if (entry.path().extension() == ".part")
                    return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!writing() && child.IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(writing()) << "no excerpt was being written";
        ::kill(child.Pid(), signal);
        const TS::SProgramRun run = child.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.signal, signal) << run.exitCode << run.out << run.err;
        EXPECT_NE(run.err.find("the run ended before it was done"), std::string::npos) << run.err;
        for (const auto& [label, file] : Excerpts()) {
            if (file.extension() != ".QZecg")
                continue; // already reported
            EXPECT_EQ(Velt::PluginSystem::CVeltCompressHolter(file.string(), "").GetSamplesPerLead(),
                      std::int64_t(3 * 86400) * kRate)
                << label;
        }
    }
}

// Whole batch runs of the program as a script starts them: each measurement is one Quorvel process (start-up, the
// recording opened through its reader plug-in with the session beside it, the work, the session or the report
// written, the exit), and its peak memory (largest resident set) and processor time are the operating system's own
// accounting of that process; the time is its wall time. The cases:
// - the start-up alone (help printed by a hidden run): every module loaded, the frame that is never shown built, no
//   recording; its peak is the base every batch run starts from;
// - the analysis of one recording as the demo and CaseKeeper run it (`--analyzeBeat --analyzeRhythm`: every beat
//   typed, then the rhythms) of 25 and 96 hours, each also beside the session of an earlier analysis, with the
//   peak's growth per recorded hour (MB_per_hour), and the 25 hours once more on one thread (`--analysisThreads 1`)
//   beside the run on all of them;
// - the multiday analysis of 72 hours and of a week (three leads at 200 Hz), each without a session beside the
//   recording and with the session of an earlier analysis there (the counter old_session_pct: what it adds to the
//   peak), and the peak's growth per recorded day from 72 hours to the week (MB_per_day);
// - the 96-hour recording opened by a batch run with the session of its analysis of one recording beside it, that
//   session saved again unchanged (what reading the session costs; the run fails when the bytes saved differ);
// - a week's recording opened in the window (on an Xvfb server of its own) with the session of its analysis beside
//   it, up to its first page, and once more with the table page then brought forward by a click on its tab; and the
//   96-hour recording with the session of its analysis of one recording, up to its first page and once more with
//   every review page then brought forward in turn, and once more with one beat of the strip editor's first page
//   retyped by its key (and once more then deleted), and once more with a noise region made around it by its key;
// - the Holter report with three-lead full disclosure of a 25-hour recording analysed as the demo analyses it, its
//   print time fixed by SOURCE_DATE_EPOCH so that the same pages give the same file.
// Each label carries a digest of what the run wrote (the session file, the PDF file). The recordings are made by the
// test generator once per run of this program, in a temporary folder that is removed at exit. The program is the
// one built beside this benchmark (../bin/Quorvel); release builds give the figures that count.

#include "tests/support/Digest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: the X headers define macros with common names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct SRun {
    int exitCode = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
};

fs::path BinFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// Starts a program of the build with this process's environment and the changes given, its output thrown away.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment) {
    std::vector<std::string> words{(BinFolder() / program).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables(environment);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& change : environment)
            replaced = replaced || entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        if (!replaced)
            variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + words[0]);
    return pid;
}

// Waits for the program's end (ending it first with the signal, when one is given) and takes its accounting.
SRun Wait(pid_t pid, std::chrono::steady_clock::time_point start, int signal = 0) {
    if (signal != 0)
        ::kill(pid, signal);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    SRun run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// Runs a program of the build to its end.
SRun Run(const std::string& program, const std::vector<std::string>& arguments,
         const std::vector<std::string>& environment) {
    const auto start = std::chrono::steady_clock::now();
    return Wait(Spawn(program, arguments, environment), start);
}

// Asks the test probe of a program started with VELT_TEST_PROBE=probe until it tells the recording open with the
// strip editor's first page, then once more, so that what the open asked to draw has been drawn; false when that does
// not come within the time.
// The probe's next answer (a request written, its answer awaited); empty past the deadline.
std::string AskProbe(const fs::path& probe, std::chrono::steady_clock::time_point deadline) {
    static int request = 0;
    const std::string number = std::to_string(++request);
    const fs::path asked = fs::path(probe.string() + ".request");
    // Put in place whole, so that the program never reads half a number.
    const fs::path writing = fs::path(probe.string() + ".writing");
    std::ofstream(writing) << number;
    fs::rename(writing, asked);
    std::string answer;
    while (answer.find("\"request\": " + number + ",") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        ::usleep(20000);
        answer = Velt::TestSupport::ReadFileBytes(probe);
    }
    return answer;
}

bool WaitUntilOpen(const fs::path& probe, const fs::path& recording, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int answered = 0; answered < 2;) {
        const std::string answer = AskProbe(probe, deadline);
        if (answer.empty())
            return false;
        // Open, and the strip editor's first page taken (the view tells the time its page starts at).
        const bool open = answer.find("\"recording\": \"" + recording.string() + "\"") != std::string::npos &&
                          answer.find("\"opening\"") == std::string::npos &&
                          answer.find("\"windowStartTime\": \"2") != std::string::npos;
        answered = open ? answered + 1 : 0;
        if (!open)
            ::usleep(100000);
    }
    return true;
}

// The item of the page's tab in a probe answer, up to its text: an object of its own (no other object inside) with
// its keys in order (checked, enabled, rect, text); empty when none.
std::string TabItem(const std::string& answer, const std::string& page) {
    const std::string key = "\"text\": \"" + page + "\"";
    for (std::size_t text = answer.find(key); text != std::string::npos; text = answer.find(key, text + 1)) {
        const std::size_t open = answer.rfind('{', text);
        const std::string item = open == std::string::npos ? std::string() : answer.substr(open, text - open);
        if (item.find('}') == std::string::npos && item.find("\"checked\"") != std::string::npos)
            return item;
    }
    return {};
}

// The rectangle after the position in a probe answer ("rect": [x, y, w, h]); false when there is none.
bool RectAfter(const std::string& answer, std::size_t from, int (&rect)[4]) {
    const std::size_t at = from == std::string::npos ? from : answer.find("\"rect\": [", from);
    return at != std::string::npos && std::sscanf(answer.c_str() + at, "\"rect\": [ %d , %d , %d , %d", &rect[0],
                                                  &rect[1], &rect[2], &rect[3]) == 4;
}

// A click at the point through the X server's test extension, the pointer arriving from beside it, each step apart
// (Qt takes moves queued together as the last one).
void ClickAt(Display* server, int x, int y) {
    for (const int at : {x - 2, x}) {
        XTestFakeMotionEvent(server, -1, at, y, CurrentTime);
        XSync(server, False);
        ::usleep(50000);
    }
    for (const Bool press : {True, False}) {
        XTestFakeButtonEvent(server, 1, press, CurrentTime);
        XSync(server, False);
        ::usleep(50000);
    }
}

// Brings the page forward by a click on its tab, as a person does: the tab bar is scrolled by its right-hand button
// while the tab lies beyond it. False when it is not in front within the time.
bool ShowPage(const fs::path& probe, const std::string& display, const std::string& page, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Display* server = XOpenDisplay(display.c_str());
    if (!server)
        return false;
    bool clicked = false, shown = false;
    for (int step = 0; step < 40 && !shown; ++step) {
        const std::string answer = AskProbe(probe, deadline);
        if (answer.empty())
            break;
        const std::string item = TabItem(answer, page);
        shown = item.find("\"checked\": true") != std::string::npos;
        int tab[4] = {}, scroll[4] = {};
        if (shown || clicked || !RectAfter(item, 0, tab)) {
            ::usleep(100000);
            continue;
        }
        // The scroll button on the tab's row, if the tab reaches past it.
        bool beyond = false;
        const std::string key = "\"name\": \"ScrollRightButton\"";
        for (std::size_t at = answer.find(key); at != std::string::npos && !beyond; at = answer.find(key, at + 1))
            if (RectAfter(answer, at, scroll) && scroll[2] > 0 &&
                std::abs(scroll[1] + scroll[3] / 2 - tab[1] - tab[3] / 2) < tab[3] && tab[0] + tab[2] > scroll[0]) {
                beyond = true;
                ClickAt(server, scroll[0] + scroll[2] / 2, scroll[1] + scroll[3] / 2);
            }
        if (!beyond) {
            ClickAt(server, tab[0] + tab[2] / 2, tab[1] + tab[3] / 2);
            clicked = true;
        }
    }
    XCloseDisplay(server);
    return shown;
}

// The value of a key of the program's state or of a widget's in a probe answer ("key": "value"), the first one from
// the position on; empty when none.
std::string ValueAfter(const std::string& answer, const std::string& key, std::size_t from = 0) {
    const std::string quoted = "\"" + key + "\": \"";
    const std::size_t at = from == std::string::npos ? from : answer.find(quoted, from);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + quoted.size();
    return answer.substr(begin, answer.find('"', begin) - begin);
}

// A key pressed and released through the X server's test extension.
void PressKey(Display* server, KeySym key) {
    for (const Bool press : {True, False}) {
        XTestFakeKeyEvent(server, XKeysymToKeycode(server, key), press, CurrentTime);
        XSync(server, False);
        ::usleep(50000);
    }
}

// What is done in the window once the recording is open: nothing more, one beat retyped (and then deleted) in the
// strip editor, or a noise region made around one beat there.
enum class EEdit { Nothing, RetypeOneBeat, RetypeAndDeleteOneBeat, NoiseRegionAroundOneBeat };

// Edits one beat of the strip editor's first page as a person does: a click on the last but one beat the strip labels
// (the page begins with the recorder's calibration pulses), then the key that makes it a ventricular beat and, when
// asked, the key that deletes it, or the key that makes a noise region around it; what failed (empty when all went
// through) when the program does not show a step within the time.
std::string EditOneBeat(const fs::path& probe, const std::string& display, EEdit edit, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Display* server = XOpenDisplay(display.c_str());
    if (!server)
        return "no X server";
    const auto count = [](const std::string& answer, const std::string& key) {
        return std::atol(ValueAfter(answer, key).c_str());
    };
    // Waits for the answer that meets the condition; empty past the deadline.
    const auto waitFor = [&](const auto& met) {
        for (std::string answer = AskProbe(probe, deadline); !answer.empty(); answer = AskProbe(probe, deadline)) {
            if (met(answer))
                return answer;
            ::usleep(100000);
        }
        return std::string();
    };
    const std::string view = "CEditableECGView\"";
    const std::string shown = waitFor([&](const std::string& a) {
        return a.find(view) != std::string::npos && !ValueAfter(a, "labels", a.find(view)).empty();
    });
    int rect[4] = {};
    std::vector<long> edges;
    const std::string labels = shown.empty() ? std::string() : ValueAfter(shown, "labels", shown.find(view));
    if (RectAfter(shown, shown.find(view), rect))
        for (const char* c = labels.c_str(); *c;) {
            char* end = nullptr;
            edges.push_back(std::strtol(c, &end, 10));
            c = *end ? end + 1 : end;
        }
    std::string failed = edges.size() >= 12 ? "" : "no beats labelled on the strip";
    if (failed.empty()) {
        const std::size_t label = edges.size() - 8;
        ClickAt(server, rect[0] + int(edges[label] + edges[label + 2]) / 2, rect[1] + rect[3] * 3 / 10);
        if (waitFor([&](const std::string& a) { return ValueAfter(a, "selected", a.find(view)) == "1"; }).empty())
            failed = "the clicked beat was not selected";
    }
    const long ventricular = count(shown, "annotations.AT_BEAT_PVC"), beats = count(shown, "modes.AM_BEAT");
    const long noise = count(shown, "modes.AM_NOISE");
    if (failed.empty() && edit == EEdit::NoiseRegionAroundOneBeat) {
        PressKey(server, XK_a);
        if (waitFor([&](const std::string& a) { return count(a, "modes.AM_NOISE") == noise + 1; }).empty())
            failed = "no noise region was made around the beat";
    } else if (failed.empty()) {
        PressKey(server, XK_v);
        if (waitFor([&](const std::string& a) {
                return count(a, "annotations.AT_BEAT_PVC") == ventricular + 1;
            }).empty())
            failed = "the beat was not retyped";
    }
    if (failed.empty() && edit == EEdit::RetypeAndDeleteOneBeat) {
        PressKey(server, XK_Delete);
        if (waitFor([&](const std::string& a) { return count(a, "modes.AM_BEAT") == beats - 1; }).empty())
            failed = "the beat was not deleted";
    }
    XCloseDisplay(server);
    return failed;
}

std::string DigestLabel(const fs::path& file) {
    const std::string bytes = Velt::TestSupport::ReadFileBytes(file);
    Velt::TestSupport::CDigest digest;
    digest.Mix(bytes.data(), bytes.size());
    char label[48];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest.Value()));
    return label;
}

// The two analyses a user runs on a recording: of one recording, every beat typed (up to 96 hours), or day by day.
enum class EAnalysis { Beats, DayByDay };

// The recordings of this run, each made once, with the session of their first analysis kept beside as the "old"
// session the re-analyses find.
class CRecordings {
public:
    fs::path Recording(int hours) {
        const fs::path path = m_Folder.Path() / (std::to_string(hours) + "h.ecg");
        if (!fs::exists(path)) {
            const SRun made =
                Run("holtergen",
                    {"--hours", std::to_string(hours), "--leads", "3", "--rate", "200", "--seed", "1", "--out",
                     path.string(), "--truth", (m_Folder.Path() / (std::to_string(hours) + "h.csv")).string()},
                    {});
            if (made.exitCode != 0)
                throw std::runtime_error("the generator failed");
        }
        return path;
    }
    fs::path Session(const fs::path& recording) { return fs::path(recording).replace_extension("ovra"); }
    // The session of a first analysis, kept aside.
    fs::path OldSession(int hours, EAnalysis analysis) {
        const fs::path recording = Recording(hours);
        const fs::path kept = m_Folder.Path() / (std::to_string(hours) + "h-" + Name(analysis) + "-old.ovra");
        if (!fs::exists(kept)) {
            fs::remove(Session(recording));
            if (Analyse(recording, analysis).exitCode != 1)
                throw std::runtime_error("the first analysis failed");
            fs::copy_file(Session(recording), kept);
        }
        return kept;
    }
    // With a number of threads, the run is told it (otherwise it takes one per processor).
    SRun Analyse(const fs::path& recording, EAnalysis analysis, const char* threads = nullptr) {
        std::vector<std::string> arguments{"--hide", "--input", recording.string()};
        if (analysis == EAnalysis::Beats)
            arguments.insert(arguments.end(), {"--analyzeBeat", "--analyzeRhythm"});
        else
            arguments.push_back("--analyzeBeatLong");
        if (threads)
            arguments.insert(arguments.end(), {"--analysisThreads", threads});
        arguments.push_back("--saveSession");
        return Run("Quorvel", arguments, Environment());
    }
    std::vector<std::string> Environment() const {
        return {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (m_Folder.Path() / "config").string(),
                "SOURCE_DATE_EPOCH=1709294400", "TZ=UTC"};
    }
    const fs::path& Folder() const { return m_Folder.Path(); }

private:
    static std::string Name(EAnalysis analysis) { return analysis == EAnalysis::Beats ? "beats" : "daybyday"; }

    Velt::TestSupport::CTempFolder m_Folder{"velt-program-bench"};
};

CRecordings& Recordings() {
    static CRecordings recordings;
    return recordings;
}

// Peaks of the analyses measured so far, by hours and whether an old session was there.
std::map<std::pair<int, bool>, double>& Peaks() {
    static std::map<std::pair<int, bool>, double> peaks;
    return peaks;
}

void Report(benchmark::State& state, const SRun& run) {
    state.SetIterationTime(run.wallSeconds);
    state.counters["peak_MB"] = run.peakMB;
    state.counters["cpu_s"] = run.cpuSeconds;
}

void BM_BatchStartUp(benchmark::State& state) {
    SRun run;
    for (auto _ : state) {
        run = Run("Quorvel", {"--hide", "--help"}, Recordings().Environment());
        if (run.exitCode != 253)
            state.SkipWithError("the help was not printed");
        Report(state, run);
    }
}

// Runs the analysis of a recording, beside the session of an earlier one when asked, on the threads given (all
// without); returns the peak of the last run and keeps it, by analysis, hours, whether an old session was there and
// the threads, for the cases that compare peaks.
double MeasureAnalysis(benchmark::State& state, EAnalysis analysis, int hours, bool oldSession,
                       const char* threads = nullptr) {
    static std::map<std::tuple<EAnalysis, int, bool, std::string>, double> peaks;
    const std::string threadCount = threads ? threads : "";
    CRecordings& recordings = Recordings();
    const fs::path recording = recordings.Recording(hours);
    const fs::path old = recordings.OldSession(hours, analysis);
    SRun run;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(recordings.Session(recording));
        if (oldSession)
            fs::copy_file(old, recordings.Session(recording));
        state.ResumeTiming();
        run = recordings.Analyse(recording, analysis, threads);
        if (run.exitCode != 1)
            state.SkipWithError("the analysis did not end as done");
        Report(state, run);
    }
    peaks[{analysis, hours, oldSession, threadCount}] = run.peakMB;
    if (const auto without = peaks.find({analysis, hours, false, threadCount}); oldSession && without != peaks.end())
        state.counters["old_session_pct"] = 100.0 * (run.peakMB - without->second) / without->second;
    state.SetLabel(DigestLabel(recordings.Session(recording)));
    return run.peakMB;
}

// Peaks of the analyses of one recording measured so far, by hours and whether an old session was there.
std::map<std::pair<int, bool>, double>& BeatAnalysisPeaks() {
    static std::map<std::pair<int, bool>, double> peaks;
    return peaks;
}

// The whole-recording analysis on the threads given; its wall time beside that of all threads shows what they bring.
void BM_BeatAnalysisOnThreads(benchmark::State& state, int hours, const char* threads) {
    MeasureAnalysis(state, EAnalysis::Beats, hours, false, threads);
    state.counters["hours"] = hours;
    state.counters["threads"] = std::atoi(threads);
}

void BM_BeatAnalysis(benchmark::State& state, int hours, bool oldSession) {
    const double peak = MeasureAnalysis(state, EAnalysis::Beats, hours, oldSession);
    BeatAnalysisPeaks()[{hours, oldSession}] = peak;
    state.counters["hours"] = hours;
    if (const auto day = BeatAnalysisPeaks().find({25, oldSession}); hours > 25 && day != BeatAnalysisPeaks().end())
        state.counters["MB_per_hour"] = (peak - day->second) / (hours - 25);
}

void BM_MultidayAnalysis(benchmark::State& state, int hours, bool oldSession) {
    const double peak = MeasureAnalysis(state, EAnalysis::DayByDay, hours, oldSession);
    Peaks()[{hours, oldSession}] = peak;
    state.counters["days"] = hours / 24.0;
    if (const auto three = Peaks().find({72, oldSession}); hours == 168 && three != Peaks().end())
        state.counters["MB_per_day"] = (peak - three->second) / 4.0;
}

void BM_FullDisclosureReport(benchmark::State& state) {
    CRecordings& recordings = Recordings();
    const fs::path recording = recordings.Recording(25);
    const fs::path old = recordings.OldSession(25, EAnalysis::Beats);
    Velt::TestSupport::CTempFolder scratch("velt-program-bench-report");
    scratch.AddFile("settings.ini", "[Options]\nPageSizeA4=1\nAfibList=1\nPauseList=1\nVTList=1\nFullDisclosure=3\n"
                                    "[Params]\nCenterID=Demo\n");
    const fs::path pdf = scratch.Path() / "report.pdf";
    SRun run;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(recordings.Session(recording));
        fs::copy_file(old, recordings.Session(recording));
        fs::remove(pdf);
        state.ResumeTiming();
        run = Run("Quorvel",
                  {"--hide", "--input", recording.string(), "--printReport", pdf.string(), "--ReportSetting",
                   (scratch.Path() / "settings.ini").string()},
                  recordings.Environment());
        if (run.exitCode != 1 || !fs::exists(pdf))
            state.SkipWithError("the report was not written");
        Report(state, run);
    }
    state.counters["PDF_MB"] = fs::exists(pdf) ? double(fs::file_size(pdf)) / 1e6 : 0.0;
    state.SetLabel(DigestLabel(pdf));
}

// A batch run that opens the recording with the session of its analysis beside it and saves the session again, as
// it stands: the peak is what reading the session costs.
void BM_OpenInBatch(benchmark::State& state, int hours) {
    CRecordings& recordings = Recordings();
    const fs::path recording = recordings.Recording(hours);
    const fs::path old = recordings.OldSession(hours, EAnalysis::Beats);
    SRun run;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(recordings.Session(recording));
        fs::copy_file(old, recordings.Session(recording));
        state.ResumeTiming();
        run = Run("Quorvel", {"--hide", "--input", recording.string(), "--saveSession"}, recordings.Environment());
        if (run.exitCode != 1)
            state.SkipWithError("the session was not saved again");
        else if (Velt::TestSupport::ReadFileBytes(recordings.Session(recording)) !=
                 Velt::TestSupport::ReadFileBytes(old))
            state.SkipWithError("the session saved again is not the one read");
        Report(state, run);
    }
    state.counters["hours"] = hours;
    state.SetLabel(DigestLabel(recordings.Session(recording)));
}

// The review pages, in the order of their tabs.
const std::vector<std::string>& ReviewPages() {
    static const std::vector<std::string> pages{"Strip Editor", "Annotations Summary", "Templates", "Trends",
                                                "Rhythms",      "Histograms",          "Table",     "Measures Table"};
    return pages;
}

// A recording opened in the window with the session of its analysis beside it, as a person opens it: the program
// runs with its window on an X server of this run (Xvfb) and its test probe, until the probe tells the recording open
// and the first page drawn, and two seconds on; then the pages given are brought forward in turn, each by a click on
// its tab and two seconds shown, and the edit asked for is made; it is then ended and its peak taken. The time is
// that of the open.
void BM_OpenInWindow(benchmark::State& state, int hours, EAnalysis analysis, const std::vector<std::string>& pages,
                     EEdit edit = EEdit::Nothing) {
    CRecordings& recordings = Recordings();
    const fs::path recording = recordings.Recording(hours);
    const fs::path old = recordings.OldSession(hours, analysis);
    const fs::path probe = recordings.Folder() / "probe.json";
    // Without a display the program runs hidden, as a batch run: the window needs an X server.
    const Velt::TestSupport::CXvfbServer display(1280, 1024);
    if (display.Display().empty()) {
        state.SkipWithError(("no X server: " + display.Error()).c_str());
        return;
    }
    std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Display(),
                                         "VELT_TEST_PROBE=" + probe.string()};
    for (const std::string& variable : recordings.Environment())
        if (variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(variable);
    // A page is brought forward by a click, which the window takes as under the window manager the window tests
    // run (openbox, with its own default settings).
    pid_t manager = -1;
    const std::string openbox =
        pages.empty() && edit == EEdit::Nothing ? std::string() : Velt::TestSupport::FindOnPath("openbox");
    if (!openbox.empty()) {
        std::vector<std::string> words{openbox};
        std::vector<char*> argv{words[0].data(), nullptr};
        std::string variable = "DISPLAY=" + display.Display();
        std::vector<char*> env{variable.data(), nullptr};
        if (posix_spawn(&manager, openbox.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0)
            manager = -1;
        ::usleep(500000);
    }
    SRun run;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(recordings.Session(recording));
        fs::copy_file(old, recordings.Session(recording));
        fs::remove(probe);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn("Quorvel", {"--input", recording.string()}, environment);
        bool open = WaitUntilOpen(probe, recording, std::chrono::seconds(120));
        const double openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // What the window does on its own once open (its command states are brought up to date on a timer) is in
        // the peak too.
        ::usleep(2000000);
        open = open && WaitUntilOpen(probe, recording, std::chrono::seconds(10));
        std::string missing;
        for (const std::string& page : pages) {
            if (!open || !missing.empty())
                break;
            if (ShowPage(probe, display.Display(), page, std::chrono::seconds(60)))
                ::usleep(2000000);
            else
                missing = page;
        }
        std::string notEdited;
        if (open && missing.empty() && edit != EEdit::Nothing) {
            notEdited = EditOneBeat(probe, display.Display(), edit, std::chrono::seconds(120));
            ::usleep(2000000);
        }
        run = Wait(pid, start, SIGKILL);
        run.wallSeconds = openSeconds;
        if (!open)
            state.SkipWithError("the recording did not open in the window");
        else if (!notEdited.empty())
            state.SkipWithError(notEdited.c_str());
        else if (!missing.empty())
            state.SkipWithError(("the page " + missing + " did not come forward").c_str());
        Report(state, run);
    }
    if (manager > 0) {
        ::kill(manager, SIGTERM);
        ::waitpid(manager, nullptr, 0);
    }
    state.counters["days"] = hours / 24.0;
}

void Configure(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
}

BENCHMARK(BM_BatchStartUp)->Apply(Configure);
BENCHMARK_CAPTURE(BM_BeatAnalysis, Day, 25, false)->Apply(Configure);
BENCHMARK_CAPTURE(BM_BeatAnalysisOnThreads, DayOnOneThread, 25, "1")->Apply(Configure);
BENCHMARK_CAPTURE(BM_BeatAnalysis, DayBesideOldSession, 25, true)->Apply(Configure);
BENCHMARK_CAPTURE(BM_BeatAnalysis, FourDays, 96, false)->Apply(Configure);
BENCHMARK_CAPTURE(BM_BeatAnalysis, FourDaysBesideOldSession, 96, true)->Apply(Configure);
BENCHMARK_CAPTURE(BM_MultidayAnalysis, ThreeDays, 72, false)->Apply(Configure);
BENCHMARK_CAPTURE(BM_MultidayAnalysis, ThreeDaysBesideOldSession, 72, true)->Apply(Configure);
BENCHMARK_CAPTURE(BM_MultidayAnalysis, Week, 168, false)->Apply(Configure);
BENCHMARK_CAPTURE(BM_MultidayAnalysis, WeekBesideOldSession, 168, true)->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInBatch, FourDaysBesideTheirBeatSession, 96)->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, WeekBesideItsSession, 168, EAnalysis::DayByDay, {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, WeekBesideItsSessionOnTheTablePage, 168, EAnalysis::DayByDay, {"Table"})
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, FourDaysBesideTheirBeatSession, 96, EAnalysis::Beats, {})->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, FourDaysBesideTheirBeatSessionEveryPage, 96, EAnalysis::Beats, ReviewPages())
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, FourDaysBesideTheirBeatSessionOneBeatRetyped, 96, EAnalysis::Beats, {},
                  EEdit::RetypeOneBeat)
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, FourDaysBesideTheirBeatSessionOneBeatRetypedAndDeleted, 96, EAnalysis::Beats, {},
                  EEdit::RetypeAndDeleteOneBeat)
    ->Apply(Configure);
BENCHMARK_CAPTURE(BM_OpenInWindow, FourDaysBesideTheirBeatSessionNoiseRegionAroundOneBeat, 96, EAnalysis::Beats, {},
                  EEdit::NoiseRegionAroundOneBeat)
    ->Apply(Configure);
BENCHMARK(BM_FullDisclosureReport)->Apply(Configure);

} // namespace

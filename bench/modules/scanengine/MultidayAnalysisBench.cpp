// The batch analysis of long recordings (the day-by-day run that "analyzeBeatLong" starts) on ISHNE files, as the
// program reads them: 24 h, 72 h and 7 days of three leads at 200 Hz and 24 h of two leads at 360 Hz, each with the
// days analysed one after the other (threads:1) and as many at once as the machine has processors (threads:0). Each
// measurement opens the file and runs the analysis in a child process of its own, so that its peak memory (the
// child's largest resident set) and its processor time are the operating system's own accounting of that one run.
// The time reported is the analysis' own, from opening the file to the end of the run, taken in the child; the
// child's whole life (with the digest of the result taken for the label, and the teardown) is the counter child_s.
// The recordings are made by the test generator once per run of this program, in a temporary folder that is removed
// at exit.

#include "modules/scanengine/MultidayAnalysis.h"

#include "plugins/ishne/ISHNEHolter.h"
#include "tests/support/Digest.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SCase {
    int hours;
    int leads;
    int rate;
};

// What the child reports back through its pipe.
struct SChildReport {
    std::uint64_t digest = 0;
    std::uint64_t annotations = 0;
    double seconds = 0; // opening and analysing
    int result = -1;
};

// Runs work in a child process and waits for it; the child's report, its resource use and the wall time.
template <typename Work> SChildReport RunInChild(Work&& work, rusage& usage, double& seconds) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        SChildReport report;
        try {
            report = work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child failed: %s\n", e.what());
        }
        const ssize_t written = ::write(fds[1], &report, sizeof report);
        ::_exit(written == ssize_t(sizeof report) ? 0 : 1);
    }
    ::close(fds[1]);
    SChildReport report;
    const ssize_t got = ::read(fds[0], &report, sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (got != ssize_t(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process failed");
    return report;
}

// The recordings of this run, each written once (in a child, so that the generator's memory stays out of this
// process and of the measured children), and the folder that holds them.
class CRecordings {
public:
    const std::string& Get(const SCase& c) {
        const std::string name =
            std::to_string(c.hours) + "h-" + std::to_string(c.leads) + "x" + std::to_string(c.rate) + ".ecg";
        auto found = m_Files.find(name);
        if (found != m_Files.end())
            return found->second;
        const std::string path = m_Folder.File(name);
        rusage usage{};
        double seconds = 0;
        RunInChild(
            [&] {
                Velt::TestSupport::SSyntheticHolterOptions options;
                options.leads = c.leads;
                options.samplingRate = c.rate;
                options.durationSeconds = c.hours * 3600.0;
                Velt::TestSupport::CSyntheticHolter(options).WriteIshne(path);
                SChildReport report;
                report.result = 0;
                return report;
            },
            usage, seconds);
        return m_Files.emplace(name, path).first->second;
    }

private:
    Velt::TestSupport::CTempFolder m_Folder{"velt-multiday-bench"};
    std::map<std::string, std::string> m_Files;
};

CRecordings& Recordings() {
    static CRecordings recordings;
    return recordings;
}

// A digest of the whole result (every annotation of the recording's set in pre-order: depth, identifier, positions
// and value), the same for any run that gives the same session.
std::uint64_t Digest(const Velt::CECGAnnotationSet& set) {
    Velt::TestSupport::CDigest digest;
    Velt::TestSupport::MixAnnotations(digest, set, false);
    return digest.Value();
}

void BM_BatchAnalysis(benchmark::State& state, SCase c) {
    const std::string& path = Recordings().Get(c);
    SChildReport report;
    rusage usage{};
    for (auto _ : state) {
        double seconds = 0;
        report = RunInChild(
            [&] {
                const auto start = std::chrono::steady_clock::now();
                Velt::CISHNEHolter recording(path);
                Velt::ScanEngine::CMultidayAnalysis analysis;
                analysis.SetThreadCount(int(state.range(0)));
                SChildReport r;
                r.result = int(analysis.Run(&recording));
                r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                r.annotations = recording.GetAnnotationSet().Size();
                r.digest = Digest(recording.GetAnnotationSet());
                return r;
            },
            usage, seconds);
        state.SetIterationTime(report.seconds);
        state.counters["child_s"] = seconds;
        if (report.result != int(Velt::ScanEngine::ERunResult::Finished))
            state.SkipWithError("the analysis did not finish");
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["cpu_s"] = cpu;
    state.counters["days"] = c.hours / 24.0;
    Velt::ScanEngine::CMultidayAnalysis sizing;
    sizing.SetThreadCount(int(state.range(0)));
    state.counters["threads"] = sizing.ThreadsForDays((c.hours + 23) / 24);
    state.counters["annotations"] = double(report.annotations);
    char label[40];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(report.digest));
    state.SetLabel(label);
}

void Configure(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
}

BENCHMARK_CAPTURE(BM_BatchAnalysis, Day3x200, SCase{24, 3, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_BatchAnalysis, ThreeDays3x200, SCase{72, 3, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_BatchAnalysis, Week3x200, SCase{168, 3, 200})->Apply(Configure);
BENCHMARK_CAPTURE(BM_BatchAnalysis, Day2x360, SCase{24, 2, 360})->Apply(Configure);

} // namespace

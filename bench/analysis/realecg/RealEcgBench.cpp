// The analysis of the whole recording and of its rhythms on the real development records, as a user runs it
// (Quorvel on each record written as an ISHNE file): the table of every record in every variant (as recorded, half
// and twice the amplitude, the first lead alone) scored by the EC57 rules, then the figures of all records at once.
// Build it in the release kind; VELT_REALECG_JOBS runs so many records at a time (4 unless set), VELT_REALECG_RECORDS
// ("101,203") picks records, VELT_REALECG_DETAIL (a folder) lists each record's false, mistyped and missed beats there.
// Skips, saying so, when the records or the program are absent.

#include "tests/support/RealEcg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::TestSupport;

namespace {

fs::path ProgramFolder() {
    // bench/ and bin/ are siblings in the build tree.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

void BM_RealEcgRecords(benchmark::State& state) {
    const auto folder = FindRealEcgFolder(VELT_SOURCE_ROOT);
    const fs::path quorvel = ProgramFolder() / "Quorvel";
    if (!folder) {
        state.SkipWithError("the real ECG records (mitdb-ds1) are absent: set VELT_SHARED_DATA");
        return;
    }
    if (!fs::exists(quorvel)) {
        state.SkipWithError("Quorvel is not built");
        return;
    }
    std::vector<std::string> records = RealEcgRecords(*folder);
    if (const char* pick = std::getenv("VELT_REALECG_RECORDS"); pick && *pick) {
        records.clear();
        std::istringstream list(pick);
        for (std::string r; std::getline(list, r, ',');)
            records.push_back(r);
    }
    const char* jobs = std::getenv("VELT_REALECG_JOBS");
    const int parallel = jobs && *jobs ? std::atoi(jobs) : 4;
    const fs::path work = fs::temp_directory_path() / ("realecg-bench-" + std::to_string(::getpid()));
    const std::vector<ERealEcgVariant> variants(std::begin(kRealEcgVariants), std::end(kRealEcgVariants));
    for (auto _ : state) {
        const std::vector<SRealEcgScore> scores = AnalyseRealEcgs(quorvel, *folder, records, variants, work, parallel);
        std::fputs(RealEcgTable(scores, variants).c_str(), stdout);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}
BENCHMARK(BM_RealEcgRecords)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

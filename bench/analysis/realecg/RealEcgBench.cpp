// The analysis of the whole recording and of its rhythms on the real development records, as a user runs it
// (Quorvel on each record written as an ISHNE file): the table of every record in every variant (as recorded, half
// and twice the amplitude, the first lead alone) scored by the EC57 rules, then the figures of all records at once.
// Build it in the release kind; VELT_REALECG_JOBS runs so many records at a time (4 unless set), VELT_REALECG_RECORDS
// ("101,203") picks records and VELT_REALECG_VARIANTS ("1x,2x"; also the gains between octaves "0.6x", "0.7x", "0.8x",
// "1.2x", "1.4x" and "1.6x") variants; VELT_REALECG_DETAIL (a folder) lists each record's false, mistyped and missed
// beats there. After the table, where the ventricular labels went wrong, per record and variant: the false ones by the
// reference's class (or no reference beat) and the missed ones by what they were labelled. Skips, saying so, when the
// records or the program are absent.

#include "tests/support/RealEcg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

std::string VentricularErrors(const std::vector<SRealEcgScore>& scores) {
    std::string out =
        "record variant  false V: on N     S     F     Q  none   missed V: as N     S     F     Q  none\n";
    const auto line = [&](const SRealEcgScore& s) {
        const SEc57Result& b = s.beats;
        char text[200];
        std::snprintf(text, sizeof text, "%-6s %-7s %14zu %5zu %5zu %5zu %5zu %17zu %5zu %5zu %5zu %5zu\n",
                      s.record.c_str(), RealEcgVariantName(s.variant), b.Count(EEc57Class::N, EEc57Class::V),
                      b.Count(EEc57Class::S, EEc57Class::V), b.Count(EEc57Class::F, EEc57Class::V),
                      b.Count(EEc57Class::Q, EEc57Class::V), b.unmatched[std::size_t(EEc57Class::V)],
                      b.Count(EEc57Class::V, EEc57Class::N), b.Count(EEc57Class::V, EEc57Class::S),
                      b.Count(EEc57Class::V, EEc57Class::F), b.Count(EEc57Class::V, EEc57Class::Q),
                      b.Missed(EEc57Class::V));
        out += text;
    };
    for (const SRealEcgScore& s : scores)
        if (s.error.empty())
            line(s);
    return out;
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
    std::vector<ERealEcgVariant> variants(std::begin(kRealEcgVariants), std::end(kRealEcgVariants));
    if (const char* pick = std::getenv("VELT_REALECG_VARIANTS"); pick && *pick) {
        // In the order given; a name that is no variant's stops the run rather than scoring fewer than asked.
        variants.clear();
        std::istringstream list(pick);
        for (std::string name; std::getline(list, name, ',');) {
            const auto* found = std::find_if(std::begin(kAllRealEcgVariants), std::end(kAllRealEcgVariants),
                                             [&](ERealEcgVariant v) { return name == RealEcgVariantName(v); });
            if (found == std::end(kAllRealEcgVariants)) {
                state.SkipWithError(("VELT_REALECG_VARIANTS: no variant is called \"" + name + "\"").c_str());
                return;
            }
            variants.push_back(*found);
        }
    }
    for (auto _ : state) {
        const std::vector<SRealEcgScore> scores = AnalyseRealEcgs(quorvel, *folder, records, variants, work, parallel);
        std::fputs(RealEcgTable(scores, variants).c_str(), stdout);
        std::fputs(("\n" + VentricularErrors(scores)).c_str(), stdout);
        std::fflush(stdout);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}
BENCHMARK(BM_RealEcgRecords)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

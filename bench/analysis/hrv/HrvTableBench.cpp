// The HRV table of a 25-hour day of analysis results (110,000 beats with RR and heart-rate values, AF episodes,
// V runs, pauses), as the HRV Table command computes it before its dialog shows: the five-minute bins, the day and
// night periods of all days and of each day, the whole recording. The label carries a digest of the table's lines,
// so that a faster computation shows it gives the same table.

#include "analysis/hrv/HrvMeasures.h"
#include "tests/support/AnalysedDay.h"
#include "tests/support/Digest.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace Velt;

namespace {

void HrvTableOf25Hours(benchmark::State& state) {
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
    const Hrv::CHRVOptions options;
    Hrv::CHrvResults results;
    for (auto _ : state) {
        results.SetStale();
        results.Compute(*recording, options);
    }
    Velt::TestSupport::CDigest digest;
    for (const std::string& line : results.Lines())
        digest.MixText(line);
    char label[48];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest.Value()));
    state.SetLabel(label);
    state.counters["bins"] = double(results.Bins().size());
}

BENCHMARK(HrvTableOf25Hours)->Arg(110000)->Unit(benchmark::kMillisecond);

} // namespace

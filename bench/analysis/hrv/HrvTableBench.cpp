// The HRV table of a 25-hour day of analysis results (110,000 beats with RR and heart-rate values, AF episodes,
// V runs, pauses), as the HRV Table command computes it before its dialog shows: the five-minute bins, the day and
// night periods of all days and of each day, the whole recording. The label carries a digest of the table's lines,
// so that a faster computation shows it gives the same table. Beside it, the table of a day-by-day session of 25 hours
// to two weeks: RR values only, packed, with an AF episode every few hours, whose cost must grow with the length.

#include "analysis/hrv/HrvMeasures.h"
#include "model/AnnotationTypes.h"
#include "tests/support/AnalysedDay.h"
#include "tests/support/Digest.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Velt;

namespace {

// The table's digest as the label, and its number of bins.
void ShowTable(benchmark::State& state, const Hrv::CHrvResults& results) {
    Velt::TestSupport::CDigest digest;
    for (const std::string& line : results.Lines())
        digest.MixText(line);
    char label[48];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest.Value()));
    state.SetLabel(label);
    state.counters["bins"] = double(results.Bins().size());
}

// Computes the table of the recording as often as the bench asks, then shows it.
template <class Recording> void MeasureTable(benchmark::State& state, const Recording& recording) {
    const Hrv::CHRVOptions options;
    Hrv::CHrvResults results;
    for (auto _ : state) {
        results.SetStale();
        results.Compute(*recording, options);
    }
    ShowTable(state, results);
}

void HrvTableOf25Hours(benchmark::State& state) {
    MeasureTable(state, Testing::MakeAnalysedDay(static_cast<int>(state.range(0))));
}

BENCHMARK(HrvTableOf25Hours)->Arg(110000)->Unit(benchmark::kMillisecond);

// What a day-by-day analysis leaves: one packed RR value a beat (75 bpm with scatter, slower at night) and an AF
// episode of ten minutes every six hours.
std::unique_ptr<Testing::CBeatsOnlyRecording> MakeDayByDaySession(int hours) {
    constexpr unsigned kRate = 200;
    auto recording = std::make_unique<Testing::CBeatsOnlyRecording>(kRate, 3);
    recording->SetStartTime(boost::posix_time::time_from_string("2024-01-15 10:00:00"));
    const double end = double(hours) * 3600.0 * kRate;
    recording->SetSamplesPerLead(int(end));
    std::vector<SPackedRRValue> values;
    double t = 0;
    for (std::uint32_t i = 0; t < end; ++i) {
        const int hour = int(t / kRate / 3600.0 + 10) % 24;
        const int rr = (hour < 6 || hour >= 23 ? 1000 : 800) + int((i * 7919u) % 120u) - 60;
        t += rr * kRate / 1000.0;
        values.push_back({t, rr});
    }
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    for (double at = 3.0 * 3600 * kRate; at + 600.0 * kRate < end; at += 6.0 * 3600 * kRate) {
        CECGAnnotationPtr af = set.AddAnnotationOfType(AnnotationSpecification::AT_AFIB);
        af->SetStart(at);
        af->SetEnd(at + 600.0 * kRate);
    }
    set.AddPackedRRValues(std::move(values));
    return recording;
}

void HrvTableOfDayByDaySession(benchmark::State& state) {
    MeasureTable(state, MakeDayByDaySession(static_cast<int>(state.range(0))));
}

BENCHMARK(HrvTableOfDayByDaySession)->Arg(25)->Arg(96)->Arg(168)->Unit(benchmark::kMillisecond);

} // namespace

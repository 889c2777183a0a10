// The whole long-recording analysis of a 24-hour 3-lead 200 Hz recording, end to end, against the time it takes only
// to read the recording's samples in the same one-minute pieces.

#include "modules/scanengine/MultidayAnalysis.h"

#include "tests/analysis/detector/SyntheticRecording.h"

#include <benchmark/benchmark.h>

namespace {

Velt::TestSupport::SSyntheticHolterOptions DayRecording() {
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = 200;
    options.durationSeconds = 24 * 3600;
    return options;
}

void BM_ReadSamplesOnly(benchmark::State& state) {
    Velt::TestSupport::CSyntheticRecording recording(DayRecording());
    const unsigned minute = recording.GetSampleRate() * 60;
    for (auto _ : state) {
        std::size_t samples = 0;
        for (unsigned first = 0; first < unsigned(recording.GetSamplesPerLead()); first += minute)
            samples += recording.GetChunck(first, minute)->GetDerivedECGCount() + 1;
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_ReadSamplesOnly)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WholeAnalysis(benchmark::State& state) {
    Velt::TestSupport::CSyntheticRecording recording(DayRecording());
    for (auto _ : state) {
        Velt::ScanEngine::CMultidayAnalysis analysis;
        benchmark::DoNotOptimize(analysis.Run(&recording));
    }
    state.counters["annotations"] = double(recording.GetAnnotationSet().Size());
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// Speed of the synthetic Holter generator: planning a day, rendering it, and writing the bundled sample recording
// (24 h, 3 leads, 200 Hz), which must take a few seconds in a release build.

#include "tests/support/SyntheticHolter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace Velt::TestSupport;

namespace {

SSyntheticHolterOptions Day(int leads, int rate) {
    SSyntheticHolterOptions o;
    o.leads = leads;
    o.samplingRate = rate;
    o.durationSeconds = 24 * 3600;
    o.mix = SEventMix::Typical();
    return o;
}

void BM_PlanDay(benchmark::State& state) {
    for (auto _ : state) {
        CSyntheticHolter holter(Day(3, 200));
        benchmark::DoNotOptimize(holter.Truth().beats.data());
    }
}
BENCHMARK(BM_PlanDay)->Unit(benchmark::kMillisecond);

// Rendering one hour of a recording of the given leads and rate; reports samples per second over all leads.
void BM_RenderHour(benchmark::State& state) {
    const auto leads = static_cast<int>(state.range(0));
    const auto rate = static_cast<int>(state.range(1));
    SSyntheticHolterOptions o = Day(leads, rate);
    o.durationSeconds = 3600;
    const CSyntheticHolter holter(o);
    std::vector<std::int16_t> out(static_cast<std::size_t>(holter.SamplesPerLead() * leads));
    for (auto _ : state) {
        holter.Render(0, holter.SamplesPerLead(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_RenderHour)->Args({3, 200})->Args({12, 1000})->Unit(benchmark::kMillisecond);

// The sample recording of the demo, planned, rendered and written to a temporary file.
void BM_WriteSampleRecording(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velt-generator-bench-" + std::to_string(::getpid()) + ".ecg");
    for (auto _ : state) {
        const CSyntheticHolter holter(Day(3, 200));
        holter.WriteIshne(path);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteSampleRecording)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

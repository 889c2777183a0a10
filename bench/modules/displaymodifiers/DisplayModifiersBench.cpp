// The display modifiers run on every chunk a page fetches, so they must keep up with redrawing: a 12-lead page of
// ten seconds at 1000 Hz filtered, shift-corrected and inverted. Aim: well under the 16 ms of a frame.

#include "model/ECG.h"
#include "modules/displaymodifiers/ChunkModifiers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

Velt::CECG Page(int leads, int rate, int seconds) {
    Velt::CECG ecg;
    for (int lead = 0; lead < leads; ++lead) {
        auto* channel =
            ecg.AddChannel(Velt::LeadSpecification::LEAD_SPECIFICATION(Velt::LeadSpecification::LEAD_I + lead), 200,
                           rate, std::size_t(rate * seconds));
        for (int i = 0; i < rate * seconds; ++i)
            channel->push_back(std::int16_t(std::lround(800 * std::sin(2 * std::numbers::pi * 1.2 * i / rate) +
                                                        60 * std::sin(2 * std::numbers::pi * 50.0 * i / rate))));
    }
    return ecg;
}

void BM_LowPassTwelveLeadPage(benchmark::State& state) {
    const Velt::CECG page = Page(12, int(state.range(0)), 10);
    for (auto _ : state) {
        Velt::CECG chunk = page;
        Velt::DisplayModifiers::ApplyLowPassFilter(chunk);
        benchmark::DoNotOptimize(chunk[0]->data());
    }
}
BENCHMARK(BM_LowPassTwelveLeadPage)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AllModifiersTwelveLeadPage(benchmark::State& state) {
    const Velt::CECG page = Page(12, 1000, 10);
    for (auto _ : state) {
        Velt::CECG chunk = page;
        Velt::DisplayModifiers::CorrectVerticalShift(chunk);
        Velt::DisplayModifiers::ApplyLowPassFilter(chunk);
        Velt::DisplayModifiers::InvertLeads(chunk, {1, 5});
        benchmark::DoNotOptimize(chunk[0]->data());
    }
}
BENCHMARK(BM_AllModifiersTwelveLeadPage)->Unit(benchmark::kMillisecond);

} // namespace

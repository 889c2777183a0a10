// The lead modifiers run on every chunk a page fetches, like the display modifiers: a page of ten seconds at 1000 Hz
// with I, II and six chest leads gets its four limb leads and CL, CR, CF computed, and a 12-lead page has its flat
// stretches hidden. Aim: well under the 16 ms of a frame.

#include "model/ECG.h"
#include "modules/recordingeditor/LeadOperations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Velt::LeadSpecification;

Velt::CECG Page(std::initializer_list<LEAD_SPECIFICATION> leads, int rate, int seconds) {
    Velt::CECG ecg;
    int phase = 0;
    for (LEAD_SPECIFICATION lead : leads) {
        auto* channel = ecg.AddChannel(lead, 200, rate, std::size_t(rate * seconds));
        for (int i = 0; i < rate * seconds; ++i)
            channel->push_back(std::int16_t(std::lround(800 * std::sin(2 * std::numbers::pi * 1.2 * i / rate + phase) +
                                                        60 * std::sin(2 * std::numbers::pi * 50.0 * i / rate))));
        ++phase;
    }
    return ecg;
}

void BM_ReconstructLimbAndChestLeads(benchmark::State& state) {
    const Velt::CECG page =
        Page({LEAD_I, LEAD_II, LEAD_V1, LEAD_V2, LEAD_V3, LEAD_V4, LEAD_V5, LEAD_V6}, int(state.range(0)), 10);
    for (auto _ : state) {
        Velt::CECG chunk = page;
        for (LEAD_SPECIFICATION target : {LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF})
            Velt::RecordingEditor::ReconstructLimbLead(chunk, target, false);
        for (LEAD_SPECIFICATION target : {LEAD_CL, LEAD_CR, LEAD_CF})
            Velt::RecordingEditor::ReconstructCxLead(chunk, target, false);
        benchmark::DoNotOptimize(chunk.back()->data());
    }
}
BENCHMARK(BM_ReconstructLimbAndChestLeads)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HideFlatStretchesTwelveLeadPage(benchmark::State& state) {
    Velt::CECG page = Page(
        {LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF, LEAD_V1, LEAD_V2, LEAD_V3, LEAD_V4, LEAD_V5, LEAD_V6},
        1000, 10);
    for (std::size_t i = 2000; i < 6000; ++i)
        (*page[3])[i] = 0; // one lead off for four seconds
    for (auto _ : state) {
        Velt::CECG chunk = page;
        for (const auto& channel : chunk)
            Velt::RecordingEditor::RemoveFlatSegments(*channel);
        benchmark::DoNotOptimize(chunk[3]->data());
    }
}
BENCHMARK(BM_HideFlatStretchesTwelveLeadPage)->Unit(benchmark::kMillisecond);

} // namespace

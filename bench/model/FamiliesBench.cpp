// Sorting a day of beats (about 100,000, 200 Hz) into 30-second time families and 50 ms RR families, as a session
// load or an analysis run does; and the zero-phase low-pass filter over a representative-beat window and over a
// ten-minute channel.

#include "model/FamiliesGroup.h"
#include "model/LowPassFilter.h"
#include "tests/model/TestRecording.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

std::unique_ptr<Testing::CTestRecording> DayOfBeats() {
    const unsigned rate = 200;
    const int samples = int(rate) * 24 * 3600;
    auto r = std::make_unique<Testing::CTestRecording>(rate, samples, 2);
    CECGAnnotationSet& set = r->GetAnnotationSet();
    int rr = 860;
    for (int s = 100; s < samples; s += rr / 5) {
        auto beat = set.AddAnnotationOfType(AT_BEAT_NORMAL);
        beat->SetStart(s);
        set.AddAnnotationOfType(AT_RR_VALUE, set.FindNode(beat.get()))->SetValue(std::to_string(rr) + " ms");
        rr = 600 + (rr * 7 + 13) % 600;
    }
    return r;
}

void BinADay(benchmark::State& state, ECG_FAMILY_TYPE type, double bin) {
    const auto recording = DayOfBeats();
    CFamilyGroupProperties properties;
    properties.m_eFamilyType = type;
    properties.m_fBinDimension = bin;
    properties.m_pHolter = recording.get();
    for (auto _ : state) {
        CFamiliesGroup group(properties);
        group.AddBeatsBelow(&recording->GetAnnotationSet());
        benchmark::DoNotOptimize(group.GetFamilyCount());
    }
}

void BM_TimeFamiliesOfADay(benchmark::State& state) {
    BinADay(state, ECGFT_TIME, 30 * 200.0);
}
BENCHMARK(BM_TimeFamiliesOfADay)->Unit(benchmark::kMillisecond);

void BM_RRFamiliesOfADay(benchmark::State& state) {
    BinADay(state, ECGFT_RR_RATE, 50);
}
BENCHMARK(BM_RRFamiliesOfADay)->Unit(benchmark::kMillisecond);

void BM_LowPassFilter(benchmark::State& state) {
    const std::size_t count = std::size_t(state.range(0));
    std::vector<std::int16_t> in(count);
    for (std::size_t i = 0; i < count; ++i)
        in[i] = std::int16_t(1000 * std::sin(double(i) * 0.05) + 50 * std::sin(double(i) * 1.3));
    std::vector<float> out(count);
    for (auto _ : state) {
        LowPassFilter(in.data(), out.data(), count, 200, 30.0f, 0, -32768);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
}
BENCHMARK(BM_LowPassFilter)->Arg(240)->Arg(200 * 600);

} // namespace

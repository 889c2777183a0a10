// Reading 10-second windows of a 24-hour, 2-lead, 200 Hz recording that carries a day of beats (about 100,000) with
// their RR children: what a page pays for every scroll step.

#include "tests/model/TestRecording.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

std::unique_ptr<Testing::CTestRecording> DayRecording() {
    const unsigned rate = 200;
    const int samples = int(rate) * 24 * 3600;
    auto r = std::make_unique<Testing::CTestRecording>(rate, samples, 2);
    CECGAnnotationSet& set = r->GetAnnotationSet();
    auto position = set.BeginTop();
    for (int s = 100; s < samples; s += 172) { // about 70 bpm
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_NORMAL));
        beat->SetStart(s);
        position = set.AddSiblingAnnotationTimeOrdered(beat, set.EndTop());
        set.AddAnnotationOfType(AT_RR_VALUE, position)->SetStart(s);
    }
    return r;
}

void BM_ReadTenSecondWindows(benchmark::State& state) {
    static auto recording = DayRecording();
    std::mt19937 random(1);
    std::uniform_int_distribution<unsigned> start(0, unsigned(recording->GetSamplesPerLead()) - 2000);
    const bool modifiers = state.range(0) != 0;
    auto connection = recording->m_Modifiers.connect([](CHolterECG* chunk) { chunk->RemoveMean(); });
    for (auto _ : state) {
        CHolterECGPtr chunk = recording->GetECG(start(random), 2000u, modifiers);
        benchmark::DoNotOptimize(chunk->GetAnnotationSet(0)->Size());
    }
    connection.disconnect();
    state.counters["windows/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTenSecondWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

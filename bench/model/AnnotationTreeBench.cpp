// The annotation tree at Holter scale: a day of beats (100,000) inserted in time order with their RR children, then
// each beat's children queried and each beat searched by start, as the editing operations do.

#include "model/ECGAnnotationSet.h"

#include <benchmark/benchmark.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 100000;

void Fill(CECGAnnotationSet& set, std::vector<CECGAnnotationPtr>* beats) {
    auto position = set.BeginTop();
    for (int i = 0; i < kBeats; ++i) {
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_NORMAL));
        beat->SetStart(100.0 + 172.0 * i);
        position = set.AddSiblingAnnotationTimeOrdered(beat, position);
        set.AddAnnotationOfType(AT_RR_VALUE, position)->SetValue("860 ms");
        set.AddAnnotationOfType(AT_HR, position)->SetValue("70 bpm");
        if (beats)
            beats->push_back(*position);
    }
}

void BM_InsertBeatsWithChildren(benchmark::State& state) {
    for (auto _ : state) {
        CECGAnnotationSet set;
        Fill(set, nullptr);
        benchmark::DoNotOptimize(set.Size());
    }
    state.counters["beats/s"] = benchmark::Counter(double(state.iterations()) * kBeats, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertBeatsWithChildren)->Unit(benchmark::kMillisecond);

void BM_QueryChildrenOfEveryBeat(benchmark::State& state) {
    CECGAnnotationSet set;
    std::vector<CECGAnnotationPtr> beats;
    Fill(set, &beats);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const CECGAnnotationPtr& beat : beats)
            found += set.GetAnnotationsOfType(AT_RR_VALUE, beat.get()).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()) * kBeats, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueryChildrenOfEveryBeat)->Unit(benchmark::kMillisecond);

void BM_FindEveryBeatByStart(benchmark::State& state) {
    CECGAnnotationSet set;
    std::vector<CECGAnnotationPtr> beats;
    Fill(set, &beats);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const CECGAnnotationPtr& beat : beats)
            found += set.FindAnnotation(*beat) != set.end();
        benchmark::DoNotOptimize(found);
    }
    state.counters["searches/s"] = benchmark::Counter(double(state.iterations()) * kBeats, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindEveryBeatByStart)->Unit(benchmark::kMillisecond);

void BM_QueryAllRRValues(benchmark::State& state) {
    CECGAnnotationSet set;
    Fill(set, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(set.GetAnnotationsOfType(AT_RR_VALUE).size());
}
BENCHMARK(BM_QueryAllRRValues)->Unit(benchmark::kMillisecond);

} // namespace

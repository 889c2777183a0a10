// The annotation tree at Holter scale: a day of beats (100,000) inserted in time order with their RR children, then
// each beat's children queried and each beat searched by start, as the editing operations do; and the heap a day's
// result takes, per beat.

#include "model/ECGAnnotationSet.h"
#include "model/editing/RRAnnotations.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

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

// The bytes the heap holds (in use, allocator headers and rounding included, large blocks too).
double HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The heap a set filled by fill(set) takes, in bytes per beat of a day, as the set's counter.
template <typename Fill> void MeasureHeapPerBeat(benchmark::State& state, Fill&& fill) {
    double bytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        {
            CECGAnnotationSet set;
            fill(set);
            bytes = HeapInUse() - before;
            benchmark::DoNotOptimize(set.Size());
        }
    }
    state.counters["bytes_per_beat"] = bytes / kBeats;
}

// The heap a day's annotations take, in bytes per beat: as the beat detector and the rhythm analysis leave a day
// (each beat with its RR value as a child), and as the batch analysis of a long recording keeps each day in the
// result (the RR values alone, at the top level).
void BM_HeapPerBeatOfADay(benchmark::State& state) {
    const bool beats = state.range(0) == 1;
    MeasureHeapPerBeat(state, [&](CECGAnnotationSet& set) {
        for (int i = 0; i < kBeats; ++i) {
            const double start = 100.0 + 172.0 * i;
            const std::string value = std::to_string(860 + i % 40) + " ms";
            if (beats) {
                // As the detector adds them: the beat in time order, its RR value at the beat's position (no
                // search by pointee, so no index for it).
                CECGAnnotation beat{CAnnotationID(AT_BEAT_NORMAL)};
                beat.SetStart(start);
                beat.SetTemplateNumber(i % 7);
                const auto position = set.AddSiblingAnnotationTimeOrdered(&beat, set.EndTop());
                CECGAnnotationPtr rr = set.AddAnnotationOfType(AT_RR_VALUE, position);
                rr->SetValue(value);
                rr->SetStart(start);
            } else {
                CECGAnnotationPtr rr = set.AddAnnotationOfType(AT_RR_VALUE);
                rr->SetValue(value);
                rr->SetStart(start);
            }
        }
        set.SortByTime();
    });
}
BENCHMARK(BM_HeapPerBeatOfADay)->ArgName("beatsWithRR")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The heap of a day's beats with their RR values and heart rates as the analysis of one recording makes them: as
// children in the tree (the passes over a range, as an edit runs them), or packed in the beats' nodes (the passes
// over the whole set, as the analysis runs them).
void BM_HeapPerBeatWithRRAndHeartRate(benchmark::State& state) {
    const bool packed = state.range(0) == 1;
    MeasureHeapPerBeat(state, [&](CECGAnnotationSet& set) {
        for (int i = 0; i < kBeats; ++i) {
            CECGAnnotation beat{CAnnotationID(AT_BEAT_NORMAL)};
            beat.SetStart(100.0 + 172.0 * i + i % 40);
            beat.SetTemplateNumber(i % 7);
            set.AddSiblingAnnotationTimeOrdered(&beat, set.EndTop());
        }
        if (packed) {
            Editing::ComputeRRAnnotations(&set, 200);
            Editing::ComputeHRAnnotations(&set, 200, false, 10);
        } else {
            Editing::ComputeRRAnnotations(&set, 200, set.begin(), set.end());
            Editing::ComputeHRAnnotations(&set, 200, set.begin(), set.end(), false, 10);
        }
    });
}
BENCHMARK(BM_HeapPerBeatWithRRAndHeartRate)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

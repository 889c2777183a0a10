// The data the histogram and rhythms pages derive from a 24-hour recording of 100,000 beats with RR values and a few
// hundred rhythm episodes: the histogram's beat list and its RR / DRR bins, and the rhythms page's trend (one pass
// over the tree, one pass of the sliding window) and the bars of "ALL". The pages derive them again after every
// edit, at their next paint. Aims: the beat list with its bins under 50 ms, the trend with its bars under 50 ms.

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "modules/histogram/HistogramData.h"
#include "modules/rhythmlist/RhythmData.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 100000;
constexpr unsigned kRate = 200;

// The recording of the day: its annotations only.
Testing::CBeatsOnlyRecording& DayRecording() {
    static const std::unique_ptr<Testing::CBeatsOnlyRecording> recording = [] {
        auto made = std::make_unique<Testing::CBeatsOnlyRecording>(kRate, 1);
        CECGAnnotationSet& day = made->GetAnnotationSet();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> event(0, 99);
        std::uniform_int_distribution<int> jitter(-10, 10);
        double position = 100;
        for (int i = 0; i < kBeats; ++i) {
            const int rr = 170 + jitter(random);
            position += rr;
            const int kind = event(random);
            CECGAnnotationPtr beat = day.AddAnnotationOfType(kind == 0   ? AT_BEAT_PVC
                                                             : kind == 1 ? AT_BEAT_SPRVNT
                                                                         : AT_BEAT_NORMAL);
            beat->SetStart(position);
            auto value = day.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat);
            value->SetStart(position);
            value->SetValue(std::to_string(rr * 5) + " ms");
            if (i % 300 == 150) {
                auto episode = day.AddAnnotationOfType(i % 600 == 150 ? AT_SINGLE_V : AT_AFIB);
                episode->SetStart(position);
                episode->SetEnd(position + 2000);
            }
        }
        day.SortByTime();
        return made;
    }();
    return *recording;
}

const CECGAnnotationSet& Day() {
    return DayRecording().GetAnnotationSet();
}

void HistogramOfADay(benchmark::State& state) {
    const Testing::CBeatsOnlyRecording& recording = DayRecording();
    for (auto _ : state) {
        HistoView::CBeatList list;
        list.Build(recording);
        HistoView::CHistogramOptions options;
        benchmark::DoNotOptimize(HistoView::ComputeBeatHistogram(list, "RR", -2, options).size());
        benchmark::DoNotOptimize(HistoView::ComputeBeatHistogram(list, "DRR", 0, options).size());
    }
}

void RhythmTrendOfADay(benchmark::State& state) {
    const CECGAnnotationSet& set = Day();
    for (auto _ : state) {
        RhythmList::STrendSeries series;
        RhythmList::CollectTrendEntries(set, kRate, 24LL * 3600 * 1000, false, series);
        RhythmList::ComputeTrend(series, 60);
        benchmark::DoNotOptimize(
            RhythmList::BuildBars(series.rhythms, RhythmList::RC_ALL, {}, 1000, kRate).bars.size());
    }
}

} // namespace

BENCHMARK(HistogramOfADay)->Unit(benchmark::kMillisecond);
BENCHMARK(RhythmTrendOfADay)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

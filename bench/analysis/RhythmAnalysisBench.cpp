// The rhythm analysis of one day of beats (100,000, with their RR values, some premature beats, a slow night and a
// stretch of irregular rhythm), as the multiday run and the rhythm commands run it.

#include "analysis/VELTRhythmAnalysis.h"

#include "model/Holter.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 100000;
constexpr unsigned kRate = 200;

void FillDay(CHolter& recording) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> irregular(450, 1100);
    std::uniform_int_distribution<int> event(0, 199);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto hint = set.BeginTop();
    double position = 200;
    for (int i = 0; i < kBeats; ++i) {
        int rr = i < 20000 ? 1450 : 800; // a slow start
        ANNOTATION_TYPE type = AT_BEAT_NORMAL;
        if (i >= 50000 && i < 52000)
            rr = irregular(random);
        else if (event(random) == 0)
            type = AT_BEAT_PVC, rr = 450;
        else if (event(random) == 0)
            rr = 500;
        position += rr * double(kRate) / 1000;
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(type));
        beat->SetStart(position);
        auto at = set.AddSiblingAnnotationTimeOrdered(beat, hint);
        hint = CECGAnnotationSet::sibling_iterator(at);
        if (i > 0)
            set.AddAnnotationOfType(AT_RR_VALUE, at)->SetValue(std::to_string(rr) + " ms");
    }
    recording.SetSamplesPerLead(int(position) + 1000);
}

void BM_AnalyzeDayOfBeats(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Testing::CBeatsOnlyRecording recording(kRate);
        FillDay(recording);
        CVELTRhythmAnalysisOptions options;
        CVeltBeatDetectorOptions detector;
        CVELTRhythmAnalysis analysis(&options);
        state.ResumeTiming();
        analysis.Analyze(&recording, &detector);
        benchmark::DoNotOptimize(recording.GetAnnotationSet().TopLevelCount());
    }
    state.SetItemsProcessed(state.iterations() * kBeats);
}
BENCHMARK(BM_AnalyzeDayOfBeats)->Unit(benchmark::kMillisecond);

} // namespace

// Stepping through the ventricular beats of a day (about 540 among 108,000 beats, three leads at 200 Hz) as the
// strip editor does on Tab: find the next entry, read the 10-second window around it with its annotations, and
// stepping in time through the annotations of a window (Q). Aim: under 1 ms per step.

#include "modules/stripeditor/EditorNavigation.h"

#include "model/AnnotationTypes.h"
#include "tests/model/TestRecording.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 108000;
constexpr unsigned kRate = 200;

std::unique_ptr<Testing::CTestRecording> Day() {
    auto recording = std::make_unique<Testing::CTestRecording>(kRate, int(kRate) * 86400 + 2000, 3);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> event(0, 199);
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    double position = 200;
    for (int i = 0; i < kBeats; ++i) {
        const bool pvc = event(random) == 0;
        position += pvc ? 90 : 160;
        set.AddAnnotationOfType(pvc ? AT_BEAT_PVC : AT_BEAT_NORMAL)->SetStart(position);
    }
    return recording;
}

void BM_NextVentricularBeatOfTheDay(benchmark::State& state) {
    const auto recording = Day();
    StripEditor::CEditorNavigation navigation;
    navigation.SetRecording(recording.get());
    navigation.SetPageSeconds(10);
    navigation.SetWindowStart(0, false);
    navigation.SetSelection(recording->GetAnnotationSet().GetAnnotationsOfType(AT_BEAT_PVC), "V");
    const std::vector<CECGAnnotation*> none;
    for (auto _ : state) {
        if (!navigation.NextItem(false, none)) {
            state.PauseTiming();
            navigation.SetSelectionIndex(-1);
            state.ResumeTiming();
        }
    }
    state.counters["entries"] = double(navigation.Selection().size());
}
BENCHMARK(BM_NextVentricularBeatOfTheDay)->Unit(benchmark::kMicrosecond);

void BM_NextAnnotationInTime(benchmark::State& state) {
    const auto recording = Day();
    StripEditor::CEditorNavigation navigation;
    navigation.SetRecording(recording.get());
    navigation.SetPageSeconds(60);
    navigation.SetWindowStart(double(kRate) * 43200, false);
    const std::vector<CECGAnnotation*> none;
    for (auto _ : state) {
        if (!navigation.NextItem(true, none)) {
            state.PauseTiming();
            navigation.SetSecondSelected(nullptr);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_NextAnnotationInTime)->Unit(benchmark::kMicrosecond);

} // namespace

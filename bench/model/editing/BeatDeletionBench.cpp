// Deleting 10,000 beats from a day of beats (about 100,000) and bringing RR, heart rate and the rhythm episodes of
// the touched range up to date with the real rhythm analyser, as the beat editor does for a large selection.

#include "analysis/EditingEngine.h"
#include "model/Holter.h"
#include "model/editing/DataEditing.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 100000;
constexpr unsigned kRate = 200;

void FillDay(CHolter& recording) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> event(0, 199);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    double position = 200;
    for (int i = 0; i < kBeats; ++i) {
        ANNOTATION_TYPE type = event(random) == 0 ? AT_BEAT_PVC : AT_BEAT_NORMAL;
        position += (type == AT_BEAT_PVC ? 450 : 800) * double(kRate) / 1000;
        set.AddAnnotationOfType(type)->SetStart(position);
    }
    recording.SetSamplesPerLead(int(position) + 1000);
    CDataEditing editing(&recording, nullptr, nullptr);
    editing.UpdateRRAndHR(false, set.begin(), set.end());
}

void BM_DeleteTenThousandBeatsAndReanalyse(benchmark::State& state) {
    Sordel::CEditingEngine engine;
    CSynchronousJobRunner runner;
    for (auto _ : state) {
        state.PauseTiming();
        Testing::CBeatsOnlyRecording recording(kRate);
        FillDay(recording);
        std::vector<Position> positions;
        int index = 0;
        for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it)
            if (index++ >= 40000 && positions.size() < 10000)
                positions.push_back(Position(it));
        CDataEditing editing(&recording, nullptr, nullptr);
        editing.SetEngine(&engine);
        editing.SetJobRunner(&runner);
        state.ResumeTiming();
        editing.DeleteBeats(positions);
        benchmark::DoNotOptimize(editing.m_vDeleted.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DeleteTenThousandBeatsAndReanalyse)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

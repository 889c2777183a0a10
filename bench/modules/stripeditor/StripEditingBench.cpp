// The strip editor's large edits on a day of beats (about 108,000 at 75 a minute), with RR, heart rate and the
// rhythm episodes of the touched range brought up to date by the real analyser: deleting 10,000 selected beats,
// and relabelling a family of 50,000 beats. Aim: under 200 ms each.

#include "analysis/EditingEngine.h"
#include "model/Holter.h"
#include "modules/stripeditor/StripEditing.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <random>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using Velt::Editing::Position;

namespace {

constexpr int kBeats = 108000;
constexpr unsigned kRate = 200;

// Every other beat belongs to family 3; the rest to family 1, with a PVC now and then.
void FillDay(CHolter& recording) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> event(0, 199);
    std::uniform_int_distribution<int> jitter(-8, 8);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    double position = 200;
    for (int i = 0; i < kBeats; ++i) {
        const bool pvc = event(random) == 0;
        position += (pvc ? 90 : 160) + jitter(random);
        CECGAnnotationPtr beat = set.AddAnnotationOfType(pvc ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(position);
        beat->SetTemplateNumber(pvc ? 2 : (i % 2 ? 3 : 1));
    }
    recording.SetSamplesPerLead(int(position) + 1000);
    StripEditor::CDataEditing editing(&recording, nullptr, nullptr);
    editing.UpdateRRAndHR(false, set.begin(), set.end());
}

// Only the edit is timed: the day is made before it and taken down (with the step's record) after it, outside the
// timing. The tree's pointer index is made first, as every recording open in the program has it after its first
// lookup, so that each node the edit adds or erases pays its index update as it does there.
template <class Select, class Edit> void RunEdit(benchmark::State& state, Select select, Edit edit) {
    Sordel::CEditingEngine engine;
    Editing::CSynchronousJobRunner runner;
    std::optional<Testing::CBeatsOnlyRecording> recording;
    std::optional<StripEditor::CDataEditing> editing;
    for (auto _ : state) {
        state.PauseTiming();
        editing.reset();
        recording.emplace(kRate);
        FillDay(*recording);
        const std::vector<Position> positions = select(recording->GetAnnotationSet());
        recording->GetAnnotationSet().FindNode(*positions.front());
        editing.emplace(&*recording, nullptr, nullptr);
        editing->SetEngine(&engine);
        editing->SetJobRunner(&runner);
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit(*editing, positions));
    }
    // The timing stopped with the loop.
    editing.reset();
    recording.reset();
}

void BM_DeleteTenThousandBeats(benchmark::State& state) {
    RunEdit(
        state,
        [](const CECGAnnotationSet& set) {
            std::vector<Position> positions;
            int index = 0;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if (index++ >= 50000 && positions.size() < 10000)
                    positions.push_back(Position(it));
            return positions;
        },
        [](StripEditor::CDataEditing& editing, const std::vector<Position>& positions) {
            return editing.DeleteBeats(positions);
        });
}
BENCHMARK(BM_DeleteTenThousandBeats)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RelabelFamilyOfFiftyThousandBeats(benchmark::State& state) {
    RunEdit(
        state,
        [](const CECGAnnotationSet& set) {
            std::vector<Position> positions;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetTemplateNumber() == 3 && positions.size() < 50000)
                    positions.push_back(Position(it));
            return positions;
        },
        [](StripEditor::CDataEditing& editing, const std::vector<Position>& positions) {
            return editing.ChangeBeatsType(positions, AT_BEAT_SPRVNT);
        });
}
BENCHMARK(BM_RelabelFamilyOfFiftyThousandBeats)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

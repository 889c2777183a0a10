// Edits made through the editing layer reach the real analysis engine: deleting beats re-runs the rhythm analysis of
// the touched range, and template membership follows the beats.

#include "analysis/EditingEngine.h"
#include "analysis/TemplatesModifier.h"
#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "model/TemplateECG.h"
#include "model/editing/DataEditing.h"
#include "tests/analysis/RhythmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Velt::Testing {
namespace {

using Sordel::CEditingEngine;
using Sordel::CVELTRhythmAnalysis;
using Sordel::CVELTRhythmAnalysisOptions;

// Sixty beats 800 ms apart with early ventricular couplets at beats 15-16 and 45-46, analysed once.
std::string CoupletLetters() {
    std::string letters(60, 'N');
    for (std::size_t i : {15, 16, 45, 46})
        letters[i] = 'V';
    return letters;
}
std::vector<int> CoupletRR() {
    std::vector<int> rr(60, 800);
    for (std::size_t i : {15, 16, 45, 46})
        rr[i] = 450;
    rr[17] = rr[47] = 1150;
    return rr;
}

class EditingEngineTest : public ::testing::Test {
protected:
    EditingEngineTest() : beats(CoupletLetters(), CoupletRR()) {
        CVELTRhythmAnalysis analysis(&options);
        analysis.Analyze(&beats.Recording(), nullptr);
    }
    // The types of the rhythm episodes that cover the time.
    std::multiset<unsigned> EpisodesAt(double start) {
        std::multiset<unsigned> types;
        for (const SEpisode& e : Episodes(beats.Set()))
            if (e.start <= start && start <= e.end)
                types.insert(e.type);
        return types;
    }
    // Deletes beat 16, the second beat of the first couplet: what was a couplet is a single ventricular beat now.
    void DeleteBeatSixteen(Editing::CDataEditing& editing) {
        editing.SetJobRunner(&runner);
        const double first = beats.Start(15);
        const auto before = EpisodesAt(first);
        const auto far = EpisodesAt(beats.Start(45));
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before, far);
        ASSERT_TRUE(editing.DeleteBeats({beats.Beat(16)}));
        const auto after = EpisodesAt(first);
        EXPECT_FALSE(after.empty());
        EXPECT_NE(after, before);
        // The couplet outside the touched range is left where it was.
        EXPECT_EQ(EpisodesAt(beats.Start(45)), far);
        // What the engine took out and put in is part of the step's record, so undo can restore it.
        const auto recorded = [&](const std::vector<Editing::CChangesObject>& list,
                                  const std::multiset<unsigned>& types) {
            return std::any_of(list.begin(), list.end(), [&](const Editing::CChangesObject& e) {
                return e.m_Annotation.GetMode() == AS::AM_RHYTHM && types.count(e.m_Annotation.GetType()) &&
                       e.m_Annotation.GetStart() <= first && first <= e.m_Annotation.GetEnd();
            });
        };
        EXPECT_TRUE(recorded(editing.m_vDeleted, before));
        EXPECT_TRUE(recorded(editing.m_vAdded, after));
    }

    CVELTRhythmAnalysisOptions options;
    CBeatSequence beats;
    Editing::CSynchronousJobRunner runner;
};

TEST_F(EditingEngineTest, DeletingABeatReanalysesTheTouchedRangeThroughTheEngine) {
    CEditingEngine engine;
    Editing::CDataEditing editing(&beats.Recording(), nullptr, nullptr);
    editing.SetEngine(&engine);
    DeleteBeatSixteen(editing);
    EXPECT_EQ(engine.RhythmRuns(), 1);
}

TEST_F(EditingEngineTest, InstalledDefaultReachesEveryNewEditingContext) {
    CEditingEngine& installed = Sordel::InstallDefaultEditingEngine();
    EXPECT_EQ(Editing::DefaultEditingEngine(), &installed);
    const int runs = installed.RhythmRuns();
    {
        Editing::CDataEditing editing(&beats.Recording(), nullptr, nullptr);
        DeleteBeatSixteen(editing);
    }
    Editing::SetDefaultEditingEngine(nullptr);
    EXPECT_EQ(installed.RhythmRuns(), runs + 1);
}

TEST_F(EditingEngineTest, SilentEditingLeavesTheRhythmsAlone) {
    CEditingEngine engine;
    Editing::CDataEditing editing(&beats.Recording(), nullptr, nullptr);
    editing.SetEngine(&engine);
    editing.SetJobRunner(&runner);
    editing.SetSilent(true);
    const auto before = EpisodesAt(beats.Start(15));
    ASSERT_TRUE(editing.DeleteBeats({beats.Beat(16)}));
    EXPECT_EQ(engine.RhythmRuns(), 0);
    EXPECT_EQ(EpisodesAt(beats.Start(15)), before);
}

TEST_F(EditingEngineTest, DeletedBeatsLeaveTheirTemplates) {
    CTemplatesContainer& templates = beats.Recording().GetTemplates();
    for (std::size_t i = 0; i < 60; ++i)
        (*beats.Beat(i))->SetTemplateNumber((*beats.Beat(i))->GetType() == AS::AT_BEAT_PVC ? 3 : i < 50 ? 1 : 2);
    Sordel::CTemplatesModifier(&templates).AddBeats(&beats.Set());
    ASSERT_NE(templates.GetTemplate(2), nullptr);
    CEditingEngine engine;
    Editing::CDataEditing editing(&beats.Recording(), nullptr, nullptr);
    editing.SetEngine(&engine);
    editing.SetJobRunner(&runner);
    std::vector<Editing::Position> last;
    for (std::size_t i = 50; i < 60; ++i)
        last.push_back(beats.Beat(i));
    ASSERT_TRUE(editing.DeleteBeats(last));
    EXPECT_EQ(templates.GetTemplate(2), nullptr);
    ASSERT_NE(templates.GetTemplate(1), nullptr);
}

} // namespace
} // namespace Velt::Testing

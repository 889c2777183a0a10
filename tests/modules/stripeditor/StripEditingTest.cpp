// The strip editor's editing step: noise regions built around selected beats (table of selections), the progress
// job from 30 regions on, the change record against the recording's annotations, the single-item operations and
// the rhythm-editing rule.

#include "modules/stripeditor/StripEditing.h"

#include "tests/model/editing/EditingFixture.h"
#include "tests/modules/stripeditor/RecordChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using Velt::Editing::Testing::EditingFixture;
using StripEditing = Velt::StripEditor::CDataEditing;
using namespace Velt::StripEditor::Testing;

namespace {

// Starts are in samples and ascend within each table row. A noise region has no end here; the test
// gives it one 20 samples after its start.
struct Item {
    int type; // a beat type, or -1 for a noise region, -13 for an unconfirmed beat
    double start;
};

// The expected regions are compared as a whole vector, so their order and the joining of
// neighbours are checked along with their bounds.
struct RegionCase {
    const char* name;
    std::vector<Item> items;
    std::vector<int> selected; // indexes into items
    std::vector<std::pair<double, double>> regions;
};

} // namespace

// A selected beat's region runs from the beat before it to the beat after it. Beats 300 and 400
// selected together give 200-400 and 300-500, which overlap and are joined into 200-500.
TEST(BuildNoiseRegions, SelectionTable) {
    // Six beats 100 samples apart: index i starts at 100 * (i + 1), so an inner selected beat i
    // gives the region from 100 * i to 100 * (i + 2).
    const std::vector<Item> steady{{72, 100}, {72, 200}, {72, 300}, {72, 400}, {72, 500}, {72, 600}};
    // Where a beat has no neighbour on one side, its own start takes that edge: index 0 of the
    // steady beats gives 100-200. With no neighbour on either side both edges would be 100, and no
    // region is made. An unconfirmed beat is different from an artefact: the walk stops on it and
    // its start becomes the edge, so 300 gives 200-400 and not 100-400.
    const RegionCase cases[] = {
        {"two neighbours give one region", steady, {2, 3}, {{200, 500}}},
        {"artefacts are passed over", {{72, 100}, {71, 200}, {72, 300}, {71, 400}, {72, 500}}, {2}, {{100, 500}}},
        {"calibration beats are passed over", {{72, 100}, {74, 200}, {72, 300}, {72, 400}}, {2}, {{100, 400}}},
        {"an unconfirmed beat ends the walk", {{72, 100}, {-13, 200}, {72, 300}, {72, 400}}, {2}, {{200, 400}}},
        {"the only beat yields nothing", {{72, 100}}, {0}, {}},
        {"regions come sorted whatever the selection order", steady, {4, 1}, {{100, 300}, {400, 600}}},
        {"overlapping and touching regions are joined", steady, {1, 3, 2}, {{100, 500}}},
        {"the first beat starts its own region", steady, {0}, {{100, 200}}},
        {"the last beat ends its own region", steady, {5}, {{500, 600}}},
        {"other annotations are skipped", {{72, 100}, {-1, 150}, {72, 200}, {72, 300}}, {1, 2}, {{100, 300}}},
    };
    for (const RegionCase& c : cases) {
        CECGAnnotationSet set;
        // Runs parallel to c.items, because each item adds exactly one position whichever branch
        // creates it. The indexes in c.selected depend on that.
        std::vector<Editing::Position> positions;
        for (const Item& item : c.items) {
            CECGAnnotationPtr a;
            if (item.type == -1) {
                a = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
                a->SetEnd(item.start + 20);
            } else if (item.type == -13) {
                a = set.AddAnnotationOfType(ANNOTATION_TYPE(109));
            } else {
                a = set.AddAnnotationOfType(ANNOTATION_TYPE(item.type));
            }
            // The start is set only once the annotation is in the set, so the insertion cannot
            // have ordered it by this value. New rows should list their items in ascending time
            // like the present ones.
            a->SetStart(item.start);
            positions.push_back(set.FindNode(a));
        }
        // The selection keeps the order of the row, so {4, 1} really hands over the later beat
        // first and the sorting has to happen inside BuildNoiseRegions.
        std::vector<Editing::Position> selection;
        for (int index : c.selected)
            selection.push_back(positions[std::size_t(index)]);
        std::vector<CECGAnnotation> regions;
        StripEditor::BuildNoiseRegions(set, selection, regions);
        std::vector<std::pair<double, double>> actual;
        for (const CECGAnnotation& r : regions) {
            actual.emplace_back(r.GetStart(), r.GetEnd());
            EXPECT_EQ(r.GetAnnotationID(), NoiseRegionAnnotationID()) << c.name;
            // A noise region applies to the recording as a whole, so it must not name a lead.
            EXPECT_EQ(r.GetLeadID().GetSpec(), LeadSpecification::LEAD_NOT_PRESENT) << c.name;
        }
        EXPECT_EQ(actual, c.regions) << c.name;
    }
}

// Adds two helpers to the editing fixture: one picks selections whose regions stay apart, the
// other sets up an editing step on the fixture's recording, engine and job runner.
class StripEditingFixture : public EditingFixture {
protected:
    // Every third beat from the tenth on: one region each, none touching.
    std::vector<Editing::Position> EveryThirdBeat(int regions) {
        std::vector<Editing::Position> out;
        // Picks beats 10, 13, 16 and so on. Their regions span beats 9-11, 12-14, 15-17, so
        // nothing is joined and the number of regions equals the number of beats. Thirty regions
        // reach up to beat 98, which the recording must contain.
        for (int i = 0; i < regions; ++i)
            out.push_back(TopLevelBeats(std::size_t(10 + 3 * i), 1).front());
        return out;
    }

    // Each call gives a step with an empty change record. The step works on the fixture's
    // recording through a pointer, so edits of successive steps add up there.
    StripEditing Step() {
        StripEditing editing(&recording, nullptr, &options);
        editing.SetEngine(&engine);
        editing.SetJobRunner(&runner);
        editing.SetSilent(true);
        return editing;
    }
};

TEST_F(StripEditingFixture, NoiseRegionsOfSelectedBeatsAreRecordedAndRunAsAJobFromThirtyOn) {
    BuildBeats(300);
    // The two counts lie on either side of the limit: 29 regions must be made directly and 30 must
    // go through the job runner.
    for (const int count : {29, 30}) {
        const std::multiset<Key> before = TopLevel(recording.GetAnnotationSet());
        const std::vector<Editing::Position> selection = EveryThirdBeat(count);
        // The expected bounds are read before the edit, since the edit turns the selected beats
        // into unconfirmed ones and puts regions among the siblings.
        std::vector<std::pair<double, double>> expected;
        std::vector<CECGAnnotationPtr> selected;
        for (const Editing::Position& beat : selection) {
            selected.push_back(*beat);
            // Steps one sibling back, then two forward to get past the beat itself. Nothing is
            // skipped on the way, so this holds only while the direct neighbours are beats.
            CECGAnnotationSet::sibling_iterator s(beat);
            --s;
            const double from = (*s)->GetStart();
            ++s;
            ++s;
            expected.emplace_back(from, (*s)->GetStart());
        }
        // The runner is shared by both passes, so only the difference in its count tells whether
        // this pass started a job.
        const int runsBefore = runner.Runs();
        StripEditing editing = Step();
        ASSERT_TRUE(editing.CreateNoiseRegion(selection)) << count;
        EXPECT_EQ(runner.Runs() - runsBefore, count < 30 ? 0 : 1) << count;
        if (count >= 30) {
            EXPECT_EQ(runner.LastTitle(), "Creating Noise Region...please wait!");
            EXPECT_EQ(runner.LastJobNames(), std::vector<std::string>{"Creating Noise Region"});
        }
        std::vector<std::pair<double, double>> added;
        // Only noise entries are compared, so the check does not depend on what else the step
        // records, such as the changed beats.
        for (const auto& entry : editing.m_vAdded)
            if (entry.m_Annotation.GetMode() == AM_NOISE)
                added.emplace_back(entry.m_Annotation.GetStart(), entry.m_Annotation.GetEnd());
        EXPECT_EQ(added, expected) << count;
        // The regions are in the recording, and the selected beats no longer count as beats.
        std::vector<std::pair<double, double>> stored;
        for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it)
            if ((*it)->GetMode() == AM_NOISE)
                stored.emplace_back((*it)->GetStart(), (*it)->GetEnd());
        // Looks for each expected region rather than comparing the lists, so this part alone would
        // not notice an extra region in the recording.
        for (const auto& region : expected)
            EXPECT_NE(std::find(stored.begin(), stored.end(), region), stored.end());
        // These pointers were taken before the edit, so the check also shows that the beats were
        // changed in place and not replaced by new annotations.
        for (const CECGAnnotationPtr& beat : selected)
            EXPECT_EQ(beat->GetMode(), AM_UNCONFIRMED_BEAT) << beat->GetStart();
        ExpectRecordExplains(editing, before, TopLevel(recording.GetAnnotationSet()));
        ExpectDerivedChildrenMatchReference();
        // The second pass needs confirmed beats without regions again. Positions from the first
        // pass must not be used after this.
        recording.GetAnnotationSet().Clear();
        BuildBeats(300);
    }
}

TEST_F(StripEditingFixture, EmptyOrBeatlessSelectionsChangeNothing) {
    BuildBeats(40);
    const std::multiset<Key> before = TopLevel(recording.GetAnnotationSet());
    StripEditing editing = Step();
    EXPECT_FALSE(editing.CreateNoiseRegion({}));
    // A step without a recording has to refuse even a selection that holds a real beat.
    StripEditing unbound(nullptr, nullptr, &options);
    EXPECT_FALSE(unbound.CreateNoiseRegion(TopLevelBeats(5, 1)));
    EXPECT_EQ(TopLevel(recording.GetAnnotationSet()), before);
    EXPECT_TRUE(editing.m_vAdded.empty());
}

TEST_F(StripEditingFixture, SingleItemFormsRecordWhatTheyStored) {
    BuildBeats(60);
    const std::multiset<Key> before = TopLevel(recording.GetAnnotationSet());
    StripEditing editing = Step();
    const auto beats = TopLevelBeats(20, 2);
    // Halfway between two neighbouring beats, so the new beat coincides with neither.
    const double between = ((*beats[0])->GetStart() + (*beats[1])->GetStart()) / 2;
    CECGAnnotation beat{CAnnotationID(AT_BEAT_PVC)};
    beat.SetStart(between);
    ASSERT_TRUE(editing.AddBeat(beat));
    ASSERT_EQ(editing.m_vAdded.size(), 1u);
    EXPECT_EQ(editing.m_vAdded[0].m_Annotation.GetStart(), between);

    // Fetched after the beat was added, so the positions and indexes describe the set as it now
    // is.
    const auto later = TopLevelBeats(40, 3);
    Editing::CChangesObject region{CECGAnnotation(NoiseRegionAnnotationID())};
    // One sample inside the outer two beats, so of the three only the middle one lies within the
    // region.
    region.m_Annotation.SetStart((*later[0])->GetStart() + 1);
    region.m_Annotation.SetEnd((*later[2])->GetStart() - 1);
    ASSERT_TRUE(editing.AddNoiseRegion(region));
    EXPECT_EQ(region.m_Annotation.GetMode(), AM_NOISE);
    EXPECT_EQ(region.m_Annotation.GetStart(), (*later[0])->GetStart() + 1);
    // The snapshot dates from before both edits, so the record of this one step has to account for
    // the beat and the region together.
    ExpectRecordExplains(editing, before, TopLevel(recording.GetAnnotationSet()));
    ExpectDerivedChildrenMatchReference();
}

TEST_F(StripEditingFixture, RhythmsAreAddedAndDeletedAsOneMode) {
    BuildBeats(80);
    StripEditing editing = Step();
    const auto beats = TopLevelBeats(30, 10);
    Editing::CChangesObject run{CECGAnnotation(CAnnotationID(AT_V_RUN))};
    run.m_Annotation.SetStart((*beats.front())->GetStart());
    run.m_Annotation.SetEnd((*beats.back())->GetStart());
    ASSERT_TRUE(editing.AddRhythms({run}));
    CECGAnnotationPtr stored = recording.GetAnnotationSet().FindAnnotationOfType(AT_V_RUN);
    // Has to stop the test when nothing was stored, because the pointer is passed to FindNode
    // below.
    ASSERT_TRUE(stored);
    // A fresh step, so that m_vDeleted holds the deletion alone and not the earlier addition.
    StripEditing removal = Step();
    ASSERT_TRUE(removal.DeleteRhythms({recording.GetAnnotationSet().FindNode(stored)}));
    EXPECT_FALSE(recording.GetAnnotationSet().FindAnnotationOfType(AT_V_RUN));
    ASSERT_EQ(removal.m_vDeleted.size(), 1u);
    EXPECT_EQ(removal.m_vDeleted[0].m_Annotation.GetType(), AT_V_RUN);
}

TEST(CanEditAnnotation, RuleTable) {
    // The first flag of a pair permits adding and the second deleting, as the AT_AFIB rows show:
    // with {true, false}, adding in mode 1 is allowed and deleting is refused.
    const StripEditor::AnnotationRights rights{
        {AT_V_RUN, {true, true}}, {AT_ST_ELEVATION, {true, true}}, {AT_AVB_1, {false, true}}, {AT_AFIB, {true, false}}};
    struct Case {
        unsigned type;
        bool erase;
        int mode;
        bool expected;
    } const cases[] = {
        {AT_V_RUN, true, 0, false},       {AT_V_RUN, true, 1, true},           {AT_V_RUN, true, 2, true},
        {AT_V_RUN, false, 0, true},       {AT_SINGLE_SVPB, true, 0, false},    {AT_ST_ELEVATION, false, 1, false},
        {AT_ST_ELEVATION, true, 0, true}, {AT_ST_DEPRESSION, false, 1, false}, {AT_AVB2_TYPE2, false, 1, false},
        {AT_AVB_3, true, 1, true},        {AT_AFIB, true, 1, false},           {AT_AFIB, false, 1, true},
        {AT_PAUSE, true, 1, true},        {AT_PAUSE, false, 1, false},         {AT_BEAT_NORMAL, true, 0, true},
    };
    for (const Case& c : cases) {
        CECGAnnotation annotation{CAnnotationID(ANNOTATION_TYPE(c.type))};
        EXPECT_EQ(StripEditor::CanEditAnnotation(annotation, c.erase, rights, c.mode), c.expected)
            << c.type << " erase " << c.erase << " mode " << c.mode;
    }
    // A noise region has no entry in the rights and can still be deleted in mode 0, where a
    // ventricular run cannot.
    EXPECT_TRUE(StripEditor::CanEditAnnotation(CECGAnnotation(NoiseRegionAnnotationID()), true, rights, 0));
}

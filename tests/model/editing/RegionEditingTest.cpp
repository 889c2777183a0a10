/*
 * Exercises the edits that reach beyond single beats: inserting and deleting noise regions and
 * rhythm episodes, shifting beats and whole templates, and keeping beat families current. Edits
 * that change the recording go through a CDataEditing of their own, whose lists of added, deleted
 * and modified annotations are both the result checked and the input of the opposite edit. The
 * fixture's recording, options and engine are shared by the edits of one test, so each edit starts
 * from what the one before it left. Many tests end by comparing the derived children with a
 * reference computation.
 */
#include "EditingFixture.h"

#include <algorithm>
#include <optional>
#include <set>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::Editing::Testing;

namespace {

// Builds a free-standing annotation; it enters the set only when a test adds it or passes it to an
// edit.
CECGAnnotation Region(const CAnnotationID& id, double start, double end) {
    CECGAnnotation region(id);
    region.SetStart(start);
    region.SetEnd(end);
    return region;
}

// A noise region is recognised by its mode, AM_NOISE: its type is AT_CUSTOM, as the expected list
// of the covered-episodes test shows.
CECGAnnotation Noise(double start, double end) {
    return Region(NoiseRegionAnnotationID(), start, end);
}

} // namespace

TEST_F(EditingFixture, RegionsJoinWithTouchingRegionsOfTheirKind) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // The layout is noise 1500–2500, beats at 2600 and 2800, then noise 3000–3100. The annotations
    // are added in start order because no sort follows.
    set.AddAnnotationCopy(Noise(1500, 2500));
    for (double t : {2600.0, 2800.0})
        set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t);
    set.AddAnnotationCopy(Noise(3000, 3100));
    CDataEditing editing(&recording, nullptr, &options);

    // 1000–2000 overlaps 1500–2500, so the new region is widened in place to 1000–2500 and the old
    // one is returned as absorbed, for the caller to remove.
    std::vector<CECGAnnotation> added{Noise(1000, 2000)};
    std::vector<Position> absorbed, beats;
    editing.FindSameTypeNextAndBeatsInside(added, absorbed, beats);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].GetStart(), 1000);
    EXPECT_EQ(added[0].GetEnd(), 2500);
    EXPECT_EQ(absorbed.size(), 1u);

    // Lies wholly within the noise at 1500–2500 and adds nothing, so it is dropped from the list.
    added = {Noise(1600, 1700)};
    absorbed.clear();
    editing.FindSameTypeNextAndBeatsInside(added, absorbed, beats);
    EXPECT_TRUE(added.empty());

    added = {Noise(2600, 2700)}; // no beat between 2500 and 2600: joins the region before
    absorbed.clear();
    beats.clear();
    editing.FindSameTypeNextAndBeatsInside(added, absorbed, beats);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].GetStart(), 1500);
    // The count also shows that the region did not run on to the noise at 3000, since the beat at
    // 2800 would then lie inside as well.
    EXPECT_EQ(beats.size(), 1u); // the beat at 2600 lies inside

    // New regions are joined with one another too: 0–500 and 400–900 overlap and become 0–900.
    added = {Noise(0, 500), Noise(400, 900)};
    absorbed.clear();
    editing.FindSameTypeNextAndBeatsInside(added, absorbed, beats);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].GetEnd(), 900);

    // One call handles one kind of region. A list that mixes noise with a rhythm throws, so
    // callers must split it by kind first.
    added = {Noise(0, 100), Region(CAnnotationID(AT_AFIB), 2550, 2700)};
    EXPECT_THROW(editing.FindSameTypeNextAndBeatsInside(added, absorbed, beats), std::runtime_error);
}

TEST_F(EditingFixture, NoiseOverBeatsUnconfirmsThemAndDeletingItConfirmsThemAgain) {
    BuildBeats(300);
    recording.GetTemplates()[1] = std::make_shared<CTemplateECG>(1, AT_BEAT_NORMAL);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // Taken before the first edit: inserting the noise and deleting it again must lead back to
    // exactly this summary.
    const auto before = Summarise(set);
    const auto inside = TopLevelBeats(150, 3);
    // The margin of 5 on each side puts all three beats inside while staying well short of their
    // neighbours.
    const double from = (*inside.front())->GetStart() - 5;
    const double to = (*inside.back())->GetStart() + 5;

    CDataEditing insertion(&recording, nullptr, &options);
    insertion.SetEngine(&engine);
    ASSERT_TRUE(insertion.InsertNoiseRegions({CChangesObject(Noise(from, to))}, true));
    EXPECT_EQ(insertion.m_vAdded.size(), 1u);
    EXPECT_EQ(engine.deletedFromTemplates, 3);
    for (const Position& beat : inside)
        EXPECT_EQ((*beat)->GetMode(), AM_UNCONFIRMED_BEAT);
    // The re-analysis runs once for the whole edit, not once for each of the three beats.
    EXPECT_EQ(engine.reanalyses, 1);
    ExpectDerivedChildrenMatchReference();

    CDataEditing deletion(&recording, nullptr, &options);
    deletion.SetEngine(&engine);
    // InsertNoiseRegions returns only a bool, so the region is looked up again by value to get a
    // position that can be deleted.
    const Position region = set.FindEqualAnnotationFrom(Noise(from, to), set.begin());
    ASSERT_NE(region, set.end());
    ASSERT_TRUE(deletion.DeleteAnnotationsAt({region}));
    ASSERT_EQ(deletion.m_vDeleted.size(), 1u);
    // The fake template generator gives the beats it takes back template 7.
    for (const Position& beat : inside) {
        // The number is set back to 1 after this check, so that the fake's 7 does not count in the
        // final comparison with `before`.
        EXPECT_EQ((*beat)->GetTemplateNumber(), 7);
        (*beat)->SetTemplateNumber(1);
    }
    EXPECT_EQ(deletion.m_vDeleted[0].m_Annotation.GetMode(), AM_NOISE);
    ExpectDerivedChildrenMatchReference();
    EXPECT_EQ(Summarise(set), before);
}

TEST_F(EditingFixture, ARhythmUnderANewNoiseRegionIsRecordedWithItsValues) {
    BuildBeats(300);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const auto inside = TopLevelBeats(150, 3);
    const double from = (*inside.front())->GetStart() - 5;
    const double to = (*inside.back())->GetStart() + 5;
    // A single ventricular beat's episode with its first RR, as the rhythm analysis writes it.
    CECGAnnotation single{CAnnotationID(AT_SINGLE_V)};
    // The episode starts on the middle one of the three beats, so the noise covers it.
    single.SetStart((*inside[1])->GetStart());
    single.SetEnd((*inside[1])->GetStart() + 100);
    const Position rhythm = set.AddSiblingAnnotationTimeOrdered(&single);
    set.AddAnnotationOfTypeUnder(AT_FIRST_RR, rhythm->get())->SetValue("465");

    CDataEditing insertion(&recording, nullptr, &options);
    ASSERT_TRUE(insertion.InsertNoiseRegions({CChangesObject(Noise(from, to))}, true));
    // Searched by type, so the test does not depend on where in the record the episode stands.
    const auto removed = std::find_if(insertion.m_vDeleted.begin(), insertion.m_vDeleted.end(),
                                      [](const CChangesObject& c) { return c.m_Annotation.GetType() == AT_SINGLE_V; });
    ASSERT_NE(removed, insertion.m_vDeleted.end());
    // Undo puts the episode back from the record: its values must be in it.
    ASSERT_EQ(removed->m_vChildren.size(), 1u);
    EXPECT_EQ(removed->m_vChildren[0].GetType(), AT_FIRST_RR);
    EXPECT_EQ(removed->m_vChildren[0].GetValueText(), "465");
}

TEST_F(EditingFixture, AtrialFibrillationEpisodeGetsItsStatisticsAndRelabelsSupraventricularBeats) {
    BuildBeats(300);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const auto span = TopLevelBeats(100, 41);
    (*span[20])->SetAnnotationID(CAnnotationID(AT_BEAT_SPRVNT));
    // The label above was set directly on the beat, past any edit, so RR values and heart rates
    // are brought up to date over the whole set before the reference range is read.
    CDataEditing relabel(&recording, nullptr, &options);
    relabel.UpdateRRAndHR(false, set.begin(), set.end());

    // No engine: the fake re-analysis would take the new episode out again.
    CDataEditing editing(&recording, nullptr, &options);
    // Starts one sample before the first beat of the span, so that beat is inside, and ends on the
    // start of the last.
    const CECGAnnotation episode =
        Region(CAnnotationID(AT_AFIB), (*span.front())->GetStart() - 1, (*span.back())->GetStart());
    int low = 0, high = 0;
    // The beats' own heart rates, whose windows reach back before the episode.
    ASSERT_TRUE(ComputeWindowedHeartRateRange(&low, &high, set, span.front(), span.back(), kRate, true, 10));
    ASSERT_TRUE(editing.InsertAnnotations({CChangesObject(episode)}));
    const Position inserted = set.FindEqualAnnotationFrom(episode, set.begin());
    ASSERT_NE(inserted, set.end());
    // StoreChildren copies the children in tree order, so the maximum must have been added before
    // the minimum.
    CChangesObject children;
    children.StoreChildren(inserted);
    ASSERT_EQ(children.m_vChildren.size(), 2u);
    EXPECT_EQ(children.m_vChildren[0].GetType(), AT_HRe_MAX);
    EXPECT_EQ(children.m_vChildren[0].GetValueText(), std::to_string(high));
    EXPECT_EQ(children.m_vChildren[1].GetType(), AT_HRe_MIN);
    EXPECT_EQ(children.m_vChildren[1].GetValueText(), std::to_string(low));
    // Within atrial fibrillation the supraventricular beat becomes a normal one. The record keeps
    // its earlier annotation, without which the old label could not be restored.
    EXPECT_EQ((*span[20])->GetType(), AT_BEAT_NORMAL);
    ASSERT_EQ(editing.m_vModified.size(), 1u);
    EXPECT_EQ(editing.m_vModified[0].m_PreviousAnnotation.GetType(), AT_BEAT_SPRVNT);

    CDataEditing again(&recording, nullptr, &options);
    // The same rhythm already covers this stretch, 10 samples in from each end, so the insertion
    // returns false and records nothing.
    EXPECT_FALSE(again.InsertRhythm(
        CChangesObject(Region(CAnnotationID(AT_AFIB), episode.GetStart() + 10, episode.GetEnd() - 10))));
    EXPECT_TRUE(again.m_vAdded.empty());
    ExpectDerivedChildrenMatchReference();
}

TEST_F(EditingFixture, ShiftedBeatKeepsTheSetSortedAndItsRRCurrent) {
    BuildBeats(100);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    CDataEditing none(&recording, nullptr, &options);
    // A shift by 0 is no edit and returns false.
    EXPECT_FALSE(none.ShiftBeat(TopLevelBeats(50, 1)[0], 0));
    const Position beat = TopLevelBeats(50, 1)[0];
    const double start = (*beat)->GetStart();
    const double previous = (*TopLevelBeats(49, 1)[0])->GetStart();

    CDataEditing small(&recording, nullptr, &options);
    ASSERT_TRUE(small.ShiftBeat(beat, -20));
    // `first` holds the beat after the shift and `second` the beat before it.
    EXPECT_EQ(small.m_ShiftedBeat.first.GetStart(), start - 20);
    EXPECT_EQ(small.m_ShiftedBeat.second.GetStart(), start);
    ExpectDerivedChildrenMatchReference();

    // A shift past the previous beat moves the beat to its place in start order.
    CDataEditing large(&recording, nullptr, &options);
    const double target = previous - 30;
    // The beat already stands at start - 20, so the shift is measured from there. With a start of
    // 8000 and the previous beat at 7840, the target is 7810 and the shift 7810 - 7980 = -170.
    ASSERT_TRUE(large.ShiftBeat(TopLevelBeats(50, 1)[0], int(target - (start - 20))));
    double last = -1;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        // Equal starts are allowed; only a step backwards breaks the order.
        EXPECT_LE(last, (*it)->GetStart());
        last = (*it)->GetStart();
    }
    // The shifted beat has changed places with the one before it, so it is now found at index 49
    // instead of 50.
    EXPECT_EQ((*TopLevelBeats(49, 1)[0])->GetStart(), target);
    ExpectDerivedChildrenMatchReference();
}

TEST_F(EditingFixture, CoveredEpisodesAreCutAtTheNewRegion) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    set.AddAnnotationCopy(Region(CAnnotationID(AT_BRADY), 0, 10000));
    set.AddAnnotationCopy(Region(CAnnotationID(AT_V_COUPLED), 4500, 4600));
    for (double t : {3000.0, 4200.0, 4800.0, 6000.0}) {
        auto beat = set.AddAnnotationOfType(AT_BEAT_SPRVNT);
        beat->SetStart(t);
    }
    // The episodes were added before the beats, so the set must be sorted before any edit relies
    // on start order.
    set.SortByTime();

    CDataEditing editing(&recording, nullptr, &options);
    ASSERT_TRUE(editing.InsertNoiseRegions({CChangesObject(Noise(4000, 5000))}, true));
    // Both beat modes are left out below, because the beats at 4200 and 4800 become unconfirmed
    // under the noise.
    std::vector<std::pair<int, std::pair<double, double>>> top;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetMode() != AM_BEAT && (*it)->GetMode() != AM_UNCONFIRMED_BEAT)
            top.push_back({int((*it)->GetType()), {(*it)->GetStart(), (*it)->GetEnd()}});
    // Noise at 4000–5000 splits the bradycardia of 0–10000 into parts ending at 3999 and starting
    // at 5001, one sample clear of it on each side. The couplet at 4500–4600 is wholly covered and
    // leaves no part.
    const std::vector<std::pair<int, std::pair<double, double>>> expected{
        {AT_BRADY, {0, 3999}}, {AT_CUSTOM, {4000, 5000}}, {AT_BRADY, {5001, 10000}}};
    EXPECT_EQ(top, expected);
    // The episode and the couplet were removed and recorded, the two parts of the episode added.
    EXPECT_EQ(editing.m_vDeleted.size(), 2u);
    // The third addition is the noise region itself.
    EXPECT_EQ(editing.m_vAdded.size(), 3u);

    // A ventricular flutter episode selects the other counted beats for relabelling as V.
    std::vector<CECGAnnotation> added{Region(CAnnotationID(AT_VENTRICULAR_FLUTTER), 5500, 6500)};
    std::vector<Position> remove, relabel;
    ANNOTATION_TYPE type = AT_CUSTOM;
    std::vector<CChangesObject> remainders;
    // This call only selects and reports the new label through `type`; it changes no beat. Of the
    // four beats only the one at 6000 lies within 5500–6500.
    editing.FindOverlappedAnnotations(added, remove, relabel, type, remainders);
    EXPECT_EQ(type, AT_BEAT_PVC);
    ASSERT_EQ(relabel.size(), 1u);
    EXPECT_EQ((*relabel[0])->GetStart(), 6000);
}

TEST_F(EditingFixture, ShiftingATemplateShiftsEachOfItsBeats) {
    BuildBeats(120);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto normal = std::make_shared<CTemplateECG>(1, AT_BEAT_NORMAL);
    // The template is given the positions of the normal beats alone, so the shift must leave beats
    // of other types where they are.
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetType() == AT_BEAT_NORMAL)
            normal->m_vBeats.push_back(Position(it));
    CDataEditing none(&recording, nullptr, &options);
    // A missing template and a shift by 0 are both refused before anything is recorded.
    EXPECT_FALSE(none.ShiftTemplateBeats(nullptr, 3));
    EXPECT_FALSE(none.ShiftTemplateBeats(normal.get(), 0));
    CDataEditing editing(&recording, nullptr, &options);
    const double first = (*normal->m_vBeats.front())->GetStart();
    ASSERT_TRUE(editing.ShiftTemplateBeats(normal.get(), 4));
    // One record for each beat, so that every shift can be traced back. A shift of 4 is far
    // smaller than the gap between beats and leaves their order alone.
    EXPECT_EQ(editing.m_vShiftedWithTemplate.size(), normal->m_vBeats.size());
    EXPECT_EQ((*normal->m_vBeats.front())->GetStart(), first + 4);
    EXPECT_TRUE(editing.MakesBeatToBeatObsolete());
    ExpectDerivedChildrenMatchReference();
}

namespace {

// Families keyed by beat start in bins of 1000 samples.
class CFakeFamilies : public IFamiliesGroupEditing {
public:
    std::string GetName() const override { return "Time"; }
    std::optional<CFamilyRecord> FindFamilyOfBeat(const Position& beat) const override {
        // The key is the bin's number, not its first sample: a start of 2350 gives 2. It is read
        // from the beat itself, so the methods here need a beat that is still in the set.
        const double key = std::floor((*beat)->GetStart() / 1000);
        if (!members.count(key))
            return std::nullopt;
        CFamilyRecord record;
        record.m_dKey = key;
        // The count is copied into the record, so a later RemoveBeat does not change what was
        // recorded.
        record.m_Family = members.at(key);
        return record;
    }
    void RemoveBeat(const Position& beat, bool) override {
        const double key = std::floor((*beat)->GetStart() / 1000);
        // The test for the key comes first because members[key] would create a missing family and
        // take it to -1. A family that reaches 0 is erased, so the map can be compared whole with
        // an earlier copy.
        if (members.count(key) && --members[key] == 0)
            members.erase(key);
        ++removals;
    }
    // operator[] starts a missing family at 0, so the first beat creates it with a count of 1.
    void AddBeat(const Position& beat) override { ++members[std::floor((*beat)->GetStart() / 1000)]; }
    std::map<double, int> members;
    int removals = 0;
};

} // namespace

TEST_F(EditingFixture, FamiliesRecordEachTouchedFamilyOnce) {
    BuildBeats(40);
    CFakeFamilies families;
    for (const Position& beat : TopLevelBeats(0, 40))
        families.AddBeat(beat);
    const auto before = families.members;
    CDataEditing deletion(&recording, nullptr, &options);
    deletion.SetFamiliesGroups({&families});
    const auto beats = TopLevelBeats(10, 12); // about two bins
    std::set<double> keys;
    // The keys are gathered before the deletion, while the positions still lead to beats.
    for (const Position& beat : beats)
        keys.insert(std::floor((*beat)->GetStart() / 1000));
    ASSERT_TRUE(deletion.DeleteBeats(beats));
    // One record per family rather than per beat: 12 beats spread over two bins would give two
    // records, although RemoveBeat runs 12 times.
    EXPECT_EQ(deletion.m_vFamilies.size(), keys.size());
    EXPECT_EQ(families.removals, 12);
    EXPECT_EQ(deletion.m_vFamilies[0].m_sGroup, "Time");

    CDataEditing insertion(&recording, nullptr, &options);
    insertion.SetFamiliesGroups({&families});
    ASSERT_TRUE(insertion.InsertBeats(deletion.m_vDeleted));
    // Adding the recorded beats back brings every count to its earlier value and recreates any
    // family that was emptied.
    EXPECT_EQ(families.members, before);
}

TEST_F(EditingFixture, MixedListsGoThroughTheirOwnPaths) {
    BuildBeats(100);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const auto beats = TopLevelBeats(30, 1);
    CECGAnnotation beat = **beats[0];
    CDataEditing deletion(&recording, nullptr, &options);
    ASSERT_TRUE(deletion.DeleteBeats(beats));

    CECGAnnotation statement{CAnnotationID(AT_INTERPRETATION_STATEMENT)};
    statement.SetStart(10);
    statement.SetValue("Sinus rhythm");
    // Read after the deletion, since removing beat 30 moves the later beats down by one index.
    const double t = (*TopLevelBeats(60, 1)[0])->GetStart();
    CDataEditing editing(&recording, nullptr, &options);
    // The list runs statement, noise, rhythm, beat, but the record below runs beat, noise, rhythm,
    // statement: the edit sorts the kinds into its own order. The rhythm starts at t + 500, clear
    // of the noise that ends at t + 3.
    ASSERT_TRUE(editing.InsertAnnotations({CChangesObject(statement), CChangesObject(Noise(t - 3, t + 3)),
                                           CChangesObject(Region(CAnnotationID(AT_AFIB), t + 500, t + 2500)),
                                           deletion.m_vDeleted[0]}));
    ASSERT_EQ(editing.m_vAdded.size(), 4u);
    EXPECT_EQ(editing.m_vAdded[0].m_Annotation.GetMode(), AM_BEAT);
    EXPECT_EQ(editing.m_vAdded[1].m_Annotation.GetMode(), AM_NOISE);
    EXPECT_EQ(editing.m_vAdded[2].m_Annotation.GetType(), AT_AFIB);
    EXPECT_EQ(editing.m_vAdded[3].m_Annotation.GetType(), AT_INTERPRETATION_STATEMENT);

    // Deleting them all again: beats first, the other annotations after, everything recorded.
    std::vector<Position> positions;
    for (const CChangesObject& added : editing.m_vAdded) {
        const Position p = set.FindEqualAnnotationFrom(added.m_Annotation, set.begin());
        if (p != set.end())
            positions.push_back(p);
    }
    ASSERT_EQ(positions.size(), 4u);
    // Reversed so that the beat comes last in the request; finding it first in the record then
    // proves that the deletion sets the order itself.
    std::reverse(positions.begin(), positions.end());
    CDataEditing removal(&recording, nullptr, &options);
    options.m_iRhythmErasing = 0;
    ASSERT_TRUE(removal.DeleteAnnotationsAt(positions));
    ASSERT_EQ(removal.m_vDeleted.size(), 4u);
    EXPECT_EQ(removal.m_vDeleted[0].m_Annotation.GetMode(), AM_BEAT);
    EXPECT_EQ(removal.m_vDeleted[1].m_Annotation.GetMode(), AM_NOISE);
    EXPECT_EQ(removal.m_vDeleted[2].m_Annotation.GetType(), AT_AFIB);
    EXPECT_EQ(removal.m_vDeleted[2].m_vChildren.size(), 2u); // its heart-rate statistics
    EXPECT_EQ(removal.m_vDeleted.back().m_Annotation.GetType(), AT_INTERPRETATION_STATEMENT);
    ExpectDerivedChildrenMatchReference();
}

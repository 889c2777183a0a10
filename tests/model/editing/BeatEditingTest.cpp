/*
 * Runs beat, noise and rhythm edits on in-memory recordings and compares the resulting annotation
 * tree with a second source: a plain reference computation, an equivalent function, or a copy of
 * the set edited alike. Tests on the fixture build beats, hand node positions to a CDataEditing,
 * and then read both the tree and the lists of deleted, added and modified annotations it
 * recorded. Positions are collected before an edit and must be fetched again for nodes the edit
 * removed. RR rules, noise lookup and range widening are checked directly on hand-built sets.
 */
#include "EditingFixture.h"

#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::Editing::Testing;

TEST_F(EditingFixture, RRAndHeartRateOfASyntheticRecordingMatchAPlainComputation) {
    BuildBeats(600);
    ExpectDerivedChildrenMatchReference();
    // Exclusion of V beats changed: the next update covers the whole recording.
    options.m_bExcludeVBeats = 1;
    CDataEditing editing(&recording, nullptr, &options);
    const auto beats = TopLevelBeats(300, 1);
    // One beat is given as the range, yet the whole set must match the reference, since the
    // annotations were computed under the other setting. Afterwards the options record the setting
    // now in force.
    editing.UpdateRRAndHR(false, beats[0], beats[0]);
    EXPECT_EQ(options.m_bAnnotationsExcludeVBeats, 1);
    ExpectDerivedChildrenMatchReference();
}

// Walks through the rules for when a beat gets an RR value. At 200 Hz a sample lasts 5 ms, so the
// distance of 160 samples used here is 800 ms.
TEST(RRAnnotations, RuleCases) {
    Velt::Testing::CTestRecording recording(200, 200 * 60);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto add = [&](ANNOTATION_TYPE type, double start) {
        CECGAnnotationPtr a = set.AddAnnotationOfType(type);
        a->SetStart(start);
        return a;
    };
    add(AT_BEAT_NORMAL, 1000);
    add(AT_BEAT_NORMAL, 1160);   // 800 ms
    add(AT_BEAT_ARTEFACT, 1250); // passed over
    add(AT_BEAT_NORMAL, 1320);   // 800 ms across the artefact
    add(AT_BEAT_CALIB, 1400);    // breaks the sequence
    add(AT_BEAT_NORMAL, 1480);   // none
    CECGAnnotationPtr noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
    noise->SetStart(1500);
    noise->SetEnd(1560);
    add(AT_BEAT_NORMAL, 1640); // a noise region lies between it and 1480: none
    add(AT_BEAT_NORMAL, 1800); // 800 ms
    set.SortByTime();
    ComputeRRAnnotations(&set, 200);
    const Expected actual = ActualRRAndHR(set);
    // Maps a beat's start to its RR value. A beat without a value must be absent from the map, as
    // the first beat is, having no predecessor.
    const std::map<double, int> expected{{1160, 800}, {1320, 800}, {1800, 800}};
    EXPECT_EQ(actual.rr, expected);

    Velt::Testing::CTestRecording slow(128, 128 * 60);
    CECGAnnotationPtr first = slow.GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL);
    first->SetStart(0);
    CECGAnnotationPtr second = slow.GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL);
    second->SetStart(100);
    ComputeRRAnnotations(&slow.GetAnnotationSet(), 128);
    // 100 samples at 128 Hz are 781.25 ms, and the fraction is dropped.
    EXPECT_EQ(ActualRRAndHR(slow.GetAnnotationSet()).rr.at(100), 781);
}

// The index of the noise regions answers as the plain walks over the list do, on overlapping, nested, touching and
// undefined regions, at their ends and between them.
TEST(RRAnnotations, NoiseRegionIndexAnswersAsTheList) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second region lies inside the first, the third overlaps the first, the fourth has no
    // length, the next two touch at 800, and the last two lack a start or an end.
    const std::pair<double, double> regions[] = {{100, 200}, {150, 180}, {190, 400}, {600, 600},
                                                 {700, 800}, {800, 900}, {nan, 950}, {1000, nan}};
    CECGAnnotationSet::AnnotationList noise;
    for (const auto& [start, end] : regions) {
        noise.push_back(std::make_shared<CECGAnnotation>(NoiseRegionAnnotationID()));
        noise.back()->SetStart(start);
        noise.back()->SetEnd(end);
    }
    const CNoiseRegionIndex index(noise);
    // Takes region ends, points just beside them, gaps, and NaN, which compares false with
    // everything and so tests the undefined case on the query side too.
    const double positions[] = {0,   99.5, 100, 150, 200, 399, 400, 401,  599,  600,
                                601, 700,  800, 850, 900, 901, 950, 1000, 2000, nan};
    for (const double at : positions) {
        CECGAnnotation current{CAnnotationID(AT_BEAT_NORMAL)};
        current.SetStart(at);
        EXPECT_EQ(index.Contains(at), IsInsideNoiseRegion(noise, &current)) << at;
        for (const double before : positions) {
            CECGAnnotation previous{CAnnotationID(AT_BEAT_NORMAL)};
            previous.SetStart(before);
            // The two functions take their beats in opposite order: the index has the earlier
            // position first, the list form the current beat first. The loops also give pairs in
            // which "before" lies after "at", and both must agree there as well.
            EXPECT_EQ(index.EndsBetween(before, at), IsNoiseRegionBetween(noise, &current, &previous))
                << before << " to " << at;
        }
    }
}

// The one-call update of RR and heart rate leaves the tree the two passes leave, children order included, on
// children in every order, values out of date, nested values, and a top level out of time order (beats before the
// range start, or past the end of the heart-rate pass, whose RR values are in place ahead of their heart rates).
TEST(RRAnnotations, OneCallUpdateLeavesTheTreeOfTheTwoPasses) {
    const auto build = [](CECGAnnotationSet& set) {
        for (int i = 0; i < 220; ++i) {
            CECGAnnotationPtr beat = set.AddAnnotationOfType(i % 23 == 5 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
            // The last term runs through 0 to 16, which makes neighbouring beats 157 or 174
            // samples apart, 785 or 870 ms at 200 Hz. The RR values thus differ, and one taken
            // from the wrong pair of beats can show.
            beat->SetStart(100.0 + 160 * i + (i * 7919 % 17));
        }
        // The set starts with correct values; the steps below then spoil chosen beats, so the
        // update meets both kinds.
        ComputeRRAnnotations(&set, 200);
        ComputeHRAnnotations(&set, 200, set.begin(), set.end(), false, 10);
        // Positions are kept by the beat's original index. They point at nodes, so they still
        // reach the same beats after the shifts below have changed the times.
        std::vector<Position> beats;
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            beats.push_back(Position(it));
        const auto child = [&](int i, ANNOTATION_TYPE type) { return set.FindAnnotationOfType(type, *beats[i]); };
        // Without a position the new annotation goes directly below beat i; with one it goes
        // deeper, below that node. The start is the beat's own in both cases.
        const auto add = [&](int i, ANNOTATION_TYPE type, const char* value, Position under = Position()) {
            CECGAnnotationPtr a = set.AddAnnotationOfType(type, under.node ? under : beats[i]);
            a->SetStart((*beats[i])->GetStart());
            a->SetValue(value);
            return a;
        };
        add(101, AT_QT, "380 ms");                                    // [RR, HR, QT]
        // Deleting a value and adding it again puts it behind its siblings, which is how the
        // different orders of children come about.
        set.DeleteAnnotationsBelow(CAnnotationID(AT_HR), beats[102]); // [RR, QT, HR]
        add(102, AT_QT, "380 ms");
        set.AddAnnotationOfType(AT_HR, beats[102])->SetValue("75 bpm");
        set.DeleteAnnotationsBelow(CAnnotationID(AT_RR_VALUE), beats[103]); // [HR, RR]
        add(103, AT_RR_VALUE, "800 ms");
        child(104, AT_RR_VALUE)->SetValue("799 ms"); // out of date
        child(105, AT_HR)->SetValue("12 bpm");
        // Here the value is right but the lead is not, and the next line has the right value at
        // the wrong start: comparing values alone would miss both.
        child(106, AT_RR_VALUE)->SetLeadID(CLeadID(LeadSpecification::LEAD_II, ""));
        child(107, AT_HR)->SetStart(1);
        add(108, AT_RR_VALUE, "800 ms");                                        // two RR values
        add(109, AT_RR_VALUE, "800 ms", set.FindNode(add(109, AT_QT, "1 ms"))); // one nested deeper
        set.AddAnnotationOfType(AT_HR, set.FindNode(child(110, AT_RR_VALUE)))->SetValue("75 bpm");
        add(136, AT_QT, "1 ms", set.FindNode(child(136, AT_RR_VALUE))); // values with children of their own
        add(137, AT_QT, "1 ms", set.FindNode(child(137, AT_HR)));
        // Before the range but after its start in time, an RR value below the heart rate ahead of the beat's own:
        // read only after the heart rate is erased.
        const std::string rr99 = child(99, AT_RR_VALUE)->GetValueText();
        set.DeleteAnnotationsBelow(CAnnotationID(AT_RR_VALUE), beats[99]);
        add(99, AT_RR_VALUE, "999 ms", set.FindNode(child(99, AT_HR)));
        add(99, AT_RR_VALUE, rr99.c_str());
        // Beats 98 and 99 move from 15792 and 15949 to 16792 and 16949, past beat 100 at 16106,
        // while their place in the list stays ahead of it.
        for (int i : {98, 99})
            (*beats[i])->Shift(1000);
        CECGAnnotationPtr nested = set.AddAnnotationOfType(AT_BEAT_NORMAL, beats[111]); // a beat below a beat
        nested->SetStart((*beats[111])->GetStart() + 80);
        const Position inner = set.FindNode(nested);
        // The range covers just the nested beat, so it gets an RR value of its own without
        // touching the rest of the set.
        ComputeRRAnnotations(&set, 200, inner, NextNode(inner));
        set.AddAnnotationOfType(AT_HR, inner)->SetValue("75 bpm");
        // Beat 120 moves from 19314 to 11314. It stays inside the range by its place in the list
        // but lies before it in time.
        for (int i : {120, 121}) // before the range start
            (*beats[i])->Shift(-8000);
        for (int i : {140, 141}) // past the heart-rate pass
            (*beats[i])->Shift(100000);
        return std::pair{beats[100], beats[150]};
    };
    // Writes one line per node in tree order with depth, type, start, lead and value, so a
    // difference in nesting or in the order of children shows as well as one in the values.
    const auto dump = [](const CECGAnnotationSet& set) {
        std::vector<std::string> lines;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotation& a = **it;
            int depth = 0;
            // Depth is the number of parents above the node.
            for (auto* n = it.node->parent; n; n = n->parent)
                ++depth;
            lines.push_back(std::to_string(depth) + " " + std::to_string(int(a.GetType())) + " " +
                            std::to_string(a.GetStart()) + " " + a.GetLeadID().GetLabel() + " " + a.GetValueText());
        }
        return lines;
    };
    for (const bool excludeV : {false, true}) {
        // Two recordings are built alike, because an update changes its set and the second
        // function needs the same untouched input.
        Velt::Testing::CTestRecording passes(200, 200 * 3600), oneCall(200, 200 * 3600);
        const auto [start, end] = build(passes.GetAnnotationSet());
        ComputeRRAnnotations(&passes.GetAnnotationSet(), 200, start, end);
        ComputeHRAnnotations(&passes.GetAnnotationSet(), 200, start, end, excludeV, 10);
        const auto [from, to] = build(oneCall.GetAnnotationSet());
        ComputeRRAndHRAnnotations(&oneCall.GetAnnotationSet(), 200, from, to, excludeV, 10);
        EXPECT_EQ(dump(oneCall.GetAnnotationSet()), dump(passes.GetAnnotationSet())) << excludeV;
    }
}

TEST_F(EditingFixture, HeartRateStatisticsOfARange) {
    BuildBeats(300);
    const CECGAnnotationSet& set = recording.GetAnnotationSet();
    int low = 0, high = 0, mean = 0;
    ASSERT_TRUE(ComputeHeartRateStatistics(&low, &high, &mean, set, set.begin(), set.end(), kRate, false, 10));
    const Expected reference = ReferenceRRAndHR(set, kRate);
    double sum = 0;
    for (auto [t, rr] : reference.rr)
        sum += rr;
    // The mean is that of the RR values in milliseconds, rounded, whereas low and high are heart
    // rates per minute.
    EXPECT_EQ(mean, int(std::lround(sum / double(reference.rr.size()))));
    EXPECT_GT(high, low);
    EXPECT_GT(low, 60);
    EXPECT_LT(high, 90);

    Velt::Testing::CTestRecording empty(200, 2000);
    CECGAnnotationPtr rhythm = empty.GetAnnotationSet().AddAnnotationOfType(AT_AFIB);
    rhythm->SetStart(10);
    const CECGAnnotationSet& none = empty.GetAnnotationSet();
    // A set with a rhythm and no beats has nothing to average, which is reported by false.
    EXPECT_FALSE(ComputeHeartRateStatistics(&low, &high, &mean, none, none.begin(), none.end(), 200, false, 10));

    // An RR value without a number (as a damaged file leaves it) counts as no RR value instead of failing.
    Velt::Testing::CTestRecording damaged(200, 2000);
    CECGAnnotationSet& beats = damaged.GetAnnotationSet();
    for (double start : {100.0, 260.0, 420.0})
        beats.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(start);
    for (auto it = beats.BeginTop(); it != beats.EndTop(); ++it) {
        // The three beats get an RR child, but the last one alone gets a number in it.
        CECGAnnotationPtr value = beats.AddAnnotationOfType(AT_RR_VALUE, Position(it));
        value->SetStart((*it)->GetStart());
        if ((*it)->GetStart() == 420.0)
            value->SetValue("800 ms");
    }
    int rr = 0;
    EXPECT_FALSE(GetBeatRRValue(beats, Position(beats.BeginTop()), rr));
    // The single readable value, 800 ms, decides the result: 60000 / 800 gives 75 for both low and
    // high.
    ASSERT_TRUE(ComputeHeartRateStatistics(&low, &high, &mean, beats, beats.begin(), beats.end(), 200, false, 10));
    EXPECT_EQ(mean, 800);
    EXPECT_EQ(low, 75);
    EXPECT_EQ(high, 75);
}

TEST_F(EditingFixture, DeleteAndReinsertBeatsRestoresTheTree) {
    BuildBeats(800);
    recording.GetTemplates()[1] = std::make_shared<CTemplateECG>(1, AT_BEAT_NORMAL);
    const auto before = Summarise(recording.GetAnnotationSet());

    // A deletion of more than 100 beats goes through the job runner and one of up to 100 does not;
    // the two counts lie on both sides of that limit. The second round also needs the tree that
    // the first one restored.
    for (std::size_t count : {std::size_t(100), std::size_t(101)}) {
        CSynchronousJobRunner jobs;
        CDataEditing deletion(&recording, nullptr, &options);
        deletion.SetEngine(&engine);
        deletion.SetJobRunner(&jobs);
        const auto positions = TopLevelBeats(200, count);
        // Read before the deletion, since the node is gone afterwards.
        const double firstStart = (*positions.front())->GetStart();
        int waits = 0;
        // Counts the wait cursors and answers message boxes with OK, so nobody has to click.
        struct Counter : Platform::IUserPrompter {
            int* waits;
            int MessageBox(const std::string&, const std::string&, unsigned) override { return Platform::IDOK; }
            void BeginWaitCursor() override { ++*waits; }
        } counter;
        counter.waits = &waits;
        Platform::IUserPrompter* previous = Platform::SetUserPrompter(&counter);
        ASSERT_TRUE(deletion.DeleteBeats(positions));
        Platform::SetUserPrompter(previous);
        // One wait cursor covers the whole deletion, with or without jobs.
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(jobs.Runs(), count > 100 ? 1 : 0) << count;
        if (count > 100) {
            EXPECT_EQ(jobs.LastTitle(), "Deleting Beats...please wait!");
            EXPECT_EQ(jobs.LastJobNames(), (std::vector<std::string>{"Delete Beats From Templates", "Delete Beats"}));
        }
        ASSERT_EQ(deletion.m_vDeleted.size(), count);
        EXPECT_EQ(deletion.m_vDeleted.front().m_Annotation.GetStart(), firstStart);
        EXPECT_EQ(deletion.m_vDeleted.front().m_Annotation.GetType(), AT_BEAT_NORMAL);
        // The record keeps the beat's children along with the beat, as a later insertion has to
        // restore the beat as it was.
        EXPECT_FALSE(deletion.m_vDeleted.front().m_vChildren.empty());
        EXPECT_EQ(recording.GetAnnotationSet().TopLevelCount(), before.size() - count);
        ExpectDerivedChildrenMatchReference();
        // The neighbour's RR spans the deleted stretch.
        const Expected now = ActualRRAndHR(recording.GetAnnotationSet());
        // With the stretch gone, index 200 is the first beat behind the gap, and its predecessor
        // is now the beat before the gap, more than 10 s earlier.
        const double after = (*TopLevelBeats(200, 1)[0])->GetStart();
        EXPECT_GT(now.rr.at(after), 10000);

        CDataEditing insertion(&recording, nullptr, &options);
        insertion.SetEngine(&engine);
        // What the deletion recorded is the input of the insertion; this pair of calls is how a
        // deletion is undone.
        ASSERT_TRUE(insertion.InsertBeats(deletion.m_vDeleted));
        EXPECT_EQ(insertion.m_vAdded.size(), count);
        // The fake template generator gives inserted beats template 7; put the old numbers back to compare.
        for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it)
            if ((*it)->GetTemplateNumber() == 7)
                (*it)->SetTemplateNumber((*it)->GetType() == AT_BEAT_PVC ? 2 : 1);
        // The summaries include the recomputed values of the neighbours, so the long RR value
        // across the gap must have gone again.
        EXPECT_EQ(Summarise(recording.GetAnnotationSet()), before) << count;
    }
}

TEST_F(EditingFixture, SilentOrEmptyOperationsChangeNothing) {
    BuildBeats(50);
    // Without a recording the deletion reports false and does not touch the positions' set.
    CDataEditing none(nullptr, nullptr, &options);
    EXPECT_FALSE(none.DeleteBeats(TopLevelBeats(0, 3)));
    CDataEditing editing(&recording, nullptr, &options);
    editing.SetEngine(&engine);
    EXPECT_FALSE(editing.DeleteBeats({}));
    EXPECT_FALSE(editing.InsertBeats({}));
    EXPECT_FALSE(editing.ChangeBeatsType({}, AT_BEAT_PVC));
    // The refused calls must not have started a re-analysis either.
    EXPECT_EQ(engine.reanalyses, 0);

    CSynchronousJobRunner jobs;
    CDataEditing silent(&recording, nullptr, &options);
    silent.SetEngine(&engine);
    silent.SetJobRunner(&jobs);
    silent.SetSilent(true);
    // A silent deletion still succeeds, but it neither runs jobs nor calls the engine's
    // re-analysis.
    EXPECT_TRUE(silent.DeleteBeats(TopLevelBeats(0, 49)));
    EXPECT_EQ(jobs.Runs(), 0);
    EXPECT_EQ(engine.reanalyses, 0);
}

TEST_F(EditingFixture, RelabelNormalToVRecordsBeforeAndAfter) {
    BuildBeats(200);
    recording.GetTemplates()[1] = std::make_shared<CTemplateECG>(1, AT_BEAT_NORMAL);
    CDataEditing editing(&recording, nullptr, &options);
    editing.SetEngine(&engine);
    const auto beats = TopLevelBeats(100, 1);
    ASSERT_EQ((*beats[0])->GetType(), AT_BEAT_NORMAL);
    ASSERT_TRUE(editing.ChangeBeatsType(beats, AT_BEAT_PVC));
    ASSERT_EQ(editing.m_vModified.size(), 1u);
    EXPECT_EQ(editing.m_vModified[0].m_PreviousAnnotation.GetType(), AT_BEAT_NORMAL);
    EXPECT_EQ(editing.m_vModified[0].m_Annotation.GetType(), AT_BEAT_PVC);
    // The record of the new state is made after the beat has got its new template, so it carries
    // number 9 and not the old one.
    EXPECT_EQ(editing.m_vModified[0].m_Annotation.GetTemplateNumber(), 9);
    // A changed type bears on the RR values and heart rates around the beat, and on results
    // computed from beat to beat.
    EXPECT_TRUE(editing.AffectsRRAndHR());
    EXPECT_TRUE(editing.MakesBeatToBeatObsolete());
    EXPECT_EQ(engine.reanalyses, 1);
    ExpectDerivedChildrenMatchReference();
    options.m_bExcludeVBeats = 1;
    CDataEditing again(&recording, nullptr, &options);
    // The position found before the relabelling is used again, which relies on the beat keeping
    // its node. The setting has changed, so the update must reach beyond the one beat given.
    again.UpdateRRAndHR(false, beats[0], beats[0]);
    ExpectDerivedChildrenMatchReference();
}

TEST_F(EditingFixture, EpisodesGivenWithBeatsAndErasedByTheReanalysisAreSkippedAndRecorded) {
    BuildBeats(200);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    CECGAnnotation episode{CAnnotationID(AT_AFIB)};
    const double from = (*TopLevelBeats(100, 1)[0])->GetStart();
    // Starts one sample before the first of the three beats, so the episode stands ahead of them
    // in time order and spans the place of the edit.
    episode.SetStart(from - 1);
    episode.SetEnd(from + 500);
    set.AddSiblingAnnotationTimeOrdered(&episode);
    std::vector<Position> positions = TopLevelBeats(100, 3);
    // The episode comes last in the list, after the beats.
    positions.push_back(set.FindAnnotation(episode));
    ASSERT_NE(positions.back(), set.end());

    CDataEditing editing(&recording, nullptr, &options);
    editing.SetEngine(&engine);
    // The re-analysis that belongs to the deletion erases the episode as well, so the node behind
    // the last position may not be used once that has happened.
    ASSERT_TRUE(editing.DeleteBeats(positions));
    EXPECT_EQ(engine.reanalyses, 1);
    // Three beats and the episode recorded by the deletion, the episode again as taken out by the re-analysis.
    ASSERT_EQ(editing.m_vDeleted.size(), 5u);
    // Index 3 is the deletion's own record of the episode, behind the three beats in the order
    // given.
    EXPECT_EQ(editing.m_vDeleted[3].m_Annotation.GetType(), AT_AFIB);
    EXPECT_TRUE(editing.AddsOrDeletesRhythms());
    // 200 beats less 3 leave 197, so no episode remains at the top level.
    EXPECT_EQ(set.TopLevelCount(), 197u);
    ExpectDerivedChildrenMatchReference();
}

TEST(WidenRangeByBeats, StepsOverNonCountingBeats) {
    Velt::Testing::CTestRecording recording(200, 200 * 60);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    std::vector<CECGAnnotationPtr> beats;
    for (int i = 0; i < 20; ++i) {
        // Two artefacts and a calibration beat stand among normal beats; the widening steps over
        // them without counting them.
        const ANNOTATION_TYPE type = (i == 6 || i == 13) ? AT_BEAT_ARTEFACT : i == 14 ? AT_BEAT_CALIB : AT_BEAT_NORMAL;
        beats.push_back(set.AddAnnotationOfType(type));
        beats.back()->SetStart(100.0 * i);
    }
    // The range grows until five counting beats have been passed on either side.
    const auto [first, last] = WidenRangeByBeats(set.FindNode(beats[10]), set.FindNode(beats[11]), set);
    EXPECT_EQ(*first, beats[4]); // 9, 8, 7, 5, 4 (6 is an artefact)
    EXPECT_EQ(*last, beats[18]); // 12, 15, 16, 17, 18 (13 and 14 do not count)
    // Two beats are left on one side and one on the other, fewer than five, so the range ends at
    // the limits of the set.
    const auto [start, end] = WidenRangeByBeats(set.FindNode(beats[2]), set.FindNode(beats[18]), set);
    EXPECT_EQ(start, set.begin());
    EXPECT_EQ(end, set.end());
}

TEST_F(EditingFixture, ExtremeValuesFollowTheChildrenAndMoveOnWhenDeleted) {
    BuildBeats(400, 140, 10);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    CDataEditing place(&recording, nullptr, &options);
    ASSERT_TRUE(place.PlaceExtremeValues(set.begin(), set.end(), -1, -1, -1, -1));

    // Independent: heart rates of all counted beats, RR values of normal beats that do not follow a V beat.
    std::vector<int> hr, rr;
    // Holds the type of the last beat seen; annotations that are not beats are skipped above and
    // leave it unchanged.
    int previousType = -1;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        if ((*it)->GetMode() != AM_BEAT)
            continue;
        CChangesObject children;
        children.StoreChildren(Position(it));
        for (const CECGAnnotation& c : children.m_vChildren) {
            if (c.GetType() == AT_HR)
                hr.push_back(int(c.GetValue().GetNumber()));
            // The interval that follows a V beat is left out of the RR extremes, though the beat's
            // heart rate still counts.
            if (c.GetType() == AT_RR_VALUE && (*it)->GetType() == AT_BEAT_NORMAL && previousType != AT_BEAT_PVC)
                rr.push_back(int(c.GetValue().GetNumber()));
        }
        previousType = (*it)->GetType();
    }
    ASSERT_FALSE(hr.empty());
    std::sort(hr.begin(), hr.end());
    std::sort(rr.begin(), rr.end());
    // Gives -1 when there is no such annotation, a number that no heart rate or RR value takes.
    auto valueOf = [&set](ANNOTATION_TYPE type) {
        const CECGAnnotationPtr found = set.FindAnnotationOfType(type);
        return found ? int(found->GetValue().GetNumber()) : -1;
    };
    EXPECT_EQ(valueOf(AT_HR_MAX), hr.back());
    EXPECT_EQ(valueOf(AT_HR_MIN), hr.front());
    EXPECT_EQ(valueOf(AT_RR_MIN), rr.front());
    EXPECT_EQ(valueOf(AT_RR_MAX), rr.back());

    // Deleting every HR maximum annotation places the next lower heart rate.
    options.m_iHREventErasing = 0;
    std::vector<Position> maxima;
    // Several annotations can mark the same maximum, so the positions are gathered first and
    // deleted in one call; deleting during the walk would remove nodes under the iterator.
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetType() == AT_HR_MAX)
            maxima.push_back(Position(it));
    CDataEditing deletion(&recording, nullptr, &options);
    ASSERT_TRUE(deletion.DeleteAnnotationsAt(maxima));
    // Finds the first of the equal highest rates, so the element before it is the next lower one:
    // in 70, 75, 80, 80 it stops at the first 80 and the expected value is 75.
    const auto below = std::lower_bound(hr.begin(), hr.end(), hr.back());
    ASSERT_NE(below, hr.begin());
    EXPECT_EQ(valueOf(AT_HR_MAX), *(below - 1));
    // The newly placed maximum is recorded as an addition, so the deletion can be undone together
    // with its consequence.
    EXPECT_FALSE(deletion.m_vAdded.empty());
}

namespace {

// The set's beats as Summarise gives them, read where their values lie: nothing is unpacked.
std::vector<BeatSummary> SummariseInPlace(const CECGAnnotationSet& set) {
    // The reader is created before the tree is taken and lives until the walk is over. The other
    // functions that walk the tree beside the packed values keep the same order.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    return Summarise(set.TreeBesidePackedRRValues());
}

// The top-level nodes that hold children in the tree (the beats whose values are no longer packed).
std::size_t NodesWithChildren(const CECGAnnotationSet& set) {
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    const auto& tree = set.TreeBesidePackedRRValues();
    // Values still packed do not appear as child nodes, so a node with a first child is a beat
    // whose values were unpacked.
    return std::size_t(std::count_if(tree.begin_top(), tree.end_top(), [&](const CECGAnnotationPtr& a) {
        const auto node = set.FindNode(a);
        return node.node && node.node->first_child;
    }));
}

} // namespace

// A recording's analysis leaves each beat's RR value and heart rate packed in its node. Relabelling, deleting and
// putting back beats of such a set, and making and deleting a noise region and an episode over its beats, give at
// every step the beats, values and children's order the same edits give on the set unpacked, and make children only
// for the beats whose values change: a few about the edit, not the whole set. At the end the values are those of the
// plain computation.
TEST_F(EditingFixture, EditsOfPackedBeatsGiveTheUnpackedSetsTreeAndUnpackOnlyWhatTheyChange) {
    BuildBeats(900, 160, 3);
    Velt::Testing::CTestRecording plain{kRate, kRate * 3600};
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    for (CHolter* holter : {static_cast<CHolter*>(&recording), static_cast<CHolter*>(&plain)}) {
        CECGAnnotationSet& s = holter->GetAnnotationSet();
        // The loop handles the recording first, so the copy is made of a set whose values have
        // already been computed afresh.
        if (holter == &plain)
            s = set;
        // Removes the values the fixture made, so that the two calls below compute them from
        // nothing and can leave them packed.
        s.DeleteAnnotations(CAnnotationID(AT_RR_VALUE));
        s.DeleteAnnotations(CAnnotationID(AT_HR));
        ComputeRRAnnotations(&s, kRate);
        ComputeHRAnnotations(&s, kRate, false, 10);
    }
    // From here on the two sets hold the same content in different form: children in the plain
    // one, packed values in the other.
    plain.GetAnnotationSet().UnpackBeatValues();
    ASSERT_GT(set.PackedBeatRRCount(), 890u);
    ASSERT_GT(set.PackedBeatHRCount(), 850u);
    // Confirms the starting point; if some beats were unpacked already, the counts below would say
    // little about the edits.
    ASSERT_EQ(NodesWithChildren(set), 0u);
    ASSERT_EQ(SummariseInPlace(set), Summarise(plain.GetAnnotationSet()));

    const auto beatsOf = [](CHolter& holter, std::size_t from, std::size_t count) {
        std::vector<Position> out;
        std::size_t index = 0;
        const CECGAnnotationSet::CPackedBeatValuesReader packed(holter.GetAnnotationSet());
        const auto& tree = holter.GetAnnotationSet().TreeBesidePackedRRValues();
        // The index moves on at beats alone, because the mode is tested first; noise regions and
        // episodes added by earlier steps do not shift the numbering. From 100 with a count of 1
        // gives the beat that has 100 beats before it.
        for (auto it = tree.begin_top(); it != tree.end_top(); ++it)
            if ((*it)->GetMode() == AM_BEAT && index++ >= from && out.size() < count)
                out.push_back(Position(it));
        return out;
    };
    // A region of the identifier from the first of the beats to the last; the top-level annotations of a mode.
    const auto over = [&](CHolter& holter, std::size_t from, std::size_t count, const CAnnotationID& id) {
        // The positions are looked up in the recording being edited, since nodes of one set mean
        // nothing in the other.
        const std::vector<Position> beats = beatsOf(holter, from, count);
        CECGAnnotation region(id);
        region.SetStart((*beats.front())->GetStart());
        region.SetEnd((*beats.back())->GetStart());
        return CChangesObject(region);
    };
    // Collects the positions before the edit begins, so the walk is finished when nodes start to
    // disappear.
    const auto ofMode = [](CHolter& holter, ANNOTATION_MODE mode) {
        std::vector<Position> out;
        const CECGAnnotationSet::CPackedBeatValuesReader packed(holter.GetAnnotationSet());
        const auto& tree = holter.GetAnnotationSet().TreeBesidePackedRRValues();
        for (auto it = tree.begin_top(); it != tree.end_top(); ++it)
            if ((*it)->GetMode() == mode)
                out.push_back(Position(it));
        return out;
    };
    // Kept per recording, so that each set gets back the beats taken from it.
    std::map<CHolter*, std::vector<CChangesObject>> deleted;
    struct SStep {
        const char* what;
        std::function<bool(CDataEditing&, CHolter&)> edit;
        std::size_t unpacked; // at most this many more beats with children
    };
    // The order matters: later steps undo earlier ones, and the indexes refer to the beats present
    // at that moment. Of 900 beats, 3 are deleted and put back and 120 deleted for good, which
    // leaves 780; the twenty beats from 760 are therefore the last ones.
    const std::vector<SStep> steps{
        {"a beat made V",
         [&](CDataEditing& e, CHolter& h) { return e.ChangeBeatsType(beatsOf(h, 100, 1), AT_BEAT_PVC); }, 30},
        {"the beat made N again",
         [&](CDataEditing& e, CHolter& h) { return e.ChangeBeatsType(beatsOf(h, 100, 1), AT_BEAT_NORMAL); }, 30},
        {"the V beat made N",
         [&](CDataEditing& e, CHolter& h) { return e.ChangeBeatsType(beatsOf(h, 168, 1), AT_BEAT_NORMAL); }, 30},
        {"three beats deleted",
         [&](CDataEditing& e, CHolter& h) {
             const bool done = e.DeleteBeats(beatsOf(h, 200, 3));
             // Copies the records out of the editing object, which is gone by the time the next
             // step puts the beats back.
             deleted[&h] = e.m_vDeleted;
             return done;
         },
         30},
        {"the three put back", [&](CDataEditing& e, CHolter& h) { return e.InsertBeats(deleted[&h]); }, 30},
        {"120 beats deleted", [&](CDataEditing& e, CHolter& h) { return e.DeleteBeats(beatsOf(h, 400, 120)); }, 30},
        {"beats made SV",
         [&](CDataEditing& e, CHolter& h) { return e.ChangeBeatsType(beatsOf(h, 600, 40), AT_BEAT_SPRVNT); }, 80},
        {"a noise region over ten beats",
         [&](CDataEditing& e, CHolter& h) {
             return e.InsertNoiseRegions({over(h, 700, 10, NoiseRegionAnnotationID())}, true);
         },
         40},
        {"the noise region deleted",
         [&](CDataEditing& e, CHolter& h) { return e.DeleteNoiseRegions(ofMode(h, AM_NOISE)); }, 40},
        {"atrial fibrillation over twenty beats",
         [&](CDataEditing& e, CHolter& h) { return e.InsertRhythm(over(h, 760, 20, CAnnotationID(AT_AFIB))); }, 40},
        {"the episodes deleted",
         [&](CDataEditing& e, CHolter& h) { return e.DeleteAnnotationsAt(ofMode(h, AM_RHYTHM)); }, 40},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Beats unpacked by earlier steps still count, so the limit applies to the increase caused
        // by this step.
        const std::size_t before = NodesWithChildren(set);
        for (CHolter* holter : {static_cast<CHolter*>(&recording), static_cast<CHolter*>(&plain)}) {
            // A new object for each edit, so its lists of changes start empty.
            CDataEditing editing(holter, nullptr, &options);
            editing.SetEngine(&engine);
            editing.SetJobRunner(&runner);
            ASSERT_TRUE(step.edit(editing, *holter));
        }
        EXPECT_LE(NodesWithChildren(set), before + step.unpacked);
        // More than 600 of the at least 780 beats must still be packed, which rules out an edit
        // that unpacks the whole set and reaches the right values that way.
        EXPECT_GT(set.PackedBeatRRCount(), 600u);
        // Reads the packed set in place, because unpacking it for the comparison would spoil the
        // counts of the following steps.
        ASSERT_EQ(SummariseInPlace(set), Summarise(plain.GetAnnotationSet()));
    }
    // The two sets could agree and both be wrong, so the final values are also held against the
    // independent computation.
    ExpectDerivedChildrenMatchReference();
}

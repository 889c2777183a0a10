#include "model/ECGAnnotationSet.h"
#include "model/editing/RRAnnotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

const double kUndefined = std::nan("");

std::vector<double> TopStarts(const CECGAnnotationSet& set) {
    std::vector<double> starts;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        starts.push_back((*it)->GetStart());
    return starts;
}

// NaN-aware comparison of start lists (-1 stands for undefined).
std::vector<double> Normalised(std::vector<double> v) {
    for (double& d : v)
        if (std::isnan(d))
            d = -1;
    return v;
}

CECGAnnotationPtr Beat(CECGAnnotationSet& set, double start, ANNOTATION_TYPE type = AT_BEAT_NORMAL) {
    auto beat = set.AddAnnotationOfType(type);
    beat->SetStart(start);
    return beat;
}

} // namespace

TEST(ECGAnnotationSet, TimeOrderedInsertionPassesEqualAndUndefinedStarts) {
    CECGAnnotationSet set;
    for (double s : {50.0, 100.0, kUndefined, 150.0})
        Beat(set, s);
    auto added = std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_PVC));
    added->SetStart(100);
    auto pos = set.AddSiblingAnnotationTimeOrdered(added);
    EXPECT_EQ((*pos)->GetType(), AT_BEAT_PVC);
    EXPECT_NE(pos->get(), added.get()); // a copy is inserted
    EXPECT_EQ(Normalised(TopStarts(set)), (std::vector<double>{50, 100, -1, 100, 150}));
    EXPECT_THROW(set.AddSiblingAnnotationTimeOrdered(nullptr), std::runtime_error);

    CECGAnnotationSet empty;
    empty.AddSiblingAnnotationTimeOrdered(added);
    EXPECT_EQ(empty.TopLevelCount(), 1u);

    // The set can take the annotation itself, at the same place.
    auto own = std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_SPRVNT));
    own->SetStart(100);
    pos = set.InsertSiblingTimeOrdered(own, set.BeginTop());
    EXPECT_EQ(pos->get(), own.get());
    EXPECT_EQ(set.FindNode(own), pos);
    EXPECT_EQ(Normalised(TopStarts(set)), (std::vector<double>{50, 100, -1, 100, 100, 150}));
    EXPECT_EQ((*std::next(pos))->GetStart(), 150);
    EXPECT_THROW(set.InsertSiblingTimeOrdered(nullptr, set.BeginTop()), std::runtime_error);
}

TEST(ECGAnnotationSet, QueriesByTypeBelowAParent) {
    CECGAnnotationSet set;
    auto b1 = Beat(set, 10), b2 = Beat(set, 20);
    set.AddAnnotationOfTypeUnder(AT_RR_VALUE, b1.get())->SetValue("800 ms");
    set.AddAnnotationOfTypeUnder(AT_HR, b1.get())->SetValue("75 bpm");
    set.AddAnnotationOfTypeUnder(AT_HR, b2.get())->SetValue("70 bpm");
    auto& below = set.GetAnnotationsOfType(AT_HR, b2);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0]->GetValueText(), "70 bpm");
    EXPECT_EQ(set.GetAnnotationsOfType(AT_HR).size(), 2u);
    EXPECT_EQ(set.GetAnnotationsOfType(AT_HR, nullptr).size(), 2u);
    CECGAnnotation stranger{CAnnotationID(AT_BEAT_NORMAL)};
    EXPECT_TRUE(set.GetAnnotationsOfType(AT_HR, &stranger).empty());
    EXPECT_EQ(set.GetAnnotationsBelow(b1.get()).size(), 2u);
    EXPECT_EQ(set.GetAnnotationsOfMode(AM_BEAT).size(), 2u);
    EXPECT_EQ(set.FindAnnotationOfType(AT_RR_VALUE, b2.get()), nullptr);
    EXPECT_NE(set.FindAnnotationOfType(AT_RR_VALUE), nullptr);
    // An unknown parent appends at the top level.
    set.AddAnnotationOfTypeUnder(AT_HR_MAX, &stranger);
    EXPECT_EQ(set.TopLevelCount(), 3u);
}

TEST(ECGAnnotationSet, QueriesByModeTemplateAndLead) {
    CECGAnnotationSet set;
    auto custom = Beat(set, 1);
    custom->SetTemplateNumber(3);
    custom->SetLeadID(CLeadID("Chest"));
    auto coded = Beat(set, 2);
    coded->SetTemplateNumber(3);
    coded->SetLeadID(CLeadID(LeadSpecification::LEAD_II, "anything"));
    EXPECT_EQ(set.GetAnnotationsOfModeTemplateLead(AM_BEAT, 3, CLeadID("CHEST")).size(), 1u);
    EXPECT_EQ(set.GetAnnotationsOfModeTemplateLead(AM_BEAT, 3, CLeadID(LeadSpecification::LEAD_II, "")).size(), 1u);
    EXPECT_TRUE(set.GetAnnotationsOfModeTemplateLead(AM_BEAT, 4, CLeadID("Chest")).empty());
}

TEST(ECGAnnotationSet, DeletesByIdentifierAndMode) {
    CECGAnnotationSet set;
    auto beat = Beat(set, 10);
    set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat.get());
    auto noise = set.AddAnnotation(NoiseRegionAnnotationID());
    noise->SetStart(5);
    set.AddCustomAnnotationUnder(AM_NOISE, "Noise Region", nullptr)->SetStart(7);  // other letter case: the same
    set.AddCustomAnnotationUnder(AM_RHYTHM, "Noise region", nullptr)->SetStart(8); // another mode: not a noise region
    auto rhythm = set.AddAnnotationOfType(AT_AFIB);
    set.AddAnnotationOfTypeUnder(AT_RR_VALUE, rhythm.get());
    set.DeleteAnnotations(NoiseRegionAnnotationID());
    EXPECT_EQ(set.TopLevelCount(), 3u);
    EXPECT_TRUE(set.GetAnnotationsOfMode(AM_NOISE).empty());
    set.DeleteAnnotations(CAnnotationID(AT_RR_VALUE));
    EXPECT_TRUE(set.GetAnnotationsOfType(AT_RR_VALUE).empty());
    EXPECT_EQ(set.Size(), 3u);
    set.DeleteAnnotationsOfMode(AM_RHYTHM);
    EXPECT_EQ(set.Size(), 1u);
    set.AddAnnotationOfTypeUnder(AT_HR, beat.get());
    set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat.get());
    set.DeleteAnnotationsBelow(CAnnotationID(AT_HR), set.FindNode(beat.get()));
    EXPECT_EQ(set.GetAnnotationsBelow(beat.get()).size(), 1u);
}

TEST(ECGAnnotationSet, SortIsStableAtEveryLevel) {
    CECGAnnotationSet set;
    std::vector<CECGAnnotationPtr> top;
    for (double s : {30.0, kUndefined, 10.0, kUndefined, 20.0})
        top.push_back(Beat(set, s));
    for (double s : {3.0, 1.0, 2.0})
        set.AddAnnotationOfTypeUnder(AT_RON, top[0].get())->SetStart(s);
    set.SortByTime();
    EXPECT_EQ(Normalised(TopStarts(set)), (std::vector<double>{10, 20, 30, -1, -1}));
    auto it = set.BeginTop();
    std::advance(it, 3);
    EXPECT_EQ(it->get(), top[1].get()); // the undefined ones keep their order
    std::vector<double> children;
    for (auto& c : set.GetAnnotationsBelow(top[0].get()))
        children.push_back(c->GetStart());
    EXPECT_EQ(children, (std::vector<double>{1, 2, 3}));
}

TEST(ECGAnnotationSet, FindsAnnotationsByStartEvenOutOfOrder) {
    CECGAnnotationSet set;
    EXPECT_EQ(set.FindAnnotation(CECGAnnotation(CAnnotationID(AT_BEAT_NORMAL))), set.end());
    for (int i = 0; i < 1000; ++i)
        Beat(set, i * 10.0, i % 7 == 0 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
    CECGAnnotation probe{CAnnotationID(AT_BEAT_PVC)};
    probe.SetStart(700.2);
    auto found = set.FindAnnotation(probe);
    ASSERT_NE(found, set.end());
    EXPECT_DOUBLE_EQ((*found)->GetStart(), 700);
    probe.SetStart(710);
    EXPECT_EQ(set.FindAnnotation(probe), set.end()); // a normal beat stands there
    probe.SetStart(kUndefined);
    EXPECT_EQ(set.FindAnnotation(probe), set.end());
    // Equal starts: the search steps back to the first of them.
    Beat(set, 500, AT_BEAT_SPRVNT);
    set.SortByTime();
    CECGAnnotation sv{CAnnotationID(AT_BEAT_SPRVNT)};
    sv.SetStart(500);
    ASSERT_NE(set.FindAnnotation(sv), set.end());
    // An appended annotation breaks the start order; it is still found.
    Beat(set, 5, AT_BEAT_FUSION);
    CECGAnnotation fusion{CAnnotationID(AT_BEAT_FUSION)};
    fusion.SetStart(5);
    EXPECT_NE(set.FindAnnotation(fusion), set.end());
    EXPECT_NE(set.FindAnnotation(fusion, true), set.end());
}

TEST(ECGAnnotationSet, CopiesAreDeepAndKeepTheShape) {
    CECGAnnotationSet set(nullptr, 4, true);
    auto beat = Beat(set, 10);
    set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat.get())->SetValue("800 ms");
    CECGAnnotationSet copy(set);
    EXPECT_EQ(copy.GetSetNumber(), 4);
    ASSERT_EQ(copy.Size(), 2u);
    auto copiedBeat = *copy.begin();
    EXPECT_NE(copiedBeat.get(), beat.get());
    EXPECT_EQ(*copiedBeat, *beat);
    EXPECT_EQ(copy.GetAnnotationsOfType(AT_RR_VALUE, copiedBeat.get()).size(), 1u);
    beat->SetStart(99);
    EXPECT_DOUBLE_EQ(copiedBeat->GetStart(), 10);
    copy = copy; // self-assignment keeps everything
    EXPECT_EQ(copy.Size(), 2u);
    // Erasing returns the next position after the subtree.
    Beat(set, 20);
    auto next = set.Erase(set.begin());
    EXPECT_DOUBLE_EQ((*next)->GetStart(), 20);
    EXPECT_EQ(set.FindNode(beat.get()), set.end());
}

TEST(ECGAnnotationSet, TimeOrderedInsertionAmongChildrenAndBeforeAPosition) {
    CECGAnnotationSet set;
    auto beat = Beat(set, 10);
    auto pos = set.FindNode(beat.get());
    for (double s : {1.0, 3.0})
        set.AddAnnotationOfType(AT_RON, pos)->SetStart(s);
    auto child = std::make_shared<CECGAnnotation>(CAnnotationID(AT_ROFF));
    child->SetStart(2);
    set.AddSiblingAnnotationTimeOrdered(child, set.GetTree().begin_children(pos.node));
    child->SetStart(9);
    set.AddSiblingAnnotationTimeOrdered(child, set.GetTree().end_children(pos.node));
    std::vector<double> starts;
    for (auto& c : set.GetAnnotationsBelow(beat.get()))
        starts.push_back(c->GetStart());
    EXPECT_EQ(starts, (std::vector<double>{1, 2, 3, 9}));
    EXPECT_EQ(set.TopLevelCount(), 1u);

    auto before = set.InsertAnnotationBefore(CAnnotationID(AT_BEAT_PVC), pos);
    EXPECT_EQ(set.BeginTop()->get(), before.get());
    set.InsertAnnotationBefore(CAnnotationID(AT_BEAT_SPRVNT), set.end());
    EXPECT_EQ((*std::prev(set.EndTop()))->GetType(), AT_BEAT_SPRVNT);
    // A search limited to a range of the top level.
    CECGAnnotation probe{CAnnotationID(AT_BEAT_NORMAL)};
    probe.SetStart(10);
    EXPECT_EQ(set.FindAnnotation(probe, set.BeginTop(), std::next(set.BeginTop())), pos);
    EXPECT_EQ(set.FindAnnotation(probe, set.BeginTop(), set.BeginTop()), set.end());
}

namespace {

// Episodes with a child, noise regions, an undefined start and equal starts, in start order; RR values among them,
// some at an episode's start.
void AddTopLevel(CECGAnnotationSet& set) {
    for (double start : {100.0, 300.0, 300.0, 700.0, kUndefined}) {
        auto episode = set.AddAnnotationOfType(AT_AFIB);
        episode->SetStart(start);
        episode->SetEnd(start + 50);
        set.AddAnnotationOfTypeUnder(AT_NR_OF_BEATS, episode)->SetValue("3");
    }
    set.AddAnnotation(NoiseRegionAnnotationID())->SetStart(300.0);
    set.SortByTime();
}
const std::vector<SPackedRRValue> kPacked = {{50, 800}, {100, 810}, {250, 820}, {300, 830}, {300, 835}, {900, 840}};

// The set as the values' annotations give it: the top level, then the values, sorted stably by start.
void AddReference(CECGAnnotationSet& set) {
    AddTopLevel(set);
    for (const SPackedRRValue& value : kPacked) {
        auto rr = set.AddAnnotationOfType(AT_RR_VALUE);
        rr->SetStart(value.start);
        rr->GetValue().SetInteger(value.milliseconds, "ms");
    }
    set.SortByTime();
}

// Every annotation in pre-order with its depth.
std::vector<std::string> Shape(const CECGAnnotationSet& set) {
    std::vector<std::string> shape;
    for (auto it = set.begin(); it != set.end(); ++it) {
        int depth = 0;
        for (auto* n = it.node->parent; n; n = n->parent)
            ++depth;
        shape.push_back(std::to_string(depth) + " " + std::to_string(int((*it)->GetType())) + " " +
                        std::to_string((*it)->GetStart()) + " " + (*it)->GetValueText());
    }
    return shape;
}

} // namespace

// Packed RR values are kept as 16 bytes each until the tree is read or changed; whoever reads it then finds the
// annotations the values stand for, where a stable sort by start would have put them after the rest.
TEST(ECGAnnotationSet, PackedRRValuesAreUnpackedWhereAStableSortPutsThem) {
    CECGAnnotationSet reference;
    AddReference(reference);
    const std::vector<std::string> expected = Shape(reference);
    auto topOfRR = [](CECGAnnotationSet& set) {
        std::vector<CECGAnnotationPtr> found = set.GetAnnotationsOfType(AT_RR_VALUE);
        return found.size();
    };
    struct SCase {
        const char* reader;
        std::function<void(CECGAnnotationSet&)> read;
    };
    const SCase cases[] = {
        {"iteration", [](CECGAnnotationSet& set) { (void)set.begin(); }},
        {"top level", [](CECGAnnotationSet& set) { EXPECT_EQ(set.TopLevelCount(), 12u); }},
        {"tree", [](CECGAnnotationSet& set) { (void)set.GetTree(); }},
        {"query of RR values", [&](CECGAnnotationSet& set) { EXPECT_EQ(topOfRR(set), kPacked.size()); }},
        {"search by start",
         [](CECGAnnotationSet& set) {
             CECGAnnotation rr{CAnnotationID(AT_RR_VALUE)};
             rr.SetStart(250);
             rr.GetValue().SetInteger(820, "ms");
             EXPECT_NE(set.FindAnnotation(rr), set.end());
         }},
        {"sort", [](CECGAnnotationSet& set) { set.SortByTime(); }},
        {"copy", [](CECGAnnotationSet& set) { set = CECGAnnotationSet(set); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reader);
        CECGAnnotationSet set;
        AddTopLevel(set);
        set.AddPackedRRValues(kPacked);
        EXPECT_EQ(set.Size(), reference.Size());
        c.read(set);
        EXPECT_EQ(Shape(set), expected);
        EXPECT_TRUE(set.PackedRRValues().empty());
    }

    // An annotation added after them goes after them, as it would after their annotations.
    CECGAnnotationSet added;
    AddTopLevel(added);
    added.AddPackedRRValues(kPacked);
    added.AddAnnotationOfType(AT_PAUSE)->SetStart(10);
    reference.AddAnnotationOfType(AT_PAUSE)->SetStart(10);
    EXPECT_EQ(Shape(added), Shape(reference));
}

// Queries that cannot find an RR value at the top level give their answer without unpacking, the same as after.
TEST(ECGAnnotationSet, QueriesThatFindNoRRValueLeaveThemPacked) {
    CECGAnnotationSet set;
    AddTopLevel(set);
    set.AddPackedRRValues(kPacked);
    CECGAnnotationSet copy(set);
    EXPECT_EQ(copy.PackedRRValues().size(), kPacked.size());

    const std::size_t rhythms = set.GetAnnotationsOfMode(AM_RHYTHM).size();
    const CECGAnnotationPtr episode = set.FindAnnotationOfType(AT_AFIB);
    ASSERT_TRUE(episode);
    const std::size_t below = set.GetAnnotationsBelow(episode).size();
    const std::size_t counts = set.GetAnnotationsOfType(AT_NR_OF_BEATS).size();
    const bool beats = set.HasAnnotationOfMode(AM_BEAT), hasRhythms = set.HasAnnotationOfMode(AM_RHYTHM);
    const bool rr = set.HasAnnotationOfMode(CAnnotationID(AT_RR_VALUE).GetMode());
    EXPECT_TRUE(rr);
    EXPECT_FALSE(set.IsEmpty());
    EXPECT_EQ(set.PackedRRValues().size(), kPacked.size());

    set.UnpackRRValues();
    EXPECT_EQ(set.GetAnnotationsOfMode(AM_RHYTHM).size(), rhythms);
    EXPECT_EQ(set.FindAnnotationOfType(AT_AFIB), episode);
    EXPECT_EQ(set.GetAnnotationsBelow(episode).size(), below);
    EXPECT_EQ(set.GetAnnotationsOfType(AT_NR_OF_BEATS).size(), counts);
    EXPECT_EQ(set.HasAnnotationOfMode(AM_BEAT), beats);
    EXPECT_EQ(set.HasAnnotationOfMode(AM_RHYTHM), hasRhythms);
    EXPECT_EQ(set.HasAnnotationOfMode(CAnnotationID(AT_RR_VALUE).GetMode()), rr);
    EXPECT_EQ(Shape(copy), Shape(set));

    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(set.PackedRRValues().empty());
}

// Deleting what cannot be an RR value and adding a measure without a start leave packed values packed when they and
// the top level are in start order, and give the tree that the same change gives after unpacking; a walk over the
// set meets the values where unpacking puts them. Values out of order are unpacked before such a deletion.
TEST(ECGAnnotationSet, ChangesThatCannotMoveRRValuesLeaveThemPacked) {
    struct SCase {
        const char* change;
        std::function<void(CECGAnnotationSet&)> apply;
    };
    const SCase cases[] = {
        {"nothing", [](CECGAnnotationSet&) {}},
        {"delete episodes", [](CECGAnnotationSet& set) { set.DeleteAnnotations(CAnnotationID(AT_AFIB)); }},
        {"delete children", [](CECGAnnotationSet& set) { set.DeleteAnnotations(CAnnotationID(AT_NR_OF_BEATS)); }},
        {"delete noise",
         [](CECGAnnotationSet& set) { set.DeleteAnnotationsOfMode(NoiseRegionAnnotationID().GetMode()); }},
        {"add a measure",
         [](CECGAnnotationSet& set) { set.AddUndatedAnnotation(CAnnotationID(AM_NUMERIC, "SDNN"), "5 ms"); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        CECGAnnotationSet reference;
        AddReference(reference);
        c.apply(reference);
        CECGAnnotationSet set;
        AddTopLevel(set);
        set.AddPackedRRValues(kPacked);
        c.apply(set);
        EXPECT_EQ(set.PackedRRValues().size(), kPacked.size());
        std::vector<std::string> walked;
        auto line = [](int type, double start, const std::string& value) {
            return std::to_string(type) + " " + std::to_string(start) + " " + value;
        };
        set.VisitAsUnpacked(
            [&](const CECGAnnotation& a) { walked.push_back(line(int(a.GetType()), a.GetStart(), a.GetValueText())); },
            [&](const SPackedRRValue& v) {
                walked.push_back(line(int(AT_RR_VALUE), v.start, std::to_string(v.milliseconds) + " ms"));
            });
        EXPECT_EQ(set.PackedRRValues().size(), kPacked.size());
        // The shape without the depth of each line.
        std::vector<std::string> expected;
        for (const std::string& shape : Shape(reference))
            expected.push_back(shape.substr(shape.find(' ') + 1));
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(Shape(set), Shape(reference));
    }

    std::vector<SPackedRRValue> unordered = kPacked;
    std::swap(unordered.front(), unordered.back());
    CECGAnnotationSet reference;
    AddTopLevel(reference);
    reference.AddPackedRRValues(unordered);
    reference.UnpackRRValues();
    reference.DeleteAnnotations(CAnnotationID(AT_AFIB));
    CECGAnnotationSet set;
    AddTopLevel(set);
    set.AddPackedRRValues(unordered);
    set.DeleteAnnotations(CAnnotationID(AT_AFIB));
    EXPECT_TRUE(set.PackedRRValues().empty());
    EXPECT_EQ(Shape(set), Shape(reference));
}

// The first RR value of the whole set is the one a whole unpacking makes first in pre-order; finding it unpacks at
// most the packed values of its start (all of them when the values are out of order), and asking again unpacks no
// more.
TEST(ECGAnnotationSet, TheFirstRRValueIsFoundUnpackingOnlyTheValuesOfItsStart) {
    std::vector<SPackedRRValue> unordered = kPacked;
    std::swap(unordered.front(), unordered.back());
    const std::vector<SPackedRRValue> sameStart = {{300, 830}, {300, 835}, {900, 840}};
    struct SCase {
        const char* name;
        std::vector<SPackedRRValue> packed;
        double treeRR; // the start of an RR value of the tree below the first episode (NaN for none)
        std::size_t stillPacked;
    };
    const SCase cases[] = {
        {"before every episode", kPacked, kUndefined, kPacked.size() - 1},
        {"at an episode's start", {kPacked.begin() + 1, kPacked.end()}, kUndefined, kPacked.size() - 2},
        {"two of one start after episodes", sameStart, kUndefined, 1},
        {"a value of the tree ahead", {kPacked.begin() + 2, kPacked.end()}, 100, kPacked.size() - 2},
        {"values out of order", unordered, kUndefined, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CECGAnnotationSet set;
        AddTopLevel(set);
        if (!std::isnan(c.treeRR)) {
            const CECGAnnotationPtr episode = set.FindAnnotationOfType(AT_AFIB);
            auto rr = set.AddAnnotationOfTypeUnder(AT_RR_VALUE, episode);
            rr->SetStart(c.treeRR);
            rr->SetValue("700 ms");
        }
        set.AddPackedRRValues(c.packed);
        CECGAnnotationSet whole(set);
        whole.UnpackRRValues();
        const CECGAnnotationPtr expected = whole.FindAnnotationOfType(AT_RR_VALUE);
        ASSERT_TRUE(expected);

        const CECGAnnotationPtr found = set.FindAnnotationOfType(AT_RR_VALUE);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->GetStart(), expected->GetStart());
        EXPECT_EQ(found->GetValueText(), expected->GetValueText());
        EXPECT_EQ(set.PackedRRValues().size(), c.stillPacked);
        EXPECT_EQ(set.FindAnnotationOfType(AT_RR_VALUE), found);
        EXPECT_EQ(set.PackedRRValues().size(), c.stillPacked);
        EXPECT_EQ(Shape(set), Shape(whole));
    }
}

// A long recording's episodes, each looked up by pointee (its node, its children), are found by their start without
// the index of every node; one that a changed start put out of order, one below the top level and one of equal start
// are found all the same, and lookups that would remake the top-level table at every step still end in the index.
TEST(ECGAnnotationSet, TopLevelLookupsByPointeeNeedNoIndexOfEveryNode) {
    CECGAnnotationSet set;
    // Built as an analysis builds it, each child under the node just appended.
    const auto last = [&] { return CECGAnnotationSet::iterator(--set.EndTop()); };
    std::vector<CECGAnnotationPtr> episodes;
    for (int i = 0; i < 20000; ++i) {
        Beat(set, 100.0 * i);
        set.AddAnnotationOfType(AT_RR_VALUE, last())->SetStart(100.0 * i);
        set.AddAnnotationOfType(AT_HR, last());
        if (i % 4 == 1) {
            auto episode = set.AddAnnotationOfType(AT_SV_RUN);
            episode->SetStart(100.0 * i + 50);
            set.AddAnnotationOfType(AT_NR_OF_BEATS, last())->SetValue("3");
            episodes.push_back(episode);
        }
    }
    // A second annotation at an episode's start, placed after it.
    const CECGAnnotationPtr twin = *set.AddSiblingAnnotationTimeOrdered(episodes[7]);
    ASSERT_NE(twin, episodes[7]);
    std::size_t found = 0;
    for (const CECGAnnotationPtr& episode : episodes) {
        found += set.FindNode(episode) != set.end() && *set.FindNode(episode) == episode;
        found += set.GetAnnotationsBelow(episode).size() == 1;
        found += set.FindAnnotationOfType(AT_NR_OF_BEATS, episode) != nullptr;
    }
    EXPECT_EQ(found, 3 * episodes.size());
    EXPECT_EQ(*set.FindNode(twin), twin);
    EXPECT_FALSE(set.GetTree().HasPointeeIndex());

    // Out of start order, and below the top level.
    episodes[100]->SetStart(1e9);
    EXPECT_EQ(*set.FindNode(episodes[100]), episodes[100]);
    const CECGAnnotationPtr rr = set.FindAnnotationOfType(AT_RR_VALUE, *set.BeginTop());
    ASSERT_TRUE(rr);
    EXPECT_EQ(*set.FindNode(rr), rr);

    bool indexed = false;
    for (int i = 0; i < 1000 && !indexed; ++i) {
        Beat(set, 2e9 + i);
        indexed =
            set.FindNode(episodes[std::size_t(i) % episodes.size()]) != set.end() && set.GetTree().HasPointeeIndex();
    }
    EXPECT_TRUE(indexed);
    for (const CECGAnnotationPtr& episode : episodes)
        EXPECT_EQ(*set.FindNode(episode), episode);
}

// The RR values and heart rates the analysis of a whole recording keeps packed in the beats' nodes: the tree holds
// one node a beat, and whoever reads or changes it finds the children the two range passes make, in their order.
namespace {

constexpr int kRate = 200;

// Beats of every kind the RR rules tell apart (V beats, an artefact, a calibration pulse, unconfirmed beats, beats in
// and after a noise region), a beat with a measure of its own and a value of the whole recording without a start.
void AddBeats(CECGAnnotationSet& set) {
    for (int i = 0; i < 400; ++i) {
        const ANNOTATION_TYPE type = i % 23 == 5    ? AT_BEAT_PVC
                                     : i % 97 == 40 ? AT_BEAT_ARTEFACT
                                     : i == 150     ? AT_BEAT_CALIB
                                                    : AT_BEAT_NORMAL;
        CECGAnnotationPtr beat = set.AddAnnotationOfType(type);
        beat->SetStart(100.0 + 160 * i + (i * 7919 % 23));
        if (i % 61 == 30) {
            CAnnotationID id(type);
            id.SetUnconfirmed();
            beat->SetAnnotationID(id);
        }
        if (i == 210)
            set.AddAnnotationOfTypeUnder(AT_QT, beat)->SetValue("380 ms");
    }
    CECGAnnotationPtr noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
    noise->SetStart(100.0 + 160 * 300);
    noise->SetEnd(100.0 + 160 * 304);
    set.SortByTime();
    set.AddUndatedAnnotation(CAnnotationID(AT_HR_MAX), "120");
}

// The range passes, which make every child in the tree.
void ComputeInTheTree(CECGAnnotationSet& set, bool excludeV) {
    Editing::ComputeRRAnnotations(&set, kRate, set.begin(), set.end());
    Editing::ComputeHRAnnotations(&set, kRate, set.begin(), set.end(), excludeV, 10);
}

// The whole-set passes, which keep them packed where they can.
void ComputePacked(CECGAnnotationSet& set, bool excludeV) {
    Editing::ComputeRRAnnotations(&set, kRate);
    Editing::ComputeHRAnnotations(&set, kRate, excludeV, 10);
}

std::vector<CECGAnnotationSet::Node*> TopNodes(const CECGAnnotationSet& set) {
    std::vector<CECGAnnotationSet::Node*> nodes;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        nodes.push_back(it.node);
    return nodes;
}

} // namespace

TEST(PackedBeatValues, WholeSetPassesKeepOneNodeABeatAndUnpackToTheRangePassesTree) {
    for (const bool excludeV : {false, true}) {
        SCOPED_TRACE(excludeV ? "V beats excluded" : "V beats counted");
        CECGAnnotationSet reference, packed;
        AddBeats(reference);
        AddBeats(packed);
        ComputeInTheTree(reference, excludeV);
        ComputePacked(packed, excludeV);
        ASSERT_TRUE(packed.HasPackedBeatValues());
        EXPECT_EQ(packed.Size(), reference.Size());
        {
            // As the analysis leaves it: the beats, the noise region and the undated value, and the beat with a measure
            // of its own with its RR value and heart rate in the tree.
            const CECGAnnotationSet::CPackedBeatValuesReader reader(packed);
            EXPECT_EQ(packed.GetTree().size(), 400u + 1 + 1 + 3);
            // The RR values read in place are those of the tree.
            const auto own = TopNodes(reference), kept = TopNodes(packed);
            ASSERT_EQ(own.size(), kept.size());
            // So are a beat's values as the pages read them, and the set has them without making them.
            const auto values = [](const CECGAnnotationSet::Node* beat, Editing::EBeatValues where) {
                std::vector<std::tuple<int, double, bool>> read;
                Editing::ForEachBeatValue(beat, where, [&](const Editing::SBeatValue& v) {
                    read.emplace_back(int(v.type), v.number.value_or(-1), v.numeric);
                });
                return read;
            };
            for (std::size_t i = 0; i < own.size(); ++i) {
                int a = -1, b = -1;
                EXPECT_EQ(Editing::GetBeatRRValue(reference, Editing::Position(own[i]), a),
                          Editing::GetBeatRRValue(packed, Editing::Position(kept[i]), b));
                EXPECT_EQ(a, b) << "beat " << i;
                for (const auto where : {Editing::EBeatValues::Children, Editing::EBeatValues::Subtree})
                    EXPECT_EQ(values(own[i], where), values(kept[i], where)) << "beat " << i;
            }
            EXPECT_TRUE(packed.HasAnnotationOfType(AT_HR));
            EXPECT_TRUE(packed.HasAnnotationOfType(AT_RR_VALUE));
            EXPECT_FALSE(packed.HasAnnotationOfType(AT_AFIB));
            EXPECT_TRUE(packed.HasPackedBeatValues());
        }
        EXPECT_EQ(Shape(packed), Shape(reference));
        EXPECT_FALSE(packed.HasPackedBeatValues());
        // Computed again over a set already unpacked (a window's edit) or still packed, the trees stay the same.
        ComputePacked(packed, excludeV);
        ComputeInTheTree(reference, excludeV);
        EXPECT_EQ(Shape(packed), Shape(reference));
    }
}

// Readers and changes that meet the packed values, inside a packed reader's scope or outside it, leave the set the
// children would.
TEST(PackedBeatValues, ReadsAndChangesMeetTheChildrenTheValuesStandFor) {
    struct SCase {
        const char* change;
        bool inScope;
        std::function<void(CECGAnnotationSet&)> apply;
    };
    const auto beat = [](CECGAnnotationSet& set, int i) { return Editing::Position(TopNodes(set)[std::size_t(i)]); };
    const SCase cases[] = {
        {"a measure added below a beat", true,
         [&](CECGAnnotationSet& set) { set.AddAnnotationOfType(AT_QT, beat(set, 20))->SetValue("390 ms"); }},
        {"a measure added below a beat by its annotation", true,
         [&](CECGAnnotationSet& set) { set.AddAnnotationOfTypeUnder(AT_PR, *beat(set, 21))->SetValue("160 ms"); }},
        {"the RR values erased", true,
         [](CECGAnnotationSet& set) { set.DeleteAnnotations(CAnnotationID(AT_RR_VALUE)); }},
        {"the heart rates erased by mode", true,
         [](CECGAnnotationSet& set) { set.DeleteAnnotationsOfMode(CAnnotationID(AT_HR).GetMode()); }},
        {"one beat's heart rate erased", true,
         [&](CECGAnnotationSet& set) { set.DeleteAnnotationsBelow(CAnnotationID(AT_HR), beat(set, 30)); }},
        {"a beat erased", true, [&](CECGAnnotationSet& set) { set.Erase(beat(set, 40)); }},
        {"a beat's subtree copied", true, [&](CECGAnnotationSet& set) { set.AppendSubtreeCopy(beat(set, 50).node); }},
        {"a copy of the set", false, [](CECGAnnotationSet& set) { set = CECGAnnotationSet(set); }},
        {"the children of a beat asked for", true,
         [&](CECGAnnotationSet& set) { EXPECT_EQ(set.GetAnnotationsBelow(*beat(set, 60)).size(), 2u); }},
        {"the heart rates asked for", true,
         [](CECGAnnotationSet& set) { EXPECT_GT(set.GetAnnotationsOfType(AT_HR).size(), 300u); }},
        {"the first RR value asked for", true,
         [](CECGAnnotationSet& set) { EXPECT_NE(set.FindAnnotationOfType(AT_RR_VALUE), nullptr); }},
        {"a sort", false, [](CECGAnnotationSet& set) { set.SortByTime(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        CECGAnnotationSet reference, packed;
        AddBeats(reference);
        AddBeats(packed);
        ComputeInTheTree(reference, false);
        ComputePacked(packed, false);
        c.apply(reference);
        if (c.inScope) {
            const CECGAnnotationSet::CPackedBeatValuesReader reader(packed);
            c.apply(packed);
            EXPECT_EQ(packed.Size(), reference.Size());
            EXPECT_EQ(packed.HasAnnotationOfMode(CAnnotationID(AT_HR).GetMode()),
                      reference.HasAnnotationOfMode(CAnnotationID(AT_HR).GetMode()));
        } else {
            c.apply(packed);
        }
        EXPECT_EQ(Shape(packed), Shape(reference));
        EXPECT_EQ(packed.Size(), reference.Size());
    }
}

// A set makes its beats side by side in blocks of its own. Whatever is done to them (made by each way a beat comes
// into a set, changed, erased, put back, the set copied, then freed), the set holds what a list kept beside it says,
// and a beat held outside the set outlives it.
namespace {

struct SBeatState {
    int type;
    int mode;
    int templateNumber;
    std::string value;
    bool operator==(const SBeatState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SBeatState& s) {
    return out << "type " << s.type << " mode " << s.mode << " template " << s.templateNumber << " '" << s.value << "'";
}

std::map<double, SBeatState> BeatsOf(const CECGAnnotationSet& set) {
    std::map<double, SBeatState> beats;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        beats[(*it)->GetStart()] = {int((*it)->GetType()), int((*it)->GetMode()), (*it)->GetTemplateNumber(),
                                    (*it)->GetValueText()};
    return beats;
}

} // namespace

TEST(ECGAnnotationSet, BeatsMadeInBlocksHoldWhatTheyWereGivenAndOutliveTheSet) {
    std::map<double, SBeatState> expected;
    std::weak_ptr<CECGAnnotation> first;
    CECGAnnotationPtr held;
    std::unique_ptr<CECGAnnotationSet> copy;
    {
        CECGAnnotationSet set;
        // 700 beats, past the first few blocks: as the detector makes them, as the session reader copies them, and
        // as an edit adds one; every tenth with an RR value below it (no beat, so not in a block).
        for (int i = 0; i < 700; ++i) {
            const double start = 50.0 + 150 * i;
            const ANNOTATION_TYPE type = i % 9 == 4 ? AT_BEAT_PVC : AT_BEAT_NORMAL;
            CECGAnnotationPtr beat;
            if (i % 3 == 0) {
                beat = set.MakeAnnotation(CAnnotationID(type));
                beat->SetStart(start);
                set.InsertSiblingTimeOrdered(beat, set.EndTop());
            } else if (i % 3 == 1) {
                CECGAnnotation made{CAnnotationID(type)};
                made.SetStart(start);
                beat = set.AddAnnotationCopy(made);
            } else {
                CECGAnnotation made{CAnnotationID(type)};
                made.SetStart(start);
                beat = *set.AddSiblingAnnotationTimeOrdered(&made);
            }
            beat->SetTemplateNumber(i % 5);
            if (i % 10 == 0)
                set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat)->SetValue("800 ms");
            expected[start] = {int(type), int(beat->GetMode()), i % 5, ""};
        }
        first = *set.BeginTop();
        EXPECT_EQ(BeatsOf(set), expected);
        EXPECT_EQ(set.Size(), 700u + 70);

        // Edited: relabelled, moved, made unconfirmed, given a value.
        int n = 0;
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it, ++n) {
            const CECGAnnotationPtr& beat = *it;
            SBeatState state = expected.at(beat->GetStart());
            CAnnotationID id = beat->GetAnnotationID();
            if (n % 7 == 1)
                id = CAnnotationID(AT_BEAT_SPRVNT);
            if (n % 11 == 2)
                id.SetUnconfirmed();
            beat->SetAnnotationID(id);
            state.type = int(id.GetType());
            state.mode = int(id.GetMode());
            if (n % 13 == 3) {
                beat->SetValue("edited");
                state.value = "edited";
            }
            expected.erase(beat->GetStart());
            beat->SetStart(beat->GetStart() + 1);
            expected[beat->GetStart()] = state;
        }
        EXPECT_EQ(BeatsOf(set), expected);

        // Erased (every V beat, and one by one), then put back from copies, as an undo does.
        std::vector<CECGAnnotation> removed;
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            if ((*it)->GetType() == AT_BEAT_PVC)
                removed.push_back(**it);
        set.DeleteAnnotations(CAnnotationID(AT_BEAT_PVC));
        for (int k = 0; k < 20; ++k) {
            auto it = set.BeginTop();
            std::advance(it, 5 * k);
            removed.push_back(**it);
            set.Erase(it);
        }
        std::map<double, SBeatState> left = expected;
        for (const CECGAnnotation& beat : removed)
            left.erase(beat.GetStart());
        EXPECT_EQ(BeatsOf(set), left);
        for (const CECGAnnotation& beat : removed)
            set.AddSiblingAnnotationTimeOrdered(&beat);
        EXPECT_EQ(BeatsOf(set), expected);

        // Copied: the copy's beats are its own.
        copy = std::make_unique<CECGAnnotationSet>(set);
        EXPECT_EQ(BeatsOf(*copy), expected);
        held = *std::next(set.BeginTop(), 350);
        const SBeatState heldState = expected.at(held->GetStart());
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            (*it)->SetTemplateNumber(99);
        EXPECT_EQ(BeatsOf(*copy), expected);
        for (auto& [start, state] : expected)
            state.templateNumber = 99;
        EXPECT_EQ(BeatsOf(set), expected);
        EXPECT_EQ(held->GetTemplateNumber(), 99);
        EXPECT_EQ(held->GetType(), heldState.type);
        EXPECT_FALSE(first.expired());
    }
    // Freed: the set's beats go with it, but for the one still held, which reads as it did.
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetTemplateNumber(), 99);
    EXPECT_TRUE(std::isfinite(held->GetStart()));
    // The copy is untouched by the original's changes and its end.
    for (auto it = copy->BeginTop(); it != copy->EndTop(); ++it)
        EXPECT_NE((*it)->GetTemplateNumber(), 99);
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());
    held.reset();
}

// The texts of packed values, which a session writes without making the children, are those the children read.
TEST(PackedBeatValues, TextsAreThoseOfTheChildrenTheyStandFor) {
    for (const int value : {0, 1, 7, 857, 2999, 65535, 999999, 1000000, 123456789, -1, -40000}) {
        SCOPED_TRACE(value);
        CECGAnnotationSet set;
        set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(500.0);
        std::string rr, hr;
        {
            const CECGAnnotationSet::CPackedBeatValuesReader reader(set);
            CECGAnnotationSet::Node* beat = TopNodes(set).front();
            ASSERT_TRUE(set.PackRRValue(beat, value, 500.0));
            ASSERT_TRUE(set.PackHeartRate(beat, value));
            rr = CECGAnnotationSet::PackedRRText(CECGAnnotationSet::PackedValuesOf(beat));
            hr = CECGAnnotationSet::PackedHRText(CECGAnnotationSet::PackedValuesOf(beat));
        }
        const CECGAnnotationSet::AnnotationList children = set.GetAnnotationsBelow(*set.BeginTop());
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(rr, children[0]->GetValueText());
        EXPECT_EQ(hr, children[1]->GetValueText());
    }
}

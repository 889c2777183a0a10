// The RR values and heart rates the analysis of a whole recording keeps packed in the beats' nodes: the tree holds
// one node a beat, and whoever reads or changes it finds the children the two range passes make, in their order.

#include "model/ECGAnnotationSet.h"
#include "model/editing/RRAnnotations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::Editing;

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
    ComputeRRAnnotations(&set, kRate, set.begin(), set.end());
    ComputeHRAnnotations(&set, kRate, set.begin(), set.end(), excludeV, 10);
}

// The whole-set passes, which keep them packed where they can.
void ComputePacked(CECGAnnotationSet& set, bool excludeV) {
    ComputeRRAnnotations(&set, kRate);
    ComputeHRAnnotations(&set, kRate, excludeV, 10);
}

// Every annotation in pre-order with its depth (reading it unpacks the set).
std::vector<std::string> Shape(const CECGAnnotationSet& set) {
    std::vector<std::string> shape;
    for (auto it = set.begin(); it != set.end(); ++it) {
        int depth = 0;
        for (auto* n = it.node->parent; n; n = n->parent)
            ++depth;
        shape.push_back(std::to_string(depth) + " " + std::to_string(int((*it)->GetType())) + " " +
                        std::to_string((*it)->GetStart()) + " " + (*it)->GetValueText() + " " +
                        std::to_string((*it)->GetTemplateNumber()));
    }
    return shape;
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
            for (std::size_t i = 0; i < own.size(); ++i) {
                int a = -1, b = -1;
                EXPECT_EQ(GetBeatRRValue(reference, Position(own[i]), a), GetBeatRRValue(packed, Position(kept[i]), b));
                EXPECT_EQ(a, b) << "beat " << i;
            }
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
    const auto beat = [](CECGAnnotationSet& set, int i) { return Position(TopNodes(set)[std::size_t(i)]); };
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

/*
 * Gives editing tests a filled recording and the means to check it after an edit. BuildBeats lays
 * down the beats and has CDataEditing derive their RR and heart rate;
 * ExpectDerivedChildrenMatchReference later compares what is stored under the beats with values
 * worked out again from starts, types and noise. Both sides meet in maps keyed by beat start, so
 * beats under comparison need distinct starts. Summarise turns the top level of a tree into plain
 * values, so that two states can be compared whole.
 */
#pragma once
// A synthetic recording for the editing tests: beats at a steady rhythm with some jitter and a few ventricular
// beats, RR and heart rate computed once, a fake analysis engine that records what it is asked, and an independent
// computation of RR and heart rate to compare the derived children with.

#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"
#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Velt::Editing::Testing {

using namespace AnnotationSpecification;

// Leaves visible marks instead of analysing: template 7 for added beats and 9 for moved ones, both
// different from the 1 and 2 that BuildBeats assigns, plus counters a test can read.
class CFakeEngine : public IEditingEngine {
public:
    void DeleteBeatsFromTemplates(CHolter&, const std::vector<Position>& beats) override {
        deletedFromTemplates += int(beats.size());
    }
    void AddBeatsToTemplates(CHolter&, const std::vector<Position>& beats) override {
        for (const Position& beat : beats)
            (*beat)->SetTemplateNumber(7);
    }
    void MoveBeatsToNewTemplates(CHolter&, const std::vector<Position>& beats, ANNOTATION_TYPE) override {
        for (const Position& beat : beats)
            (*beat)->SetTemplateNumber(9);
    }
    // Takes every rhythm episode that overlaps the range out of the tree, and inserts nothing.
    RhythmChanges AnalyzeRhythmRange(CHolter& holter, Position first, Position end) override {
        ++reanalyses;
        RhythmChanges changes;
        CECGAnnotationSet& set = holter.GetAnnotationSet();
        // Both limits are read before anything is erased, so the loop does not depend on first and
        // end afterwards. An end at set.end() has no annotation to read, hence the huge limit;
        // first must point at a real annotation.
        const double from = (*first)->GetStart();
        const double to = end == set.end() ? 1e300 : (*end)->GetStart();
        for (auto it = set.BeginTop(); it != set.EndTop();) {
            const CECGAnnotation& a = **it;
            // Touching counts as overlap: an episode ending exactly at from, or starting exactly
            // at to, is removed as well.
            if (a.GetMode() == AM_RHYTHM && a.GetStart() <= to && a.GetEnd() >= from) {
                CChangesObject entry(a);
                // The children must be stored before Erase takes the node away, otherwise the
                // returned entry would lack them.
                entry.StoreChildren(Position(it));
                changes.removed.push_back(entry);
                // Erase supplies the iterator to go on from, so this branch must not advance it
                // again.
                it = CECGAnnotationSet::sibling_iterator(set.Erase(Position(it)));
            } else {
                ++it;
            }
        }
        return changes;
    }
    int deletedFromTemplates = 0;
    int reanalyses = 0;
};

// The defaulted comparison covers all four fields, with starts compared exactly and children in
// order, so a reordered child list counts as a difference.
struct BeatSummary {
    int type;
    double start;
    int templateNumber;
    std::vector<std::string> children;
    bool operator==(const BeatSummary&) const = default;
};

// GoogleTest finds this by name when a comparison fails and prints type@start#template followed by
// the children, instead of raw bytes.
inline void PrintTo(const BeatSummary& s, std::ostream* out) {
    *out << s.type << "@" << s.start << "#" << s.templateNumber;
    for (const std::string& c : s.children)
        *out << " " << c;
}

// The top level of a tree as it stands (a beat's packed values read as its children).
inline std::vector<BeatSummary> Summarise(const CECGAnnotationSet::tree_type& tree) {
    std::vector<BeatSummary> out;
    for (auto it = tree.begin_top(); it != tree.end_top(); ++it) {
        BeatSummary s{int((*it)->GetType()), (*it)->GetStart(), (*it)->GetTemplateNumber(), {}};
        // Going through StoreChildren lists packed values and real child nodes alike; walking the
        // tree alone would miss the packed ones.
        CChangesObject children;
        children.StoreChildren(Position(it));
        for (const CECGAnnotation& c : children.m_vChildren)
            s.children.push_back(std::to_string(int(c.GetType())) + ":" + c.GetValueText());
        out.push_back(s);
    }
    return out;
}

inline std::vector<BeatSummary> Summarise(const CECGAnnotationSet& set) {
    return Summarise(set.GetTree());
}

// RR and heart rate computed plainly from the top-level beats, keyed by beat start.
struct Expected {
    std::map<double, int> rr;
    std::map<double, int> hr;
};

// Deliberately simple: the first pass finds an RR for each beat by searching backwards, the second
// averages those RRs into a heart rate. The second pass rescans from the first beat each time, so
// the cost grows with the square of the beat count.
inline Expected ReferenceRRAndHR(const CECGAnnotationSet& set, int rate, bool excludeV = false) {
    struct B {
        double start;
        int type;
        int mode;
    };
    std::vector<B> all;
    std::vector<std::pair<double, double>> noise;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetMode() == AM_NOISE)
            noise.emplace_back(a.GetStart(), a.GetEnd());
        // Unconfirmed beats get no values themselves but must be in the list, because they stop
        // the backward search below.
        if (a.GetMode() == AM_BEAT || a.GetMode() == AM_UNCONFIRMED_BEAT)
            all.push_back({a.GetStart(), int(a.GetType()), int(a.GetMode())});
    }
    auto inNoise = [&](double t) {
        for (auto [s, e] : noise)
            if (s <= t && t <= e)
                return true;
        return false;
    };
    auto valid = [](const B& b) { return b.mode == AM_BEAT && b.type != AT_BEAT_ARTEFACT && b.type != AT_BEAT_CALIB; };
    Expected out;
    std::map<double, int> previousType;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (!valid(all[i]) || inNoise(all[i].start))
            continue;
        for (std::size_t j = i; j-- > 0;) {
            const B& p = all[j];
            // These end the search without an RR, whereas an artefact is stepped over. With beats
            // at 100 and 420 and an artefact at 260, the RR at 420 spans 320 samples, or 1600 ms
            // at rate 200.
            if (p.mode == AM_UNCONFIRMED_BEAT || inNoise(p.start) || p.type == AT_BEAT_CALIB)
                break;
            if (p.type == AT_BEAT_ARTEFACT)
                continue;
            bool broken = false;
            // Neither beat lies in noise at this point, so this catches noise between them: with
            // beats at 100 and 260 and noise from 150 to 200, 100 < 200 <= 260 holds and no RR is
            // stored.
            for (auto [s, e] : noise)
                if (p.start < e && e <= all[i].start)
                    broken = true;
            if (!broken) {
                out.rr[all[i].start] = int(std::lround((all[i].start - p.start) * 1000.0 / rate));
                // Kept for the heart rate pass, where excludeV drops the RR that follows a V beat
                // as well as the one that ends at it.
                previousType[all[i].start] = p.type;
            }
            break;
        }
    }
    const double window = rate * 10.0;
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double t = all[i].start;
        // Beats in the first ten seconds get no heart rate. Noise is not tested here, so a beat
        // inside noise can still get one from the earlier RRs in its window.
        if (!valid(all[i]) || t < window)
            continue;
        double sum = 0;
        int count = 0;
        for (std::size_t j = 0; j <= i; ++j) {
            if (!valid(all[j]) || all[j].start < std::trunc(t - window) || !out.rr.count(all[j].start))
                continue;
            if (excludeV && (all[j].type == AT_BEAT_PVC || previousType[all[j].start] == AT_BEAT_PVC))
                continue;
            sum += out.rr[all[j].start];
            ++count;
        }
        // More than 5000 ms of RR must be collected, which also keeps count above zero. Seven RRs
        // of 800 ms sum to 5600 and give 60000 / 800 = 75; six sum to 4800 and give nothing.
        if (sum > 5000)
            out.hr[t] = int(std::lround(60000.0 / (sum / count)));
    }
    return out;
}

inline Expected ActualRRAndHR(const CECGAnnotationSet& set) {
    Expected out;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        CChangesObject children;
        children.StoreChildren(Position(it));
        for (const CECGAnnotation& c : children.m_vChildren) {
            if (c.GetType() == AT_RR_VALUE) {
                // Checked before the assignment, because the map would otherwise silently
                // overwrite a duplicate child left by an edit.
                EXPECT_EQ(out.rr.count((*it)->GetStart()), 0u) << "two RR values at " << (*it)->GetStart();
                out.rr[(*it)->GetStart()] = int(c.GetValue().GetNumber());
            }
            if (c.GetType() == AT_HR) {
                EXPECT_EQ(out.hr.count((*it)->GetStart()), 0u) << "two heart rates at " << (*it)->GetStart();
                out.hr[(*it)->GetStart()] = int(c.GetValue().GetNumber());
            }
        }
    }
    return out;
}

// GoogleTest constructs a new fixture for each test, so the recording, the options and the
// engine's counters start afresh.
class EditingFixture : public ::testing::Test {
protected:
    static constexpr int kRate = 200;

    // Every 50 beats the interval grows by slowing samples (a slowing rhythm gives distinct heart rates).
    void BuildBeats(int count, int every = 160, int slowing = 0) {
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        double t = 50;
        for (int i = 0; i < count; ++i) {
            // V beats fall at i = 20, 57, 94 and so on, and get template 2 where normal beats get
            // 1.
            const ANNOTATION_TYPE type = i % 37 == 20 ? AT_BEAT_PVC : AT_BEAT_NORMAL;
            CECGAnnotationPtr beat = set.AddAnnotationOfType(type);
            beat->SetStart(t);
            beat->SetTemplateNumber(type == AT_BEAT_PVC ? 2 : 1);
            // The middle term runs from 0 to 22, so the jitter is -11 to 11 and the same on each
            // run: 149 to 171 samples by default, or 745 to 855 ms. With slowing = 10, the
            // intervals after beats 100 to 149 are 20 samples longer.
            t += every + (i * 7919 % 23) - 11 + slowing * (i / 50);
        }
        CDataEditing editing(&recording, nullptr, &options);
        // Runs once all beats are in place, since each RR depends on the beat before and each
        // heart rate on the preceding ten seconds.
        editing.UpdateRRAndHR(false, set.begin(), set.end());
    }

    // Counts only top-level annotations of mode AM_BEAT, from zero: from = 2 and count = 3 give
    // the third to fifth beat. If the beats run out the result is shorter or empty, so check its
    // size before indexing.
    std::vector<Position> TopLevelBeats(std::size_t from, std::size_t count) {
        std::vector<Position> out;
        std::size_t index = 0;
        for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it) {
            if ((*it)->GetMode() != AM_BEAT)
                continue;
            if (index >= from && out.size() < count)
                out.push_back(Position(it));
            ++index;
        }
        return out;
    }

    void ExpectDerivedChildrenMatchReference() {
        // The V beat option is read at the time of this call, so a test that changes it must do so
        // before the stored values are computed.
        const Expected expected = ReferenceRRAndHR(recording.GetAnnotationSet(), kRate, options.m_bExcludeVBeats);
        const Expected actual = ActualRRAndHR(recording.GetAnnotationSet());
        EXPECT_EQ(actual.rr, expected.rr);
        EXPECT_EQ(actual.hr, expected.hr);
    }

    // 200 * 3600 = 720000 samples make one hour, which about 4500 beats at the default spacing
    // would fill.
    Velt::Testing::CTestRecording recording{kRate, kRate * 3600};
    CDataEditingOptions options;
    CFakeEngine engine;
    CSynchronousJobRunner runner;
};

} // namespace Velt::Editing::Testing

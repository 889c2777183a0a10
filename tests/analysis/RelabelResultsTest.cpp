// Relabelling beats through the editing layer with the real rhythm analyser gives exactly what the plain sequence of
// steps gives: record every beat as it was, relabel it, recompute RR and heart rate by deleting and recreating the
// children over the widened range, bring the extreme values up to date and re-analyse the rhythms of that range.
// Both run on identical recordings; the trees and the records are compared field by field, line by line.

#include "analysis/EditingEngine.h"
#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"
#include "tests/analysis/AnalysisTestRecording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Velt::Testing {
namespace {

namespace AS = AnnotationSpecification;
using Editing::CChangesObject;
using Editing::CDataEditing;
using Editing::Position;

constexpr unsigned kRate = 200;

// About 50 minutes of beats: a jittered sinus rhythm with early ventricular beats, a ventricular triplet,
// supraventricular beats, artefacts, a calibration pulse, an unconfirmed beat and two noise regions; RR and heart
// rate computed and the rhythms analysed once. The children are then roughed up as files and other modules leave
// them: measures before and after the RR value, an RR value out of date, one missing, a heart rate before its RR.
void BuildRecording(CAnalysisTestRecording& recording, Sordel::CVELTRhythmAnalysisOptions& options) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    double t = 100;
    for (int i = 0; i < 3800; ++i) {
        const bool early = i % 41 == 7 || (i >= 2000 && i < 2003);
        AS::ANNOTATION_TYPE type = AS::AT_BEAT_NORMAL;
        if (early)
            type = AS::AT_BEAT_PVC;
        else if (i % 97 == 30)
            type = AS::AT_BEAT_SPRVNT;
        else if (i % 113 == 50)
            type = AS::AT_BEAT_ARTEFACT;
        else if (i == 1500)
            type = AS::AT_BEAT_CALIB;
        t += (early ? 95 : 160) + (i * 7919 % 29) - 14 + (i / 400) * 3;
        CECGAnnotationPtr beat =
            i == 2500 ? set.AddAnnotation(CAnnotationID(AS::AM_UNCONFIRMED_BEAT, "U")) : set.AddAnnotationOfType(type);
        beat->SetStart(t);
        beat->SetTemplateNumber(early ? 2 : 1);
        if (i % 53 == 3) {
            CECGAnnotationPtr measure = set.AddAnnotationOfType(AS::AT_QRS, set.FindNode(beat));
            measure->SetStart(t - 10);
            measure->SetValue("96 ms");
        }
    }
    for (const auto& [from, to] : {std::pair{40000.0, 42000.0}, std::pair{300000.0, 300900.0}}) {
        CECGAnnotation noise{NoiseRegionAnnotationID()};
        noise.SetStart(from);
        noise.SetEnd(to);
        set.AddSiblingAnnotationTimeOrdered(&noise);
    }
    recording.SetSamplesPerLead(int(t) + 2000);
    CDataEditing editing(&recording, nullptr, nullptr);
    editing.UpdateRRAndHR(false, set.begin(), set.end());
    editing.PlaceExtremeValues(set.begin(), set.end(), -1, -1, -1, -1);
    Sordel::CVELTRhythmAnalysis(&options).Analyze(&recording, nullptr);

    int index = 0;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        if ((*it)->GetMode() != AS::AM_BEAT)
            continue;
        const Position beat(it);
        if (index % 61 == 9) { // a measure after the derived children
            CECGAnnotationPtr measure = set.AddAnnotationOfType(AS::AT_QT, beat);
            measure->SetStart((*beat)->GetStart());
            measure->SetValue("380 ms");
        } else if (index == 700) { // an RR value out of date
            if (CECGAnnotationPtr rr = set.FindAnnotationOfType(AS::AT_RR_VALUE, *beat))
                rr->SetValue("999 ms");
        } else if (index == 1200) { // a lost RR value
            set.DeleteAnnotationsBelow(CAnnotationID(AS::AT_RR_VALUE), beat);
        } else if (index == 1700) { // the heart rate ahead of the RR value
            set.DeleteAnnotationsBelow(CAnnotationID(AS::AT_RR_VALUE), beat);
            CECGAnnotationPtr rr = set.AddAnnotationOfType(AS::AT_RR_VALUE, beat);
            rr->SetStart((*beat)->GetStart());
            rr->SetValue("800 ms");
        }
        ++index;
    }
}

std::string Describe(const CECGAnnotation& a) {
    const CAnnotationID& id = a.GetAnnotationID();
    const CAnnotationExtent& e = a.GetExtent();
    char text[256];
    std::snprintf(text, sizeof text, "%d/%d '%s' %.17g..%.17g [%.17g %.17g] %s #%d", int(id.GetType()),
                  int(id.GetMode()), id.IsCustom() ? id.GetLabel().c_str() : "", a.GetStart(), e.GetEnd(),
                  e.GetSecondStart(), e.GetSecondEnd(), a.GetLeadID().GetLabel().c_str(), a.GetTemplateNumber());
    return text + (" " + a.GetValueText() + (a.GetValue().HasValue() ? "" : "(none)"));
}

// One line per annotation of the tree in pre-order, indented by depth, then one per record entry.
std::vector<std::string> Dump(const CECGAnnotationSet& set, const CDataEditing& record) {
    std::vector<std::string> lines;
    std::function<void(const CECGAnnotationSet::Node*, int)> walk = [&](const CECGAnnotationSet::Node* node,
                                                                        int depth) {
        lines.push_back(std::string(std::size_t(depth) * 2, ' ') + Describe(*node->data));
        for (const auto* c = node->first_child; c; c = c->next_sibling)
            walk(c, depth + 1);
    };
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        walk(it.node, 0);
    const auto list = [&](const char* name, const std::vector<CChangesObject>& entries) {
        for (const CChangesObject& entry : entries) {
            lines.push_back(std::string(name) + " " + Describe(entry.m_Annotation));
            lines.push_back(std::string(name) + " was " + Describe(entry.m_PreviousAnnotation));
            for (const CECGAnnotation& child : entry.m_vChildren)
                lines.push_back(std::string(name) + "   " + Describe(child));
        }
    };
    list("added", record.m_vAdded);
    list("deleted", record.m_vDeleted);
    list("modified", record.m_vModified);
    lines.push_back("families " + std::to_string(record.m_vFamilies.size()));
    return lines;
}

// The relabel as a plain sequence of steps, each over the whole widened range, children deleted and recreated.
void PlainRelabel(CDataEditing& editing, CECGAnnotationSet& set, const std::vector<Position>& positions,
                  AS::ANNOTATION_TYPE type, Editing::CDataEditingOptions& options) {
    Position earliest = positions.front(), latest = positions.back();
    for (const Position& position : positions) {
        CECGAnnotation& annotation = **position;
        CChangesObject entry;
        entry.m_PreviousAnnotation = annotation;
        entry.StoreChildren(position);
        annotation.SetAnnotationID(CAnnotationID(type));
        entry.m_Annotation = annotation;
        editing.m_vModified.push_back(entry);
        if (annotation.GetStart() < (*earliest)->GetStart())
            earliest = position;
        if (annotation.GetStart() > (*latest)->GetStart())
            latest = position;
    }
    const auto [first, last] = Editing::WidenRangeByBeats(earliest, latest, set);
    // A changed V-beat exclusion recomputes the derived values of the whole recording; the rhythms stay local.
    const bool whole = options.m_bExcludeVBeats != options.m_bAnnotationsExcludeVBeats;
    const Position from = whole || first == set.end() ? set.begin() : first;
    const Position to = whole ? set.end() : last;
    Editing::ComputeRRAnnotations(&set, int(kRate), from, to);
    Editing::ComputeHRAnnotations(&set, int(kRate), from, to, options.m_bExcludeVBeats != 0, 10);
    editing.UpdateExtremeValues(from, to);
    options.m_bAnnotationsExcludeVBeats = options.m_bExcludeVBeats;
    editing.ReanalyzeRhythmsIfNeeded(first, last);
}

struct RelabelCase {
    const char* name;
    // By index among the top-level beats, by type, or by the spans of the recording's extreme values.
    std::function<bool(int index, const CECGAnnotation&, const std::vector<std::pair<double, double>>&)> select;
    AS::ANNOTATION_TYPE type;
    bool excludeV;
};

TEST(RelabelResults, EqualThePlainSequenceOfSteps) {
    const RelabelCase cases[] = {
        {"every other normal beat of a stretch to S",
         [](int i, const CECGAnnotation& a, const auto&) {
             return i >= 300 && i < 3300 && i % 2 && a.GetType() == AS::AT_BEAT_NORMAL;
         },
         AS::AT_BEAT_SPRVNT, false},
        {"a few normal beats to V",
         [](int i, const CECGAnnotation& a, const auto&) { return i % 450 == 17 && a.GetType() == AS::AT_BEAT_NORMAL; },
         AS::AT_BEAT_PVC, false},
        {"normal beats to artefacts", [](int i, const CECGAnnotation&, const auto&) { return i >= 900 && i < 960; },
         AS::AT_BEAT_ARTEFACT, false},
        {"artefacts back to normal",
         [](int, const CECGAnnotation& a, const auto&) { return a.GetType() == AS::AT_BEAT_ARTEFACT; },
         AS::AT_BEAT_NORMAL, false},
        {"every V beat to normal",
         [](int, const CECGAnnotation& a, const auto&) { return a.GetType() == AS::AT_BEAT_PVC; }, AS::AT_BEAT_NORMAL,
         false},
        {"one beat to its own type", [](int i, const CECGAnnotation&, const auto&) { return i == 1800; },
         AS::AT_BEAT_NORMAL, false},
        {"scattered beats to V, the V-beat exclusion switched on",
         [](int i, const CECGAnnotation&, const auto&) { return i % 97 == 30; }, AS::AT_BEAT_PVC, true},
        {"the first and the last beats to S",
         [](int i, const CECGAnnotation&, const auto&) { return i < 4 || i > 3795; }, AS::AT_BEAT_SPRVNT, false},
        {"the beats of every extreme value to artefacts",
         [](int, const CECGAnnotation& a, const auto& extremes) {
             for (const auto& [from, to] : extremes)
                 if (from <= a.GetStart() && a.GetStart() <= to)
                     return true;
             return false;
         },
         AS::AT_BEAT_ARTEFACT, false},
    };
    Sordel::CVELTRhythmAnalysisOptions rhythmOptions;
    CAnalysisTestRecording made(kRate);
    BuildRecording(made, rhythmOptions);
    for (const RelabelCase& relabel : cases) {
        SCOPED_TRACE(relabel.name);
        Sordel::CEditingEngine engine(&rhythmOptions);
        Editing::CSynchronousJobRunner runner;
        std::vector<std::string> dumps[2];
        for (int path = 0; path < 2; ++path) {
            // Each run starts from a copy of the same annotations (new ones, in the same tree shape).
            CAnalysisTestRecording recording(kRate, made.GetSamplesPerLead());
            CECGAnnotationSet& set = recording.GetAnnotationSet();
            set = made.GetAnnotationSet();
            std::vector<std::pair<double, double>> extremes;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetType() >= AS::AT_HR_MIN && (*it)->GetType() <= AS::AT_RR_MAX)
                    extremes.emplace_back((*it)->GetStart(), (*it)->GetEnd());
            std::vector<Position> positions;
            int index = 0;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetMode() == AS::AM_BEAT && relabel.select(index++, **it, extremes))
                    positions.push_back(Position(it));
            ASSERT_FALSE(positions.empty());
            Editing::CDataEditingOptions options;
            options.m_bExcludeVBeats = relabel.excludeV;
            CDataEditing editing(&recording, nullptr, &options);
            editing.SetEngine(&engine);
            editing.SetJobRunner(&runner);
            if (path == 0)
                PlainRelabel(editing, set, positions, relabel.type, options);
            else
                ASSERT_TRUE(editing.ChangeBeatsType(positions, relabel.type));
            EXPECT_EQ(options.m_bAnnotationsExcludeVBeats, options.m_bExcludeVBeats);
            dumps[path] = Dump(set, editing);
        }
        ASSERT_GT(dumps[0].size(), 3800u * 3);
        // Lines rather than the whole lists, so that a difference shows where it is.
        const std::size_t common = std::min(dumps[0].size(), dumps[1].size());
        int shown = 0;
        for (std::size_t i = 0; i < common && shown < 5; ++i)
            if (dumps[0][i] != dumps[1][i]) {
                ADD_FAILURE() << "line " << i << "\n plain:   " << dumps[0][i] << "\n editing: " << dumps[1][i];
                ++shown;
            }
        EXPECT_EQ(dumps[0].size(), dumps[1].size());
    }
}

} // namespace
} // namespace Velt::Testing

/*
 * Deletes, inserts and relabels beats in a recording's annotation set and records each change as
 * copies for undo. Each edit writes its entries first, because the test for a rhythm re-analysis
 * reads those lists. It then widens the touched range by some beats, recomputes RR and heart rate
 * there and, unless silent, re-analyses the rhythms, whose changes join the same record. Templates
 * and families are told of a deletion while the nodes still exist, but of an insertion only once
 * the beats are in the tree.
 */
#include "model/editing/DataEditing.h"
#include "model/editing/FamiliesGroupEditing.h"

#include "model/Holter.h"
#include "model/editing/RRAnnotations.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <optional>
#include <set>

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

// Counted on each side of the edit, because RR intervals and rhythms next to it also depend on
// beats that were not edited themselves.
constexpr int kWideningBeats = 5;
constexpr int kHeartRateWindowSeconds = 10;

bool IsValidBeatAt(const Position& p) {
    return p.node && p.node->data && IsValidBeat(*p.node->data);
}

double StartOf(const Position& p) {
    return (*p)->GetStart();
}

} // namespace

// Moves each end outwards past five valid beats, not counting the given ones; other nodes on the
// way are passed over without being counted. With valid beats alone around beat 12, the range
// becomes beat 7 to beat 17; an artefact at 10 moves the start to beat 6. Near the edges of the
// recording the range stops at the first top-level node or at end().
std::pair<Position, Position> WidenRangeByBeats(Position start, Position end, const CECGAnnotationSet& set) {
    Position first = start;
    if (first != set.end() && first.node) {
        int counted = 0;
        while (!IsFirstTopLevel(set, first)) {
            const Position previous = PreviousNode(set, first);
            if (previous == set.end())
                break;
            first = previous;
            if (IsValidBeatAt(first) && ++counted == kWideningBeats)
                break;
        }
    }
    Position last = end;
    if (last != set.end() && last.node) {
        int counted = 0;
        while (last != set.end()) {
            ++last;
            if (last != set.end() && IsValidBeatAt(last) && ++counted == kWideningBeats)
                break;
        }
    }
    // Iterators carry this flag with them, so it is cleared to let a walk that starts from the
    // returned ends go into the children.
    first.skip_children = false;
    last.skip_children = false;
    return {first, last};
}

CDataEditing::CDataEditing(CHolter* holter, Logging::CLogger* logger, CDataEditingOptions* options)
    : m_pLogger(logger), m_pHolter(holter), m_pOptions(options), m_pEngine(DefaultEditingEngine()),
      m_pJobRunner(DefaultJobRunner()) {
    Reset();
}

CECGAnnotationSet* CDataEditing::Annotations() const {
    return m_pHolter ? &m_pHolter->GetAnnotationSet() : nullptr;
}

// False without a recording, an engine or existing templates; the edits then leave out their
// template step and do the rest.
bool CDataEditing::HasTemplates() const {
    return m_pHolter && m_pEngine && !m_pHolter->GetTemplates().empty();
}

// Records (once per family) the families the beats belong to, so that undo can restore them, then hands each beat to
// every families group: removed or added.
void CDataEditing::ChangeBeatsInFamilies(const std::vector<Position>& beats, bool remove) {
    // Declared outside the loop because it must outlive the group pointers that the loop takes
    // from it.
    std::optional<CRecordingFamiliesGroups> recordingGroups;
    if (!m_bFamiliesGroupsSet && m_pHolter)
        recordingGroups.emplace(*m_pHolter);
    for (IFamiliesGroupEditing* group : recordingGroups ? recordingGroups->Groups() : m_FamiliesGroups) {
        // Begun anew for each group, so equal keys in two groups are recorded separately. Within
        // one group, beats in families with keys 1.0, 1.0 and 2.0 give two records.
        std::set<double> keys;
        for (const Position& beat : beats) {
            std::optional<CFamilyRecord> family = group->FindFamilyOfBeat(beat);
            if (family && keys.insert(family->m_dKey).second) {
                family->m_sGroup = group->GetName();
                m_vFamilies.push_back(std::move(*family));
            }
        }
        // A second pass, because the families of all the beats must be recorded before the first
        // beat changes any of them.
        for (const Position& beat : beats) {
            if (remove)
                group->RemoveBeat(beat, true);
            else
                group->AddBeat(beat);
        }
    }
}

void CDataEditing::RemoveBeatsFromFamilies(const std::vector<Position>& beats) {
    ChangeBeatsInFamilies(beats, true);
}

void CDataEditing::AddBeatsToFamilies(const std::vector<Position>& beats) {
    ChangeBeatsInFamilies(beats, false);
}

bool CDataEditing::DeleteBeats(const std::vector<Position>& positions) {
    if (!m_pHolter || positions.empty())
        return false;
    // The edit reads and changes the beats' values where they lie: those of the beats it touches become children,
    // the others stay packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    // Exactly kLongDeletion positions still take the short form, and a silent edit takes it at any
    // size.
    const bool longForm = positions.size() > kLongDeletion && !m_bSilent;
    std::vector<CEditingJob> jobs;
    if (HasTemplates()) {
        if (longForm)
            jobs.push_back({"Delete Beats From Templates",
                            [this, copy = positions] { m_pEngine->DeleteBeatsFromTemplates(*m_pHolter, copy); }});
        else
            m_pEngine->DeleteBeatsFromTemplates(*m_pHolter, positions);
    }
    RemoveBeatsFromFamilies(positions);
    // Everything the deletion erases is recorded (beats and any other annotation given), so undo restores it all.
    for (const Position& position : positions) {
        if (!position.node || position == m_pHolter->GetAnnotationSet().end())
            continue;
        // Must come before RemoveBeatsFromSet, which turns the live beats into artefacts; copied
        // later, a deleted PVC would be restored by undo as an artefact.
        CChangesObject entry(**position);
        entry.StoreChildren(position);
        m_vDeleted.push_back(std::move(entry));
    }
    if (longForm) {
        jobs.push_back(
            {"Delete Beats", [this, copy = positions] { RemoveBeatsFromSet(m_pHolter->GetAnnotationSet(), copy); }});
        m_pJobRunner->Run(kDeletingTitle, jobs);
    } else {
        RemoveBeatsFromSet(m_pHolter->GetAnnotationSet(), positions);
    }
    return !m_vDeleted.empty();
}

void CDataEditing::RemoveBeatsFromSet(CECGAnnotationSet& set, const std::vector<Position>& positions) {
    if (positions.empty())
        return;
    // The positions are held by their annotations: the rhythm re-analysis below may erase some of them (episodes
    // given with the beats), and those are then skipped instead of being erased twice.
    std::vector<CECGAnnotationPtr> targets;
    targets.reserve(positions.size());
    // The first position serves as the starting value even when it is not a beat; the loop then
    // widens the span to take in earlier and later beats.
    Position earliest = positions.front();
    Position latest = positions.front();
    for (const Position& position : positions) {
        if (!position.node || position == set.end())
            continue;
        targets.push_back(*position);
        CECGAnnotation& annotation = **position;
        if (annotation.GetMode() != AM_BEAT)
            continue;
        if (earliest == set.end() || annotation.GetStart() < StartOf(earliest))
            earliest = position;
        if (latest == set.end() || annotation.GetStart() > StartOf(latest))
            latest = position;
        // The beats stay in the tree as artefacts for now: they no longer count as valid in the
        // recomputation below, yet their nodes can still mark the ends of the range. Erasing them
        // first would leave earliest and latest pointing at removed nodes.
        annotation.SetAnnotationID(CAnnotationID(AT_BEAT_ARTEFACT));
    }
    if (earliest != set.end() && earliest.node) {
        const auto [first, last] = WidenRangeByBeats(earliest, latest, set);
        UpdateRRAndHR(true, first, last);
        // The test reads the deleted entries, so the caller must have recorded them before this
        // call.
        if (!m_bSilent && NeedsRhythmReanalysis())
            ReanalyzeRhythms(first, last);
    }
    for (const CECGAnnotationPtr& target : targets) {
        const Position node = set.FindNode(target);
        if (node != set.end())
            set.Erase(node);
    }
}

bool CDataEditing::InsertBeats(const std::vector<CChangesObject>& entries) {
    if (!m_pHolter || entries.empty())
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    // Entries of this call start here. With 2 entries already present and 3 beats inserted, the
    // beats are entries 2 to 4, and rhythms added by the re-analysis follow from 5, so base + i
    // keeps matching the i-th inserted beat.
    const std::size_t base = m_vAdded.size();
    std::vector<Position> inserted;
    Position earliest = set.end();
    Position latest = set.end();
    for (const CChangesObject& entry : entries) {
        if (entry.m_Annotation.GetMode() != AM_BEAT)
            continue;
        const Position position = set.AddSiblingAnnotationTimeOrdered(&entry.m_Annotation);
        // A beat the set did not take is left out of both lists, which keeps m_vAdded and inserted
        // in step.
        if (position == set.end() || !position.node)
            continue;
        m_vAdded.push_back(entry);
        for (const CECGAnnotation& child : entry.m_vChildren)
            set.AddAnnotationCopy(child, position);
        inserted.push_back(position);
        if (earliest == set.end() || StartOf(position) < StartOf(earliest))
            earliest = position;
        if (latest == set.end() || StartOf(position) > StartOf(latest))
            latest = position;
    }
    if (!inserted.empty()) {
        const auto [first, last] = WidenRangeByBeats(earliest, latest, set);
        UpdateRRAndHR(true, first, last);
        ReanalyzeRhythmsIfNeeded(first, last);
    }
    if (m_vAdded.empty())
        return false;
    // The re-analysis may have changed the tree; beats are looked up again by their annotation.
    std::vector<CECGAnnotationPtr> annotations;
    for (const Position& position : inserted)
        annotations.push_back(*position);
    if (HasTemplates()) {
        m_pEngine->AddBeatsToTemplates(*m_pHolter, inserted);
        // The entries were recorded before the template step, which may change the beats, so they
        // are refreshed from the live annotations.
        for (std::size_t i = 0; i < annotations.size(); ++i)
            m_vAdded[base + i].m_Annotation = *annotations[i];
    }
    AddBeatsToFamilies(inserted);
    return true;
}

// Each position must refer to an annotation of the set, as it is dereferenced without a test. They
// need not be in time order, because the loop corrects the first guess for earliest and latest.
bool CDataEditing::ChangeBeatsType(const std::vector<Position>& positions, ANNOTATION_TYPE type) {
    if (!m_pHolter || positions.empty())
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    const CAnnotationID id(type);
    const std::size_t base = m_vModified.size();
    Position earliest = positions.front();
    Position latest = positions.back();
    std::vector<CECGAnnotationPtr> annotations;
    annotations.reserve(positions.size());
    // Entries are made in place: a record of a day's beats is never copied as the list grows.
    m_vModified.reserve(base + positions.size());
    for (const Position& position : positions) {
        CECGAnnotation& annotation = **position;
        CChangesObject& entry = m_vModified.emplace_back();
        // The former state and the children have to be copied before the new type is set, and
        // m_Annotation after it; undo relies on the first, the transition tests on both.
        entry.m_PreviousAnnotation = annotation;
        entry.StoreChildren(position);
        annotation.SetAnnotationID(id);
        entry.m_Annotation = annotation;
        annotations.push_back(*position);
        if (annotation.GetStart() < StartOf(earliest))
            earliest = position;
        if (annotation.GetStart() > StartOf(latest))
            latest = position;
    }
    const auto [first, last] = WidenRangeByBeats(earliest, latest, set);
    UpdateRRAndHR(true, first, last);
    // With m_vModified filled, the need for a re-analysis is certain, so only silent mode prevents
    // it here. Its results go to the added and deleted lists, which leaves the indices from base
    // in m_vModified unchanged.
    ReanalyzeRhythmsIfNeeded(first, last);
    if (HasTemplates()) {
        std::vector<Position> current;
        // The re-analysis may have altered the tree, so the nodes are found again through the
        // annotations instead of reusing the positions passed in.
        for (const CECGAnnotationPtr& annotation : annotations)
            current.push_back(set.FindNode(annotation));
        m_pEngine->MoveBeatsToNewTemplates(*m_pHolter, current, type);
        for (std::size_t i = 0; i < annotations.size(); ++i)
            m_vModified[base + i].m_Annotation = *annotations[i];
    }
    return !m_vModified.empty();
}

// Without options, V beats are not excluded and no setting is remembered.
void CDataEditing::UpdateRRAndHR(bool updateExtremes, Position start, Position end) {
    CECGAnnotationSet* set = Annotations();
    if (!set || set->IsEmpty())
        return;
    const bool exclude = m_pOptions && m_pOptions->m_bExcludeVBeats != 0;
    // The stored values were computed under the other setting, so the whole set is redone; a local
    // update would leave both kinds side by side. With m_bExcludeVBeats 1 and
    // m_bAnnotationsExcludeVBeats 0, everything is recomputed once, both are 1 afterwards, and the
    // next edit stays local.
    if (m_pOptions && m_pOptions->m_bExcludeVBeats != m_pOptions->m_bAnnotationsExcludeVBeats) {
        start = set->begin();
        end = set->end();
    }
    // WidenRangeByBeats hands back an end() start unchanged, and this turns it into a range from
    // the beginning.
    if (start == set->end() || !start.node)
        start = set->begin();
    const int rate = int(m_pHolter->GetSampleRate());
    ComputeRRAndHRAnnotations(set, rate, start, end, exclude, kHeartRateWindowSeconds);
    if (updateExtremes)
        UpdateExtremeValues(start, end);
    // Set after the computation, since the comparison above needs the setting that the stored
    // values were made with.
    if (m_pOptions)
        m_pOptions->m_bAnnotationsExcludeVBeats = m_pOptions->m_bExcludeVBeats;
}

void CDataEditing::ReanalyzeRhythms(Position start, Position end) {
    if (!m_pHolter || !m_pEngine)
        return;
    // The engine reports what it removed and inserted, and both go into the record so that undo
    // covers the rhythms along with the beats.
    IEditingEngine::RhythmChanges changes = m_pEngine->AnalyzeRhythmRange(*m_pHolter, start, end);
    Append(m_vDeleted, changes.removed);
    Append(m_vAdded, changes.inserted);
}

// Appends the entries in their order; an empty list takes them over whole.
void CDataEditing::Append(std::vector<CChangesObject>& list, std::vector<CChangesObject>& entries) {
    // Either way the caller's list is used up: it is left empty by the swap or holding moved-from
    // entries, and must not be read afterwards.
    if (list.empty()) {
        list.swap(entries);
        return;
    }
    list.reserve(list.size() + entries.size());
    for (CChangesObject& entry : entries)
        list.push_back(std::move(entry));
}

// Call it after the edit has written its entries; with empty lists the test finds no reason to
// run.
void CDataEditing::ReanalyzeRhythmsIfNeeded(Position start, Position end) {
    if (!m_bSilent && NeedsRhythmReanalysis())
        ReanalyzeRhythms(start, end);
}

} // namespace Velt::Editing

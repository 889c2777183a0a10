/*
 * Judges what an editing step made obsolete from copies of the annotations it added, deleted,
 * changed or shifted. Single annotations are judged by mode and beat type, the list tests build on
 * that, and the record's own methods combine the lists into answers about RR and heart rate,
 * rhythm analysis and beat-to-beat data. Template changes and shifts are kept as (after, before)
 * pairs and turned into entries first, so that the same list tests serve them. StoreChildren reads
 * the annotation tree and so must run while the node still exists; the tests need the copies
 * alone.
 */
#include "model/editing/ChangedDataDetails.h"

#include <iterator>

namespace Velt::Editing {

using namespace AnnotationSpecification;

// Works by the order of the enumerators: a type placed between AT_BEAT_UNKNOWN and AT_BEAT_FUSION
// counts as valid unless it is excluded here by name.
bool IsValidBeatType(ANNOTATION_TYPE type) {
    return type >= AT_BEAT_UNKNOWN && type <= AT_BEAT_FUSION && type != AT_BEAT_ARTEFACT && type != AT_BEAT_CALIB;
}

bool IsValidBeat(const CECGAnnotation& annotation) {
    return annotation.GetMode() == AM_BEAT && IsValidBeatType(annotation.GetType());
}

namespace {

bool IsValidNonPVC(ANNOTATION_TYPE type) {
    return IsValidBeatType(type) && type != AT_BEAT_PVC;
}

// Noise is accepted before exceptV is looked at, so the flag leaves out PVC beats alone: with it
// set, a PVC gives false, a fusion beat true and a noise region true.
bool IsBeatOrNoise(const CECGAnnotation& annotation, bool exceptV) {
    if (annotation.GetMode() == AM_NOISE)
        return true;
    if (!IsValidBeat(annotation))
        return false;
    return !exceptV || annotation.GetType() != AT_BEAT_PVC;
}

bool HasMode(const std::vector<CChangesObject>& list, ANNOTATION_MODE mode) {
    for (const CChangesObject& entry : list)
        if (entry.m_Annotation.GetMode() == mode)
            return true;
    return false;
}

} // namespace

CChangesObject::CChangesObject() : m_Annotation(CAnnotationID()), m_PreviousAnnotation(CAnnotationID()) {}

CChangesObject::CChangesObject(const CECGAnnotation& annotation)
    : m_Annotation(annotation), m_PreviousAnnotation(CAnnotationID()) {}

void CChangesObject::StoreChildren(const CECGAnnotationSet::iterator& position) {
    m_vChildren.clear();
    if (!position.is_valid() || !position.node)
        return;
    // The walk ends at the first node after the whole subtree, so deeper descendants are copied
    // too and the next sibling is not.
    const auto stop = CECGAnnotationSet::tree_type::next_after_subtree(position.node);
    // Counted first: the copies are made once, never moved as the list grows. The values a beat keeps packed in its
    // node stand for its only children.
    const SPackedBeatValues& packed = CECGAnnotationSet::PackedValuesOf(position.node);
    m_vChildren.reserve(std::size_t(std::distance(std::next(position), stop)) +
                        std::size_t(packed.rr != SPackedBeatValues::kNone) +
                        std::size_t(packed.hr != SPackedBeatValues::kNone));
    // Packed values go in ahead of child nodes. A beat with both rr and hr packed and no child
    // nodes reserves 0 + 1 + 1 = 2 places, and the loop below then adds nothing.
    CECGAnnotationSet::ForEachPackedChild(position.node,
                                          [&](const CECGAnnotation& child) { m_vChildren.push_back(child); });
    for (auto it = std::next(position); it != stop; ++it)
        m_vChildren.push_back(**it);
}

// m_ShiftedBeat is declared before m_NoAnnotation and is therefore built first, so it must get
// empty-slot annotations of its own rather than copies of a member that does not exist yet.
CChangedDataDetails::CChangedDataDetails()
    : m_ShiftedBeat(CECGAnnotation(EmptySlotAnnotationID()), CECGAnnotation(EmptySlotAnnotationID())),
      m_NoAnnotation(EmptySlotAnnotationID()) {
    Reset();
}

void CChangedDataDetails::Reset() {
    m_bNotUndoable = false;
    m_bHasSnapshot = false;
    m_bSnapshotHasFamilies = false;
    m_bStopped = false;
    m_bRestored = false;
    m_vAdded.clear();
    m_vDeleted.clear();
    m_vModified.clear();
    m_vRelabelledWithTemplate.clear();
    m_vMovedByTemplateMerge.clear();
    m_vShiftedWithTemplate.clear();
    m_vFamilies.clear();
    // HasShiftedBeat compares with m_NoAnnotation, so "no shifted beat" has to be exactly this
    // value in both halves.
    m_ShiftedBeat = {m_NoAnnotation, m_NoAnnotation};
    // Gives up this record's share of the text; copies of the record made earlier keep theirs.
    m_sSnapshot.clear();
    m_sBeatDetectorOptions.clear();
    m_sRhythmAnalysisOptions.clear();
}

bool CChangedDataDetails::HasEntryOfMode(const std::vector<CChangesObject>& list, ANNOTATION_MODE mode) {
    return HasMode(list, mode);
}

bool CChangedDataDetails::HasBeatOrNoiseEntry(const std::vector<CChangesObject>& list) {
    for (const CChangesObject& entry : list)
        if (IsBeatOrNoise(entry.m_Annotation, false))
            return true;
    return false;
}

bool CChangedDataDetails::HasBeatOrNoiseEntryExceptV(const std::vector<CChangesObject>& list) {
    for (const CChangesObject& entry : list)
        if (IsBeatOrNoise(entry.m_Annotation, true))
            return true;
    return false;
}

namespace {

// Whether any relabelled beat of the list (a beat before, of another type after) makes a transition the test accepts;
// an empty list, or one whose entries cannot be read, counts as one (the caller then re-analyses everything).
template <class Test> bool AnyBeatTypeTransition(const std::vector<CChangesObject>& list, Test isTransition) {
    if (list.empty())
        return true;
    try {
        for (const CChangesObject& entry : list) {
            const CAnnotationID after = entry.m_Annotation.GetAnnotationID();
            const CAnnotationID before = entry.m_PreviousAnnotation.GetAnnotationID();
            // The type alone is compared, so a beat that moved in time but kept its type is passed
            // over.
            if (before.GetMode() != AM_BEAT || after.GetType() == before.GetType())
                continue;
            if (isTransition(before.GetType(), after.GetType()))
                return true;
        }
    } catch (...) {
        return true;
    }
    return false;
}

} // namespace

bool CChangedDataDetails::HasArtefactTransition(const std::vector<CChangesObject>& list) {
    return AnyBeatTypeTransition(
        list, [](ANNOTATION_TYPE p, ANNOTATION_TYPE c) { return c == AT_BEAT_ARTEFACT || p == AT_BEAT_ARTEFACT; });
}

// Counts a valid beat other than a PVC that appears or disappears, and a change between PVC and
// another valid type. Unknown to fusion gives false, as both are valid and neither is a PVC; PVC
// to artefact also gives false, as no valid non-PVC beat is gained or lost.
bool CChangedDataDetails::HasBeatToBeatTransition(const std::vector<CChangesObject>& list) {
    return AnyBeatTypeTransition(list, [](ANNOTATION_TYPE p, ANNOTATION_TYPE c) {
        if (IsValidNonPVC(c) && !IsValidBeatType(p))
            return true;
        if (IsValidNonPVC(p) && !IsValidBeatType(c))
            return true;
        return IsValidBeatType(c) && IsValidBeatType(p) && (c == AT_BEAT_PVC || p == AT_BEAT_PVC);
    });
}

bool CChangedDataDetails::HasShiftedBeat() const {
    return !(m_ShiftedBeat.first == m_NoAnnotation) && !(m_ShiftedBeat.second == m_NoAnnotation);
}

bool CChangedDataDetails::HasDetectionShift() const {
    return !m_vShiftedWithTemplate.empty() || HasShiftedBeat();
}

bool CChangedDataDetails::TouchesBeatsOrNoise() const {
    try {
        // Changed, relabelled and moved entries count whatever their mode, while added and deleted
        // ones are looked at by mode: a step that only adds a rhythm gives false.
        if (!m_vModified.empty() || !m_vRelabelledWithTemplate.empty() || !m_vMovedByTemplateMerge.empty() ||
            !m_vShiftedWithTemplate.empty() || HasShiftedBeat())
            return true;
        return HasMode(m_vDeleted, AM_BEAT) || HasMode(m_vDeleted, AM_NOISE) || HasMode(m_vAdded, AM_BEAT) ||
               HasMode(m_vAdded, AM_NOISE);
    } catch (...) {
        // A failure while reading counts as a change, which costs a re-analysis too many instead
        // of missing one.
        return true;
    }
}

bool CChangedDataDetails::AddsOrDeletesRhythms() const {
    return HasMode(m_vDeleted, AM_RHYTHM) || HasMode(m_vAdded, AM_RHYTHM);
}

bool CChangedDataDetails::AddsOrDeletesNoiseRegions() const {
    return HasMode(m_vDeleted, AM_NOISE) || HasMode(m_vAdded, AM_NOISE);
}

bool CChangedDataDetails::AffectsRRAndHR() const {
    if (!m_vShiftedWithTemplate.empty() || HasShiftedBeat() || AddsOrDeletesNoiseRegions() ||
        HasMode(m_vDeleted, AM_BEAT) || HasMode(m_vAdded, AM_BEAT))
        return true;
    for (const CChangesObject& entry : m_vModified) {
        const ANNOTATION_TYPE c = entry.m_Annotation.GetType();
        const ANNOTATION_TYPE p = entry.m_PreviousAnnotation.GetType();
        if (c == p)
            continue;
        if (c == AT_BEAT_ARTEFACT || p == AT_BEAT_ARTEFACT)
            return true;
        // True when one side is AT_BEAT_SPRVNT or AT_BEAT_PVC and the other is neither. A swap
        // between those two gives false, and so does unknown to fusion.
        if ((c == AT_BEAT_SPRVNT && p != AT_BEAT_PVC) || (c == AT_BEAT_PVC && p != AT_BEAT_SPRVNT) ||
            (p == AT_BEAT_SPRVNT && c != AT_BEAT_PVC) || (p == AT_BEAT_PVC && c != AT_BEAT_SPRVNT))
            return true;
    }
    return false;
}

// The entries get no children, which is enough for the list tests, as they read the two
// annotations alone.
std::vector<CChangesObject> CChangedDataDetails::AsEntries(const std::vector<CAnnotationPair>& pairs) {
    std::vector<CChangesObject> entries;
    entries.reserve(pairs.size());
    for (const CAnnotationPair& pair : pairs) {
        CChangesObject entry(pair.first);
        entry.m_PreviousAnnotation = pair.second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CChangesObject> CChangedDataDetails::ShiftedEntries() const {
    std::vector<CChangesObject> entries;
    if (HasShiftedBeat()) {
        CChangesObject entry(m_ShiftedBeat.first);
        entry.m_PreviousAnnotation = m_ShiftedBeat.second;
        entries.push_back(std::move(entry));
    }
    for (CChangesObject& entry : AsEntries(m_vShiftedWithTemplate))
        entries.push_back(std::move(entry));
    return entries;
}

bool CChangedDataDetails::MakesRhythmAnalysisObsolete() const {
    if ((!m_vModified.empty() || !m_vRelabelledWithTemplate.empty()) && HasArtefactTransition(m_vModified))
        return true;
    if (!m_vRelabelledWithTemplate.empty() && HasArtefactTransition(AsEntries(m_vRelabelledWithTemplate)))
        return true;
    if (!m_vAdded.empty() && HasBeatOrNoiseEntry(m_vAdded))
        return true;
    // The shift test comes first so that the temporary entries are built only when there is
    // something to judge. The entries are judged by the beat as it is after the shift.
    if (HasDetectionShift() && HasBeatOrNoiseEntry(ShiftedEntries()))
        return true;
    return !m_vDeleted.empty() && HasBeatOrNoiseEntry(m_vDeleted);
}

// The emptiness checks before the transition tests are needed: HasBeatToBeatTransition answers
// true for an empty list, so without them a step that only added a rhythm would count as a beat
// change.
bool CChangedDataDetails::MakesBeatToBeatObsolete() const {
    if (!m_vModified.empty() && HasBeatToBeatTransition(m_vModified))
        return true;
    if (!m_vRelabelledWithTemplate.empty() && HasBeatToBeatTransition(AsEntries(m_vRelabelledWithTemplate)))
        return true;
    // Added, shifted and deleted PVC beats are ignored here but not in
    // MakesRhythmAnalysisObsolete: a step that adds one PVC makes the rhythm analysis obsolete and
    // leaves the beat-to-beat data valid.
    if (!m_vAdded.empty() && HasBeatOrNoiseEntryExceptV(m_vAdded))
        return true;
    if (HasDetectionShift() && HasBeatOrNoiseEntryExceptV(ShiftedEntries()))
        return true;
    return !m_vDeleted.empty() && HasBeatOrNoiseEntryExceptV(m_vDeleted);
}

} // namespace Velt::Editing

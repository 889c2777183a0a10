// The extreme-value annotations of the recording: lowest and highest heart rate (spanning the RR interval that
// ends at the beat) and lowest and highest RR (spanning the interval itself).

#include "model/Holter.h"
#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

// A beat inside noise carries the unconfirmed mode, so it fails this test and neither supplies an
// extreme nor serves as the previous beat of another one.
bool IsExtremeCounted(const CECGAnnotation& a) {
    return a.GetMode() == AM_BEAT && a.GetType() != AT_BEAT_ARTEFACT;
}

// -1 stands for a missing or non-numeric value, the same marker the searches below use for "no
// value yet". Fractions are cut off, not rounded.
int ValueOf(const CECGAnnotation& a) {
    const double number = a.GetValue().HasValue() ? a.GetValue().GetNumber() : std::nan("");
    return std::isnan(number) ? -1 : int(number);
}

// The counted beats of [start, end] (end included unless it is the set's end), each with the counted beat before
// it (the nearest one before start, else null).
template <class Visit>
void ForEachCountedBeat(const CECGAnnotationSet& set, Position start, Position end, Visit&& visit) {
    Position first = TopLevelOf(set, start);
    if (first == set.end())
        return;
    const CECGAnnotation* previous = nullptr;
    // This walk also meets nested nodes, hence the parent test. Without the seed, the first beat
    // of a partial range would look like the first beat of the recording.
    for (Position p = PreviousNode(set, first); p != set.end(); p = PreviousNode(set, p))
        if (!p.node->parent && IsExtremeCounted(**p)) {
            previous = p->get();
            break;
        }
    const Position last = TopLevelOf(set, end);
    for (CECGAnnotationSet::sibling_iterator it(first); it != set.EndTop(); ++it) {
        const Position p(it);
        if (IsExtremeCounted(**it)) {
            visit(p, previous);
            // Set after the visit, so the visitor sees the beat before. A beat whose RR is left
            // out of the extremes still becomes the previous beat of the next one.
            previous = it->get();
        }
        // Tested after the visit, which is what makes the end beat part of the range.
        if (last != set.end() && p == last)
            break;
    }
}

// With no counted beat before it, the beat is judged as if it followed one of type AT_CUSTOM.
bool RRLeftOut(const CECGAnnotation& beat, const CECGAnnotation* previous) {
    return IsRRLeftOutOfExtremes(beat.GetType(), previous ? previous->GetType() : AT_CUSTOM);
}

// Calls f(type, value) for the RR values and heart rates among a beat's children, read in place (-1 for one without a
// number).
template <class F> void ForEachChildOf(const Position& beat, F&& f) {
    ForEachBeatValue(beat.node, EBeatValues::Children,
                     [&](const SBeatValue& v) { f(v.type, v.number ? int(*v.number) : -1); });
}

// The first annotation in pre-order of each of the four types (null where there is none), in one walk.
std::array<CECGAnnotationPtr, 4> FirstOfEachType(const CECGAnnotationSet& set, const ANNOTATION_TYPE (&types)[4]) {
    std::array<CECGAnnotationPtr, 4> found;
    int missing = 4;
    // Stops as soon as the four types are found; if one of them is absent, the walk covers the
    // whole tree.
    for (auto it = set.begin(); it != set.end() && missing > 0; ++it)
        for (int i = 0; i < 4; ++i)
            if (!found[i] && (*it)->GetType() == types[i]) {
                found[i] = *it;
                --missing;
            }
    return found;
}

} // namespace

// The four results are read as well as written: the caller seeds them with -1 or with a known
// extreme, and a beat value replaces the seed only if it is better. A bound of -2 skips that
// value, -1 sets no limit. Otherwise it is a floor for a minimum and a ceiling for a maximum. With
// rrMin = -1 and rrMinBound = 401, RR values of 380, 420 and 410 give 410, since 380 lies below
// the floor.
void CDataEditing::ComputeExtremesInRange(Position start, Position end, int& rrMin, int& rrMax, int& hrMin, int& hrMax,
                                          int rrMinBound, int rrMaxBound, int hrMinBound, int hrMaxBound) const {
    const CECGAnnotationSet* set = Annotations();
    if (!set)
        return;
    auto lower = [](int& result, int bound, int v) {
        if (bound != -2 && (bound == -1 || v >= bound) && (result == -1 || v < result))
            result = v;
    };
    auto raise = [](int& result, int bound, int v) {
        if (bound != -2 && (bound == -1 || v <= bound) && (result == -1 || v > result))
            result = v;
    };
    ForEachCountedBeat(*set, start, end, [&](const Position& beat, const CECGAnnotation* previous) {
        ForEachChildOf(beat, [&](ANNOTATION_TYPE type, int v) {
            // Drops the -1 of a child without a number, which would otherwise win as a minimum.
            if (v <= 0)
                return;
            if (type == AT_RR_VALUE && !RRLeftOut(**beat, previous)) {
                lower(rrMin, rrMinBound, v);
                raise(rrMax, rrMaxBound, v);
            } else if (type == AT_HR) {
                lower(hrMin, hrMinBound, v);
                raise(hrMax, hrMaxBound, v);
            }
        });
    });
}

// Equal values mean that the extreme itself stands, so only its annotations from start up to but
// excluding end are removed. Different values mean that it is outdated: the annotations of the
// type go throughout the recording, start and end are ignored, and the result is true even if
// there were none.
bool CDataEditing::DeleteExtremeAnnotations(ANNOTATION_TYPE type, int oldValue, int newValue, Position start,
                                            Position end) {
    CECGAnnotationSet* set = Annotations();
    if (!set)
        return false;
    bool recorded = false;
    if (oldValue == newValue) {
        for (Position p = start; p != set->end() && p != end;) {
            if ((*p)->GetType() == type) {
                m_vDeleted.emplace_back(**p);
                recorded = true;
                // Erase hands back the position to go on from; stepping on from the erased node
                // would not work.
                p = set->Erase(p);
            } else {
                p = NextNode(p);
            }
        }
        return recorded;
    }
    for (const CECGAnnotationPtr& a : CECGAnnotationSet::AnnotationList(set->GetAnnotationsOfType(type)))
        m_vDeleted.emplace_back(*a);
    set->DeleteAnnotations(CAnnotationID(type));
    return true;
}

// Targets follow the bounds of ComputeExtremesInRange. The search starts from the value already
// annotated, so a partial range can improve an extreme but not lose a better one found outside it.
// Then the outdated annotations go, and each counted beat in the range that has the resulting
// value gets a new one.
bool CDataEditing::PlaceExtremeValues(Position start, Position end, int rrMinTarget, int rrMaxTarget, int hrMinTarget,
                                      int hrMaxTarget) {
    CECGAnnotationSet* set = Annotations();
    if (!set || (rrMinTarget == -2 && rrMaxTarget == -2 && hrMinTarget == -2 && hrMaxTarget == -2))
        return false;
    const ANNOTATION_TYPE types[4] = {AT_RR_MIN, AT_RR_MAX, AT_HR_MIN, AT_HR_MAX};
    const int targets[4] = {rrMinTarget, rrMaxTarget, hrMinTarget, hrMaxTarget};
    int results[4] = {-2, -2, -2, -2};
    int existing[4] = {-1, -1, -1, -1};
    const std::array<CECGAnnotationPtr, 4> first = FirstOfEachType(*set, types);
    for (int i = 0; i < 4; ++i) {
        if (targets[i] == -2)
            continue;
        results[i] = -1;
        if (const CECGAnnotationPtr& found = first[i]) {
            existing[i] = ValueOf(*found);
            results[i] = existing[i];
        }
    }
    ComputeExtremesInRange(start, end, results[0], results[1], results[2], results[3], targets[0], targets[1],
                           targets[2], targets[3]);
    // Deleting may erase the range's own start when it is an extreme annotation: the walk below starts from the
    // beat found again by its annotation.
    const CECGAnnotationPtr startAnnotation = start != set->end() ? *start : nullptr;
    const CECGAnnotationPtr endAnnotation = end != set->end() ? *end : nullptr;
    // An unchanged value clears just the range, because the walk below marks its beats there
    // again. A changed one clears the whole recording.
    for (int i = 0; i < 4; ++i)
        if (targets[i] != -2 && existing[i] != -1)
            DeleteExtremeAnnotations(types[i], existing[i], results[i], start, end);
    // A bound that was itself erased comes back as the set's end; for start, the walk then begins
    // at the set's first node.
    start = startAnnotation ? set->FindNode(startAnnotation) : set->end();
    end = endAnnotation ? set->FindNode(endAnnotation) : set->end();
    if (start == set->end())
        start = set->begin();

    const double rate = double(m_pHolter->GetSampleRate());
    bool placed = false;
    std::vector<CECGAnnotation> toInsert;
    // Remembers, for the lowest and the highest heart rate, which entry of toInsert was made last.
    // It is an index because a pointer would not survive the vector growing.
    struct Open {
        std::size_t index = std::size_t(-1);
        double beatStart = 0;
    } lastHR[2];
    int previousHR = -1;
    ForEachCountedBeat(*set, start, end, [&](const Position& beat, const CECGAnnotation* previous) {
        const double t = (*beat)->GetStart();
        ForEachChildOf(beat, [&](ANNOTATION_TYPE type, int v) {
            if (v <= 0)
                return;
            if (type == AT_RR_VALUE && !RRLeftOut(**beat, previous)) {
                for (int i = 0; i < 2; ++i)
                    if (targets[i] != -2 && v == results[i]) {
                        CECGAnnotation extreme{CAnnotationID(types[i])};
                        // RR is in milliseconds and positions are in samples: at 250 samples per
                        // second, an RR of 400 reaches back 100 samples, so a beat at 10000 gives
                        // the span 9900 to 10000.
                        extreme.SetStart(t - v * rate / 1000.0);
                        extreme.SetEnd(t);
                        extreme.SetValue(std::to_string(v));
                        toInsert.push_back(extreme);
                    }
            } else if (type == AT_HR) {
                for (int i = 2; i < 4; ++i) {
                    if (targets[i] == -2 || v != results[i])
                        continue;
                    Open& open = lastHR[i - 2];
                    // Successive heart rates with the extreme value share one annotation. For a
                    // minimum of 60, the rates 60, 60, 75, 60 give two: the second beat extends
                    // the first annotation, and the 75 in between makes the fourth beat open a new
                    // one.
                    if (previousHR == v && open.index != std::size_t(-1)) {
                        toInsert[open.index].SetEnd(t);
                        continue;
                    }
                    CECGAnnotation extreme{CAnnotationID(types[i])};
                    extreme.SetStart(previous ? previous->GetStart() : t);
                    extreme.SetEnd(t);
                    extreme.SetValue(std::to_string(v));
                    open.index = toInsert.size();
                    toInsert.push_back(extreme);
                }
                // Updated for rates that are no extreme too, since these are what ends a run.
                previousHR = v;
            }
        });
    });
    // Inserted after the walk, so the walk never meets its own new annotations.
    for (const CECGAnnotation& extreme : toInsert)
        if (set->AddSiblingAnnotationTimeOrdered(&extreme) != set->end()) {
            m_vAdded.emplace_back(extreme);
            placed = true;
        }
    return placed;
}

// The unequal values 0 and 1 passed to DeleteExtremeAnnotations merely select its branch that
// clears a type throughout the recording.
bool CDataEditing::RemakeExtremeValues() {
    CECGAnnotationSet* set = Annotations();
    if (!set)
        return false;
    const ANNOTATION_TYPE types[4] = {AT_RR_MIN, AT_RR_MAX, AT_HR_MIN, AT_HR_MAX};
    const std::array<CECGAnnotationPtr, 4> first = FirstOfEachType(*set, types);
    if (std::none_of(first.begin(), first.end(), [](const CECGAnnotationPtr& a) { return a != nullptr; }))
        return false;
    // The old values go first: a value of a beat that no longer counts would otherwise stay the extreme.
    for (const ANNOTATION_TYPE type : types)
        DeleteExtremeAnnotations(type, 0, 1, set->begin(), set->end());
    // Nothing is left to seed the search, so it works from the beats alone. The four kinds are
    // asked for, even if just one of them was annotated before.
    PlaceExtremeValues(set->begin(), set->end(), -1, -1, -1, -1);
    return true;
}

void CDataEditing::UpdateExtremesAll() {
    CECGAnnotationSet* set = Annotations();
    if (set)
        UpdateExtremeValues(set->begin(), set->end());
}

// Works from what the record says was done. If extreme annotations were deleted, the next best
// value takes the place of a kind that is now gone. Otherwise, after a change that affects RR or
// heart rate, the annotated extremes are compared with the range and replaced, cleared or searched
// for anew.
void CDataEditing::UpdateExtremeValues(Position start, Position end) {
    CECGAnnotationSet* set = Annotations();
    if (m_bSilent || !set || set->IsEmpty())
        return;
    const ANNOTATION_TYPE types[4] = {AT_RR_MIN, AT_RR_MAX, AT_HR_MIN, AT_HR_MAX};
    int removed[4] = {-1, -1, -1, -1};
    bool anyRemoved = false;
    for (const CChangesObject& entry : m_vDeleted)
        for (int i = 0; i < 4; ++i)
            if (entry.m_Annotation.GetType() == types[i]) {
                removed[i] = ValueOf(entry.m_Annotation);
                anyRemoved = true;
            }
    if (anyRemoved) {
        int targets[4] = {-2, -2, -2, -2};
        bool asked = false;
        for (int i = 0; i < 4; ++i) {
            if (set->FindAnnotationOfType(types[i]))
                continue;
            const bool minimum = i == 0 || i == 2;
            // The bound moves one past the deleted value, so the search cannot bring it back: a
            // deleted minimum of 400 asks for the lowest value from 401 up, a deleted maximum of
            // 180 for the highest up to 179.
            targets[i] = removed[i] == -1 ? -1 : removed[i] + (minimum ? 1 : -1);
            asked = true;
        }
        if (asked)
            PlaceExtremeValues(start, end, targets[0], targets[1], targets[2], targets[3]);
        return;
    }
    const bool optionChanged = m_pOptions && m_pOptions->m_bExcludeVBeats != m_pOptions->m_bAnnotationsExcludeVBeats;
    if (!AffectsRRAndHR() && !optionChanged)
        return;
    int current[4];
    const std::array<CECGAnnotationPtr, 4> first = FirstOfEachType(*set, types);
    // -2 marks a kind without an annotation, -1 an annotation without a number.
    for (int i = 0; i < 4; ++i)
        current[i] = first[i] ? ValueOf(*first[i]) : -2;
    int range[4] = {-1, -1, -1, -1};
    ComputeExtremesInRange(start, end, range[0], range[1], range[2], range[3], -1, -1, -1, -1);
    int targets[4] = {-2, -2, -2, -2};
    bool wholeSet = false;
    bool asked = false;
    const CECGAnnotationPtr startAnnotation = start != set->end() ? *start : nullptr;
    const CECGAnnotationPtr endAnnotation = end != set->end() ? *end : nullptr;
    for (int i : {2, 0, 1, 3}) { // minima (HR, RR), then maxima (RR, HR)
        const bool minimum = i == 0 || i == 2;
        // The range matches or beats the annotated value. A minimum needs no test for -2, because
        // range is at least -1 and the comparison then fails by itself. A kind that has no
        // annotation is not created here.
        if (minimum ? current[i] >= range[i] : (current[i] != -2 && current[i] <= range[i])) {
            targets[i] = range[i];
            asked = true;
            continue;
        }
        // No annotation of the type anywhere (and the deletions before only took some away): nothing to delete.
        if (current[i] == -2)
            continue;
        // Looked up in each round, as the deletion of an earlier round may have erased the node.
        start = startAnnotation ? set->FindNode(startAnnotation) : set->begin();
        end = endAnnotation ? set->FindNode(endAnnotation) : set->end();
        // The range no longer reaches the annotated value, so annotations of it in the range are
        // stale. If a minimum of 400 was marked there and the range now starts at 430, its mark
        // goes. When that was the last one, the whole recording is searched for the lowest value
        // from 400 up; a mark elsewhere keeps the extreme valid.
        if (DeleteExtremeAnnotations(types[i], current[i], current[i], start, end) &&
            !set->FindAnnotationOfType(types[i])) {
            targets[i] = current[i];
            wholeSet = true;
        }
    }
    start = startAnnotation ? set->FindNode(startAnnotation) : set->begin();
    end = endAnnotation ? set->FindNode(endAnnotation) : set->end();
    // One kind that needs the whole recording widens the search for the others asked for as well.
    if (wholeSet)
        PlaceExtremeValues(set->begin(), set->end(), targets[0], targets[1], targets[2], targets[3]);
    else if (asked)
        PlaceExtremeValues(start, end, targets[0], targets[1], targets[2], targets[3]);
}

} // namespace Velt::Editing

/*
 * Turns selections of annotations into changes of the recording and decides which of those changes
 * the user may make. For noise, the selected beats become spans between neighbouring beats, the
 * spans are merged, and the resulting regions go through the shared insertion of the editing base
 * class. The outcome collects in the step's added list, which the noise operations read back. The
 * free functions at the end hold rules only and change nothing.
 */
#include "modules/stripeditor/StripEditing.h"

#include "model/Holter.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <iterator>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;
using Velt::Editing::CEditingJob;

namespace {

using Sibling = CECGAnnotationSet::sibling_iterator;

// Artefacts and calibration pulses have beat type codes too, but they are no heartbeats, so a
// noise region runs across them to the next real beat.
bool IsRealBeat(const CECGAnnotation& a) {
    const unsigned type = a.GetType();
    return type >= AT_BEAT_UNKNOWN && type <= AT_BEAT_FUSION && type != AT_BEAT_ARTEFACT && type != AT_BEAT_CALIB;
}

bool StopsRegion(const CECGAnnotation& a) {
    return IsRealBeat(a) || a.GetMode() == AM_UNCONFIRMED_BEAT;
}

struct Span {
    double start;
    double end;
};

// Keeps the list sorted by start and free of overlaps.
void MergeRegion(std::vector<Span>& list, Span added) {
    // The first overlapping span takes the new one in and ends the search. Growing to the right
    // may reach the following span: {10,20},{30,40} with {15,35} added becomes {10,35},{30,40},
    // which BuildNoiseRegions joins afterwards.
    for (auto it = list.begin(); it != list.end(); ++it) {
        Span& existing = *it;
        if (existing.start <= added.start && added.end <= existing.end)
            return;
        if (existing.start <= added.start && existing.end >= added.start && existing.end <= added.end) {
            existing.end = added.end;
            return;
        }
        if (added.start <= existing.start && existing.end <= added.end) {
            existing = added;
            return;
        }
        if (added.start <= existing.start && existing.start <= added.end && existing.end > added.end) {
            existing.start = added.start;
            return;
        }
    }
    const auto at = std::upper_bound(list.begin(), list.end(), added,
                                     [](const Span& a, const Span& b) { return a.start < b.start; });
    list.insert(at, added);
}

} // namespace

void BuildNoiseRegions(const CECGAnnotationSet& set, const std::vector<Position>& selection,
                       std::vector<CECGAnnotation>& regions) {
    regions.clear();
    if (set.IsEmpty())
        return;
    // The beats are looked at where their values lie packed: nothing here reads those values.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // The last beat or unconfirmed beat of the tree; its first annotation when there is none.
    CECGAnnotationSet::iterator lastBeat = set.begin();
    // The whole tree is passed through once, because the forward walk below needs to know where
    // the beats end.
    for (auto it = set.begin(); it != set.end(); ++it)
        if ((*it)->GetMode() == AM_BEAT || (*it)->GetMode() == AM_UNCONFIRMED_BEAT)
            lastBeat = it;
    const Sibling firstTop = set.BeginTop();

    std::vector<Span> spans;
    for (const Position& position : selection) {
        if (!position.node || position == set.end() || (*position)->GetMode() != AM_BEAT)
            continue;
        // Both walks go over top-level siblings. The backward one ends at a stopping beat or,
        // failing that, at the first top annotation, whatever its kind.
        Sibling before(position);
        if (before != firstTop) {
            --before;
            while (before != firstTop && !StopsRegion(**before))
                --before;
        }
        Sibling after(position);
        if (CECGAnnotationSet::iterator(after) != lastBeat) {
            ++after;
            while (after != set.EndTop() && CECGAnnotationSet::iterator(after) != lastBeat && !StopsRegion(**after))
                ++after;
            // The end position cannot be dereferenced, so a walk that runs off the list falls back
            // to the last beat.
            if (after == set.EndTop())
                after = Sibling(lastBeat);
        }
        if (**before == **after)
            break;
        MergeRegion(spans, {(*before)->GetStart(), (*after)->GetStart()});
    }
    // Join regions that touch or overlap, from the end of the list to its start.
    for (std::size_t i = spans.size(); i-- > 1;) {
        // Going backwards keeps the indexes valid, since an erase moves only entries already
        // handled. {10,35},{30,40} becomes {10,40} here.
        if (spans[i].start <= spans[i - 1].end) {
            spans[i - 1].end = std::max(spans[i - 1].end, spans[i].end);
            spans.erase(spans.begin() + std::ptrdiff_t(i));
        }
    }
    for (const Span& span : spans) {
        CECGAnnotation region(NoiseRegionAnnotationID());
        region.SetLeadID(CLeadID(LeadSpecification::LEAD_NOT_PRESENT, ""));
        region.SetStart(span.start);
        region.SetEnd(span.end);
        regions.push_back(region);
    }
}

// The result is taken from the added list, because the job form gives no return value. It
// therefore counts on the job having ended when Run returns.
bool CDataEditing::CreateNoiseRegion(const std::vector<Position>& selection) {
    Platform::CWaitCursorScope wait;
    if (!GetHolter() || selection.empty())
        return false;
    std::vector<CECGAnnotation> regions;
    BuildNoiseRegions(GetHolter()->GetAnnotationSet(), selection, regions);
    std::vector<CChangesObject> changes;
    changes.reserve(regions.size());
    for (const CECGAnnotation& region : regions)
        changes.emplace_back(region);
    if (changes.size() < kRegionsForJob) {
        InsertNoiseRegions(changes, true);
    } else {
        std::vector<CEditingJob> jobs{{kNoiseJob, [this, copy = changes] { InsertNoiseRegions(copy, true); }}};
        GetJobRunner()->Run(kNoiseTitle, jobs);
    }
    return !m_vAdded.empty();
}

bool CDataEditing::AddBeat(const CECGAnnotation& beat) {
    return InsertBeats({CChangesObject(beat)});
}

bool CDataEditing::AddNoiseRegion(CChangesObject& region) {
    const std::size_t before = m_vAdded.size();
    if (!InsertNoiseRegions({region}, true))
        return false;
    // Only entries added by this call are searched, newest first, so a region stored earlier in
    // the same step is not handed back.
    for (std::size_t i = m_vAdded.size(); i-- > before;)
        if (m_vAdded[i].m_Annotation.GetMode() == AM_NOISE) {
            region = m_vAdded[i];
            break;
        }
    return true;
}

bool CDataEditing::DeleteRhythms(const std::vector<Position>& positions) {
    return DeleteAnnotationsOfOneMode(positions, AM_RHYTHM);
}

bool CDataEditing::AddRhythms(const std::vector<CChangesObject>& rhythms) {
    bool any = false;
    // The insertion stands before the "||", so it runs for each rhythm even after one has
    // succeeded.
    for (const CChangesObject& rhythm : rhythms)
        any = InsertRhythm(rhythm) || any;
    return any;
}

// The checks run in order and the first that applies decides. Ectopic patterns cannot be erased in
// erasing mode 0, and ST episodes can be erased but not inserted here.
bool CanEditAnnotation(CECGAnnotation annotation, bool erase, const AnnotationRights& rights, int rhythmErasingMode) {
    unsigned type = annotation.GetType();
    const bool ectopicPattern =
        (type >= AT_SINGLE_SVPB && type <= AT_SV_TRIGEMINY) || (type >= AT_SINGLE_V && type <= AT_V_TRIGEMINY);
    if (erase && rhythmErasingMode == 0 && ectopicPattern)
        return false;
    if (type == AT_ST_DEPRESSION || type == AT_ST_ELEVATION)
        return erase;
    // The AV block degrees share one entry in the rights table, that of the first degree.
    if (type >= AT_AVB_1 && type <= AT_AVB_3)
        type = AT_AVB_1;
    if (annotation.GetMode() == AM_RHYTHM) {
        // A rhythm without an entry may be erased but not inserted; with the entry (true, false)
        // it is the other way round.
        const auto found = rights.find(type);
        if (found == rights.end())
            return erase;
        return erase ? found->second.second : found->second.first;
    }
    return true;
}

bool IsRelabelable(const CECGAnnotation& annotation) {
    return annotation.GetMode() == AM_BEAT && annotation.GetType() != AT_BEAT_CALIB;
}

std::vector<CECGAnnotation*> AnnotationsToDelete(const std::vector<CECGAnnotation*>& selection) {
    const auto isBeat = [](const CECGAnnotation* a) { return a && a->GetMode() == AM_BEAT; };
    if (selection.empty() || !isBeat(selection.front()))
        return selection;
    std::vector<CECGAnnotation*> beats;
    std::copy_if(selection.begin(), selection.end(), std::back_inserter(beats), isBeat);
    return beats;
}

} // namespace Velt::StripEditor

// Region merging and overlap rules, noise regions, and inserting, deleting and shifting annotations.

#include "model/Holter.h"
#include "model/Rounding.h"
#include "model/TemplateECG.h"
#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

// Shared by the two heart-rate computations in InsertRhythm, so that an episode's mean and its
// extremes rest on the same window.
constexpr int kStatisticsWindowSeconds = 10;

// Includes the beats that a noise region has set aside as unconfirmed; DeleteNoiseRegions depends
// on finding them again.
bool IsBeatLike(const CECGAnnotation& a) {
    return a.GetMode() == AM_BEAT || a.GetMode() == AM_UNCONFIRMED_BEAT;
}

// Stricter than IsBeatLike: unconfirmed beats and types that are not valid beats are left out, so
// a new episode does not relabel them.
bool IsCountedBeat(const CECGAnnotation& a) {
    return a.GetMode() == AM_BEAT && IsValidBeatType(a.GetType());
}

bool IsAtrial(int type) {
    return type == AT_AFIB || type == AT_ATRIAL_FLUTTER || type == AT_ATRIAL_TACHYCARDIA;
}

bool IsVentricularFibrillation(int type) {
    return type == AT_VENTRICULAR_FIBRILLATION || type == AT_VENTRICULAR_FLUTTER || type == AT_TORSADE_DE_POINTES;
}

// Episodes of these types are not cut around a noise region: FindOverlappedAnnotations removes
// them whole.
bool IsEctopicBeatPattern(int type) {
    return (type >= 85 && type <= 89) || (type >= 93 && type <= 97);
}

// Noise joins with noise whatever the exact ID; other annotations must agree in the full ID, not
// just in the type.
bool SameKind(const CECGAnnotation& added, const CECGAnnotation& existing) {
    if (added.GetMode() == AM_NOISE)
        return existing.GetMode() == AM_NOISE;
    return added.GetAnnotationID() == existing.GetAnnotationID();
}

// Compares the annotations by value, not by node, so two equal annotations at different places
// count as one.
void AddUnlessListed(std::vector<Position>& list, const Position& position) {
    for (const Position& p : list)
        if (**p == **position)
            return;
    list.push_back(position);
}

CECGAnnotation MakeNoiseRegion(double start, double end) {
    CECGAnnotation region(NoiseRegionAnnotationID());
    region.SetStart(start);
    region.SetEnd(end);
    return region;
}

} // namespace

bool CompareAnnotationsByStart(CECGAnnotation a, CECGAnnotation b) {
    return a.GetStart() < b.GetStart();
}

// A rhythm type that is not listed here merges by default.
bool IsMergeableRhythm(const CECGAnnotation& annotation) {
    if (annotation.GetMode() != AM_RHYTHM)
        return false;
    switch (annotation.GetType()) {
    case AT_PAUSE:
    case AT_PROLONGED_RR_INT:
    case AT_SINGLE_SVPB:
    case AT_SV_COUPLED:
    case AT_SINGLE_V:
    case AT_V_COUPLED:
        return false;
    default:
        return true;
    }
}

// An annotation pointer can be looked up again after the tree has changed, whereas a position is
// of no use once its node is erased. So take the targets before the first change.
std::vector<CECGAnnotationPtr> CDataEditing::Targets(const std::vector<Position>& positions) {
    std::vector<CECGAnnotationPtr> out;
    for (const Position& p : positions)
        if (p.node && p.node->data)
            out.push_back(*p);
    return out;
}

void CDataEditing::EraseStill(const std::vector<CECGAnnotationPtr>& annotations) {
    CECGAnnotationSet* set = Annotations();
    for (const CECGAnnotationPtr& annotation : annotations) {
        const Position node = set->FindNode(annotation);
        if (node != set->end())
            set->Erase(node);
    }
}

// One pass over the top level, with i on the region currently compared. The regions are edited in
// place: widened over what they join, dropped if an existing one already holds them, and finally
// joined with each other. Callers must therefore go on with the list as it comes back, which may
// be empty. Nothing is erased here; absorbed tells the caller what to remove.
void CDataEditing::FindSameTypeNextAndBeatsInside(std::vector<CECGAnnotation>& added, std::vector<Position>& absorbed,
                                                  std::vector<Position>& beatsInside) {
    if (!m_pHolter || added.empty())
        return;
    // The single pass depends on this: i only moves forward while the tree is walked in start
    // order.
    std::stable_sort(added.begin(), added.end(), CompareAnnotationsByStart);
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    std::size_t i = 0;
    for (auto it = set.BeginTop(); it != set.EndTop() && i < added.size(); ++it) {
        const Position node(it);
        const CECGAnnotation& a = **it;
        // The regions of one call must share mode and type. This is checked once the pass has
        // moved on to a later region.
        if (i > 0) {
            if (added[i].GetMode() != added[i - 1].GetMode())
                throw std::runtime_error("'FindSameTypeNextAndBeatsInside': given different annotations mode");
            if (added[i].GetType() != added[i - 1].GetType())
                throw std::runtime_error("'FindSameTypeNextAndBeatsInside': given different annotations type");
        }
        // The comparison is strict, so a region that ends exactly where the node starts still
        // counts as touching it.
        while (i < added.size() && added[i].GetEnd() < a.GetStart())
            ++i;
        if (i >= added.size())
            break;
        CECGAnnotation& r = added[i];
        // Both bounds are inclusive. The test comes before the silent check below, so beats are
        // listed in silent mode too.
        if (IsBeatLike(a) && r.GetStart() <= a.GetStart() && a.GetStart() <= r.GetEnd()) {
            beatsInside.push_back(node);
            continue;
        }
        if ((r.GetMode() == AM_RHYTHM && !IsMergeableRhythm(r)) || m_bSilent || !SameKind(r, a))
            continue;
        // The existing region already holds the new one, so there is nothing to add. Equal spans
        // end here as well, which makes inserting the same region twice harmless to the tree.
        if (r.GetStart() >= a.GetStart() && r.GetEnd() <= a.GetEnd()) {
            added.erase(added.begin() + std::ptrdiff_t(i));
            if (i >= added.size())
                break;
            continue;
        }
        if (r.GetStart() <= a.GetStart() && r.GetEnd() >= a.GetEnd()) {
            absorbed.push_back(node);
        } else if (a.GetStart() <= r.GetStart() && r.GetStart() <= a.GetEnd()) {
            // With an existing region from 100 to 200 and a new one from 150 to 300, the new one
            // becomes 100 to 300 and the old one is listed for removal.
            r.SetStart(a.GetStart());
            AddUnlessListed(absorbed, node);
        } else if (a.GetStart() <= r.GetEnd() && r.GetEnd() <= a.GetEnd()) {
            r.SetEnd(a.GetEnd());
            AddUnlessListed(absorbed, node);
        } else if (r.GetStart() > a.GetEnd()) {
            // No beat between the existing region and the new one: they join.
            for (auto b = it; b != set.EndTop(); ++b)
                if (IsBeatLike(**b) && (*b)->GetStart() > a.GetEnd()) {
                    // The first beat after the existing region is the one the new region starts
                    // on. If the old region ends at 200 and the new one starts on a beat at 260,
                    // they join; a beat at 230 would be met first and keep them apart.
                    if (r.GetStart() == (*b)->GetStart()) {
                        r.SetStart(a.GetStart());
                        AddUnlessListed(absorbed, node);
                    }
                    break;
                }
        } else if (r.GetEnd() < a.GetStart()) {
            for (auto b = it; b != set.BeginTop();) {
                --b;
                if (b == set.BeginTop())
                    break;
                if (IsBeatLike(**b) && (*b)->GetStart() < a.GetStart()) {
                    if (r.GetEnd() == (*b)->GetStart()) {
                        r.SetEnd(a.GetEnd());
                        AddUnlessListed(absorbed, node);
                    }
                    break;
                }
            }
        }
    }
    // Widening can make new regions overlap. Going backwards lets a chain collapse in one pass:
    // with 0-10, 5-20 and 15-30, the last two become 5-30, which then joins the first to 0-30.
    // Erasing also leaves the indices still to come untouched.
    for (std::size_t k = added.size(); k-- > 1;) {
        if (added[k - 1].GetEnd() >= added[k].GetStart()) {
            if (added[k].GetEnd() > added[k - 1].GetEnd())
                added[k - 1].SetEnd(added[k].GetEnd());
            added.erase(added.begin() + std::ptrdiff_t(k));
        }
    }
}

// Lists what the new regions override without changing the tree. Noise, the atrial types and the
// ventricular types have an effect; other regions are passed over. The caller has to record and
// erase toRemove, insert the remainders and give toRelabel the type in beatType, which keeps the
// caller's value if just noise is met.
void CDataEditing::FindOverlappedAnnotations(std::vector<CECGAnnotation>& added, std::vector<Position>& toRemove,
                                             std::vector<Position>& toRelabel, ANNOTATION_TYPE& beatType,
                                             std::vector<CChangesObject>& remainders) {
    if (!m_pHolter || added.empty())
        return;
    std::stable_sort(added.begin(), added.end(), CompareAnnotationsByStart);
    auto affecting = [](const CECGAnnotation& r) {
        return r.GetMode() == AM_NOISE || IsAtrial(r.GetType()) || IsVentricularFibrillation(r.GetType());
    };
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    std::ptrdiff_t i = -1;
    const std::ptrdiff_t count = std::ptrdiff_t(added.size());
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotation& a = **it;
        // Starting at -1 lets the first node select the first region that has an effect; later
        // ones are taken up when the current one ends before the node.
        if (i < 0 || added[std::size_t(i)].GetEnd() < a.GetStart()) {
            ++i;
            while (i < count && !affecting(added[std::size_t(i)]))
                ++i;
            if (i >= count)
                break;
            if (IsAtrial(added[std::size_t(i)].GetType()))
                beatType = AT_BEAT_NORMAL;
            else if (IsVentricularFibrillation(added[std::size_t(i)].GetType()))
                beatType = AT_BEAT_PVC;
        }
        const CECGAnnotation& r = added[std::size_t(i)];
        if (IsCountedBeat(a)) {
            // An atrial episode turns supraventricular beats into normal ones and leaves the
            // others alone. A ventricular one turns each counted beat in it into a PVC, apart from
            // those that already are.
            const bool relabel = (beatType == AT_BEAT_NORMAL && a.GetType() == AT_BEAT_SPRVNT) ||
                                 (beatType == AT_BEAT_PVC && a.GetType() != AT_BEAT_PVC);
            if (relabel && r.GetStart() <= a.GetStart() && a.GetStart() <= r.GetEnd())
                toRelabel.push_back(Position(it));
            continue;
        }
        const bool affected = (beatType == AT_BEAT_PVC && a.GetType() >= 92 && a.GetType() <= 97) ||
                              (r.GetMode() == AM_NOISE && (a.GetType() == AT_RR_VALUE || a.GetMode() == AM_RHYTHM));
        if (!affected)
            continue;
        const auto within = [&r](double t) { return r.GetStart() <= t && t <= r.GetEnd(); };
        // The third condition catches an annotation that spans the whole region, with neither of
        // its own ends inside.
        if (!(within(a.GetStart()) || within(a.GetEnd()) || (a.GetStart() <= r.GetStart() && r.GetEnd() <= a.GetEnd())))
            continue;
        toRemove.push_back(Position(it));
        if (r.GetMode() == AM_NOISE && IsEctopicBeatPattern(a.GetType()))
            continue;
        if (r.GetStart() >= a.GetStart()) {
            // The parts outside the region survive as annotations of their own, one sample clear
            // of it. A rhythm from 1000 to 5000 under noise from 2000 to 3000 leaves 1000 to 1999
            // and 3001 to 5000.
            CChangesObject left(a);
            left.m_Annotation.SetEnd(r.GetStart() - 1);
            remainders.push_back(left);
        }
        if (r.GetEnd() <= a.GetEnd()) {
            CChangesObject right(a);
            right.m_Annotation.SetStart(r.GetEnd() + 1);
            remainders.push_back(right);
        }
    }
}

// Entries of other modes are ignored, so a mixed list may be passed. The regions are joined and
// inserted first; then the beats inside leave templates and families and become unconfirmed, what
// was absorbed or covered is recorded and erased, the uncovered rests are put back, and last RR,
// heart rate and rhythms are brought up to date around the touched beats.
bool CDataEditing::InsertNoiseRegions(const std::vector<CChangesObject>& changes, bool updateExtremes) {
    if (!m_pHolter)
        return false;
    // The region edits read and change the beats where their values lie packed, as the beat edits do (see
    // DeleteBeats): only the values of the beats they touch become children.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    std::vector<CECGAnnotation> regions;
    for (const CChangesObject& change : changes)
        if (change.m_Annotation.GetMode() == AM_NOISE)
            regions.push_back(change.m_Annotation);
    if (regions.empty())
        return false;
    std::vector<Position> absorbed, beatsInside;
    FindSameTypeNextAndBeatsInside(regions, absorbed, beatsInside);

    std::vector<Position> inserted;
    CECGAnnotationSet::sibling_iterator from = set.BeginTop();
    for (const CECGAnnotation& region : regions) {
        const Position at = set.AddSiblingAnnotationTimeOrdered(&region, from);
        if (at == set.end())
            continue;
        // The regions came back sorted, so the search for the next place can start at the one just
        // inserted.
        from = CECGAnnotationSet::sibling_iterator(at);
        // Children come only from the change that gave exactly this region (joining makes a new region).
        CChangesObject entry(region);
        for (const CChangesObject& change : changes)
            if (change.m_Annotation.GetMode() == AM_NOISE && change.m_Annotation == region) {
                for (const CECGAnnotation& child : change.m_vChildren)
                    set.AddAnnotationCopy(child, at);
                entry.m_vChildren = change.m_vChildren;
                break;
            }
        // The record gets the region in its joined form. The old regions it took in are recorded
        // as deleted further down, and the two together describe the change.
        m_vAdded.push_back(entry);
        inserted.push_back(at);
    }
    std::vector<Position> covered, relabel;
    // Stays AT_CUSTOM for noise, so relabel stays empty and is not used afterwards.
    ANNOTATION_TYPE beatType = AT_CUSTOM;
    std::vector<CChangesObject> remainders;
    FindOverlappedAnnotations(regions, covered, relabel, beatType, remainders);

    if (HasTemplates() && !beatsInside.empty())
        m_pEngine->DeleteBeatsFromTemplates(*m_pHolter, beatsInside);
    // Beats leave their families while they still have the confirmed ID. DeleteNoiseRegions
    // mirrors this: it confirms them first and adds them afterwards.
    RemoveBeatsFromFamilies(beatsInside);
    for (const Position& beat : beatsInside) {
        CAnnotationID id = (*beat)->GetAnnotationID();
        if (id.SetUnconfirmed())
            (*beat)->SetAnnotationID(id);
    }
    // A region can be listed more than once during the search; without this, the record would hold
    // its deletion twice.
    std::vector<Position> uniqueAbsorbed;
    for (const Position& p : absorbed)
        AddUnlessListed(uniqueAbsorbed, p);
    for (const Position& p : uniqueAbsorbed) {
        CChangesObject entry(**p);
        entry.StoreChildren(p);
        m_vDeleted.push_back(entry);
    }
    // A covered annotation goes with its subtree (a rhythm's values): the record keeps them for undo.
    for (const Position& p : covered) {
        CChangesObject entry(**p);
        entry.StoreChildren(p);
        m_vDeleted.push_back(entry);
    }
    EraseStill(Targets(uniqueAbsorbed));
    EraseStill(Targets(covered));
    // This has to follow the erasing: InsertRhythm drops an episode that lies within an existing
    // one of the same ID, so a remainder would vanish inside its own original.
    if (!remainders.empty())
        InsertAnnotations(remainders);

    // The beats inside set the range to recompute; the regions' own nodes stand in when they hold
    // no beat.
    Position first = set.end(), last = set.end();
    if (!beatsInside.empty()) {
        first = last = beatsInside.front();
        for (const Position& beat : beatsInside) {
            if ((*beat)->GetStart() < (*first)->GetStart())
                first = beat;
            if ((*beat)->GetStart() > (*last)->GetStart())
                last = beat;
        }
    } else if (!inserted.empty()) {
        first = last = inserted.front();
        for (const Position& region : inserted) {
            if ((*region)->GetStart() < (*first)->GetStart())
                first = region;
            if ((*region)->GetEnd() > (*last)->GetEnd())
                last = region;
        }
    }
    // Re-inserting remainders can change the tree, so both nodes are looked up before they are
    // used. The range is widened because beats next to the noise have also lost a neighbour and
    // need a new RR.
    if (first != set.end() && set.FindNode(*first) != set.end() && set.FindNode(*last) != set.end()) {
        const auto [from2, to] = WidenRangeByBeats(first, last, set);
        UpdateRRAndHR(updateExtremes, from2, to);
        ReanalyzeRhythmsIfNeeded(from2, to);
    }
    // Looks at the whole record, so it is also true when an earlier operation of the same editing
    // step left entries.
    return !m_vAdded.empty() || !m_vDeleted.empty();
}

// Undoes what InsertNoiseRegions did to the beats: they are confirmed again and return to
// templates and families. Rhythms that the noise cut are not restored from here; the rhythm
// re-analysis of the range follows instead.
bool CDataEditing::DeleteNoiseRegions(const std::vector<Position>& positions) {
    if (!m_pHolter)
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    std::vector<CECGAnnotation> deleted;
    std::vector<CECGAnnotationPtr> targets;
    for (const Position& p : positions) {
        if (!p.node || p == set.end() || (*p)->GetMode() != AM_NOISE)
            continue;
        CChangesObject entry(**p);
        entry.StoreChildren(p);
        m_vDeleted.push_back(entry);
        // The copies keep the spans, which are needed after the nodes are gone both to find the
        // beats and to set the range.
        deleted.push_back(**p);
        targets.push_back(*p);
    }
    if (deleted.empty())
        return !m_vDeleted.empty();
    EraseStill(targets);

    // The beats that were inside the regions get confirmed again. The regions are already gone, so nothing of
    // the tree is absorbed here; only beats are listed.
    std::vector<Position> beats;
    {
        std::vector<CECGAnnotation> copies = deleted;
        std::vector<Position> absorbed;
        // Silent mode reduces the search to listing beats, so the copies do not join with other
        // noise that is still there. The former value must be back before the recomputation,
        // because UpdateExtremeValues does nothing in silent mode.
        const bool silent = m_bSilent;
        m_bSilent = true;
        FindSameTypeNextAndBeatsInside(copies, absorbed, beats);
        m_bSilent = silent;
    }
    for (const Position& beat : beats) {
        CAnnotationID id = (*beat)->GetAnnotationID();
        if (id.ConfirmBeat())
            (*beat)->SetAnnotationID(id);
    }
    if (!beats.empty()) {
        if (HasTemplates())
            m_pEngine->AddBeatsToTemplates(*m_pHolter, beats);
        AddBeatsToFamilies(beats);
    }
    // Range from the regions' spans (the nodes around them may have been erased with them).
    double from = deleted.front().GetStart(), to = deleted.front().GetEnd();
    for (const CECGAnnotation& region : deleted) {
        from = std::min(from, region.GetStart());
        to = std::max(to, region.GetEnd());
    }
    Position first = set.end(), last = set.end();
    // The range runs from the first top-level node that starts at or after the regions to the last
    // that starts no later than their end. With nothing at or after them, there is nothing to
    // recompute.
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        if (first == set.end() && (*it)->GetStart() >= from)
            first = Position(it);
        if ((*it)->GetStart() <= to)
            last = Position(it);
    }
    if (first != set.end()) {
        if (last == set.end())
            last = first;
        const auto [a, b] = WidenRangeByBeats(first, last, set);
        UpdateRRAndHR(true, a, b);
        ReanalyzeRhythmsIfNeeded(a, b);
    }
    return !m_vDeleted.empty();
}

// Applies the options to annotations that are already erased, which is why it works on copies. A
// deleted rhythm turns into noise (1) or has its beats set to normal (2); a deleted extreme value
// can turn into noise as well. Other option values leave the deletion as it is.
void CDataEditing::HandleDeletedAnnotations(std::vector<CECGAnnotation> deleted) {
    if (!m_pHolter || !m_pOptions)
        return;
    if (m_pOptions->m_iRhythmErasing == 1) {
        std::vector<CChangesObject> noise;
        for (const CECGAnnotation& a : deleted) {
            const int type = a.GetType();
            // Deleting one of these rhythms leaves its beats in use. For the others, noise takes
            // over the exact span, provided that the lead spec is -9.
            const bool neverNoise = IsAtrial(type) || type == AT_VENTRICULAR_FLUTTER || type == AT_TORSADE_DE_POINTES ||
                                    (type >= int(AT_AVB_1) && type <= int(AT_AVB_3));
            if (a.GetMode() == AM_RHYTHM && !neverNoise && int(a.GetLeadID().GetSpec()) == -9)
                noise.emplace_back(MakeNoiseRegion(a.GetStart(), a.GetEnd()));
        }
        if (!noise.empty())
            InsertNoiseRegions(noise, true);
    }
    if (m_pOptions->m_iRhythmErasing == 2) {
        std::vector<Position> beats;
        for (const CECGAnnotation& a : deleted) {
            const int type = a.GetType();
            if (a.GetMode() != AM_RHYTHM || !((type >= 84 && type <= 87) || (type >= 92 && type <= 95)))
                continue;
            // Passed one at a time, as the search throws on mixed types. It may alter its list,
            // but the beats add up over the episodes, and absorbed is dropped because nothing is
            // to be joined here.
            std::vector<CECGAnnotation> one{a};
            std::vector<Position> absorbed;
            FindSameTypeNextAndBeatsInside(one, absorbed, beats);
        }
        if (!beats.empty())
            ChangeBeatsType(beats, AT_BEAT_NORMAL);
    }
    if (m_pOptions->m_iHREventErasing == 1) {
        std::vector<CChangesObject> noise;
        // The range test depends on the order of the enumerators from AT_HR_MIN to AT_RR_MAX.
        for (const CECGAnnotation& a : deleted)
            if (a.GetType() >= AT_HR_MIN && a.GetType() <= AT_RR_MAX)
                noise.emplace_back(MakeNoiseRegion(a.GetStart(), a.GetEnd()));
        if (!noise.empty())
            InsertNoiseRegions(noise, false);
    }
}

// The steps for noise, rhythms and the rest pick out the entries of their own mode, so each of
// them can be given the full list. Beats come first because noise and rhythms act on the beats
// they find in the tree.
bool CDataEditing::InsertAnnotations(const std::vector<CChangesObject>& changes) {
    if (!m_pHolter)
        return false;
    bool any = InsertBeats(changes);
    // The call stands to the left of the "or" so that it runs even if an earlier step has already
    // succeeded.
    any = InsertNoiseRegions(changes, true) || any;
    for (const CChangesObject& change : changes)
        any = InsertRhythm(change) || any;
    for (const CChangesObject& change : changes)
        any = InsertAnnotation(change) || any;
    return any;
}

// Takes the modes that have no step of their own. Nothing is joined, relabelled or recomputed for
// them; the annotation goes in with its children and is recorded.
bool CDataEditing::InsertAnnotation(const CChangesObject& change) {
    if (!m_pHolter)
        return false;
    const ANNOTATION_MODE mode = change.m_Annotation.GetMode();
    if (mode == AM_BEAT || mode == AM_NOISE || mode == AM_RHYTHM)
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    const Position at = set.AddSiblingAnnotationTimeOrdered(&change.m_Annotation);
    if (at != set.end()) {
        for (const CECGAnnotation& child : change.m_vChildren)
            set.AddAnnotationCopy(child, at);
        m_vAdded.push_back(change);
    }
    return !m_vAdded.empty() || !m_vDeleted.empty();
}

// In silent mode the episode goes in exactly as given. Otherwise it first joins with touching
// episodes of its ID, gets heart-rate values for some types, cuts or removes what it overrides and
// may relabel beats.
bool CDataEditing::InsertRhythm(const CChangesObject& change) {
    if (!m_pHolter || change.m_Annotation.GetMode() != AM_RHYTHM)
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    CChangesObject entry = change;
    std::vector<Position> absorbed, toRemove, relabel;
    ANNOTATION_TYPE beatType = AT_CUSTOM;
    std::vector<CChangesObject> remainders;
    if (!m_bSilent) {
        std::vector<CECGAnnotation> one{change.m_Annotation};
        std::vector<Position> beatsInside;
        FindSameTypeNextAndBeatsInside(one, absorbed, beatsInside);
        // An existing episode already holds this one, and nothing has been changed so far.
        if (one.empty())
            return false;
        entry.m_Annotation = one.front();
        FindOverlappedAnnotations(one, toRemove, relabel, beatType, remainders);
    }
    // Recorded while the nodes still exist, since the stored children are read from the tree.
    for (const std::vector<Position>* list : {&absorbed, &toRemove})
        for (const Position& p : *list) {
            CChangesObject removed(**p);
            removed.StoreChildren(p);
            m_vDeleted.push_back(removed);
        }
    // Taken before the first change to the tree; the steps below find the nodes again through
    // these pointers.
    const std::vector<CECGAnnotationPtr> absorbedTargets = Targets(absorbed);
    const std::vector<CECGAnnotationPtr> removeTargets = Targets(toRemove);
    const std::vector<CECGAnnotationPtr> relabelTargets = Targets(relabel);

    const Position at = set.AddSiblingAnnotationTimeOrdered(&entry.m_Annotation);
    const int type = entry.m_Annotation.GetType();
    if (at != set.end()) {
        const CECGAnnotationPtr inserted = *at;
        if (!m_bSilent && (IsAtrial(type) || IsVentricularFibrillation(type) || type == AT_BRADY)) {
            // The episode's beats: from its node to the last top-level node that does not start after its end.
            CECGAnnotationSet::sibling_iterator last(at);
            for (CECGAnnotationSet::sibling_iterator next = last; ++next != set.EndTop();) {
                if ((*next)->GetStart() > inserted->GetEnd())
                    break;
                last = next;
            }
            int low = -1, high = -1, mean = -1;
            ComputeHeartRateStatistics(nullptr, nullptr, &mean, set, at, Position(last),
                                       int(m_pHolter->GetSampleRate()), !IsVentricularFibrillation(type),
                                       kStatisticsWindowSeconds);
            // The extremes are the beats' own heart rates, as the analysis gives an episode it finds.
            ComputeWindowedHeartRateRange(&low, &high, set, at, Position(last), int(m_pHolter->GetSampleRate()),
                                          !IsVentricularFibrillation(type), kStatisticsWindowSeconds);
            // The values start at -1 and get a child only when a positive one was found, so an
            // episode without usable beats shows none.
            if (high > 0)
                set.AddAnnotationOfType(AT_HRe_MAX, at)->SetValue(std::to_string(high));
            if (low > 0)
                set.AddAnnotationOfType(AT_HRe_MIN, at)->SetValue(std::to_string(low));
            // The mean is an RR in milliseconds, turned into beats per minute here: 1500 gives 40.
            if (type == AT_BRADY && mean > 0)
                set.AddAnnotationOfType(AT_HRe_AVR, at)->SetValue(std::to_string(RoundToIntChecked(60000.0 / mean)));
        }
        for (const CECGAnnotation& child : change.m_vChildren)
            set.AddAnnotationCopy(child, at);
        m_vAdded.push_back(entry);
    }
    EraseStill(absorbedTargets);
    EraseStill(removeTargets);
    // As with noise, the originals must be gone before their remainders are inserted.
    if (!remainders.empty())
        InsertAnnotations(remainders);
    std::vector<Position> stillThere;
    // Erasing and inserting may have removed beats, so those still in the tree are looked up.
    // Relabelling comes last, when the episode and its surroundings are final.
    for (const CECGAnnotationPtr& beat : relabelTargets) {
        const Position node = set.FindNode(beat);
        if (node != set.end())
            stillThere.push_back(node);
    }
    if (!stillThere.empty())
        ChangeBeatsType(stillThere, beatType);
    return !m_vAdded.empty() || !m_vDeleted.empty();
}

// The positions must share the given mode: the first one that differs ends the work with false.
// DeleteAnnotationsAt sorts them by mode before it calls this.
bool CDataEditing::DeleteAnnotationsOfOneMode(const std::vector<Position>& positions, ANNOTATION_MODE mode) {
    if (!m_pHolter)
        return false;
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pHolter->GetAnnotationSet());
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    std::vector<CECGAnnotation> copies;
    // Back to front, so that in a list in tree order a nested annotation is erased before the
    // parent whose subtree would take it along.
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        if ((**p)->GetMode() != mode)
            return false;
        CChangesObject entry(***p);
        entry.StoreChildren(*p);
        m_vDeleted.push_back(entry);
        copies.push_back(***p);
        set.Erase(*p);
    }
    if (!m_bSilent)
        HandleDeletedAnnotations(copies);
    // Runs after the record was filled, because UpdateExtremeValues reads it there: a deleted
    // extreme value makes it look for the next best one.
    UpdateExtremesAll();
    return !m_vDeleted.empty();
}

// Splits the list by mode and gives each group to the operation that knows its consequences, beats
// first. The groups hold annotation pointers, which are turned into positions right before each
// stage.
bool CDataEditing::DeleteAnnotationsAt(const std::vector<Position>& positions) {
    if (!m_pHolter)
        return false;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    // Every stage is found and made where the beats' values lie packed (see DeleteBeats).
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // Each stage looks its positions up again: an earlier stage (the rhythm re-analysis after deleting beats) may
    // have erased annotations that were given here too.
    std::vector<CECGAnnotationPtr> beats, noise, rhythms, values, others;
    for (const CECGAnnotationPtr& a : Targets(positions)) {
        switch (a->GetMode()) {
        case AM_BEAT:
            beats.push_back(a);
            break;
        case AM_NOISE:
            noise.push_back(a);
            break;
        case AM_RHYTHM:
            rhythms.push_back(a);
            break;
        case AM_NUMERIC:
            values.push_back(a);
            break;
        // Unconfirmed beats end up here too, as their mode is not AM_BEAT.
        default:
            others.push_back(a);
        }
    }
    // What an earlier stage has already erased drops out here, so a later stage gets just
    // positions that are in the tree.
    auto resolve = [&set](const std::vector<CECGAnnotationPtr>& list) {
        std::vector<Position> out;
        for (const CECGAnnotationPtr& a : list) {
            const Position node = set.FindNode(a);
            if (node != set.end())
                out.push_back(node);
        }
        return out;
    };
    bool any = false;
    if (!beats.empty())
        any = DeleteBeats(resolve(beats));
    if (const auto p = resolve(noise); !p.empty())
        any = DeleteNoiseRegions(p) || any;
    if (const auto p = resolve(rhythms); !p.empty())
        any = DeleteAnnotationsOfOneMode(p, AM_RHYTHM) || any;
    if (const auto p = resolve(values); !p.empty())
        any = DeleteAnnotationsOfOneMode(p, AM_NUMERIC) || any;
    // These modes need no follow-up: they are recorded with their children and erased, with no
    // recomputation.
    for (const Position& p : resolve(others)) {
        if (set.FindNode(*p) == set.end())
            continue;
        CChangesObject entry(**p);
        entry.StoreChildren(p);
        m_vDeleted.push_back(entry);
        set.Erase(p);
        any = true;
    }
    return any;
}

// Moves the beat, restores the start order if needed, tells the engine and then recomputes around
// the new place. When the beat changes places it gets a new node, so the caller must not use its
// position afterwards.
bool CDataEditing::ShiftBeat(Position beat, int offset) {
    if (!m_pHolter || !beat.node || offset == 0 || (*beat)->GetMode() != AM_BEAT)
        return false;
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    // Shift works in place, so the former state has to be copied first; the record keeps both.
    const CECGAnnotation before = **beat;
    (*beat)->Shift(offset);
    m_ShiftedBeat = {**beat, before};
    // Keep the top level in start order: a beat moved past a neighbour is moved to its new place with its subtree.
    Position position = beat;
    if (!beat.node->parent) {
        CECGAnnotationSet::sibling_iterator here(beat);
        CECGAnnotationSet::sibling_iterator previous = here, next = here;
        const bool hasPrevious = here != set.BeginTop();
        if (hasPrevious)
            --previous;
        ++next;
        const double start = (*beat)->GetStart();
        // With beats at 1000, 1200 and 1400, moving the middle one by 250 puts it at 1450, behind
        // its right neighbour, so its node must move. A shift by 100 leaves it where it is.
        const bool outOfOrder =
            (hasPrevious && (*previous)->GetStart() > start) || (next != set.EndTop() && (*next)->GetStart() < start);
        if (outOfOrder) {
            // The children are copied before the old node is erased, since they go with it. From
            // here on, position stands for the beat.
            const Position moved = set.AddSiblingAnnotationTimeOrdered(beat->get());
            for (auto* child = beat.node->first_child; child; child = child->next_sibling)
                set.AppendSubtreeCopy(child, moved);
            set.Erase(beat);
            position = moved;
        }
    }
    if (m_pEngine)
        m_pEngine->OnBeatShifted(*m_pHolter, position);
    // The neighbours are included because the shift also changes the RR interval of the beat that
    // follows.
    const auto [first, last] = WidenRangeByBeats(position, position, set);
    UpdateRRAndHR(true, first, last);
    ReanalyzeRhythmsIfNeeded(first, last);
    return HasDetectionShift();
}

// Unlike ShiftBeat, this leaves the beats in their nodes and sorts once at the end, so the
// template's list can be used throughout.
bool CDataEditing::ShiftTemplateBeats(CTemplateECG* templateECG, int offset) {
    if (!m_pHolter || !templateECG || offset == 0)
        return false;
    Platform::CWaitCursorScope wait;
    CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    bool outOfOrder = false;
    for (const Position& beat : templateECG->m_vBeats) {
        if (!beat.node || beat == set.end())
            continue;
        const CECGAnnotation before = **beat;
        (*beat)->Shift(offset);
        m_vShiftedWithTemplate.emplace_back(**beat, before);
        if (!beat.node->parent) {
            // Neighbours that belong to the template may not have moved yet, so the flag can be
            // set by a passing disorder: of two beats at 1000 and 1100 shifted by 150, the first
            // is briefly ahead. That costs one sort. A lasting disorder is noticed when the later
            // of the two beats is shifted.
            CECGAnnotationSet::sibling_iterator here(beat), previous(beat), next(beat);
            if (here != set.BeginTop() && (*--previous)->GetStart() > (*beat)->GetStart())
                outOfOrder = true;
            if (++next != set.EndTop() && (*next)->GetStart() < (*beat)->GetStart())
                outOfOrder = true;
        }
    }
    // Sorting moves nodes with their subtrees, so the template's positions stay valid.
    if (outOfOrder)
        set.SortByTime();
    if (m_pEngine)
        m_pEngine->OnTemplateShifted(*m_pHolter, *templateECG);
    // The range goes from the first to the last beat in the template's list and is passed on
    // without widening.
    if (!templateECG->m_vBeats.empty()) {
        Position first = templateECG->m_vBeats.front();
        Position last = templateECG->m_vBeats.back();
        UpdateRRAndHR(true, first, last);
        ReanalyzeRhythmsIfNeeded(first, last);
    }
    return HasDetectionShift();
}

} // namespace Velt::Editing

#include "model/editing/RRAnnotations.h"

#include "model/Rounding.h"
#include "model/editing/ChangedDataDetails.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

const CAnnotationID& RRValueID() {
    static const CAnnotationID id(AT_RR_VALUE);
    return id;
}

const CAnnotationID& HRValueID() {
    static const CAnnotationID id(AT_HR);
    return id;
}

bool Defined(double value) {
    return !std::isnan(value);
}

bool IsVBeat(const CECGAnnotation& annotation) {
    return annotation.GetMode() == AM_BEAT && annotation.GetType() == AT_BEAT_PVC;
}

// What a derived child made afresh holds (AddAnnotationOfType, then SetValue with "<number> <unit>", then SetStart
// for an RR value): a child that already holds exactly this may stay where it is instead of being made again.
class CFreshChild {
public:
    CFreshChild(ANNOTATION_TYPE type, const char* unit) : m_Prototype{CAnnotationID(type)} {
        m_Prototype.SetValue(std::string("0 ") + unit);
        m_nUnit = m_Prototype.GetValue().GetData()->unit;
    }
    bool Matches(const CECGAnnotation& child, double start, int number) const {
        const CAnnotationID& id = child.GetAnnotationID();
        const CAnnotationID& own = m_Prototype.GetAnnotationID();
        if (id.IsCustom() || id.GetType() != own.GetType() || id.GetMode() != own.GetMode() || !id.HasLabel(""))
            return false;
        const CLeadID& lead = child.GetLeadID();
        if (lead.GetSpec() != m_Prototype.GetLeadID().GetSpec() || lead.HasOwnLabel() ||
            child.GetExtent().HasExtent() || child.GetTemplateNumber() != m_Prototype.GetTemplateNumber())
            return false;
        const double at = child.GetStart();
        if (std::isnan(start) ? !std::isnan(at) : at != start)
            return false;
        // The number of the text "<number> <unit>" is the integer as a float, its unit the unit's index.
        const CAnnotationValueData* value = child.GetValue().GetData();
        return value && value->text.IsEmpty() && value->number == float(number) && value->unit == m_nUnit;
    }

private:
    CECGAnnotation m_Prototype;
    std::uint8_t m_nUnit = 0;
};

// The one annotation of the type in the subtree below the node when there is exactly one, a direct child with no
// children of its own (as one made afresh); null otherwise.
const CECGAnnotationSet::Node* OnlyChildOfType(const CECGAnnotationSet::Node* node, ANNOTATION_TYPE type) {
    const CECGAnnotationSet::Node* found = nullptr;
    const auto stop = CECGAnnotationSet::tree_type::next_after_subtree(const_cast<CECGAnnotationSet::Node*>(node));
    CECGAnnotationSet::iterator it(const_cast<CECGAnnotationSet::Node*>(node));
    for (++it; it != stop; ++it)
        if ((*it)->GetType() == type) {
            if (found || it.node->parent != node || it.node->first_child)
                return nullptr;
            found = it.node;
        }
    return found;
}

// Top-level beats whose RR value stayed in place ahead of their heart rate, in tree order, waiting for the
// heart-rate pass (see ComputeRRAndHRAnnotations). The pass walks the top level in the same order from before the
// first of them, so it meets them one after the other and notes whether it rewrote each one's heart rate.
struct CPendingRR {
    std::vector<CECGAnnotationSet::Node*> kept;
    std::vector<bool> rewritten;
    std::size_t next = 0;
    void Meet(const CECGAnnotationSet::Node* node, bool rewrite) {
        if (next < kept.size() && kept[next] == node)
            rewritten[next++] = rewrite;
    }
};

} // namespace

bool IsFirstTopLevel(const CECGAnnotationSet& set, const Position& position) {
    return position.node && position == set.begin() && position != set.end();
}

Position PreviousNode(const CECGAnnotationSet& set, Position position) {
    auto* n = position.node;
    if (!n || position == set.begin())
        return set.end();
    if (n == set.end().node) {
        if (set.IsEmpty())
            return set.end();
        n = n->prev_sibling;
    } else if (n->prev_sibling && !(n->parent == nullptr && Position(n) == set.begin())) {
        n = n->prev_sibling;
    } else {
        return n->parent ? Position(n->parent) : set.end();
    }
    while (n->last_child)
        n = n->last_child;
    return Position(n);
}

Position NextNode(Position position) {
    Position next = position;
    next.skip_children = false;
    ++next;
    return next;
}

Position TopLevelOf(const CECGAnnotationSet& set, Position position) {
    if (!position.node || position == set.end())
        return set.end();
    auto* n = position.node;
    while (n->parent)
        n = n->parent;
    return Position(n);
}

bool IsInsideNoiseRegion(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* annotation) {
    if (!annotation)
        return false;
    const double start = annotation->GetStart();
    for (const CECGAnnotationPtr& region : noise) {
        if (!region || !Defined(region->GetStart()) || !Defined(region->GetEnd()))
            continue;
        if (region->GetStart() <= start && start <= region->GetEnd())
            return true;
    }
    return false;
}

bool IsNoiseRegionBetween(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* current,
                          const CECGAnnotation* previous) {
    if (!current || !previous)
        return false;
    for (const CECGAnnotationPtr& region : noise) {
        if (!region || !Defined(region->GetStart()) || !Defined(region->GetEnd()))
            continue;
        const double end = region->GetEnd();
        if (previous->GetStart() < end &&
            (end < current->GetStart() || AreNearlyEqual(current->GetStart(), end, 2.220446049250313e-16)))
            return true;
    }
    return false;
}

CNoiseRegionIndex::CNoiseRegionIndex(const CECGAnnotationSet::AnnotationList& noise) {
    std::vector<std::pair<double, double>> regions;
    for (const CECGAnnotationPtr& region : noise)
        if (region && Defined(region->GetStart()) && Defined(region->GetEnd()))
            regions.emplace_back(region->GetStart(), region->GetEnd());
    std::sort(regions.begin(), regions.end());
    double farthest = -std::numeric_limits<double>::infinity();
    for (const auto& [start, end] : regions) {
        farthest = std::max(farthest, end);
        m_Starts.push_back(start);
        m_FarthestEnd.push_back(farthest);
        m_Ends.push_back(end);
    }
    std::sort(m_Ends.begin(), m_Ends.end());
}

bool CNoiseRegionIndex::Contains(double position) const {
    // The regions that start at or before the position; one of them holds it when the farthest end reaches it.
    const auto after = std::upper_bound(m_Starts.begin(), m_Starts.end(), position);
    return after != m_Starts.begin() && m_FarthestEnd[std::size_t(after - m_Starts.begin()) - 1] >= position;
}

bool CNoiseRegionIndex::EndsBetween(double previous, double current) const {
    for (auto end = std::upper_bound(m_Ends.begin(), m_Ends.end(), previous); end != m_Ends.end(); ++end) {
        if (*end < current || AreNearlyEqual(current, *end, 2.220446049250313e-16))
            return true;
        if (*end > current)
            return false;
    }
    return false;
}

EPreviousRRBeat ClassifyPreviousRRBeat(const CNoiseRegionIndex& noise, const CECGAnnotation& candidate,
                                       double current) {
    if (candidate.GetMode() == AM_UNCONFIRMED_BEAT)
        return EPreviousRRBeat::None;
    if (candidate.GetMode() != AM_BEAT)
        return EPreviousRRBeat::PassOver;
    if (noise.Contains(candidate.GetStart()))
        return EPreviousRRBeat::None;
    if (candidate.GetType() == AT_BEAT_ARTEFACT)
        return EPreviousRRBeat::PassOver;
    if (candidate.GetType() == AT_BEAT_CALIB)
        return EPreviousRRBeat::None;
    if (noise.EndsBetween(candidate.GetStart(), current))
        return EPreviousRRBeat::None;
    return EPreviousRRBeat::Found;
}

int RRValueMilliseconds(double start, double previousStart, int samplingRate) {
    const float d = float(start - previousStart);
    return RoundFloatToIntChecked(float(d * 1000.0 / samplingRate));
}

namespace {

bool FindPreviousRRBeat(const CECGAnnotationSet& set, const CNoiseRegionIndex& noise, Position beat,
                        Position& previous) {
    if (beat == set.end() || IsFirstTopLevel(set, beat))
        return false;
    const double current = (*beat)->GetStart();
    for (Position p = PreviousNode(set, beat); p != set.end(); p = PreviousNode(set, p)) {
        switch (ClassifyPreviousRRBeat(noise, **p, current)) {
        case EPreviousRRBeat::PassOver:
            continue;
        case EPreviousRRBeat::None:
            return false;
        case EPreviousRRBeat::Found:
            previous = p;
            return true;
        }
    }
    return false;
}

} // namespace

bool FindPreviousRRBeat(const CECGAnnotationSet& set, const CECGAnnotationSet::AnnotationList& noise, Position beat,
                        Position& previous) {
    return FindPreviousRRBeat(set, CNoiseRegionIndex(noise), beat, previous);
}

bool GetBeatRRValue(const CECGAnnotationSet& set, const Position& beat, int& value) {
    if (beat == set.end() || !beat.node || !IsValidBeat(**beat))
        return false;
    // The first RR value below the beat in pre-order; one that holds no number (read from a damaged file) counts
    // as none.
    const std::optional<SBeatValue> rr = FirstBeatRRValue(beat.node, EBeatValues::Subtree);
    const double number =
        rr ? rr->number.value_or(std::numeric_limits<double>::quiet_NaN()) : std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(number) || std::fabs(number) > double(std::numeric_limits<int>::max()))
        return false;
    value = int(number);
    return true;
}

bool IsBeatPairFreeOfPVC(const CECGAnnotationSet& set, Position beat) {
    if (IsFirstTopLevel(set, beat))
        return true;
    if (beat == set.end() || IsVBeat(**beat))
        return false;
    for (Position p = PreviousNode(set, beat); p != set.end(); p = PreviousNode(set, p)) {
        const CECGAnnotation& a = **p;
        if ((a.GetMode() == AM_BEAT && a.GetType() != AT_BEAT_ARTEFACT) || IsFirstTopLevel(set, p))
            return !IsVBeat(a);
    }
    return true;
}

namespace {

// The RR values of the beats in [start, end): a beat's RR values are erased and its new one appended as its last
// child. A beat whose one RR value is already its last child and holds the new value keeps it, which leaves the
// same tree. With a pending list, so does a beat whose RR value is followed only by its heart rate: the heart-rate
// pass that follows erases that and appends the new one, which again leaves the RR value last but one.
// When packing (inside a packed reader's scope), a top-level beat without children takes its new RR value packed,
// beside a heart rate it holds packed (ahead of it, where the children would put it behind: nothing reads that
// order).
void ComputeRR(CECGAnnotationSet* set, int samplingRate, Position start, Position end, CPendingRR* pending,
               bool pack = false) {
    if (!set || samplingRate <= 0)
        return;
    const CNoiseRegionIndex noise(set->GetAnnotationsOfMode(AM_NOISE));
    const CFreshChild fresh(AT_RR_VALUE, "ms");
    for (Position n = start; n != set->end() && n != end; n = NextNode(n)) {
        const CECGAnnotationPtr annotation = *n;
        const ANNOTATION_MODE mode = annotation->GetMode();
        const bool beat = mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT;
        int rr = 0;
        bool value = false;
        Position previous;
        if (IsValidBeat(*annotation) && !noise.Contains(annotation->GetStart()) &&
            FindPreviousRRBeat(*set, noise, n, previous)) {
            rr = RRValueMilliseconds(annotation->GetStart(), (*previous)->GetStart(), samplingRate);
            value = true;
        }
        if (beat && !n.node->first_child && !n.node->parent) {
            const SPackedBeatValues& packed = CECGAnnotationSet::PackedValuesOf(n.node);
            if (packed.Empty()) {
                if (pack && (!value || set->PackRRValue(n.node, rr, annotation->GetStart())))
                    continue;
            } else {
                // Packed values that keep their RR value stay packed (inside a packed reader's scope, where a range
                // pass meets them): as the last child, or none to erase; followed by a heart rate, it waits for
                // the heart-rate pass as a kept child does. Any other change is made on the children they stand for.
                const bool same = value ? float(packed.rr) == float(rr) : packed.rr == SPackedBeatValues::kNone;
                if (same && (!value || packed.hr == SPackedBeatValues::kNone))
                    continue;
                if (same && pending) {
                    pending->kept.push_back(n.node);
                    continue;
                }
                // The whole set's pass leaves the new value (or none) packed where the old one lay.
                if (pack &&
                    set->ReplacePackedRRValue(n.node, value ? rr : SPackedBeatValues::kNone, annotation->GetStart()))
                    continue;
                set->UnpackBeatValuesOf(n.node);
            }
        }
        if (beat && value) {
            if (const CECGAnnotationSet::Node* kept = OnlyChildOfType(n.node, AT_RR_VALUE);
                kept && fresh.Matches(*kept->data, annotation->GetStart(), rr)) {
                if (!kept->next_sibling)
                    continue;
                if (pending && !n.node->parent && kept->next_sibling == n.node->last_child &&
                    kept->next_sibling->data->GetType() == AT_HR) {
                    pending->kept.push_back(n.node);
                    continue;
                }
            }
        }
        if (beat)
            set->DeleteAnnotationsBelow(RRValueID(), n);
        if (!value)
            continue;
        CECGAnnotationPtr child = set->AddAnnotationOfType(AT_RR_VALUE, n);
        child->GetValue().SetInteger(rr, "ms");
        child->SetStart(annotation->GetStart());
    }
}

} // namespace

void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end) {
    ComputeRR(set, samplingRate, start, end, nullptr);
}

void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate) {
    if (!set)
        return;
    // The whole set's RR values are kept packed where they can be.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(*set);
    ComputeRR(set, samplingRate, set->begin(), set->end(), nullptr, true);
}

namespace {

// The counted RR values of the trailing window that give each beat its heart rate: 60000 over their mean, only when
// the window has passed the recording's start and more than half of it is covered by RR values.
class CTrailingHeartRate {
public:
    CTrailingHeartRate(int samplingRate, int windowSeconds)
        : m_Window(double(samplingRate) * windowSeconds), m_nWindowSeconds(windowSeconds) {}
    // The beat at t, with its counted RR value or none (null); its heart rate, 0 when it has none.
    int Step(double t, const int* rr, bool firstTopLevel) {
        if (rr) {
            m_InWindow.push_back({t, *rr});
            m_Sum += *rr;
        }
        const double windowStart = std::trunc(t - m_Window);
        while (!m_InWindow.empty() && m_InWindow.front().start < windowStart) {
            m_Sum -= m_InWindow.front().rr;
            m_InWindow.pop_front();
        }
        const bool ok = !firstTopLevel && windowStart >= 0 && m_Window <= t;
        const double k = double(m_InWindow.size());
        const double mean = k > 0 ? m_Sum / k : 0.0;
        const bool value = ok && double((m_nWindowSeconds * 1000) / 2) < mean * k;
        return value ? RoundToInt(60000.0 / mean) : 0;
    }
    double Window() const { return m_Window; }

private:
    struct SCounted {
        double start;
        int rr;
    };
    double m_Window;
    int m_nWindowSeconds;
    std::deque<SCounted> m_InWindow; // oldest first
    double m_Sum = 0;
};

// The first top-level position from which the heart rates of the beats from start on can be taken: the first valid
// beat more than a window before start, or the set's start.
Position HeartRateWarmUp(const CECGAnnotationSet& set, Position start, double window) {
    const double rangeStart = (*start)->GetStart();
    Position q0 = TopLevelOf(set, start);
    for (Position p = q0; p != set.end(); p = PreviousNode(set, p)) {
        q0 = p;
        if (IsValidBeat(**p) && (*p)->GetStart() < rangeStart - window)
            break;
    }
    return TopLevelOf(set, q0);
}

// When packing (inside a packed reader's scope), a top-level beat without children takes its new heart rate packed.
Position ComputeHR(CECGAnnotationSet* set, int samplingRate, Position start, Position end, bool excludeVBeats,
                   int windowSeconds, CPendingRR* pending, bool pack = false) {
    if (!set || start == set->end() || windowSeconds <= 0 || samplingRate <= 0)
        return end;
    const bool createdRR = !set->HasAnnotationOfType(AT_RR_VALUE);
    if (createdRR)
        ComputeRRAnnotations(set, samplingRate);

    const double window = double(samplingRate) * windowSeconds;
    // A range that starts at an annotation without a time (a value of the whole recording, such as the HRV
    // summary, which sits before the beats) starts at the beginning: compared with no time, no beat was rewritten.
    const double rangeStart =
        std::isnan((*start)->GetStart()) ? -std::numeric_limits<double>::infinity() : (*start)->GetStart();
    const bool bounded = end != set->end();
    const double rangeEnd = bounded ? (*end)->GetStart() : 0.0;
    const CFreshChild fresh(AT_HR, "bpm");
    const double noStart = std::numeric_limits<double>::quiet_NaN();

    // Warm-up: from the first valid beat more than a window before the range start.
    const Position q0 = HeartRateWarmUp(*set, start, window);
    CTrailingHeartRate rates(samplingRate, windowSeconds);
    for (CECGAnnotationSet::sibling_iterator s(q0); s != set->EndTop(); ++s) {
        const Position q(s);
        const CECGAnnotation& h = **q;
        const bool rewrite = rangeStart <= h.GetStart();
        if (pending)
            pending->Meet(q.node, rewrite && h.GetMode() == AM_BEAT);
        // An unconfirmed beat loses its heart rate with its RR value.
        if (h.GetMode() == AM_UNCONFIRMED_BEAT && rewrite)
            set->DeleteAnnotationsBelow(HRValueID(), q);
        if (h.GetMode() != AM_BEAT)
            continue;
        const double t = h.GetStart();
        if (!IsValidBeat(h)) {
            if (rewrite)
                set->DeleteAnnotationsBelow(HRValueID(), q);
            continue;
        }
        // The heart rates are erased and the new one appended last. One that is the beat's last child may stay when
        // it holds the new value; any other shape is erased first, so that nothing below a heart rate is read.
        // A packed heart rate is the last child of a beat without children in the tree.
        const std::int32_t packedHR = CECGAnnotationSet::PackedValuesOf(q.node).hr;
        const bool keptPacked = rewrite && packedHR != SPackedBeatValues::kNone;
        const CECGAnnotationSet::Node* kept = rewrite && !keptPacked ? OnlyChildOfType(q.node, AT_HR) : nullptr;
        if (kept && kept->next_sibling)
            kept = nullptr;
        const bool erased = rewrite && !kept && !keptPacked;
        if (erased)
            set->DeleteAnnotationsBelow(HRValueID(), q);
        int rr = 0;
        const bool counted = (!excludeVBeats || IsBeatPairFreeOfPVC(*set, q)) && GetBeatRRValue(*set, q, rr);
        const int hr = rates.Step(t, counted ? &rr : nullptr, IsFirstTopLevel(*set, q));
        if (rewrite) {
            const bool value = hr != 0;
            const bool stays =
                value && (kept ? fresh.Matches(*kept->data, noStart, hr) : keptPacked && float(packedHR) == float(hr));
            if (!stays) {
                if (!erased)
                    set->DeleteAnnotationsBelow(HRValueID(), q);
                if (value && !(pack && set->PackHeartRate(q.node, hr))) {
                    CECGAnnotationPtr child = set->AddAnnotationOfType(AT_HR, q);
                    child->GetValue().SetInteger(hr, "bpm");
                }
            }
        }
        if (bounded && rangeEnd + window <= t)
            return q;
    }
    if (createdRR)
        set->DeleteAnnotations(RRValueID());
    return end;
}

} // namespace

Position ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                              bool excludeVBeats, int windowSeconds) {
    return ComputeHR(set, samplingRate, start, end, excludeVBeats, windowSeconds, nullptr);
}

void ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, bool excludeVBeats, int windowSeconds) {
    if (!set)
        return;
    // The whole set's heart rates are kept packed where they can be, beside RR values kept so.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(*set);
    ComputeHR(set, samplingRate, set->begin(), set->end(), excludeVBeats, windowSeconds, nullptr, true);
}

void ComputeRRAndHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                               bool excludeVBeats, int windowSeconds) {
    CPendingRR pending;
    ComputeRR(set, samplingRate, start, end, &pending);
    pending.rewritten.assign(pending.kept.size(), false);
    ComputeHR(set, samplingRate, start, end, excludeVBeats, windowSeconds, &pending);
    // An RR value kept ahead of a heart rate the pass did not rewrite moves behind it, as erasing and appending it
    // would have put it.
    for (std::size_t i = 0; i < pending.kept.size(); ++i) {
        CECGAnnotationSet::Node* beat = pending.kept[i];
        if (pending.rewritten[i])
            continue;
        // A beat whose RR value and heart rate stayed packed gives them as children first.
        set->UnpackBeatValuesOf(beat);
        const CECGAnnotationSet::Node* kept = OnlyChildOfType(beat, AT_RR_VALUE);
        if (!kept)
            continue;
        const CECGAnnotation value = *kept->data;
        set->DeleteAnnotationsBelow(RRValueID(), Position(beat));
        set->AddAnnotationCopy(value, Position(beat));
    }
}

bool IsRRLeftOutOfExtremes(ANNOTATION_TYPE beat, ANNOTATION_TYPE previous) {
    return beat == AT_BEAT_SPRVNT || beat == AT_BEAT_PVC || previous == AT_BEAT_PVC;
}

bool ComputeWindowedHeartRateRange(int* minimumHR, int* maximumHR, const CECGAnnotationSet& set, Position start,
                                   Position end, int samplingRate, bool excludeVBeats, int windowSeconds) {
    if (start == set.end() || windowSeconds <= 0 || samplingRate <= 0)
        return false;
    CTrailingHeartRate rates(samplingRate, windowSeconds);
    const Position first = TopLevelOf(set, start);
    const Position last = end == set.end() ? end : TopLevelOf(set, end);
    int lowest = -1, highest = -1;
    bool inside = false;
    for (CECGAnnotationSet::sibling_iterator s(HeartRateWarmUp(set, start, rates.Window())); s != set.EndTop(); ++s) {
        const Position q(s);
        inside = inside || q == first;
        const CECGAnnotation& h = **q;
        if (h.GetMode() == AM_BEAT && IsValidBeat(h)) {
            int rr = 0;
            const bool counted = (!excludeVBeats || IsBeatPairFreeOfPVC(set, q)) && GetBeatRRValue(set, q, rr);
            const int hr = rates.Step(h.GetStart(), counted ? &rr : nullptr, IsFirstTopLevel(set, q));
            // The node the range starts at is the episode's own when it is no beat; a beat there is its first.
            if (inside && hr > 0) {
                lowest = lowest == -1 ? hr : std::min(lowest, hr);
                highest = std::max(highest, hr);
            }
        }
        if (q == last)
            break;
    }
    if (highest == -1)
        return false;
    if (minimumHR)
        *minimumHR = lowest;
    if (maximumHR)
        *maximumHR = highest;
    return true;
}

bool ComputeHeartRateStatistics(int* minimumHR, int* maximumHR, int* meanRR, const CECGAnnotationSet& set,
                                Position start, Position end, int samplingRate, bool excludeVBeats, int windowSeconds) {
    if ((!minimumHR && !maximumHR && !meanRR) || start == set.end())
        return false;
    Position stop = end == set.end() ? end : NextNode(end);
    int lowest = -1;
    int highest = -1;
    double sum = 0;
    int n = 0;
    std::deque<std::pair<int, double>> values; // (RR or -1, start)
    const double window = double(samplingRate) * windowSeconds;
    for (Position p = start; p != set.end() && p != stop; p = NextNode(p)) {
        const CECGAnnotation& a = **p;
        if (a.GetMode() == AM_BEAT && IsValidBeatType(a.GetType())) {
            int v = -1;
            int rr = 0;
            if ((!excludeVBeats || IsBeatPairFreeOfPVC(set, p)) && GetBeatRRValue(set, p, rr)) {
                v = rr;
                sum += rr;
                ++n;
            }
            values.emplace_back(v, a.GetStart());
            while (values.size() > 1 && a.GetStart() - values.front().second > window)
                values.pop_front();
            double positiveSum = 0;
            int positiveCount = 0;
            for (const auto& [value, at] : values)
                if (value > 0) {
                    positiveSum += value;
                    ++positiveCount;
                }
            if (positiveCount > 0) {
                const int hr = RoundToIntChecked(60000.0 / (positiveSum / positiveCount));
                if (lowest == -1 || hr < lowest)
                    lowest = hr;
                if (highest == -1 || hr > highest)
                    highest = hr;
            }
        } else if (p == start) {
            values.emplace_back(-1, a.GetStart());
        }
    }
    if (lowest == -1 && highest == -1)
        return false;
    if (minimumHR)
        *minimumHR = lowest;
    if (maximumHR)
        *maximumHR = highest;
    if (meanRR) {
        if (n == 0)
            return false;
        *meanRR = RoundToIntChecked(sum / n);
    }
    return true;
}

} // namespace Velt::Editing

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
    // The first RR value below the beat in pre-order.
    const auto stop = set.GetTree().next_after_subtree(beat.node);
    for (auto it = std::next(beat); it != stop; ++it) {
        if ((*it)->GetType() != AT_RR_VALUE)
            continue;
        // An RR value that holds no number (one read from a damaged file) counts as none.
        double number = std::numeric_limits<double>::quiet_NaN();
        try {
            number = (*it)->GetValue().GetNumber();
        } catch (const std::runtime_error&) {
        }
        if (std::isnan(number) || std::fabs(number) > double(std::numeric_limits<int>::max()))
            return false;
        value = int(number);
        return true;
    }
    return false;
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

void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end) {
    if (!set || samplingRate <= 0)
        return;
    const CNoiseRegionIndex noise(set->GetAnnotationsOfMode(AM_NOISE));
    for (Position n = start; n != set->end() && n != end; n = NextNode(n)) {
        const CECGAnnotationPtr annotation = *n;
        const ANNOTATION_MODE mode = annotation->GetMode();
        if (mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT)
            set->DeleteAnnotationsBelow(RRValueID(), n);
        if (!IsValidBeat(*annotation) || noise.Contains(annotation->GetStart()))
            continue;
        Position previous;
        if (!FindPreviousRRBeat(*set, noise, n, previous))
            continue;
        const int rr = RRValueMilliseconds(annotation->GetStart(), (*previous)->GetStart(), samplingRate);
        CECGAnnotationPtr child = set->AddAnnotationOfType(AT_RR_VALUE, n);
        child->SetValue(std::to_string(rr) + " ms");
        child->SetStart(annotation->GetStart());
    }
}

void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate) {
    if (set)
        ComputeRRAnnotations(set, samplingRate, set->begin(), set->end());
}

Position ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                              bool excludeVBeats, int windowSeconds) {
    if (!set || start == set->end() || windowSeconds <= 0 || samplingRate <= 0)
        return end;
    const bool createdRR = !set->FindAnnotationOfType(AT_RR_VALUE);
    if (createdRR)
        ComputeRRAnnotations(set, samplingRate);

    const double window = double(samplingRate) * windowSeconds;
    const double rangeStart = (*start)->GetStart();
    const bool bounded = end != set->end();
    const double rangeEnd = bounded ? (*end)->GetStart() : 0.0;

    // Warm-up: from the first valid beat more than a window before the range start.
    Position q0 = TopLevelOf(*set, start);
    for (Position p = q0; p != set->end(); p = PreviousNode(*set, p)) {
        q0 = p;
        if (IsValidBeat(**p) && (*p)->GetStart() < rangeStart - window)
            break;
    }
    q0 = TopLevelOf(*set, q0);

    struct Counted {
        double start;
        int rr;
    };
    std::deque<Counted> inWindow; // counted RR values of the valid beats in the window, oldest first
    double sum = 0;
    for (CECGAnnotationSet::sibling_iterator s(q0); s != set->EndTop(); ++s) {
        const Position q(s);
        const CECGAnnotation& h = **q;
        // An unconfirmed beat loses its heart rate with its RR value.
        if (h.GetMode() == AM_UNCONFIRMED_BEAT && rangeStart <= h.GetStart())
            set->DeleteAnnotationsBelow(HRValueID(), q);
        if (h.GetMode() != AM_BEAT)
            continue;
        const double t = h.GetStart();
        if (rangeStart <= t)
            set->DeleteAnnotationsBelow(HRValueID(), q);
        if (!IsValidBeat(h))
            continue;
        int rr = 0;
        if ((!excludeVBeats || IsBeatPairFreeOfPVC(*set, q)) && GetBeatRRValue(*set, q, rr)) {
            inWindow.push_back({t, rr});
            sum += rr;
        }
        const double windowStart = std::trunc(t - window);
        while (!inWindow.empty() && inWindow.front().start < windowStart) {
            sum -= inWindow.front().rr;
            inWindow.pop_front();
        }
        const bool ok = !IsFirstTopLevel(*set, q) && windowStart >= 0 && window <= t;
        const double k = double(inWindow.size());
        const double mean = k > 0 ? sum / k : 0.0;
        if (ok && double((windowSeconds * 1000) / 2) < mean * k && rangeStart <= t) {
            const int hr = RoundToInt(60000.0 / mean);
            CECGAnnotationPtr child = set->AddAnnotationOfType(AT_HR, q);
            child->SetValue(std::to_string(hr) + " bpm");
        }
        if (bounded && rangeEnd + window <= t)
            return q;
    }
    if (createdRR)
        set->DeleteAnnotations(RRValueID());
    return end;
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

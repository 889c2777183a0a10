#include "analysis/HeartRateStatistics.h"

#include "model/Rounding.h"

#include <cmath>
#include <deque>

namespace Velt::Sordel {

namespace AS = AnnotationSpecification;

bool IsValidBeat(const CECGAnnotation& annotation) {
    return annotation.GetMode() == AS::AM_BEAT && annotation.GetType() != AS::AT_BEAT_ARTEFACT &&
           annotation.GetType() != AS::AT_BEAT_CALIB;
}

bool GetBeatRRValue(const CECGAnnotationSet::iterator& beat, int& out) {
    if (!beat.node || !beat.node->data || !IsValidBeat(*beat.node->data))
        return false;
    // First RR value among the descendants, in pre-order.
    std::vector<const CECGAnnotationSet::Node*> pending;
    for (const auto* c = beat.node->last_child; c; c = c->prev_sibling)
        pending.push_back(c);
    while (!pending.empty()) {
        const auto* node = pending.back();
        pending.pop_back();
        if (node->data && node->data->GetType() == AS::AT_RR_VALUE) {
            try {
                const double value = node->data->GetValue().GetNumber();
                if (std::isnan(value))
                    return false;
                out = int(value);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }
        for (const auto* c = node->last_child; c; c = c->prev_sibling)
            pending.push_back(c);
    }
    return false;
}

CECGAnnotationSet::iterator PreviousInPreOrder(const CECGAnnotationSet& set, CECGAnnotationSet::iterator position) {
    using Node = CECGAnnotationSet::Node;
    Node* node = position.node;
    if (!node || node == set.BeginTop().node)
        return set.end();
    // Every top-level node but the first (and the end, in a set that is not empty) has a real previous sibling.
    if (Node* previous = node->prev_sibling) {
        while (previous->last_child)
            previous = previous->last_child;
        return CECGAnnotationSet::iterator(previous);
    }
    return node->parent ? CECGAnnotationSet::iterator(node->parent) : set.end();
}

bool IsBeatPairFreeOfPVC(const CECGAnnotationSet& set, CECGAnnotationSet::iterator beat) {
    if (beat.node == set.BeginTop().node)
        return true;
    if (beat == set.end() || !beat.node || (*beat)->GetType() == AS::AT_BEAT_PVC)
        return false;
    CECGAnnotationSet::iterator walk = beat;
    while (walk.node != set.BeginTop().node) {
        walk = PreviousInPreOrder(set, walk);
        if (walk == set.end() || !walk.node)
            return true;
        const CECGAnnotation& a = **walk;
        if (a.GetMode() == AS::AM_BEAT && a.GetType() != AS::AT_BEAT_ARTEFACT)
            return a.GetType() != AS::AT_BEAT_PVC;
    }
    return (*walk)->GetType() != AS::AT_BEAT_PVC;
}

bool ComputeHeartRateStatistics(int* minimumHR, int* maximumHR, int* meanRR, const CECGAnnotationSet& set,
                                CECGAnnotationSet::iterator start, CECGAnnotationSet::iterator end, int samplingRate,
                                bool excludeV, int windowSeconds) {
    if ((!minimumHR && !maximumHR && !meanRR) || start == set.end())
        return false;
    CECGAnnotationSet::iterator stop = end;
    if (stop != set.end())
        ++stop;
    int minimum = -1, maximum = -1;
    double sum = 0;
    int count = 0;
    std::deque<std::pair<int, double>> window; // RR value (or -1) and start of each beat in the window
    const double span = double(samplingRate) * windowSeconds;
    for (CECGAnnotationSet::iterator p = start; p != stop && p != set.end(); ++p) {
        const CECGAnnotation& a = **p;
        if (IsValidBeat(a)) {
            int v = -1;
            int value = 0;
            if ((!excludeV || IsBeatPairFreeOfPVC(set, p)) && GetBeatRRValue(p, value)) {
                v = value;
                sum += v;
                ++count;
            }
            window.emplace_back(v, a.GetStart());
            while (window.size() > 1 && a.GetStart() - window.front().second > span)
                window.pop_front();
            double windowSum = 0;
            int windowCount = 0;
            for (const auto& [rr, at] : window)
                if (rr > 0) {
                    windowSum += rr;
                    ++windowCount;
                }
            if (windowCount > 0) {
                const int hr = RoundToIntChecked(60000.0 / (windowSum / windowCount));
                if (minimum == -1 || hr < minimum)
                    minimum = hr;
                if (maximum == -1 || hr > maximum)
                    maximum = hr;
            }
        } else if (p == start) {
            window.emplace_back(-1, a.GetStart());
        }
    }
    if (minimum == -1 && maximum == -1)
        return false;
    if (minimumHR)
        *minimumHR = minimum;
    if (maximumHR)
        *maximumHR = maximum;
    if (meanRR) {
        if (count == 0)
            return false;
        *meanRR = RoundToIntChecked(sum / count);
    }
    return true;
}

} // namespace Velt::Sordel

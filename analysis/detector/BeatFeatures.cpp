// Measurement of a beat's features and its shape's rhythm statistics, on entry 6 of the beat queue.

#include "analysis/detector/BeatFeatures.h"

#include "analysis/detector/DetectorMedian.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace Velt::Sordel {

namespace {
int Sign(int v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Whether more of a shape's beats voted a normal-like class (normal, supraventricular, paced) than ventricular or
// artefact.
bool VotedNormalLike(const CBeatShape& shape) {
    const auto& v = shape.votes;
    return v[kClassNormal] + v[kClassSupraventricular] + v[kClassPaced] > v[kClassVentricular] + v[kClassArtefact];
}
} // namespace

void CBeatFeatures::Reset(const SDurations& durations, int leads) {
    m_pDurations = &durations;
    m_nLeads = leads;
}

void CBeatFeatures::Measure(CBeatShape& cur, const CBeatShape& dominant, const BeatWindows& windows,
                            const std::function<void()>& setPatterns) const {
    const SDurations& d = *m_pDurations;
    const CBeatShape* dom = &dominant;
    // The beat's windows, baseline removed.
    std::array<std::array<int, kShapeWindow>, kMaxDetectorLeads> w{};
    int valid = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        if (!cur.LeadValid(l))
            continue;
        ++valid;
        const std::array<std::int16_t, kShapeWindow>& raw = windows[std::size_t(l)];
        struct SCalm {
            int change, value, position;
        };
        std::array<SCalm, 40> byChange{};
        for (int i = 10; i < 50; ++i) {
            const int change = i == 10 ? std::abs(raw[10]) : std::abs(raw[std::size_t(i)] - raw[std::size_t(i - 1)]);
            byChange[std::size_t(i - 10)] = {change, raw[std::size_t(i)], i};
        }
        std::stable_sort(byChange.begin(), byChange.end(),
                         [](const SCalm& a, const SCalm& b) { return a.change < b.change; });
        std::array<int, 12> calm{};
        for (int i = 0; i < 12; ++i)
            calm[std::size_t(i)] = byChange[std::size_t(i)].value;
        const int base = DetectorMedian(calm.data(), calm.size());
        // A baseline that drifts by more than 2 mV a second across the calm samples (their least-squares line) is
        // followed along the window instead of being taken as level: with wander of one or two millivolts the
        // baseline under the QRS lay far from the level before it, the beats' amplitudes and polarity came out wrong
        // and normal beats were voted ventricular. (The P and T waves of a clean beat seldom tilt the calm samples'
        // line that far.)
        std::int64_t n = 0, sp = 0, sv = 0, spp = 0, spv = 0;
        for (int i = 0; i < 12; ++i) {
            const std::int64_t p = byChange[std::size_t(i)].position, v = byChange[std::size_t(i)].value;
            ++n, sp += p, sv += v, spp += p * p, spv += p * v;
        }
        const std::int64_t slopeTimesSpread = n * spv - sp * sv, spread = n * spp - sp * sp;
        const bool drifts = spread > 0 && std::abs(slopeTimesSpread) * d.rate > 200 * spread;
        for (int i = 0; i < kShapeWindow; ++i) {
            // The line's height at sample i above its height at the calm samples' mean position.
            const int drift = drifts ? int(slopeTimesSpread * (n * i - sp) / (n * spread)) : 0;
            w[std::size_t(l)][std::size_t(i)] = raw[std::size_t(i)] - base - drift;
        }
    }
    if (valid == 0)
        return;
    // Composites over the valid leads.
    std::array<int, 105> A{};
    std::array<int, 90> S{};
    std::array<int, 60> E{};
    for (int l = 0; l < m_nLeads; ++l) {
        if (!cur.LeadValid(l))
            continue;
        const auto& x = w[std::size_t(l)];
        for (int k = 0; k < 105; ++k)
            A[std::size_t(k)] += std::abs(x[std::size_t(10 + k)]);
        std::array<int, 118> v{}, d1{}, d2{};
        for (int i = 0; i <= 117; ++i) {
            const int sum =
                x[std::size_t(9 + i)] + x[std::size_t(10 + i)] + x[std::size_t(11 + i)] + x[std::size_t(12 + i)];
            v[std::size_t(i)] = sum >= 0 ? sum / 4 : -((-sum + 3) / 4);
        }
        for (int i = 2; i <= 117; ++i)
            d1[std::size_t(i)] = v[std::size_t(i)] - v[std::size_t(i - 2)];
        for (int i = 4; i <= 117; ++i)
            d2[std::size_t(i)] = d1[std::size_t(i)] - d1[std::size_t(i - 2)];
        for (int k = 0; k < 90; ++k)
            S[std::size_t(k)] += d1[std::size_t(15 + k)];
        for (int k = 0; k < 60; ++k)
            E[std::size_t(k)] += std::abs(d1[std::size_t(15 + k)]) + std::abs(d2[std::size_t(15 + k)]);
    }
    auto sumAbsS = [&S](int from, int to) {
        int s = 0;
        for (int k = std::max(from, 0); k <= std::min(to, 89); ++k)
            s += std::abs(S[std::size_t(k)]);
        return s;
    };
    if (cur.beatCount < 256) {
        setPatterns();
        // Offset.
        const int peakAt = int(std::max_element(E.begin() + 15, E.begin() + 45) - E.begin());
        const int tailMin = *std::min_element(E.begin() + 45, E.end());
        const int c = tailMin + std::min(E[std::size_t(peakAt)] - tailMin, valid * 125) / 8;
        const int start = std::max(peakAt, 31);
        for (int p = start; p < 59; ++p) {
            if (E[std::size_t(p)] <= c &&
                (p > 44 ||
                 E[std::size_t(p)] + E[std::size_t(p + 1)] + E[std::size_t(p + 2)] + E[std::size_t(p + 3)] <= 4 * c)) {
                cur.offset = p + 12;
                break;
            }
        }
        cur.energy = E[std::size_t(start)] / 16;
        if (cur.cls != kClassNormal)
            for (int k = 0; k <= 44; ++k)
                E[std::size_t(k)] += A[std::size_t(9 + k)];
        // Onset.
        const int onsetPeak = int(std::max_element(E.begin() + 15, E.begin() + start + 1) - E.begin());
        const int headMin = *std::min_element(E.begin(), E.begin() + 15);
        const int t = headMin + std::min(E[std::size_t(onsetPeak)] - headMin, valid * 125) / 8;
        for (int p = std::min(29, onsetPeak); p >= 2; --p) {
            if (E[std::size_t(p)] <= t &&
                (p <= 14 ||
                 E[std::size_t(p)] + E[std::size_t(p - 1)] + E[std::size_t(p - 2)] + E[std::size_t(p - 3)] <= 4 * t)) {
                cur.onset = p + 16;
                break;
            }
        }
        cur.onset = std::min(cur.onset, cur.offset);
        cur.width = cur.offset - cur.onset;
        cur.featureFlags = 0x8 | 0x10 | 0x20 | 0x100;
        int halfA = 0;
        for (int k = 30; k <= 59; ++k)
            halfA += A[std::size_t(k)];
        if (sumAbsS(15, 44) > halfA / 2)
            cur.featureFlags &= std::uint16_t(~0x100u);
        cur.signChangeCount = 0;
        for (int k = cur.onset - 14 + 1; k <= cur.onset - 14 + cur.width - 2 && k < 90; ++k)
            if (k >= 1 && Sign(S[std::size_t(k)]) * Sign(S[std::size_t(k - 1)]) < 0)
                ++cur.signChangeCount;
        for (int l = 0; l < m_nLeads; ++l) {
            if (!cur.LeadValid(l) || !dom->LeadValid(l))
                continue;
            const SShapeLead &a = cur.lead[std::size_t(l)], &b = dom->lead[std::size_t(l)];
            const int same =
                std::popcount(unsigned(a.rising & b.rising)) + std::popcount(unsigned(a.falling & b.falling));
            const int differ =
                std::popcount(unsigned(a.rising ^ b.rising)) + std::popcount(unsigned(a.falling ^ b.falling));
            if (same > differ)
                cur.featureFlags |= 0x2000;
        }
        int largest = 0;
        for (int l = 0; l < m_nLeads; ++l)
            if (cur.lead[std::size_t(l)].detectionPeak > cur.lead[std::size_t(largest)].detectionPeak)
                largest = l;
        cur.largestLead = largest;
        const int P = cur.afterWavePosition;
        if (P > cur.offset + 15 && sumAbsS(P - 23, P - 20) > sumAbsS(cur.offset - 11, cur.offset - 8) + 4 * valid)
            cur.featureFlags |= 0x40;
    }
    // After-wave position.
    int n = std::min(cur.upperRRWindow / 8, 105) - cur.offset - 4;
    n = std::max(n, 1);
    if (cur.cls == kClassNormal)
        n = std::max(n, d.ms300);
    n = std::min(n, 101 - cur.offset);
    n = std::max(n, 1);
    int j = 0;
    for (int i = 1; i < n && cur.offset + 4 + i < 105; ++i)
        if (A[std::size_t(cur.offset + 4 + i)] > A[std::size_t(cur.offset + 4 + j)])
            j = i;
    cur.afterWavePosition = cur.offset + 10 + j;
    cur.afterWaveEnd = cur.afterWavePosition + d.ms100 - cur.onset;
    // Per lead, against the dominant shape.
    if (cur.width - dom->width > 2 || cur.width - dom->width < -3)
        cur.featureFlags &= std::uint16_t(~0x8u);
    int expectedSum = 0, differenceSum = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        if (!cur.LeadValid(l))
            continue;
        const auto& x = w[std::size_t(l)];
        SShapeLead& sl = cur.lead[std::size_t(l)];
        int pos = -32768, neg = 32767;
        for (int i = 10 + cur.onset; i <= 10 + cur.onset + cur.width - 1 && i < kShapeWindow; ++i) {
            pos = std::max(pos, x[std::size_t(i)]);
            neg = std::min(neg, x[std::size_t(i)]);
        }
        if (pos == -32768)
            pos = neg = 0;
        sl.positiveAmplitude = pos;
        sl.negativeAmplitude = -neg;
        const int ap = std::clamp(10 + cur.afterWavePosition, 0, kShapeWindow - 1);
        sl.afterWaveValue = x[std::size_t(ap)];
        if (cur.afterWavePosition < d.ms300 + 45 && std::abs(sl.afterWaveValue) > 50)
            cur.featureFlags |= 0x4000;
        int extrema = 0, direction = 0, extreme = x[31];
        for (int i = 32; i <= 78; ++i) {
            const int y = x[std::size_t(i)];
            if (direction >= 0 && y > extreme) {
                extreme = y;
                direction = 1;
            } else if (direction <= 0 && y < extreme) {
                extreme = y;
                direction = -1;
            } else if (std::abs(y - extreme) > 10) {
                ++extrema;
                direction = -direction;
                extreme = y;
            }
        }
        sl.extremaCount = extrema;
        const int p = sl.positiveAmplitude, q = sl.negativeAmplitude;
        if (p > 20 && q > 20)
            cur.featureFlags &= std::uint16_t(~0x20u);
        if (p + q <= 30)
            cur.featureFlags |= 0x200;
        else
            cur.featureFlags &= std::uint16_t(~0x10u);
        if (!dom->LeadValid(l))
            continue;
        const SShapeLead& dl = dom->lead[std::size_t(l)];
        const int dp = dl.positiveAmplitude, dq = dl.negativeAmplitude;
        if (p + q > 50 && dp + dq > 50 && ((p > 2 * q && dq > 2 * dp) || (q > 2 * p && dp > 2 * dq)))
            cur.featureFlags |= 0x400;
        const int h = std::max(sl.detectionLevel + dl.detectionPeak / 4, 20);
        // A beat broader than the dominant one has a far smaller detection peak than its size: it is as large when
        // its QRS amplitude reaches half the dominant's. (A broad ventricular beat in a lead where it is a smooth
        // wave was taken for a small wave near a normal beat, an artefact.)
        if (sl.detectionPeak > h || (cur.width > dom->width + 2 && 2 * (p + q) >= dp + dq))
            cur.featureFlags |= 0x800;
        if (std::abs(p - dp) <= std::max(std::abs(dp) / 2, 30) && std::abs(q - dq) <= std::max(std::abs(dq) / 2, 30))
            cur.featureFlags |= 0x4;
        else
            cur.featureFlags &= std::uint16_t(~0x8u);
        expectedSum += std::abs(dl.afterWaveValue);
        differenceSum += std::abs(dl.afterWaveValue - sl.afterWaveValue);
    }
    if (differenceSum > expectedSum + 20)
        cur.featureFlags |= 0x80;
}

bool CBeatFeatures::UpdateRhythm(CBeatShape& cur, bool same, InternalSamples b, const CBeatShape* dominant,
                                 bool isDominant, InternalTime beatTime) const {
    const SDurations& d = *m_pDurations;
    if (cur.meanRR == 0) {
        cur.meanRR = b;
        cur.rrDeviation = b / 8;
    } else if (cur.beatCount > 3) {
        cur.meanRR += Sign(b - cur.meanRR);
        cur.rrDeviation += Sign(std::abs(b - cur.meanRR) - cur.rrDeviation);
    } else {
        cur.rrDeviation = (cur.rrDeviation + std::abs(b - cur.meanRR)) / 2;
        cur.meanRR = (cur.meanRR + b) / 2;
    }
    if (cur.sameShapeHistory & 0x8000)
        --cur.sameShapeCount;
    cur.sameShapeHistory = std::uint16_t(cur.sameShapeHistory << 1);
    if (same) {
        cur.sameShapeHistory |= 1;
        ++cur.sameShapeCount;
        if (!cur.trendSet) {
            cur.rrTrend = b;
            cur.trendSet = true;
        } else {
            const int step = std::clamp((b - cur.rrTrend) / 2, -d.ms100, d.ms100);
            cur.rrTrend += step;
            cur.trendDeviation = (std::abs(step) + cur.trendDeviation) / 2;
            cur.trendWindow = cur.trendDeviation < 3 ? std::min(2 * cur.trendDeviation + 4, 10) : 10;
        }
    } else {
        cur.rrTrend = 0;
        cur.trendDeviation = 0;
        cur.trendSet = false;
    }
    bool takesDominance = false;
    if (dominant) {
        const CBeatShape& dom = *dominant;
        if (cur.beatCount > dom.beatCount / 4) {
            const bool favoured = (dom.beatCount < 500 || cur.cls > 6) && cur.beatCount > dom.beatCount / 2;
            int score = (favoured ? 450 : 400) + cur.sameShapeCount - std::abs(d.ms850 - cur.meanRR) -
                        4 * std::abs(d.ms75 - cur.width);
            if (cur.trendSet)
                score -= std::abs(d.ms850 - cur.rrTrend);
            cur.dominance = score;
            cur.dominanceScored = true;
            // Only a shape whose own beats voted mostly a normal-like class takes the dominance (whose beats are
            // normal without scoring), and only from a dominant shape that was scored itself. In bigeminy the
            // normal shape's mean RR is the compensatory pause, far from 850 ms, and the ventricular shape won the
            // dominance (before its votes, or against a dominant shape still without a score): the classes of the
            // two shapes swapped.
            // A dominant shape that has had no beat for ten seconds while this one has more beats than it gives way
            // on the score alone: a first beat whose shape no later beat matched (the second beat looked premature
            // against the starting RR of 857 ms at 100 beats a minute) stayed dominant without a score, the real
            // normal shape was scored against a shape never measured, voted ventricular and so could not take over.
            const bool stale = beatTime - dom.lastTime > 10 * d.rate && cur.beatCount > dom.beatCount;
            takesDominance =
                !isDominant && score > dom.dominance && ((VotedNormalLike(cur) && dom.dominanceScored) || stale);
        }
    }
    if (cur.cls == kClassNormal && cur.beatCount > 15)
        cur.bornPremature = false;
    return takesDominance;
}

} // namespace Velt::Sordel

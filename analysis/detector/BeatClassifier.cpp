// The classification rules: the beat at entry 6 of the queue is scored by a fixed, ordered set of rules, one class
// is decided, the beat votes for it in its shape, and the running RR statistics follow.

#include "analysis/detector/BeatClassifier.h"

#include <algorithm>
#include <cstdlib>

namespace Velt::Sordel {

namespace {

constexpr int X = kClassArtefact, V = kClassVentricular, S = kClassSupraventricular, N = kClassNormal;

// The class with the highest score; among equal highest scores class 2 wins, otherwise the lowest class.
int HighestClass(const std::array<int, 16>& scores) {
    int best = 0;
    for (int c = 1; c < 16; ++c)
        if (scores[std::size_t(c)] > scores[std::size_t(best)])
            best = c;
    if (scores[X] == scores[std::size_t(best)])
        return X;
    return best;
}

int Sign(int v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

void SRunningRR::Add(InternalSamples rr) {
    const InternalSamples old = mean;
    eightMeans += rr - mean;
    mean = eightMeans / 8;
    deviation += Sign(std::abs(rr - old) - deviation);
}

void CBeatClassifier::Reset(const SDurations& durations, int leads) {
    m_pDurations = &durations;
    m_nLeads = leads;
    // The RR statistics start from 857 ms.
    const InternalSamples start = SDurations::Ms(857, durations.rate);
    m_RR.all.Start(start);
    m_RR.normal.Start(start);
    m_RuleWords = {0, 0, 0};
}

void CBeatClassifier::Classify(const CBeatQueue& queue, std::vector<CBeatShape>& shapes, int dominant,
                               InternalTime sampleCounter) {
    const SDurations& d = *m_pDurations;
    const SQueueEntry &q5 = queue[5], &q6 = queue[6], &q4 = queue[4];
    if (q5.noiseAfter)
        return; // a beat after noise casts no vote
    CBeatShape& cur = shapes[std::size_t(q6.shape)];
    const CBeatShape& prev = shapes[std::size_t(q5.shape)];
    const CBeatShape& dom = dominant >= 0 ? shapes[std::size_t(dominant)] : cur;
    const int RR = int(q6.time - q5.time);
    const bool hasNext = queue.count > 7 && !q6.noiseAfter;
    const int RRn = hasNext ? int(queue[7].time - q6.time) : 0;
    const int next = hasNext ? queue[7].shape : -1;
    const int next2 = hasNext && queue.count > 8 && !queue[7].noiseAfter ? queue[8].shape : -1;
    const int M = m_RR.all.mean, Dm = m_RR.all.deviation, Mn = m_RR.normal.mean, Dn = m_RR.normal.deviation;
    const std::uint16_t f = cur.featureFlags;
    auto has = [f](unsigned flag) { return (f & flag) != 0; };
    std::array<int, 16> sc{};
    auto& w = m_RuleWords;
    w = {0, 0, 0};
    auto bit = [&w](int word, int b) { w[std::size_t(word)] |= 1u << b; };
    auto isBit = [&w](int word, int b) { return (w[std::size_t(word)] & (1u << b)) != 0; };
    auto add = [&sc](int cls, int points) { sc[std::size_t(cls)] += points; };

    int Y = N;
    if (q6.shape == dominant) {
        Y = N; // the dominant shape's beats are normal without scoring
    } else {
        // Timing.
        const int e = M / 4 >= 2 * Dm ? std::max(d.ms42, 2 * Dm) : M / 4;
        const bool early = q5.time < q4.time + M - e;
        const std::int64_t h = q5.time + 3 * M / 2;
        const bool nearN = prev.cls == N && q6.time < h;
        std::int64_t latestNormal = -1;
        for (int k = 5; k >= 0; --k) {
            const int c = shapes[std::size_t(queue[k].shape)].cls;
            if (c == kClassPaced || c == 14 || c == N) {
                latestNormal = queue[k].time;
                break;
            }
        }
        const std::int64_t expected = latestNormal >= 0 ? latestNormal + Mn : -1;
        int fits = -1, fitsBeats = -1;
        bool lateNormal = false, laterBeat = false;
        for (int k = 7; k < queue.count && queue[k].time <= h; ++k) {
            laterBeat = true;
            const CBeatShape& s = shapes[std::size_t(queue[k].shape)];
            if (s.cls == kClassPaced || s.cls > 13) {
                const std::int64_t back = queue[k].time - s.meanRR;
                if (std::abs(back - q5.time) <= s.rrDeviation + d.ms42 && s.beatCount > fitsBeats) {
                    fits = queue[k].shape;
                    fitsBeats = s.beatCount;
                }
                if (expected >= 0 && std::abs(queue[k].time - expected) <= d.ms100)
                    lateNormal = true;
            }
        }
        // Main rules.
        if (early) {
        } else if (!laterBeat && sampleCounter >= h) {
            add(V, 6), add(S, 5), add(N, 6), bit(0, 0);
        } else if (fits >= 0) {
            if (has(0x200) && cur.beatCount < 8)
                add(X, 7), bit(0, 1), bit(0, 2);
            else
                add(X, 4), bit(0, 1);
        } else if (std::abs(RR - M) <= std::max(M / 8, d.ms42)) {
            add(V, 1), add(S, 1), add(N, 1), bit(0, 3);
        }
        if (lateNormal)
            add(X, 2), bit(0, 5);
        // Rhythm rules.
        const int c = Mn - Mn / 4;
        const bool prev4000 = (prev.featureFlags & 0x4000) != 0;
        if (next == q6.shape) {
            if (RR < c)
                add(V, 3), add(S, 3), bit(1, 0);
            else
                add(N, 3), bit(1, 0), bit(1, 2);
        } else if (next2 == q6.shape && has(0x4000)) {
            add(V, 3), add(S, 3), add(N, 3), bit(1, 3);
        } else if (RR < c && RRn > 0 && RRn < Mn && RR < d.ms350 && prev4000) {
            add(X, 3), bit(1, 4);
        } else if (RR < c && RRn > Mn) {
            add(V, 2), add(S, 2), bit(1, 1);
        } else if (RR < c && RRn > 0 && RRn <= c && fits < 0 && !prev4000 && next >= 0 &&
                   shapes[std::size_t(next)].cls == V) {
            add(V, 2), bit(1, 5);
        }
        // Morphology and rhythm rules.
        if (cur.beatCount > 2 && cur.rrDeviation < cur.meanRR / 8)
            add(X, -2), bit(1, 8);
        if (cur.sameShapeCount > 0 || next == q6.shape)
            add(X, -6), bit(1, 9);
        if (cur.sameShapeCount > 10) {
            if (RR < c || RR < d.ms400)
                add(V, 3), add(S, 3);
            else
                add(N, 3);
            bit(1, 10);
        }
        if (cur.width < d.ms42)
            add(X, 2), add(N, 1), bit(1, 11);
        if (cur.width > dom.width + (cur.beatCount > 8 ? 1 : 0)) {
            const int m = std::min(cur.width - dom.width, d.ms50);
            add(X, m), add(V, m), bit(1, 13);
            if (has(0x400))
                add(X, 2), add(V, 2), bit(1, 14);
        } else if (!has(0x400) || dom.cls == kClassPaced) {
            add(N, 3), add(S, 1), bit(1, 12);
        }
        if (cur.width > d.ms117 && dom.width < d.ms100)
            add(X, 2), add(V, 2), bit(1, 15);
        add(N, 1);
        const bool fast = cur.meanRR < Mn - Dn - d.ms40;
        const bool inverted = (has(0x400) || !has(0x8)) && dom.cls != kClassPaced;
        if (cur.meanRR < Mn - Dn - d.ms200) {
            add(X, 2), add(S, 2), add(V, 2), bit(1, 23);
            if (inverted)
                add(X, 2), add(V, 2), bit(1, 24);
        } else if (fast) {
            add(X, 1), add(V, 1), add(S, 1), bit(1, 25);
            if (inverted)
                add(X, 2), add(V, 2), bit(1, 26);
        } else {
            add(N, 2), bit(1, 27);
            if (cur.meanRR > Mn + Dn)
                add(N, 2), bit(1, 28);
            if (has(0x4))
                add(N, 2), bit(1, 29);
            if (has(0x4) && has(0x400))
                add(V, 1), bit(2, 30);
            if (!has(0x4))
                add(V, 1), bit(2, 29);
            if (cur.meanRR >= Mn + 2 * Dn)
                add(N, 1), bit(1, 30);
        }
        const bool narrowEarly = has(0x8) && !has(0x400) && RR < c && prev.cls >= kClassPaced;
        if (narrowEarly && RR < d.ms670)
            add(S, 4), bit(1, 31);
        else if (narrowEarly)
            add(N, 6), bit(2, 0);
        if (cur.bornPremature)
            add(N, -4), bit(2, 2);
        else if (!narrowEarly)
            sc[S] = 0, bit(2, 1);
        if (RR > d.ms670 || RR > c)
            add(S, -6), add(N, 2), add(V, 1), bit(2, 3);
        if (next == q6.shape && q5.shape == q6.shape && cur.rrTrend > d.ms600 && cur.trendDeviation < d.ms75)
            add(N, 2), bit(2, 4);
        if (has(0x80) && !(dom.featureFlags & 0x80)) {
            add(X, 1), add(V, 2), bit(2, 7);
            if (fast)
                add(V, 2), bit(2, 8);
            if (!has(0x40)) {
                add(N, -1), add(S, -1), bit(2, 9);
                if (fast)
                    add(N, -1), add(S, -1), bit(2, 10);
            }
        }
        if (has(0x10))
            add(X, 1), bit(2, 12);
        if (has(0x8)) {
            add(S, 2), add(N, 2), bit(2, 13);
        } else if (!has(0x4)) {
            add(S, -2), add(N, -2), bit(2, 14);
            if (cur.beatCount > 16)
                add(S, -2), add(N, -2), bit(2, 6);
        }
        if (has(0x400) && dom.cls != kClassPaced)
            add(X, 3), add(V, 4), bit(2, 15);
        if (has(0x2000))
            add(S, 2), add(N, 2), add(V, 1), bit(2, 16);
        // Further main rules.
        if (nearN && !has(0x800))
            add(X, 2), bit(0, 9);
        const int g = std::min(std::min(dom.width + 2, d.ms110) - (cur.beatCount < 9 ? 1 : 0) - cur.width, d.ms25);
        if (g > 0)
            add(V, -g), bit(0, 12);
        if (cur.signChangeCount == 0)
            add(N, -1), bit(0, 13);
        if (cur.beatCount < 8 && cur.signChangeCount > 4)
            bit(0, 15);
        // Wide beats.
        if (cur.width > d.ms100 && cur.meanRR <= std::min<std::int64_t>(d.ms400, 5 * (q5.time - q4.time) / 8)) {
            if (cur.width > d.ms250)
                add(N, -4), bit(0, 17);
            if (prev.cls == N && cur.onset + RR - prev.offset < d.ms200)
                add(X, 2), bit(0, 18);
            // Smaller than the beat before: a broader beat than the dominant one is so only when its QRS amplitude
            // is under half the beat's too (its detection peak is far smaller than its size).
            const SShapeLead &cl = cur.lead[std::size_t(cur.largestLead)],
                             &pl = prev.lead[std::size_t(prev.largestLead)];
            if (RR < d.ms300 && cl.detectionPeak < pl.detectionPeak / 2 &&
                !(cur.width > dom.width + 2 &&
                  2 * (cl.positiveAmplitude + cl.negativeAmplitude) >= pl.positiveAmplitude + pl.negativeAmplitude))
                add(X, 2), bit(0, 19);
            if (cur.energy < prev.energy / 2)
                add(X, 1), bit(0, 20);
            if (cur.energy < prev.energy / 4)
                add(X, 1), bit(0, 21);
            if (!has(0x20))
                add(V, 1), bit(0, 23);
            else
                add(X, 1), bit(0, 22);
            add(V, 1);
            int after = 0;
            for (int l = 0; l < m_nLeads; ++l)
                after += std::abs(cur.lead[std::size_t(l)].afterWaveValue);
            if (after < m_nLeads * 80)
                add(X, 1), bit(0, 24);
            else
                bit(0, 25);
            add(V, 1);
            if (has(0x100))
                add(X, 1), bit(0, 26);
            else
                bit(0, 27);
        }
        if (next >= 0 && RRn < d.ms300) {
            const int nextEnergy = shapes[std::size_t(next)].energy;
            if (cur.energy < nextEnergy / 2)
                add(X, 2), add(V, 1), bit(0, 28);
            if (cur.energy < nextEnergy / 4)
                add(X, 2), add(V, 1), bit(0, 29);
        }
        // New shapes.
        if (cur.beatCount < 3) {
            if (isBit(0, 2))
                add(X, 8);
            else if (isBit(0, 0) && isBit(2, 16))
                add(N, 7);
            else if (isBit(0, 0) && isBit(2, 15) && !isBit(2, 16) && !isBit(1, 27))
                add(V, 8);
            else if (isBit(0, 24))
                add(X, 7);
            else if (isBit(0, 9))
                add(X, 5);
            else if (isBit(0, 3))
                add(N, 6);
            if (cur.width > 24)
                add(V, -11), bit(2, 27);
            else if (cur.width > 20 || cur.width < 10)
                add(V, -4), bit(2, 27);
            if (cur.width < 8)
                add(V, -7);
            if (RR > Mn - Mn / 32 - Mn / 16)
                add(V, -8), bit(2, 26);
        }
        // Decision.
        Y = HighestClass(sc);
        bool decided = false, voteNow = false, toStep6 = false;
        if (Dn > Mn / 4) {
            Y = N; // irregular rhythm
        } else {
            if (Y == V) {
                if (cur.tid != kNoTid) {
                    std::array<int, 16> second{};
                    if (isBit(0, 17))
                        second[V] += 3;
                    if (isBit(2, 4) && !isBit(2, 14))
                        second[N] += 4, second[X] -= 3;
                    if (isBit(2, 29))
                        second[N] += 2;
                    for (int b : {23, 24, 25, 26})
                        if (isBit(1, b))
                            second[V] += 1;
                    if (isBit(0, 15))
                        second[N] += 1, second[X] += 1;
                    if (isBit(0, 19))
                        second[X] += 4;
                    if (isBit(0, 20))
                        second[X] += 2;
                    Y = HighestClass(second);
                    // The second count overturns a ventricular decision only on stronger evidence of an artefact:
                    // a tie (none at all either way included) leaves the beat ventricular. Wide, slow ventricular
                    // beats after narrow ones (bigeminy) have less than half of their slope energy, and with a tie
                    // going to artefact every such beat, and its whole shape, was written as an artefact.
                    if (Y == X && second[V] == second[X] && second[V] > 0)
                        Y = V;
                } else if (next < 0) {
                    voteNow = true; // a shape without a tid and no beat after it: ventricular as it stands
                } else {
                    const int nextClass = shapes[std::size_t(next)].cls;
                    if (nextClass > V && nextClass != S && RR + RRn < Mn + Mn / 4)
                        Y = X, bit(0, 30);
                    else if (prev.cls == V && nextClass == N && RR < d.ms367)
                        Y = X, bit(0, 31);
                    for (int l = 0; l < m_nLeads; ++l) {
                        const SShapeLead& sl = cur.lead[std::size_t(l)];
                        if (sl.extremaCount > 6) {
                            if (RR < c)
                                Y = X, bit(2, 20);
                            else
                                Y = N, bit(2, 21);
                            break;
                        }
                        if (sl.detectionLevel > 100) {
                            if (RR >= c)
                                Y = N, toStep6 = true;
                            else
                                bit(2, 22);
                            break;
                        }
                    }
                }
            }
            if (Y == X && !voteNow && !toStep6) {
                if (RR + RRn > 4 * Mn || 2 * (RR + RRn) > 3 * Mn) {
                    const int points = RR + RRn > 4 * Mn ? 8 : 6;
                    add(V, points), add(N, points);
                    if (RR < c)
                        add(V, 4);
                }
                add(V, -28);
                Y = HighestClass(sc);
            }
            decided = voteNow || (!toStep6 && Y < 13);
        }
        if (!decided && has(0x400))
            Y = V;
    }
    // A beat a pacemaker spike starts is paced, unless the rules took it for an artefact. The rules alone never give
    // the paced class, and paced beats (wide, without P waves) came out ventricular.
    if (q6.paced && Y >= 7)
        Y = kClassPaced;
    // Vote.
    ++cur.votes[std::size_t(Y)];
    if (cur.votes[std::size_t(Y)] > cur.votes[std::size_t(cur.cls)])
        cur.cls = Y;
    UpdateRRStatistics(queue, cur.cls, RR);
}

void CBeatClassifier::UpdateRRStatistics(const CBeatQueue& queue, int cls, InternalSamples rr) {
    if (queue[5].noiseAfter || rr >= 360)
        return;
    // An interval across a beat removed as an artefact that is half as long again as the mean spans two intervals of
    // the rhythm: the removed beat was a beat.
    const auto spansTwo = [&](const SRunningRR& r) { return queue[6].afterRemoved && 2 * rr > 3 * r.mean; };
    if ((cls == kClassPaced || cls > 12) && rr - m_RR.normal.mean < m_RR.normal.mean && !spansTwo(m_RR.normal))
        m_RR.normal.Add(rr);
    if (cls >= 7 && rr - m_RR.all.mean < m_RR.all.mean && !spansTwo(m_RR.all))
        m_RR.all.Add(rr);
}

} // namespace Velt::Sordel

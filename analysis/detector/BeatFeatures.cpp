// Measurement of a beat's features and its shape's rhythm statistics, on entry 6 of the beat queue.

#include "analysis/detector/BeatFeatures.h"

#include "analysis/detector/DetectorMedian.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace Velt::Sordel {

namespace {
int Sign(int value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Whether more of a shape's beats voted a normal-like class (normal, supraventricular, paced) than ventricular or
// artefact.
bool VotedNormalLike(const CBeatShape& shape) {
    const auto& votes = shape.votes;
    return votes[kClassNormal] + votes[kClassSupraventricular] + votes[kClassPaced] >
           votes[kClassVentricular] + votes[kClassArtefact];
}
} // namespace

void CBeatFeatures::Reset(const SDurations& durations, int leads) {
    m_pDurations = &durations;
    m_nLeads = leads;
}

void CBeatFeatures::Measure(CBeatShape& cur, const CBeatShape& dominant, const BeatWindows& windows,
                            const std::function<void()>& setPatterns) const {
    const SDurations& durations = *m_pDurations;
    const CBeatShape* dom = &dominant;
    const CAmplitudeScale scaled(dominant, m_nLeads);
    // The beat's windows, baseline removed.
    std::array<std::array<int, kShapeWindow>, kMaxDetectorLeads> level{};
    int valid = 0;
    for (int lead = 0; lead < m_nLeads; ++lead) {
        if (!cur.LeadValid(lead))
            continue;
        ++valid;
        const std::array<std::int16_t, kShapeWindow>& raw = windows[std::size_t(lead)];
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
        std::int64_t count = 0, sumPositions = 0, sumValues = 0, sumSquares = 0, sumProducts = 0;
        for (int i = 0; i < 12; ++i) {
            const std::int64_t position = byChange[std::size_t(i)].position, value = byChange[std::size_t(i)].value;
            ++count, sumPositions += position, sumValues += value, sumSquares += position * position,
                sumProducts += position * value;
        }
        const std::int64_t slopeTimesSpread = count * sumProducts - sumPositions * sumValues,
                           spread = count * sumSquares - sumPositions * sumPositions;
        const bool drifts = spread > 0 && std::abs(slopeTimesSpread) * durations.rate > 200 * spread;
        for (int i = 0; i < kShapeWindow; ++i) {
            // The line's height at sample i above its height at the calm samples' mean position.
            const int drift = drifts ? int(slopeTimesSpread * (count * i - sumPositions) / (count * spread)) : 0;
            level[std::size_t(lead)][std::size_t(i)] = raw[std::size_t(i)] - base - drift;
        }
    }
    if (valid == 0)
        return;
    // Composites over the valid leads: the summed magnitude of the samples, the summed slope of their 4-sample moving
    // average, and the slope energy (the slope's and the bend's magnitudes).
    std::array<int, 105> magnitude{};
    std::array<int, 90> slope{};
    std::array<int, 60> slopeEnergy{};
    for (int lead = 0; lead < m_nLeads; ++lead) {
        if (!cur.LeadValid(lead))
            continue;
        const auto& samples = level[std::size_t(lead)];
        for (int k = 0; k < 105; ++k)
            magnitude[std::size_t(k)] += std::abs(samples[std::size_t(10 + k)]);
        std::array<int, 118> average{}, rise{}, bend{};
        for (int i = 0; i <= 117; ++i) {
            const int sum = samples[std::size_t(9 + i)] + samples[std::size_t(10 + i)] + samples[std::size_t(11 + i)] +
                            samples[std::size_t(12 + i)];
            average[std::size_t(i)] = sum >= 0 ? sum / 4 : -((-sum + 3) / 4);
        }
        for (int i = 2; i <= 117; ++i)
            rise[std::size_t(i)] = average[std::size_t(i)] - average[std::size_t(i - 2)];
        for (int i = 4; i <= 117; ++i)
            bend[std::size_t(i)] = rise[std::size_t(i)] - rise[std::size_t(i - 2)];
        for (int k = 0; k < 90; ++k)
            slope[std::size_t(k)] += rise[std::size_t(15 + k)];
        for (int k = 0; k < 60; ++k)
            slopeEnergy[std::size_t(k)] += std::abs(rise[std::size_t(15 + k)]) + std::abs(bend[std::size_t(15 + k)]);
    }
    auto sumAbsSlope = [&slope](int from, int to) {
        int sum = 0;
        for (int k = std::max(from, 0); k <= std::min(to, 89); ++k)
            sum += std::abs(slope[std::size_t(k)]);
        return sum;
    };
    auto energyAt = [&slopeEnergy](int k) { return slopeEnergy[std::size_t(k)]; };
    if (cur.beatCount < 256) {
        setPatterns();
        // Offset: where the slope energy after its peak falls back near its level after the QRS.
        const int peakAt =
            int(std::max_element(slopeEnergy.begin() + 15, slopeEnergy.begin() + 45) - slopeEnergy.begin());
        const int tailMin = *std::min_element(slopeEnergy.begin() + 45, slopeEnergy.end());
        const int offsetLevel = tailMin + std::min(energyAt(peakAt) - tailMin, valid * 125) / 8;
        const int start = std::max(peakAt, 31);
        for (int at = start; at < 59; ++at) {
            if (energyAt(at) <= offsetLevel &&
                (at > 44 || energyAt(at) + energyAt(at + 1) + energyAt(at + 2) + energyAt(at + 3) <= 4 * offsetLevel)) {
                cur.offset = at + 12;
                break;
            }
        }
        cur.energy = energyAt(start) / 16;
        if (cur.cls != kClassNormal)
            for (int k = 0; k <= 44; ++k)
                slopeEnergy[std::size_t(k)] += magnitude[std::size_t(9 + k)];
        // Onset: where the slope energy before its peak falls to near its level before the QRS.
        const int onsetPeak =
            int(std::max_element(slopeEnergy.begin() + 15, slopeEnergy.begin() + start + 1) - slopeEnergy.begin());
        const int headMin = *std::min_element(slopeEnergy.begin(), slopeEnergy.begin() + 15);
        const int onsetLevel = headMin + std::min(energyAt(onsetPeak) - headMin, valid * 125) / 8;
        for (int at = std::min(29, onsetPeak); at >= 2; --at) {
            if (energyAt(at) <= onsetLevel &&
                (at <= 14 || energyAt(at) + energyAt(at - 1) + energyAt(at - 2) + energyAt(at - 3) <= 4 * onsetLevel)) {
                cur.onset = at + 16;
                break;
            }
        }
        cur.onset = std::min(cur.onset, cur.offset);
        cur.width = cur.offset - cur.onset;
        cur.featureFlags = kStartFeatures;
        int halfMagnitude = 0;
        for (int k = 30; k <= 59; ++k)
            halfMagnitude += magnitude[std::size_t(k)];
        if (sumAbsSlope(15, 44) > halfMagnitude / 2)
            cur.Clear(kFeatureSmooth);
        cur.signChangeCount = 0;
        for (int k = cur.onset - 14 + 1; k <= cur.onset - 14 + cur.width - 2 && k < 90; ++k)
            if (k >= 1 && Sign(slope[std::size_t(k)]) * Sign(slope[std::size_t(k - 1)]) < 0)
                ++cur.signChangeCount;
        for (int lead = 0; lead < m_nLeads; ++lead) {
            if (!cur.LeadValid(lead) || !dom->LeadValid(lead))
                continue;
            const SShapeLead &beatLead = cur.lead[std::size_t(lead)], &domLead = dom->lead[std::size_t(lead)];
            const int same = std::popcount(unsigned(beatLead.rising & domLead.rising)) +
                             std::popcount(unsigned(beatLead.falling & domLead.falling));
            const int differ = std::popcount(unsigned(beatLead.rising ^ domLead.rising)) +
                               std::popcount(unsigned(beatLead.falling ^ domLead.falling));
            if (same > differ)
                cur.Set(kFeatureSlopesLikeDominant);
        }
        int largest = 0;
        for (int lead = 0; lead < m_nLeads; ++lead)
            if (cur.lead[std::size_t(lead)].detectionPeak > cur.lead[std::size_t(largest)].detectionPeak)
                largest = lead;
        cur.largestLead = largest;
        const int afterWave = cur.afterWavePosition;
        if (afterWave > cur.offset + 15 &&
            sumAbsSlope(afterWave - 23, afterWave - 20) > sumAbsSlope(cur.offset - 11, cur.offset - 8) + 4 * valid)
            cur.Set(kFeatureLargeAfterWave);
    }
    // After-wave position: the largest magnitude after the QRS, within the RR window.
    int searched = std::min(cur.upperRRWindow / 8, 105) - cur.offset - 4;
    searched = std::max(searched, 1);
    if (cur.cls == kClassNormal)
        searched = std::max(searched, durations.ms300);
    searched = std::min(searched, 101 - cur.offset);
    searched = std::max(searched, 1);
    int largestAt = 0;
    for (int i = 1; i < searched && cur.offset + 4 + i < 105; ++i)
        if (magnitude[std::size_t(cur.offset + 4 + i)] > magnitude[std::size_t(cur.offset + 4 + largestAt)])
            largestAt = i;
    cur.afterWavePosition = cur.offset + 10 + largestAt;
    cur.afterWaveEnd = cur.afterWavePosition + durations.ms100 - cur.onset;
    // Per lead, against the dominant shape.
    if (cur.width - dom->width > 2 || cur.width - dom->width < -3)
        cur.Clear(kFeatureLikeDominant);
    int expectedSum = 0, differenceSum = 0;
    for (int lead = 0; lead < m_nLeads; ++lead) {
        if (!cur.LeadValid(lead))
            continue;
        const auto& samples = level[std::size_t(lead)];
        SShapeLead& beatLead = cur.lead[std::size_t(lead)];
        int highest = -32768, lowest = 32767;
        for (int i = 10 + cur.onset; i <= 10 + cur.onset + cur.width - 1 && i < kShapeWindow; ++i) {
            highest = std::max(highest, samples[std::size_t(i)]);
            lowest = std::min(lowest, samples[std::size_t(i)]);
        }
        if (highest == -32768)
            highest = lowest = 0;
        beatLead.positiveAmplitude = highest;
        beatLead.negativeAmplitude = -lowest;
        const int afterWaveAt = std::clamp(10 + cur.afterWavePosition, 0, kShapeWindow - 1);
        beatLead.afterWaveValue = samples[std::size_t(afterWaveAt)];
        if (cur.afterWavePosition < durations.ms300 + 45 && std::abs(beatLead.afterWaveValue) > scaled(50))
            cur.Set(kFeatureEarlyLargeAfterWave);
        const int hysteresis = scaled(10);
        int extrema = 0, direction = 0, extreme = samples[31];
        for (int i = 32; i <= 78; ++i) {
            const int sample = samples[std::size_t(i)];
            if (direction >= 0 && sample > extreme) {
                extreme = sample;
                direction = 1;
            } else if (direction <= 0 && sample < extreme) {
                extreme = sample;
                direction = -1;
            } else if (std::abs(sample - extreme) > hysteresis) {
                ++extrema;
                direction = -direction;
                extreme = sample;
            }
        }
        beatLead.extremaCount = extrema;
        const Units10uV positive = beatLead.positiveAmplitude, negative = beatLead.negativeAmplitude;
        if (positive > scaled(20) && negative > scaled(20))
            cur.Clear(kFeatureNoBiphasicLead);
        if (positive + negative <= scaled(30))
            cur.Set(kFeatureSmallLead);
        else
            cur.Clear(kFeatureNoTallLead);
        if (!dom->LeadValid(lead))
            continue;
        const SShapeLead& domLead = dom->lead[std::size_t(lead)];
        const Units10uV domPositive = domLead.positiveAmplitude, domNegative = domLead.negativeAmplitude;
        if (positive + negative > scaled(50) && domPositive + domNegative > scaled(50) &&
            ((positive > 2 * negative && domNegative > 2 * domPositive) ||
             (negative > 2 * positive && domPositive > 2 * domNegative)))
            cur.Set(kFeatureInverted);
        const int largeAbove = std::max(beatLead.detectionLevel + domLead.detectionPeak / 4, scaled(20));
        // A beat broader than the dominant one has a far smaller detection peak than its size: it is as large when
        // its QRS amplitude reaches half the dominant's. (A broad ventricular beat in a lead where it is a smooth
        // wave was taken for a small wave near a normal beat, an artefact.)
        if (beatLead.detectionPeak > largeAbove ||
            (cur.width > dom->width + 2 && 2 * (positive + negative) >= domPositive + domNegative))
            cur.Set(kFeatureLargeForDetection);
        // Near the dominant's amplitudes: within half of them, which scales with the signal, and never closer than
        // 0.3 mV, the room beat-to-beat change and noise take on a small lead. (Scaled down with a small QRS, that room
        // made noisy normal beats unlike the dominant shape, and ventricular.) The room grows with a large QRS as the
        // signal's noise does: fixed, it halved with a doubled gain, and noisy normal beats at twice the amplitude
        // were unlike the dominant shape where the same beats at 1x were not.
        const int nearFloor = std::max(30, scaled(30));
        if (std::abs(positive - domPositive) <= std::max(std::abs(domPositive) / 2, nearFloor) &&
            std::abs(negative - domNegative) <= std::max(std::abs(domNegative) / 2, nearFloor))
            cur.Set(kFeatureAmplitudesNearDominant);
        else
            cur.Clear(kFeatureLikeDominant);
        expectedSum += std::abs(domLead.afterWaveValue);
        differenceSum += std::abs(domLead.afterWaveValue - beatLead.afterWaveValue);
    }
    if (differenceSum > expectedSum + scaled(20))
        cur.Set(kFeatureAfterWaveUnlikeDominant);
}

bool CBeatFeatures::UpdateRhythm(CBeatShape& cur, bool sameAsPrevious, InternalSamples interval,
                                 const CBeatShape* dominant, bool isDominant, InternalTime beatTime) const {
    const SDurations& durations = *m_pDurations;
    if (cur.meanRR == 0) {
        cur.meanRR = interval;
        cur.rrDeviation = interval / 8;
    } else if (cur.beatCount > 3) {
        cur.meanRR += Sign(interval - cur.meanRR);
        cur.rrDeviation += Sign(std::abs(interval - cur.meanRR) - cur.rrDeviation);
    } else {
        cur.rrDeviation = (cur.rrDeviation + std::abs(interval - cur.meanRR)) / 2;
        cur.meanRR = (cur.meanRR + interval) / 2;
    }
    if (cur.sameShapeHistory & 0x8000) // the oldest beat of the history leaves it
        --cur.sameShapeCount;
    cur.sameShapeHistory = std::uint16_t(cur.sameShapeHistory << 1);
    if (sameAsPrevious) {
        cur.sameShapeHistory |= 1;
        ++cur.sameShapeCount;
        if (!cur.trendSet) {
            cur.rrTrend = interval;
            cur.trendSet = true;
        } else {
            const int step = std::clamp((interval - cur.rrTrend) / 2, -durations.ms100, durations.ms100);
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
            const bool favoured =
                (dom.beatCount < 500 || cur.cls >= kClassVentricularEscape) && cur.beatCount > dom.beatCount / 2;
            int score = (favoured ? 450 : 400) + cur.sameShapeCount - std::abs(durations.ms850 - cur.meanRR) -
                        4 * std::abs(durations.ms75 - cur.width);
            if (cur.trendSet)
                score -= std::abs(durations.ms850 - cur.rrTrend);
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
            const bool stale = beatTime - dom.lastTime > 10 * durations.rate && cur.beatCount > dom.beatCount;
            takesDominance =
                !isDominant && score > dom.dominance && ((VotedNormalLike(cur) && dom.dominanceScored) || stale);
        }
    }
    if (cur.cls == kClassNormal && cur.beatCount > 15)
        cur.bornPremature = false;
    return takesDominance;
}

} // namespace Velt::Sordel

#include "analysis/detector/BeatDetectionState.h"

#include "analysis/detector/BeatDetectorLogger.h"
#include "analysis/detector/DetectorLanes.h"
#include "analysis/detector/DetectorMedian.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Velt::Sordel {

namespace {

constexpr int kInfo = 5;

// The lead's largest 8-sample swing (detector units) above which the candidate floor grows with it, and below which
// it falls with it.
constexpr Units10uV kFloorFollowsFrom = 150;
constexpr Units10uV kFloorFallsBelow = 80;

// The eight-slot vectors below pass by value only between functions inlined into one another in this file (never
// through a call), so the compiler's note that their calling convention depends on AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight samples side by side.
typedef std::int16_t VSamples __attribute__((vector_size(16)));

// Slots side by side: eight with AVX2, four (one register) with the baseline instructions.
using VSlots8 = VInts8;
using VSlots4 = VInts4;
constexpr int kSlotLanes = 8; // slots per byte of pass bits, and the rows' multiple

// The rows of one lead: a window as its lower end and width (a value v lies in it when unsigned(v - lower) <= width;
// a window whose upper end lies below its lower one has lower end INT_MAX and width 0, which no difference of
// samples meets), both moved by 2^31 so that a signed comparison decides it (v - lower' <= width' as int, with
// lower' = lower + 2^31 and width' = width - 2^31, wrapping), the shape's slope patterns (the rising one in the upper
// 16 bits, the falling one in the lower), their tolerance, -1 where the lead is valid in the shape, and the set bits of
// the patterns.
enum EMatchRow {
    kPositiveLower,
    kPositiveWidth,
    kNegativeLower,
    kNegativeWidth,
    kPatterns,
    kTolerance,
    kValid,
    kPatternBits
};
constexpr int kMatchRows = 8;

// Where the rows of a lead's block of eight slots lie: the kMatchRows rows one after the other, eight values each.
constexpr std::size_t MatchRowsAt(int lead, std::size_t blocks, std::size_t slot) {
    return ((std::size_t(lead) * blocks + slot / kSlotLanes) * kMatchRows) * kSlotLanes + slot % kSlotLanes;
}

template <typename VS> VELT_LANE_KERNEL VS Load(const int* at) {
    VS v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Whether every lane is all ones (a comparison's true).
VELT_LANE_KERNEL bool AllSet(VInts4 v) {
    typedef long long VWide __attribute__((vector_size(16)));
    const VWide w = VWide(v);
    return (w[0] & w[1]) == -1;
}
VELT_LANE_KERNEL bool AllSet(VInts8 v) {
    typedef long long VWide __attribute__((vector_size(32)));
    const VWide w = VWide(v);
    return (w[0] & w[1] & w[2] & w[3]) == -1;
}

// The set bits of each lane.
template <typename VS, typename VU> VELT_LANE_KERNEL VS CountBits(VU v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    // The four bytes' sum: in the top byte of a product with AVX2, which multiplies in one instruction.
    if constexpr (sizeof(VU) == 32)
        return VS((v * 0x01010101u) >> 24);
    v += v >> 8;
    v += v >> 16;
    return VS(v & 0x3Fu);
}

// Every lane of mn and mx becomes the smallest and the largest of the eight: each lane meets its partners k ^ 4,
// k ^ 2 and k ^ 1.
VELT_LANE_KERNEL void FoldExtremes(VSamples& mn, VSamples& mx) {
    const auto meet = [&mn, &mx](VSamples otherMin, VSamples otherMax) {
        mn = mn < otherMin ? mn : otherMin;
        mx = mx > otherMax ? mx : otherMax;
    };
    meet(__builtin_shufflevector(mn, mn, 4, 5, 6, 7, 0, 1, 2, 3),
         __builtin_shufflevector(mx, mx, 4, 5, 6, 7, 0, 1, 2, 3));
    meet(__builtin_shufflevector(mn, mn, 2, 3, 0, 1, 6, 7, 4, 5),
         __builtin_shufflevector(mx, mx, 2, 3, 0, 1, 6, 7, 4, 5));
    meet(__builtin_shufflevector(mn, mn, 1, 0, 3, 2, 5, 4, 7, 6),
         __builtin_shufflevector(mx, mx, 1, 0, 3, 2, 5, 4, 7, 6));
}

// Each lane plus its partners k ^ 4 (of eight lanes), k ^ 2 and k ^ 1: every lane, the first among them, ends as the
// sum of all.
VELT_LANE_KERNEL VInts4 FoldLanes(VInts4 v) {
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1);
    return v + __builtin_shufflevector(v, v, 1, 0, 3, 2);
}
VELT_LANE_KERNEL VInts8 FoldLanes(VInts8 v) {
    v += __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    return v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}

// The leads' part of the matching for the slots of `blocks` blocks of eight, as the lead-by-lead comparison gives
// it: a lead that is noisy now or invalid in the shape is left out; any other lead rejects the shape when the
// candidate's largest (hi) or smallest (lo) value lies outside its window or when its slope-pattern distance fails
// (SlopePatternDistance), and adds w - distance + 16 to the score otherwise. A shape with no lead compared is
// rejected too. Bit `slot % 8` of passes[slot / 8] is set where the shape passes; score[slot] becomes the score (of
// the slots that pass: a block's further leads are left out once each of its slots has failed on some lead).
template <typename VS, typename VU>
VELT_LANE_KERNEL void CompareLeads(const int* rows, std::size_t slotBlocks, int blocks, int leads, const int* hi,
                                   const int* lo, const std::uint16_t* rising, const std::uint16_t* falling,
                                   unsigned noisy, int w, std::uint8_t* passes, int* score) {
    constexpr int n = int(sizeof(VS) / sizeof(int));
    // Lane k's bit.
    VS laneBit{};
    for (int k = 0; k < n; ++k)
        laneBit[k] = 1 << k;
    // The leads compared (those not noisy now), their values side by side once for all slots.
    struct SLead {
        const int* rows;
        VU hi, lo, patterns; // the rising pattern in the upper 16 bits, the falling one in the lower
        VS bits;             // of the patterns
    };
    std::array<SLead, kMaxDetectorLeads> compared;
    int count = 0;
    for (int l = 0; l < leads; ++l)
        if (!(noisy & (1u << l))) {
            const unsigned patterns = (unsigned(rising[l]) << 16) | falling[l];
            compared[std::size_t(count++)] = {rows + MatchRowsAt(l, slotBlocks, 0), VU{} + unsigned(hi[l]),
                                              VU{} + unsigned(lo[l]), VU{} + patterns,
                                              VS{} + __builtin_popcount(patterns)};
        }
    for (int at = 0; at < blocks * kSlotLanes; at += n) {
        VS failed{}, sum{}, any{};
        const std::size_t block = MatchRowsAt(0, 0, std::size_t(at));
        for (int k = 0; k < count; ++k) {
            // Once every slot of the block has failed on some lead, the further leads change nothing that is read.
            if (k > 0 && AllSet(failed))
                break;
            const SLead& c = compared[std::size_t(k)];
            const int* r = c.rows + block;
            auto row = [&](int which) { return Load<VS>(r + std::size_t(which) * kSlotLanes); };
            const VS valid = row(kValid);
            const VS outside = (VS(c.hi - VU(row(kPositiveLower))) > row(kPositiveWidth)) |
                               (VS(c.lo - VU(row(kNegativeLower))) > row(kNegativeWidth));
            // The patterns that differ, with no pair of neighbours across the two; the distance is their set bits:
            // |a ^ b| = |a| + |b| - 2 |a & b|.
            const VU shape = VU(row(kPatterns)), x = c.patterns ^ shape;
            const VS adjacent = VS((x & (x >> 1) & 0xFFFF7FFFu) != 0u);
            const VS shared = CountBits<VS>(c.patterns & shape);
            const VS d = c.bits + row(kPatternBits) - shared - shared;
            const VS bad = outside | adjacent | (d > row(kTolerance)) | (d > shared);
            failed |= valid & bad;
            sum += valid & (w - d + 16);
            any |= valid;
        }
        // One bit per slot (distinct bits: their sum is their union), folded into the first lane.
        const VS bits = FoldLanes(~failed & any & laneBit);
        const int shift = at % kSlotLanes;
        passes[at / kSlotLanes] = std::uint8_t((shift == 0 ? 0 : passes[at / kSlotLanes]) | (bits[0] << shift));
        std::memcpy(score + at, &sum, sizeof(VS));
    }
}

void CompareLeadsBaseline(const int* rows, std::size_t slotBlocks, int blocks, int leads, const int* hi, const int* lo,
                          const std::uint16_t* rising, const std::uint16_t* falling, unsigned noisy, int w,
                          std::uint8_t* passes, int* score) {
    CompareLeads<VSlots4, VUnsigned4>(rows, slotBlocks, blocks, leads, hi, lo, rising, falling, noisy, w, passes,
                                      score);
}

VELT_WIDE_FUNCTION void CompareLeadsWide(const int* rows, std::size_t slotBlocks, int blocks, int leads, const int* hi,
                                         const int* lo, const std::uint16_t* rising, const std::uint16_t* falling,
                                         unsigned noisy, int w, std::uint8_t* passes, int* score) {
    CompareLeads<VSlots8, VUnsigned8>(rows, slotBlocks, blocks, leads, hi, lo, rising, falling, noisy, w, passes,
                                      score);
}

} // namespace

void CBeatDetectionState::Reset(const SBeatDetectorSettings& settings, int leads, SamplesPerSecond rate,
                                InternalSamples skip, CEventStore* events, BeatDetectorLogger* log) {
    m_pSettings = &settings;
    m_pEvents = events;
    m_pLog = log;
    m_nLeads = std::clamp(leads, 1, kMaxDetectorLeads);
    m_nInternalRate = rate;
    m_bTorviTest = settings.DoTorviTest != 0;
    m_bPaceDetection = settings.DoPaceDetection != 0;
    m_bAdaptiveNoiseThresholds = settings.GetAdaptiveNoiseThresholds();
    m_nSamplesToSkip = skip;
    m_bPrimed = false;
    m_nPaceSpikes = 0;
    m_nPaceSpikeLevel = 100;
    m_nLastPaceSpike = 0;
    m_Durations = SDurations(rate);
    m_nSlopeCap = 50000 / rate / 10;
    m_nSlopeBase = 10000 / rate / 10;
    m_nPeakFloor = 2880 / rate;
    m_bInNoise = m_bAnyLeadQrsLike = m_bNoiseSeen = m_bFlushing = false;
    m_nNoiseStart = m_nLastNoisy = 0;
    m_nSampleCounter = 45;
    m_nCandidatesWithoutActivity = 0;
    m_nNewShapeClass = kClassNormal;
    m_nDrainCountdown = m_Durations.twoSeconds;
    m_nWritePosition = kLookAhead;
    m_nLastBeatTime = m_nDominantMatchFrom = m_nExpectedNormalFrom = 0;
    m_nOneSidedUntil = 0;
    m_BaselineBefore = {};
    m_Queue.Clear();
    m_nBeatsEntered = m_nBeatsCounted = 0;
    m_BeatsIfArtefact.clear();
    m_BeatsInNoise.clear();
    m_nNoisySincePeak = kNotFollowing;
    m_nNoisyPeak = m_nNoisyLead = 0;
    m_nLastBeatInNoise = 0;
    m_Shapes.assign(std::size_t(std::max(settings.CorrTemplateCnt, 1)), CBeatShape{});
    // Every lead of every slot invalid until a shape enters it.
    m_nMatchSlots = (m_Shapes.size() + kSlotLanes - 1) / kSlotLanes * kSlotLanes;
    m_MatchRows.assign(kMatchRows * std::size_t(m_nLeads) * m_nMatchSlots, 0);
    m_LeadsPass.assign(m_nMatchSlots / kSlotLanes, 0);
    m_MatchableBits.assign(m_nMatchSlots / kSlotLanes, 0);
    m_nMatchableBlocks = 0;
    m_LeadsScore.assign(m_nMatchSlots, 0);
    m_bWideMatching = WideInstructionsAvailable();
    m_nDominant = m_nPrevious = -1;
    m_nJoiningRuns = 0;
    const int mask = settings.GetNoiseDetectorMask();
    m_Channels.clear();
    m_NoiseLanes.Restart(); // the rings are made again
    for (int l = 0; l < m_nLeads; ++l) {
        auto c = std::make_unique<CChannelState>();
        c->readyFrom = skip + 94;
        for (int d = 0; d < 6; ++d)
            c->noiseDetectors[std::size_t(d)] =
                MakeNoiseDetector(d, mask, c->noiseRing.data(), rate, c->amplitudeThreshold, c->slopeEnergyThreshold,
                                  settings.GetDiff2Mode());
        m_Channels.push_back(std::move(c));
    }
    m_Features.Reset(m_Durations, m_nLeads);
    m_Classifier.Reset(m_Durations, m_nLeads);
    m_nSamplesSincePeak = 100;
    ClearCandidate();
}

void CBeatDetectionState::ReleaseDetectionTables(bool keepWaves) {
    std::vector<CBeatShape>().swap(m_Shapes);
    std::vector<int>().swap(m_MatchRows);
    std::vector<std::uint8_t>().swap(m_LeadsPass);
    std::vector<std::uint8_t>().swap(m_MatchableBits);
    std::vector<int>().swap(m_LeadsScore);
    m_nMatchSlots = 0;
    m_nMatchableBlocks = 0;
    std::vector<std::unique_ptr<CChannelState>>().swap(m_Channels);
    m_NoiseLanes.Release();
    if (!keepWaves)
        m_Tids.ReleaseWaves();
    m_bPrimed = false;
}

void CBeatDetectionState::SetSlopeThresholds(int lead, Units10uV rising, Units10uV falling) {
    CChannelState& c = *m_Channels[std::size_t(lead)];
    c.upperSlopeThreshold = std::min(m_nSlopeBase + rising / 4, m_nSlopeCap);
    c.lowerSlopeThreshold = std::max(falling / 4 - m_nSlopeBase, -m_nSlopeCap);
}

void CBeatDetectionState::Prime(const std::function<std::int16_t(int lead, int index)>& sample) {
    for (int l = 0; l < m_nLeads; ++l) {
        CChannelState& c = *m_Channels[std::size_t(l)];
        const std::int16_t first = sample(l, 0);
        std::fill(c.ring.begin(), c.ring.end(), first);
        std::fill(c.noiseRing.begin(), c.noiseRing.end(), first);
        for (int i = 0; i < kLookAhead; ++i)
            c.Write(i, sample(l, i));
        // The lead's scale from its look-ahead, until its first stretch of 1024 samples has been seen.
        c.recentSwings.fill(LargestSwing(c, kLookAhead - 8));
        ScaleNoiseThresholds(c);
        // The start values of the beat-following thresholds, too, from the lead's scale where it is large: with the
        // fixed ones a large lead with some noise on it was noisy from its first second, found no beats to learn
        // its own values from, and stayed noisy.
        const Units10uV swing = c.recentSwings[0];
        c.amplitudeThreshold = std::max(c.amplitudeThreshold, swing * 3 / 4);
        c.slopeEnergyThreshold = std::max(c.slopeEnergyThreshold, swing);
        c.noiseDetectors[3]->SetThreshold(c.amplitudeThreshold);
        c.noiseDetectors[4]->SetThreshold(c.amplitudeThreshold);
        c.noiseDetectors[5]->SetThreshold(c.slopeEnergyThreshold);
        for (auto& d : c.noiseDetectors)
            for (int s = 0; s < d->GetWindow(); ++s)
                c.noiseHold = std::max(c.noiseHold, d->Step());
        c.noisy = c.noiseHold > 0;
    }
    // Start alignment: the leads' detection does not count before the first complete QRS.
    StartAlignment();
    m_bPrimed = true;
}

void CBeatDetectionState::ClearCandidate() {
    m_nCandidatePeak = CandidateFloor();
    m_nMatchedShape = -1;
    m_nBestMatchScore = 0;
    m_nSamplesSincePeak = 100;
    for (auto& c : m_Channels)
        c->detectionPeak = 0;
}

// The size of the second difference x(41) + x(49) - 2 x(45) and the slope x(41) - x(45) of `count` samples in a
// row, whose tap 0 is at at[0], at[1], ...: a loop without a branch, which the compiler runs side by side.
VELT_LANE_KERNEL void DetectionInputs(const std::int16_t* __restrict at, int count, int* __restrict d2,
                                      int* __restrict slope) {
    for (int i = 0; i < count; ++i) {
        const int x41 = at[i - 41], x45 = at[i - 45], x49 = at[i - 49];
        d2[i] = std::abs(x41 + x49 - 2 * x45);
        slope[i] = x41 - x45;
    }
}

void DetectionInputsBaseline(const std::int16_t* at, int count, int* d2, int* slope) {
    DetectionInputs(at, count, d2, slope);
}

VELT_WIDE_FUNCTION void DetectionInputsWide(const std::int16_t* at, int count, int* d2, int* slope) {
    DetectionInputs(at, count, d2, slope);
}

void CBeatDetectionState::PrepareDetectionInputs(int count) {
    // Tap 0 of the block's samples: they follow each other in the ring's copy of itself, where the write position
    // wraps within the block.
    const int tap0 = m_nWritePosition - kLookAhead + kDetectorRingSize;
    for (auto& cp : m_Channels) {
        CChannelState& c = *cp;
        (m_bWideMatching ? DetectionInputsWide : DetectionInputsBaseline)(
            c.ring.data() + tap0, count, c.blockSecondDifferences.data(), c.blockSlopes.data());
    }
}

template <bool PaceDetection>
VELT_LANE_KERNEL bool CBeatDetectionState::DetectionFunction(CChannelState& c, [[maybe_unused]] int index) {
    // Tap k of a lead: the sample k positions before the one kLookAhead behind the write position, r[-k] from the
    // ring's copy of itself.
    const int tap0 = m_nWritePosition - kLookAhead + kDetectorRingSize;
    {
        const std::int16_t* r = c.ring.data() + tap0;
        const int x41 = r[-41];
        c.recentSamples[TapRingIndex()] = std::int16_t(x41);
        c.risingSlopes = std::uint16_t(c.risingSlopes << 1);
        c.fallingSlopes = std::uint16_t(c.fallingSlopes << 1);
        int d2 = 0, slope = 0;
        if constexpr (!PaceDetection) {
            d2 = c.blockSecondDifferences[std::size_t(index)];
            slope = c.blockSlopes[std::size_t(index)];
        } else {
            const int x45 = r[-45], x49 = r[-49];
            d2 = x41 + x49 - 2 * x45;
            slope = x41 - x45;
            c.paceSpikeHistory = std::uint16_t(c.paceSpikeHistory << 1);
            // The pace value of 4 samples earlier, overwritten below.
            const int p4 = c.recentPaceValues[PaceRingIndex()];
            if ((c.paceSpikeHistory & 0x10) && d2 != 0 && p4 != 0) {
                const int a = std::abs(d2), b = std::abs(p4);
                if (a * 5 < b * 6 && b * 5 < a * 6) {
                    d2 = 0;
                    c.risingSlopes &= std::uint16_t(~0x10u);
                    c.fallingSlopes &= std::uint16_t(~0x10u);
                }
            }
            const int x39 = r[-39], x43 = r[-43];
            const int p = x39 - 2 * x41 + x43;
            c.recentPaceValues[PaceRingIndex()] = p;
            const int s1 = x39 - x41, s2 = x41 - x43;
            if ((s1 > 0) != (s2 > 0) && s1 != 0 && s2 != 0 && std::abs(p) > m_nPaceSpikeLevel) {
                const int a = std::abs(s1), b = std::abs(s2);
                // A pacemaker spike is one sample wide at the internal rate: its neighbours are as far from it as
                // the samples two away. The peak of a narrow QRS complex passes the test over two samples as well
                // (at 90 to 128 samples per second its R wave lasts a few samples), and taking it for a spike
                // took its detection value and a slope away from every such beat. The slopes on either side need
                // only lie within a factor 2 of each other, not 1.2: the spike sits where the wide QRS it starts
                // sets off, and the baseline beside it is seldom flat (of a 200 Hz recording the detector keeps every
                // second sample, and of half the spikes only their smaller, second sample).
                const int q = std::abs(r[-40] - 2 * x41 + r[-42]), pp = std::abs(p);
                if (a < b * 2 && b < a * 2 && q * 5 < pp * 6 && pp * 5 < q * 6) {
                    c.paceSpikeHistory |= 1;
                    ++m_nPaceSpikes;
                    m_nLastPaceSpike = m_nSampleCounter - kPaceSpikeDelay;
                }
            }
        }
        if (slope > c.upperSlopeThreshold)
            c.risingSlopes |= 1;
        else if (slope < c.lowerSlopeThreshold)
            c.fallingSlopes |= 1;
        c.qrsLike = c.risingSlopes && c.fallingSlopes && !c.noisy;
        // The level never falls below 0 (it starts there and falls only while above it): an eighth of it is a shift.
        const int v = (PaceDetection ? std::abs(d2) : d2) - (c.detectionLevel >> 3);
        if (v >= 0)
            c.detectionLevel += 5;
        else if (c.detectionLevel > 0)
            c.detectionLevel -= 1;
        if (c.noisy) {
            c.detectionPeak = 0;
            c.noisyPeak = std::max(c.noisyPeak, v);
        } else if (m_nSampleCounter >= c.readyFrom)
            c.detectionPeak = std::max(c.detectionPeak, v);
    }
    return c.qrsLike;
}

// Inlined into the step: a call per sample costs more than the candidate's common path.
VELT_LANE_KERNEL void CBeatDetectionState::FollowCandidate(int bestLead, int bestPeak) {
    // The leads in order, each taking the candidate over with a larger peak: the first lead of the largest one does
    // (if it is larger than the candidate's). A noisy candidate lead hands the candidate to that lead in any case.
    if (m_nSamplesSincePeak <= 29 && m_Channels[std::size_t(m_nCandidateLead)]->noisy) {
        m_nCandidateLead = bestLead;
        m_nCandidatePeak = bestPeak;
    } else if (bestPeak > m_nCandidatePeak) {
        m_nCandidatePeak = bestPeak;
        m_nCandidateLead = bestLead;
        if (m_nMatchedShape < 0)
            m_nSamplesSincePeak = 0;
    } else if (m_nSamplesSincePeak == 100 && bestPeak > m_nPeakFloor / 4) {
        // A broad wave soon after a narrow beat whose peak a detection level raised by the beats before left under
        // the floor: a ventricular beat that starts in the beat's T wave (at high rates the level stays high).
        if (const int since = LowWaveAfterBeat(bestLead, bestPeak); since > 0) {
            m_nCandidatePeak = bestPeak;
            m_nCandidateLead = bestLead;
            m_nSamplesSincePeak = since;
        }
    }
    if (m_nSamplesSincePeak <= 29 && m_nMatchedShape < 0 && m_nCandidatePeak == 0)
        ClearCandidate();
}

// Out of the step, which asks for it seldom.
__attribute__((noinline)) int CBeatDetectionState::LowWaveAfterBeat(int lead, int peak) {
    const CChannelState& c = *m_Channels[std::size_t(lead)];
    const int level = c.detectionLevel / 8;
    if (peak <= std::clamp(2 * m_nPeakFloor - level, m_nPeakFloor / 4, m_nPeakFloor))
        return 0;
    // The detection values of the last 8 samples against the level now, from the lead's recent tap-41 samples (the
    // newest first): the wave has passed its peak, and stayed at or above the level for at least the second
    // difference's step (a broad wave, not a spike of noise).
    int run = 0, longest = 0, top = 0, topValue = INT_MIN;
    for (std::size_t k = 0; k < 8; ++k) {
        const int v = RecentDetectionValue(c, k, level);
        if (k == 0 && v >= peak)
            return 0;
        run = v >= 0 ? run + 1 : 0;
        longest = std::max(longest, run);
        if (v > topValue) {
            topValue = v;
            top = int(k);
        }
    }
    if (longest < 4)
        return 0;
    // Its detection point comes before 6 samples have passed, where the candidate's features are kept.
    const int since = std::clamp(top, 1, 5);
    const InternalTime beatTime = m_nSampleCounter + 29 - since;
    if (!SoonAfterBeat(beatTime, kClassSupraventricular, m_Durations.ms600) ||
        !CrossesBaseline(lead, beatTime, c.risingSlopes, c.fallingSlopes))
        return 0;
    return since;
}

void CBeatDetectionState::EnterNoise() {
    m_bInNoise = true;
    m_bNoiseSeen = true;
    m_nNoiseStart = m_nLastNoisy = m_nSampleCounter - 33;
    // Noise starts and ends are placed where the detection function is, as beats are: at the newest sample a region
    // began kDetectionLag - kNewestSampleLag samples after the last place the detection had looked at, and the beats
    // just before a burst of noise were lost outside any region (and those just after it dropped inside one).
    m_pEvents->Record(m_nSampleCounter - kDetectionLag, CEventStore::kNoiseStart);
    // The values a lead kept while it alone was noisy are no part of this region: the search for a beat inside it
    // starts from its own (a swing of that lead's noise seconds before, larger than any complex, hid the beats of
    // the region's first samples and had the search look for a complex where there was none).
    StopFollowingBeatInNoise();
}

// Out of the step: it runs only in noise.
__attribute__((noinline)) void CBeatDetectionState::FollowBeatInNoise() {
    // Noise on every lead drops every beat inside it, and muscle noise on both leads of a recording, well below the
    // QRS complexes of one of them, took every beat of its seconds. A complex that rises out of the noise in a lead
    // with at least half the detection peak of the dominant shape there, whose largest and smallest values fall in
    // that shape's windows, whose slopes are that shape's (below), and that comes no sooner than three quarters of the
    // normal interval after the last beat, is a beat of the rhythm: it is recorded as one of the dominant shape and
    // written inside the noise region. It changes nothing else (no shape takes it, it casts no vote, and inside
    // noise it has no RR interval).
    if (m_nDominant < 0)
        return;
    const CBeatShape& dom = m_Shapes[std::size_t(m_nDominant)];
    int best = -1, bestPeak = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        const CChannelState& c = *m_Channels[std::size_t(l)];
        if (dom.LeadValid(l) && c.noisyPeak * 2 >= dom.lead[std::size_t(l)].detectionPeak && c.noisyPeak > bestPeak)
            best = l, bestPeak = c.noisyPeak;
    }
    if (best >= 0 && (m_nNoisySincePeak == kNotFollowing || bestPeak > m_nNoisyPeak)) {
        m_nNoisyPeak = bestPeak;
        m_nNoisyLead = best;
        m_nNoisySincePeak = 0;
    }
    if (m_nNoisySincePeak == kNotFollowing)
        return;
    // Looked at from 4 to 8 samples after the peak, as a candidate is matched about its detection point: in noise
    // the peak comes a sample or two early or late against the complex's slopes.
    const InternalSamples since = m_nNoisySincePeak++;
    if (since < 4)
        return;
    if (since > 8) {
        StopFollowingBeatInNoise();
        return;
    }
    const CChannelState& c = *m_Channels[std::size_t(m_nNoisyLead)];
    const SShapeLead& sl = dom.lead[std::size_t(m_nNoisyLead)];
    const InternalTime beatTime = m_nSampleCounter + 23;
    const InternalTime last = std::max(m_nLastBeatTime, m_nLastBeatInNoise);
    if (beatTime - last < m_Classifier.RR().normal.mean * 3 / 4)
        return;
    const int current = c.recentSamples[TapRingIndex()];
    const auto [mn, mx] = std::minmax_element(c.recentSamples.begin(), c.recentSamples.end());
    const int hi = *mx - current, lo = *mn - current;
    // The slopes as the shape's, but with the noise's own: a bit more than the matching allows may differ, the
    // differences may lie side by side (noise sets slope bits beside the complex's), and the complex shares a rise
    // and a fall with the shape.
    const unsigned rising = c.risingSlopes, falling = c.fallingSlopes;
    const int differing = std::popcount(rising ^ sl.rising) + std::popcount(falling ^ sl.falling);
    if (hi < sl.positiveLower || hi > sl.positiveUpper || lo < sl.negativeLower || lo > sl.negativeUpper ||
        differing > sl.waveCount + 1 || !(rising & sl.rising) || !(falling & sl.falling))
        return;
    StopFollowingBeatInNoise();
    const InternalTime position = std::max<InternalTime>(0, beatTime - kBeatDelay);
    m_pEvents->Record(position, dom.tid);
    m_BeatsInNoise.push_back(position);
    m_nLastBeatInNoise = beatTime;
}

// Out of the step: it runs once a noise region begins.
__attribute__((noinline)) void CBeatDetectionState::FollowComplexBeforeNoise() {
    // A complex whose peak came in the last few samples before every lead was noisy has no other way to be a beat:
    // the candidate loses it (its peak lead is noisy now, and so is every other, so its peak falls to 0), and the
    // search inside the region starts from the region's own values, after the complex's peak. Its detection values,
    // worked out again from each lead's recent samples, start that search at its peak instead, as though the region
    // had begun before it. A candidate that matched a shape is kept and becomes a beat itself.
    if (m_nDominant < 0 || m_nSamplesSincePeak <= 29)
        return;
    const CBeatShape& dom = m_Shapes[std::size_t(m_nDominant)];
    int best = -1, bestPeak = 0, bestAge = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        if (!dom.LeadValid(l))
            continue;
        const CChannelState& c = *m_Channels[std::size_t(l)];
        const int level = c.detectionLevel / 8;
        for (int age = 0; age < 8; ++age) {
            const int v = RecentDetectionValue(c, std::size_t(age), level);
            if (v * 2 >= dom.lead[std::size_t(l)].detectionPeak && v > bestPeak)
                best = l, bestPeak = v, bestAge = age;
        }
    }
    if (best < 0)
        return;
    m_nNoisyPeak = bestPeak;
    m_nNoisyLead = best;
    m_nNoisySincePeak = bestAge;
}

void CBeatDetectionState::StopFollowingBeatInNoise() {
    m_nNoisySincePeak = kNotFollowing;
    m_nNoisyPeak = 0;
    for (auto& c : m_Channels)
        c->noisyPeak = 0;
}

int CBeatDetectionState::BlockRoomAt(InternalTime counter) {
    // The thresholds adapt after the step of every 1024th sample.
    const int untilAdapt = int((1024 - counter % 1024) % 1024) + 1;
    return std::min(kNoiseBlock, untilAdapt);
}

void CBeatDetectionState::ProcessBlock(int count) {
    count = std::clamp(count, 1, BlockRoom());
    std::array<InternalSamples*, kMaxDetectorLeads> holds{};
    for (int l = 0; l < m_nLeads; ++l)
        holds[std::size_t(l)] = m_Channels[std::size_t(l)]->blockNoiseHolds.data();
    StepNoise(count, holds.data());
    StepDetection(count);
}

void CBeatDetectionState::StepNoise(int count, InternalSamples* const* holds) {
    for (int first = 0; first < m_nLeads; first += CNoiseLanes::kLanes) {
        const int leads = std::min(CNoiseLanes::kLanes, m_nLeads - first);
        std::array<const NoiseDetectorBank*, CNoiseLanes::kLanes> banks{};
        for (int l = 0; l < leads; ++l)
            banks[std::size_t(l)] = &m_Channels[std::size_t(first + l)]->noiseDetectors;
        m_NoiseLanes.Step(banks.data(), leads, count, holds + first);
    }
}

void CBeatDetectionState::StepDetection(int count) {
    // After the data a lead clean when they ended stays clean (the look-ahead is padding).
    if (m_bFlushing)
        for (auto& c : m_Channels)
            if (!c->noisy)
                std::fill_n(c->blockNoiseHolds.begin(), count, 0);
    if (m_bPaceDetection) {
        for (int i = 0; i < count; ++i)
            Step<true>(i);
    } else {
        PrepareDetectionInputs(count);
        for (int i = 0; i < count; ++i)
            Step<false>(i);
    }
}

// Inlined into the block's loop: a call per sample costs as much as a lead's noise step.
template <bool PaceDetection> VELT_LANE_KERNEL void CBeatDetectionState::Step(int index) {
    // 1. Noise, lead by lead, and the lead's detection function.
    bool all = true, anyActive = false;
    int lead = 0, bestLead = 0, bestPeak = INT_MIN; // the first lead of the largest detection peak
    for (auto& cp : m_Channels) {
        CChannelState& c = *cp;
        const int hold = std::max(c.noiseHold, c.blockNoiseHolds[std::size_t(index)]);
        const bool was = c.noisy;
        c.noiseHold = hold;
        c.noisy = hold > 0;
        if (was && !c.noisy) {
            int q = 0, qValue = 0, n = 0, nValue = 0;
            const int offset = Alignment(c, 0, nValue, q, qValue, n);
            if (offset != 0)
                c.readyFrom = m_nSampleCounter + offset;
        }
        if (c.noiseHold > 0)
            --c.noiseHold;
        all = all && c.noisy;
        // 2. The lead's detection function (which reads only the lead's own state, as it stands after its noise).
        anyActive = DetectionFunction<PaceDetection>(c, index) || anyActive;
        if (c.detectionPeak > bestPeak) {
            bestPeak = c.detectionPeak;
            bestLead = lead;
        }
        ++lead;
    }
    m_bAnyLeadQrsLike = anyActive;
    const bool wasInNoise = m_bInNoise;
    // The candidate.
    FollowCandidate(bestLead, bestPeak);
    if (all) {
        // 3. In noise.
        m_nLastNoisy = m_nSampleCounter - 33;
        // A candidate running when the noise begins is kept: its peak came before the noise region's start, so it
        // is no swing of that noise; cleared, the beat just before a burst of noise was lost, outside any region.
        if (!wasInNoise) {
            EnterNoise();
            FollowComplexBeforeNoise();
        }
        FollowBeatInNoise();
    } else {
        // 4. Out of noise: matching.
        if (wasInNoise) {
            m_bInNoise = false;
            StopFollowingBeatInNoise();
            m_pEvents->Record(m_nSampleCounter - kDetectionLag, CEventStore::kNoiseEnd);
        }
        if (m_nSamplesSincePeak <= 12) {
            const int match = MatchShapes();
            if (match >= 0) {
                m_nSamplesSincePeak = 6;
                m_nMatchedShape = match;
            }
        }
    }
    // 5 and 6.
    if (m_nSamplesSincePeak == 6)
        AtDetectionPoint();
    if (m_nSamplesSincePeak == 29) {
        // A peak within 75 ms of the end of the data is a complex the end cuts (its fall is the flat padding).
        if (m_bFlushing && m_nSampleCounter - 119 > m_nDataEnd - m_Durations.ms75)
            ClearCandidate();
        else
            AtBeat();
    }
    // 7. The noise thresholds follow the leads' signals (and, when adaptive, their beats).
    if ((m_nSampleCounter % 1024) == 0)
        AdaptNoiseThresholds();
    // 8. Drain.
    if (--m_nDrainCountdown <= 0)
        Drain(false);
    // 9. Advance.
    ++m_nSampleCounter;
    if (m_nSamplesSincePeak < 100)
        ++m_nSamplesSincePeak;
    if (++m_nWritePosition == kDetectorRingSize)
        m_nWritePosition = 0;
}

void CBeatDetectionState::AtDetectionPoint() {
    const CChannelState& peakLead = *m_Channels[std::size_t(m_nCandidateLead)];
    m_bCandidateBroadQrs =
        !peakLead.noisy &&
        std::popcount(peakLead.risingSlopes) + std::popcount(peakLead.fallingSlopes) >= m_Durations.ms100;
    if (m_bAnyLeadQrsLike || m_nMatchedShape >= 0) {
        if (m_nCandidatesWithoutActivity < 32)
            m_nCandidatesWithoutActivity = 0;
        bool all = true;
        for (auto& cp : m_Channels) {
            CChannelState& c = *cp;
            if (c.risingSlopes == 0 && c.fallingSlopes == 0) {
                if (c.candidatesWithoutSlopes < 8)
                    ++c.candidatesWithoutSlopes;
                if (c.candidatesWithoutSlopes == 8) {
                    // No activity: the lead is noisy for at least three seconds.
                    c.noisy = true;
                    c.noiseHold = std::max(c.noiseHold, m_Durations.threeSeconds);
                }
            } else if (c.candidatesWithoutSlopes > 0) {
                --c.candidatesWithoutSlopes;
            }
            all = all && c.noisy;
        }
        if (all) {
            if (!m_bInNoise)
                EnterNoise();
            ClearCandidate();
            return;
        }
        KeepBeatFeatures();
    } else {
        // The candidate still becomes a beat 23 samples on: the shape made of it takes its own slope patterns and
        // levels, not those the last active candidate left (a broad ventricular beat whose lead shows only its
        // fall made a shape with the patterns of the narrow beat before it, which the following narrow beats then
        // matched).
        KeepBeatFeatures();
        if (m_nCandidatesWithoutActivity < 32) {
            if (++m_nCandidatesWithoutActivity == 32) {
                for (auto& c : m_Channels) {
                    c->upperSlopeThreshold = std::min(c->upperSlopeThreshold, 20);
                    c->lowerSlopeThreshold = std::max(c->lowerSlopeThreshold, -20);
                }
                for (int s = 0; s < int(m_Shapes.size()); ++s)
                    if (m_Shapes[std::size_t(s)].tid != 0 && s != m_nDominant)
                        SetPatterns(s);
                m_nCandidatesWithoutActivity = 33;
            }
        }
    }
}

void CBeatDetectionState::KeepBeatFeatures() {
    m_nBeatNoisyLeads = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        const CChannelState& c = *m_Channels[std::size_t(l)];
        if (c.noisy) {
            m_nBeatNoisyLeads |= std::uint8_t(1u << l);
            continue;
        }
        m_aBeatLevel8[std::size_t(l)] = c.detectionLevel / 8;
        m_aBeatRising[std::size_t(l)] = c.risingSlopes;
        m_aBeatFalling[std::size_t(l)] = c.fallingSlopes;
        m_aBeatPeak[std::size_t(l)] = c.detectionPeak;
    }
    m_nNewShapeClass = (m_nSampleCounter < m_nExpectedNormalFrom + 6 &&
                        m_Classifier.RR().normal.deviation < m_Classifier.RR().normal.mean / 2)
                           ? kClassSupraventricular
                           : kClassNormal;
}

void CBeatDetectionState::AtBeat() {
    int slot = m_nMatchedShape;
    if (slot >= 0) {
        AddBeatToShape(slot);
    } else {
        // A wave soon after a beat and under half its size is a late wave of that beat (its T wave). A broad
        // premature ventricular beat that starts in the T wave of a narrow (normal or supraventricular) beat has a
        // far smaller detection peak than that beat even when it is taller; it is kept when its peak lead rose and
        // fell steeply for about 100 ms about it and its peak is at least a quarter of the beat's (a T wave's is
        // smaller, however tall the T wave is), or when it swings to both sides of the beat's baseline (a T wave
        // stays on its own side).
        const int peak = m_Channels[std::size_t(m_nCandidateLead)]->detectionPeak;
        const int previousPeak =
            m_nPrevious >= 0 ? m_Shapes[std::size_t(m_nPrevious)].lead[std::size_t(m_nCandidateLead)].detectionPeak : 0;
        if (SoonAfterBeat(m_nSampleCounter, kClassVentricular, m_Durations.ms400) && peak * 2 < previousPeak &&
            !(m_Shapes[std::size_t(m_nPrevious)].cls >= kClassSupraventricular &&
              ((m_bCandidateBroadQrs && peak * 4 >= previousPeak) ||
               CrossesBaseline(m_nCandidateLead, m_nSampleCounter, m_aBeatRising[std::size_t(m_nCandidateLead)],
                               m_aBeatFalling[std::size_t(m_nCandidateLead)])))) {
            ClearCandidate(); // a late wave of the beat before
            return;
        }
        slot = NewShape();
        if (slot < 0) {
            ClearCandidate();
            return;
        }
    }
    EnqueueBeat(slot);
    Drain(false);
    if (slot == m_nDominant)
        m_nDominantMatchFrom = m_nSampleCounter + (m_Classifier.RR().normal.mean + 1) / 2 - 28;
    ClearCandidate();
}

bool CBeatDetectionState::SoonAfterBeat(InternalTime beatTime, int lowestClass, InternalSamples within) const {
    return beatTime - m_nLastBeatTime < within && m_nPrevious >= 0 &&
           m_Shapes[std::size_t(m_nPrevious)].cls >= lowestClass;
}

bool CBeatDetectionState::OneSided(const CBeatShape& shape) const {
    bool any = false;
    for (int l = 0; l < m_nLeads; ++l) {
        if (!shape.LeadValid(l) || m_Channels[std::size_t(l)]->noisy)
            continue;
        const SShapeLead& sl = shape.lead[std::size_t(l)];
        if (sl.rising != 0 && sl.falling != 0)
            return false;
        any = true;
    }
    return any;
}

bool CBeatDetectionState::CrossesBaseline(int lead, InternalTime beatTime, std::uint16_t rising,
                                          std::uint16_t falling) {
    const CBeatShape& previous = m_Shapes[std::size_t(m_nPrevious)];
    if (!previous.LeadValid(lead) || std::popcount(unsigned(rising | falling)) <= m_Durations.ms25)
        return false;
    // The previous beat's window as the signal now holds it: the candidate's detection point lies `delta` samples
    // after the beat's, within the window (the candidate comes at most 600 ms after the beat).
    const int delta = int(beatTime - m_nLastBeatTime);
    std::array<std::int16_t, kShapeWindow> w{};
    CopyWindow(lead, m_nLastBeatTime - kBeatDelay, w);
    // The baseline before the beat, once per beat and lead (the candidate's samples are looked at up to 13 times).
    if (m_BaselineBefore.time != m_nLastBeatTime || m_BaselineBefore.lead != lead) {
        std::array<int, 30> before{};
        for (int i = 0; i < 30; ++i)
            before[std::size_t(i)] = w[std::size_t(18 + i)];
        m_BaselineBefore = {m_nLastBeatTime, lead, DetectorMedian(before.data(), before.size())};
    }
    const int baseline = m_BaselineBefore.value;
    const auto& shape = previous.wave[std::size_t(lead)];
    const auto [low, high] = std::minmax_element(shape.begin() + 43, shape.begin() + 67);
    const int amplitude = *high - *low;
    int above = INT_MIN, below = INT_MAX;
    const int from = kDetectionPoint + delta - 10, to = std::min(kDetectionPoint + delta + 10, kShapeWindow - 1);
    for (int i = from; i <= to; ++i) {
        above = std::max(above, w[std::size_t(i)] - baseline);
        below = std::min(below, w[std::size_t(i)] - baseline);
    }
    return amplitude > 0 && above * 4 >= amplitude && -below * 8 >= amplitude;
}

int CBeatDetectionState::MatchShapes() {
    // Without a lead that rose and fell within the last 16 samples, a candidate that shows slopes in some lead and
    // swings to both sides of the baseline less than 600 ms after a narrow beat may still match a shape that itself
    // shows slopes of one direction alone and is ventricular, or an artefact or supraventricular one (not yet or
    // wrongly voted). That is a broad, smooth ventricular beat whose rise stays under the slope threshold: each such
    // beat once made a shape of its own, judged by the rules for a new shape (and voted an artefact), and the beats
    // of a bigeminy never came to one shape.
    bool oneSidedOnly = false;
    if (m_bTorviTest && !m_bAnyLeadQrsLike) {
        // The beat it would become, 23 samples on, less than 600 ms after the last beat (a narrow one).
        if (m_nSampleCounter >= m_nOneSidedUntil)
            return -1;
        const InternalTime beatTime = m_nSampleCounter + 23;
        if (!SoonAfterBeat(beatTime, kClassSupraventricular, m_Durations.ms600))
            return -1;
        const CChannelState& c = *m_Channels[std::size_t(m_nCandidateLead)];
        if (c.noisy || !CrossesBaseline(m_nCandidateLead, beatTime, c.risingSlopes, c.fallingSlopes))
            return -1;
        oneSidedOnly = true;
    }
    const int w = m_nSamplesSincePeak == 6 ? 2 : ((m_nSamplesSincePeak == 5 || m_nSamplesSincePeak == 7) ? 1 : 0);
    // The leads' side of the comparison, gathered once for all shapes.
    std::array<int, kMaxDetectorLeads> hi{}, lo{};
    std::array<std::uint16_t, kMaxDetectorLeads> rising{}, falling{};
    std::uint8_t noisy = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        const CChannelState& c = *m_Channels[std::size_t(l)];
        const int current = c.recentSamples[TapRingIndex()];
        // The values only (not their places): the two halves side by side, then folded.
        VSamples first, second;
        std::memcpy(&first, c.recentSamples.data(), sizeof first);
        std::memcpy(&second, c.recentSamples.data() + 8, sizeof second);
        VSamples mn = first < second ? first : second, mx = first > second ? first : second;
        FoldExtremes(mn, mx);
        hi[std::size_t(l)] = mx[0] - current;
        lo[std::size_t(l)] = mn[0] - current;
        rising[std::size_t(l)] = c.risingSlopes;
        falling[std::size_t(l)] = c.fallingSlopes;
        if (c.noisy)
            noisy |= std::uint8_t(1u << l);
    }
    const bool premature = m_nSampleCounter < m_nExpectedNormalFrom;
    const std::int64_t rr = m_nSampleCounter - m_nLastBeatTime + 23;
    int found = -1;
    // The leads of all slots up to the last matchable one, eight at a time: most shapes fail there, and the (large)
    // shape itself is read only for those that pass. Every test below only skips a shape, so the order does not
    // change which one wins.
    (m_bWideMatching ? CompareLeadsWide : CompareLeadsBaseline)(
        m_MatchRows.data(), m_nMatchSlots / kSlotLanes, m_nMatchableBlocks, m_nLeads, hi.data(), lo.data(),
        rising.data(), falling.data(), noisy, w, m_LeadsPass.data(), m_LeadsScore.data());
    // The matchable slots that passed, in increasing order (the first of equal scores wins); a slot found free or
    // noise stops being matchable.
    for (int b = 0; b < m_nMatchableBlocks; ++b)
        for (unsigned passed = m_LeadsPass[std::size_t(b)] & m_MatchableBits[std::size_t(b)]; passed != 0;
             passed &= passed - 1) {
            const int s = b * kSlotLanes + __builtin_ctz(passed);
            int score = m_LeadsScore[std::size_t(s)];
            const CBeatShape& shape = m_Shapes[std::size_t(s)];
            if (shape.tid == 0 || shape.flaggedNoise) {
                // Until the slot takes a new shape.
                m_MatchableBits[std::size_t(b)] &= std::uint8_t(~(1u << (s % kSlotLanes)));
                continue;
            }
            if (oneSidedOnly) {
                if (!OneSided(shape))
                    continue;
                if (shape.cls != kClassVentricular && shape.cls != kClassArtefact &&
                    shape.cls != kClassSupraventricular)
                    continue;
            }
            if (s == m_nDominant && m_nSampleCounter < m_nDominantMatchFrom)
                continue;
            const bool tooEarly =
                s == m_nPrevious && m_nSampleCounter - shape.lastTime + 23 <
                                        m_Classifier.RR().normal.mean - m_Classifier.RR().normal.mean / 4;
            if (premature && m_Classifier.RR().normal.deviation > m_Classifier.RR().normal.mean / 2 &&
                shape.cls == kClassSupraventricular)
                continue;
            if (premature && m_Classifier.RR().normal.deviation <= m_Classifier.RR().normal.mean / 2 &&
                shape.cls == kClassNormal && !shape.bornPremature)
                continue;
            if (!premature && shape.cls == kClassSupraventricular && !tooEarly)
                continue;
            if (s == m_nDominant && shape.trendSet && shape.rrTrend > 0)
                score += 5;
            else if (tooEarly)
                score += 10;
            if (shape.cls > 6)
                score += 2;
            if (shape.meanRR > 0 && std::abs(rr - shape.meanRR) < shape.meanRR / 8)
                score += 2;
            if ((premature && !shape.bornPremature) || (!premature && !tooEarly && shape.bornPremature))
                score /= 2;
            if (shape.cls == kClassArtefact && m_nSamplesSincePeak > m_Durations.ms100 && m_nSamplesSincePeak <= 29)
                score = 0;
            if (score > m_nBestMatchScore) {
                m_nBestMatchScore = score;
                found = s;
            }
        }
    while (m_nMatchableBlocks > 0 && m_MatchableBits[std::size_t(m_nMatchableBlocks - 1)] == 0)
        --m_nMatchableBlocks;
    return found;
}

void CBeatDetectionState::CopyWindow(int lead, std::int64_t detectionSample,
                                     std::array<std::int16_t, kShapeWindow>& out) const {
    const CChannelState& c = *m_Channels[std::size_t(lead)];
    const std::int64_t back = (m_nSampleCounter - 45) - detectionSample; // samples before the one at W - 512
    int p = int(m_nWritePosition - kLookAhead - back - kDetectionPoint);
    while (p < 0)
        p += kDetectorRingSize;
    // One run: the ring's copy of itself continues it.
    std::copy_n(c.ring.begin() + p, kShapeWindow, out.begin());
}

void CBeatDetectionState::SetLeadWindows(CBeatShape& shape, int lead) {
    const auto& w = shape.wave[std::size_t(lead)];
    const int r = w[65];
    int mx = w[50], mn = w[50];
    for (int i = 51; i <= 65; ++i) {
        mx = std::max<int>(mx, w[std::size_t(i)]);
        mn = std::min<int>(mn, w[std::size_t(i)]);
    }
    const int p = mx - r, n = mn - r;
    const CAmplitudeScale scaled =
        m_nDominant >= 0 ? CAmplitudeScale(m_Shapes[std::size_t(m_nDominant)], m_nLeads) : CAmplitudeScale();
    const int m = std::max({p, scaled(80), -n});
    const int h = m / 2 < scaled(200) ? m / 2 : scaled(100);
    SShapeLead& sl = shape.lead[std::size_t(lead)];
    sl.positiveLower = p - h;
    sl.positiveUpper = p + h;
    sl.negativeLower = n - h;
    sl.negativeUpper = n + h;
}

void CBeatDetectionState::InitialiseLead(CBeatShape& shape, int lead) {
    CopyWindow(lead, m_nSampleCounter - kBeatDelay, shape.wave[std::size_t(lead)]);
    SShapeLead& sl = shape.lead[std::size_t(lead)];
    sl.detectionPeak = m_aBeatPeak[std::size_t(lead)];
    sl.detectionLevel = m_aBeatLevel8[std::size_t(lead)];
    sl.rising = m_aBeatRising[std::size_t(lead)];
    sl.falling = m_aBeatFalling[std::size_t(lead)];
    sl.waveCount = WaveCount(sl.rising, sl.falling);
    SetLeadWindows(shape, lead);
    shape.invalidLeads &= std::uint8_t(~(1u << lead));
    shape.uninitialisedLeads |= std::uint8_t(1u << lead);
    StoreMatchKeys(shape);
}

void CBeatDetectionState::StoreMatchKeys(const CBeatShape& shape) {
    const auto slot = std::size_t(&shape - m_Shapes.data());
    for (int l = 0; l < m_nLeads; ++l) {
        const SShapeLead& sl = shape.lead[std::size_t(l)];
        int* rows = m_MatchRows.data() + MatchRowsAt(l, m_nMatchSlots / kSlotLanes, slot);
        auto at = [&](EMatchRow row) -> int& { return rows[std::size_t(row) * kSlotLanes]; };
        auto window = [&](EMatchRow lowerRow, EMatchRow widthRow, Units10uV lower, Units10uV upper) {
            const bool empty = upper < lower;
            constexpr unsigned kMove = 1u << 31;
            at(lowerRow) = int((empty ? unsigned(INT_MAX) : unsigned(lower)) + kMove);
            at(widthRow) = int((empty ? 0u : unsigned(upper) - unsigned(lower)) - kMove);
        };
        window(kPositiveLower, kPositiveWidth, sl.positiveLower, sl.positiveUpper);
        window(kNegativeLower, kNegativeWidth, sl.negativeLower, sl.negativeUpper);
        const unsigned patterns = (unsigned(sl.rising) << 16) | sl.falling;
        at(kPatterns) = int(patterns);
        at(kTolerance) = sl.waveCount;
        at(kValid) = shape.LeadValid(l) ? -1 : 0;
        at(kPatternBits) = __builtin_popcount(patterns);
    }
}

int CBeatDetectionState::NewShape() {
    if (m_Tids.GetCount() >= m_Tids.GetCapacity() && !m_Tids.Saturated())
        MergeShapes(false);
    auto held = [this](int s) {
        for (int i = 5; i < m_Queue.count; ++i)
            if (m_Queue[i].shape == s)
                return true;
        return false;
    };
    int slot = -1;
    for (int s = 0; s < int(m_Shapes.size()) && slot < 0; ++s) {
        const CBeatShape& shape = m_Shapes[std::size_t(s)];
        if (shape.tid == 0 || (shape.flaggedNoise && s != m_nDominant && !held(s)))
            slot = s;
    }
    if (slot < 0) {
        std::int64_t lowest = 0;
        for (int s = 0; s < int(m_Shapes.size()); ++s) {
            if (s == m_nDominant || held(s))
                continue;
            const CBeatShape& shape = m_Shapes[std::size_t(s)];
            std::int64_t value = std::min(shape.beatCount, 150);
            if (shape.cls == kClassVentricular)
                value += 70;
            else if (shape.cls == kClassSupraventricular)
                value += 50;
            const std::int64_t seconds = (m_nSampleCounter - shape.lastTime) / m_nInternalRate;
            if (seconds < 60)
                value += 60 - seconds;
            if (slot < 0 || value < lowest) {
                slot = s;
                lowest = value;
            }
        }
    }
    if (slot < 0)
        return -1;
    CBeatShape& shape = m_Shapes[std::size_t(slot)];
    if (shape.tid != 0)
        m_Tids.Save(shape, false, m_nLeads);
    if (slot == m_nPrevious)
        m_nPrevious = -1;
    shape = CBeatShape{};
    shape.tid = m_Tids.NewTid();
    m_MatchableBits[std::size_t(slot / kSlotLanes)] |= std::uint8_t(1u << (slot % kSlotLanes));
    m_nMatchableBlocks = std::max(m_nMatchableBlocks, slot / kSlotLanes + 1);
    StoreMatchKeys(shape);
    shape.cls = m_nNewShapeClass;
    shape.bornPremature = m_nNewShapeClass == kClassSupraventricular;
    shape.largestLead = m_nCandidateLead;
    shape.birthTime = shape.lastTime = m_nSampleCounter;
    shape.upperRRWindow = m_Classifier.RR().all.mean < 120 ? 5 * m_Classifier.RR().all.mean + 360 : 960;
    shape.onset = 31;
    for (int l = 0; l < m_nLeads; ++l)
        if (!(m_nBeatNoisyLeads & (1u << l)) && !m_Channels[std::size_t(l)]->noisy)
            InitialiseLead(shape, l);
    if (m_nDominant < 0)
        m_nDominant = slot;
    m_Tids.Save(shape, true, m_nLeads);
    return slot;
}

void CBeatDetectionState::AddBeatToShape(int slot) {
    CBeatShape& shape = m_Shapes[std::size_t(slot)];
    if (shape.mergedBeats < 255)
        ++shape.mergedBeats;
    bool changed = false;
    std::array<std::int16_t, kShapeWindow> beat{};
    std::array<int, 30> diffs{};
    bool recorded = false;
    for (int l = 0; l < m_nLeads; ++l) {
        CChannelState& c = *m_Channels[std::size_t(l)];
        if (c.noisy)
            continue;
        CopyWindow(l, m_nSampleCounter - kBeatDelay, beat);
        if (shape.cls >= 8) {
            const auto [mn, mx] = std::minmax_element(beat.begin() + 43, beat.begin() + 67);
            c.recentAmplitudes[TapRingIndex()] = *mx - *mn;
            c.recentPeaks[TapRingIndex()] = c.detectionPeak;
            c.recentFilled |= std::uint16_t(1u << TapRingIndex());
            recorded = true;
        }
        auto& w = shape.wave[std::size_t(l)];
        if (!shape.LeadValid(l)) {
            InitialiseLead(shape, l);
            changed = true;
        } else if (shape.uninitialisedLeads & (1u << l)) {
            for (int i = 0; i < kShapeWindow; ++i)
                w[std::size_t(i)] = std::int16_t((w[std::size_t(i)] + beat[std::size_t(i)]) / 2);
            shape.uninitialisedLeads &= std::uint8_t(~(1u << l));
            changed = true;
        } else if (shape.mergedBeats < 255) {
            for (int i = 0; i < 30; ++i)
                diffs[std::size_t(i)] = w[std::size_t(18 + i)] - beat[std::size_t(18 + i)];
            const int offset = DetectorMedian(diffs.data(), diffs.size());
            // Each sample one unit towards the beat's (moved by the offset), without a branch.
            for (int i = 0; i < kShapeWindow; ++i) {
                const int target = beat[std::size_t(i)] + offset, x = w[std::size_t(i)];
                w[std::size_t(i)] = std::int16_t(x + (x < target ? 1 : 0) - (x > target ? 1 : 0));
            }
        }
    }
    (void)recorded;
    if (changed)
        SetPatterns(slot);
}

void CBeatDetectionState::SetPatterns(int slot) {
    CBeatShape& shape = m_Shapes[std::size_t(slot)];
    if (slot == m_nDominant) {
        for (int l = 0; l < m_nLeads; ++l) {
            if (!shape.LeadValid(l))
                continue;
            CChannelState& c = *m_Channels[std::size_t(l)];
            if (m_nCandidatesWithoutActivity >= 32) {
                c.upperSlopeThreshold = std::min(c.upperSlopeThreshold, 20);
                c.lowerSlopeThreshold = std::max(c.lowerSlopeThreshold, -20);
                continue;
            }
            const auto& w = shape.wave[std::size_t(l)];
            int largest = w[50] - w[46], smallest = largest;
            for (int k = 50; k <= 65; ++k) {
                const int d = w[std::size_t(k)] - w[std::size_t(k - 4)];
                largest = std::max(largest, d);
                smallest = std::min(smallest, d);
            }
            c.upperSlopeThreshold = std::min(m_nSlopeBase + largest / 4, m_nSlopeCap);
            c.lowerSlopeThreshold = std::max(smallest / 4 - m_nSlopeBase, -m_nSlopeCap);
        }
    }
    auto patterns = [this](CBeatShape& s) {
        for (int l = 0; l < m_nLeads; ++l) {
            if (!s.LeadValid(l))
                continue;
            const CChannelState& c = *m_Channels[std::size_t(l)];
            SShapeLead& sl = s.lead[std::size_t(l)];
            WindowPatterns(s.wave[std::size_t(l)], c.upperSlopeThreshold, c.lowerSlopeThreshold, sl.rising, sl.falling);
            sl.waveCount = WaveCount(sl.rising, sl.falling);
            SetLeadWindows(s, l);
        }
        StoreMatchKeys(s);
    };
    patterns(shape);
    if (slot == m_nDominant) {
        for (int s = 0; s < int(m_Shapes.size()); ++s)
            if (s != slot && m_Shapes[std::size_t(s)].tid != 0)
                patterns(m_Shapes[std::size_t(s)]);
        m_nCandidatesWithoutActivity = m_nCandidatesWithoutActivity >= 32 ? 33 : 0;
    }
}

void CBeatDetectionState::EnqueueBeat(int slot) {
    int index = m_Queue.count < CBeatQueue::kSize ? m_Queue.count++ : CBeatQueue::kSize - 1;
    SQueueEntry& e = m_Queue[index];
    e = SQueueEntry{slot, m_nSampleCounter, false, false};
    // A pacemaker spike near the detection point starts a paced beat: the detection point of a paced beat falls
    // within a few samples of its spike. Every spike up to 33 samples after the detection point is known by now.
    if (m_nLastPaceSpike > 0) {
        const InternalTime before = (m_nSampleCounter - kBeatDelay) - m_nLastPaceSpike;
        e.paced = before >= -m_Durations.ms50 && before <= m_Durations.ms100;
    }
    CBeatShape& shape = m_Shapes[std::size_t(slot)];
    if (index > 0) {
        SQueueEntry& before = m_Queue[index - 1];
        if (before.noiseAfter) {
            e.noiseBefore = true;
        } else if (m_bNoiseSeen && m_nNoiseStart < m_nSampleCounter && m_nLastNoisy > before.time) {
            e.noiseBefore = true;
            before.noiseAfter = true;
        }
        const int interval = int(std::min<std::int64_t>(m_nSampleCounter - before.time, 240));
        shape.lowerRRWindow = std::max(std::max(shape.lowerRRWindow, 360 - 4 * interval) - 1, 0);
        if (before.shape >= 0) {
            CBeatShape& previous = m_Shapes[std::size_t(before.shape)];
            previous.upperRRWindow = std::min(std::min(previous.upperRRWindow, 5 * interval + 360) + 1, 960);
        }
    } else {
        e.noiseBefore = m_bNoiseSeen && m_nNoiseStart < m_nSampleCounter;
        e.noiseAfter = m_nLastNoisy > m_nSampleCounter;
    }
    shape.lastTime = m_nSampleCounter;
    if (shape.cls > 6) {
        m_nPrevious = slot;
        m_nLastBeatTime = m_nSampleCounter;
        m_nOneSidedUntil = m_nLastBeatTime + m_Durations.ms600 - 23;
        if (shape.cls > 8 && (shape.beatCount > 0 || slot == m_nPrevious || slot == m_nDominant))
            m_nExpectedNormalFrom = m_nSampleCounter +
                                    std::min(m_Classifier.RR().normal.mean -
                                                 std::max(m_Classifier.RR().normal.deviation + m_Durations.ms100,
                                                          m_Classifier.RR().normal.mean / 4),
                                             m_Durations.ms670) -
                                    m_Durations.ms250 + 7;
    }
    if (m_nBeatsEntered < 6) {
        ++shape.beatCount;
        ++m_nBeatsCounted;
        RecordBeat(e);
    }
    ++m_nBeatsEntered;
}

void CBeatDetectionState::RecordBeat(const SQueueEntry& e) {
    const CBeatShape& shape = m_Shapes[std::size_t(e.shape)];
    m_pEvents->Record(std::max<std::int64_t>(0, e.time - kBeatDelay), shape.tid == 0 ? kNoTid : shape.tid);
}

int CBeatDetectionState::BeatClassIfArtefact(InternalTime position) const {
    const auto it = std::lower_bound(m_BeatsIfArtefact.begin(), m_BeatsIfArtefact.end(), position,
                                     [](const auto& b, InternalTime p) { return b.first < p; });
    return it != m_BeatsIfArtefact.end() && it->first == position ? it->second : -1;
}

void CBeatDetectionState::Drain(bool force) {
    m_nDrainCountdown = m_Durations.twoSeconds;
    while (m_Queue.count > 6 && (force || m_nSampleCounter - m_Queue[5].time > m_Durations.twoSeconds)) {
        const SQueueEntry e = m_Queue[6];
        CBeatShape& shape = m_Shapes[std::size_t(e.shape)];
        ++shape.beatCount;
        ++m_nBeatsCounted;
        MeasureBeat(e.shape, e);
        UpdateShapeRhythm();
        m_Classifier.Classify(m_Queue, m_Shapes, m_nDominant, m_nSampleCounter);
        if (const int cls = m_Classifier.GetBeatClassIfArtefact(); cls >= 0)
            m_BeatsIfArtefact.emplace_back(std::max<std::int64_t>(0, e.time - kBeatDelay), cls);
        RecordBeat(e);
        if (m_Shapes[std::size_t(e.shape)].cls < 7) {
            m_Queue.Remove(6);
            if (m_Queue.count > 6)
                m_Queue[6].afterRemoved = true;
        } else {
            m_Queue.Remove(0);
        }
    }
}

void CBeatDetectionState::MeasureBeat(int slot, const SQueueEntry& beat) {
    CBeatShape& shape = m_Shapes[std::size_t(slot)];
    if (!CBeatFeatures::IsMeasured(shape))
        return;
    // The beat's windows; a beat whose samples have left the ring uses its shape's waveform.
    BeatWindows windows{};
    const InternalTime back = (m_nSampleCounter - 45) - (beat.time - kBeatDelay);
    const bool inRing = back + kDetectionPoint < kDetectorRingSize - kLookAhead - 1;
    for (int l = 0; l < m_nLeads; ++l) {
        if (!shape.LeadValid(l))
            continue;
        if (inRing)
            CopyWindow(l, beat.time - kBeatDelay, windows[std::size_t(l)]);
        else
            windows[std::size_t(l)] = shape.wave[std::size_t(l)];
    }
    const CBeatShape& dominant = m_nDominant >= 0 ? m_Shapes[std::size_t(m_nDominant)] : shape;
    m_Features.Measure(shape, dominant, windows, [this, slot] { SetPatterns(slot); });
}

void CBeatDetectionState::UpdateShapeRhythm() {
    const SQueueEntry &beat = m_Queue[6], &before = m_Queue[5];
    CBeatShape& shape = m_Shapes[std::size_t(beat.shape)];
    const CBeatShape& previous = m_Shapes[std::size_t(before.shape)];
    const InternalSamples interval = InternalSamples((beat.time + shape.onset) - (before.time + previous.onset));
    const CBeatShape* dominant = m_nDominant >= 0 ? &m_Shapes[std::size_t(m_nDominant)] : nullptr;
    if (m_Features.UpdateRhythm(shape, beat.shape == before.shape, interval, dominant, beat.shape == m_nDominant,
                                beat.time)) {
        m_nDominant = beat.shape;
        SetPatterns(m_nDominant);
    }
}

namespace {

// The largest difference, up to 32767, of p[i] and p[i - 8] for i from `from` to `samples` - 1.
int LargestSwingFrom(const std::int16_t* p, int from, int samples, int largest) {
    for (int i = from; i < samples; ++i)
        largest = std::max(largest, std::min(32767, std::abs(p[i] - p[i - 8])));
    return largest;
}

#if defined(__SSE2__)
// The same eight at a time (saturating 16-bit differences), and with AVX2 sixteen at a time.
int LargestSwingBaseline(const std::int16_t* p, int samples) {
    __m128i most = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 8));
        most = _mm_max_epi16(most, _mm_max_epi16(_mm_subs_epi16(now, before), _mm_subs_epi16(before, now)));
    }
    alignas(16) std::int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), most);
    int largest = 0;
    for (const std::int16_t lane : lanes)
        largest = std::max<int>(largest, lane);
    return LargestSwingFrom(p, i, samples, largest);
}
#endif

#if VELT_LANES_WIDE && defined(__SSE2__)
VELT_WIDE_FUNCTION int LargestSwingWide(const std::int16_t* p, int samples) {
    __m256i most = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 8));
        most = _mm256_max_epi16(most, _mm256_max_epi16(_mm256_subs_epi16(now, before), _mm256_subs_epi16(before, now)));
    }
    alignas(32) std::int16_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), most);
    int largest = 0;
    for (const std::int16_t lane : lanes)
        largest = std::max<int>(largest, lane);
    return LargestSwingFrom(p, i, samples, largest);
}
#endif

} // namespace

Units10uV CBeatDetectionState::LargestSwing(const CChannelState& c, int samples) const {
    // Ring positions W - samples .. W - 1, each against the sample 8 before it (from the ring's copy of itself).
    const std::int16_t* p = c.ring.data() + m_nWritePosition + kDetectorRingSize - samples;
#if VELT_LANES_WIDE && defined(__SSE2__)
    if (m_bWideMatching)
        return LargestSwingWide(p, samples);
#endif
#if defined(__SSE2__)
    return LargestSwingBaseline(p, samples);
#else
    return LargestSwingFrom(p, 0, samples, 0);
#endif
}

void CBeatDetectionState::ScaleNoiseThresholds(CChannelState& c) const {
    // A clean signal is not noise for being large: a lead whose QRS complexes swing by more than about 1.5 mV in 8
    // samples gets lead-off, saturation and second-derivative thresholds in proportion to that swing (four times,
    // twice and three tenths of it). The fixed values (6 mV, 2.5 mV and 40 units) called clean recordings of twice
    // to five times the usual gain noise for much of their time. Below that swing the thresholds are as fixed.
    std::array<Units10uV, 8> swings = c.recentSwings;
    const Units10uV swing = DetectorMedian(swings.data(), swings.size());
    c.noiseDetectors[1]->SetThreshold(std::max(600, 4 * swing));
    c.noiseDetectors[2]->SetThreshold(std::max(250, 2 * swing));
    if (c.noiseDetectors[5]->GetKind() == NoiseDetector::EKind::Diff2)
        static_cast<Diff2NoiseDetector&>(*c.noiseDetectors[5]).SetFloor(std::max(40, 3 * swing / 10));
    // So does the floor a candidate starts from (from the same swing of about 1.5 mV on), and on a small lead (a swing
    // under 0.8 mV) it falls with the swing, to two thirds at the least: with the fixed floor the broad ventricular
    // beats of a low-amplitude bigeminy, under it, were lost one after the other (lower still, more of the small waves
    // of recordings at half their gain became beats, some of them typed ventricular).
    if (swing > kFloorFollowsFrom)
        c.peakFloor = m_nPeakFloor * swing / kFloorFollowsFrom;
    else if (swing < kFloorFallsBelow)
        c.peakFloor = std::max(m_nPeakFloor * 2 / 3, m_nPeakFloor * swing / kFloorFallsBelow);
    else
        c.peakFloor = m_nPeakFloor;
}

int CBeatDetectionState::CandidateFloor() const {
    // With the fixed floor the P waves of a recording at twice its gain became candidates, were taken for beats and
    // hid the QRS complexes after them. The largest floor of the leads not noisy now counts (a noisy lead has no
    // detection peak).
    int floor = 0;
    for (const auto& c : m_Channels)
        if (!c->noisy)
            floor = std::max(floor, c->peakFloor);
    return floor > 0 ? floor : m_nPeakFloor;
}

void CBeatDetectionState::AdaptNoiseThresholds() {
    for (auto& c : m_Channels) {
        std::rotate(c->recentSwings.begin(), c->recentSwings.begin() + 1, c->recentSwings.end());
        c->recentSwings.back() = LargestSwing(*c, 1024);
        ScaleNoiseThresholds(*c);
    }
    if (!m_bAdaptiveNoiseThresholds)
        return;
    // The medians of the places a beat has written: places no beat has reached yet are no beat's values, and with
    // them the medians of the first beats came out 0 or small, which set the second-derivative threshold to its
    // least value and kept it there on a lead whose beats it then called noise. With no beat yet the thresholds
    // stay as they are.
    auto median = [](const std::array<Units10uV, 16>& ring, std::uint16_t filled) {
        if (filled == 0xFFFF)
            return DetectorMedian(ring.data(), ring.size());
        std::array<Units10uV, 16> values{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (filled & (1u << i))
                values[n++] = ring[i];
        return DetectorMedian(values.data(), n);
    };
    for (auto& c : m_Channels) {
        if (c->recentFilled == 0)
            continue;
        c->amplitudeThreshold = median(c->recentAmplitudes, c->recentFilled);
        c->slopeEnergyThreshold = median(c->recentPeaks, c->recentFilled);
        c->noiseDetectors[3]->SetThreshold(c->amplitudeThreshold);
        c->noiseDetectors[4]->SetThreshold(c->amplitudeThreshold);
        c->noiseDetectors[5]->SetThreshold(c->slopeEnergyThreshold);
    }
}

int CBeatDetectionState::Alignment(CChannelState& c, int startAhead, int& nValue, int& q, int& qValue, int& n) const {
    // The detection function over the lead's look-ahead, as the step would compute it sample by sample, with the
    // lead's level held. Q is the largest value where the slopes look like a QRS, N the largest before it where
    // they do not.
    const int last = kLookAhead - 50;
    std::uint16_t rising = 0, falling = 0;
    q = n = -1;
    qValue = nValue = 0;
    std::array<int, kLookAhead> values{};
    std::array<bool, kLookAhead> qrsLike{};
    int j = startAhead;
    for (; j <= last; ++j) {
        auto x = [&](int k) { return int(c.ring[std::size_t(RingIndex(m_nWritePosition - kLookAhead - k + j))]); };
        const int d2 = x(41) + x(49) - 2 * x(45);
        rising = std::uint16_t(rising << 1);
        falling = std::uint16_t(falling << 1);
        const int slope = x(41) - x(45);
        if (slope > c.upperSlopeThreshold)
            rising |= 1;
        else if (slope < c.lowerSlopeThreshold)
            falling |= 1;
        const int v = std::abs(d2) - c.detectionLevel / 8;
        const int at = j - startAhead;
        values[std::size_t(at)] = v;
        qrsLike[std::size_t(at)] = rising && falling;
        if (qrsLike[std::size_t(at)] && (q < 0 || v > qValue)) {
            q = at;
            qValue = v;
        }
        if (q >= 0 && at > q + 29)
            break;
    }
    for (int at = 0; at < q; ++at)
        if (!qrsLike[std::size_t(at)] && (n < 0 || values[std::size_t(at)] > nValue)) {
            n = at;
            nValue = values[std::size_t(at)];
        }
    if (q < 0 || n < 0)
        return 0;
    if (n < q - 29)
        return n + 5;
    if (nValue < qValue)
        return 0;
    if (n + 1 == q)
        return q;
    return n + (q - n) / 2;
}

void CBeatDetectionState::StartAlignment() {
    struct SLead {
        int n, nValue, q, qValue;
    };
    std::array<SLead, kMaxDetectorLeads> found{};
    int qe = -1, ve = 0, qs = -1, vs = 0;
    for (int l = 0; l < m_nLeads; ++l) {
        CChannelState& c = *m_Channels[std::size_t(l)];
        SLead& f = found[std::size_t(l)];
        f = {-1, 0, -1, 0};
        if (c.noiseHold > 0)
            continue;
        Alignment(c, 49, f.nValue, f.q, f.qValue, f.n);
        // Positions from 50 on count from the first analysed sample.
        for (int* p : {&f.n, &f.q})
            if (*p >= 50)
                *p -= 49;
        if (f.q > 4) {
            if (qe < 0 || f.q < qe)
                qe = f.q, ve = f.qValue;
            if (qs < 0 || f.qValue > vs)
                qs = f.q, vs = f.qValue;
        }
    }
    int delay = 5;
    if (qe >= 0) {
        int latest = -1;
        for (int l = 0; l < m_nLeads; ++l) {
            const SLead& f = found[std::size_t(l)];
            if (f.n <= 4 || f.n >= qs)
                continue;
            const bool qualifies = f.n + 29 < qe || (f.n < qe && f.nValue >= ve && (f.n + 29 < qs || f.nValue >= vs));
            if (qualifies)
                latest = std::max(latest, f.n);
        }
        if (latest >= 0) {
            const int qq = qe < latest ? qs : qe;
            delay = qq - latest > 9 ? latest + 5 : latest + (qq - latest) / 2;
        }
    }
    for (auto& c : m_Channels)
        c->readyFrom += delay;
}

void CBeatDetectionState::Flush() {
    m_nDataEnd = m_nSampleCounter - 86;
    m_pEvents->Record(std::max<std::int64_t>(0, m_nDataEnd), CEventStore::kEndOfData);
    for (auto& c : m_Channels) {
        const int newest = RingIndex(m_nWritePosition - 1);
        const std::int16_t last = c->ring[std::size_t(newest)];
        for (int p = m_nWritePosition, n = 0; n < kDetectorRingSize - kLookAhead - 130; ++n) {
            c->Write(p, last);
            if (++p == kDetectorRingSize)
                p = 0;
        }
    }
    m_bFlushing = true;
    for (int i = 0; i < m_nInternalRate * 10; ++i) {
        for (auto& c : m_Channels)
            c->Write(m_nWritePosition, c->ring[std::size_t(RingIndex(m_nWritePosition - 1))]);
        ProcessBlock(1);
    }
    Drain(true);
    if (m_pLog)
        m_pLog->Log(kInfo, "FLUSH", "Starting the last MergeShapes()");
    MergeShapes(true);
}

void CBeatDetectionState::MergeShapes(bool final) {
    if (!final && m_Tids.Saturated())
        return;
    for (const CBeatShape& s : m_Shapes)
        if (s.tid != 0)
            m_Tids.Save(s, true, m_nLeads);
    std::array<int, kMaxDetectorLeads> upper{}, lower{};
    auto floorDiv16 = [](int t) { return t >= 0 ? t / 16 : -((-t + 15) / 16); };
    for (int l = 0; l < m_nLeads; ++l) {
        const int u = m_Channels[std::size_t(l)]->upperSlopeThreshold,
                  w = m_Channels[std::size_t(l)]->lowerSlopeThreshold;
        upper[std::size_t(l)] = u - floorDiv16(u);
        lower[std::size_t(l)] = w - floorDiv16(w);
    }
    const int domTid = m_nDominant >= 0 ? m_Shapes[std::size_t(m_nDominant)].tid : 0;
    auto log = [this](const std::string& text) {
        if (m_pLog)
            m_pLog->Log(kInfo, "MERGE", "%s", text.c_str());
    };
    const std::vector<std::uint16_t> map = m_Tids.Join(final, domTid, upper, lower, m_nJoiningRuns, log);
    m_pEvents->RemapBeats(map);
    for (CBeatShape& s : m_Shapes) {
        if (s.tid != 0 && s.tid != kNoTid && s.tid < map.size())
            s.tid = map[s.tid];
        if (s.tid != 0 && s.tid == m_Tids.GetBigNoiseTid())
            s.flaggedNoise = true;
    }
    // Active shapes that now share a tid: the one with the most beats keeps it.
    for (int a = 0; a < int(m_Shapes.size()); ++a) {
        CBeatShape& keep = m_Shapes[std::size_t(a)];
        if (keep.tid == 0 || keep.tid == kNoTid)
            continue;
        for (int b = a + 1; b < int(m_Shapes.size()); ++b) {
            CBeatShape& other = m_Shapes[std::size_t(b)];
            if (other.tid != keep.tid)
                continue;
            const bool otherKeeps = other.beatCount > keep.beatCount && b != m_nDominant && a != m_nDominant;
            const int kept = otherKeeps || b == m_nDominant ? b : a, freed = kept == a ? b : a;
            for (int i = 6; i < m_Queue.count; ++i)
                if (m_Queue[i].shape == freed)
                    m_Queue[i].shape = kept;
            if (m_nPrevious == freed)
                m_nPrevious = kept;
            m_Shapes[std::size_t(freed)].tid = 0;
            if (kept == b)
                break;
        }
    }
    for (CBeatShape& s : m_Shapes) {
        if (s.tid == 0 || s.tid == kNoTid)
            continue;
        const STidRecord& r = m_Tids.Record(s.tid);
        s.votes = r.votes;
        s.cls = r.cls;
        s.beatCount = int(r.beatCount);
    }
}

} // namespace Velt::Sordel

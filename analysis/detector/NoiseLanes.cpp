#include "analysis/detector/NoiseLanes.h"

#include "analysis/detector/DetectorLanes.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velt::Sordel {

namespace {

// The eight-lane vectors below pass by value only between functions inlined into one another in this file (never
// through a call), so the compiler's note that their calling convention depends on AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

using V = CNoiseLanes::VLanes;
// Eight lanes (AVX2), for pairs of kinds.
using VLanes8 = VInts8;
constexpr int R = kDetectorRingSize;

template <typename W> constexpr int kLanesOf = int(sizeof(W) / sizeof(int));

// Lane-wise forms of the scalar operations; a comparison gives -1 in a lane where it holds and 0 elsewhere.
template <typename W> VELT_LANE_KERNEL W Abs(W v) {
    return v < 0 ? -v : v;
}
template <typename W> VELT_LANE_KERNEL W Select(W mask, W a, W b) {
    return mask ? a : b;
}
template <typename W> VELT_LANE_KERNEL W Max(W a, W b) {
    return a > b ? a : b;
}
VELT_LANE_KERNEL bool Any(V mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(__m128i(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}
VELT_LANE_KERNEL bool Any(VLanes8 mask) {
    return Any(__builtin_shufflevector(mask, mask, 0, 1, 2, 3) | __builtin_shufflevector(mask, mask, 4, 5, 6, 7));
}
// A vector of W's lanes for a pair of kinds: the lanes of the leads (the first half of W's) from a, then from b.
template <typename W> VELT_LANE_KERNEL W Join(V a, V b) {
    if constexpr (kLanesOf<W> == 8)
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    else
        return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}
// The first four lanes of w.
VELT_LANE_KERNEL V Lower(V w) {
    return w;
}
VELT_LANE_KERNEL V Lower(VLanes8 w) {
    return __builtin_shufflevector(w, w, 0, 1, 2, 3);
}
// The upper half of w's lanes in the lower half of four.
VELT_LANE_KERNEL V Upper(V w) {
    return __builtin_shufflevector(w, w, 2, 3, 0, 1);
}
VELT_LANE_KERNEL V Upper(VLanes8 w) {
    return __builtin_shufflevector(w, w, 4, 5, 6, 7);
}
// The lower half of low's lanes and the upper half of high's.
template <typename W> VELT_LANE_KERNEL W Halves(W low, W high) {
    if constexpr (kLanesOf<W> == 8)
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 12, 13, 14, 15);
    else
        return __builtin_shufflevector(low, high, 0, 1, 6, 7);
}
// The second difference of x4 between x8 (before) and x0 (after) where x4 is a turning point, 0 elsewhere; for one
// value or for lanes.
template <typename W> VELT_LANE_KERNEL W TurningDifference(W x0, W x4, W x8) {
    const W turning = ((x4 > x8) & (x4 > x0)) | ((x4 < x8) & (x4 < x0));
    return Select(turning, x4 + x4 - x8 - x0, W{});
}
// The ring position of any position, counted round the ring.
inline int Wrap(int p) {
    // Most positions lie within a ring's length of the ring: no division for them.
    if (p >= 0)
        return p < R ? p : (p < 2 * R ? p - R : p % R);
    return p >= -R ? p + R : ((p % R) + R) % R;
}

template <typename Detector> Detector& At(const NoiseDetectorBank* const* banks, int lead, int place) {
    return static_cast<Detector&>(*(*banks[lead])[std::size_t(place)]);
}

} // namespace

CNoiseLanes::CNoiseLanes() : m_bWide(WideInstructionsAvailable()) {
    MakeBuffers();
}

void CNoiseLanes::MakeBuffers() {
    m_Samples.assign(std::size_t(4 * (R + kNoiseBlock + 16)), V{});
    m_Diffs.assign(m_Samples.size(), V{});
}

void CNoiseLanes::Release() {
    Restart();
    std::vector<V>().swap(m_Samples);
    std::vector<V>().swap(m_Diffs);
}

void CNoiseLanes::UseWideInstructions(bool use) {
    m_bWide = use && WideInstructionsAvailable();
}

bool CNoiseLanes::Fits(const NoiseDetectorBank* const* banks, int leads) {
    if (leads < 1 || leads > kLanes)
        return false;
    // The detectors of the last block fit again as long as nothing but the lanes stepped them since (the lanes leave
    // their read positions and level places alike): only the read positions are new.
    std::array<const NoiseDetector*, 6 * kLanes> detectors{};
    for (int l = 0; l < leads; ++l)
        for (int place = 0; place < 6; ++place)
            detectors[std::size_t(6 * l + place)] = (*banks[l])[std::size_t(place)].get();
    if (leads == m_nFittedLeads && detectors == m_aFitted) {
        for (int place = 0; place < 6; ++place)
            if (m_aPresent[std::size_t(place)])
                m_aRead[std::size_t(place)] = (*banks[0])[std::size_t(place)]->m_nRead;
        return true;
    }
    m_nFittedLeads = 0;
    std::array<const std::int16_t*, kLanes> rings{};
    for (int place = 0; place < 6; ++place) {
        const auto kind = NoiseDetector::EKind(place + 1);
        int nulls = 0;
        for (int l = 0; l < leads; ++l) {
            const NoiseDetector& d = *(*banks[l])[std::size_t(place)];
            if (d.GetKind() == NoiseDetector::EKind::Null) {
                ++nulls;
                continue;
            }
            if (d.GetKind() != kind || d.m_nRead != (*banks[0])[std::size_t(place)]->m_nRead)
                return false;
            if (!rings[std::size_t(l)])
                rings[std::size_t(l)] = d.m_pRing;
            if (rings[std::size_t(l)] != d.m_pRing)
                return false;
        }
        if (nulls != 0 && nulls != leads)
            return false;
        m_aPresent[std::size_t(place)] = nulls == 0;
        if (nulls != 0)
            continue;
        m_aRead[std::size_t(place)] = (*banks[0])[std::size_t(place)]->m_nRead;
        // Parameters the lanes share.
        for (int l = 1; l < leads; ++l) {
            if (place == 3) {
                const auto &a = At<SxpNoiseDetector>(banks, 0, place), &b = At<SxpNoiseDetector>(banks, l, place);
                if (a.Near() != b.Near() || a.Far() != b.Far())
                    return false;
            } else if (place == 4) {
                const auto &a = At<SeerNoiseDetector>(banks, 0, place), &b = At<SeerNoiseDetector>(banks, l, place);
                if (a.Near() != b.Near() || a.Far() != b.Far())
                    return false;
            } else if (place == 5) {
                if (At<Diff2NoiseDetector>(banks, 0, place).m_nLevelIndex !=
                    At<Diff2NoiseDetector>(banks, l, place).m_nLevelIndex)
                    return false;
            }
        }
    }
    m_aFitted = detectors;
    m_nFittedLeads = leads;
    return true;
}

bool CNoiseLanes::Plan(const NoiseDetectorBank* const* banks, int count) {
    // How far back of its read position each place reads.
    std::array<int, 6> back{0, 8, 0, 0, 0, 8};
    if (m_aPresent[3])
        back[3] = At<SxpNoiseDetector>(banks, 0, 3).Far();
    if (m_aPresent[4])
        back[4] = At<SeerNoiseDetector>(banks, 0, 4).Far();
    bool first = true;
    std::array<int, 6> delta{};
    for (int place = 0; place < 6; ++place) {
        if (!m_aPresent[std::size_t(place)])
            continue;
        if (first)
            m_nOrigin = m_aRead[std::size_t(place)];
        // The place's read position from the origin, the shorter way round the ring.
        int d = Wrap(m_aRead[std::size_t(place)] - m_nOrigin);
        if (d > R / 2)
            d -= R;
        delta[std::size_t(place)] = d;
        const int low = d + 1 - back[std::size_t(place)], high = d + count;
        m_nLow = first ? low : std::min(m_nLow, low);
        m_nHigh = first ? high : std::max(m_nHigh, high);
        first = false;
    }
    if (first)
        return false;
    for (int place = 0; place < 6; ++place)
        m_aFirst[std::size_t(place)] = delta[std::size_t(place)] + 1 - m_nLow;
    // The span is read as one run from a ring position, continued by the ring's copy of itself.
    return m_nHigh - m_nLow + 1 <= R;
}

void CNoiseLanes::Gather(const NoiseDetectorBank* const* banks, int leads) {
    const int size = m_nHigh - m_nLow + 1;
    const int start = Wrap(m_nOrigin + m_nLow);
    std::array<const std::int16_t*, kLanes> rings{};
    for (int l = 0; l < leads; ++l)
        for (int place = 0; place < 6 && !rings[std::size_t(l)]; ++place)
            if (m_aPresent[std::size_t(place)])
                rings[std::size_t(l)] = (*banks[l])[std::size_t(place)]->m_pRing;
    // The samples the last block gathered from the same rings that this block's span holds again are still in
    // place, one position after the other from m_nBase: a ring changes only ahead of the newest sample the noise
    // detectors read, and comes round to a position again only a ring's length later (the blocks between gathered
    // without a break). Only the positions beyond them are gathered; the span moves on in m_Samples until it would
    // run past its end, and then goes back to its start.
    int kept = 0;
    if (m_nGatheredStart >= 0 && rings == m_aGatheredRings) {
        const int shift = Wrap(start - m_nGatheredStart);
        if (shift < m_nGatheredSize)
            kept = std::min(m_nGatheredSize - shift, size);
        if (kept > 0) {
            m_nBase += shift;
            if (std::size_t(m_nBase + size) > m_Samples.size()) {
                std::copy_n(m_Samples.begin() + m_nBase, kept, m_Samples.begin());
                m_nBase = 0;
            }
        }
    }
    if (kept == 0)
        m_nBase = 0;
    for (int l = 0; l < leads; ++l) {
        const std::int16_t* from = rings[std::size_t(l)] + start;
        V* to = m_Samples.data() + m_nBase;
        for (int k = kept; k < size; ++k)
            to[k][l] = from[k];
    }
    m_nGatheredStart = start;
    m_nGatheredSize = size;
    m_aGatheredRings = rings;
    for (int& first : m_aFirst)
        first += m_nBase;
}

void CNoiseLanes::Step(const NoiseDetectorBank* const* banks, int leads, int count, InternalSamples* const* holds) {
    count = std::clamp(count, 0, kNoiseBlock);
    if (!Fits(banks, leads)) {
        Restart();
        for (int l = 0; l < leads; ++l)
            StepNoiseBank(*banks[l], count, holds[l]);
        return;
    }
    std::fill(m_Holds.begin(), m_Holds.begin() + count, V{});
    if (Plan(banks, count)) {
        Gather(banks, leads);
        if (m_bWide)
            StepKindsWide(banks, leads, count);
        else
            StepKindsBaseline(banks, leads, count);
    } else {
        Restart();
        if (std::any_of(m_aPresent.begin(), m_aPresent.end(), [](bool p) { return p; })) {
            for (int l = 0; l < leads; ++l)
                StepNoiseBank(*banks[l], count, holds[l]);
            return;
        }
    }
    for (int l = 0; l < leads; ++l)
        for (int i = 0; i < count; ++i)
            holds[l][i] = m_Holds[std::size_t(i)][l];
}

template <typename W, bool Fresh, bool Last>
VELT_LANE_KERNEL void CNoiseLanes::StepFlatLeadOff(const NoiseDetectorBank* const* banks, int leads, int count) {
    // The flat-line detector's lanes below, the lead-off detector's above: the latter's reference is the sample 8
    // before, and a jump (rather than a long run without one) starts its hold.
    constexpr int H = kLanesOf<W> / 2;
    W countdown{}, warmUp{}, run{}, reference{}, threshold{}, window{}, hold{};
    for (int l = 0; l < leads; ++l) {
        const FlatDetector& f = At<FlatDetector>(banks, l, 0);
        const LeadOffNoiseDetector& o = At<LeadOffNoiseDetector>(banks, l, 1);
        countdown[l] = f.m_nCountdown;
        countdown[H + l] = o.m_nCountdown;
        warmUp[l] = f.m_nWarmUp;
        warmUp[H + l] = o.m_nWarmUp;
        run[l] = f.m_nRun;
        reference[l] = f.m_nReference;
        threshold[l] = f.m_nThreshold;
        threshold[H + l] = o.m_nThreshold;
        window[l] = f.m_nWindow;
        hold[l] = f.m_nHold;
        hold[H + l] = o.m_nHold;
    }
    const V* flat = &m_Samples[std::size_t(m_aFirst[0])];
    const V* off = &m_Samples[std::size_t(m_aFirst[1])];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        const W warm = warmUp > 0;
        warmUp += warm;
        const W x = Join<W>(flat[i], off[i]);
        const W jump = ~warm & (Abs(x - Join<W>(Lower(reference), off[i - 8])) > threshold);
        const W still = ~(warm | jump);
        run = ~jump & (run - still);
        countdown = Select(Halves(still & (run > window), jump), hold, countdown);
        reference = Select(warm | jump, x, reference);
        PairHolds<W, Fresh, Last>(i, ~warm & countdown);
    }
    for (int l = 0; l < leads; ++l) {
        FlatDetector& f = At<FlatDetector>(banks, l, 0);
        LeadOffNoiseDetector& o = At<LeadOffNoiseDetector>(banks, l, 1);
        f.m_nCountdown = countdown[l];
        o.m_nCountdown = countdown[H + l];
        f.m_nWarmUp = warmUp[l];
        o.m_nWarmUp = warmUp[H + l];
        f.m_nRun = run[l];
        f.m_nReference = reference[l];
        f.m_nRead = Wrap(m_aRead[0] + count);
        o.m_nRead = Wrap(m_aRead[1] + count);
    }
}

template <typename W, bool Fresh, bool Last>
VELT_LANE_KERNEL void CNoiseLanes::StepVariations(const NoiseDetectorBank* const* banks, int leads, int count) {
    // The reversal detector's lanes below, the alternation detector's above, each summing the differences of its
    // own span; lanes without a lead never exceed their limit.
    constexpr int H = kLanesOf<W> / 2;
    W countdown{}, variation{}, hold{}, limit = W{} + INT_MAX;
    for (int l = 0; l < leads; ++l) {
        const SxpNoiseDetector& a = At<SxpNoiseDetector>(banks, l, 3);
        const SeerNoiseDetector& b = At<SeerNoiseDetector>(banks, l, 4);
        countdown[l] = a.m_nCountdown;
        countdown[H + l] = b.m_nCountdown;
        variation[l] = a.m_nVariation;
        variation[H + l] = b.m_nVariation;
        hold[l] = a.m_nHold;
        hold[H + l] = b.m_nHold;
        limit[l] = a.Limit();
        limit[H + l] = b.Limit();
    }
    // |x(i - near) - x(i - near - 1)| enters the span and |x(i - far + 1) - x(i - far)| leaves it.
    const SxpNoiseDetector& a0 = At<SxpNoiseDetector>(banks, 0, 3);
    const SeerNoiseDetector& b0 = At<SeerNoiseDetector>(banks, 0, 4);
    const V* aIn = &m_Diffs[std::size_t(m_aFirst[3] - a0.Near())];
    const V* aOut = &m_Diffs[std::size_t(m_aFirst[3] - a0.Far() + 1)];
    const V* bIn = &m_Diffs[std::size_t(m_aFirst[4] - b0.Near())];
    const V* bOut = &m_Diffs[std::size_t(m_aFirst[4] - b0.Far() + 1)];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        variation += Join<W>(aIn[i], bIn[i]) - Join<W>(aOut[i], bOut[i]);
        const W over = variation > limit;
        if (Any(over)) {
            for (int l = 0; l < leads; ++l) {
                if (over[l]) {
                    SxpNoiseDetector& d = At<SxpNoiseDetector>(banks, l, 3);
                    d.m_nRead = Wrap(m_aRead[3] + 1 + i);
                    if (d.Noisy())
                        countdown[l] = hold[l];
                }
                if (over[H + l]) {
                    SeerNoiseDetector& d = At<SeerNoiseDetector>(banks, l, 4);
                    d.m_nRead = Wrap(m_aRead[4] + 1 + i);
                    if (d.Noisy())
                        countdown[H + l] = hold[H + l];
                }
            }
        }
        PairHolds<W, Fresh, Last>(i, countdown);
    }
    for (int l = 0; l < leads; ++l) {
        SxpNoiseDetector& a = At<SxpNoiseDetector>(banks, l, 3);
        SeerNoiseDetector& b = At<SeerNoiseDetector>(banks, l, 4);
        a.m_nCountdown = countdown[l];
        b.m_nCountdown = countdown[H + l];
        a.m_nVariation = variation[l];
        b.m_nVariation = variation[H + l];
        a.m_nRead = Wrap(m_aRead[3] + count);
        b.m_nRead = Wrap(m_aRead[4] + count);
    }
}

VELT_LANE_KERNEL void CNoiseLanes::StepFlat(const NoiseDetectorBank* const* banks, int leads, int count) {
    V countdown{}, warmUp{}, run{}, reference{}, threshold{}, window{}, hold{};
    for (int l = 0; l < leads; ++l) {
        const FlatDetector& d = At<FlatDetector>(banks, l, 0);
        countdown[l] = d.m_nCountdown;
        warmUp[l] = d.m_nWarmUp;
        run[l] = d.m_nRun;
        reference[l] = d.m_nReference;
        threshold[l] = d.m_nThreshold;
        window[l] = d.m_nWindow;
        hold[l] = d.m_nHold;
    }
    const V* x = &m_Samples[std::size_t(m_aFirst[0])];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        const V warm = warmUp > 0;
        warmUp += warm;
        const V jump = ~warm & (Abs(x[i] - reference) > threshold);
        const V still = ~(warm | jump);
        run = ~jump & (run - still);
        countdown = Select(still & (run > window), hold, countdown);
        reference = Select(warm | jump, x[i], reference);
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], ~warm & countdown);
    }
    for (int l = 0; l < leads; ++l) {
        FlatDetector& d = At<FlatDetector>(banks, l, 0);
        d.m_nCountdown = countdown[l];
        d.m_nWarmUp = warmUp[l];
        d.m_nRun = run[l];
        d.m_nReference = reference[l];
        d.m_nRead = Wrap(m_aRead[0] + count);
    }
}

VELT_LANE_KERNEL void CNoiseLanes::StepLeadOff(const NoiseDetectorBank* const* banks, int leads, int count) {
    V countdown{}, warmUp{}, threshold{}, hold{};
    for (int l = 0; l < leads; ++l) {
        const LeadOffNoiseDetector& d = At<LeadOffNoiseDetector>(banks, l, 1);
        countdown[l] = d.m_nCountdown;
        warmUp[l] = d.m_nWarmUp;
        threshold[l] = d.m_nThreshold;
        hold[l] = d.m_nHold;
    }
    const V* x = &m_Samples[std::size_t(m_aFirst[1])];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        const V warm = warmUp > 0;
        warmUp += warm;
        countdown = Select(~warm & (Abs(x[i] - x[i - 8]) > threshold), hold, countdown);
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], ~warm & countdown);
    }
    for (int l = 0; l < leads; ++l) {
        LeadOffNoiseDetector& d = At<LeadOffNoiseDetector>(banks, l, 1);
        d.m_nCountdown = countdown[l];
        d.m_nWarmUp = warmUp[l];
        d.m_nRead = Wrap(m_aRead[1] + count);
    }
}

VELT_LANE_KERNEL void CNoiseLanes::StepSat(const NoiseDetectorBank* const* banks, int leads, int count) {
    V countdown{}, counter{}, sum{}, threshold{}, hold{}, limit{};
    for (int l = 0; l < leads; ++l) {
        const SatNoiseDetector& d = At<SatNoiseDetector>(banks, l, 2);
        countdown[l] = d.m_nCountdown;
        counter[l] = d.m_nCounter;
        sum[l] = d.m_nSum;
        threshold[l] = d.m_nThreshold;
        hold[l] = d.m_nHold;
        limit[l] = d.m_nLimit;
    }
    const V* x = &m_Samples[std::size_t(m_aFirst[2])];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        const V y = x[i] - (sum >> 5);
        sum += y;
        const V over = Abs(y) > threshold;
        counter = counter - over + (~over & (counter > 0));
        const V full = counter >= limit;
        counter &= ~full;
        countdown = Select(full, hold, countdown);
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], countdown);
    }
    for (int l = 0; l < leads; ++l) {
        SatNoiseDetector& d = At<SatNoiseDetector>(banks, l, 2);
        d.m_nCountdown = countdown[l];
        d.m_nCounter = counter[l];
        d.m_nSum = sum[l];
        d.m_nRead = Wrap(m_aRead[2] + count);
    }
}

template <typename Detector>
VELT_LANE_KERNEL void CNoiseLanes::StepVariation(const NoiseDetectorBank* const* banks, int leads, int place,
                                                 int count) {
    // Lanes without a lead never exceed their limit.
    V countdown{}, variation{}, hold{}, limit{INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    for (int l = 0; l < leads; ++l) {
        const Detector& d = At<Detector>(banks, l, place);
        countdown[l] = d.m_nCountdown;
        variation[l] = d.m_nVariation;
        hold[l] = d.m_nHold;
        limit[l] = d.Limit();
    }
    const Detector& first = At<Detector>(banks, 0, place);
    const int near = first.Near(), far = first.Far();
    const V* x = &m_Samples[std::size_t(m_aFirst[std::size_t(place)])];
    for (int i = 0; i < count; ++i) {
        countdown += countdown > 0;
        variation += Abs(x[i - near] - x[i - near - 1]) - Abs(x[i - far + 1] - x[i - far]);
        const V over = variation > limit;
        if (Any(over)) {
            const int read = Wrap(m_aRead[std::size_t(place)] + 1 + i);
            for (int l = 0; l < leads; ++l) {
                if (!over[l])
                    continue;
                Detector& d = At<Detector>(banks, l, place);
                d.m_nRead = read;
                if (d.Noisy())
                    countdown[l] = hold[l];
            }
        }
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], countdown);
    }
    for (int l = 0; l < leads; ++l) {
        Detector& d = At<Detector>(banks, l, place);
        d.m_nCountdown = countdown[l];
        d.m_nVariation = variation[l];
        d.m_nRead = Wrap(m_aRead[std::size_t(place)] + count);
    }
}

template <bool TurnsFirst>
VELT_LANE_KERNEL void CNoiseLanes::StepDiff2(const NoiseDetectorBank* const* banks, int leads, int count) {
    V countdown{}, extreme{}, last{}, level{}, levelSum{}, active{}, hold{}, startSum{}, staySum{}, rise{}, fall{};
    constexpr int unit = Diff2NoiseDetector::kLevelUnit;
    for (int l = 0; l < leads; ++l) {
        const Diff2NoiseDetector& d = At<Diff2NoiseDetector>(banks, l, 5);
        countdown[l] = d.m_nCountdown;
        extreme[l] = d.m_nExtreme;
        last[l] = d.m_nLast;
        level[l] = d.m_nLevel;
        levelSum[l] = d.m_nLevelSum;
        active[l] = d.m_bActive ? -1 : 0;
        hold[l] = d.m_nHold;
        startSum[l] = 128 * unit * (d.m_nThreshold + 1);
        staySum[l] = 128 * unit * d.m_nOffLevel;
        rise[l] = unit * d.m_nStep;
        fall[l] = d.m_nFall;
        // The levels are in the lanes already where the last block left them and nothing stepped the detector since.
        if (m_aLevelsOf[std::size_t(l)] != &d || m_aLevelsRead[std::size_t(l)] != d.m_nRead)
            for (int k = 0; k < 128; ++k)
                m_Levels[std::size_t(k)][l] = d.m_aLevels[k];
    }
    int levelIndex = At<Diff2NoiseDetector>(banks, 0, 5).m_nLevelIndex;
    const V* x = &m_Samples[std::size_t(m_aFirst[5])];
    // The second differences at the turning points of the samples (0 elsewhere) depend on the samples only. With
    // AVX2 they are worked out first, as plain lanes, so that the compiler takes two positions at a time (the
    // baseline instructions lack the minima and maxima that make that pay).
    if constexpr (TurnsFirst) {
        const int* s = reinterpret_cast<const int*>(x);
        int* turns = reinterpret_cast<int*>(m_Turns.data());
        for (int k = 0; k < count * kLanes; ++k)
            turns[k] = TurningDifference(s[k], s[k - 4 * kLanes], s[k - 8 * kLanes]);
    }
    for (int i = 0; i < count; ++i) {
        V e = TurnsFirst ? m_Turns[std::size_t(i)] : TurningDifference(x[i], x[i - 4], x[i - 8]);
        const V sameSign = ((e > 0) == (extreme > 0)) & (extreme != 0);
        const V smaller = (e != 0) & sameSign & (Abs(e) <= Abs(last));
        extreme = Select((e != 0) & ~smaller, e, extreme);
        e &= ~smaller;
        const V lowered = level - fall;
        level = Select(level < unit * Abs(last), level + rise, lowered & (lowered > 0));
        last = e;
        V& kept = m_Levels[std::size_t(levelIndex)];
        levelSum += level - kept;
        kept = level;
        levelIndex = (levelIndex + 1) & 127;
        // The mean of the levels against the off level and the threshold, as sums (see the detector's own step).
        const V stays = active & (levelSum >= staySum);
        const V starts = ~active & (levelSum >= startSum);
        const V held = stays | starts;
        countdown = Select(starts, hold, countdown);
        active = held;
        countdown += ~held & (countdown > 0);
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], countdown);
    }
    for (int l = 0; l < leads; ++l) {
        Diff2NoiseDetector& d = At<Diff2NoiseDetector>(banks, l, 5);
        d.m_nCountdown = countdown[l];
        d.m_nExtreme = extreme[l];
        d.m_nLast = last[l];
        d.m_nLevel = level[l];
        d.m_nLevelSum = levelSum[l];
        d.m_bActive = active[l] != 0;
        d.m_nLevelIndex = levelIndex;
        for (int k = 0; k < 128; ++k)
            d.m_aLevels[k] = m_Levels[std::size_t(k)][l];
        d.m_nRead = Wrap(m_aRead[5] + count);
        m_aLevelsOf[std::size_t(l)] = &d;
        m_aLevelsRead[std::size_t(l)] = d.m_nRead;
    }
}

template <typename W, bool Fresh, bool Last> VELT_LANE_KERNEL void CNoiseLanes::PairHolds(int i, W holds) {
    W* pairs = reinterpret_cast<W*>(m_PairHolds.data());
    if constexpr (!Fresh)
        holds = Max(holds, pairs[i]);
    if constexpr (Last)
        m_Holds[std::size_t(i)] = Max(m_Holds[std::size_t(i)], Max(Lower(holds), Upper(holds)));
    else
        pairs[i] = holds;
}

template <typename W>
VELT_LANE_KERNEL void CNoiseLanes::StepKinds(const NoiseDetectorBank* const* banks, int leads, int count) {
    const bool paired = leads <= kLanesOf<W> / 2;
    const bool flatLeadOff = paired && m_aPresent[0] && m_aPresent[1];
    const bool variations = paired && m_aPresent[3] && m_aPresent[4];
    if (flatLeadOff) {
        if (variations)
            StepFlatLeadOff<W, true, false>(banks, leads, count);
        else
            StepFlatLeadOff<W, true, true>(banks, leads, count);
    } else {
        if (m_aPresent[0])
            StepFlat(banks, leads, count);
        if (m_aPresent[1])
            StepLeadOff(banks, leads, count);
    }
    if (m_aPresent[2])
        StepSat(banks, leads, count);
    if (variations) {
        // The differences the two detectors' spans take in and let go of in this block.
        const int aFirst = m_aFirst[3], bFirst = m_aFirst[4];
        const int aNear = At<SxpNoiseDetector>(banks, 0, 3).Near(), aFar = At<SxpNoiseDetector>(banks, 0, 3).Far();
        const int bNear = At<SeerNoiseDetector>(banks, 0, 4).Near(), bFar = At<SeerNoiseDetector>(banks, 0, 4).Far();
        const int from = std::min(aFirst - aFar, bFirst - bFar) + 1;
        const int to = std::max(aFirst - aNear, bFirst - bNear) + count;
        // As plain lanes, so that the compiler takes as many positions at a time as its vectors hold.
        const int* x = reinterpret_cast<const int*>(m_Samples.data());
        int* d = reinterpret_cast<int*>(m_Diffs.data());
        for (int k = from * kLanes; k < to * kLanes; ++k)
            d[k] = std::abs(x[k] - x[k - kLanes]);
        if (flatLeadOff)
            StepVariations<W, false, true>(banks, leads, count);
        else
            StepVariations<W, true, true>(banks, leads, count);
    } else {
        if (m_aPresent[3])
            StepVariation<SxpNoiseDetector>(banks, leads, 3, count);
        if (m_aPresent[4])
            StepVariation<SeerNoiseDetector>(banks, leads, 4, count);
    }
    if (m_aPresent[5])
        StepDiff2<kLanesOf<W> == 8>(banks, leads, count);
}

void CNoiseLanes::StepKindsBaseline(const NoiseDetectorBank* const* banks, int leads, int count) {
    StepKinds<V>(banks, leads, count);
}

// The same steps with the wider instruction set (absolute values, maxima and selections in one instruction each),
// and pairs of kinds in eight lanes.
VELT_WIDE_FUNCTION void CNoiseLanes::StepKindsWide(const NoiseDetectorBank* const* banks, int leads, int count) {
    StepKinds<VLanes8>(banks, leads, count);
}

} // namespace Velt::Sordel

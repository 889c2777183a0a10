#include "analysis/detector/NoiseDetector.h"

#include <algorithm>
#include <cstdlib>

namespace Velt::Sordel {

namespace {

// How long the oscillation and second-derivative detectors hold their noise after their window last found it. Held
// four seconds or more, a burst of a second or two of artefact took the clean beats after it into the noise region,
// and every beat there is dropped: on real recordings most of the beats lost lay in such tails. The windows already
// bridge the gaps of continuous noise (0.3 to 1.3 s each); a second on top bridges the rest.
constexpr int kOscillationHoldMs = 1000;

// The second-derivative detector's threshold, in percent of the median detection peak of the lead's beats (it follows
// their amplitude, so the same recording at another gain keeps its noise). At a third of it, muscle noise whose
// swings reach half the beats' was found only in bursts, and the false beats between them set the shortest RR.
constexpr int kDiff2ThresholdPercent = 20;

} // namespace

NoiseDetector::NoiseDetector(EKind kind, const std::int16_t* ring, SamplesPerSecond rate, InternalSamples window,
                             InternalSamples hold, Units10uV threshold)
    : m_eKind(kind), m_pRing(ring), m_nRead(kDetectorRingSize - 46), m_nRate(rate), m_nWindow(window), m_nHold(hold),
      m_nThreshold(threshold) {}

FlatDetector::FlatDetector(const std::int16_t* ring, SamplesPerSecond rate, int windowMs)
    : CBlockNoiseDetector(EKind::Flat, ring, rate, rate * windowMs / 1000, rate * 3500 / 1000, 1) {
    m_nWarmUp = 46;
}

LeadOffNoiseDetector::LeadOffNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate)
    : CBlockNoiseDetector(EKind::LeadOff, ring, rate, rate * 64 / 1000, rate * 4064 / 1000, 600) {
    m_nWarmUp = 53;
}

SatNoiseDetector::SatNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate)
    : CBlockNoiseDetector(EKind::Sat, ring, rate, rate * 500 / 1000, rate * 4000 / 1000, 250), m_nLimit(rate / 4) {
    m_nWarmUp = 0;
}

SxpNoiseDetector::SxpNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold)
    : CBlockNoiseDetector(EKind::Sxp, ring, rate, rate * 200 / 1000, rate * kOscillationHoldMs / 1000, threshold),
      m_nSpan(rate * 300 / 1000), m_nLag(rate / 4) {
    SetThreshold(threshold);
}

void SxpNoiseDetector::SetThreshold(int value) {
    if (value > 40 && value * 40 / 100 != m_nThreshold) {
        m_nThreshold = value * 40 / 100;
        m_nTrailRead = -1; // the counts of the last trail used the old threshold
    }
}

inline void SxpNoiseDetector::NextReversalState(SReversalState& s, int x) const {
    if (s.direction == 0) {
        if (x - s.extreme > 1)
            s.direction = 1;
        else if (s.extreme - x > 1)
            s.direction = -1;
        if (s.direction != 0)
            s.extreme = x;
    } else if (s.direction > 0) {
        if (x > s.extreme)
            s.extreme = x;
        else if (s.extreme - x > 1) {
            if (s.extreme - s.turn > m_nThreshold)
                ++s.count;
            s.turn = s.extreme;
            s.extreme = x;
            s.direction = -1;
        }
    } else {
        if (x < s.extreme)
            s.extreme = x;
        else if (x - s.extreme > 1) {
            if (s.turn - s.extreme > m_nThreshold)
                ++s.count;
            s.turn = s.extreme;
            s.extreme = x;
            s.direction = 1;
        }
    }
}

int SxpNoiseDetector::CountReversals(bool followLast) const {
    // Samples from the oldest of the span to the newest, which lies `lag` behind the read position.
    const SReversalState s = CountAlong(
        followLast ? &m_aTrail : nullptr, m_nTrailRead, m_nLag + m_nSpan - 1, m_nLag,
        [](int x) {
            return SReversalState{0, x, x, 0};
        },
        [this](SReversalState& t, int x) { NextReversalState(t, x); });
    // An unfinished last swing counts one more.
    return s.count + (s.direction != 0 ? 1 : 0);
}

SeerNoiseDetector::SeerNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold)
    : CBlockNoiseDetector(EKind::Seer, ring, rate, rate * 600 / 1000, rate * kOscillationHoldMs / 1000, threshold),
      m_nSpan(rate * 400 / 1000) {
    SetThreshold(threshold);
}

void SeerNoiseDetector::SetThreshold(int value) {
    if (value > 40 && value * 30 / 100 != m_nThreshold) {
        m_nThreshold = value * 30 / 100;
        m_nTrailRead = -1; // the last trail's states followed the old threshold
    }
}

inline void SeerNoiseDetector::NextAlternationState(SAlternationState& s, int x) const {
    if (x < s.low)
        s.low = x;
    if (x > s.high)
        s.high = x;
    if (s.state <= 0 && x - s.low > m_nThreshold) {
        ++s.count;
        s.state = 1;
        s.high = x;
    } else if (s.state >= 0 && s.high - x > m_nThreshold) {
        ++s.count;
        s.state = -1;
        s.low = x;
    }
}

int SeerNoiseDetector::CountAlternations(bool followLast) const {
    return CountAlong(
               followLast ? &m_aTrail : nullptr, m_nTrailRead, 2 * m_nSpan - 1, m_nSpan,
               [](int x) {
                   return SAlternationState{x, x, 0, 0};
               },
               [this](SAlternationState& t, int x) { NextAlternationState(t, x); })
        .count;
}

Diff2NoiseDetector::Diff2NoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold, int mode)
    : CBlockNoiseDetector(EKind::Diff2, ring, rate, rate * 1600 / 1000, rate * kOscillationHoldMs / 1000, 100),
      m_nMode(mode) {
    if (mode == 2)
        SetThreshold(threshold);
    else
        m_nStep = mode == 1 ? 5 : 10;
}

void Diff2NoiseDetector::SetFloor(int floor) {
    if (floor != m_nFloor) {
        m_nFloor = floor;
        if (m_nMode == 2)
            SetThreshold(m_nValue);
    }
}

void Diff2NoiseDetector::SetThreshold(int value) {
    m_nValue = value;
    if (m_nMode == 2) {
        const int t = std::max(value * kDiff2ThresholdPercent / 100, m_nFloor);
        m_nThreshold = t;
        m_nOffLevel = t * 3 / 4;
        m_nStep = t / 10;
        // The threshold and the step follow the lead's beats; so does the fall, a fifth of the step (at least 1, as
        // at the start value), exactly: the level is kept in fifths. A fall of 1 whatever the step makes the level of
        // clean beats grow with the square of their amplitude (and with the heart rate) against a threshold that
        // grows only with the amplitude, and a fall of a fifth rounded down still rises faster against the threshold
        // at steps of 6 to 9 than at 5 or 10: clean leads with QRS complexes of three or four millivolts, and the
        // same recording at twice or three times its gain, were taken for noise.
        m_nFall = std::max(kLevelUnit, m_nStep);
    } else {
        m_nThreshold = value / 4 > 100 ? value / 4 : 100;
    }
}

std::unique_ptr<NoiseDetector> MakeNoiseDetector(int index, int mask, const std::int16_t* ring, SamplesPerSecond rate,
                                                 int amplitudeThreshold, int slopeThreshold, int diff2Mode) {
    if (!(mask & (1 << index)))
        return std::make_unique<NullNoiseDetector>(ring);
    switch (index) {
    case 0:
        return std::make_unique<FlatDetector>(ring, rate, 1500);
    case 1:
        return std::make_unique<LeadOffNoiseDetector>(ring, rate);
    case 2:
        return std::make_unique<SatNoiseDetector>(ring, rate);
    case 3:
        return std::make_unique<SxpNoiseDetector>(ring, rate, amplitudeThreshold);
    case 4:
        return std::make_unique<SeerNoiseDetector>(ring, rate, amplitudeThreshold);
    default:
        return std::make_unique<Diff2NoiseDetector>(ring, rate, slopeThreshold, diff2Mode);
    }
}

namespace {

// Steps the detector at a place of the bank `count` times, raising holds[i] to its count after step i: the kind that
// place holds steps the block itself (inlined), a disabled place costs nothing, and anything else goes through the
// virtual step. A function of its own for each kind: inlined together into the bank's step, the six loops' states
// would not fit the registers.
template <typename Detector>
__attribute__((noinline)) void StepBlockAs(NoiseDetector& d, NoiseDetector::EKind kind, int count, int* holds) {
    if (d.GetKind() == kind) {
        static_cast<Detector&>(d).StepBlock(count, holds);
    } else if (d.GetKind() != NoiseDetector::EKind::Null) {
        for (int i = 0; i < count; ++i)
            holds[i] = std::max(holds[i], d.Step());
    }
}

} // namespace

void StepNoiseBank(const NoiseDetectorBank& bank, int count, int* holds) {
    using EKind = NoiseDetector::EKind;
    // A local array: the compiler knows the detectors' members cannot change through it.
    std::array<int, kNoiseBlock> local{};
    count = std::clamp(count, 0, kNoiseBlock);
    StepBlockAs<FlatDetector>(*bank[0], EKind::Flat, count, local.data());
    StepBlockAs<LeadOffNoiseDetector>(*bank[1], EKind::LeadOff, count, local.data());
    StepBlockAs<SatNoiseDetector>(*bank[2], EKind::Sat, count, local.data());
    StepBlockAs<SxpNoiseDetector>(*bank[3], EKind::Sxp, count, local.data());
    StepBlockAs<SeerNoiseDetector>(*bank[4], EKind::Seer, count, local.data());
    StepBlockAs<Diff2NoiseDetector>(*bank[5], EKind::Diff2, count, local.data());
    std::copy(local.begin(), local.begin() + count, holds);
}

} // namespace Velt::Sordel

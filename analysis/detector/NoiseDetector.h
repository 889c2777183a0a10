#pragma once
// The six noise detectors that watch each analysed lead of the beat detector, sample by sample, for a flat line,
// lead-off jumps, saturation, fast oscillation, erratic swings and high second-derivative energy. Each reads the
// lead's ring buffer (shared with the QRS detection; kDetectorRingSize samples followed by a copy of them, so that
// reads behind a position need no wrap) one sample per step and returns its remaining hold count; a
// count above 0 means the lead is unusable. Samples and thresholds are detector units (10 µV), windows and holds
// samples at the internal rate.

#include "analysis/detector/DetectorUnits.h"
#include <algorithm>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Velt::Sordel {

inline constexpr int kDetectorRingSize = 1792;

class CNoiseLanes;

class NoiseDetector {
public:
    // The concrete detector, so that the per-sample step of a lead's bank can call it directly.
    enum class EKind { Null, Flat, LeadOff, Sat, Sxp, Seer, Diff2 };

    NoiseDetector(EKind kind, const std::int16_t* ring, SamplesPerSecond rate, InternalSamples window,
                  InternalSamples hold, Units10uV threshold);
    virtual ~NoiseDetector() = default;
    NoiseDetector(const NoiseDetector&) = delete;
    NoiseDetector& operator=(const NoiseDetector&) = delete;

    virtual const char* GetName() const = 0;
    virtual void SetThreshold(int value) { m_nThreshold = value; }
    // Consumes one sample; the remaining hold count (above 0: noise).
    virtual int Step() = 0;

    InternalSamples GetWindow() const { return m_nWindow; }
    InternalSamples GetHold() const { return m_nHold; }
    Units10uV GetThreshold() const { return m_nThreshold; }
    EKind GetKind() const { return m_eKind; }

protected:
    friend class CNoiseLanes;
    // The sample `back` positions (at most a ring's length) before the read position.
    int Behind(int back) const { return m_pRing[m_nRead - back + kDetectorRingSize]; }
    // A count over the samples from `oldest` to `newest` positions behind the read position by a state machine that
    // starts afresh at the oldest one (start(x)) and moves on with next(state, x); a State has a member `count`, and
    // Same() compares the rest. With a trail (the last count's states by ring position modulo kTrailLength, and the
    // read position it was made at; -1: none) a count one position after the last one follows its own states only
    // until one is the same as the last count's at that position: from there on the two go alike, and the rest of
    // the count is the last count's up to the newest sample. The count is the same with a trail and without.
    static constexpr int kTrailLength = 64;
    template <typename State, typename Start, typename Next>
    State CountAlong(std::array<State, kTrailLength>* trail, int& trailRead, int oldest, int newest, Start start,
                     Next next) const {
        // The ring's length (and the range of unsigned) is a multiple of the trail's.
        static_assert(kDetectorRingSize % kTrailLength == 0);
        auto at = [&](int back) -> State& {
            return (*trail)[std::size_t(unsigned(m_nRead - back) & unsigned(kTrailLength - 1))];
        };
        const bool keep = trail && oldest - newest < kTrailLength;
        const bool follows =
            keep && trailRead >= 0 && m_nRead == (trailRead + 1 == kDetectorRingSize ? 0 : trailRead + 1);
        if (trail)
            trailRead = keep ? m_nRead : -1;
        State s = start(Behind(oldest));
        int back = oldest;
        bool joined = false;
        for (;;) {
            // The last count's span holds every position but the newest.
            if (follows && back > newest && at(back).Same(s)) {
                joined = true;
                break;
            }
            if (keep)
                at(back) = s;
            if (back == newest)
                break;
            --back;
            next(s, Behind(back));
        }
        if (!joined)
            return s;
        // The trail's counts from the joining position on are this count's plus `constant`: so become those before.
        const int constant = at(back).count - s.count;
        for (int b = oldest; b > back; --b)
            at(b).count += constant;
        s = at(newest + 1);
        next(s, Behind(newest));
        at(newest) = s;
        s.count -= constant;
        return s;
    }
    // The steps of a detector that watches the total variation of the samples from `near` to `far` positions behind
    // the read position, kept as it slides: where it exceeds the limit, `noisy` (which reads the ring at the read
    // position) decides whether the hold starts.
    template <typename Noisy>
    void StepVariationBlock(int count, int* holds, int& variationKept, int near, int far, int limit, Noisy noisy) {
        int countdown = m_nCountdown, read = m_nRead, variation = variationKept;
        const int hold = m_nHold;
        const std::int16_t* const ring = m_pRing;
        for (int i = 0; i < count; ++i) {
            NextSample(countdown, read);
            // The sample `back` positions before the read position, from the ring's copy of itself.
            const std::int16_t* const at = ring + read + kDetectorRingSize;
            variation += std::abs(at[-near] - at[-near - 1]) - std::abs(at[-far + 1] - at[-far]);
            if (variation > limit) {
                m_nRead = read;
                if (noisy())
                    countdown = hold;
            }
            holds[i] = std::max(holds[i], countdown);
        }
        m_nCountdown = countdown;
        m_nRead = read;
        variationKept = variation;
    }
    // The start of a step on a block's locals: the hold counts one down, the read position moves on (wrapping).
    static void NextSample(int& countdown, int& read) {
        if (countdown > 0)
            --countdown;
        if (++read == kDetectorRingSize)
            read = 0;
    }

    EKind m_eKind;
    const std::int16_t* m_pRing;
    int m_nRead; // ring position of the newest sample read
    SamplesPerSecond m_nRate;
    InternalSamples m_nWindow;
    InternalSamples m_nHold;
    Units10uV m_nThreshold;
    InternalSamples m_nCountdown = 0; // the hold left
    InternalSamples m_nWarmUp = 45;
};

// A detector whose steps run a block at a time (StepBlock); a single step is a block of one.
template <typename Detector> class CBlockNoiseDetector : public NoiseDetector {
public:
    using NoiseDetector::NoiseDetector;
    int Step() final {
        int hold = 0;
        static_cast<Detector*>(this)->StepBlock(1, &hold);
        return hold;
    }
};

class FlatDetector final : public CBlockNoiseDetector<FlatDetector> {
public:
    FlatDetector(const std::int16_t* ring, SamplesPerSecond rate, int windowMs = 1500);
    const char* GetName() const override { return "Flat"; }
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);

private:
    friend class CNoiseLanes;
    int m_nRun = 0;
    int m_nReference = 0;
};

class LeadOffNoiseDetector final : public CBlockNoiseDetector<LeadOffNoiseDetector> {
public:
    LeadOffNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate);
    const char* GetName() const override { return "LeadOff"; }
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);
};

class SatNoiseDetector final : public CBlockNoiseDetector<SatNoiseDetector> {
public:
    SatNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate);
    const char* GetName() const override { return "Sat"; }
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);

private:
    friend class CNoiseLanes;
    int m_nLimit;
    int m_nCounter = 0;
    int m_nSum = 0;
};

// Counts reversals that follow a swing larger than the threshold over 0.3 s; more than 6 is noise.
class SxpNoiseDetector final : public CBlockNoiseDetector<SxpNoiseDetector> {
public:
    SxpNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold);
    const char* GetName() const override { return "Sxp"; }
    void SetThreshold(int value) override;
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);
    // The reversals in the span of samples that ends `lag` samples before the read position. With `followLast`
    // (the detector's own way) a count at the read position after the last count's follows that count's states
    // where it can; without it the span is counted afresh: the number is the same.
    int CountReversals(bool followLast = true) const;

private:
    friend class CNoiseLanes;
    // The span's total variation bounds the count: more than 6 reversals need six disjoint swings larger than the
    // threshold, so a span that moves less cannot be noise and is not scanned.
    int Near() const { return m_nLag; }
    int Far() const { return m_nLag + m_nSpan; }
    int Limit() const { return 6 * m_nThreshold; }
    bool Noisy() const { return CountReversals() > 6; }
    // The count's state after a sample of the span: the direction of the swing (0 before the first move of more
    // than 1), its extreme, where it turned, and the reversals counted.
    struct SReversalState {
        int direction, extreme, turn, count;
        bool Same(const SReversalState& o) const {
            return direction == o.direction && extreme == o.extreme && turn == o.turn;
        }
    };
    void NextReversalState(SReversalState& s, int x) const;
    int m_nSpan;
    int m_nLag;
    int m_nVariation = 0; // sum of |x(i) - x(i - 1)| over the span
    // The last count's states (see CountAlong).
    mutable std::array<SReversalState, kTrailLength> m_aTrail{};
    mutable int m_nTrailRead = -1;
};

// Counts alternations of rises and falls larger than the threshold over 0.4 s; more than 8 is noise.
class SeerNoiseDetector final : public CBlockNoiseDetector<SeerNoiseDetector> {
public:
    SeerNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold);
    const char* GetName() const override { return "Seer"; }
    void SetThreshold(int value) override;
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);
    // The alternations in the span of samples that ends `span` samples before the read position; `followLast` as
    // in CountReversals.
    int CountAlternations(bool followLast = true) const;

private:
    friend class CNoiseLanes;
    // More than 8 alternations need the signal to move by more than the threshold nine times over.
    int Near() const { return m_nSpan; }
    int Far() const { return 2 * m_nSpan; }
    int Limit() const { return 9 * m_nThreshold; }
    bool Noisy() const { return CountAlternations() > 8; }
    // The count's state after a sample of the span: the lowest and highest values since the last fall and rise,
    // the direction of the last alternation (0 before the first), and the alternations counted.
    struct SAlternationState {
        int low, high, state, count;
        bool Same(const SAlternationState& o) const { return low == o.low && high == o.high && state == o.state; }
    };
    void NextAlternationState(SAlternationState& s, int x) const;
    int m_nSpan;
    int m_nVariation = 0; // sum of |x(i) - x(i - 1)| over the span
    // The last count's states (see CountAlong).
    mutable std::array<SAlternationState, kTrailLength> m_aTrail{};
    mutable int m_nTrailRead = -1;
};

class Diff2NoiseDetector final : public CBlockNoiseDetector<Diff2NoiseDetector> {
public:
    Diff2NoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold, int mode);
    const char* GetName() const override { return "Diff2"; }
    void SetThreshold(int value) override;
    // The least threshold in mode 2 (40 at the start), which follows the lead's own scale; the threshold is worked
    // out again from the last value given.
    void SetFloor(int floor);
    // `count` steps; holds[i] becomes the larger of itself and the hold count after step i.
    void StepBlock(int count, int* holds);
    int GetOffLevel() const { return m_nOffLevel; }
    int GetStepSize() const { return m_nStep; }
    // What the level loses at a sample that does not raise it, in fifths of a unit.
    int GetFallFifths() const { return m_nFall; }

    // The level is kept in fifths of a unit, so that it can fall by a fifth of its step exactly.
    static constexpr int kLevelUnit = 5;

private:
    friend class CNoiseLanes;
    int m_nMode;
    int m_nFloor = 40;
    int m_nValue = 150; // the value the threshold was last worked out from
    int m_nOffLevel = 75;
    int m_nStep = 10;
    int m_nFall = kLevelUnit; // in fifths
    int m_nExtreme = 0;
    int m_nLast = 0;
    int m_nLevel = 0; // in fifths, as the 128 kept levels and their sum
    int m_aLevels[128] = {};
    int m_nLevelIndex = 0;
    int m_nLevelSum = 0;
    bool m_bActive = false;
};

class NullNoiseDetector final : public NoiseDetector {
public:
    explicit NullNoiseDetector(const std::int16_t* ring) : NoiseDetector(EKind::Null, ring, 0, 0, 0, 0) {}
    const char* GetName() const override { return "Null"; }
    void SetThreshold(int) override {}
    int Step() override { return 0; }
};

// The per-sample steps, visible to the bank's step so that they inline into its loop. Each detector steps a block
// of samples with its state in locals, written back once at the end: the state changes only under conditions, and
// the compiler does not keep conditionally stored members in registers across the steps itself. A single step is a
// block of one.

inline void FlatDetector::StepBlock(int count, int* holds) {
    int countdown = m_nCountdown, read = m_nRead, warmUp = m_nWarmUp, run = m_nRun, reference = m_nReference;
    const int threshold = m_nThreshold, window = m_nWindow, hold = m_nHold;
    const std::int16_t* const ring = m_pRing;
    for (int i = 0; i < count; ++i) {
        NextSample(countdown, read);
        const int x = ring[read];
        int result = countdown;
        if (warmUp > 0) {
            --warmUp;
            reference = x;
            result = 0;
        } else if (std::abs(x - reference) > threshold) {
            run = 0;
            reference = x;
        } else if (++run > window) {
            countdown = result = hold;
        }
        holds[i] = std::max(holds[i], result);
    }
    m_nCountdown = countdown;
    m_nRead = read;
    m_nWarmUp = warmUp;
    m_nRun = run;
    m_nReference = reference;
}

inline void LeadOffNoiseDetector::StepBlock(int count, int* holds) {
    int countdown = m_nCountdown, read = m_nRead, warmUp = m_nWarmUp;
    const int threshold = m_nThreshold, hold = m_nHold;
    const std::int16_t* const ring = m_pRing;
    for (int i = 0; i < count; ++i) {
        NextSample(countdown, read);
        int result = countdown;
        if (warmUp > 0) {
            --warmUp;
            result = 0;
        } else if (std::abs(ring[read] - ring[read + kDetectorRingSize - 8]) > threshold) {
            countdown = result = hold;
        }
        holds[i] = std::max(holds[i], result);
    }
    m_nCountdown = countdown;
    m_nRead = read;
    m_nWarmUp = warmUp;
}

inline void SatNoiseDetector::StepBlock(int count, int* holds) {
    int countdown = m_nCountdown, read = m_nRead, counter = m_nCounter, sum = m_nSum;
    const int threshold = m_nThreshold, hold = m_nHold, limit = m_nLimit;
    const std::int16_t* const ring = m_pRing;
    for (int i = 0; i < count; ++i) {
        NextSample(countdown, read);
        // The running sum removes the baseline; the shift rounds towards minus infinity on purpose.
        const int y = ring[read] - (sum >> 5);
        sum += y;
        if (std::abs(y) > threshold)
            ++counter;
        else if (counter > 0)
            --counter;
        if (counter >= limit) {
            counter = 0;
            countdown = hold;
        }
        holds[i] = std::max(holds[i], countdown);
    }
    m_nCountdown = countdown;
    m_nRead = read;
    m_nCounter = counter;
    m_nSum = sum;
}

inline void SxpNoiseDetector::StepBlock(int count, int* holds) {
    // Continuous detection is always on: the window is evaluated at every sample.
    StepVariationBlock(count, holds, m_nVariation, Near(), Far(), Limit(), [this] { return Noisy(); });
}

inline void SeerNoiseDetector::StepBlock(int count, int* holds) {
    StepVariationBlock(count, holds, m_nVariation, Near(), Far(), Limit(), [this] { return Noisy(); });
}

inline void Diff2NoiseDetector::StepBlock(int count, int* holds) {
    int countdown = m_nCountdown, read = m_nRead, extreme = m_nExtreme, last = m_nLast, level = m_nLevel;
    int levelIndex = m_nLevelIndex, levelSum = m_nLevelSum;
    bool active = m_bActive;
    const int hold = m_nHold, fall = m_nFall, rise = kLevelUnit * m_nStep;
    // The mean of the 128 levels against the threshold and the off level, compared as sums of fifths: a mean (rounded
    // down) above the threshold is a sum of at least 128 x (threshold + 1) units.
    const int startSum = 128 * kLevelUnit * (m_nThreshold + 1), staySum = 128 * kLevelUnit * m_nOffLevel;
    const std::int16_t* const ring = m_pRing;
    int* const levels = m_aLevels;
    for (int i = 0; i < count; ++i) {
        if (++read == kDetectorRingSize)
            read = 0;
        const std::int16_t* const at = ring + read + kDetectorRingSize;
        const int x0 = at[0], x4 = at[-4], x8 = at[-8];
        int e = 0;
        if ((x4 > x8 && x4 > x0) || (x4 < x8 && x4 < x0))
            e = 2 * x4 - x8 - x0;
        if (e != 0) {
            const bool sameSign = (e > 0) == (extreme > 0) && extreme != 0;
            if (sameSign && std::abs(e) <= std::abs(last))
                e = 0;
            else
                extreme = e;
        }
        if (level < kLevelUnit * std::abs(last))
            level += rise;
        else
            level = std::max(0, level - fall);
        last = e;
        levelSum += level - levels[levelIndex];
        levels[levelIndex] = level;
        levelIndex = (levelIndex + 1) & 127;
        bool held = false;
        if (active) {
            if (levelSum >= staySum)
                held = true;
            else
                active = false;
        } else if (levelSum >= startSum) {
            countdown = hold;
            active = true;
            held = true;
        }
        if (!held && countdown > 0)
            --countdown;
        holds[i] = std::max(holds[i], countdown);
    }
    m_nCountdown = countdown;
    m_nRead = read;
    m_nExtreme = extreme;
    m_nLast = last;
    m_nLevel = level;
    m_nLevelIndex = levelIndex;
    m_nLevelSum = levelSum;
    m_bActive = active;
}

// The detector of place `index` (0 Flat .. 5 Diff2), or a null detector when its bit is clear in the mask.
std::unique_ptr<NoiseDetector> MakeNoiseDetector(int index, int mask, const std::int16_t* ring, SamplesPerSecond rate,
                                                 int amplitudeThreshold, int slopeThreshold, int diff2Mode);

using NoiseDetectorBank = std::array<std::unique_ptr<NoiseDetector>, 6>;

// Steps every detector of a lead's bank (as MakeNoiseDetector fills its places) by `count` samples (at most
// kNoiseBlock); holds[i] becomes the largest hold count of the detectors after their step i. Each detector runs its
// steps in one loop, calling its place's own kind directly, so the steps inline and its state stays at hand. The
// detectors depend on nothing but the ring and their thresholds, so a block may run ahead of the other per-sample
// work as long as the samples are in the ring and no threshold changes within the block.
inline constexpr int kNoiseBlock = 128;
void StepNoiseBank(const NoiseDetectorBank& bank, int count, int* holds);

} // namespace Velt::Sordel

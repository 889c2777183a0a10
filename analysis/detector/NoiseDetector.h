#pragma once
// The six noise detectors that watch each analysed lead of the beat detector, sample by sample, for a flat line,
// lead-off jumps, saturation, fast oscillation, erratic swings and high second-derivative energy. Each reads the
// lead's ring buffer (shared with the QRS detection) one sample per step and returns its remaining hold count; a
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
    // Advances the read position (wrapping) and returns the sample there.
    int ReadNext() {
        if (++m_nRead == kDetectorRingSize)
            m_nRead = 0;
        return m_pRing[m_nRead];
    }
    // The sample `back` positions before the read position.
    int Behind(int back) const {
        int p = m_nRead - back;
        if (p < 0)
            p += kDetectorRingSize;
        return m_pRing[p];
    }
    void CountDown() {
        if (m_nCountdown > 0)
            --m_nCountdown;
    }
    // Warm-up steps left; true while warming up (and counts one down).
    bool WarmingUp() {
        if (m_nWarmUp > 0) {
            --m_nWarmUp;
            return true;
        }
        return false;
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

class FlatDetector final : public NoiseDetector {
public:
    FlatDetector(const std::int16_t* ring, SamplesPerSecond rate, int windowMs = 1500);
    const char* GetName() const override { return "Flat"; }
    int Step() override;

private:
    int m_nRun = 0;
    int m_nReference = 0;
};

class LeadOffNoiseDetector final : public NoiseDetector {
public:
    LeadOffNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate);
    const char* GetName() const override { return "LeadOff"; }
    int Step() override;
};

class SatNoiseDetector final : public NoiseDetector {
public:
    SatNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate);
    const char* GetName() const override { return "Sat"; }
    int Step() override;

private:
    int m_nLimit;
    int m_nCounter = 0;
    int m_nSum = 0;
};

// Counts reversals that follow a swing larger than the threshold over 0.3 s; more than 6 is noise.
class SxpNoiseDetector final : public NoiseDetector {
public:
    SxpNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold);
    const char* GetName() const override { return "Sxp"; }
    void SetThreshold(int value) override;
    int Step() override;
    // The reversals in the span of samples that ends `lag` samples before the read position.
    int CountReversals() const;

private:
    int m_nSpan;
    int m_nLag;
    int m_nVariation = 0; // sum of |x(i) - x(i - 1)| over the span
};

// Counts alternations of rises and falls larger than the threshold over 0.4 s; more than 8 is noise.
class SeerNoiseDetector final : public NoiseDetector {
public:
    SeerNoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold);
    const char* GetName() const override { return "Seer"; }
    void SetThreshold(int value) override;
    int Step() override;
    int CountAlternations() const;

private:
    int m_nSpan;
    int m_nVariation = 0; // sum of |x(i) - x(i - 1)| over the span
};

class Diff2NoiseDetector final : public NoiseDetector {
public:
    Diff2NoiseDetector(const std::int16_t* ring, SamplesPerSecond rate, int threshold, int mode);
    const char* GetName() const override { return "Diff2"; }
    void SetThreshold(int value) override;
    int Step() override;
    int GetOffLevel() const { return m_nOffLevel; }
    int GetStepSize() const { return m_nStep; }
    int GetFall() const { return m_nFall; }

private:
    int m_nMode;
    int m_nOffLevel = 75;
    int m_nStep = 10;
    int m_nFall = 1; // what the level loses at a sample that does not raise it
    int m_nExtreme = 0;
    int m_nLast = 0;
    int m_nLevel = 0;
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

// The per-sample steps, visible to the bank's step so that they inline into its loop.

inline int FlatDetector::Step() {
    CountDown();
    const int x = ReadNext();
    if (WarmingUp()) {
        m_nReference = x;
        return 0;
    }
    if (std::abs(x - m_nReference) > m_nThreshold) {
        m_nRun = 0;
        m_nReference = x;
        return m_nCountdown;
    }
    if (++m_nRun > m_nWindow)
        m_nCountdown = m_nHold;
    return m_nCountdown;
}

inline int LeadOffNoiseDetector::Step() {
    CountDown();
    const int x = ReadNext();
    if (WarmingUp())
        return 0;
    if (std::abs(x - Behind(8)) > m_nThreshold)
        m_nCountdown = m_nHold;
    return m_nCountdown;
}

inline int SatNoiseDetector::Step() {
    CountDown();
    const int x = ReadNext();
    // The running sum removes the baseline; the shift rounds towards minus infinity on purpose.
    const int y = x - (m_nSum >> 5);
    m_nSum += y;
    if (std::abs(y) > m_nThreshold)
        ++m_nCounter;
    else if (m_nCounter > 0)
        --m_nCounter;
    if (m_nCounter >= m_nLimit) {
        m_nCounter = 0;
        m_nCountdown = m_nHold;
    }
    return m_nCountdown;
}

inline int SxpNoiseDetector::Step() {
    CountDown();
    ReadNext();
    // The span's total variation, kept as it slides, bounds the count: more than 6 reversals need six disjoint
    // swings larger than the threshold, so a span that moves less cannot be noise and is not scanned.
    m_nVariation += std::abs(Behind(m_nLag) - Behind(m_nLag + 1)) -
                    std::abs(Behind(m_nLag + m_nSpan - 1) - Behind(m_nLag + m_nSpan));
    // Continuous detection is always on: the window is evaluated at every sample.
    if (m_nVariation > 6 * m_nThreshold && CountReversals() > 6)
        m_nCountdown = m_nHold;
    return m_nCountdown;
}

inline int SeerNoiseDetector::Step() {
    CountDown();
    ReadNext();
    // More than 8 alternations need the signal to move by more than the threshold nine times over.
    m_nVariation +=
        std::abs(Behind(m_nSpan) - Behind(m_nSpan + 1)) - std::abs(Behind(2 * m_nSpan - 1) - Behind(2 * m_nSpan));
    if (m_nVariation > 9 * m_nThreshold && CountAlternations() > 8)
        m_nCountdown = m_nHold;
    return m_nCountdown;
}

inline int Diff2NoiseDetector::Step() {
    const int x0 = ReadNext();
    const int x4 = Behind(4), x8 = Behind(8);
    int e = 0;
    if ((x4 > x8 && x4 > x0) || (x4 < x8 && x4 < x0))
        e = 2 * x4 - x8 - x0;
    if (e != 0) {
        const bool sameSign = (e > 0) == (m_nExtreme > 0) && m_nExtreme != 0;
        if (sameSign && std::abs(e) <= std::abs(m_nLast))
            e = 0;
        else
            m_nExtreme = e;
    }
    if (m_nLevel < std::abs(m_nLast))
        m_nLevel += m_nStep;
    else
        m_nLevel = std::max(0, m_nLevel - m_nFall);
    m_nLast = e;
    m_nLevelSum += m_nLevel - m_aLevels[m_nLevelIndex];
    m_aLevels[m_nLevelIndex] = m_nLevel;
    m_nLevelIndex = (m_nLevelIndex + 1) & 127;
    const int mean = m_nLevelSum / 128;
    bool held = false;
    if (m_bActive) {
        if (mean >= m_nOffLevel)
            held = true;
        else
            m_bActive = false;
    } else if (mean > m_nThreshold) {
        m_nCountdown = m_nHold;
        m_bActive = true;
        held = true;
    }
    if (!held && m_nCountdown > 0)
        --m_nCountdown;
    return m_nCountdown;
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

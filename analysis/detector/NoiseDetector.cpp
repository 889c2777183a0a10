#include "analysis/detector/NoiseDetector.h"

#include <algorithm>
#include <cstdlib>

namespace Velt::Sordel {

NoiseDetector::NoiseDetector(EKind kind, const std::int16_t* ring, int rate, int window, int hold, int threshold)
    : m_eKind(kind), m_pRing(ring), m_nRead(kDetectorRingSize - 46), m_nRate(rate), m_nWindow(window), m_nHold(hold),
      m_nThreshold(threshold) {}

FlatDetector::FlatDetector(const std::int16_t* ring, int rate, int windowMs)
    : NoiseDetector(EKind::Flat, ring, rate, rate * windowMs / 1000, rate * 3500 / 1000, 1) {
    m_nWarmUp = 46;
}

int FlatDetector::Step() {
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

LeadOffNoiseDetector::LeadOffNoiseDetector(const std::int16_t* ring, int rate)
    : NoiseDetector(EKind::LeadOff, ring, rate, rate * 64 / 1000, rate * 4064 / 1000, 600) {
    m_nWarmUp = 53;
}

int LeadOffNoiseDetector::Step() {
    CountDown();
    const int x = ReadNext();
    if (WarmingUp())
        return 0;
    if (std::abs(x - Behind(8)) > m_nThreshold)
        m_nCountdown = m_nHold;
    return m_nCountdown;
}

SatNoiseDetector::SatNoiseDetector(const std::int16_t* ring, int rate)
    : NoiseDetector(EKind::Sat, ring, rate, rate * 500 / 1000, rate * 4000 / 1000, 250), m_nLimit(rate / 4) {
    m_nWarmUp = 0;
}

int SatNoiseDetector::Step() {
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

SxpNoiseDetector::SxpNoiseDetector(const std::int16_t* ring, int rate, int threshold)
    : NoiseDetector(EKind::Sxp, ring, rate, rate * 200 / 1000, rate * 4000 / 1000, threshold),
      m_nSpan(rate * 300 / 1000), m_nLag(rate / 4) {
    SetThreshold(threshold);
}

void SxpNoiseDetector::SetThreshold(int value) {
    if (value > 40)
        m_nThreshold = value * 40 / 100;
}

int SxpNoiseDetector::CountReversals() const {
    // Samples from the oldest of the span to the newest, which lies `lag` behind the read position.
    const int oldest = m_nLag + m_nSpan - 1;
    int direction = 0, extreme = Behind(oldest), turn = extreme, count = 0;
    for (int back = oldest - 1; back >= m_nLag; --back) {
        const int x = Behind(back);
        if (direction == 0) {
            if (x - extreme > 1)
                direction = 1;
            else if (extreme - x > 1)
                direction = -1;
            if (direction != 0)
                extreme = x;
        } else if (direction > 0) {
            if (x > extreme)
                extreme = x;
            else if (extreme - x > 1) {
                if (extreme - turn > m_nThreshold)
                    ++count;
                turn = extreme;
                extreme = x;
                direction = -1;
            }
        } else {
            if (x < extreme)
                extreme = x;
            else if (x - extreme > 1) {
                if (turn - extreme > m_nThreshold)
                    ++count;
                turn = extreme;
                extreme = x;
                direction = 1;
            }
        }
    }
    // An unfinished last swing counts one more.
    if (direction != 0)
        ++count;
    return count;
}

int SxpNoiseDetector::Step() {
    CountDown();
    ReadNext();
    // The span's total variation, kept as it slides, bounds the count: more than 6 reversals need six disjoint
    // swings larger than the threshold, so a span that moves less cannot be noise and is not scanned.
    m_nVariation += std::abs(Behind(m_nLag) - Behind(m_nLag + 1)) -
                    std::abs(Behind(m_nLag + m_nSpan - 1) - Behind(m_nLag + m_nSpan));
    // Continuous detection is always on: the window is evaluated at every sample.
    if (m_nVariation > 6 * m_nThreshold && CountReversals() > 6)
        m_nCountdown = m_nHold;
    if (++m_nPhase >= m_nSpan / 2)
        m_nPhase = 0;
    return m_nCountdown;
}

SeerNoiseDetector::SeerNoiseDetector(const std::int16_t* ring, int rate, int threshold)
    : NoiseDetector(EKind::Seer, ring, rate, rate * 600 / 1000, rate * 4100 / 1000, threshold),
      m_nSpan(rate * 400 / 1000) {
    SetThreshold(threshold);
}

void SeerNoiseDetector::SetThreshold(int value) {
    if (value > 40)
        m_nThreshold = value * 30 / 100;
}

int SeerNoiseDetector::CountAlternations() const {
    const int oldest = 2 * m_nSpan - 1;
    int low = Behind(oldest), high = low, state = 0, count = 0;
    for (int back = oldest - 1; back >= m_nSpan; --back) {
        const int x = Behind(back);
        if (x < low)
            low = x;
        if (x > high)
            high = x;
        if (state <= 0 && x - low > m_nThreshold) {
            ++count;
            state = 1;
            high = x;
        } else if (state >= 0 && high - x > m_nThreshold) {
            ++count;
            state = -1;
            low = x;
        }
    }
    return count;
}

int SeerNoiseDetector::Step() {
    CountDown();
    ReadNext();
    // More than 8 alternations need the signal to move by more than the threshold nine times over.
    m_nVariation +=
        std::abs(Behind(m_nSpan) - Behind(m_nSpan + 1)) - std::abs(Behind(2 * m_nSpan - 1) - Behind(2 * m_nSpan));
    if (m_nVariation > 9 * m_nThreshold && CountAlternations() > 8)
        m_nCountdown = m_nHold;
    if (++m_nPhase >= m_nSpan / 2)
        m_nPhase = 0;
    return m_nCountdown;
}

Diff2NoiseDetector::Diff2NoiseDetector(const std::int16_t* ring, int rate, int threshold, int mode)
    : NoiseDetector(EKind::Diff2, ring, rate, rate * 1600 / 1000, rate * 4700 / 1000, 100), m_nMode(mode) {
    if (mode == 2)
        SetThreshold(threshold);
    else
        m_nStep = mode == 1 ? 5 : 10;
}

void Diff2NoiseDetector::SetThreshold(int value) {
    if (m_nMode == 2) {
        const int t = value * 36 / 100 > 40 ? value * 36 / 100 : 40;
        m_nThreshold = t;
        m_nOffLevel = t * 3 / 4;
        m_nStep = t / 10;
    } else {
        m_nThreshold = value / 4 > 100 ? value / 4 : 100;
    }
}

int Diff2NoiseDetector::Step() {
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
    else if (m_nLevel > 0)
        --m_nLevel;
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

std::unique_ptr<NoiseDetector> MakeNoiseDetector(int index, int mask, const std::int16_t* ring, int rate,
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

int StepNoiseBank(const NoiseDetectorBank& bank, int hold) {
    for (const auto& d : bank) {
        int left = 0;
        switch (d->GetKind()) {
        case NoiseDetector::EKind::Null:
            break;
        case NoiseDetector::EKind::Flat:
            left = static_cast<FlatDetector&>(*d).Step();
            break;
        case NoiseDetector::EKind::LeadOff:
            left = static_cast<LeadOffNoiseDetector&>(*d).Step();
            break;
        case NoiseDetector::EKind::Sat:
            left = static_cast<SatNoiseDetector&>(*d).Step();
            break;
        case NoiseDetector::EKind::Sxp:
            left = static_cast<SxpNoiseDetector&>(*d).Step();
            break;
        case NoiseDetector::EKind::Seer:
            left = static_cast<SeerNoiseDetector&>(*d).Step();
            break;
        case NoiseDetector::EKind::Diff2:
            left = static_cast<Diff2NoiseDetector&>(*d).Step();
            break;
        }
        hold = std::max(hold, left);
    }
    return hold;
}

} // namespace Velt::Sordel

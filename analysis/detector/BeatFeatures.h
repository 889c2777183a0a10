#pragma once
// The feature measurement of the beat detector: on the beat at entry 6 of the queue, before it is classified, the
// waves of its QRS complex are measured into its shape (onset, offset, width, energy, after-wave, per-lead amplitudes
// and the feature flags the classification rules test), and its shape's rhythm statistics (mean RR, same-shape
// history, RR trend) and dominance score follow.

#include "analysis/detector/BeatShapes.h"
#include "analysis/detector/DetectorUnits.h"

#include <array>
#include <cstdint>
#include <functional>

namespace Velt::Sordel {

// The windows of one beat, per lead, as the ring held them (or its shape's waveform when the ring no longer does).
using BeatWindows = std::array<std::array<std::int16_t, kShapeWindow>, kMaxDetectorLeads>;

class CBeatFeatures {
public:
    void Reset(const SDurations& durations, int leads);
    // Whether a beat of the shape is measured: every beat up to the 16th, then every 16th.
    static bool IsMeasured(const CBeatShape& shape) { return shape.beatCount < 17 || shape.beatCount % 16 == 0; }
    // Measures the beat whose windows are given into its shape, against the dominant shape. setPatterns renews the
    // shape's slope patterns; it runs before the waves are measured, unless the shape's waves are frozen (from its
    // 256th beat on).
    void Measure(CBeatShape& shape, const CBeatShape& dominant, const BeatWindows& windows,
                 const std::function<void()>& setPatterns) const;
    // The shape's rhythm statistics after a beat (made at `beatTime`) that followed the previous beat's shape by
    // `interval` (from onset to onset), and its dominance score; true when it takes the dominance from the dominant
    // shape.
    bool UpdateRhythm(CBeatShape& shape, bool sameAsPrevious, InternalSamples interval, const CBeatShape* dominant,
                      bool isDominant, InternalTime beatTime) const;

private:
    const SDurations* m_pDurations = nullptr;
    int m_nLeads = 0;
};

} // namespace Velt::Sordel

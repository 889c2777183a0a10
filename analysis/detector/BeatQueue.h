#pragma once
// The beats the detection core has found and not yet let go: each is measured and classified once the beat before it
// is more than two seconds old, so that the beats after it are known. Entry 6 is the beat being classified, entries
// 0 to 5 the beats before it and entries 7 on the beats after it.

#include "analysis/detector/DetectorUnits.h"

#include <array>

namespace Velt::Sordel {

// The sample counter when a beat is made is this many samples after its detection point.
inline constexpr int kBeatDelay = 119;
// The detection function runs this many samples behind the sample counter (a beat is placed where it peaked, 29
// samples before the beat is made), and the newest sample the detection has taken in this many.
inline constexpr int kDetectionLag = kBeatDelay - 29;
inline constexpr int kNewestSampleLag = 45;

struct SQueueEntry {
    int shape = -1;        // slot of the beat's shape
    InternalTime time = 0; // the sample counter when the beat was made, kBeatDelay samples after its detection point
    bool noiseBefore = false;
    bool noiseAfter = false;
    bool paced = false;        // a pacemaker spike came shortly before the detection point (with pace detection on)
    bool afterRemoved = false; // the beat before it was removed from the queue as an artefact
};

struct CBeatQueue {
    static constexpr int kSize = 16;
    static constexpr int kClassified = 6; // the entry being measured and classified

    std::array<SQueueEntry, kSize> entries{};
    int count = 0;

    const SQueueEntry& operator[](int i) const { return entries[std::size_t(i)]; }
    SQueueEntry& operator[](int i) { return entries[std::size_t(i)]; }
    void Clear() {
        entries.fill(SQueueEntry{});
        count = 0;
    }
    // Removes one entry; the later ones move up one place.
    void Remove(int index) {
        for (int i = index; i + 1 < count; ++i)
            entries[std::size_t(i)] = entries[std::size_t(i + 1)];
        --count;
    }
};

} // namespace Velt::Sordel

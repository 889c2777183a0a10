#pragma once
// Figures that a report states, computed here from the generator's truth alone (beat times and origins), for tests
// to hold the program's figures against: the rates of a run from its own beats, the heart rate of every beat over
// the trailing window, the HRV of the sinus intervals, the shortest normal-to-normal interval.

#include "tests/support/SyntheticHolter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velt::TestSupport {

// An interval in whole milliseconds between two beats of the truth, truncated, as the program's RR values are.
int IntervalMs(const SHolterTruth& truth, std::size_t beat);

// The beats of the truth from the episode's first sample to its last, both included (indices into truth.beats).
std::vector<std::size_t> BeatsOf(const SHolterTruth& truth, const SEpisode& episode);

// A run's rates from the intervals between its own beats, first to last (the interval leading into it left out):
// the mean heart rate (60000 / mean interval, rounded), the fastest and slowest rate over a trailing ten seconds of
// the run's intervals, and how long the run lasts from its first beat to its last in seconds.
struct SRunRates {
    int beats = 0;
    int meanHR = -1;
    int maxHR = -1;
    int minHR = -1;
    double seconds = 0;
};
SRunRates RunRatesOf(const SHolterTruth& truth, const SEpisode& run);

// The heart rate at each beat from the intervals of the trailing ten seconds (60000 / their mean, rounded), given
// only where more than five of those seconds are covered by intervals; -1 elsewhere. One entry per truth beat.
std::vector<int> WindowedHeartRates(const SHolterTruth& truth);

// Time-domain HRV of the normal-to-normal intervals: an interval counts when both of its beats are sinus beats, and a
// difference is taken between counted intervals that share a beat (RMSSD over the differences, SDNN the sample
// standard deviation). Only the intervals that end at a beat with a sample in (from, to] take part.
struct SSinusHrv {
    int n = 0;
    double meanRR = -1, sdnn = -1, rmssd = -1;
};
SSinusHrv SinusHrv(const SHolterTruth& truth, std::int64_t from, std::int64_t to);
// The same over every interval of the truth whatever its beats' origin, leaving out those that reach into one of the
// spans (sample positions, both ends included): what is measured of beats all labelled normal once the intervals
// of the episodes found are left out.
SSinusHrv HrvOutside(const SHolterTruth& truth, const std::vector<std::pair<double, double>>& spans);

// The shortest interval between two sinus beats that follow each other in the truth, with the sample of the beat
// that ends it.
struct SShortest {
    int ms = -1;
    std::int64_t at = -1;
};
SShortest ShortestSinusInterval(const SHolterTruth& truth);

} // namespace Velt::TestSupport

/*
 * Accumulates beat counts and RR and heart-rate figures for a table row, and works out how much of
 * a row's time the RR intervals cover. Add and CountBeat take in single values and beats, and
 * Merge folds one row's totals into another. Only counts, sums, sums of squares and extremes are
 * kept, so StDev can be computed after merging without the individual values. The free functions
 * work on parallel arrays in which times[i] and rr[i] belong to the same beat.
 */
#include "modules/reviewtable/RowStatistics.h"

#include "model/AnnotationTypes.h"
#include "model/Rounding.h"
#include "model/WindowedHeartRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velt::ReviewTable {

using namespace Velt::AnnotationSpecification;

namespace {

// The counter of each beat class, -1 for types no counter takes.
int CounterIndex(unsigned type) {
    // These indexes address the counters array, whose nine slots Merge adds in a fixed loop; a new
    // class needs a new slot and a longer loop there.
    switch (type) {
    case AT_BEAT_NORMAL:
        return 0;
    case AT_BEAT_SPRVNT:
        return 1;
    case AT_BEAT_PVC:
        return 2;
    case AT_BEAT_CALIB:
        return 3;
    case AT_BEAT_PACE:
        return 4;
    case AT_BEAT_UNKNOWN:
        return 5;
    case AT_BEAT_BBB:
        return 6;
    case AT_BEAT_VESC:
        return 7;
    case AT_BEAT_FUSION:
        return 8;
    default:
        return -1;
    }
}

} // namespace

void CRowStatistics::CountBeat(unsigned type) {
    const int index = CounterIndex(type);
    if (index >= 0)
        ++counters[index];
}

// A type without a counter reads as 0, matching CountBeat, which ignores it.
int CRowStatistics::Counter(unsigned type) const {
    const int index = CounterIndex(type);
    return index >= 0 ? counters[index] : 0;
}

// Merging equals having added both rows' values to one row, provided the rows share no beats;
// shared beats would count twice.
void CRowStatistics::Merge(const CRowStatistics& other) {
    const auto extremes = [](std::int64_t& minimum, std::int64_t& maximum, std::int64_t otherMin,
                             std::int64_t otherMax) {
        // An unset extreme on the other side is skipped, so merging an empty row changes nothing;
        // an unset one here takes the other's value.
        if (otherMin != kUnsetValue && (minimum == kUnsetValue || otherMin < minimum))
            minimum = otherMin;
        if (otherMax != kUnsetValue && (maximum == kUnsetValue || otherMax > maximum))
            maximum = otherMax;
    };
    extremes(rrMin, rrMax, other.rrMin, other.rrMax);
    extremes(hrMin, hrMax, other.hrMin, other.hrMax);
    rrCount += other.rrCount;
    hrCount += other.hrCount;
    rrSum += other.rrSum;
    hrSum += other.hrSum;
    rrSumOfSquares += other.rrSumOfSquares;
    hrSumOfSquares += other.hrSumOfSquares;
    for (int i = 0; i < 9; ++i)
        counters[i] += other.counters[i];
}

void CRowStatistics::Add(std::int64_t value, std::int64_t& count, std::int64_t& minimum, std::int64_t& maximum,
                         std::int64_t& sum, std::int64_t& squares) {
    // The first value always sets the maximum, also one of 0 or less; only positive values count otherwise.
    if (maximum < value || maximum < 0)
        maximum = value;
    // Zero and negative values stay out of count, sum and squares: 800, 0, 1000 gives count 2, sum
    // 1800 and squares 1640000.
    if (value <= 0)
        return;
    if (minimum > value || minimum < 0)
        minimum = value;
    ++count;
    sum += value;
    squares += value * value;
}

// Sample deviation from the running totals, dividing by n - 1, hence at least two values. Count 2,
// sum 1800 and squares 1640000 give a variance of 20000 and a result of about 141.4.
double CRowStatistics::StDev(std::int64_t count, std::int64_t sum, std::int64_t squares) {
    if (count < 2)
        return double(kUnsetValue);
    // The deviations from the exact mean: a mean rounded to whole milliseconds would inflate the spread of rows
    // whose mean is not a whole number.
    const long double n = count;
    const long double variance =
        (static_cast<long double>(squares) - static_cast<long double>(sum) * sum / n) / (n - 1);
    // Rounding can push the variance of equal values slightly below zero, which the square root
    // must not see.
    return variance > 0 ? double(std::sqrt(variance)) : 0.0;
}

double MeanOfInts(const int* values, int count) {
    if (count <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum / count;
}

std::vector<int> ComputeAveragedHeartRate(const std::vector<std::int64_t>& times, const std::vector<int>& rr,
                                          int windowSeconds) {
    std::vector<int> hr = WindowedHeartRates(times, rr, windowSeconds);
    // Keeps the result index-aligned with rr; entries the window calculation did not supply become
    // -1.
    hr.resize(rr.size(), -1);
    return hr;
}

// Returns the covered duration and its share of the intervals' total length, both as text. Times
// must be ascending and in milliseconds, like rr.
std::pair<std::string, std::string> ComputeAnalyzedTime(const std::vector<Interval>& intervals,
                                                        const std::vector<std::int64_t>& times,
                                                        const std::vector<int>& rr) {
    std::int64_t total = 0;
    for (const auto& [start, end] : intervals)
        total += end - start;
    std::int64_t covered = 0;
    const std::size_t beats = std::min(times.size(), rr.size());
    if (beats > 0) {
        for (const auto& [start, end] : intervals) {
            // Each RR interval ends at its beat, so the first one reaching into the interval
            // belongs to the first beat after start. With beats at 0, 1000, 2000 and 3000 and an
            // interval of 500 to 2500, i is 1 and j is 3: 3000 is summed, 500 is cut off at each
            // end, and 2000 remains.
            std::size_t i = std::size_t(std::upper_bound(times.begin(), times.begin() + beats, start) - times.begin());
            if (i == beats)
                i = beats - 1;
            std::size_t j =
                std::size_t(std::upper_bound(times.begin() + i, times.begin() + beats, end) - times.begin());
            if (j == beats)
                j = beats - 1;
            for (std::size_t k = i; k <= j; ++k)
                if (rr[k] > 0)
                    covered += rr[k];
            // The parts of the first and the last beat's RR interval outside the interval do not count.
            if (i > 0 && rr[i] > 0) {
                // Beats with a negative rr are stepped over to find where the RR interval of beat
                // i began.
                std::size_t p = i - 1;
                while (p > 0 && rr[p] < 0)
                    --p;
                covered -= start - times[p];
            }
            if (rr[j] > 0 && times[j] > end)
                covered -= times[j] - end;
            if (covered < 0)
                covered = 0;
        }
    }
    char percent[32];
    // A row without time in the recording (a day's night that lies after the recording's end) has analysed none of
    // it: it shows 0 %, not a full share.
    const double share = total > 0 ? double(covered) / double(total) * 100.0 : 0.0;
    if (share < 0.1)
        std::snprintf(percent, sizeof percent, "0%%");
    else if (share <= 99.99)
        std::snprintf(percent, sizeof percent, "%.1f%%", share);
    else
        std::snprintf(percent, sizeof percent, "100%%");
    // Part seconds are dropped; 90061 seconds prints as "1d 01:01:01".
    const std::int64_t seconds = covered / 1000;
    const std::int64_t days = seconds / 86400, rest = seconds % 86400;
    char duration[64];
    if (days > 0)
        std::snprintf(duration, sizeof duration, "%dd %02d:%02d:%02d", int(days), int(rest / 3600),
                      int(rest % 3600 / 60), int(rest % 60));
    else
        std::snprintf(duration, sizeof duration, "%02d:%02d:%02d", int(rest / 3600), int(rest % 3600 / 60),
                      int(rest % 60));
    return {duration, percent};
}

} // namespace Velt::ReviewTable

#pragma once
// The figures of one table row: RR and heart-rate counts, extremes, sums and sums of squares, and the beats of each
// class; the per-beat heart rate averaged over a time window when the recording carries none; and the analysed time
// of a list of intervals. No Qt.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velt::ReviewTable {

// The marker of a value that is not set (an RR or heart rate a beat lacks, an extreme of an empty row).
inline constexpr std::int64_t kUnsetValue = -2147483648LL;

// A span of the recording in milliseconds from its start, both ends included.
using Interval = std::pair<std::int64_t, std::int64_t>;

struct CRowStatistics {
    std::int64_t rrCount = 0, rrMin = kUnsetValue, rrMax = kUnsetValue, rrSum = 0;
    std::int64_t hrCount = 0, hrMin = kUnsetValue, hrMax = kUnsetValue, hrSum = 0;
    std::int64_t rrSumOfSquares = 0, hrSumOfSquares = 0;
    // Beats of class N, S, V, C, P, U, B, E and F, in this order.
    int counters[9] = {};

    void Reset() { *this = CRowStatistics(); }
    void AddRR(std::int64_t rr) { Add(rr, rrCount, rrMin, rrMax, rrSum, rrSumOfSquares); }
    void AddHR(std::int64_t hr) { Add(hr, hrCount, hrMin, hrMax, hrSum, hrSumOfSquares); }
    // Counts a beat of the annotation type; other types count nowhere.
    void CountBeat(unsigned type);
    int Counter(unsigned type) const;
    // Takes the other record's figures in: extremes where set, counts, sums and counters added.
    void Merge(const CRowStatistics& other);

    // The sample standard deviation; the unset marker for fewer than two values.
    double RRStDev() const { return StDev(rrCount, rrSum, rrSumOfSquares); }
    double HRStDev() const { return StDev(hrCount, hrSum, hrSumOfSquares); }

private:
    static void Add(std::int64_t value, std::int64_t& count, std::int64_t& minimum, std::int64_t& maximum,
                    std::int64_t& sum, std::int64_t& squares);
    static double StDev(std::int64_t count, std::int64_t sum, std::int64_t squares);
};

// The arithmetic mean of the first count values; 0 for a count of 0 or less.
double MeanOfInts(const int* values, int count);

// For each beat, 60000 over the mean of the RR values (above 0) of the last windowSeconds, once the window holds
// four; -1 before that and for beats without an RR.
std::vector<int> ComputeAveragedHeartRate(const std::vector<std::int64_t>& times, const std::vector<int>& rr,
                                          int windowSeconds);

// The part of the intervals covered by the RR intervals of the beats, as the duration text ("[%dd ]HH:MM:SS") and
// the percentage text ("0%", "%.1f%%" or "100%").
std::pair<std::string, std::string> ComputeAnalyzedTime(const std::vector<Interval>& intervals,
                                                        const std::vector<std::int64_t>& times,
                                                        const std::vector<int>& rr);

} // namespace Velt::ReviewTable

#include "tests/support/TruthFigures.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Velt::TestSupport {

int IntervalMs(const SHolterTruth& truth, std::size_t beat) {
    return int((truth.beats[beat].sample - truth.beats[beat - 1].sample) * 1000 / truth.samplingRate);
}

std::vector<std::size_t> BeatsOf(const SHolterTruth& truth, const SEpisode& episode) {
    std::vector<std::size_t> beats;
    for (std::size_t i = 0; i < truth.beats.size(); ++i)
        if (truth.beats[i].sample >= episode.start && truth.beats[i].sample <= episode.end)
            beats.push_back(i);
    return beats;
}

SRunRates RunRatesOf(const SHolterTruth& truth, const SEpisode& run) {
    SRunRates rates;
    const std::vector<std::size_t> beats = BeatsOf(truth, run);
    rates.beats = int(beats.size());
    if (beats.size() < 2)
        return rates;
    rates.seconds = double(truth.beats[beats.back()].sample - truth.beats[beats.front()].sample) / truth.samplingRate;
    const double window = 10.0 * truth.samplingRate;
    double sum = 0;
    std::deque<std::pair<std::int64_t, int>> recent;
    double recentSum = 0;
    for (std::size_t k = 1; k < beats.size(); ++k) {
        const int rr = IntervalMs(truth, beats[k]);
        const std::int64_t at = truth.beats[beats[k]].sample;
        sum += rr;
        recent.emplace_back(at, rr);
        recentSum += rr;
        while (double(at - recent.front().first) > window) {
            recentSum -= recent.front().second;
            recent.pop_front();
        }
        const int hr = int(std::lround(60000.0 / (recentSum / double(recent.size()))));
        rates.maxHR = std::max(rates.maxHR, hr);
        rates.minHR = rates.minHR == -1 ? hr : std::min(rates.minHR, hr);
    }
    rates.meanHR = int(std::lround(60000.0 / (sum / double(beats.size() - 1))));
    return rates;
}

std::vector<int> WindowedHeartRates(const SHolterTruth& truth) {
    std::vector<int> rates(truth.beats.size(), -1);
    const double window = 10.0 * truth.samplingRate;
    std::size_t oldest = 1;
    double sum = 0;
    for (std::size_t k = 1; k < truth.beats.size(); ++k) {
        sum += IntervalMs(truth, k);
        const double start = double(truth.beats[k].sample) - window;
        for (; oldest < k && double(truth.beats[oldest].sample) < start; ++oldest)
            sum -= IntervalMs(truth, oldest);
        const double count = double(k - oldest + 1);
        if (start >= 0 && sum > 5000)
            rates[k] = int(std::lround(60000.0 / (sum / count)));
    }
    return rates;
}

namespace {

template <class Counts> SSinusHrv Hrv(const SHolterTruth& truth, Counts&& counts) {
    std::vector<double> values;
    double squaredDifferences = 0;
    int differences = 0;
    int previous = 0;
    for (std::size_t i = 1; i < truth.beats.size(); ++i) {
        if (!counts(truth.beats[i - 1], truth.beats[i])) {
            previous = 0;
            continue;
        }
        const int rr = IntervalMs(truth, i);
        values.push_back(rr);
        if (previous) {
            squaredDifferences += double(rr - previous) * double(rr - previous);
            ++differences;
        }
        previous = rr;
    }
    SSinusHrv hrv;
    hrv.n = int(values.size());
    if (values.empty())
        return hrv;
    double sum = 0;
    for (double v : values)
        sum += v;
    hrv.meanRR = sum / double(values.size());
    if (values.size() > 1) {
        double squares = 0;
        for (double v : values)
            squares += (v - hrv.meanRR) * (v - hrv.meanRR);
        hrv.sdnn = std::sqrt(squares / double(values.size() - 1));
    }
    if (differences > 0)
        hrv.rmssd = std::sqrt(squaredDifferences / differences);
    return hrv;
}

} // namespace

SSinusHrv SinusHrv(const SHolterTruth& truth, std::int64_t from, std::int64_t to) {
    return Hrv(truth, [&](const SBeat& a, const SBeat& b) {
        return b.sample > from && b.sample <= to && a.type == EBeatType::Normal && b.type == EBeatType::Normal;
    });
}

SSinusHrv HrvOutside(const SHolterTruth& truth, const std::vector<std::pair<double, double>>& spans) {
    return Hrv(truth, [&](const SBeat& a, const SBeat& b) {
        return std::none_of(spans.begin(), spans.end(), [&](const std::pair<double, double>& span) {
            return double(a.sample) <= span.second && double(b.sample) >= span.first;
        });
    });
}

SShortest ShortestSinusInterval(const SHolterTruth& truth) {
    SShortest shortest;
    for (std::size_t i = 1; i < truth.beats.size(); ++i) {
        if (truth.beats[i].type != EBeatType::Normal || truth.beats[i - 1].type != EBeatType::Normal)
            continue;
        const int rr = IntervalMs(truth, i);
        if (shortest.ms == -1 || rr < shortest.ms) {
            shortest.ms = rr;
            shortest.at = truth.beats[i].sample;
        }
    }
    return shortest;
}

} // namespace Velt::TestSupport

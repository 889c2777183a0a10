#include "analysis/fiducials/SignalConditioning.h"

#include "model/ECG.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>

namespace Velt::Fiducials {

bool ProcessorHasAvx2() {
#if VELT_HAS_AVX2_BUILDS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void LowPassButterworth4(float* output, const float* input, int count, int sampleRate, float cutoff,
                         float invalidMarker) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, invalidMarker);
}

void LowPassButterworth4(float* output, const std::int32_t* input, int count, int sampleRate, float cutoff) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, kInvalidSample);
}

namespace {

// The window of an output at time t = i / R around input sample e holds the terms sin(h) / h x sample with
// h = rate pi (t - j / rate) = pi (phase - d), where d = j - e and phase = rate t - e = (rate i - R e) / R. The weights
// depend on the phase alone, and the phase takes few values (five from 200 to 250 Hz, 125 from 128 Hz): they are
// computed once per phase and thread, from the phase's exact fraction, and kept. h = 0 is replaced by 1e-6.
class CSincKernels {
public:
    CSincKernels(int inputRate, int outputRate)
        : m_iOutputRate(outputRate), m_iHalfWindow(AddHalfAndTruncateToInt(inputRate / 10)) {}

    int HalfWindow() const { return m_iHalfWindow; }

    // The 2 W + 1 weights of d = -W .. W for the phase numerator (rate i - R e).
    const double* Weights(long long numerator) {
        if (numerator >= 0 && numerator < (long long)m_Direct.size())
            if (const double* direct = m_Direct[std::size_t(numerator)])
                return direct;
        return Find(numerator);
    }

    // The kernels of a pair of rates, kept for the thread.
    static CSincKernels& For(int inputRate, int outputRate) {
        thread_local std::map<std::pair<int, int>, CSincKernels> kept;
        return kept.try_emplace({inputRate, outputRate}, inputRate, outputRate).first->second;
    }

private:
    [[gnu::noinline]] const double* Find(long long numerator) {
        if (numerator >= 0 && numerator < m_iOutputRate) {
            if (m_Direct.empty())
                m_Direct.assign(std::size_t(m_iOutputRate), nullptr);
            const double*& direct = m_Direct[std::size_t(numerator)];
            if (!direct)
                direct = Compute(numerator);
            return direct;
        }
        return Compute(numerator);
    }

    const double* Compute(long long numerator) {
        auto found = m_Weights.find(numerator);
        if (found == m_Weights.end()) {
            std::vector<double> weights(std::size_t(2 * m_iHalfWindow + 1));
            const double phase = double(numerator) / double(m_iOutputRate);
            for (int d = -m_iHalfWindow; d <= m_iHalfWindow; ++d) {
                double h = kPi * (phase - double(d));
                if (h == 0.0)
                    h = 1e-6;
                weights[std::size_t(d + m_iHalfWindow)] = std::sin(h) / h;
            }
            found = m_Weights.emplace(numerator, std::move(weights)).first;
        }
        return found->second.data();
    }

    static constexpr double kPi = 3.14159265358979323846;
    int m_iOutputRate;
    int m_iHalfWindow;
    std::unordered_map<long long, std::vector<double>> m_Weights; // node-based: the weights never move
    std::vector<const double*> m_Direct;                          // by numerator, for the usual 0 .. R - 1
};

// Eight window sums side by side, each in window order: sum += (float)(weight x sample).
constexpr int kRun = 8;
template <typename In> void SumRun(const double* const* w, const In* const* x, int span, float* sums) {
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    for (int d = 0; d < span; ++d) {
        s0 += float(w[0][d] * double(x[0][d]));
        s1 += float(w[1][d] * double(x[1][d]));
        s2 += float(w[2][d] * double(x[2][d]));
        s3 += float(w[3][d] * double(x[3][d]));
        s4 += float(w[4][d] * double(x[4][d]));
        s5 += float(w[5][d] * double(x[5][d]));
        s6 += float(w[6][d] * double(x[6][d]));
        s7 += float(w[7][d] * double(x[7][d]));
    }
    sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3, sums[4] = s4, sums[5] = s5, sums[6] = s6, sums[7] = s7;
}

// The outputs of one phase class (every up-th output) whose windows lie inside the input, all with the same weights,
// and whose window centres step by down input samples: count outputs from `first`, the first window starting at
// `start`.
struct SPhaseRun {
    int first;
    int count;
    int start;
    const double* weights;
};

// The sums of a phase run, tap by tap over the streams (streamLength samples each, down of them).
[[gnu::always_inline]] inline void SumPhaseRun(const SPhaseRun& run, const double* streams, int streamLength, int down,
                                               int span, float* sums) {
    const int count = run.count;
    std::fill(sums, sums + count, 0.0f);
    for (int d = 0; d < span; ++d) {
        const double w = run.weights[d];
        const int k = run.start + d;
        const double* x = streams + std::size_t(k % down) * std::size_t(streamLength) + std::size_t(k / down);
        for (int j = 0; j < count; ++j)
            sums[j] += float(w * x[j]);
    }
}

void SumPhaseRunPortable(const SPhaseRun& run, const double* streams, int streamLength, int down, int span,
                         float* sums) {
    SumPhaseRun(run, streams, streamLength, down, span, sums);
}

VELT_TARGET_AVX2 void SumPhaseRunAvx2(const SPhaseRun& run, const double* streams, int streamLength, int down, int span,
                                      float* sums) {
    SumPhaseRun(run, streams, streamLength, down, span, sums);
}

// The scratch buffers of the resampler, kept for the thread so that a beat's resampling allocates nothing.
struct SResampleScratch {
    std::vector<double> streams; // the input as doubles, split into `down` interleaved streams
    std::vector<int> markers;    // running count of marker samples
    std::vector<float> sums;
    std::vector<SPhaseRun> runs;
    std::vector<int> singles;
    std::vector<int> centres;
};

// Fills outputs [firstOutput, endOutput) of outputCount; the others are not touched.
//
// The outputs i and i + up (up = R / gcd) share their weights and their windows lie down = rate / gcd input samples
// apart, so the sums of one phase class run side by side, each still in window order in single precision with each
// term rounded first: the same sums as one window at a time. The input is split into down streams of every down-th
// sample, which makes the samples of one tap of a class's windows adjacent. Windows that leave the input, and the rare
// output whose window centre the single-precision position moves off its class, are summed one at a time, mirrored
// about their centre (an input shorter than the window is held at its ends).
template <typename In, typename Out, typename Finish>
void Resample(const In* input, Out* output, int inputRate, int inputCount, int outputCount, int outputRate, In marker,
              Out outputMarker, Finish finish, int firstOutput, int endOutput) {
    endOutput = std::min(endOutput, outputCount);
    firstOutput = std::max(firstOutput, 0);
    if (firstOutput >= endOutput || inputCount <= 0)
        return;
    if (firstOutput == 0)
        output[0] = Out(input[0]);
    CSincKernels& kernels = CSincKernels::For(inputRate, outputRate);
    const int halfWindow = kernels.HalfWindow();
    const int span = 2 * halfWindow + 1;
    thread_local SResampleScratch scratch;

    const bool anyMarker = std::find(input, input + inputCount, marker) != input + inputCount;
    std::vector<int>& markers = scratch.markers;
    if (anyMarker) {
        markers.assign(std::size_t(inputCount) + 1, 0);
        for (int k = 0; k < inputCount; ++k)
            markers[std::size_t(k) + 1] = markers[std::size_t(k)] + (input[k] == marker ? 1 : 0);
    }
    auto windowValid = [&](int begin) {
        return !anyMarker || markers[std::size_t(begin + span)] == markers[std::size_t(begin)];
    };

    // The input sample at the centre of each output's window, for outputs [begin, endOutput).
    const int begin = std::max(firstOutput, 1);
    std::vector<int>& centres = scratch.centres;
    centres.resize(std::size_t(std::max(endOutput - begin, 0)));
    for (int i = begin; i < endOutput; ++i)
        centres[std::size_t(i - begin)] = std::clamp(int(float(double(inputRate) * i / outputRate)), 0, inputCount - 1);
    auto centreOf = [&](int i) { return centres[std::size_t(i - begin)]; };
    auto weightsOf = [&](int i, int e) {
        return kernels.Weights((long long)inputRate * i - (long long)outputRate * e);
    };
    // Outputs summed on their own, eight side by side (each sum still in window order).
    std::vector<int>& singles = scratch.singles;
    singles.clear();
    thread_local std::vector<In> gathered;
    gathered.resize(std::size_t(kRun * span));
    auto SumSingles = [&](const std::vector<int>& outputs) {
        for (std::size_t first = 0; first < outputs.size(); first += kRun) {
            const int count = int(std::min<std::size_t>(kRun, outputs.size() - first));
            const double* weights[kRun];
            const In* windows[kRun];
            bool valid[kRun];
            for (int b = 0; b < kRun; ++b) {
                if (b >= count) {
                    weights[b] = weights[0];
                    windows[b] = windows[0];
                    valid[b] = false;
                    continue;
                }
                const int i = outputs[first + std::size_t(b)];
                const int e = centreOf(i);
                weights[b] = weightsOf(i, e);
                if (e - halfWindow >= 0 && e + halfWindow <= inputCount - 1) {
                    windows[b] = input + (e - halfWindow);
                    valid[b] = windowValid(e - halfWindow);
                    continue;
                }
                // The taps inside the input cover every sample the window reads, the mirrored ones included.
                const int lo = e - halfWindow, last = inputCount - 1;
                const int inFirst = std::max(lo, 0), inLast = std::min(e + halfWindow, last);
                valid[b] = !anyMarker || markers[std::size_t(inLast) + 1] == markers[std::size_t(inFirst)];
                In* window = &gathered[std::size_t(b * span)];
                for (int d = 0; d < inFirst - lo; ++d) // before the start: mirrored, held at the end
                    window[d] = input[std::min(2 * e - (lo + d), last)];
                std::copy(input + inFirst, input + inLast + 1, window + (inFirst - lo));
                for (int d = inLast + 1 - lo; d < span; ++d) { // past the end: mirrored, held at the start
                    const int k = 2 * e - (lo + d);
                    window[d] = input[k < 0 ? last : k];
                }
                windows[b] = window;
            }
            float sums[kRun];
            SumRun<In>(weights, windows, span, sums);
            for (int b = 0; b < count; ++b)
                output[outputs[first + std::size_t(b)]] = valid[b] ? finish(sums[b]) : outputMarker;
        }
    };

    const int divisor = std::gcd(inputRate, outputRate);
    if (inputRate <= 0 || outputRate <= 0 || divisor <= 0) {
        for (int i = begin; i < endOutput; ++i)
            singles.push_back(i);
        SumSingles(singles);
        return;
    }
    const int up = outputRate / divisor, down = inputRate / divisor;

    // Sort the outputs into runs of a phase class; those that fit none are summed on their own.
    std::vector<SPhaseRun>& runs = scratch.runs;
    runs.clear();
    int longest = 0;
    for (int c = begin; c < std::min(endOutput, begin + up); ++c) {
        SPhaseRun run{0, 0, 0, nullptr};
        for (int i = c; i < endOutput; i += up) {
            const int e = centreOf(i);
            const bool inside = e - halfWindow >= 0 && e + halfWindow <= inputCount - 1;
            const double* weights = inside ? weightsOf(i, e) : nullptr;
            if (run.count > 0 && weights == run.weights && e - halfWindow == run.start + run.count * down) {
                ++run.count;
                continue;
            }
            if (run.count > 0) {
                runs.push_back(run);
                longest = std::max(longest, run.count);
            }
            run = {i, inside ? 1 : 0, e - halfWindow, weights};
            if (!inside)
                singles.push_back(i);
        }
        if (run.count > 0) {
            runs.push_back(run);
            longest = std::max(longest, run.count);
        }
    }
    SumSingles(singles);
    if (runs.empty())
        return;

    const int streamLength = (inputCount + down - 1) / down;
    std::vector<double>& streams = scratch.streams;
    streams.resize(std::size_t(streamLength) * std::size_t(down));
    for (int k = 0; k < inputCount; ++k)
        streams[std::size_t(k % down) * std::size_t(streamLength) + std::size_t(k / down)] = double(input[k]);
    std::vector<float>& sums = scratch.sums;
    sums.resize(std::size_t(longest));

    const bool avx2 = ProcessorHasAvx2();
    for (const SPhaseRun& run : runs) {
        float* sum = sums.data();
        const int count = run.count;
        if (avx2)
            SumPhaseRunAvx2(run, streams.data(), streamLength, down, span, sum);
        else
            SumPhaseRunPortable(run, streams.data(), streamLength, down, span, sum);
        for (int j = 0; j < count; ++j) {
            const int i = run.first + j * up;
            output[i] = windowValid(run.start + j * down) ? finish(sum[j]) : outputMarker;
        }
    }
}

template <typename T> T RoundSaturated(float sum, T lowest) {
    // Halves away from zero, as std::round; below 2^52 the fraction of a double is exact, above it is whole.
    const double value = double(sum);
    double rounded = value;
    if (std::fabs(value) < 4503599627370496.0) {
        const double whole = double((long long)value);
        rounded = std::fabs(value - whole) >= 0.5 ? whole + (value < 0.0 ? -1.0 : 1.0) : whole;
    }
    if (rounded > double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (rounded < double(lowest))
        return lowest;
    return T(rounded);
}

} // namespace

bool ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount) {
    // -32768 is the marker, so the bottom of the range is -32767.
    Resample<std::int16_t, std::int16_t>(
        input, output, inputRate, inputCount, outputCount, 250, std::int16_t(kInvalidSample),
        std::int16_t(kInvalidSample), [](float sum) { return RoundSaturated<std::int16_t>(sum, -32767); }, 0,
        outputCount);
    return true;
}

void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker, int firstOutput, int endOutput) {
    Resample<float, float>(
        input, output, inputRate, inputCount, outputCount, 1000, invalidMarker, invalidMarker,
        [](float sum) { return sum; }, firstOutput, endOutput);
}

void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker) {
    ResampleSinc(input, output, inputRate, inputCount, outputCount, invalidMarker, 0, outputCount);
}

void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount,
                  int firstOutput, int endOutput) {
    Resample<std::int32_t, std::int32_t>(
        input, output, inputRate, inputCount, outputCount, 1000, kInvalidSample, kInvalidSample,
        [](float sum) { return RoundSaturated<std::int32_t>(sum, std::numeric_limits<std::int32_t>::min()); },
        firstOutput, endOutput);
}

void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount) {
    ResampleSinc(input, output, inputRate, inputCount, outputCount, 0, outputCount);
}

void CubicSplineSecondDerivatives(const float* x, const float* y, int count, float firstSlope, float lastSlope,
                                  float* secondDerivatives) {
    if (count < 2)
        return;
    float* y2 = secondDerivatives;
    std::vector<float> u(static_cast<std::size_t>(count - 1));
    if (firstSlope > 0.99e30f) {
        y2[0] = u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - firstSlope);
    }
    for (int i = 1; i < count - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[std::size_t(i)] = (6.0f * d / (x[i + 1] - x[i - 1]) - sig * u[std::size_t(i - 1)]) / p;
    }
    float qn = 0.0f, un = 0.0f;
    if (!(lastSlope > 0.99e30f)) {
        qn = 0.5f;
        const float h = x[count - 1] - x[count - 2];
        un = (3.0f / h) * (lastSlope - (y[count - 1] - y[count - 2]) / h);
    }
    y2[count - 1] = (un - qn * u[std::size_t(count - 2)]) / (qn * y2[count - 2] + 1.0f);
    for (int k = count - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[std::size_t(k)];
}

bool CubicSplineValue(const float* knotX, const float* knotY, const float* secondDerivatives, int count, float x,
                      float& value) {
    int lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        if (x < knotX[mid])
            hi = mid;
        else
            lo = mid;
    }
    const float h = knotX[hi] - knotX[lo];
    if (h == 0.0f)
        return false;
    const float a = (knotX[hi] - x) / h;
    const float b = (x - knotX[lo]) / h;
    value = a * knotY[lo] + b * knotY[hi] +
            ((a * a * a - a) * secondDerivatives[lo] + (b * b * b - b) * secondDerivatives[hi]) * (h * h) / 6.0f;
    return true;
}

std::optional<std::size_t> KnotSample(float knot, std::size_t count) {
    // At -1.5 and below the sum is -1 or less; at count and above it is count or more; NaN fails both.
    if (!(knot > -1.5f && double(knot) < double(count)))
        return std::nullopt;
    const std::int64_t index = AddHalfAndTruncate(knot);
    if (index >= std::int64_t(count))
        return std::nullopt;
    return std::size_t(index);
}

namespace {

// The spline's values at the whole positions [from, end) of the segment between two knots.
void SplineSegment(float xLow, float xHigh, float yLow, float yHigh, float y2Low, float y2High, long long from,
                   long long end, float* out) {
    const float h = xHigh - xLow;
    const int first = int(from), count = int(end - from);
    for (int k = 0; k < count; ++k) {
        const float x = float(first + k);
        const float a = (xHigh - x) / h;
        const float b = (x - xLow) / h;
        out[k] = a * yLow + b * yHigh + ((a * a * a - a) * y2Low + (b * b * b - b) * y2High) * (h * h) / 6.0f;
    }
}

} // namespace

bool SplineBaseline(std::vector<float>& out, const std::vector<std::int16_t>& samples,
                    const std::vector<float>& knots) {
    out.clear();
    if (samples.empty() || knots.size() < 2)
        return false;
    {
        std::vector<float> sorted(knots);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
    }
    const int count = int(knots.size());
    std::vector<float> values(knots.size());
    for (int i = 0; i < count; ++i) {
        const auto index = KnotSample(knots[std::size_t(i)], samples.size());
        if (!index)
            return false;
        values[std::size_t(i)] = float(samples[*index]);
    }
    std::vector<float> second(knots.size());
    CubicSplineSecondDerivatives(knots.data(), values.data(), count, 0.0f, 0.0f, second.data());

    const long long first = (long long)std::trunc(knots.front());
    const long long last = (long long)std::trunc(knots.back());
    out.reserve(samples.size());
    if (std::is_sorted(knots.begin(), knots.end())) {
        // Increasing knots (the usual case) bracket the positions segment by segment: the values of one segment are
        // computed side by side, each exactly as CubicSplineValue computes it.
        out.resize(std::size_t(last - first + 1));
        long long g = first;
        for (int lo = 0; lo + 1 < count && g <= last; ++lo) {
            // The bracket of x is the last knot at or before it, the first and the second last knot at most.
            long long end = last + 1;
            if (lo + 2 < count) {
                end = g;
                while (end <= last && float(end) < knots[std::size_t(lo) + 1])
                    ++end;
            }
            SplineSegment(knots[std::size_t(lo)], knots[std::size_t(lo) + 1], values[std::size_t(lo)],
                          values[std::size_t(lo) + 1], second[std::size_t(lo)], second[std::size_t(lo) + 1], g, end,
                          out.data() + (g - first));
            g = end;
        }
    } else {
        for (long long g = first; g <= last; ++g) {
            float value = 0.0f;
            if (CubicSplineValue(knots.data(), values.data(), second.data(), count, float(g), value))
                out.push_back(value);
        }
    }
    if (!out.empty()) {
        if (first > 0)
            out.insert(out.begin(), std::size_t(first), out.front());
        if (out.size() < samples.size())
            out.resize(samples.size(), out.back());
    }
    return out.size() == samples.size();
}

void QuickSortRange(float* values, int first, int last) {
    while (first < last) {
        const float pivot = values[first + (last - first) / 2];
        int i = first, j = last;
        while (i <= j) {
            while (values[i] < pivot)
                ++i;
            while (values[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part and loop on the larger, so the depth stays logarithmic.
        if (j - first < last - i) {
            QuickSortRange(values, first, j);
            first = i;
        } else {
            QuickSortRange(values, i, last);
            last = j;
        }
    }
}

const CDataChannel<std::int16_t>* FindVectorMagnitudeChannel(const CECG& ecg) {
    return ecg.FindLead(LeadSpecification::LEAD_VECTOR_MAGNITUDE);
}

} // namespace Velt::Fiducials

#include "analysis/fiducials/WaveSearchNumerics.h"

#include "analysis/fiducials/SignalConditioning.h"
#include "model/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Velt::Fiducials {

namespace {

// The slopes of positions [lo, hi], none of whose indices needs clamping: side by side, each in the order of j.
[[gnu::always_inline]] inline void InteriorSlopes(const float* x, const float* weights, int k, int lo, int hi,
                                                  float* y) {
    for (int j = 0; j < k; ++j) {
        const float w = weights[j];
        for (int i = lo; i <= hi; ++i)
            y[i] += w * (x[i + j] - x[i - j]);
    }
}

void InteriorSlopesPortable(const float* x, const float* weights, int k, int lo, int hi, float* y) {
    InteriorSlopes(x, weights, k, lo, hi, y);
}

VELT_TARGET_AVX2 void InteriorSlopesAvx2(const float* x, const float* weights, int k, int lo, int hi, float* y) {
    InteriorSlopes(x, weights, k, lo, hi, y);
}

} // namespace

void LeastSquaresSlope(const std::vector<float>& input, const std::vector<float>& weights, std::vector<float>& out) {
    LeastSquaresSlope(input, weights, out, 0, int(input.size()));
}

void LeastSquaresSlope(const std::vector<float>& input, const std::vector<float>& weights, std::vector<float>& out,
                       int first, int end) {
    const int n = int(input.size());
    const int k = int(weights.size());
    out.assign(input.size(), 0.0f);
    first = std::max(first, 0);
    end = std::min(end, n);
    auto clamped = [&](int i) {
        float sum = 0.0f;
        for (int j = 0; j < k; ++j)
            sum += weights[std::size_t(j)] *
                   (input[std::size_t(std::min(n - 1, i + j))] - input[std::size_t(std::max(0, i - j))]);
        out[std::size_t(i)] = sum;
    };
    // Where no index needs clamping, the sums of all positions run side by side, each still in the order of j.
    const int lo = std::max(k - 1, first), hi = std::min(n - k, end - 1);
    if (lo > hi) {
        for (int i = first; i < end; ++i)
            clamped(i);
        return;
    }
    for (int i = first; i < lo; ++i)
        clamped(i);
    for (int i = hi + 1; i < end; ++i)
        clamped(i);
    if (ProcessorHasAvx2())
        InteriorSlopesAvx2(input.data(), weights.data(), k, lo, hi, out.data());
    else
        InteriorSlopesPortable(input.data(), weights.data(), k, lo, hi, out.data());
}

namespace {

float MedianOfSorted(const float* values, int count) {
    if (count <= 0)
        return 0.0f;
    if (count % 2 == 1)
        return values[count / 2];
    return (values[count / 2 - 1] + values[count / 2]) / 2.0f;
}

} // namespace

float MedianOfFloats(std::vector<float>& values) {
    if (values.empty())
        return 0.0f;
    QuickSortRange(values.data(), 0, int(values.size()) - 1);
    return MedianOfSorted(values.data(), int(values.size()));
}

float MedianBySelection(std::vector<float>& values) {
    const std::size_t count = values.size();
    if (count == 0)
        return 0.0f;
    const auto middle = values.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (count % 2 == 1)
        return *middle;
    // The lower middle is the largest value before the upper one.
    const float lower = *std::max_element(values.begin(), middle);
    return (lower + *middle) / 2.0f;
}

namespace {

constexpr int kCountedMedianLimit = 64;

// The median of the first count of blocks * 8 values (those past count being any): for each value the values below
// it are counted, the counts of all values side by side, which gives the value of every rank.
template <int kBlocks> [[gnu::always_inline]] inline float MedianOfBlocks(const float* values, int count) {
    constexpr int kSize = kBlocks * 8;
    std::int32_t below[kSize] = {};
    for (int j = 0; j < count; ++j) {
        const float x = values[j];
        for (int i = 0; i < kSize; ++i)
            below[i] += x < values[i] ? 1 : 0;
    }
    // Each value goes to the slot of its rank; equal values share the slot of the lowest of their ranks.
    float slots[kSize];
    bool taken[kSize] = {};
    for (int i = 0; i < count; ++i) {
        slots[below[i]] = values[i];
        taken[below[i]] = true;
    }
    auto ranked = [&](int rank) {
        while (!taken[rank]) // the smallest value's slot, 0, is taken
            --rank;
        return slots[rank];
    };
    const int middle = count / 2;
    if (count % 2 == 1)
        return ranked(middle);
    return (ranked(middle - 1) + ranked(middle)) / 2.0f;
}

[[gnu::always_inline]] inline float MedianOfPadded(const float* values, int count) {
    switch ((count + 7) / 8) {
    case 1:
        return MedianOfBlocks<1>(values, count);
    case 2:
        return MedianOfBlocks<2>(values, count);
    case 3:
        return MedianOfBlocks<3>(values, count);
    case 4:
        return MedianOfBlocks<4>(values, count);
    case 5:
        return MedianOfBlocks<5>(values, count);
    case 6:
        return MedianOfBlocks<6>(values, count);
    case 7:
        return MedianOfBlocks<7>(values, count);
    default:
        return MedianOfBlocks<8>(values, count);
    }
}

float MedianOfPaddedPortable(const float* values, int count) {
    return MedianOfPadded(values, count);
}

VELT_TARGET_AVX2 float MedianOfPaddedAvx2(const float* values, int count) {
    return MedianOfPadded(values, count);
}

} // namespace

namespace {

// Eight positions side by side, their sums kept in a register over the window.
// kLanes means side by side, each summed in window order.
template <int kLanes> [[gnu::always_inline]] inline void BoxMeansOfLanes(const float* x, float* y, int q, int half) {
    const float width = float(2 * half + 1);
    float sums[kLanes];
    for (int lane = 0; lane < kLanes; ++lane)
        sums[lane] = y[q + lane];
    for (int k = -half; k <= half; ++k)
        for (int lane = 0; lane < kLanes; ++lane)
            sums[lane] += x[q + lane + k];
    for (int lane = 0; lane < kLanes; ++lane)
        y[q + lane] = sums[lane] / width;
}

[[gnu::always_inline]] inline void BoxMeans(const float* x, float* y, int first, int end, int half) {
    const float width = float(2 * half + 1);
    int q = first;
    // Thirty-two at once: four independent chains of additions rather than one.
    for (; q + 32 <= end; q += 32)
        BoxMeansOfLanes<32>(x, y, q, half);
    for (; q + 8 <= end; q += 8)
        BoxMeansOfLanes<8>(x, y, q, half);
    for (; q < end; ++q) {
        float sum = y[q];
        for (int k = -half; k <= half; ++k)
            sum += x[q + k];
        y[q] = sum / width;
    }
}

void BoxMeansPortable(const float* x, float* y, int first, int end, int half) {
    BoxMeans(x, y, first, end, half);
}

VELT_TARGET_AVX2 void BoxMeansAvx2(const float* x, float* y, int first, int end, int half) {
    BoxMeans(x, y, first, end, half);
}

} // namespace

void AddCentredMeans(const float* x, float* y, int first, int end, int half) {
    if (ProcessorHasAvx2())
        BoxMeansAvx2(x, y, first, end, half);
    else
        BoxMeansPortable(x, y, first, end, half);
}

float MedianByCounting(std::vector<float>& values) {
    const int count = int(values.size());
    if (count == 0 || count > kCountedMedianLimit)
        return MedianBySelection(values);
    alignas(32) float padded[kCountedMedianLimit];
    bool nan = false;
    for (int i = 0; i < count; ++i) {
        padded[i] = values[std::size_t(i)];
        nan |= std::isnan(padded[i]);
    }
    if (nan)
        return MedianBySelection(values);
    std::fill(padded + count, padded + (count + 7) / 8 * 8, 0.0f);
    return ProcessorHasAvx2() ? MedianOfPaddedAvx2(padded, count) : MedianOfPaddedPortable(padded, count);
}

namespace {

// The comparators of Batcher's odd-even merge sort of 64 values, those between the first count alone: with the
// values past count taken as +infinity, a comparator that reaches one of them moves nothing, so the others sort the
// first count values.
const std::vector<std::pair<std::uint8_t, std::uint8_t>>& SortingNetwork(int count) {
    static const auto networks = [] {
        constexpr int kSize = kCountedMedianLimit;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> all;
        for (int p = 1; p < kSize; p *= 2)
            for (int k = p; k >= 1; k /= 2)
                for (int j = k % p; j + k < kSize; j += 2 * k)
                    for (int i = 0; i < std::min(k, kSize - j - k); ++i)
                        if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                            all.emplace_back(std::uint8_t(i + j), std::uint8_t(i + j + k));
        std::array<std::vector<std::pair<std::uint8_t, std::uint8_t>>, kSize + 1> pruned;
        for (int n = 0; n <= kSize; ++n)
            for (const auto& pair : all)
                if (pair.second < n)
                    pruned[std::size_t(n)].push_back(pair);
        return pruned;
    }();
    return networks[std::size_t(count)];
}

template <int kLanes> struct SColumns;
template <> struct SColumns<4> { typedef float Floats __attribute__((vector_size(16))); };
template <> struct SColumns<8> { typedef float Floats __attribute__((vector_size(32))); };
template <> struct SColumns<16> { typedef float Floats __attribute__((vector_size(64))); };

// The medians of kLanes adjacent columns, each column sorted by the network in its own lane (a comparator's smaller
// and larger values are the same two values in either order). False, nothing written, when a value is NaN.
template <int kLanes>
[[gnu::always_inline]] inline bool ColumnBlockMedians(const float* rows, int count, std::size_t stride, int column,
                                                      const std::vector<std::pair<std::uint8_t, std::uint8_t>>& network,
                                                      float* medians) {
    using Floats = typename SColumns<kLanes>::Floats;
    Floats values[kCountedMedianLimit];
    Floats nan{};
    for (int w = 0; w < count; ++w) {
        std::memcpy(&values[w], rows + std::size_t(w) * stride + std::size_t(column), sizeof(Floats));
        nan = nan + (values[w] != values[w] ? Floats{} + 1.0f : Floats{});
    }
    for (int lane = 0; lane < kLanes; ++lane)
        if (nan[lane] != 0.0f)
            return false;
    for (const auto& [i, j] : network) {
        const Floats a = values[i], b = values[j];
        values[i] = a < b ? a : b;
        values[j] = a < b ? b : a;
    }
    const int middle = count / 2;
    const Floats median = count % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0f;
    std::memcpy(medians + column, &median, sizeof median);
    return true;
}

// The medians of the columns from column on, kLanes at a time; the first column not done.
template <int kLanes>
[[gnu::always_inline]] inline int ColumnMediansOf(const float* rows, int count, int columns, int column,
                                                  float* medians) {
    const auto& network = SortingNetwork(count);
    for (; column + kLanes <= columns; column += kLanes)
        if (!ColumnBlockMedians<kLanes>(rows, count, std::size_t(columns), column, network, medians))
            break;
    return column;
}

int ColumnMediansPortable(const float* rows, int count, int columns, float* medians) {
    return ColumnMediansOf<4>(rows, count, columns, 0, medians);
}

VELT_TARGET_AVX2 int ColumnMediansAvx2(const float* rows, int count, int columns, float* medians) {
    return ColumnMediansOf<8>(rows, count, columns, 0, medians);
}

VELT_TARGET_AVX512 int ColumnMediansAvx512(const float* rows, int count, int columns, float* medians) {
    const int column = ColumnMediansOf<16>(rows, count, columns, 0, medians);
    return column + 16 <= columns ? column : ColumnMediansOf<8>(rows, count, columns, column, medians);
}

} // namespace

void ColumnMedians(const float* rows, int count, int columns, float* medians) {
    int column = 0;
    if (count > 0 && count <= kCountedMedianLimit)
        column = ProcessorHasAvx512() ? ColumnMediansAvx512(rows, count, columns, medians)
                 : ProcessorHasAvx2() ? ColumnMediansAvx2(rows, count, columns, medians)
                                      : ColumnMediansPortable(rows, count, columns, medians);
    // Columns left over, and a block with a NaN, one at a time.
    std::vector<float> values(static_cast<std::size_t>(std::max(count, 0)));
    for (; column < columns; ++column) {
        for (int w = 0; w < count; ++w)
            values[std::size_t(w)] = rows[std::size_t(w) * std::size_t(columns) + std::size_t(column)];
        medians[column] = MedianByCounting(values);
    }
}

float MedianOfFloatArray(int count, const float* values) {
    if (count <= 0)
        return 0.0f;
    std::vector<float> copy(values, values + count);
    return MedianOfFloats(copy);
}

bool FitLine(int countMinusOne, const float* x, const float* y, float& slope, float& intercept, float& rSquared) {
    const int n = countMinusOne + 1;
    if (n < 2)
        return false;
    // Sums in double precision: a stretch of constant values must give a variance of exactly 0.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += double(x[i]) * x[i];
        syy += double(y[i]) * y[i];
        sxy += double(x[i]) * y[i];
    }
    return FitLineFromSums(n, sx, sy, sxx, syy, sxy, slope, intercept, rSquared);
}

namespace {

// The means, variances and covariance of a line fit from its sums.
struct SLineMoments {
    double mx, my, vx, vy, c;
};
[[gnu::always_inline]] inline SLineMoments LineMoments(int n, double sx, double sy, double sxx, double syy,
                                                       double sxy) {
    const double mx = sx / n, my = sy / n;
    const double vx = sxx / (n - 1) - n * mx * mx / (n - 1);
    const double vy = syy / (n - 1) - n * my * my / (n - 1);
    const double c = sxy / (n - 1) - my * (n * mx) / (n - 1);
    return {mx, my, vx, vy, c};
}

[[gnu::always_inline]] inline void FitLines(int n, double sx, double sxx, int count, const double* sy,
                                            const double* syy, const double* sxy, float* slopes, float* rSquared) {
    for (int t = 0; t < count; ++t) {
        const SLineMoments m = LineMoments(n, sx, sy[t], sxx, syy[t], sxy[t]);
        const bool refused = m.vx == 0.0 || m.vy == 0.0;
        slopes[t] = float(m.c / m.vx);
        rSquared[t] = refused ? std::numeric_limits<float>::quiet_NaN() : float(m.c * m.c / (m.vx * m.vy));
    }
}

void FitLinesPortable(int n, double sx, double sxx, int count, const double* sy, const double* syy, const double* sxy,
                      float* slopes, float* rSquared) {
    FitLines(n, sx, sxx, count, sy, syy, sxy, slopes, rSquared);
}

VELT_TARGET_AVX2 void FitLinesAvx2(int n, double sx, double sxx, int count, const double* sy, const double* syy,
                                   const double* sxy, float* slopes, float* rSquared) {
    FitLines(n, sx, sxx, count, sy, syy, sxy, slopes, rSquared);
}

} // namespace

bool FitLineFromSums(int n, double sx, double sy, double sxx, double syy, double sxy, float& slope, float& intercept,
                     float& rSquared) {
    const SLineMoments m = LineMoments(n, sx, sy, sxx, syy, sxy);
    if (m.vx == 0.0 || m.vy == 0.0)
        return false;
    slope = float(m.c / m.vx);
    intercept = float(m.my - m.mx * double(slope));
    rSquared = float(m.c * m.c / (m.vx * m.vy));
    return true;
}

void FitLinesFromSums(int n, double sx, double sxx, int count, const double* sy, const double* syy, const double* sxy,
                      float* slopes, float* rSquared) {
    if (ProcessorHasAvx2())
        FitLinesAvx2(n, sx, sxx, count, sy, syy, sxy, slopes, rSquared);
    else
        FitLinesPortable(n, sx, sxx, count, sy, syy, sxy, slopes, rSquared);
}

namespace {

// The envelope in integers of type I, wide enough for every e[k]; computed twice (for the largest, then for the
// output) rather than kept.
template <typename I> bool SlopeEnvelopeIn(int count, const std::int32_t* samples, float* output) {
    auto e = [&](int k) {
        const I a0 = std::abs(I(samples[k])), a1 = std::abs(I(samples[k + 1])), a2 = std::abs(I(samples[k + 2]));
        return I(std::abs(a2 - a1) + 2 * std::abs(a1 - a0));
    };
    I largest = 0;
    for (int k = 0; k + 3 < count; ++k)
        largest = std::max(largest, e(k));
    if (largest == 0)
        return false;
    const float scale = float(largest);
    for (int k = 0; k + 3 < count; ++k)
        output[k] = float(e(k)) / scale;
    for (int k = std::max(count - 3, 0); k < count; ++k)
        output[k] = 0.0f / scale;
    return true;
}

} // namespace

bool SlopeEnvelope(int count, const std::int32_t* samples, float* output, float* threshold) {
    if (count < 3)
        return false;
    if (threshold)
        *threshold = 0.1f;
    // Below 2^28 in size every e[k] fits 32 bits, which the compiler vectorises.
    bool small = true;
    for (int k = 0; k < count; ++k)
        small &= samples[k] > -(1 << 28) && samples[k] < (1 << 28);
    return small ? SlopeEnvelopeIn<std::int32_t>(count, samples, output)
                 : SlopeEnvelopeIn<std::int64_t>(count, samples, output);
}

void LowPassAndDifferentiate(const LowPass4Record& feedback, int count, const std::int32_t* samples, float* filtered,
                             float* derivative, float* curveLength, int sampleRate, const LowPass4Record& feedForward) {
    if (count <= 3)
        throw std::runtime_error("Number of samples cannot be 3 or less.");
    if (sampleRate < 1)
        throw std::runtime_error("SampleRate cannot be 0 or less.");
    LowPassFilterZeroPhase(samples, filtered, std::size_t(count), feedback, feedForward);
    DifferentiateLowPassed(count, filtered, derivative, curveLength, sampleRate);
}

void DifferentiateLowPassed(int count, const float* filtered, float* derivative, float* curveLength, int sampleRate) {
    if (count <= 3)
        throw std::runtime_error("Number of samples cannot be 3 or less.");
    if (sampleRate < 1)
        throw std::runtime_error("SampleRate cannot be 0 or less.");
    const double dt = 1000.0 / sampleRate;
    const float* y = filtered;

    std::fill(derivative, derivative + count, 0.0f);
    if (count > 4)
        for (int i = 2; i <= count - 3; ++i)
            derivative[i] = float((8.0 * (double(y[i + 1]) - y[i - 1]) - (double(y[i + 2]) - y[i - 2])) / (12.0 * dt));

    if (!curveLength)
        return;
    std::fill(curveLength, curveLength + count, 0.0f);
    for (int i = 4; i <= count - 5; ++i)
        curveLength[i] = std::fabs(y[i - 1] - y[i - 2]) + std::fabs(y[i] - y[i - 1]) + std::fabs(y[i + 1] - y[i]) +
                         std::fabs(y[i + 2] - y[i + 1]);
}

namespace {

std::size_t ResampledLength(std::size_t n, int target, int rate) {
    return std::size_t(AddHalfAndTruncate(double(n) * target / rate));
}

} // namespace

void ResampleTo250Hz(std::vector<std::int16_t>& output, const std::vector<std::int16_t>& input, int inputRate) {
    output.assign(ResampledLength(input.size(), 250, inputRate), 0);
    ResampleSinc(input.data(), output.data(), inputRate, int(input.size()), int(output.size()));
}

std::int16_t ResampleTo250HzLargest(std::vector<std::int16_t>& output, const std::vector<std::int16_t>& input,
                                    int inputRate, int firstOutput, int endOutput) {
    output.assign(ResampledLength(input.size(), 250, inputRate), 0);
    const int count = int(output.size());
    firstOutput = std::clamp(firstOutput, 0, count);
    endOutput = std::clamp(endOutput, firstOutput, count);
    ResampleSinc(input.data(), output.data(), inputRate, int(input.size()), count, firstOutput, endOutput);
    return LargestResampledSample(input.data(), output.data(), inputRate, int(input.size()), count, firstOutput,
                                  endOutput);
}

void ResampleFloatTo1000Hz(std::vector<float>& output, const std::vector<float>& input, int inputRate,
                           float invalidValue) {
    const std::size_t length = ResampledLength(input.size(), 1000, inputRate);
    ResampleFloatTo1000Hz(output, input, inputRate, invalidValue, 0, int(length));
}

void ResampleFloatTo1000Hz(std::vector<float>& output, const std::vector<float>& input, int inputRate,
                           float invalidValue, int firstOutput, int endOutput) {
    output.assign(ResampledLength(input.size(), 1000, inputRate), 0.0f);
    ResampleSinc(input.data(), output.data(), inputRate, int(input.size()), int(output.size()), invalidValue,
                 firstOutput, endOutput);
}

void ResampleIntTo1000Hz(std::vector<std::int32_t>& output, const std::vector<std::int32_t>& input, int inputRate) {
    const std::size_t length = ResampledLength(input.size(), 1000, inputRate);
    ResampleIntTo1000Hz(output, input, inputRate, 0, int(length));
}

void ResampleIntTo1000Hz(std::vector<std::int32_t>& output, const std::vector<std::int32_t>& input, int inputRate,
                         int firstOutput, int endOutput) {
    output.assign(ResampledLength(input.size(), 1000, inputRate), 0);
    ResampleSinc(input.data(), output.data(), inputRate, int(input.size()), int(output.size()), firstOutput, endOutput);
}

int RescaleIndex(int index, int fromRate, int toRate) {
    if (fromRate == toRate)
        return index;
    return RoundToIntChecked(double(index) / fromRate * toRate);
}

} // namespace Velt::Fiducials

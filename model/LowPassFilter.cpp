#include "model/LowPassFilter.h"

#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace Velt {

void DesignLowPass4(int sampleRate, float cutoff, LowPass4Record& feedback, LowPass4Record& feedForward) {
    const double d = double(cutoff) / double(sampleRate);
    // 2 pi cos(22.5 degrees) and 2 pi sin(22.5 degrees).
    const double a = 5.804906305 * d;
    const double b = 2.404470919 * d;
    const double a11 = -2.0 * std::cos(a) * std::exp(-b);
    const double a12 = std::exp(-2.0 * b);
    const double a21 = -2.0 * std::cos(b) * std::exp(-a);
    const double a22 = std::exp(-2.0 * a);
    const double c1 = (std::cos(a) - 0.414213562 * std::sin(a)) * std::exp(-b);
    const double c2 = (std::cos(b) - 2.414213562 * std::sin(b)) * std::exp(-a);
    const double b1 = a21 - c1 - a11 + c2;
    const double b2 = a22 - a21 * c1 - a12 + a11 * c2;
    const double b3 = a12 * c2 - a22 * c1;
    const double A = -(a21 + a11);
    const double B = -(a21 * a11 + a12 + a22);
    const double C = -(a21 * a12 + a11 * a22);
    const double D = -(a12 * a22);
    feedback = {A, B, C, D};
    feedForward = {b1, b2, b3, (1.0 - (B + A + C + D)) / (b3 + b2 + b1)};
}

namespace {

// The two passes over input[first, count): first is the first valid sample. invalid, when given, marks samples that
// are bridged with the last valid one.
template <typename T>
void FilterPasses(const T* input, float* output, std::size_t count, std::size_t first, const LowPass4Record& fb,
                  const LowPass4Record& ff, int direction, std::optional<T> invalid) {
    const std::size_t s = first;
    for (std::size_t i = 0; i < count; ++i)
        output[i] = float(input[i]);
    if (count - s < 4)
        return;

    // The value fed to the filter at n: the sample, or the last valid one before it when the sample is missing.
    double held = double(input[s]);
    auto inputAt = [&](std::size_t n) {
        if (!invalid || input[n] != *invalid)
            held = double(input[n]);
        return held;
    };

    const double A = fb[0], B = fb[1], C = fb[2], D = fb[3];
    const double b1 = ff[0], b2 = ff[1], b3 = ff[2], g = ff[3];
    double x1, x2, x3;
    {
        inputAt(s);
        x3 = inputAt(s + 1);
        x2 = inputAt(s + 2);
        x1 = inputAt(s + 3);
        // Missing samples inside the seed are bridged too, so they cannot drag it to full scale.
        const float seed = float((double(input[s]) + x3 + x2 + x1) * 0.25);
        for (std::size_t i = s; i < s + 4; ++i)
            output[i] = seed;
    }
    for (std::size_t n = s + 4; n < count; ++n) {
        const double x0 = inputAt(n);
        output[n] = float(A * output[n - 1] + B * output[n - 2] + C * output[n - 3] + D * output[n - 4] +
                          g * (b1 * x1 + b2 * x2 + b3 * x3));
        x3 = x2;
        x2 = x1;
        x1 = x0;
    }

    if (direction != 1) {
        const float seed =
            float((double(output[count - 1]) + output[count - 2] + output[count - 3] + output[count - 4]) * 0.25);
        double y3 = output[count - 2], y2 = output[count - 3], y1 = output[count - 4];
        for (std::size_t i = count - 4; i < count; ++i)
            output[i] = seed;
        if (count - s > 4) {
            for (std::size_t n = count - 5;; --n) {
                const double y0 = output[n];
                output[n] = float(A * output[n + 1] + B * output[n + 2] + C * output[n + 3] + D * output[n + 4] +
                                  g * (b1 * y1 + b2 * y2 + b3 * y3));
                y3 = y2;
                y2 = y1;
                y1 = y0;
                if (n == s)
                    break;
            }
        }
    }

    if (invalid)
        for (std::size_t i = s; i < count; ++i)
            if (input[i] == *invalid)
                output[i] = float(*invalid);
}

template <typename T>
void FilterWithMarker(const T* input, float* output, std::size_t count, int sampleRate, float cutoff, int direction,
                      T invalidValue) {
    if (double(sampleRate) * 0.2 > double(count))
        throw std::runtime_error("Input buffer too short to apply LP filtering");
    // Only the leading run of missing samples is left out of the filter; missing samples further on are bridged.
    std::size_t s = 0;
    while (s < count && input[s] == invalidValue)
        ++s;
    LowPass4Record feedback{}, feedForward{};
    DesignLowPass4(sampleRate, cutoff, feedback, feedForward);
    FilterPasses<T>(input, output, count, s, feedback, feedForward, direction, invalidValue);
}

} // namespace

void LowPassFilter(const std::int16_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int16_t invalidValue) {
    FilterWithMarker(input, output, count, sampleRate, cutoff, direction, invalidValue);
}

void LowPassFilter(const std::int32_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int32_t invalidValue) {
    FilterWithMarker(input, output, count, sampleRate, cutoff, direction, invalidValue);
}

void LowPassFilter(const float* input, float* output, std::size_t count, int sampleRate, float cutoff, int direction,
                   float invalidValue) {
    FilterWithMarker(input, output, count, sampleRate, cutoff, direction, invalidValue);
}

void LowPassFilterZeroPhase(const std::int32_t* input, float* output, std::size_t count, const LowPass4Record& feedback,
                            const LowPass4Record& feedForward) {
    const SLowPassLane<std::int32_t> lane{input, output, &feedback, &feedForward};
    LowPassFilterZeroPhaseLanes(&lane, 1, count);
}

namespace {

// Two lanes of double precision; the operations of a lane are those of the scalar filter, in the same order.
using Lanes2 = double __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));

Lanes2 ToFloatAndBack(Lanes2 value) {
    return __builtin_convertvector(__builtin_convertvector(value, Floats2), Lanes2);
}

// The zero-phase passes of 2 V lanes at once (a missing second lane of the last pair repeats the first).
template <int V, typename T> void ZeroPhaseGroup(const SLowPassLane<T>* lanes, int laneCount, std::size_t count) {
    auto lane = [&](int v, int half) -> const SLowPassLane<T>& {
        const int index = 2 * v + half;
        return lanes[index < laneCount ? index : 2 * v];
    };
    auto inputs = [&](int v, std::size_t n) {
        return Lanes2{double(lane(v, 0).input[n]), double(lane(v, 1).input[n])};
    };
    auto outputs = [&](int v, std::size_t n) {
        return Lanes2{double(lane(v, 0).output[n]), double(lane(v, 1).output[n])};
    };
    auto store = [&](int v, std::size_t n, Lanes2 value) {
        lane(v, 0).output[n] = float(value[0]);
        if (2 * v + 1 < laneCount)
            lane(v, 1).output[n] = float(value[1]);
    };
    Lanes2 A[V], B[V], C[V], D[V], b1[V], b2[V], b3[V], g[V];
    for (int v = 0; v < V; ++v) {
        auto coefficient = [&](const LowPass4Record* SLowPassLane<T>::*record, int i) {
            return Lanes2{(*(lane(v, 0).*record))[std::size_t(i)], (*(lane(v, 1).*record))[std::size_t(i)]};
        };
        A[v] = coefficient(&SLowPassLane<T>::feedback, 0);
        B[v] = coefficient(&SLowPassLane<T>::feedback, 1);
        C[v] = coefficient(&SLowPassLane<T>::feedback, 2);
        D[v] = coefficient(&SLowPassLane<T>::feedback, 3);
        b1[v] = coefficient(&SLowPassLane<T>::feedForward, 0);
        b2[v] = coefficient(&SLowPassLane<T>::feedForward, 1);
        b3[v] = coefficient(&SLowPassLane<T>::feedForward, 2);
        g[v] = coefficient(&SLowPassLane<T>::feedForward, 3);
    }

    // Forward, seeded with the mean of the first four samples.
    Lanes2 y1[V], y2[V], y3[V], y4[V], x1[V], x2[V], x3[V];
    for (int v = 0; v < V; ++v) {
        x3[v] = inputs(v, 1);
        x2[v] = inputs(v, 2);
        x1[v] = inputs(v, 3);
        const Lanes2 seed = ToFloatAndBack((inputs(v, 0) + x3[v] + x2[v] + x1[v]) * 0.25);
        for (std::size_t i = 0; i < 4; ++i)
            store(v, i, seed);
        y1[v] = y2[v] = y3[v] = y4[v] = seed;
    }
    // One step of the recursion of vector v at sample n, fed x0: the output is stored and the histories move on.
    auto Step = [&](int v, std::size_t n, Lanes2 x0) {
        const Lanes2 y = ToFloatAndBack(A[v] * y1[v] + B[v] * y2[v] + C[v] * y3[v] + D[v] * y4[v] +
                                        g[v] * (b1[v] * x1[v] + b2[v] * x2[v] + b3[v] * x3[v]));
        store(v, n, y);
        y4[v] = y3[v];
        y3[v] = y2[v];
        y2[v] = y1[v];
        y1[v] = y;
        x3[v] = x2[v];
        x2[v] = x1[v];
        x1[v] = x0;
    };
    for (std::size_t n = 4; n < count; ++n) {
        for (int v = 0; v < V; ++v) {
            Step(v, n, inputs(v, n));
        }
    }

    // Backward over the forward outputs, seeded with the mean of the last four.
    for (int v = 0; v < V; ++v) {
        const Lanes2 seed = ToFloatAndBack(
            (outputs(v, count - 1) + outputs(v, count - 2) + outputs(v, count - 3) + outputs(v, count - 4)) * 0.25);
        x3[v] = outputs(v, count - 2);
        x2[v] = outputs(v, count - 3);
        x1[v] = outputs(v, count - 4);
        for (std::size_t i = count - 4; i < count; ++i)
            store(v, i, seed);
        y1[v] = y2[v] = y3[v] = y4[v] = seed;
    }
    for (std::size_t n = count - 4; n-- > 0;) {
        for (int v = 0; v < V; ++v) {
            Step(v, n, outputs(v, n)); // the forward output at n, read before the step overwrites it
        }
    }
}

template <typename T> void ZeroPhaseLanes(const SLowPassLane<T>* lanes, std::size_t laneCount, std::size_t count) {
    if (count < 4) {
        for (std::size_t l = 0; l < laneCount; ++l)
            for (std::size_t i = 0; i < count; ++i)
                lanes[l].output[i] = float(lanes[l].input[i]);
        return;
    }
    // Up to eight lanes run side by side: their recursions are independent, so they overlap in the processor.
    for (std::size_t first = 0; first < laneCount; first += 8) {
        const int group = int(std::min<std::size_t>(8, laneCount - first));
        switch ((group + 1) / 2) {
        case 1:
            ZeroPhaseGroup<1>(lanes + first, group, count);
            break;
        case 2:
            ZeroPhaseGroup<2>(lanes + first, group, count);
            break;
        case 3:
            ZeroPhaseGroup<3>(lanes + first, group, count);
            break;
        default:
            ZeroPhaseGroup<4>(lanes + first, group, count);
            break;
        }
    }
}

} // namespace

void LowPassFilterZeroPhaseLanes(const SLowPassLane<std::int16_t>* lanes, std::size_t laneCount, std::size_t count) {
    ZeroPhaseLanes(lanes, laneCount, count);
}

void LowPassFilterZeroPhaseLanes(const SLowPassLane<std::int32_t>* lanes, std::size_t laneCount, std::size_t count) {
    ZeroPhaseLanes(lanes, laneCount, count);
}

std::int16_t RoundToSample(float value) {
    return RoundToShort(value);
}

} // namespace Velt

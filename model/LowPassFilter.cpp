#include "model/LowPassFilter.h"

#include "model/Rounding.h"

#include <cmath>
#include <stdexcept>

namespace Velt {

namespace {

// Two damped-resonator pairs of the analogue prototype, discretised by impulse invariance and combined into one
// fourth-order recursion whose gain at 0 Hz is exactly 1.
struct Coefficients {
    double b1, b2, b3, a1, a2, a3, a4, g;
};

Coefficients MakeCoefficients(int sampleRate, float cutoff) {
    const double d = double(cutoff) / double(sampleRate);
    const double a = 5.804906305 * d;
    const double b = 2.404470919 * d;
    const double w = -2.0 * std::cos(a) * std::exp(-b);
    const double A = std::exp(-2.0 * b);
    const double v = -2.0 * std::cos(b) * std::exp(-a);
    const double m = std::exp(-2.0 * a);
    const double e = (std::cos(a) - 0.414213562 * std::sin(a)) * std::exp(-b);
    const double o = (std::cos(b) - 2.414213562 * std::sin(b)) * std::exp(-a);
    Coefficients c{};
    c.b1 = v - e - w + o;
    c.b2 = m - v * e - A + w * o;
    c.b3 = A * o - m * e;
    c.a1 = -(v + w);
    c.a2 = -(v * w + A + m);
    c.a3 = -(v * A + w * m);
    c.a4 = -(A * m);
    c.g = (1.0 - (c.a2 + c.a1 + c.a3 + c.a4)) / (c.b3 + c.b2 + c.b1);
    return c;
}

} // namespace

void LowPassFilter(const std::int16_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int16_t invalidValue) {
    if (double(sampleRate) * 0.2 > double(count))
        throw std::runtime_error("Input buffer too short to apply LP filtering");

    // Only the leading run of missing samples is left out of the filter; missing samples further on are bridged.
    std::size_t s = 0;
    while (s < count && input[s] == invalidValue)
        ++s;
    for (std::size_t i = 0; i < count; ++i)
        output[i] = float(input[i]);
    if (count - s < 4)
        return;

    // The value fed to the filter at n: the sample, or the last valid one before it when the sample is missing.
    double held = double(input[s]);
    auto inputAt = [&](std::size_t n) {
        if (input[n] != invalidValue)
            held = double(input[n]);
        return held;
    };

    const Coefficients c = MakeCoefficients(sampleRate, cutoff);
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
        output[n] = float(c.a1 * output[n - 1] + c.a2 * output[n - 2] + c.a3 * output[n - 3] + c.a4 * output[n - 4] +
                          c.g * (c.b1 * x1 + c.b2 * x2 + c.b3 * x3));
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
                output[n] = float(c.a1 * output[n + 1] + c.a2 * output[n + 2] + c.a3 * output[n + 3] +
                                  c.a4 * output[n + 4] + c.g * (c.b1 * y1 + c.b2 * y2 + c.b3 * y3));
                y3 = y2;
                y2 = y1;
                y1 = y0;
                if (n == s)
                    break;
            }
        }
    }

    for (std::size_t i = s; i < count; ++i)
        if (input[i] == invalidValue)
            output[i] = float(invalidValue);
}

std::int16_t RoundToSample(float value) {
    return RoundToShort(value);
}

} // namespace Velt

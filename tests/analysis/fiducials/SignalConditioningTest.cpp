#include "analysis/fiducials/SignalConditioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Velt;
using namespace Velt::Fiducials;

namespace {

using Complex = std::complex<double>;

// The fourth-order Butterworth low-pass designed here from first principles: the four left-half-plane poles of the
// analogue prototype, impulse invariance through partial fractions, gain scaled to 1 at 0 Hz. Gives the frequency
// response of one pass and the coefficients of the recursion.
class CIndependentButterworth {
public:
    CIndependentButterworth(double cutoff, double rate) : m_T(1.0 / rate) {
        const double wc = 2 * std::numbers::pi * cutoff;
        for (int k = 0; k < 4; ++k)
            m_Poles[k] = wc * std::exp(Complex(0, std::numbers::pi / 2 + (2 * k + 1) * std::numbers::pi / 8));
        for (int k = 0; k < 4; ++k) {
            Complex product = 1;
            for (int m = 0; m < 4; ++m)
                if (m != k)
                    product *= m_Poles[k] - m_Poles[m];
            m_Residues[k] = std::pow(wc, 4) / product;
        }
        m_Dc = std::abs(Response(0.0, false));
    }

    // H at a frequency (Hz) for one pass.
    Complex Response(double frequency, bool normalised = true) const {
        const Complex zInverse = std::exp(Complex(0, -2 * std::numbers::pi * frequency * m_T));
        Complex h = 0;
        for (int k = 0; k < 4; ++k)
            h += m_T * m_Residues[k] / (1.0 - std::exp(m_Poles[k] * m_T) * zInverse);
        return normalised ? h / m_Dc : h;
    }

    // The feedback record {A, B, C, D}: the denominator 1 - A z^-1 - B z^-2 - C z^-3 - D z^-4.
    LowPass4Record Feedback() const {
        std::vector<Complex> poly{1.0};
        for (const Complex& pole : m_Poles) {
            const Complex zp = std::exp(pole * m_T);
            std::vector<Complex> next(poly.size() + 1, 0.0);
            for (std::size_t i = 0; i < poly.size(); ++i) {
                next[i] += poly[i];
                next[i + 1] -= zp * poly[i];
            }
            poly = next;
        }
        return {-poly[1].real(), -poly[2].real(), -poly[3].real(), -poly[4].real()};
    }

private:
    double m_T;
    Complex m_Poles[4];
    Complex m_Residues[4];
    double m_Dc = 1;
};

// The gain of both passes for a sine, measured in the middle of a 4 s buffer.
double MeasuredGain(double frequency, int rate, float cutoff) {
    const int n = rate * 4;
    std::vector<float> in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        in[std::size_t(i)] = float(1000.0 * std::sin(2 * std::numbers::pi * frequency * i / rate));
    LowPassButterworth4(out.data(), in.data(), n, rate, cutoff, -32768.0f);
    double peak = 0;
    for (int i = n / 4; i < 3 * n / 4; ++i)
        peak = std::max(peak, double(std::fabs(out[std::size_t(i)])));
    return peak / 1000.0;
}

} // namespace

TEST(SignalConditioning, FilterCoefficientsMatchAnIndependentImpulseInvariantDesign) {
    struct Case {
        int rate;
        float cutoff;
    };
    for (const Case c : {Case{250, 40.0f}, Case{500, 20.0f}, Case{1000, 180.0f}, Case{128, 20.0f}}) {
        LowPass4Record feedback{}, feedForward{};
        DesignLowPass4(c.rate, c.cutoff, feedback, feedForward);
        const LowPass4Record expected = CIndependentButterworth(c.cutoff, c.rate).Feedback();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(feedback[std::size_t(i)], expected[std::size_t(i)], 1e-7) << c.rate << " Hz, " << i;
        // Unit gain at 0 Hz: the feed-forward sum equals the feedback's distance from 1.
        EXPECT_NEAR(feedForward[3] * (feedForward[0] + feedForward[1] + feedForward[2]),
                    1.0 - (feedback[0] + feedback[1] + feedback[2] + feedback[3]), 1e-12);
    }
}

TEST(SignalConditioning, BothPassesGiveTheSquaredResponseOfTheIndependentDesign) {
    for (const int rate : {250, 500, 1000}) {
        const float cutoff = 40.0f;
        const CIndependentButterworth design(cutoff, rate);
        for (const double frequency : {5.0, 20.0, 40.0, 60.0}) {
            const double expected = std::norm(design.Response(frequency));
            EXPECT_NEAR(MeasuredGain(frequency, rate, cutoff), expected, 0.01) << rate << " Hz, " << frequency;
        }
        // About -6 dB at the cut-off for the two passes.
        EXPECT_NEAR(MeasuredGain(cutoff, rate, cutoff), 0.5, 0.04) << rate;
    }
}

TEST(SignalConditioning, FilterKeepsAConstantAndTheLeadingMarkers) {
    std::vector<std::int32_t> in(300, 1234);
    for (int i = 0; i < 10; ++i)
        in[std::size_t(i)] = kInvalidSample;
    std::vector<float> out(in.size());
    LowPassButterworth4(out.data(), in.data(), int(in.size()), 500, 40.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[std::size_t(i)], -32768.0f);
    for (std::size_t i = 10; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 1234.0f, 1e-2f) << i;
}

TEST(SignalConditioning, FilterRefusesLessThanAFifthOfASecond) {
    std::vector<float> in(100, 1.0f), out(100);
    EXPECT_NO_THROW(LowPassButterworth4(out.data(), in.data(), 100, 500, 40.0f, -32768.0f));
    try {
        LowPassButterworth4(out.data(), in.data(), 99, 500, 40.0f, -32768.0f);
        FAIL() << "a 99-sample buffer at 500 Hz was filtered";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Input buffer too short to apply LP filtering");
    }
}

namespace {

double Sine(double t) {
    return 10000.0 * std::sin(2 * std::numbers::pi * 3.0 * t + 0.4);
}

// The resampled value as the plain definition has it: one sine per term, terms rounded to single precision and summed
// in window order.
float PlainSincValue(const std::vector<float>& in, int rate, int outRate, int i) {
    const int half = rate / 10;
    const double t = double(i) / outRate;
    const int e = int(float(double(rate) * i / outRate));
    float sum = 0.0f;
    for (int j = e - half; j <= e + half; ++j) {
        int k = j > int(in.size()) - 1 ? 2 * e - j : j;
        if (k < 0)
            k = 2 * e - k;
        double h = rate * (4.0 * std::atan(1.0)) * (t - double(j) / rate);
        if (h == 0.0)
            h = 1e-6;
        sum += float(std::sin(h) / h * double(in[std::size_t(k)]));
    }
    return sum;
}

} // namespace

TEST(SignalConditioning, SincResamplingReproducesASine) {
    for (const int rate : {128, 200, 360}) {
        const int n = rate * 3;
        std::vector<std::int16_t> in16(static_cast<std::size_t>(n));
        std::vector<float> inFloat(static_cast<std::size_t>(n));
        std::vector<std::int32_t> in32(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            inFloat[std::size_t(i)] = float(Sine(double(i) / rate));
            in16[std::size_t(i)] = std::int16_t(std::lround(Sine(double(i) / rate)));
            in32[std::size_t(i)] = in16[std::size_t(i)];
        }
        const int n250 = int(n * 250.0 / rate + 0.5), n1000 = int(n * 1000.0 / rate + 0.5);
        std::vector<std::int16_t> out16(static_cast<std::size_t>(n250));
        std::vector<float> outFloat(static_cast<std::size_t>(n1000));
        std::vector<std::int32_t> out32(static_cast<std::size_t>(n1000));
        ResampleSinc(in16.data(), out16.data(), rate, n, n250);
        ResampleSinc(inFloat.data(), outFloat.data(), rate, n, n1000, -32768.0f);
        ResampleSinc(in32.data(), out32.data(), rate, n, n1000);
        EXPECT_EQ(out16[0], in16[0]);

        // The sine itself, away from the mirrored ends: a sinc cut at 100 ms without a taper ripples by up to about
        // 2 % of the amplitude.
        double worst = 0;
        for (int i = n250 / 4; i < 3 * n250 / 4; ++i)
            worst = std::max(worst, std::fabs(out16[std::size_t(i)] - Sine(i / 250.0)));
        for (int i = n1000 / 4; i < 3 * n1000 / 4; ++i) {
            worst = std::max(worst, std::fabs(outFloat[std::size_t(i)] - Sine(i / 1000.0)));
            worst = std::max(worst, std::fabs(out32[std::size_t(i)] - Sine(i / 1000.0)));
        }
        EXPECT_LT(worst, 250.0) << rate << " Hz";

        // Every value, ends included, is the plain sum of the window's terms.
        for (int i = 1; i < n1000; ++i)
            ASSERT_NEAR(outFloat[std::size_t(i)], PlainSincValue(inFloat, rate, 1000, i), 0.01f)
                << rate << " Hz, " << i;
    }
}

TEST(SignalConditioning, SincResamplingGivesTheMarkerWhereTheWindowTouchesOne) {
    std::vector<std::int16_t> in(200, 500);
    in[100] = -32768;
    std::vector<std::int16_t> out(250);
    ResampleSinc(in.data(), out.data(), 200, 200, 250);
    // The window reaches 20 input samples either side: outputs from input 80 to 120 are marked.
    EXPECT_EQ(out[125], -32768);
    EXPECT_EQ(out[101], -32768);
    EXPECT_EQ(out[149], -32768);
    EXPECT_NE(out[95], -32768);
    EXPECT_NE(out[155], -32768);
}

TEST(SignalConditioning, SplineBaselineIsTheClampedCubicBetweenTwoKnots) {
    std::vector<std::int16_t> samples(100);
    for (int i = 0; i < 100; ++i)
        samples[std::size_t(i)] = std::int16_t(i * 7 - 200);
    std::vector<float> baseline;
    ASSERT_TRUE(SplineBaseline(baseline, samples, {10.0f, 90.0f}));
    ASSERT_EQ(baseline.size(), 100u);
    const double y0 = samples[10], y1 = samples[90];
    for (int i = 0; i < 100; ++i) {
        const double s = std::clamp((i - 10) / 80.0, 0.0, 1.0);
        EXPECT_NEAR(baseline[std::size_t(i)], y0 + (y1 - y0) * (3 * s * s - 2 * s * s * s), 1e-3 * std::fabs(y1 - y0))
            << i;
    }
}

namespace {

// The clamped cubic spline solved independently: the moments M of the knots from the full linear system in double
// precision (Gaussian elimination), then the cubic between the bracketing knots.
double ClampedSpline(const std::vector<double>& x, const std::vector<double>& y, double at) {
    const std::size_t n = x.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) {
            const double h = x[1] - x[0];
            a[0][0] = h / 3;
            a[0][1] = h / 6;
            a[0][n] = (y[1] - y[0]) / h;
        } else if (i == n - 1) {
            const double h = x[n - 1] - x[n - 2];
            a[i][i - 1] = h / 6;
            a[i][i] = h / 3;
            a[i][n] = -(y[n - 1] - y[n - 2]) / h;
        } else {
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            a[i][i - 1] = h0 / 6;
            a[i][i] = (h0 + h1) / 3;
            a[i][i + 1] = h1 / 6;
            a[i][n] = (y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0;
        }
    }
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k <= n; ++k)
                a[r][k] -= f * a[c][k];
        }
    std::vector<double> m(n);
    for (std::size_t r = n; r-- > 0;) {
        double v = a[r][n];
        for (std::size_t k = r + 1; k < n; ++k)
            v -= a[r][k] * m[k];
        m[r] = v / a[r][r];
    }
    std::size_t i = 0;
    while (i + 2 < n && at > x[i + 1])
        ++i;
    const double h = x[i + 1] - x[i], t0 = x[i + 1] - at, t1 = at - x[i];
    return m[i] * t0 * t0 * t0 / (6 * h) + m[i + 1] * t1 * t1 * t1 / (6 * h) + (y[i] / h - m[i] * h / 6) * t0 +
           (y[i + 1] / h - m[i + 1] * h / 6) * t1;
}

} // namespace

TEST(SignalConditioning, SplineBaselineThroughManyKnotsEqualsAnIndependentClampedSpline) {
    std::vector<std::int16_t> samples(1000);
    for (int i = 0; i < 1000; ++i)
        samples[std::size_t(i)] = std::int16_t(std::lround(300 * std::sin(i / 90.0) + 0.2 * i));
    const std::vector<float> knots{40.3f, 210.0f, 395.6f, 530.0f, 700.2f, 905.0f};
    std::vector<float> baseline;
    ASSERT_TRUE(SplineBaseline(baseline, samples, knots));
    std::vector<double> x, y;
    for (float k : knots) {
        x.push_back(k);
        y.push_back(samples[std::size_t(std::trunc(k + 0.5))]);
    }
    for (int g = 41; g <= 905; ++g)
        EXPECT_NEAR(baseline[std::size_t(g)], ClampedSpline(x, y, g), 0.05) << g;
    EXPECT_EQ(baseline[0], baseline[40]);
    EXPECT_EQ(baseline[999], baseline[905]);
}

TEST(SignalConditioning, SplineBaselineGivesEverySampleTheSplineValueBitForBit) {
    // Increasing knots are evaluated a segment at a time, others one sample at a time: both give each sample exactly
    // the value CubicSplineValue gives it.
    std::vector<std::int16_t> samples(700);
    for (int i = 0; i < 700; ++i)
        samples[std::size_t(i)] = std::int16_t(std::lround(250 * std::sin(i / 37.0) - 0.3 * i));
    for (const std::vector<float>& knots : {std::vector<float>{3.4f, 80.0f, 80.6f, 211.5f, 377.0f, 520.2f, 640.9f},
                                            std::vector<float>{-1.2f, 150.5f, 151.4f, 600.0f, 699.0f},
                                            std::vector<float>{12.0f, 300.7f, 200.2f, 500.0f}}) {
        std::vector<float> baseline;
        ASSERT_TRUE(SplineBaseline(baseline, samples, knots) || knots.front() < 0);
        std::vector<float> y, second(knots.size());
        for (float k : knots)
            y.push_back(samples[*KnotSample(k, samples.size())]);
        CubicSplineSecondDerivatives(knots.data(), y.data(), int(knots.size()), 0, 0, second.data());
        std::vector<float> expected;
        for (long long g = (long long)std::trunc(knots.front()); g <= (long long)std::trunc(knots.back()); ++g) {
            float value = 0;
            if (CubicSplineValue(knots.data(), y.data(), second.data(), int(knots.size()), float(g), value))
                expected.push_back(value);
        }
        const long long first = std::max(0LL, (long long)std::trunc(knots.front()));
        ASSERT_GE(baseline.size(), std::size_t(first) + expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(baseline[std::size_t(first) + i]),
                      std::bit_cast<std::uint32_t>(expected[i]))
                << i;
    }
}

TEST(SignalConditioning, LargestResampledSampleIsTheLargestOfTheFullResampling) {
    // Signals whose largest output lies inside the resampled stretch, outside it (a spike, a slow swell), among marker
    // samples, or nowhere in particular (a constant); the outputs it computes are those of the full resampling.
    std::mt19937 random(5);
    for (int rate : {128, 160, 200}) {
        for (int shape = 0; shape < 5; ++shape) {
            std::vector<std::int16_t> input(std::size_t(rate * 6 / 5));
            for (std::size_t i = 0; i < input.size(); ++i) {
                const double t = double(i) / rate;
                double value = 400 * std::exp(-std::pow((t - 0.4) / 0.02, 2)) + 40 * std::sin(9 * t) +
                               double(int(random() % 21) - 10);
                if (shape == 1 && i == input.size() * 4 / 5)
                    value += 3000; // a spike far from the stretch
                if (shape == 2)
                    value += 900 * t * t; // a swell towards the end
                if (shape == 4)
                    value = 77;
                input[i] = std::int16_t(std::lround(value));
            }
            if (shape == 3)
                input[input.size() - 5] = std::int16_t(kInvalidSample);
            const int outputs = int(std::lround(input.size() * 250.0 / rate));
            std::vector<std::int16_t> full(static_cast<std::size_t>(outputs));
            ResampleSinc(input.data(), full.data(), rate, int(input.size()), outputs);
            const int first = outputs / 5, end = outputs / 2;
            std::vector<std::int16_t> partial(std::size_t(outputs), 12345);
            ResampleSinc(input.data(), partial.data(), rate, int(input.size()), outputs, first, end);
            const std::int16_t largest =
                LargestResampledSample(input.data(), partial.data(), rate, int(input.size()), outputs, first, end);
            SCOPED_TRACE("rate " + std::to_string(rate) + ", shape " + std::to_string(shape));
            EXPECT_EQ(largest, *std::max_element(full.begin(), full.end()));
            for (int i = 0; i < outputs; ++i) {
                if (partial[std::size_t(i)] != 12345 || (i >= first && i < end)) {
                    ASSERT_EQ(partial[std::size_t(i)], full[std::size_t(i)]) << i;
                }
            }
        }
    }
}

TEST(SignalConditioning, SplineBaselineRefusesKnotsItCannotUse) {
    const std::vector<std::int16_t> samples(100, 5);
    std::vector<float> baseline{1.0f};
    EXPECT_FALSE(SplineBaseline(baseline, samples, {10.2f, 10.2f}));
    EXPECT_TRUE(baseline.empty());
    EXPECT_FALSE(SplineBaseline(baseline, samples, {10.0f}));
    EXPECT_FALSE(SplineBaseline(baseline, samples, {10.0f, 99.6f})); // rounds to sample 100
    EXPECT_FALSE(SplineBaseline(baseline, {}, {10.0f, 20.0f}));
}

// A knot names the sample of its position plus a half, truncated toward zero: just below zero still names sample 0.
TEST(SignalConditioning, KnotSampleNamesTheSampleOfTheHalfAddedAndTruncated) {
    const std::pair<float, std::optional<std::size_t>> cases[] = {
        {10.4f, 10},
        {10.5f, 11},
        {-0.5f, 0},
        {-1.2f, 0},
        {-1.5f, std::nullopt},
        {99.49f, 99},
        {99.5f, std::nullopt},
        {1e30f, std::nullopt},
        {-1e30f, std::nullopt},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt}};
    for (auto [knot, expected] : cases)
        EXPECT_EQ(KnotSample(knot, 100), expected) << knot;
}

TEST(SignalConditioning, QuickSortRangeSortsOnlyItsRange) {
    std::vector<float> values{9, 3, 7, 1, 8, 2, 6, 0};
    QuickSortRange(values.data(), 1, 6);
    EXPECT_EQ(values, (std::vector<float>{9, 1, 2, 3, 6, 7, 8, 0}));
}

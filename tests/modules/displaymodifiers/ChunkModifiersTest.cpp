// What the display modifiers do to a fetched chunk, and the display low-pass filter checked against a zero-phase
// Butterworth design of its own: a bilinear-transform design run forward and backward, written here from the
// textbook formulas.

#include "modules/displaymodifiers/ChunkModifiers.h"
#include "model/ECG.h"
#include "model/LowPassFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace Velt;
using Velt::DisplayModifiers::ApplyLowPassFilter;
using Velt::DisplayModifiers::InvertLeads;

namespace {

constexpr int kRate = 250;
constexpr std::int16_t kInvalid = -32768;

// The fourth-order Butterworth low-pass as two biquads (bilinear transform, cut-off pre-warped), run forward and
// then backward over the whole signal, in double precision.
std::vector<double> ReferenceZeroPhase(const std::vector<double>& x, double cutoff, double rate) {
    const double k = std::tan(std::numbers::pi * cutoff / rate);
    std::vector<double> y = x;
    auto pass = [&](std::vector<double>& s) {
        for (double theta : {std::numbers::pi / 8, 3 * std::numbers::pi / 8}) {
            const double q = 1.0 / (2.0 * std::cos(theta));
            const double norm = 1.0 / (1.0 + k / q + k * k);
            const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0;
            const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
            // Started from rest at the first value, as a constant that has always been there.
            double x1 = s[0], x2 = s[0], y1 = s[0], y2 = s[0];
            for (double& v : s) {
                const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = v;
                y2 = y1;
                y1 = out;
                v = out;
            }
        }
    };
    pass(y);
    std::reverse(y.begin(), y.end());
    pass(y);
    std::reverse(y.begin(), y.end());
    return y;
}

CECG Chunk(const std::vector<std::vector<std::int16_t>>& leads, int rate = kRate) {
    CECG ecg;
    const LeadSpecification::LEAD_SPECIFICATION codes[] = {LeadSpecification::LEAD_I, LeadSpecification::LEAD_II,
                                                           LeadSpecification::LEAD_V1};
    for (std::size_t i = 0; i < leads.size(); ++i) {
        auto* channel = ecg.AddChannel(codes[i], 200, rate, leads[i].size());
        channel->assign(leads[i].begin(), leads[i].end());
    }
    return ecg;
}

std::vector<std::int16_t> Sine(double frequency, double amplitude, int count, double phase = 0) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        s[std::size_t(i)] =
            std::int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / kRate + phase)));
    return s;
}

// Peak amplitude over the middle half, away from the seeded ends.
double MiddlePeak(const std::vector<double>& s) {
    double peak = 0;
    for (std::size_t i = s.size() / 4; i < 3 * s.size() / 4; ++i)
        peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

std::vector<double> Filtered(const std::vector<std::int16_t>& in) {
    CECG ecg = Chunk({in});
    ApplyLowPassFilter(ecg);
    return {ecg[0]->begin(), ecg[0]->end()};
}

} // namespace

TEST(DisplayLowPass, MatchesAnIndependentZeroPhaseButterworthDesign) {
    const int n = 4 * kRate;
    // The magnitude of both passes together: 1 at 0 Hz, a half (-6 dB) at the cut-off, and little above it.
    for (double f : {2.0, 10.0, 30.0, 45.0, 60.0}) {
        const auto in = Sine(f, 8000, n);
        const std::vector<double> x(in.begin(), in.end());
        const double reference = MiddlePeak(ReferenceZeroPhase(x, 30.0, kRate)) / 8000;
        const double ours = MiddlePeak(Filtered(in)) / 8000;
        EXPECT_NEAR(ours, reference, 0.03) << f << " Hz";
        if (f == 30.0) {
            EXPECT_NEAR(ours, 0.5, 0.03);
        }
    }
    // Sample by sample on a mixed signal, away from the ends.
    std::vector<std::int16_t> mixed(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        mixed[std::size_t(i)] = std::int16_t(std::lround(3000 * std::sin(2 * std::numbers::pi * 3 * i / kRate) +
                                                         2000 * std::sin(2 * std::numbers::pi * 25 * i / kRate) +
                                                         1500 * std::sin(2 * std::numbers::pi * 70 * i / kRate)));
    const auto ours = Filtered(mixed);
    const auto reference = ReferenceZeroPhase(std::vector<double>(mixed.begin(), mixed.end()), 30.0, kRate);
    for (int i = n / 4; i < 3 * n / 4; ++i)
        ASSERT_NEAR(ours[std::size_t(i)], reference[std::size_t(i)], 120) << i;
}

TEST(DisplayLowPass, KeepsAConstantAndShiftsNoPhase) {
    EXPECT_EQ(Filtered(std::vector<std::int16_t>(500, 1234)), std::vector<double>(500, 1234));
    // A symmetric pulse stays symmetric about its centre, and its peak stays in place.
    std::vector<std::int16_t> pulse(501, 0);
    for (int i = -20; i <= 20; ++i)
        pulse[std::size_t(250 + i)] = std::int16_t(std::lround(5000 * std::exp(-i * i / 50.0)));
    const auto out = Filtered(pulse);
    for (int i = 1; i <= 60; ++i)
        EXPECT_NEAR(out[std::size_t(250 - i)], out[std::size_t(250 + i)], 1.0) << i;
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 250);
    // A sine in the pass band comes out in step with the input.
    const auto in = Sine(8.0, 8000, 4 * kRate, 0.3);
    const auto sine = Filtered(in);
    double dot = 0, quadrature = 0;
    for (std::size_t i = in.size() / 4; i < 3 * in.size() / 4; ++i) {
        const double phase = 2 * std::numbers::pi * 8.0 * double(i) / kRate + 0.3;
        dot += sine[i] * std::sin(phase);
        quadrature += sine[i] * std::cos(phase);
    }
    EXPECT_LT(std::fabs(std::atan2(quadrature, dot)), 0.01);
}

TEST(DisplayLowPass, NeverFailsAFetch) {
    // A chunk shorter than a fifth of a second is shown as it is.
    const std::vector<std::int16_t> shortLead{1, 500, -300, 20, 7};
    CECG shortChunk = Chunk({shortLead});
    EXPECT_NO_THROW(ApplyLowPassFilter(shortChunk));
    EXPECT_EQ(std::vector<std::int16_t>(shortChunk[0]->begin(), shortChunk[0]->end()), shortLead);
    // Missing samples stay missing, at the start and inside; a full-scale step overshoots to full scale, not past.
    std::vector<std::int16_t> lead(500, 0);
    lead[0] = lead[1] = kInvalid;
    lead[300] = kInvalid;
    for (std::size_t i = 100; i < 200; ++i)
        lead[i] = 32767;
    CECG chunk = Chunk({lead, lead});
    EXPECT_NO_THROW(ApplyLowPassFilter(chunk));
    for (const auto& channel : chunk) {
        EXPECT_EQ((*channel)[0], kInvalid);
        EXPECT_EQ((*channel)[1], kInvalid);
        EXPECT_EQ((*channel)[300], kInvalid);
        EXPECT_EQ(*std::max_element(channel->begin(), channel->end()), 32767);
        for (std::size_t i = 2; i < channel->size(); ++i)
            if (i != 300) {
                EXPECT_GT((*channel)[i], -5000) << i;
            }
    }
}

TEST(DisplayModifierSlots, InvertChosenLeadsAndCorrectTheShift) {
    CECG chunk = Chunk({{1, -2, kInvalid, 32767}, {5, 5, 5, 5}, {100, 102, 98, kInvalid}});
    InvertLeads(chunk, {0, 7, -1});
    EXPECT_EQ(std::vector<std::int16_t>(chunk[0]->begin(), chunk[0]->end()),
              (std::vector<std::int16_t>{-1, 2, kInvalid, -32767}));
    EXPECT_EQ((*chunk[1])[0], 5);
    Velt::DisplayModifiers::CorrectVerticalShift(chunk);
    EXPECT_EQ(std::vector<std::int16_t>(chunk[1]->begin(), chunk[1]->end()), (std::vector<std::int16_t>(4, 0)));
    EXPECT_EQ(std::vector<std::int16_t>(chunk[2]->begin(), chunk[2]->end()),
              (std::vector<std::int16_t>{0, 2, -2, kInvalid}));
}

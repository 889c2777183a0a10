#include "model/LowPassFilter.h"

#include <boost/numeric/conversion/converter.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Velt;

namespace {

std::vector<float> Filter(const std::vector<std::int16_t>& in, int rate, float cutoff, int direction = 0) {
    std::vector<float> out(in.size());
    LowPassFilter(in.data(), out.data(), in.size(), rate, cutoff, direction, -32768);
    return out;
}

// Amplitude of a sine after both passes, measured in the middle of the buffer away from the seeded ends.
double SineGain(double frequency, int rate, float cutoff) {
    const int n = rate * 4;
    std::vector<std::int16_t> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = std::int16_t(std::lround(10000.0 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    const auto out = Filter(in, rate, cutoff);
    double peak = 0;
    for (int i = n / 4; i < 3 * n / 4; ++i)
        peak = std::max(peak, double(std::fabs(out[i])));
    return peak / 10000.0;
}

} // namespace

TEST(LowPassFilter, KeepsAConstantSignal) {
    const std::vector<std::int16_t> in(500, 1234);
    for (int direction : {0, 1})
        for (float v : Filter(in, 500, 30.0f, direction))
            EXPECT_EQ(RoundToSample(v), 1234);
}

TEST(LowPassFilter, HasAButterworthMagnitudeResponse) {
    // Both passes square the fourth-order magnitude: 1 / (1 + (f/fc)^8).
    for (double f : {5.0, 30.0, 60.0}) {
        const double expected = 1.0 / (1.0 + std::pow(f / 30.0, 8));
        EXPECT_NEAR(SineGain(f, 500, 30.0f), expected, 0.03) << f << " Hz";
    }
}

TEST(LowPassFilter, RefusesBuffersShorterThanAFifthOfASecond) {
    std::vector<std::int16_t> in(41, 0);
    std::vector<float> out(41, -1.0f);
    try {
        LowPassFilter(in.data(), out.data(), 39, 200, 30.0f, 0, -32768);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Input buffer too short to apply LP filtering");
    }
    EXPECT_EQ(out[0], -1.0f); // nothing written
    EXPECT_NO_THROW(LowPassFilter(in.data(), out.data(), 41, 200, 30.0f, 0, -32768));
}

TEST(LowPassFilter, LeavesLeadingGapUnfilteredAndGivesInnerGapsBack) {
    std::vector<std::int16_t> in(300, 500);
    in[0] = in[1] = in[2] = -32768;
    in[150] = -32768;
    in[298] = in[299] = -32768; // trailing gaps do not hold back the start of the filter
    const auto out = Filter(in, 250, 30.0f);
    for (int i : {0, 1, 2, 150, 298, 299})
        EXPECT_EQ(RoundToSample(out[i]), -32768) << i;
    // The bridged gap does not smear full scale into the neighbours.
    for (int i : {3, 100, 149, 151, 200, 297})
        EXPECT_EQ(RoundToSample(out[i]), 500) << i;
}

TEST(LowPassFilter, ForwardOnlySeedsWithTheMeanOfTheFirstFour) {
    std::vector<std::int16_t> in(100, 0);
    in[0] = 10, in[1] = 20, in[2] = 30, in[3] = 40;
    const auto out = Filter(in, 100, 30.0f, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], 25.0f);
    const auto both = Filter(in, 100, 30.0f, 0);
    EXPECT_EQ(both[96], both[99]); // the backward seed fills the last four
}

TEST(LowPassFilter, StaysInsideVeryShortBuffers) {
    // At 10 Hz a buffer of 2 passes the length check; too few samples to seed leaves the plain copy.
    const std::vector<std::int16_t> in{7, 9};
    const auto out = Filter(in, 10, 2.0f);
    EXPECT_EQ(out, (std::vector<float>{7.0f, 9.0f}));
}

TEST(LowPassFilter, SignalsFilteredSideBySideMatchTheFilterAloneExactly) {
    // Nine signals (a full group of eight and a lone one, so every grouping runs), each with its own cut-off, at
    // lengths from the unseeded copy to 50 s. At 10 Hz even three samples pass the length check of the filter alone.
    const int rate = 10;
    std::vector<LowPass4Record> feedback(9), feedForward(9);
    std::vector<float> cutoffs(9);
    for (std::size_t l = 0; l < 9; ++l) {
        cutoffs[l] = 0.3f + 0.45f * float(l);
        DesignLowPass4(rate, cutoffs[l], feedback[l], feedForward[l]);
    }
    for (std::size_t count : {3u, 4u, 5u, 9u, 500u}) {
        for (std::size_t laneCount : {1u, 2u, 3u, 8u, 9u}) {
            std::vector<std::vector<std::int16_t>> in(laneCount, std::vector<std::int16_t>(count));
            std::vector<std::vector<float>> out(laneCount, std::vector<float>(count, -1.0f));
            std::vector<SLowPassLane<std::int16_t>> lanes;
            for (std::size_t l = 0; l < laneCount; ++l) {
                for (std::size_t i = 0; i < count; ++i)
                    in[l][i] =
                        std::int16_t(std::lround(3000.0 * std::sin(0.05 * double(i * (l + 1))) + 7.0 * double(l)));
                lanes.push_back({in[l].data(), out[l].data(), &feedback[l], &feedForward[l]});
            }
            LowPassFilterZeroPhaseLanes(lanes.data(), lanes.size(), count);
            for (std::size_t l = 0; l < laneCount; ++l) {
                std::vector<float> alone(count);
                LowPassFilter(in[l].data(), alone.data(), count, rate, cutoffs[l], 0, -32768);
                EXPECT_EQ(out[l], alone) << count << " samples, lane " << l << " of " << laneCount;
            }
        }
    }
}

TEST(RoundToSample, RoundsHalvesAwayAndReportsOverflow) {
    EXPECT_EQ(RoundToSample(2.5f), 3);
    EXPECT_EQ(RoundToSample(-2.5f), -3);
    EXPECT_EQ(RoundToSample(32767.4f), 32767);
    EXPECT_THROW(RoundToSample(32767.5f), boost::numeric::positive_overflow);
    EXPECT_THROW(RoundToSample(-32768.5f), boost::numeric::negative_overflow);
    EXPECT_THROW(RoundToSample(std::nanf("")), boost::numeric::bad_numeric_cast);
}

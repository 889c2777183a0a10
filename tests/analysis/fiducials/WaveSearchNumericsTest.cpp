/*
 * Checks the numeric helpers of the wave search: medians, line fits, slopes, envelope, low-pass
 * filter and resampling. Fast variants (counting, whole columns, many fits at once) are run on the
 * same input as their plain counterparts and must agree bit for bit, while the other helpers are
 * held to small results worked out by hand. Random input comes from generators with fixed seeds,
 * so a failure repeats on the next run.
 */
#include "analysis/fiducials/WaveSearchNumerics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

using namespace Velt;
using namespace Velt::Fiducials;

TEST(WaveSearchNumerics, MediansSortAndAverageTheMiddle) {
    std::vector<float> odd{3, 1, 2};
    EXPECT_EQ(MedianOfFloats(odd), 2.0f);
    // The caller's vector is sorted in place, so its original order is lost.
    EXPECT_EQ(odd, (std::vector<float>{1, 2, 3}));
    std::vector<float> even{4, 1, 3, 2};
    // An even count averages the two middle values: (2 + 3) / 2.
    EXPECT_EQ(MedianOfFloats(even), 2.5f);
    std::vector<float> none;
    EXPECT_EQ(MedianOfFloats(none), 0.0f);
    const float array[] = {5, 9, 1};
    EXPECT_EQ(MedianOfFloatArray(3, array), 5.0f);
    EXPECT_EQ(array[0], 5.0f); // a copy was sorted
}

TEST(WaveSearchNumerics, MedianByCountingEqualsTheMedianBySelection) {
    // Random values, many of them equal, of every count up to past the counted limit; infinities take part.
    std::mt19937 random(7);
    for (int count = 1; count <= 70; ++count)
        for (int round = 0; round < 20; ++round) {
            std::vector<float> values(static_cast<std::size_t>(count));
            // Only nine distinct values, -4 to 4, so ties are frequent; odd rounds scale them by
            // 0.37 so that they are not all whole numbers.
            for (float& value : values)
                value = float(int(random() % 9) - 4) * (round % 2 ? 0.37f : 1.0f);
            // The infinities get separate rounds: with one of each sign, an even count could
            // average them to NaN.
            if (round == 3)
                values[random() % values.size()] = std::numeric_limits<float>::infinity();
            if (round == 4)
                values[random() % values.size()] = -std::numeric_limits<float>::infinity();
            // The selection reorders its argument, so it works on a copy.
            std::vector<float> copy = values;
            // Comparing bits demands the identical float, with no tolerance for a different
            // rounding.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(MedianByCounting(values)),
                      std::bit_cast<std::uint32_t>(MedianBySelection(copy)))
                << count << " " << round;
        }
    // A NaN is left to the selection, which leaves its own (unspecified) order: the result is the selection's.
    std::vector<float> withNaN{3, std::nanf(""), 1, 2, 5};
    // Copied before either call, since with a NaN the result depends on the starting order and
    // both must begin with the same one.
    std::vector<float> copy = withNaN;
    const float selected = MedianBySelection(copy);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(MedianByCounting(withNaN)), std::bit_cast<std::uint32_t>(selected));
    std::vector<float> none;
    EXPECT_EQ(MedianByCounting(none), 0.0f);
}

TEST(WaveSearchNumerics, ColumnMediansEqualTheMedianBySelectionOfEachColumn) {
    // Rows of random values with many ties, columns side by side and left over; a NaN in one column.
    std::mt19937 random(11);
    for (int count : {1, 2, 3, 8, 17, 35, 36, 64, 65}) {
        // 45 is not a multiple of 4, 8 or 16, so groups of such a width leave columns over.
        const int columns = 45;
        std::vector<float> rows(std::size_t(count * columns));
        for (float& value : rows)
            value = float(int(random() % 13) - 6) * 0.25f;
        // Index 45 + 20 is row 1, column 20; the other columns must not be affected by its NaN.
        if (count > 2)
            rows[std::size_t(columns + 20)] = std::nanf("");
        std::vector<float> medians(static_cast<std::size_t>(columns));
        ColumnMedians(rows.data(), count, columns, medians.data());
        for (int column = 0; column < columns; ++column) {
            std::vector<float> values;
            // Gathered from the top row down, because the selection's answer for the NaN column
            // depends on the order of its input.
            for (int row = 0; row < count; ++row)
                values.push_back(rows[std::size_t(row * columns + column)]);
            // Bits are compared because a NaN never equals itself, which would fail column 20 even
            // when both results agree.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(medians[std::size_t(column)]),
                      std::bit_cast<std::uint32_t>(MedianBySelection(values)))
                << count << " " << column;
        }
    }
}

TEST(WaveSearchNumerics, LinesFittedSideBySideEqualOneAtATime) {
    // Windows of seven samples, some flat (refused), the fits of all of them at once as those of each alone.
    std::mt19937 random(3);
    const int n = 7;
    // The x values 0 to 6 are the same for each window, so their sums, 21 and 91, are computed
    // once and shared.
    double sx = 0, sxx = 0;
    for (int k = 0; k < n; ++k) {
        sx += k;
        sxx += double(k) * k;
    }
    std::vector<double> sy, syy, sxy;
    for (int t = 0; t < 13; ++t) {
        double y0 = 0, y1 = 0, y2 = 0;
        for (int k = 0; k < n; ++k) {
            // Windows 0, 4, 8 and 12 are flat. Their spread is exactly zero: 7 * 437500 - 1750 *
            // 1750 = 0, as whole numbers of this size are exact in a double.
            const double y = t % 4 == 0 ? 250.0 : double(int(random() % 2001) - 1000);
            y0 += y;
            y1 += y * y;
            y2 += k * y;
        }
        sy.push_back(y0);
        syy.push_back(y1);
        sxy.push_back(y2);
    }
    std::vector<float> slopes(sy.size()), fits(sy.size());
    FitLinesFromSums(n, sx, sxx, int(sy.size()), sy.data(), syy.data(), sxy.data(), slopes.data(), fits.data());
    for (std::size_t t = 0; t < sy.size(); ++t) {
        float slope = 0, intercept = 0, r2 = 0;
        // The single fit reports a refusal by returning false, the batch by a NaN in fits. The
        // argument order differs too: here sy comes before sxx.
        if (!FitLineFromSums(n, sx, sy[t], sxx, syy[t], sxy[t], slope, intercept, r2)) {
            EXPECT_TRUE(std::isnan(fits[t])) << t;
            continue;
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(slopes[t]), std::bit_cast<std::uint32_t>(slope)) << t;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fits[t]), std::bit_cast<std::uint32_t>(r2)) << t;
    }
}

TEST(WaveSearchNumerics, LeastSquaresSlopeClampsAtTheEnds) {
    std::vector<float> out;
    LeastSquaresSlope(std::vector<float>(10, 4.0f), {0.5f, 1.0f}, out);
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
    std::vector<float> ramp(10);
    for (int i = 0; i < 10; ++i)
        ramp[std::size_t(i)] = float(i);
    // With weights 0 and 1 only the direct neighbours count: 6 - 4 = 2 at index 5. At the ends the
    // missing neighbour is replaced by the end sample itself, giving 1 - 0 and 9 - 8.
    LeastSquaresSlope(ramp, {0.0f, 1.0f}, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[5], 2.0f);
    EXPECT_EQ(out[9], 1.0f);
}

TEST(WaveSearchNumerics, FitLineGivesSlopeInterceptAndFit) {
    const float x[] = {0, 1, 2, 3, 4};
    const float y[] = {1, 3, 5, 7, 9};
    float slope = 0, intercept = 0, r2 = 0;
    // The points lie exactly on y = 2x + 1, hence a perfect fit of 1.
    ASSERT_TRUE(FitLine(4, x, y, slope, intercept, r2));
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);
    EXPECT_FLOAT_EQ(r2, 1.0f);
    const float sameX[] = {2, 2, 2, 2, 2};
    // Equal x values have no spread to divide by, so no slope exists.
    EXPECT_FALSE(FitLine(4, sameX, y, slope, intercept, r2));
    const float flat[] = {1234, 1234, 1234, 1234, 1234};
    // Flat y values are refused as well: with no variation to explain, the fit would be 0 / 0.
    EXPECT_FALSE(FitLine(4, x, flat, slope, intercept, r2));
}

TEST(WaveSearchNumerics, SlopeEnvelopeIsNormalisedToItsLargestValue) {
    // The expected figures match |s[i+1] - s[i]| + |s[i+2] - s[i]|: 10 + 20 = 30 at index 1, and
    // 30 + 10 = 40 at index 2.
    const std::int32_t samples[] = {0, 0, 10, -20, 0, 0, 0};
    float envelope[7] = {};
    float threshold = 0;
    ASSERT_TRUE(SlopeEnvelope(7, samples, envelope, &threshold));
    EXPECT_EQ(threshold, 0.1f);
    // e = {10, 30, 40, 40, 0, 0, 0} / 40
    const float expected[] = {0.25f, 0.75f, 1.0f, 1.0f, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(envelope[i], expected[i]) << i;
    const std::int32_t flat[] = {5, 5, 5, 5};
    float untouched[4] = {9, 9, 9, 9};
    // A flat signal has a largest value of 0, which cannot be divided by; the call returns false
    // and leaves the output as it was. The threshold pointer may be null here.
    EXPECT_FALSE(SlopeEnvelope(4, flat, untouched, nullptr));
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(WaveSearchNumerics, LowPassAndDifferentiateRefusesTooFewSamplesOrNoRate) {
    LowPass4Record feedback{}, feedForward{};
    DesignLowPass4(500, 20.0f, feedback, feedForward);
    std::vector<std::int32_t> samples(100, 0);
    std::vector<float> filtered(100), derivative(100), curve(100);
    // Turns the outcome into text: the exception's message, or an empty string when nothing is
    // thrown. Counts must stay within the 100 entries of the buffers.
    auto message = [&](int count, int rate) -> std::string {
        try {
            LowPassAndDifferentiate(feedback, count, samples.data(), filtered.data(), derivative.data(), curve.data(),
                                    rate, feedForward);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    };
    EXPECT_EQ(message(3, 500), "Number of samples cannot be 3 or less.");
    EXPECT_EQ(message(100, 0), "SampleRate cannot be 0 or less.");
    EXPECT_EQ(message(100, 500), "");
}

TEST(WaveSearchNumerics, LowPassAndDifferentiateGivesTheSlopeInCountsPerMillisecond) {
    // A slow ramp of 2 counts per sample at 500 Hz: 1 count per ms inside the signal, flat ends seeded by the filter.
    const int n = 500;
    std::vector<std::int32_t> ramp(n);
    for (int i = 0; i < n; ++i)
        ramp[std::size_t(i)] = 2 * i;
    LowPass4Record feedback{}, feedForward{};
    DesignLowPass4(500, 20.0f, feedback, feedForward);
    std::vector<float> filtered(n), derivative(n), curve(n);
    LowPassAndDifferentiate(feedback, n, ramp.data(), filtered.data(), derivative.data(), curve.data(), 500,
                            feedForward);
    // Only the middle is checked, well away from both ends, where the filter has not settled.
    for (int i = 150; i < 350; ++i) {
        EXPECT_NEAR(derivative[std::size_t(i)], 1.0f, 0.01f) << i;
        EXPECT_NEAR(curve[std::size_t(i)], 8.0f, 0.05f) << i;
    }
    EXPECT_EQ(derivative[0], 0.0f);
    EXPECT_EQ(derivative[n - 1], 0.0f);
    EXPECT_EQ(curve[3], 0.0f);
}

TEST(WaveSearchNumerics, ResamplingSizesAndIndexRescaling) {
    std::vector<std::int16_t> out;
    ResampleTo250Hz(out, std::vector<std::int16_t>(1000, 7), 1000);
    EXPECT_EQ(out.size(), 250u);
    // 999 samples make 249.75, which becomes 250 and is not cut to 249.
    ResampleTo250Hz(out, std::vector<std::int16_t>(999, 7), 1000);
    EXPECT_EQ(out.size(), 250u);
    std::vector<float> outFloat;
    ResampleFloatTo1000Hz(outFloat, std::vector<float>(250, 1.0f), 250, -32768.0f);
    EXPECT_EQ(outFloat.size(), 1000u);
    std::vector<std::int32_t> out32;
    // The ratio 1000 / 128 = 7.8125 is not whole, yet one second still gives exactly 1000 samples.
    ResampleIntTo1000Hz(out32, std::vector<std::int32_t>(128, 3), 128);
    EXPECT_EQ(out32.size(), 1000u);

    EXPECT_EQ(RescaleIndex(5, 500, 1000), 10);
    EXPECT_EQ(RescaleIndex(3, 1000, 500), 2);
    // -1.5 goes to -2, mirroring 1.5 to 2; adding a half and rounding down would give -1.
    EXPECT_EQ(RescaleIndex(-3, 1000, 500), -2);
    EXPECT_EQ(RescaleIndex(7, 250, 250), 7);
    // 100 * 200 / 250 = 80, with neither rate a multiple of the other.
    EXPECT_EQ(RescaleIndex(100, 250, 200), 80);
}

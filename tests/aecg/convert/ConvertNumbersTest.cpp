// The number texts that carry a channel's rate and resolution through a document and back.
#include "aecg/convert/ConvertCommon.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Velt::Aecg;

TEST(AecgConvertNumbers, OwnIncrementGivesTheRateBackExactly) {
    // The increment is the inverse of the rate, written with enough digits that inverting it again
    // gives the same whole number, even for rates such as 128 that are no multiple of 5.
    for (int rate : {1, 2, 4, 8, 16, 32, 100, 128, 200, 250, 256, 500, 1000, 1024, 8000}) {
        EXPECT_EQ(SampleRateFromIncrement(FormatIncrement(rate), "s"), rate) << FormatIncrement(rate);
    }
    // Seventeen significant digits identify a double, so 1/250 shows its binary rounding at the
    // end, while 1/128 is exact and stays short.
    EXPECT_EQ(FormatIncrement(250), "0.0040000000000000001");
    EXPECT_EQ(FormatIncrement(500), "0.002");
    EXPECT_EQ(FormatIncrement(128), "0.0078125");
}

TEST(AecgConvertNumbers, ShortenedIncrementsOfOtherWritersGoToFiveHertzSteps) {
    struct Case {
        const char* text;
        const char* unit;
        int rate;
    } cases[] = {{"0.002", "s", 500},  {"0.0033", "s", 305}, {"0.003333", "s", 300}, {"4", "ms", 250},
                 {"0.0078", "s", 130}, {"0.004", "", 250},   {"2000", "us", 500}};
    // 1/0.0033 is 303.03 and goes to 305, 1/0.003333 is 300.03 and goes to 300, and 1/0.0078 is
    // 128.2 and goes to 130. An empty unit is taken as seconds.
    for (const Case& c : cases)
        EXPECT_EQ(SampleRateFromIncrement(c.text, c.unit), c.rate) << c.text << " " << c.unit;
    // The last value would mean a rate of 10^12, which does not fit an int.
    for (const char* bad : {"", "x", "0", "-0.002", "1e-12"})
        EXPECT_THROW(SampleRateFromIncrement(bad, "s"), std::invalid_argument) << bad;
}

TEST(AecgConvertNumbers, ScaleTextGivesTheResolutionBack) {
    for (unsigned short resolution : {100, 160, 200, 400, 600, 655, 700, 750, 900, 1000, 1024, 1500, 2500, 65535}) {
        double microvolts = 0;
        // The scale is the number of microvolts per count, 1000 / resolution. Two decimals are not
        // enough for every value: 65535 would be written as 0.02 and come back as 50000.
        ASSERT_TRUE(ParseNumber(FormatScale(resolution), microvolts));
        int divisor = 0;
        // ResolutionFromScale takes millivolts, hence the division by 1000.
        EXPECT_EQ(ResolutionFromScale(microvolts / 1000.0, divisor), resolution) << FormatScale(resolution);
        EXPECT_EQ(divisor, 1);
    }
    EXPECT_EQ(FormatScale(200), "5.00");
    EXPECT_EQ(FormatScale(2500), "0.40");
    EXPECT_EQ(FormatScale(160), "6.25");
}

TEST(AecgConvertNumbers, ScaleFinerThanSixteenBitsIsCoarsenedWithADivisor) {
    int divisor = 0;
    EXPECT_EQ(ResolutionFromScale(0.0000005, divisor), 20000); // 0.5 nV: 2,000,000 counts per mV do not fit
    EXPECT_EQ(divisor, 100);
    // 1 / 0.0025 is 400, which fits, so the divisor left at 100 by the call above must be set back
    // to 1.
    EXPECT_EQ(ResolutionFromScale(0.0025, divisor), 400);
    EXPECT_EQ(divisor, 1);
    // At 5000 mV per count the resolution would be 0.0002 counts per mV, which rounds to zero.
    for (double bad : {0.0, -0.005, std::nan(""), 5000.0})
        EXPECT_THROW(ResolutionFromScale(bad, divisor), std::invalid_argument) << bad;
}

TEST(AecgConvertNumbers, UnitsAndMultiples) {
    struct Case {
        double value;
        const char* from;
        const char* to;
        const char* base;
        bool ok;
        double result;
    } cases[] = {{5, "uV", "mV", "V", true, 0.005}, {4, "ms", "s", "s", true, 0.004}, {2, "V", "mV", "V", true, 2000},
                 {7, "mmHg", "s", "s", false, 7},   {3, "s", "ms", "s", true, 3000},  {1, "kV", "uV", "V", true, 1e9}};
    for (const Case& c : cases) {
        // ConvertUnit works in place, so each case uses a copy; a unit that does not belong to the
        // base returns false and leaves the value unchanged.
        double value = c.value;
        EXPECT_EQ(ConvertUnit(value, c.from, c.to, c.base), c.ok) << c.from;
        EXPECT_DOUBLE_EQ(value, c.result) << c.from;
    }
    EXPECT_EQ(RoundToMultiple(303, 5), 305);
    EXPECT_EQ(RoundToMultiple(302, 5), 300);
    EXPECT_EQ(RoundToMultiple(250, 5), 250);
    EXPECT_EQ(RoundToMultiple(2, 5), 0);
}

TEST(AecgConvertNumbers, PreciseTimesAndMilliseconds) {
    using namespace boost::posix_time;
    const ptime t(boost::gregorian::date(2024, 1, 2), hours(3) + minutes(4) + seconds(5) + microseconds(7812));
    // Six decimals are written when there are microseconds to keep, three when the time falls on a
    // whole millisecond.
    EXPECT_EQ(FormatPreciseTime(t), "20240102030405.007812");
    EXPECT_EQ(FormatPreciseTime(t - microseconds(7812)), "20240102030405.000");
    EXPECT_EQ(FormatMicrosecondsAsMs(1562500), "1562.5");
    EXPECT_EQ(FormatMicrosecondsAsMs(400000), "400");
    EXPECT_EQ(FormatMicrosecondsAsMs(-250), "-0.25");
    // A half rounds up to 3, not to the even 2.
    EXPECT_EQ(RoundToInt64(2.5), 3);
    // A day in microseconds is far beyond 32 bits.
    EXPECT_EQ(RoundToInt64(86400.0 * 1e6), 86400000000LL);
}

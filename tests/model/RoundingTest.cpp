#include "model/Rounding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velt;
using boost::numeric::bad_numeric_cast;
using boost::numeric::negative_overflow;
using boost::numeric::positive_overflow;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(Rounding, RoundToIntTable) {
    const std::pair<double, int> cases[] = {{2.4, 2},    {2.5, 3},      {-2.5, -3}, {2.0004, 2},
                                            {1.9995, 2}, {-2.0004, -2}, {0.0, 0},   {2147483647.2, 2147483647},
                                            {-0.49, 0}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(RoundToInt(x), expected) << x;
    EXPECT_EQ(RoundFloatToInt(2.5f), 3);
}

TEST(Rounding, FailuresCarryTheirKind) {
    EXPECT_THROW(RoundToInt(kNaN), bad_numeric_cast);
    EXPECT_THROW(RoundToInt(3e9), positive_overflow);
    EXPECT_THROW(RoundToInt(-3e9), negative_overflow);
    EXPECT_THROW(RoundToShort(32768.2), positive_overflow);
    EXPECT_THROW(RoundFloatToUnsigned(-1.0f), negative_overflow);
}

// Values that fit before rounding but not after must fail, never wrap to the other end of the range.
TEST(Rounding, ClampsAfterRoundingInsteadOfWrapping) {
    EXPECT_EQ(RoundToShort(32767.4), 32767);
    EXPECT_THROW(RoundToShort(32767.6), positive_overflow);
    EXPECT_THROW(RoundToShort(-32768.6), negative_overflow);
    EXPECT_EQ(RoundToShort(-32768.4), -32768);
    EXPECT_THROW(RoundToInt(2147483647.6), positive_overflow);
    EXPECT_THROW(RoundToUnsigned(4294967295.7), positive_overflow);
}

TEST(Rounding, UnsignedAndPassThroughForms) {
    EXPECT_EQ(RoundFloatToUnsigned(-0.4f), 0u);
    EXPECT_EQ(RoundFloatToUnsigned(99.5f), 100u);
    EXPECT_DOUBLE_EQ(RoundToNearest(2.6), 2.6);
    EXPECT_TRUE(std::isnan(RoundToNearest(kNaN)));
    EXPECT_FLOAT_EQ(RoundShortToFloat(-7), -7.0f);
}

TEST(Rounding, SixtyFourBitFormsAndTheRecordingsRule) {
    EXPECT_EQ(RoundToInt64(2.5), 3);
    EXPECT_EQ(RoundToInt64(-2.5), -3);
    EXPECT_EQ(RoundToInt64(21600000000.4), 21600000000); // beyond 32 bits
    // Above zero the recording's rule is plain rounding; below it a half is added and the result truncated, so even
    // a whole -3 gives -2.
    const std::pair<double, std::int64_t> cases[] = {{2.4, 2},   {2.5, 3},   {0.0, 0},
                                                     {-0.4, 0},  {-0.5, 0},  {-2.5, -2},
                                                     {-2.7, -2}, {-3.0, -2}, {5e12 + 0.5, 5000000000001}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(AddHalfAndTruncate(x), expected) << x;
    EXPECT_THROW(AddHalfAndTruncate(kNaN), bad_numeric_cast);
    EXPECT_THROW(RoundToInt64(1e19), positive_overflow);
}

// The int forms of the rule, and the float form that adds its half in single precision as float code does.
TEST(Rounding, RecordingsRuleIntoIntAndInSinglePrecision) {
    const double doubles[] = {2.4, 2.5, -2.7, -3.0, 0.49999999999999994, 2147483646.5, -2147483648.4};
    for (double x : doubles)
        EXPECT_EQ(AddHalfAndTruncateToInt(x), int(x + 0.5)) << x;
    const float floats[] = {2.5f, -2.7f, 0.49999997f, 8388609.0f, 16777215.0f, -8388609.0f};
    for (float x : floats)
        EXPECT_EQ(AddFloatHalfAndTruncateToInt(x), int(x + 0.5f)) << x;
    EXPECT_EQ(AddFloatHalfAndTruncateToInt(0.49999997f), 1);
    EXPECT_EQ(AddHalfAndTruncateToInt(double(0.49999997f)), 0);
    EXPECT_EQ(AddFloatHalfAndTruncateToInt(8388609.0f), 8388610);
    EXPECT_THROW(AddHalfAndTruncateToInt(2147483647.5), positive_overflow);
    EXPECT_THROW(AddFloatHalfAndTruncateToInt(std::numeric_limits<float>::quiet_NaN()), bad_numeric_cast);
}

// The largest value of a wide target is not exact in the source type (INT64_MAX as a double is 2^63): that rounded
// bound must fail, not convert.
TEST(Rounding, BoundsThatRoundUpInTheSourceTypeFail) {
    EXPECT_THROW(RoundToInt64(9223372036854775808.0), positive_overflow);
    EXPECT_THROW(AddHalfAndTruncate(9223372036854775807.0), positive_overflow);
    EXPECT_EQ(RoundToInt64(9223372036854774784.0), 9223372036854774784); // the largest double below 2^63
    EXPECT_THROW(RoundFloatToInt(2147483648.0f), positive_overflow);
    EXPECT_EQ(RoundFloatToInt(2147483520.0f), 2147483520);
    EXPECT_THROW(RoundFloatToUnsigned(4294967296.0f), positive_overflow);
    EXPECT_EQ(RoundToInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
}

TEST(NumberTests, NaNAndNearlyEqual) {
    double nan = kNaN, one = 1.0;
    EXPECT_TRUE(IsNaN(&nan));
    EXPECT_FALSE(IsNaN(&one));
    EXPECT_TRUE(AreNearlyEqual(kNaN, kNaN, 0.1));
    EXPECT_FALSE(AreNearlyEqual(1.0, kNaN, 0.1));
    EXPECT_FALSE(AreNearlyEqual(kNaN, 1.0, 0.1));
    EXPECT_TRUE(AreNearlyEqual(1.0, 1.05, -0.1));
    EXPECT_FALSE(AreNearlyEqual(1.0, 1.5, 0.5));
}

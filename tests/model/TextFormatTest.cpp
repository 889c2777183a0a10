/*
 * Checks the text helpers: formatted strings, system error texts, environment variables and
 * durations. FormatString returns a pointer to text it keeps itself, so the tests cover long
 * results, a result fed back as an argument, and calls from several threads. The duration tests go
 * from milliseconds in floating point to whole microseconds and on to the displayed text.
 */
#include "model/TextFormat.h"
#include "model/Duration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Velt;
using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::milliseconds;
using boost::posix_time::minutes;
using boost::posix_time::seconds;

TEST(FormatString, ReturnsLongTextsWhole) {
    // Lengths just below, at and well above 1024, so that a result cut at a fixed size would show.
    for (size_t n : {1023u, 1024u, 5000u}) {
        const std::string expected(n, 'x');
        EXPECT_EQ(std::string(FormatString("%s", expected.c_str())), expected);
    }
}

TEST(FormatString, AcceptsItsOwnPreviousResultAsArgument) {
    // The second call reads the text that the first returned, so it must not overwrite that text
    // before it has finished formatting.
    const char* first = FormatString("%d-%s", 7, "seven");
    EXPECT_STREQ(FormatString("[%s]", first), "[7-seven]");
}

TEST(FormatString, ThreadsDoNotOverwriteEachOthersText) {
    std::vector<std::thread> threads;
    // One counter per thread: the threads write to different elements and need no lock, and the
    // counts are read after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                const char* text = FormatString("thread %d iteration %d", t, i);
                if (std::string(text) != "thread " + std::to_string(t) + " iteration " + std::to_string(i))
                    ++failures[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(SystemErrorText, KnownAndUnknownCodes) {
    EXPECT_FALSE(Win32ErrorText(2).empty());
    EXPECT_NE(Win32ErrorText(2), "No error message available.");
    EXPECT_EQ(Win32ErrorText(987654), "No error message available.");
}

TEST(EnvironmentVariable, ReadsLongValuesAndRefusesMissingOrEmpty) {
    const std::string value(600, 'v');
    setenv("VELT_MODEL_TEST_VAR", value.c_str(), 1);
    std::string out;
    GetEnvironmentVariableString("VELT_MODEL_TEST_VAR", out);
    EXPECT_EQ(out, value);
    // A variable set to empty text is refused just as an unset one is.
    setenv("VELT_MODEL_TEST_VAR", "", 1);
    EXPECT_THROW(GetEnvironmentVariableString("VELT_MODEL_TEST_VAR", out), std::runtime_error);
    unsetenv("VELT_MODEL_TEST_VAR");
    EXPECT_THROW(GetEnvironmentVariableString("VELT_MODEL_TEST_VAR", out), std::runtime_error);
}

TEST(FormatDuration, TableOfSpans) {
    struct Case {
        boost::posix_time::time_duration span;
        bool days, primes;
        const char* expected;
    };
    // Parts that are zero are left out, unless nothing remains, which gives "0ms ". Days are split
    // off above 24 hours, not at 24: 24 h stays "24h ", 24 h 30 min becomes "1d 30min ". Negative
    // spans count as zero, and 999 microseconds are cut to 0 ms, not rounded up.
    const Case cases[] = {
        {hours(1) + minutes(2) + seconds(3) + milliseconds(4), false, false, "1h 2min 3s 4ms "},
        {hours(1) + minutes(2) + seconds(3) + milliseconds(4), false, true, "1h 2' 3'' 4ms "},
        {hours(50), true, false, "2d 2h "},
        {hours(50), false, false, "50h "},
        {hours(24), true, false, "24h "},
        {hours(24) + minutes(30), true, false, "1d 30min "},
        {seconds(0), false, false, "0ms "},
        {seconds(-5), false, false, "0ms "},
        {milliseconds(2500), false, false, "2s 500ms "},
        {microseconds(999), false, false, "0ms "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDuration(c.span, c.days, c.primes), c.expected) << c.expected;
}

// Lengths of whole samples as a recording's annotation gives them in milliseconds (samples ÷ rate × 1000, in floating
// point): to the microsecond that whole numbers give, whether or not floating point holds the length exactly.
TEST(DurationOfMs, LengthsOfSamplesToTheMicrosecond) {
    const struct {
        long long samples;
        int rate;
    } lengths[] = {{812, 200}, {803, 200}, {3205, 200}, {160, 200}, {16, 128}, {2269, 250}, {7, 1000}, {17280000, 200}};
    for (const auto& l : lengths) {
        const double ms = double(l.samples) / l.rate * 1000.0;
        // The expected value is worked out in whole numbers: 812 samples at 200 Hz are 812000000 /
        // 200 = 4060000 microseconds.
        EXPECT_EQ(DurationOfMs(ms).total_microseconds(), l.samples * 1000000 / l.rate) << l.samples << " at " << l.rate;
    }
    EXPECT_EQ(FormatDuration(DurationOfMs(812.0 / 200 * 1000.0)), "4s 60ms ");
    // NaN and lengths far out of range give a zero duration instead of an overflowed one.
    for (const double damaged : {std::nan(""), 1e13, -1e13})
        EXPECT_EQ(DurationOfMs(damaged).total_microseconds(), 0) << damaged;
}

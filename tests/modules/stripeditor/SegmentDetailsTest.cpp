// The detailed-analysis segment: the stretch computed from the marked positions, its times, and the name checks.

#include "modules/stripeditor/SegmentDetails.h"

#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velt;
using namespace Velt::StripEditor;

// Each row gives two marked positions, a length in hours and the recording's size. With equal
// marks the stretch is centred on them and keeps its full length when shifted: a mark at 1 h with
// 6 h would span -2 h to 4 h, so it becomes 0 to 6 h.
TEST(SegmentDetails, ComputedStretches) {
    constexpr unsigned fs = 100;
    const double hour = 3600.0 * fs;
    // The row with marks at 1 h and 31 h passes 40 h instead, because its second mark lies beyond
    // these 30 hours.
    const double n = 30 * hour;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double first, second;
        // Zero in the rows whose two marks differ: there the marks themselves bound the stretch,
        // up to 24 hours.
        int hours;
        double samples;
        double start, end;
    } const cases[] = {
        {"onset near the start is clamped to 0", hour, hour, 6, n, 0, 6 * hour},
        {"onset in the middle is centred", 10 * hour, 10 * hour, 6, n, 7 * hour, 13 * hour},
        {"onset near the end ends at the last sample", n - 2 * hour, n - 2 * hour, 6, n, n - 6 * hour, n},
        {"30 hours apart give 24 hours", hour, 31 * hour, 0, 40 * hour, hour, 25 * hour},
        {"reverse order gives the same", 5 * hour, 2 * hour, 0, n, 2 * hour, 5 * hour},
        {"a short recording is the whole recording", 0.5 * hour, 0.5 * hour, 24, 2 * hour, 0, 2 * hour},
    };
    for (const Case& c : cases) {
        const CSegment s = ComputeSegment(c.first, c.second, c.hours, fs, c.samples);
        EXPECT_DOUBLE_EQ(s.m_dStart, c.start) << c.name;
        EXPECT_DOUBLE_EQ(s.m_dEnd, c.end) << c.name;
    }
    // The default is an index into the list, so reordering the durations must keep it on the
    // 6-hour entry.
    EXPECT_EQ(DurationHours(SegmentDurations()[kDefaultSegmentDuration]), 6);
    EXPECT_EQ(DurationHours("24 hours"), 24);
    EXPECT_EQ(DurationHours(""), 0);
    // Near 1.0 doubles lie about 2e-16 apart, so this sum rounds back to exactly 1.0.
    EXPECT_TRUE(SamePosition(1.0, 1.0 + 1e-17));
    EXPECT_FALSE(SamePosition(1.0, nan));
}

TEST(SegmentDetails, TimesText) {
    Testing::CTestRecording recording(100, 100 * 3600 * 10);
    // At 100 Hz, sample 180000 is 30 minutes in, which reads 10:30 for a recording starting at
    // 10:00.
    const std::string text = SegmentTimesText(recording, {100.0 * 1800, 100.0 * 3600 * 2});
    EXPECT_EQ(text, "Start time of analysis: 15-Jan-2024 10:30:00\r\nEnd time of analysis: 15-Jan-2024 12:00:00");
}

TEST(SegmentDetails, NameChecks) {
    struct Case {
        const char* name;
        bool portable;
    } const cases[] = {
        {"Night", true},  {"Stress test 2", true}, {"a:b", false}, {" lead", false}, {"trail ", false}, {"dot.", false},
        {"", false},      {"a<b", false},          {"a|b", false}, {"a/b", false},   {"a\\b", false},   {"a\"b", false},
        {"tab\t", false}, {"..", false},           {".", false},   {"x.y", true},
    };
    // Spaces and dots pass inside a name but fail at its end.
    for (const Case& c : cases)
        EXPECT_EQ(IsPortableSegmentName(c.name), c.portable) << '"' << c.name << '"';

    Testing::CTestRecording recording(100, 100 * 3600);
    recording.GetProtocolData().AddProtocolEvent(recording.GetStartTime() + boost::posix_time::minutes(5), "Exercise",
                                                 "", &recording);
    EXPECT_TRUE(IsProtocolEventName(recording, "Exercise"));
    // Event names match by exact case.
    EXPECT_FALSE(IsProtocolEventName(recording, "exercise"));
}

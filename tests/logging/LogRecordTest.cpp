#include "logging/LogRecord.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

TEST(LogRecord, TextFormJoinsTheFieldsWithBars) {
    CUtcScope utc;
    CLogRecord record(WARNING, "Framework Logger", "a | b\nc", "src/Frame.cpp", 42);
    record.SetTime(FixedTime(45)).SetSequenceNumber(7);
    const std::string expected = "\nFramework Logger|WARNING|14/03/2011 10:22:33.045|7|src/Frame.cpp|42|" +
                                 std::to_string(record.GetThreadId()) + "|" + std::to_string(::getpid()) + "|a | b\nc";
    EXPECT_EQ(record.ToString(), expected);
    EXPECT_EQ(record.GetProcessId(), static_cast<std::uint32_t>(::getpid()));
}

TEST(LogRecord, MillisecondsAlwaysHaveThreeDigits) {
    CUtcScope utc;
    const struct {
        std::uint16_t milliseconds;
        const char* text;
    } cases[] = {{0, "10:22:33.000"},  {5, "10:22:33.005"},   {7, "10:22:33.007"},
                 {45, "10:22:33.045"}, {450, "10:22:33.450"}, {999, "10:22:33.999"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLogTime(FixedTime(c.milliseconds), "%H:%M:%S."), c.text) << c.milliseconds;
    }
}

TEST(LogRecord, ColumnTextsPutTheYearFirst) {
    CUtcScope utc;
    CLogRecord record(INFO, "L", "", "f.cpp", 3);
    record.SetTime(FixedTime(45)).SetSequenceNumber(12);
    const auto cells = LogColumnTexts(record);
    EXPECT_EQ(cells[0], "L");
    EXPECT_EQ(cells[1], "INFO");
    EXPECT_EQ(cells[2], "2011/03/14 10:22:33.045");
    EXPECT_EQ(cells[3], "12");
    EXPECT_EQ(cells[4], "f.cpp");
    EXPECT_EQ(cells[5], "3");
    EXPECT_EQ(cells[8], "");
    EXPECT_STREQ(LogColumnTitles()[8], "Message");
}

TEST(LogRecord, EveryLevelShowsItsOwnNameAndOthersAreUnknown) {
    // A record's text and cells name its level; no two levels look alike, and a level out of range says so rather
    // than reading past the names.
    std::set<std::string> names{LevelName(ALL), LevelName(OFF)};
    for (int level = FINEST; level <= SEVERE; ++level) {
        CLogRecord record(static_cast<LogLevel>(level), "L", "m", "f.cpp", 1);
        const std::string name = LevelName(record.GetLevel());
        const std::string text = record.ToString();
        EXPECT_NE(text.find("|" + name + "|"), std::string::npos) << text;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size_t(OFF - ALL + 1));
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_STREQ(LevelName(WARNING), "WARNING");
    EXPECT_STREQ(LevelName(static_cast<LogLevel>(OFF + 1)), "UNKNOWN");
    EXPECT_STREQ(LevelName(static_cast<LogLevel>(ALL - 1)), "UNKNOWN");
}

TEST(LogRecord, ClockGivesTheCurrentSecond) {
    CLogRecord record(INFO, "L", "m", "f.cpp", 1);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(record.GetTime().seconds - now), 2);
    EXPECT_LT(record.GetTime().milliseconds, 1000);
}

TEST(LogRecord, SourceNamesAreShownRelativeToTheSourceTree) {
    // However the build named this file (an absolute path, or one relative to the build folder), a record made with
    // its __FILE__ names it from the top of the source tree; names from outside the tree stay as they were given.
    EXPECT_EQ(CLogRecord(INFO, "L", "m", __FILE__, 1).GetSourceFile(), "tests/logging/LogRecordTest.cpp");
    for (const char* outside : {"VELTBeatDetectorStructs", "/usr/include/c++/12/bits/stl_vector.h", ""})
        EXPECT_EQ(CLogRecord(INFO, "L", "m", outside, 1).GetSourceFile(), outside);
}

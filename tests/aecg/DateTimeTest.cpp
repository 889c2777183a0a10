#include "aecg/FdaDateTime.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

using namespace Velt::Aecg;
namespace pt = boost::posix_time;

TEST(AecgDateTime, DecodesHl7Times) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2007", "2007-Jan-01 00:00:00"},
        {"200701021530", "2007-Jan-02 15:30:00"},
        {"20070102030405.5", "2007-Jan-02 03:04:05.500000"},
        {"20070102030405.1234567", "2007-Jan-02 03:04:05.123456"},
        {"20070102030405-0500", "2007-Jan-02 03:04:05"},
        {"20070102030405.25+0100", "2007-Jan-02 03:04:05.250000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pt::to_simple_string(CFdaDateTime(c.text).GetTime()), c.expected) << c.text;
}

TEST(AecgDateTime, RefusesBadTextsWithTheirMessages) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"200", "Datetime string too short"},
        {"2007AB", "bad lexical cast: source type value could not be interpreted as target"},
        {"20071302", "Generic error while decoding date/time in CFdaDateTime::DecodeDate(B)"},
        {"20070102030405-99", "Generic error while decoding date/time in CFdaDateTime::DecodeDate(A)"},
    };
    for (const auto& c : cases) {
        CFdaDateTime time;
        try {
            time.DecodeDate(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
        EXPECT_FALSE(time.IsSet());
    }
}

TEST(AecgDateTime, FormatsToTheMillisecond) {
    CFdaDateTime time;
    time.Set(2007, 1, 2, 3, 4, 5, 999600);
    EXPECT_EQ(time.Format("%FDA"), "20070102030406.000");
    time.Set(2007, 1, 2, 3, 4, 5, 123400);
    EXPECT_EQ(time.Format("%FDA"), "20070102030405.123");
    EXPECT_EQ(time.Format("%Y%m%d"), "20070102");
    EXPECT_EQ(time.Format("%d-%b-%Y %H:%M:%S"), "02-Jan-2007 03:04:05");
    EXPECT_THROW(time.Set(2007, 13, 1, 0, 0, 0, 0), std::exception);
}

TEST(AecgDateTime, DecodesInAFormat) {
    CFdaDateTime time;
    time.Decode("20070102030405", "%FDA");
    EXPECT_EQ(pt::to_simple_string(time.GetTime()), "2007-Jan-02 03:04:05");
    time.Decode("2007-01-02 03.04.05", "%Y-%m-%d %H.%M.%S");
    EXPECT_EQ(time.Format("%FDA"), "20070102030405.000");
    try {
        time.Decode("garbage", "%Y%m%d");
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to decode date/time");
    }
    EXPECT_FALSE(time.IsSet());
}

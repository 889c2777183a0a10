// QT analysis options on the typed property map: defaults, periods, INI text and the conversion of older sessions.

#include "analysis/QTAnalysisOptions.h"

#include "tests/analysis/AnalysisTestRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Velt::Sordel;
namespace bpt = boost::posix_time;

TEST(QTAnalysisOptions, DefaultsWriteTheEightAlwaysWrittenKeysAndNoPeriods) {
    std::string text;
    QTAnalysisOptionsToText(text, CQTAnalysisOptions());
    EXPECT_EQ(text, "[QTAnalysisOptions]\nAnalyzeFamilies=1\nAnalyzeST=1\nChnlMask=3\nElevationPointsInterval=10\n"
                    "NrOfElevationPoints=1\nSTElevationThreshold=100\nStartSTEPWindow=100\nTimeBinDimension=30\n"
                    "\n\n\n");
}

TEST(QTAnalysisOptions, PeriodsAreValidOnlyWhenDefinedAndOrdered) {
    CQTAnalysisPeriod period("Period1");
    EXPECT_FALSE(period.IsValid());
    period.SetStart("2024-01-15 10.00.00");
    EXPECT_FALSE(period.IsValid()); // end still undefined
    period.SetEnd("2024-01-15 10.00.00");
    EXPECT_FALSE(period.IsValid()); // equal times
    std::string text = "old";
    period.ToText(text);
    EXPECT_EQ(text, "");
    period.SetEnd("2024/01/15 11:30:05");
    EXPECT_TRUE(period.IsValid());
    EXPECT_EQ(period.GetEndTime(), bpt::time_from_string("2024-01-15 11:30:05"));
    EXPECT_EQ(ParsePeriodTime("2024\\01\\15 11,30,05"), period.GetEndTime());
    EXPECT_TRUE(ParsePeriodTime("yesterday").is_not_a_date_time());
    EXPECT_TRUE(ParsePeriodTime("2024-02-30 10.00.00").is_not_a_date_time());
    period.ToText(text);
    EXPECT_EQ(text, "[Period1]\nEnd=2024/01/15 11:30:05\nStart=2024-01-15 10.00.00\n");
}

TEST(QTAnalysisOptions, TextRoundTripsWithPeriodsAndChangedKeys) {
    CQTAnalysisOptions options;
    options.SetAnalyzeVM(2);
    options.SetChnlMask(7);
    options.Period2.SetStartTime(bpt::time_from_string("2024-01-15 10:00:00"));
    options.Period2.SetEndTime(bpt::time_from_string("2024-01-15 12:00:00"));
    std::string text;
    QTAnalysisOptionsToText(text, options);
    EXPECT_NE(text.find("AnalyzeVM=2\n"), std::string::npos);
    EXPECT_NE(text.find("[Period2]\nEnd=2024-01-15 12.00.00\nStart=2024-01-15 10.00.00\n"), std::string::npos);

    CQTAnalysisOptions back;
    back.Period1.SetStart("2020-01-01 00.00.00"); // reset by the load
    QTAnalysisOptionsFromText(text, back);
    EXPECT_EQ(back.GetAnalyzeVM(), 2);
    EXPECT_EQ(back.GetChnlMask(), 7);
    EXPECT_EQ(back.Period1.GetStart(), kUndefinedPeriodTime);
    EXPECT_TRUE(back.Period2.IsValid());
    EXPECT_EQ(back.Period2.GetName(), "Period2");

    const CQTAnalysisOptions copy(back);
    EXPECT_EQ(copy.Period2.GetEnd(), "2024-01-15 12.00.00");
}

TEST(QTAnalysisOptions, ExtraKeysAndMissingSections) {
    CQTAnalysisOptions options;
    options.SetAnalyzeST(0);
    QTAnalysisOptionsFromText("[QTAnalysisOptions]\nExtra=12\nWords=abc\nAnalyzeFamilies=x\n"
                              "[Period3]\nStart=2024-01-15 10.00.00\nEnd=2024-01-15 10.00.01\n",
                              options);
    EXPECT_EQ(options.GetAnalyzeST(), 1); // back to the default
    EXPECT_EQ(options.GetAnalyzeFamilies(), 1);
    ASSERT_NE(options.GetProperty<std::int32_t>("Extra"), nullptr);
    EXPECT_EQ(*options.GetProperty<std::int32_t>("Extra"), 12);
    EXPECT_FALSE(options.HasProperty("Words"));
    EXPECT_TRUE(options.Period3.IsValid());
    std::string text;
    options.ToIniText(text, CQTAnalysisOptions());
    EXPECT_EQ(text.find("Extra"), std::string::npos);

    CQTAnalysisOptions other;
    other.SetAnalyzeST(0);
    QTAnalysisOptionsFromText("[Period1]\nStart=2024-01-15 10.00.00\nEnd=2024-01-15 11.00.00\n", other);
    EXPECT_EQ(other.GetAnalyzeST(), 1);
    EXPECT_TRUE(other.Period1.IsValid());
}

TEST(QTAnalysisOptions, TypedAccessReportsMissingNamesAndOtherTypes) {
    CQTAnalysisOptions options;
    EXPECT_EQ(options.GetProperty<std::string>("ChnlMask"), nullptr);
    try {
        options.GetProperty<int>("Nothing");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Property Nothing is not available");
    }
    options.SetProperty<double>("Scale", 1.5);
    options.SetProperty<std::uint16_t>("Small", 7);
    options.SetProperty("Label", "text");
    EXPECT_EQ(options.GetPropertyText("Scale"), "1.5");
    EXPECT_EQ(options.GetPropertyText("Small"), "7");
    EXPECT_EQ(options.GetPropertyText("Label"), "text");
    EXPECT_EQ(options.GetPropertyText("Nothing"), "");
    options.SetPropertyFromText("Small", "70000"); // does not fit: unchanged
    options.SetPropertyFromText("Scale", "2.25");
    options.SetPropertyFromText("Label", "other");
    EXPECT_EQ(*options.GetProperty<std::uint16_t>("Small"), 7);
    EXPECT_EQ(*options.GetProperty<double>("Scale"), 2.25);
    EXPECT_STREQ(*options.GetProperty<const char*>("Label"), "other");
}

TEST(QTAnalysisOptions, OlderSessionPeriodsInSamplesBecomeTimes) {
    Velt::Testing::CAnalysisTestRecording recording(128, 128 * 5000);
    const bpt::ptime origin = recording.GetStartTime();

    CQTAnalysisOptions options;
    options.SetProperty<std::int32_t>("AnalyzeEntireRecording", 0);
    options.Period1.SetProperty<std::int32_t>("PeriodEnabled", 1);
    options.Period1.SetProperty<std::int32_t>("PeriodStartSample", 256000);
    options.Period1.SetProperty<std::int32_t>("PeriodEndSample", 512000);
    options.Period2.SetProperty<std::int32_t>("PeriodEnabled", 1);
    options.Period2.SetProperty<std::int32_t>("PeriodStartSample", 0);
    options.Period2.SetProperty<std::int32_t>("PeriodEndSample", 128);
    options.Period2.SetStart("2024-01-15 09.00.00");
    options.Period2.SetEnd("2024-01-15 09.30.00"); // already valid: left alone
    options.ConvertLegacyPeriod(recording);

    EXPECT_FALSE(options.HasProperty("AnalyzeEntireRecording"));
    EXPECT_EQ(options.Period1.GetStartTime(), origin + bpt::seconds(2000));
    EXPECT_EQ(options.Period1.GetEndTime(), origin + bpt::seconds(4000));
    EXPECT_FALSE(options.Period1.HasProperty("PeriodStartSample"));
    EXPECT_EQ(options.Period2.GetStart(), "2024-01-15 09.00.00");
    EXPECT_TRUE(options.Period2.HasProperty("PeriodEnabled"));

    CQTAnalysisOptions entire;
    entire.SetProperty<std::int32_t>("AnalyzeEntireRecording", 1);
    entire.Period1.SetProperty<std::int32_t>("PeriodEnabled", 1);
    entire.Period1.SetProperty<std::int32_t>("PeriodStartSample", 0);
    entire.Period1.SetProperty<std::int32_t>("PeriodEndSample", 128);
    entire.ConvertLegacyPeriod(recording);
    EXPECT_FALSE(entire.HasProperty("AnalyzeEntireRecording"));
    EXPECT_FALSE(entire.Period1.IsValid());
}

TEST(QTAnalysisOptions, OptionFileRoundTripsAndAMissingFileChangesNothing) {
    const std::string path = ::testing::TempDir() + "BeatByBeatOptions-roundtrip.ini";
    CQTAnalysisOptions options;
    options.SetChnlMask(5);
    options.SetNrOfElevationPoints(3);
    options.Period1.SetStartTime(bpt::time_from_string("2024-01-15 10:00:00"));
    options.Period1.SetEndTime(bpt::time_from_string("2024-01-15 11:00:00"));
    ASSERT_TRUE(options.SaveToFile(path));
    CQTAnalysisOptions back;
    ASSERT_TRUE(back.LoadFromFile(path));
    std::string written, read;
    QTAnalysisOptionsToText(written, options);
    QTAnalysisOptionsToText(read, back);
    EXPECT_EQ(read, written);
    EXPECT_EQ(back.GetChnlMask(), 5);
    EXPECT_TRUE(back.Period1.IsValid());
    std::remove(path.c_str());
    EXPECT_FALSE(back.LoadFromFile(path));
    EXPECT_EQ(back.GetChnlMask(), 5);
    EXPECT_FALSE(back.SaveToFile(::testing::TempDir() + "no-such-folder/BeatByBeatOptions.ini"));
}

TEST(QTAnalysisOptions, BeatMeasureLimitsNameTheFirstRuleBroken) {
    struct SCase {
        const char* key;
        int value;
        const char* message; // "" when the value keeps the rules
    };
    const SCase cases[] = {
        {"ChnlMask", 0, "No selected channels.\nPlease select at least one channel."},
        {"ChnlMask", 1 << 12, "No selected channels.\nPlease select at least one channel."},
        {"TimeBinDimension", 29, "Time bin dimension is not valid.\nPlease insert a value between 30 and 300"},
        {"TimeBinDimension", 300, ""},
        {"TimeBinDimension", 301, "Time bin dimension is not valid.\nPlease insert a value between 30 and 300"},
        {"StartSTEPWindow", 299, ""},
        {"StartSTEPWindow", 300, "Invalid ST Window start!\nPlease insert a value lower than 300."},
        {"NrOfElevationPoints", 0, "Invalid # of elevations!\nPlease insert a value between 1 and 20."},
        {"NrOfElevationPoints", 21, "Invalid # of elevations!\nPlease insert a value between 1 and 20."},
        {"ElevationPointsInterval", 20, ""},
        {"ElevationPointsInterval", 21,
         "Invalid distancew between elevation points!\nPlease insert a value between 1 and 20."},
    };
    for (const SCase& c : cases) {
        CQTAnalysisOptions options;
        options.SetProperty<std::int32_t>(c.key, c.value);
        EXPECT_EQ(CheckBeatMeasureOptions(options, true), c.message) << c.key << " " << c.value;
    }
    CQTAnalysisOptions noST;
    noST.SetStartSTEPWindow(5000);
    EXPECT_EQ(CheckBeatMeasureOptions(noST, false), "");
}

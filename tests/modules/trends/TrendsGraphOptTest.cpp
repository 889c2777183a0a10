// The trends page's settings file: written and read back whole (the flag and both quantities under one element
// name), a file cut short keeps what it held, an older version starts from the defaults, a missing or newer file
// gives the defaults, and values that would stall the page are put back into range.

#include "modules/trends/TrendsGraphOpt.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Velt::Trends;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithVersion(std::string text, const char* version) {
    const std::string current = "version=\"6\"";
    text.replace(text.find(current), current.size(), std::string("version=\"") + version + "\"");
    return text;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

CTrendsGraphOpt Changed() {
    CTrendsGraphOpt options;
    options.RRMin = 300, options.RRMax = 1500, options.AutoRR = false;
    options.HRMin = 40, options.HRMax = 180, options.AutoHR = false;
    options.DRRMin = 0.25f, options.DRRMax = 3.5f;
    options.MeasureLimits["QT"] = {250.f, 550.f};
    options.MeasureLimits["ST Ele"] = {-150.f, 150.f};
    options.RectangularSelection = 1, options.LockAxis = true;
    options.NormalColor.SetSolidColor(0x102030);
    options.ScrollTime = true, options.MinutesToShow = 90, options.ShowRRAverage = true, options.RRAverageWnd = 30;
    options.DisplayContext = false;
    options.XQuantity = "RR", options.YQuantity = "DRR2";
    options.HideToolBar = true;
    options.HideBeats = true; // never stored
    return options;
}

} // namespace

TEST(TrendsGraphOptTest, DefaultsAsTheRecordDescribesThem) {
    const CTrendsGraphOpt options;
    EXPECT_EQ(options.RRMin, 250);
    EXPECT_EQ(options.RRMax, 1200);
    EXPECT_EQ(options.HRMax, 240);
    EXPECT_FLOAT_EQ(options.DRRMax, 2.5f);
    EXPECT_EQ(options.NormalColor.GetSolidColor(), 38400u);
    EXPECT_EQ(options.VColor.GetSolidColor(), 255u);
    EXPECT_EQ(options.SelectedBKColor.GetSolidColor(), 3289650u);
    EXPECT_EQ(options.RRAverageColor.GetSolidColor(), 55551u);
    EXPECT_EQ(options.CurrentTimeColor.GetSolidColor(), 30975u);
    EXPECT_EQ(options.NormalColor.m_Opacity, 40);
    EXPECT_EQ(options.MinutesToShow, 60);
    EXPECT_EQ(options.RRAverageWnd, 60);
    EXPECT_EQ(options.XQuantity, "Time");
    EXPECT_EQ(options.YQuantity, "RR");
}

TEST(TrendsGraphOptTest, SavedFileReadsBackToTheSameRecord) {
    Velt::TestSupport::CTempFolder folder("trends-options");
    const std::string path = folder.File("TrendGraphs.txt");
    const CTrendsGraphOpt saved = Changed();
    ASSERT_TRUE(saved.Save(path));
    const std::string text = Read(path);
    EXPECT_NE(text.find("<TrendsGraphOptions class_id=\"0\" tracking_level=\"0\" version=\"6\">"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<DisplayContext>0</DisplayContext>\n\t<DisplayContext>RR</DisplayContext>\n"
                        "\t<DisplayContext>DRR2</DisplayContext>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<m_SolidColor>"), std::string::npos);
    EXPECT_EQ(text.find("HideBeats"), std::string::npos);
    EXPECT_EQ(text.find("MarkedColor"), std::string::npos);

    CTrendsGraphOpt read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.RRMin, 300);
    EXPECT_FALSE(read.AutoRR);
    EXPECT_EQ(read.HRMax, 180);
    EXPECT_FLOAT_EQ(read.DRRMin, 0.25f);
    EXPECT_EQ(read.MeasureLimits, saved.MeasureLimits);
    EXPECT_EQ(read.RectangularSelection, 1);
    EXPECT_TRUE(read.LockAxis);
    EXPECT_EQ(read.NormalColor, saved.NormalColor);
    EXPECT_EQ(read.MinutesToShow, 90);
    EXPECT_EQ(read.RRAverageWnd, 30);
    EXPECT_FALSE(read.DisplayContext);
    EXPECT_EQ(read.XQuantity, "RR");
    EXPECT_EQ(read.YQuantity, "DRR2");
    EXPECT_TRUE(read.HideToolBar);
    EXPECT_FALSE(read.HideBeats);
}

TEST(TrendsGraphOptTest, FileCutShortKeepsWhatItHeld) {
    Velt::TestSupport::CTempFolder folder("trends-options");
    const std::string path = folder.File("TrendGraphs.txt");
    ASSERT_TRUE(Changed().Save(path));
    std::string text = Read(path);
    text = text.substr(0, text.find("<ShowRRAverage>"));
    Write(path, text);
    CTrendsGraphOpt read;
    read.ShowRRAverage = false;
    read.YQuantity = "HR";
    EXPECT_TRUE(read.Load(path));
    EXPECT_EQ(read.MinutesToShow, 90); // read
    EXPECT_EQ(read.RRMin, 300);        // read
    EXPECT_FALSE(read.ShowRRAverage);  // after the cut: as it was
    EXPECT_EQ(read.YQuantity, "HR");   // after the cut: as it was
    EXPECT_EQ(read.RRAverageWnd, 60);  // after the cut: as it was
}

TEST(TrendsGraphOptTest, OlderVersionStartsFromDefaultsAndNewerOrMissingFilesGiveDefaults) {
    Velt::TestSupport::CTempFolder folder("trends-options");
    const std::string path = folder.File("TrendGraphs.txt");
    ASSERT_TRUE(Changed().Save(path));
    const std::string text = Read(path);

    // Version 5 with the same elements: the defaults first, then everything read.
    Write(path, WithVersion(text, "5"));
    CTrendsGraphOpt older = Changed();
    older.HideBeats = true;
    EXPECT_TRUE(older.Load(path));
    EXPECT_EQ(older.RRMin, 300);
    EXPECT_FALSE(older.HideBeats); // reset by the defaults, never read

    Write(path, WithVersion(text, "7"));
    CTrendsGraphOpt newer = Changed();
    EXPECT_FALSE(newer.Load(path));
    EXPECT_EQ(newer.RRMin, 250);

    CTrendsGraphOpt missing = Changed();
    EXPECT_FALSE(missing.Load(folder.File("none.txt")));
    EXPECT_EQ(missing.XQuantity, "Time");
}

TEST(TrendsGraphOptTest, WindowsThatWouldStallThePageAreBroughtIntoRange) {
    Velt::TestSupport::CTempFolder folder("trends-options");
    const std::string path = folder.File("TrendGraphs.txt");
    CTrendsGraphOpt options;
    options.MinutesToShow = 0;
    options.RRAverageWnd = -5;
    ASSERT_TRUE(options.Save(path));
    CTrendsGraphOpt read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.MinutesToShow, kMinMinutesToShow);
    EXPECT_EQ(read.RRAverageWnd, kMinAverageWindow);
}

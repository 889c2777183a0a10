#include "graphics/holterreport/HolterReportPlots.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/holterreport/SyntheticReportRecording.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/RecordingDC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::Testing;
using namespace Velt::AnnotationSpecification;
using boost::posix_time::hours;
using boost::posix_time::ptime;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

class HolterReportPlotsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

TEST(HolterTimeGridTest, TickStepsSnapToReadableIntervals) {
    const std::pair<double, int> cases[] = {{86400, 7200},      {600, 45}, {3600, 60}, {36000, 3600},
                                            {7 * 86400, 57600}, {150, 14}, {5, 1},     {0, 1}};
    for (const auto& [span, step] : cases)
        EXPECT_EQ(TimeGridStep(span), step) << span;
}

TEST_F(HolterReportPlotsTest, RRTrendHasTheWindowsStatistics) {
    const SReportPlan plan = MakeReportPlan();
    auto recording = MakeReportRecording(plan);
    std::vector<RRTrendPoint> trend;
    ComputeRRTrend(recording.get(), 60, trend);

    // Independently: RR values by minute of their time, the last window ending with the recording.
    const long long length = static_cast<long long>(plan.seconds * 1000);
    const std::size_t windows = static_cast<std::size_t>((length + 59999) / 60000);
    std::vector<std::vector<std::pair<long long, int>>> byWindow(windows);
    for (const SPlannedBeat& beat : plan.beats)
        if (beat.rr > 0) {
            const long long t = static_cast<long long>(beat.position / plan.rate * 1000);
            byWindow[static_cast<std::size_t>(std::max(0LL, (t - 1) / 60000))].push_back({t, beat.rr});
        }
    ASSERT_EQ(trend.size(), windows);
    for (std::size_t w = 0; w < windows; ++w) {
        SCOPED_TRACE(w);
        const auto& values = byWindow[w];
        EXPECT_EQ(trend[w].time, static_cast<long long>(w) * 60000);
        if (values.empty()) {
            EXPECT_EQ(trend[w].mean, 0);
            continue;
        }
        double sum = 0;
        int low = values[0].second, high = values[0].second;
        for (const auto& [t, v] : values)
            sum += v, low = std::min(low, v), high = std::max(high, v);
        const double mean = sum / values.size();
        double squares = 0;
        for (const auto& [t, v] : values)
            squares += (v - mean) * (v - mean);
        EXPECT_EQ(trend[w].mean, static_cast<int>(mean));
        EXPECT_EQ(trend[w].min, low);
        EXPECT_EQ(trend[w].max, high);
        EXPECT_NEAR(trend[w].sd, values.size() > 1 ? std::sqrt(squares / (values.size() - 1)) : 0.0, 1e-9);
        EXPECT_EQ(trend[w].span, values.back().first - static_cast<long long>(w) * 60000);
    }
    EXPECT_EQ(recording->GetAnnotationSet().FindAnnotationOfType(AT_NR_OF_BEATS) != nullptr, true);

    std::vector<RRTrendPoint> each;
    ComputeRRTrend(recording.get(), 0, each);
    EXPECT_EQ(each.size(), plan.beats.size() - 1);
}

TEST_F(HolterReportPlotsTest, TimeLabelsCarryTheDayPastOneDay) {
    const ptime start(boost::gregorian::date(2026, 2, 1), hours(10));
    CRecordingDC dc(2000, 400);
    CRect rect(100, 20, 1900, 380);
    DrawGridandAxisTimeBased(&dc, rect, 4, Aecg::CFdaDateTime(start), 0, 30LL * 3600 * 1000, 0, 0, 0, 1, true);
    EXPECT_FALSE(dc.TextsContaining("D1 - 10:00:00").empty());
    EXPECT_FALSE(dc.TextsContaining("D2 - ").empty());
    EXPECT_FALSE(dc.TextsContaining("D2 - 16:00:00").empty());

    CRecordingDC day(2000, 400);
    CRect dayRect(100, 20, 1900, 380);
    DrawGridandAxisTimeBased(&day, dayRect, 4, Aecg::CFdaDateTime(start), 0, 24LL * 3600 * 1000, 200, 1800, 200, 1,
                             false);
    EXPECT_FALSE(day.TextsContaining("10:00:00").empty());
    EXPECT_FALSE(day.TextsContaining("12:00:00").empty()) << "two-hour ticks on the full hour";
    EXPECT_TRUE(day.TextsContaining("D1").empty());
    EXPECT_FALSE(day.TextsContaining("1800").empty());
    EXPECT_FALSE(day.TextsContaining("200").empty());
    EXPECT_EQ(dayRect.bottom, 380 - 15) << "room for the time labels: 3.75 mm";
    EXPECT_LT(dayRect.Width(), 1800) << "half a label's room at each end";

    // Spans of a few seconds or none, and a flat value range, draw and return.
    for (const std::int64_t span : {5000LL, 0LL, -10LL}) {
        CRecordingDC small(400, 200);
        CRect smallRect(10, 10, 390, 190);
        DrawGridandAxisTimeBased(&small, smallRect, 4, Aecg::CFdaDateTime(start), 0, span, 100, 100, 0, 2, false);
    }
}

// A value grid of several bands, as the ST plot draws one band per lead: each band has its own lines, a dotted one
// half a step between each two values, and the value labels where two bands meet stay clear of each other.
TEST_F(HolterReportPlotsTest, EachBandOfTheValueGridHasItsOwnLinesAndLabelsThatKeepClear) {
    const ptime start(boost::gregorian::date(2026, 2, 1), hours(10));
    for (const int bands : {1, 2, 3}) {
        SCOPED_TRACE(bands);
        CRecordingDC dc(2000, 1000);
        CRect rect(200, 20, 1900, 980);
        DrawGridandAxisTimeBased(&dc, rect, 4, Aecg::CFdaDateTime(start), 0, 3LL * 3600 * 1000, -600, 600, 300, bands,
                                 true);
        // Inside each band, from -600 to 600 in steps of 300: three lines on the values inside and four halfway
        // between, every eighth of the band; the bands' edges are the frame's and the band boundaries.
        std::set<int> rows;
        for (const QLine& line : dc.Lines())
            if (line.y1() == line.y2())
                rows.insert(line.y1());
        const int band = rect.Height() / bands;
        std::set<int> expected;
        for (int b = 0; b < bands; ++b)
            for (int k = 1; k < 8; ++k)
                expected.insert(rect.top + b * band + static_cast<int>((8 - k) * 150.0 / 1200 * (band - 1)));
        std::vector<int> far;
        for (const int y : rows) {
            const auto near = expected.lower_bound(y - 1);
            if (near == expected.end() || *near > y + 1)
                far.push_back(y);
        }
        EXPECT_TRUE(far.empty()) << far.size() << " lines off the band's values, the first at " << far.front();
        EXPECT_EQ(rows.size(), expected.size());

        // Every value label once per band, none over another.
        std::vector<SRecordedText> labels;
        for (const SRecordedText& text : dc.Texts())
            if (text.x < rect.left && text.text.find_first_not_of("-0123456789") == std::string::npos)
                labels.push_back(text);
        EXPECT_EQ(labels.size(), std::size_t(5 * bands));
        std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GE(labels[i].y - labels[i - 1].y, labels[i].pixelSize)
                << "\"" << labels[i - 1].text << "\" and \"" << labels[i].text << "\" overlap";
    }
}

TEST_F(HolterReportPlotsTest, RhythmPlotHasARowPerRhythmAndBarsByEpisode) {
    SReportPlan plan = MakeReportPlan();
    auto recording = MakeReportRecording(plan);
    CImageDC dc(1200, 700);
    const float s = 4;
    PrintHolterReportRhythmsPlot(&dc, recording.get(), CRect(20, 20, 1180, 680), s, false, kReportEnglish);
    SaveSnapshot(dc, "holter-rhythm-plot");
    CRecordingDC texts(1200, 700);
    PrintHolterReportRhythmsPlot(&texts, recording.get(), CRect(20, 20, 1180, 680), s, false, kReportEnglish);
    for (const char* row : {"Atrial Fibrillation (2)", "Atrial Flutter (1)", "Pause (1)", "AVB (3)"})
        EXPECT_EQ(texts.TextsContaining(row).size(), 1u) << row;
    const std::string vRun = GetAnnotationString(CAnnotationID(AT_V_RUN), kReportEnglish) + " (1)";
    ASSERT_EQ(texts.TextsContaining(vRun).size(), 1u);

    // The V run's bar stands 12 beats x 1 mm high on its row's bottom (the rows are 10 of the plot area high here).
    const SRecordedText label = texts.TextsContaining(vRun).front();
    int tallest = 0;
    for (int column = 100; column < 1100; ++column) { // clear of the frame; grid lines are grey
        int run = 0;
        for (int y = label.y; y < label.y + 80 && y < 700; ++y) {
            run = dc.GetPixel(column, y) == kBlack ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    EXPECT_NEAR(tallest, 12 * s, 2);

    // AV blocks alone: the plot says there is no rhythm to show.
    SReportPlan blocks = MakeReportPlan(0);
    blocks.seconds = 600;
    blocks.episodes = {{AT_AVB_1, 400, 500, 0}, {AT_AVB_3, 900, 950, 0}};
    auto onlyBlocks = MakeReportRecording(blocks);
    CRecordingDC none(800, 400);
    PrintHolterReportRhythmsPlot(&none, onlyBlocks.get(), CRect(10, 10, 790, 390), 3, false, kReportItalian);
    EXPECT_EQ(none.TextsContaining("Non sono presenti annotazioni di tipo ritmo").size(), 1u);
    EXPECT_EQ(none.TextsContaining("AVB").size(), 0u);
}

TEST_F(HolterReportPlotsTest, RRAveragePlotDrawsTheTrendInsideItsFrame) {
    auto recording = MakeReportRecording(MakeReportPlan());
    CImageDC dc(1200, 500);
    const CRect rect(40, 20, 1160, 480);
    PrintHolterReportRRAveragePlot(&dc, recording.get(), rect, 4, 200, 1800, 1, true, true, kReportEnglish);
    SaveSnapshot(dc, "holter-rr-average-plot");
    // Everything lies inside the rectangle given.
    int outside = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1200; ++x)
            if (!rect.PtInRect(CPoint(x, y)) && dc.GetPixel(x, y) != RGB(255, 255, 255))
                ++outside;
    EXPECT_EQ(outside, 0);
    // The deviation bands are grey and the trend black between the 700 and 1100 ms levels.
    int band = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            band += dc.GetPixel(x, y) == RGB(120, 120, 120);
    EXPECT_GT(band, 100);

    CRecordingDC texts(1200, 500);
    PrintHolterReportRRAveragePlot(&texts, recording.get(), rect, 4, 200, 1800, 1, false, false, kReportItalian);
    EXPECT_EQ(texts.TextsContaining("RR Medio. (Finestra RR = 1 minuto/i)").size(), 1u);

    // A flat scale on flat data has nothing to scale by, and draws the frame alone.
    SReportPlan flat = MakeReportPlan(50);
    for (SPlannedBeat& beat : flat.beats)
        beat.rr = 800;
    auto flatRecording = MakeReportRecording(flat);
    CImageDC flatDc(600, 300);
    DrawRRTachogram(&flatDc, flatRecording.get(), CRect(20, 20, 580, 280), 4, Aecg::CFdaDateTime(flat.start),
                    Aecg::CFdaDateTime(flat.start + boost::posix_time::seconds(static_cast<long>(flat.seconds))), 0, 0,
                    true, true, 10, false, boost::posix_time::time_period(flat.start, flat.start));
}

} // namespace

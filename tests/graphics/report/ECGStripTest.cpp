#include "graphics/report/ECGStrip.h"

#include "tests/platform/gdi/GuiApplication.h"
#include "vcore/VeltColorref.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using Velt::Core::SmoothColor;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr std::int16_t kInvalid = std::int16_t(0x8000);

class ECGStripTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

// The rows of column x that hold a colour other than white.
std::vector<int> InkedRows(CImageDC& dc, int x) {
    std::vector<int> rows;
    for (int y = 0; y < dc.Picture().height(); ++y)
        if (dc.GetPixel(x, y) != kWhite)
            rows.push_back(y);
    return rows;
}

TEST_F(ECGStripTest, GridPutsThickLinesEveryFiveMillimetresAndThinOnesBetween) {
    // One second at 25 mm/s over 250 pixels: 10 pixels a millimetre, a thin line every 10 and a thick every 50.
    CImageDC dc(260, 220);
    CGridOptions grid;
    DrawECGGrid(&dc, CRect(0, 0, 250, 200), 1.0f, 2.0f, 1, &grid);
    const COLORREF thin = SmoothColor(grid.rgbGridColor, 0.6666667f);
    const COLORREF thick = SmoothColor(grid.rgbGridColor, 0.0f);
    EXPECT_EQ(dc.GetPixel(0, 5), thick) << "the left edge is a thick line";
    EXPECT_EQ(dc.GetPixel(50, 5), thick);
    EXPECT_EQ(dc.GetPixel(10, 5), thin);
    EXPECT_EQ(dc.GetPixel(40, 5), thin);
    EXPECT_EQ(dc.GetPixel(5, 100), thick) << "1 mV down (5 mm of 20 thin intervals of 10 px)";
    EXPECT_EQ(dc.GetPixel(5, 10), thin);
    EXPECT_EQ(dc.GetPixel(5, 0), kWhite) << "the top edge gets no thick line (and no thin one)";
    EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
}

TEST_F(ECGStripTest, CrowdedGridLeavesOutThinLinesOrBecomesATint) {
    CGridOptions grid;
    {
        // 10 seconds over 250 pixels: thin lines a pixel apart are left out, thick ones stay.
        CImageDC dc(260, 60);
        DrawECGGrid(&dc, CRect(0, 0, 250, 50), 10.0f, 0.5f, 1, &grid);
        EXPECT_EQ(dc.GetPixel(5, 25), grid.rgbGridColor);
        EXPECT_EQ(dc.GetPixel(6, 25), kWhite);
    }
    {
        CImageDC dc(60, 60);
        grid.MinThickSpacing = -1;
        DrawECGGrid(&dc, CRect(0, 0, 50, 50), 1.0f, 1.0f, 1, &grid);
        EXPECT_EQ(dc.GetPixel(17, 23), SmoothColor(grid.rgbGridColor, 0.9f));
        EXPECT_EQ(dc.GetPixel(55, 23), kWhite);
    }
    {
        CImageDC dc(60, 60);
        grid.MinThickSpacing = 0;
        grid.bDrawGrid = false;
        DrawECGGrid(&dc, CRect(0, 0, 50, 50), 1.0f, 1.0f, 1, &grid);
        EXPECT_EQ(dc.GetPixel(0, 10), kWhite);
    }
}

TEST_F(ECGStripTest, SpeedCaptionNamesThePaperScale) {
    CGridOptions grid;
    EXPECT_EQ(SpeedText(grid), "25 mm/s 10 mm/mV");
    grid.SetThickThinIntervals(50.0f, 20.0f);
    EXPECT_EQ(SpeedText(grid), "50 mm/s 20 mm/mV");
}

TEST_F(ECGStripTest, TraceSamplesLieAtTheirPositionsAndGapsAtInvalidSamples) {
    // 2 pixels a sample, 1 pixel a count, baseline at y = 50.
    CImageDC dc(100, 100);
    const std::vector<std::int16_t> samples = {0, 0, 10, 10, kInvalid, 20, 20, 20, -10};
    CSignalOptions options;
    DrawSignal(&dc, CRect(10, 0, 90, 100), samples.data(), samples.data() + samples.size(), 2.0, 1.0, 0, 0, &options,
               kInvalid, nullptr);
    // Sample c at x = 10 + 2c; 10 counts are 10 pixels above the baseline.
    EXPECT_EQ(dc.GetPixel(10, 50), kBlack) << "first sample at the left edge";
    EXPECT_EQ(dc.GetPixel(13, 45), kBlack) << "the rise between samples 1 and 2";
    EXPECT_EQ(dc.GetPixel(15, 40), kBlack);
    for (int x = 17; x < 20; ++x)
        EXPECT_EQ(InkedRows(dc, x), std::vector<int>{}) << "no segment reaches the invalid sample, x = " << x;
    EXPECT_EQ(dc.GetPixel(20, 30), kBlack);
    EXPECT_EQ(dc.GetPixel(23, 30), kBlack);
    EXPECT_EQ(dc.GetPixel(25, 45), kBlack) << "on the way down to -10 at x = 26";
}

TEST_F(ECGStripTest, TraceIsClippedAtTheRectangleEdgesUnlessAskedNotTo) {
    const std::vector<std::int16_t> samples(40, 10);
    CSignalOptions options;
    for (int noClip : {0, 1}) {
        CImageDC dc(120, 60);
        options.bNoClip = noClip;
        // Starting 20 pixels left of the rectangle, running 20 pixels past it.
        DrawSignal(&dc, CRect(30, 0, 70, 60), samples.data(), samples.data() + samples.size(), 2.0, 1.0, -20, 0,
                   &options, kInvalid, nullptr);
        EXPECT_EQ(dc.GetPixel(30, 20), kBlack) << noClip;
        EXPECT_EQ(dc.GetPixel(69, 20), kBlack) << noClip;
        EXPECT_EQ(dc.GetPixel(20, 20) == kBlack, noClip == 1);
        EXPECT_EQ(dc.GetPixel(80, 20) == kBlack, noClip == 1);
    }
    // A working rectangle keeps the trace inside it even without the edge clipping.
    CImageDC dc(120, 60);
    const CRect working(0, 0, 50, 60);
    DrawSignal(&dc, CRect(30, 0, 70, 60), samples.data(), samples.data() + samples.size(), 2.0, 1.0, -20, 0, &options,
               kInvalid, &working);
    EXPECT_EQ(dc.GetPixel(20, 20), kBlack);
    EXPECT_EQ(dc.GetPixel(55, 20), kWhite);
}

TEST_F(ECGStripTest, ManySamplesPerPixelBecomeOneStrokeFromMinimumToMaximum) {
    // 10 samples a pixel: column i covers samples 10i .. 10i + 9, here 0 and 20 in each.
    std::vector<std::int16_t> samples(200);
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] = k % 10 == 5 ? 20 : 0;
    CImageDC dc(40, 60);
    CSignalOptions options;
    DrawSignal(&dc, CRect(0, 0, 30, 60), samples.data(), samples.data() + samples.size(), 0.1, 1.0, 0, 0, &options,
               kInvalid, nullptr);
    std::vector<int> expected;
    for (int y = 10; y <= 30; ++y)
        expected.push_back(y);
    EXPECT_EQ(InkedRows(dc, 0), expected);
    EXPECT_EQ(InkedRows(dc, 19), expected);
    EXPECT_EQ(InkedRows(dc, 20), std::vector<int>{}) << "past the last sample";
}

TEST_F(ECGStripTest, StemStyleShowsASingleValidSampleBetweenInvalidOnes) {
    const std::vector<std::int16_t> samples = {kInvalid, 10, kInvalid};
    CSignalOptions options;
    for (int style : {0, 1}) {
        CImageDC dc(60, 60);
        options.SignalStyle = style;
        DrawSignal(&dc, CRect(0, 0, 60, 60), samples.data(), samples.data() + samples.size(), 20.0, 1.0, 0, 0, &options,
                   kInvalid, nullptr);
        // Sample 1 at x = 20, y = 20: a stem from the baseline (30) up to the circle.
        EXPECT_EQ(dc.GetPixel(20, 26) == kBlack, style == 1) << style;
        EXPECT_EQ(InkedRows(dc, 10).empty(), true) << style;
    }
}

TEST_F(ECGStripTest, AntiAliasedTraceSpreadsEachPixelOverTheTwoNearestRows) {
    // 10 pixels a sample: from (0, 50) to (10, 45), the pixel at x = 4 lies at y = 48 exactly, x = 1 at 49.5.
    const std::vector<std::int16_t> samples = {0, 5, 5, 5};
    CSignalOptions options;
    options.bAntiAliased = 1;
    CImageDC dc(40, 100);
    DrawSignal(&dc, CRect(0, 0, 40, 100), samples.data(), samples.data() + samples.size(), 10.0, 1.0, 0, 0, &options,
               kInvalid, nullptr);
    EXPECT_EQ(dc.GetPixel(0, 50), kBlack);
    EXPECT_EQ(dc.GetPixel(10, 45), kBlack);
    EXPECT_EQ(dc.GetPixel(4, 48), kBlack) << "on the row: all of the colour";
    EXPECT_EQ(dc.GetPixel(4, 49), kWhite);
    EXPECT_EQ(dc.GetPixel(1, 49), RGB(127, 127, 127)) << "halfway: half of each";
    EXPECT_EQ(dc.GetPixel(1, 50), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(25, 45), kBlack) << "level segments";

    // Many samples on one pixel (a long recording squeezed, below the stroke threshold) still end.
    const std::vector<std::int16_t> dense(5000, 7);
    options.SamplesPerPixelLimit = 1000;
    CImageDC squeezed(40, 100);
    DrawSignal(&squeezed, CRect(0, 0, 40, 100), dense.data(), dense.data() + dense.size(), 0.005, 1.0, 0, 0, &options,
               kInvalid, nullptr);
    EXPECT_EQ(squeezed.GetPixel(10, 43), kBlack);
}

TEST_F(ECGStripTest, EmptyOrUnusableInputDrawsNothing) {
    const std::vector<std::int16_t> samples(10, 5);
    CSignalOptions options;
    for (double pixelsPerSample : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
        CImageDC dc(30, 30);
        DrawSignal(&dc, CRect(0, 0, 30, 30), samples.data(), samples.data() + samples.size(), pixelsPerSample, 1.0, 0,
                   0, &options, kInvalid, nullptr);
        DrawSignal(&dc, CRect(0, 0, 30, 30), samples.data(), samples.data(), 1.0, 1.0, 0, 0, &options, kInvalid,
                   nullptr);
        for (int x = 0; x < 30; ++x)
            EXPECT_TRUE(InkedRows(dc, x).empty()) << pixelsPerSample;
    }
}

TEST_F(ECGStripTest, ReportCalibrationPulseStandsOneThickSquareInsideTheGrid) {
    // 10 pixels a millimetre at 25 mm/s and 10 mm/mV: 4 s (100 thin intervals) across, 4 mV (40) down. The pulse is
    // 50 pixels (200 ms) wide and 100 (1 mV) high; at the 95th interval it would pass the right edge, so it stands at
    // the 90th: rising at x = 900 from the base at 35 intervals down, y = 350.
    CImageDC dc(1000, 400);
    CSignalOptions signal;
    signal.rgbColor = RGB(0, 0, 255);
    DrawCalibrationPulse(&dc, CRect(0, 0, 1000, 400), CGridOptions(), 25.0f, 10.0f, 10.0f, signal);
    const COLORREF blue = RGB(0, 0, 255);
    EXPECT_EQ(dc.GetPixel(880, 350), blue) << "base line before the rise";
    EXPECT_EQ(dc.GetPixel(900, 300), blue) << "rising edge";
    EXPECT_EQ(dc.GetPixel(925, 250), blue) << "top, 1 mV up";
    EXPECT_EQ(dc.GetPixel(950, 300), blue) << "falling edge";
    EXPECT_EQ(dc.GetPixel(970, 350), blue) << "base line after it";
    EXPECT_EQ(dc.GetPixel(925, 300), kWhite);
    EXPECT_EQ(dc.GetPixel(990, 350), kWhite);
}

} // namespace

TEST_F(ECGStripTest, SignalRowsHoldEveryRowTheTraceSets) {
    // Spikes far past the strip, a flat line, invalid samples, the column strokes of a squeezed trace, a thin pen and
    // a wide one, a shifted baseline: every inked row lies within the rows given, and they are no wider than the
    // trace's range and its pen.
    struct SCase {
        const char* name;
        std::vector<std::int16_t> samples;
        double pixelsPerSample;
        double pixelsPerCount;
        int penWidth;
        int yOffset;
    };
    const SCase cases[] = {
        {"spikes", {0, 0, 90, -70, 0, 5, 0}, 12.0, 1.0, 3, 0},
        {"flat", std::vector<std::int16_t>(40, 4), 2.0, 1.0, 3, 0},
        {"inverted scale", {0, 20, -30, 0}, 20.0, -1.5, 4, 10},
        {"gaps", {10, kInvalid, kInvalid, 25, -25, kInvalid, 3}, 10.0, 1.0, 3, 0},
        {"columns", std::vector<std::int16_t>{0, 40, -40, 10, 0, 30, -30, 0, 50, -50, 0, 0, 0, 0, 0, 0}, 0.1, 1.0, 3,
         0},
        {"thin", {0, 40, -40, 0}, 20.0, 1.0, 1, -20},
    };
    for (const SCase& c : cases) {
        CSignalOptions options;
        options.PenWidth = c.penWidth;
        const CRect rect(0, 100, 80, 160);
        CImageDC dc(80, 300);
        DrawSignal(&dc, rect, c.samples.data(), c.samples.data() + c.samples.size(), c.pixelsPerSample,
                   c.pixelsPerCount, 0, c.yOffset, &options, kInvalid, nullptr);
        const SSignalRows rows = SignalRows(rect, c.samples.data(), c.samples.data() + c.samples.size(),
                                            c.pixelsPerCount, c.yOffset, &options);
        int inked = 0;
        for (int x = 0; x < 80; ++x)
            for (const int y : InkedRows(dc, x)) {
                ++inked;
                EXPECT_TRUE(y >= rows.top && y < rows.bottom) << c.name << ": row " << y << " at x " << x;
            }
        EXPECT_GT(inked, 0) << c.name;
        std::vector<std::int16_t> valid;
        std::copy_if(c.samples.begin(), c.samples.end(), std::back_inserter(valid),
                     [](std::int16_t v) { return v != kInvalid; });
        const auto [low, high] = std::minmax_element(valid.begin(), valid.end());
        const bool gaps = valid.size() < c.samples.size();
        if (!gaps) {
            EXPECT_LE(rows.bottom - rows.top, std::abs((*high - *low) * c.pixelsPerCount) + 2 * c.penWidth + 4)
                << c.name;
        }
    }
    // No samples: no rows; sample numbers reach the baseline and their text: all rows.
    const std::vector<std::int16_t> some{1, 2, 3};
    const SSignalRows none = SignalRows(CRect(0, 0, 10, 10), some.data(), some.data(), 1.0, 0, nullptr);
    EXPECT_EQ(none.top, none.bottom);
    CSignalOptions numbered;
    numbered.WriteNumAfterNSample = 1;
    const SSignalRows all = SignalRows(CRect(0, 0, 10, 10), some.data(), some.data() + 3, 1.0, 0, &numbered);
    EXPECT_LT(all.top, -1000000);
    EXPECT_GT(all.bottom, 1000000);
}

TEST_F(ECGStripTest, WidePenTraceIsTheStrokeOfEachSegment) {
    // A walk with spikes, some of them one step taller than any stamp; at 4 samples a pixel many samples share a
    // column, climbing and falling within it. Two steep ramps: one whose columns span more than a stamp reaches
    // (20 a sample), one whose columns span a little less (11 a sample). The trace stays inside its rectangle, so its
    // points are the samples' own and the strokes of the segments between them, one after another, are what it must
    // set: with each pen shape, moved by a viewport origin and clipped.
    std::vector<std::int16_t> samples;
    std::int16_t v = 0;
    for (int i = 0; i < 2000; ++i) {
        v = static_cast<std::int16_t>(v + ((i * 7919) % 13) - 6);
        v = std::clamp<std::int16_t>(v, -60, 60);
        if (i >= 1500 && i < 1520)
            samples.push_back(static_cast<std::int16_t>(-190 + (i - 1500) * 20));
        else if (i >= 1600 && i < 1630)
            samples.push_back(static_cast<std::int16_t>(160 - (i - 1600) * 11));
        else
            samples.push_back(i % 331 == 5 ? std::int16_t(150) : i % 97 == 3 ? std::int16_t(v + 40) : v);
    }
    struct SCase {
        const char* name;
        int penStyle;
        int penWidth;
        CPoint origin;
        bool clipped;
    };
    const SCase cases[] = {
        {"round, 3 pixels", PS_SOLID, 3, {0, 0}, false},
        {"round, 2 pixels, moved", PS_SOLID, 2, {7, -3}, false},
        {"flat ends, 6 pixels, clipped", int(PS_GEOMETRIC | PS_ENDCAP_FLAT), 6, {0, 0}, true},
        {"square ends, mitred, 4 pixels, moved and clipped",
         int(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER),
         4,
         {-5, 11},
         true},
    };
    const CRect rect(10, 10, 510, 410);
    const double perSample = 0.25, perCount = 1.0;
    // A 32-bit picture takes the stamps' pixels straight; another goes through the painter.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888})
        for (const SCase& c : cases) {
            SCOPED_TRACE(format == QImage::Format_RGB32 ? "32-bit picture" : "24-bit picture");
            CSignalOptions options;
            options.PenStyle = c.penStyle;
            options.PenWidth = c.penWidth;
            options.rgbColor = RGB(20, 40, 200);
            QImage tracedPicture(540, 440, format), strokedPicture(540, 440, format);
            tracedPicture.fill(Qt::white);
            strokedPicture.fill(Qt::white);
            CDC traced, stroked;
            traced.AttachImage(&tracedPicture);
            stroked.AttachImage(&strokedPicture);
            for (CDC* dc : {&traced, &stroked}) {
                dc->SetViewportOrg(c.origin.x, c.origin.y);
                if (c.clipped)
                    dc->IntersectClipRect(60, 150, 400, 260);
            }
            DrawSignal(&traced, rect, samples.data(), samples.data() + samples.size(), perSample, perCount, 0, 0,
                       &options, kInvalid, nullptr);
            std::vector<POINT> points;
            for (std::size_t i = 0; i < samples.size(); ++i)
                points.push_back({static_cast<int>(std::floor(rect.left + double(i) * perSample + 0.5)),
                                  static_cast<int>(std::floor(210 - samples[i] * perCount + 0.5))});
            CPen pen(c.penStyle, c.penWidth, options.rgbColor);
            stroked.SelectObject(&pen);
            stroked.Polyline(points.data(), static_cast<int>(points.size()));
            traced.DeleteDC();
            stroked.DeleteDC();
            int inked = 0;
            for (int y = 0; y < 440; ++y)
                for (int x = 0; x < 540; ++x)
                    inked += strokedPicture.pixel(x, y) != qRgb(255, 255, 255);
            EXPECT_GT(inked, c.clipped ? 2000 : 8000) << c.name;
            EXPECT_TRUE(tracedPicture == strokedPicture) << c.name;
        }
}

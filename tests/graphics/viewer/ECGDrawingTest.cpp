#include "graphics/viewer/ECGDrawing.h"

#include "aecg/Series.h"
#include "graphics/report/DrawingPrimitives.h"
#include "graphics/viewer/LeadLayout.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/SyntheticECG.h"
#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using Velt::CECGAnnotation;
using Velt::CLeadID;
using Velt::Core::SmoothColor;
using Velt::TestSupport::MakeSyntheticECG;
using Velt::TestSupport::SSyntheticECGOptions;
namespace Lead = Velt::LeadSpecification;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class ECGDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }

    // Plain paper (no squared-grid adjustment), no annotations; the layout's own geometry decides the rest.
    static CECGDrawOptions Options(VIEW_STYLE style) {
        CECGDrawOptions options;
        options.ViewOptions.ViewStyle = style;
        options.ViewOptions.DisplayAnnotations = false;
        return options;
    }
};

int CountPixels(CImageDC& dc, const CRect& area, COLORREF colour) {
    const QImage& image = dc.Picture();
    const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int count = 0;
    for (int y = std::max<int>(0, area.top); y < std::min<int>(area.bottom, image.height()); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max<int>(0, area.left); x < std::min<int>(area.right, image.width()); ++x)
            count += (line[x] & 0xFFFFFFu) == (wanted & 0xFFFFFFu);
    }
    return count;
}

int CountInk(CImageDC& dc, const CRect& area) {
    return area.Width() * area.Height() - CountPixels(dc, area, kWhite);
}

// The pixels of an area dark enough to be text (not grid, tag or pulse), relative to the area.
std::vector<std::pair<int, int>> DarkPixels(CImageDC& dc, const CRect& area) {
    std::vector<std::pair<int, int>> dark;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            if (c != CLR_INVALID && GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96)
                dark.emplace_back(x - area.left, y - area.top);
        }
    return dark;
}

// How many pixels are in one list and not the other.
std::size_t Mismatches(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
    std::vector<std::pair<int, int>> difference;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(difference));
    return difference.size();
}

std::string StyleName(VIEW_STYLE style) {
    switch (style) {
    case VS_STANDARD:
        return "standard";
    case VS_3X4:
        return "3x4";
    case VS_3X4_LONG:
        return "3x4-long";
    case VS_6X2:
        return "6x2";
    case VS_6X2_LONG:
        return "6x2-long";
    case VS_MULTILINE_1:
        return "multiline-1";
    case VS_MULTILINE_2:
        return "multiline-2";
    case VS_MULTILINE_3:
        return "multiline-3";
    case VS_3X4_2LONG:
        return "3x4-2long";
    case VS_6X2_2LONG:
        return "6x2-2long";
    case VS_3X4_3LONG:
        return "3x4-3long";
    case VS_6X2_3LONG:
        return "6x2-3long";
    }
    return "other";
}

// Every view style, for 12 and 15 leads, rhythm and representative beats, on an A4 landscape page at 96 dpi; the
// 12-lead pages are written as snapshots for a person to look at.
class ECGDrawingStyleTest : public ECGDrawingTest, public ::testing::WithParamInterface<int> {};

TEST_P(ECGDrawingStyleTest, DrawsAPageWithTracesAndGrid) {
    const VIEW_STYLE style = VIEW_STYLE(GetParam());
    const CRect page(0, 0, 1123, 794);
    for (int leads : {12, 15}) {
        SSyntheticECGOptions fixture;
        fixture.leads = leads;
        fixture.shape = SSyntheticECGOptions::EShape::Sines;
        const auto ecg = MakeSyntheticECG(fixture);
        for (bool rhythm : {true, false}) {
            CECGDrawOptions options = Options(style);
            options.ViewOptions.LeadPerColumn = CViewOptions::IsStyleMultiline(style) ? 3 : leads;
            CImageDC dc(page.Width(), page.Height());
            double h = 0, v = 0;
            DrawECG(&dc, ecg.get(), nullptr, page, nullptr, options, rhythm, &h, &v, true, nullptr);
            const std::string name =
                "ecg-" + StyleName(style) + (rhythm ? "-rhythm-" : "-beat-") + std::to_string(leads);
            EXPECT_GT(CountPixels(dc, page, kBlack), 1000) << name << ": traces";
            EXPECT_GT(CountPixels(dc, page, options.GridOptions.rgbGridColor), 1000) << name << ": grid";
            EXPECT_GT(h, 0.0) << name;
            EXPECT_GT(v, 0.0) << name;
            if (leads == 12 && (rhythm || style == VS_3X4_LONG || style == VS_6X2_LONG))
                SaveSnapshot(dc, name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllStyles, ECGDrawingStyleTest,
                         ::testing::Values(VS_STANDARD, VS_3X4, VS_3X4_LONG, VS_6X2, VS_6X2_LONG, VS_MULTILINE_1,
                                           VS_MULTILINE_2, VS_MULTILINE_3, VS_3X4_2LONG, VS_6X2_2LONG, VS_3X4_3LONG,
                                           VS_6X2_3LONG),
                         [](const ::testing::TestParamInfo<int>& param) {
                             std::string name = StyleName(VIEW_STYLE(param.param));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(ECGDrawingTest, StandardLayoutPlacesTracesPulsesAndLabelsOnTheRowGeometry) {
    const auto ecg = MakeSyntheticECG();
    CECGDrawOptions options = Options(VS_STANDARD);
    CViewOptions& view = options.ViewOptions;
    view.LeadPerColumn = 3;
    view.CalPulseInside = false;
    view.DisplayTimeline = 1;
    view.MilliVoltsPerLead = 1.0f; // pulses stand on the bottom of their rows
    const CRect rect(0, 0, 1000, 312);
    CImageDC dc(1000, 312);
    double h = 0, v = 0;
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, &h, &v, true, nullptr);
    SaveSnapshot(dc, "ecg-standard-3-leads");

    // Lead area 70..930 below a 12-pixel ruler; 10 s of 500 Hz across 860 pixels, 100-pixel rows of 1 mV.
    EXPECT_DOUBLE_EQ(h, 860.0 / 5000.0);
    EXPECT_DOUBLE_EQ(v, 100.0 / 200.0);
    const CRect lead0 = GetLeadRect(0, -1, rect, options, true);
    const int baseline = (lead0.top + lead0.bottom) / 2;
    auto x = [&](int sample) { return static_cast<int>(sample * h + 70 + 0.5); };
    EXPECT_EQ(dc.GetPixel(70, baseline), kBlack) << "first sample (0) at the left edge";
    EXPECT_EQ(dc.GetPixel(x(300), baseline - 10), kBlack) << "lead I steps to 0.1 mV = 10 pixels";
    EXPECT_EQ(dc.GetPixel(929, baseline - 10), kBlack) << "the last sample reaches the right edge";
    EXPECT_EQ(dc.GetPixel(931, baseline - 10), kWhite) << "and no further";
    const CRect lead2 = GetLeadRect(2, -1, rect, options, true);
    EXPECT_EQ(dc.GetPixel(x(300), (lead2.top + lead2.bottom) / 2 - 30), kBlack) << "lead III steps 0.3 mV";

    // Pulses in the middle of the right margin, on the bottom of each row, 1 mV (100 pixels) high and 22 wide.
    const int pulseX = 930 + 35;
    EXPECT_EQ(dc.GetPixel(pulseX - 11 - 5, lead0.bottom), options.PulseOptions.rgbPulseColor);
    EXPECT_NE(dc.GetPixel(pulseX - 11, lead0.bottom - 50), kWhite);
    // The label callout in the middle of the left margin, a third down the row; the ruler across the top.
    const CRect label = GetLabelRect(lead0, options, rect);
    EXPECT_GT(CountInk(dc, CRect(label.left, label.top, label.left + 30, label.top + 14)), 20);
    EXPECT_GT(CountInk(dc, CRect(70, 0, 930, 12)), 860 * 6);
    EXPECT_EQ(CountInk(dc, CRect(0, 0, 70, 12)), 0);
}

TEST_F(ECGDrawingTest, SquaredPaperWritesTheAdjustedScaleBackIntoTheOptions) {
    const auto ecg = MakeSyntheticECG();
    const CRect rect(0, 0, 1000, 600);
    for (bool adjustMillivolts : {true, false}) {
        CECGDrawOptions options = Options(VS_STANDARD);
        options.GridOptions.GridStyle = CGridOptions::GS_PAPER;
        options.GridOptions.bSquaredGridComputation = adjustMillivolts;
        CViewOptions& view = options.ViewOptions;
        const CRect area = GetLeadRect(-1, -1, rect, options, true);
        float expected = adjustMillivolts ? view.MilliVoltsPerLead : view.SecondsPerLead;
        const bool changes = adjustMillivolts
                                 ? CGridOptions::CalcDisplayMVolt(expected, area, view.ViewStyle, view.LeadPerColumn,
                                                                  view.SecondsPerLead, view.MilliVoltsPerLead, false,
                                                                  true, options.GridOptions)
                                 : CGridOptions::CalcDisplaySeconds(expected, area, view.ViewStyle, view.LeadPerColumn,
                                                                    view.SecondsPerLead, view.MilliVoltsPerLead, false,
                                                                    true, options.GridOptions);
        ASSERT_TRUE(changes);
        CImageDC dc(1000, 600);
        DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
        EXPECT_FLOAT_EQ(adjustMillivolts ? view.MilliVoltsPerLead : view.SecondsPerLead, expected);
    }
    // The grid layouts switch the squared grid to millivolts and give bDrawSpeedText back as they found it.
    CECGDrawOptions options = Options(VS_3X4);
    options.GridOptions.GridStyle = CGridOptions::GS_PAPER;
    options.GridOptions.bSquaredGridComputation = false;
    options.GridOptions.bDrawSpeedText = true;
    CImageDC dc(1000, 600);
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
    EXPECT_TRUE(options.GridOptions.bSquaredGridComputation);
    EXPECT_TRUE(options.GridOptions.bDrawSpeedText);
}

TEST_F(ECGDrawingTest, ThreeByFourColumnsShowConsecutiveTimesWithTagsAndSeparators) {
    const auto ecg = MakeSyntheticECG();
    const CRect rect(0, 0, 1200, 800);
    for (bool sameTime : {false, true}) {
        CECGDrawOptions options = Options(VS_3X4);
        options.ViewOptions.bSameTimeInColumns = sameTime;
        CImageDC dc(1200, 800);
        double h = 0, v = 0;
        DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, &h, &v, true, nullptr);
        // Cells of 300 x 266 pixels, 2.5 s each; the column of aVR (lead 3: 0.4 mV) starts 1.25 s into the data.
        EXPECT_DOUBLE_EQ(h, 300.0 / 1250.0);
        EXPECT_DOUBLE_EQ(v, 266.0 / 400.0);
        const int x = static_cast<int>(300 + 200 * h + 0.5); // 200 samples into the cell
        const int baseline = 133;
        const int stepped = static_cast<int>(baseline - 80 * v + 0.5);
        EXPECT_EQ(dc.GetPixel(x, sameTime ? baseline : stepped), kBlack) << sameTime;
        EXPECT_NE(dc.GetPixel(x, sameTime ? stepped : baseline), kBlack) << sameTime;

        // Three separator bars between the four columns, in the darker grid tone.
        const COLORREF bar = SmoothColor(options.GridOptions.rgbGridColor, -0.4f);
        for (int column = 1; column <= 3; ++column)
            EXPECT_EQ(dc.GetPixel(column * 300, 100), bar) << column;
        // Time tags under the bottom row's columns, unless all columns show the same time.
        const COLORREF tag = SmoothColor(options.GridOptions.rgbGridColor, 0.3f);
        for (int column = 0; column < 4; ++column) {
            const CRect tagRect(column * 300 + 2, 798 - 12, column * 300 + 19, 798 - 1);
            EXPECT_EQ(CountPixels(dc, tagRect, tag) > 10, !sameTime) << column;
        }
        if (sameTime)
            continue;
        SaveSnapshot(dc, "ecg-3x4-columns");
        // The tags read the columns' start times, written in the small tag font centred on their left end; the
        // test writes the same texts where they belong on a clean image and compares the dark (text) pixels.
        for (int column = 0; column < 4; ++column) {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f s", column * 2.5);
            CImageDC expected(1200, 800);
            CFont font;
            const LOGFONT lf = SystemFontWith(9, 400, "Small Fonts");
            font.CreateFontIndirect(&lf);
            expected.SelectObject(&font);
            expected.SetBkMode(TRANSPARENT);
            const CSize size = expected.GetTextExtent(text);
            const CRect cell = GetLeadRect(2, column, rect, options, true);
            const CPoint at(cell.left - size.cx / 2 + 10, cell.bottom - size.cy / 2 - 7);
            expected.TextOut(at.x, at.y, text);
            const CRect textArea(at.x - 2, at.y - 2, at.x + size.cx + 2, at.y + size.cy + 2);
            const auto wanted = DarkPixels(expected, textArea);
            ASSERT_GT(wanted.size(), 5u) << text;
            EXPECT_LE(Mismatches(DarkPixels(dc, textArea), wanted), wanted.size() / 10) << text;
        }
        // The last column's cells carry the pulses (22 pixels wide, 3 in from the right edge), standing on the middle
        // of the cell and 1 mV (133 pixels) high; the base line sticks out 5 pixels on each side.
        for (int row = 0; row < 3; ++row) {
            const CRect cell = GetLeadRect(row, 3, rect, options, true);
            const int middle = (cell.top + cell.bottom) / 2;
            const int left = cell.right - 11 - 3 - 11;
            EXPECT_EQ(dc.GetPixel(left - 3, middle), options.PulseOptions.rgbPulseColor) << row;
            EXPECT_NE(dc.GetPixel(left - 7, middle), options.PulseOptions.rgbPulseColor) << row;
            EXPECT_EQ(CountPixels(dc, CRect(left + 2, middle - 130, left + 20, middle - 2), kWhite), 0)
                << row << ": shaded inside";
        }
    }
}

TEST_F(ECGDrawingTest, SpeedModeNarrowsTheCellsButNotTheGrid) {
    // 5 reference seconds at 10 seconds per lead: the cells take half the width, the paper still fills all of it.
    const auto ecg = MakeSyntheticECG();
    CECGDrawOptions options = Options(VS_3X4);
    options.ViewOptions.bSpeedMode = true;
    options.ViewOptions.ReferenceSeconds = 5.0f;
    options.ViewOptions.SecondsPerLead = 10.0f;
    const CRect rect(0, 0, 1200, 800);
    CImageDC dc(1200, 800);
    double h = 0, v = 0;
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, &h, &v, true, nullptr);
    EXPECT_DOUBLE_EQ(h, 150.0 / 1250.0) << "cells of 150 pixels for 2.5 s";
    EXPECT_EQ(CountPixels(dc, CRect(610, 0, 1200, 800), kBlack), 0) << "no trace right of the narrowed cells";
    EXPECT_GT(CountPixels(dc, CRect(610, 0, 1200, 800), options.GridOptions.rgbGridColor), 1000) << "grid";
    EXPECT_GT(CountPixels(dc, CRect(0, 0, 600, 800), kBlack), 1000);
}

TEST_F(ECGDrawingTest, LongLeadsStopAtTheFirstLeadTheEcgLacks) {
    SSyntheticECGOptions fixture;
    fixture.missingCodes = {Lead::LEAD_V1};
    const auto ecg = MakeSyntheticECG(fixture);
    const CRect rect(0, 0, 1000, 800);
    CECGDrawOptions options = Options(VS_3X4_2LONG);
    options.ViewOptions.LongLeads = {CLeadID(Lead::LEAD_II, ""), CLeadID(Lead::LEAD_V1, ""),
                                     CLeadID(Lead::LEAD_V5, "")};
    CImageDC dc(1000, 800);
    double h = 0, v = 0;
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, &h, &v, true, nullptr);
    // Five lines of 160 pixels: the long lead II at 480..640 spans 10 s over the full width; the strip of V1 stays
    // empty.
    EXPECT_DOUBLE_EQ(h, 1000.0 / 5000.0);
    EXPECT_EQ(dc.GetPixel(10, 560), kBlack);
    EXPECT_GT(CountPixels(dc, CRect(0, 480, 1000, 640), kBlack), 900);
    EXPECT_EQ(CountPixels(dc, CRect(0, 641, 1000, 800), kBlack), 0);

    // A long-lead list shorter than the style needs is not read past its end.
    options.ViewOptions.ViewStyle = VS_6X2_3LONG;
    options.ViewOptions.LongLeads = {CLeadID(Lead::LEAD_II, "")};
    CImageDC other(1000, 800);
    DrawECG(&other, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
    EXPECT_GT(CountPixels(other, GetLeadRect(6, -1, rect, options, true), kBlack), 900);
}

TEST_F(ECGDrawingTest, RepresentativeBeatOverlapCellShowsEveryLeadOnOneGrid) {
    const auto ecg = MakeSyntheticECG();
    const CRect rect(0, 0, 1000, 800);
    CECGDrawOptions options = Options(VS_6X2_LONG);
    CImageDC dc(1000, 800);
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, false, nullptr, nullptr, true, nullptr);
    const CRect overlap = GetLeadRect(-1, -1, rect, options, false);
    // Representative beats are 1.2 s: the 0.6 s step is halfway across; the 12 leads stack 12 steps there.
    const int middle = (overlap.top + overlap.bottom) / 2;
    const double v = overlap.Height() / (200.0 * options.ViewOptions.MilliVoltsPerLead);
    for (int lead : {0, 5, 11}) {
        const int y = static_cast<int>(middle - 20 * (lead + 1) * v + 0.5);
        EXPECT_EQ(dc.GetPixel(overlap.left + overlap.Width() * 3 / 4, y), kBlack) << lead;
    }
    EXPECT_GT(CountPixels(dc, overlap, options.GridOptions.rgbGridColor), 100) << "one grid under the overlap";
    const CRect label = GetLabelRect(overlap, options, overlap);
    EXPECT_GT(CountInk(dc, CRect(label.left, label.top, label.left + 30, label.top + 14)), 20) << "\"All\"";
}

TEST_F(ECGDrawingTest, SuperimposedLeadsShareOneAreaAndTheVectorMagnitudeJoinsThem) {
    auto ecg = MakeSyntheticECG();
    auto* magnitude = ecg->AddChannel(Lead::LEAD_VECTOR_MAGNITUDE, 200, 500, 5000);
    magnitude->assign(5000, 150);
    CECGDrawOptions options = Options(VS_STANDARD);
    options.ViewOptions.LeadPerColumn = 3;
    options.ViewOptions.Superimposed = true;
    options.ViewOptions.VerticalShift = 0;
    const CRect rect(0, 0, 1000, 400);
    CImageDC dc(1000, 400);
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
    EXPECT_GT(CountPixels(dc, rect, options.SignalOptions.rgbColorVectorMagnitude), 500);
    const CRect area = GetLeadRect(-1, -1, rect, options, true);
    // All three leads on one baseline: their steps of 0.1, 0.2 and 0.3 mV at 0.5 s.
    const double v = area.Height() / (200.0 * options.ViewOptions.MilliVoltsPerLead);
    const int x = area.left + area.Width() / 10 * 3 / 4; // 0.75 s
    const int middle = (area.top + area.bottom) / 2;
    for (int lead : {0, 1, 2})
        EXPECT_EQ(dc.GetPixel(x, static_cast<int>(middle - 20 * (lead + 1) * v + 0.5)), kBlack) << lead;
}

TEST_F(ECGDrawingTest, MultilineCutsTheTimeIntoLinesWithDottedSeparators) {
    const auto ecg = MakeSyntheticECG();
    CECGDrawOptions options = Options(VS_MULTILINE_1);
    options.ViewOptions.LeadPerColumn = 1;
    options.ViewOptions.SecondsPerLead = 10.5f; // two lines of 5.25 s
    options.ViewOptions.LeadsOrderMultiLines = {CLeadID(Lead::LEAD_III, "")};
    const CRect rect(0, 0, 1000, 400);
    CImageDC dc(1000, 400);
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
    SaveSnapshot(dc, "ecg-multiline-two-lines");
    const CRect line2 = GetLeadRect(1, -1, rect, options, true);
    const double h = line2.Width() / (500.0 * 5.25);
    const double v = line2.Height() / (200.0 * options.ViewOptions.MilliVoltsPerLead);
    const int middle = (line2.top + line2.bottom) / 2;
    // The second line starts at 5.25 s: 0.25 s into a second (0), then at 0.5 s into it the 0.3 mV step.
    EXPECT_EQ(dc.GetPixel(line2.left + static_cast<int>(100 * h), middle), kBlack);
    EXPECT_EQ(dc.GetPixel(line2.left + static_cast<int>(200 * h), static_cast<int>(middle - 60 * v + 0.5)), kBlack);
    EXPECT_GT(CountPixels(dc, CRect(0, line2.top, 1000, line2.top + 1), kBlack), 200) << "dotted separator";
    // Each strip has its pulse in the middle of the right-hand column and its label in the left-hand one.
    for (int strip = 0; strip < 2; ++strip) {
        const CRect lead = GetLeadRect(strip, -1, rect, options, true);
        const int left = (rect.right + lead.right) / 2 - 11;
        const int y = static_cast<int>(lead.Height() * 0.5 + lead.top);
        EXPECT_EQ(dc.GetPixel(left - 3, y), options.PulseOptions.rgbPulseColor) << strip;
        const CRect label = GetLabelRect(lead, options, rect);
        EXPECT_GT(CountInk(dc, CRect(label.left, label.top, label.left + 30, label.top + 14)), 20) << strip;
    }
}

TEST_F(ECGDrawingTest, DateAndTimeOfTheRecordingStandAtTheBottomOfTheAreaOrOfEachLine) {
    auto ecg = MakeSyntheticECG();
    ecg->GetSeries()->m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    // The test writes the expected text in the label font where it belongs on a clean image and compares the dark
    // (text) pixels with the page's.
    auto expectText = [](CImageDC& dc, const std::string& text, CPoint at) {
        CImageDC expected(dc.Picture().width(), dc.Picture().height());
        CFont font;
        const LOGFONT lf = SystemFontWith(-11, 400, "Arial");
        font.CreateFontIndirect(&lf);
        expected.SelectObject(&font);
        expected.SetBkMode(TRANSPARENT);
        expected.TextOut(at.x, at.y, text);
        const CSize size = expected.GetTextExtent(text);
        const CRect area(at.x - 2, at.y - 2, at.x + size.cx + 2, at.y + size.cy + 2);
        const auto wanted = DarkPixels(expected, area);
        ASSERT_GT(wanted.size(), 10u) << text;
        EXPECT_LE(Mismatches(DarkPixels(dc, area), wanted), wanted.size() / 10) << text;
    };
    // Standard: the recording's start at the bottom left of the lead area. Multi-line, two lines of 5.25 s: each
    // line's own start, whole seconds after the recording's, and the line's length.
    for (VIEW_STYLE style : {VS_STANDARD, VS_MULTILINE_1}) {
        CECGDrawOptions options = Options(style);
        options.ViewOptions.LeadPerColumn = style == VS_STANDARD ? 3 : 1;
        options.ViewOptions.SecondsPerLead = style == VS_STANDARD ? 10.0f : 10.5f;
        options.ViewOptions.bShowDateTime = true;
        options.ViewOptions.DateTimeFormat = "%H:%M:%S";
        const CRect rect(0, 0, 1000, 400);
        CImageDC dc(1000, 400);
        DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
        if (style == VS_STANDARD) {
            const CRect area = GetLeadRect(-1, -1, rect, options, true);
            expectText(dc, "03:04:05", CPoint(area.left + 5, area.bottom - 15));
            continue;
        }
        const CRect line1 = GetLeadRect(0, -1, rect, options, true), line2 = GetLeadRect(1, -1, rect, options, true);
        expectText(dc, "03:04:05 [5.25 s]", CPoint(line1.left + 5, line1.bottom - 15));
        expectText(dc, "03:04:10 [5.25 s]", CPoint(line2.left + 5, line2.bottom - 15));
    }
}

TEST_F(ECGDrawingTest, SuperimposedMultilineDrawsEachLineOnceWithOnePulseAndOneCallout) {
    const auto ecg = MakeSyntheticECG();
    CECGDrawOptions options = Options(VS_MULTILINE_2);
    options.ViewOptions.Superimposed = true;
    options.ViewOptions.VerticalShift = 0;
    options.ViewOptions.LeadPerColumn = 3;
    options.ViewOptions.SecondsPerLead = 10.0f; // two lines of 5 s
    const CRect rect(0, 0, 1000, 400);
    CImageDC dc(1000, 400);
    DrawECG(&dc, ecg.get(), nullptr, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
    for (int line = 0; line < 2; ++line) {
        // Every strip of a line is the line itself; the three leads share its baseline.
        const CRect strip = GetLeadRect(line * 3, -1, rect, options, true);
        EXPECT_EQ(GetLeadRect(line * 3 + 2, -1, rect, options, true).top, strip.top) << line;
        EXPECT_EQ(strip.Height(), 200) << line;
        const int middle = (strip.top + strip.bottom) / 2;
        const double v = 200.0 / (200.0 * options.ViewOptions.MilliVoltsPerLead);
        const double h = strip.Width() / (500.0 * 5.0);
        for (int lead : {0, 1, 2})
            EXPECT_EQ(dc.GetPixel(strip.left + static_cast<int>(375 * h),
                                  static_cast<int>(middle - 20 * (lead + 1) * v + 0.5)),
                      kBlack)
                << line << ", lead " << lead;
        // A pulse in the right-hand column (its base line sticks out 5 pixels each side) and the "Leads" callout in
        // the left-hand one.
        EXPECT_GE(
            CountPixels(dc, CRect(strip.right, strip.top, 1000, strip.bottom), options.PulseOptions.rgbPulseColor), 10)
            << line;
        const CRect label = GetLabelRect(strip, options, rect);
        EXPECT_GT(CountInk(dc, CRect(label.left, label.top, label.left + 30, label.top + 40)), 40) << line;
    }
}

TEST_F(ECGDrawingTest, AnnotationMarksStandOnTheirSamplesInEveryLayout) {
    auto ecg = MakeSyntheticECG();
    auto& set = *ecg->AddAnnotationSet();
    auto beatOn = [&set](int lead, double sample) {
        auto beat = set.AddAnnotationOfType(AT_BEAT_NORMAL);
        beat->SetStart(sample);
        beat->SetEnd(sample + 25);
        beat->SetLeadID(CLeadID(static_cast<Lead::LEAD_SPECIFICATION>(lead), ""));
    };
    // Every beat starts on a sample of value 0 (0.2 s into a second, away from the steps), so its mark is centred on
    // the inset's middle and reaches a quarter of the inset up.
    auto expectMark = [](CImageDC& dc, const CRect& lead, int x, COLORREF caliper, const std::string& what) {
        const int top = lead.top + 5, bottom = lead.bottom - 5;
        const int middle = (top + bottom) / 2, f = (bottom - top) / 4;
        EXPECT_EQ(dc.GetPixel(x, middle - f + 1), caliper) << what;
        EXPECT_NE(dc.GetPixel(x, middle - f - 2), caliper) << what;
    };
    {
        // 3x4 of 300 x 266 cells, 0.24 pixels a sample; the second column starts 1250 samples in, the fourth 3750.
        beatOn(Lead::LEAD_II, 600);
        beatOn(Lead::LEAD_AVL, 1600);
        beatOn(Lead::LEAD_V5, 4100);
        CECGDrawOptions options = Options(VS_3X4);
        options.ViewOptions.DisplayAnnotations = true;
        options.AnnOptions.GetOptions(AM_BEAT)->DisplayRegion = false;
        const COLORREF caliper = options.AnnOptions.GetOptions(AM_BEAT)->CaliperColor;
        const CRect rect(0, 0, 1200, 800);
        CImageDC dc(1200, 800);
        DrawECG(&dc, ecg.get(), &set, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
        expectMark(dc, GetLeadRect(1, 0, rect, options, true), static_cast<int>(600 * 0.24), caliper, "II");
        expectMark(dc, GetLeadRect(1, 1, rect, options, true), static_cast<int>(300 + 350 * 0.24), caliper, "aVL");
        expectMark(dc, GetLeadRect(1, 3, rect, options, true), static_cast<int>(900 + 350 * 0.24), caliper, "V5");
        // A lead's marks stay on its own cell: nothing of lead II's beat in the cell above (lead I).
        const CRect above = GetLeadRect(0, 0, rect, options, true);
        EXPECT_EQ(CountPixels(dc, above, caliper), 0);
    }
    {
        // Two lines of 5.25 s of lead II: the second line starts at sample 2625.
        set.Clear();
        beatOn(Lead::LEAD_II, 3000);
        CECGDrawOptions options = Options(VS_MULTILINE_1);
        options.ViewOptions.DisplayAnnotations = true;
        options.ViewOptions.LeadPerColumn = 1;
        options.ViewOptions.SecondsPerLead = 10.5f;
        options.ViewOptions.LeadsOrderMultiLines = {CLeadID(Lead::LEAD_II, "")};
        options.AnnOptions.GetOptions(AM_BEAT)->DisplayRegion = false;
        const COLORREF caliper = options.AnnOptions.GetOptions(AM_BEAT)->CaliperColor;
        const CRect rect(0, 0, 1000, 400);
        CImageDC dc(1000, 400);
        DrawECG(&dc, ecg.get(), &set, rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
        const CRect line2 = GetLeadRect(1, -1, rect, options, true);
        const double h = line2.Width() / (500.0 * 5.25);
        expectMark(dc, line2, static_cast<int>(line2.left + (3000 - 2625) * h), caliper, "line 2");
        EXPECT_EQ(CountPixels(dc, GetLeadRect(0, -1, rect, options, true), caliper), 0) << "not on line 1";
    }
}

TEST_F(ECGDrawingTest, DegenerateInputGivesAClearResultInsteadOfACrash) {
    const auto ecg = MakeSyntheticECG();
    {
        // A null ECG leaves the target untouched, even with the erase flag.
        CImageDC dc(50, 50, RGB(10, 20, 30));
        CECGDrawOptions options = Options(VS_STANDARD);
        DrawECG(&dc, nullptr, nullptr, CRect(0, 0, 50, 50), nullptr, options, true, nullptr, nullptr, true, nullptr);
        EXPECT_EQ(dc.GetPixel(25, 25), RGB(10, 20, 30));
    }
    {
        // A style without geometry (a lead count) only erases.
        CImageDC dc(50, 50, RGB(10, 20, 30));
        CECGDrawOptions options = Options(VIEW_STYLE(5));
        DrawECG(&dc, ecg.get(), nullptr, CRect(0, 0, 50, 50), nullptr, options, true, nullptr, nullptr, true, nullptr);
        EXPECT_EQ(CountPixels(dc, CRect(0, 0, 50, 50), kWhite), 2500);
    }
    {
        // An ECG without channels still gets its grid and ruler, and no trace.
        Velt::CECG empty;
        CImageDC dc(400, 300);
        CECGDrawOptions options = Options(VS_STANDARD);
        double h = -1;
        DrawECG(&dc, &empty, nullptr, CRect(0, 0, 400, 300), nullptr, options, true, &h, nullptr, true, nullptr);
        EXPECT_GT(CountPixels(dc, CRect(0, 0, 400, 300), options.GridOptions.rgbGridColor), 100);
        EXPECT_EQ(h, -1) << "no lead drawn, no scale returned";
        for (int style : {VS_3X4, VS_6X2_LONG, VS_MULTILINE_2}) {
            options.ViewOptions.ViewStyle = VIEW_STYLE(style);
            options.ViewOptions.bSpeedMode = true;
            DrawECG(&dc, &empty, nullptr, CRect(0, 0, 400, 300), nullptr, options, true, nullptr, nullptr, true,
                    nullptr);
        }
    }
    // Degenerate sizes draw nothing outside the rectangle (nothing at all for an empty one); options that no layout
    // can divide by leave the erased rectangle white. Neither throws, hangs nor writes past the image.
    const COLORREF background = RGB(10, 20, 30);
    struct Case {
        const char* name;
        CRect rect;
        void (*change)(CECGDrawOptions&);
        enum { Anything, White, Traces } inside;
    };
    const Case cases[] = {
        {"zero height", CRect(0, 0, 300, 0), [](CECGDrawOptions&) {}, Case::White},
        {"one pixel", CRect(0, 0, 1, 1), [](CECGDrawOptions&) {}, Case::Anything},
        {"inverted", CRect(100, 100, 0, 0), [](CECGDrawOptions&) {}, Case::White},
        {"no leads per column", CRect(0, 0, 300, 200), [](CECGDrawOptions& o) { o.ViewOptions.LeadPerColumn = 0; },
         Case::White},
        {"no seconds", CRect(0, 0, 300, 200), [](CECGDrawOptions& o) { o.ViewOptions.SecondsPerLead = 0; },
         Case::White},
        {"seconds not a number", CRect(0, 0, 300, 200),
         [](CECGDrawOptions& o) { o.ViewOptions.SecondsPerLead = std::numeric_limits<float>::quiet_NaN(); },
         Case::White},
        {"no millivolts", CRect(0, 0, 300, 200), [](CECGDrawOptions& o) { o.ViewOptions.MilliVoltsPerLead = 0; },
         Case::White},
        {"no grid intervals", CRect(0, 0, 300, 200), [](CECGDrawOptions& o) { o.GridOptions.GridXThin = 0; },
         Case::Traces},
        {"flat squared multiline", CRect(0, 0, 300, 20),
         [](CECGDrawOptions& o) {
             o.ViewOptions.ViewStyle = VS_MULTILINE_2;
             o.ViewOptions.SecondsPerLead = 20;
             o.ViewOptions.LeadPerColumn = 3;
         },
         Case::Traces},
    };
    for (const Case& c : cases) {
        for (int style : {VS_STANDARD, VS_3X4_LONG, VS_MULTILINE_3}) {
            CECGDrawOptions options = Options(VIEW_STYLE(style));
            options.GridOptions.GridStyle = CGridOptions::GS_PAPER;
            c.change(options);
            const std::string name = std::string(c.name) + ", style " + std::to_string(style);
            CImageDC dc(300, 200, background);
            DrawECG(&dc, ecg.get(), nullptr, c.rect, nullptr, options, true, nullptr, nullptr, true, nullptr);
            CRect inside = c.rect;
            inside.NormalizeRect();
            inside.IntersectRect(inside, CRect(0, 0, 300, 200));
            const int outside = CountPixels(dc, CRect(0, 0, 300, 200), background);
            const int area = c.rect.IsRectEmpty() ? 0 : inside.Width() * inside.Height();
            if (c.inside == Case::White) {
                EXPECT_EQ(CountPixels(dc, inside, kWhite), area) << name;
            } else if (c.inside == Case::Traces) {
                EXPECT_GT(CountPixels(dc, inside, kBlack), 100) << name;
            }
            EXPECT_EQ(outside, 300 * 200 - area) << name << ": nothing outside the rectangle";
        }
    }
}

} // namespace

#include "graphics/ecgreport/BlockMatrixRenderer.h"
#include "graphics/ecgreport/CellAnnotations.h"
#include "graphics/ecgreport/ReportPage.h"
#include "model/AnnotationTypes.h"
#include "tests/support/SyntheticECG.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::LeadSpecification;
using namespace Velt::AnnotationSpecification;
using Velt::TestSupport::MakeSyntheticECG;

namespace {

// Keeps what the renderers ask of a target: texts with their positions, lines with the pen width, traces.
class CRecordingCanvas : public CReportCanvas {
public:
    struct Text {
        int x, y;
        std::string text;
    };
    struct Line {
        int x1, y1, x2, y2;
        float width;
    };
    struct Trace {
        CRect rect;
        std::size_t samples;
        int xOffset;
    };
    bool IsPdf() const override { return false; }
    void SetPen(int, float width, COLORREF) override { m_fWidth = width; }
    void ResetPen() override { m_fWidth = 1.0f; }
    void Line(int x1, int y1, int x2, int y2) override { Lines.push_back({x1, y1, x2, y2, m_fWidth}); }
    void Polyline(const std::vector<POINT>& points) override { Polylines.push_back(points); }
    CSize Measure(const std::string& text, int) override { return {int(text.size()) * 10, 20}; }
    void Text(int x, int y, const std::string& text) override { Texts.push_back({x, y, text}); }
    void PushFont(const std::string&, int) override {}
    void PopFont() override {}
    void Grid(CRect, float, float, int, const CGridOptions&) override { ++Grids; }
    void Signal(CRect rect, const std::int16_t* first, const std::int16_t* end, double, double, int xOffset,
                const CSignalOptions&, std::int16_t) override {
        Traces.push_back({rect, std::size_t(end - first), xOffset});
    }
    std::vector<std::string> TextsOnly() const {
        std::vector<std::string> result;
        for (const auto& t : Texts)
            result.push_back(t.text);
        return result;
    }

    std::vector<struct Text> Texts;
    std::vector<struct Line> Lines;
    std::vector<std::vector<POINT>> Polylines;
    std::vector<Trace> Traces;
    int Grids = 0;

private:
    float m_fWidth = 1.0f;
};

constexpr float kPpm = 10.0f; // 10 pixels a millimetre: 250 pixels a second at 25 mm/s

TEST(BlockMatrixTest, TimeLineCaptionsTheLastRowAndMarksGaps) {
    CReportBlockMatrix matrix(1);
    matrix.Rows = {{CReportBlock(0.0f, 2.5f, {LEAD_I}, 0.0f), CReportBlock(2.5f, 5.0f, {LEAD_II}, 0.0f),
                    CReportBlock(6.0f, 8.5f, {LEAD_III}, 0.0f)}};
    CRecordingCanvas canvas;
    PrintReportBlockMatrix(canvas, CRect(100, 0, 2600, 400), kPpm, matrix, nullptr, false);
    ASSERT_EQ(canvas.TextsOnly(), (std::vector<std::string>{"0s", "2.5s", "5s - 6s"})) << "no ECG: no names";
    EXPECT_EQ(canvas.Texts[1].x, 100 + 625);
    EXPECT_EQ(canvas.Texts[2].x, 100 + 1250);
    EXPECT_EQ(canvas.Texts[0].y, 390 - 20) << "above the inset area's bottom";
    EXPECT_EQ(canvas.Grids, 1);
    EXPECT_EQ(FormatSeconds(0.1f), "0.100000001");
}

// Trace points round by the drawing's rule (a half added, truncated toward zero) and stay within the same far bounds
// as truncated positions, NaN taking the lower one.
TEST(BlockMatrixTest, TracePixelsRoundAndStayWithinFarBounds) {
    const std::pair<double, int> cases[] = {{2.5, 3},
                                            {2.4, 2},
                                            {-2.7, -2},
                                            {-3.0, -2},
                                            {999999999.4, 999999999},
                                            {999999999.5, 1000000000},
                                            {-1000000000.5, -1000000000},
                                            {1e300, 1000000000},
                                            {std::numeric_limits<double>::quiet_NaN(), -1000000000}};
    for (auto [value, expected] : cases) {
        EXPECT_EQ(RoundToPixel(value), expected) << value;
        EXPECT_EQ(RoundToPixel(value), ToPixel(value + 0.5)) << value;
    }
}

TEST(BlockMatrixTest, RowsStartingElsewhereThanTheirReferenceRowAreCaptioned) {
    Velt::TestSupport::SSyntheticECGOptions thirty;
    thirty.seconds = 30.0;
    const auto ecg = MakeSyntheticECG(thirty);
    for (const auto& [type, expected] : std::vector<std::pair<REPORT_TYPES, std::vector<std::string>>>{
             {RTS_SINGLE_LEAD_30, {"0s", "10s", "20s"}}, {RTS_ECG3x4, {}}}) {
        CReportBlockMatrix matrix(1);
        matrix.Init(type);
        matrix.ShowTimeLine = false;
        CRecordingCanvas canvas;
        PrintReportBlockMatrix(canvas, CRect(0, 0, 2600, 1200), kPpm, matrix, ecg.get(), false);
        std::vector<std::string> captions;
        for (const auto& text : canvas.TextsOnly())
            if (text.back() == 's')
                captions.push_back(text);
        EXPECT_EQ(captions, expected) << type;
    }
}

TEST(BlockMatrixTest, BlocksPlaceTheirTracesNamesAndSeparators) {
    const auto ecg = MakeSyntheticECG();
    CReportBlockMatrix matrix(1);
    matrix.ShowTimeLine = false;
    matrix.PrintLeadDivider = true;
    matrix.Rows = {{CReportBlock(0.5f, 2.5f, {LEAD_V1}, 3.0f), CReportBlock(2.5f, 5.0f, {LEAD_V2, LEAD_V3}, 0.0f),
                    CReportBlock(5.0f, 6.0f, {}, 0.0f)}};
    CRecordingCanvas canvas;
    PrintReportBlockMatrix(canvas, CRect(0, 0, 2600, 410), kPpm, matrix, ecg.get(), true);
    ASSERT_EQ(canvas.Traces.size(), 3u);
    // 3 s of paper for a 2 s window: the trace is centred, half a second in.
    EXPECT_EQ(canvas.Traces[0].rect, CRect(125, 10, 750, 400));
    EXPECT_EQ(canvas.Traces[0].samples, 1000u);
    EXPECT_EQ(canvas.Traces[1].rect, CRect(750, 10, 1375, 400));
    EXPECT_EQ(canvas.TextsOnly(), (std::vector<std::string>{"V1 ", "V2 V3 ", ""}));
    EXPECT_EQ(canvas.Texts[0].x, 125 + 20) << "2 mm right of the trace";
    EXPECT_EQ(canvas.Texts[0].y, 205 - 50 - 20) << "ending 5 mm above the band's middle";
    EXPECT_EQ(canvas.Texts[1].y, 400 - 20) << "several leads: at the band's bottom";
    // Separators after every block but the last, and the calibration pulse, drawn thick.
    int separators = 0;
    for (const auto& line : canvas.Lines)
        separators += line.width == 2.0f && line.x1 == line.x2;
    EXPECT_EQ(separators, 2);
    EXPECT_EQ(canvas.Polylines.size(), 1u) << "calibration pulse";

    CRecordingCanvas flat;
    PrintReportBlockMatrix(flat, CRect(0, 100, 2600, 100), kPpm, matrix, ecg.get(), true);
    EXPECT_EQ(flat.Grids + flat.Texts.size() + flat.Traces.size() + flat.Polylines.size(), 0u)
        << "an area without height draws nothing";
}

TEST(BlockMatrixTest, AnnotationMarksTickTheirLeadAndLabelWhenAsked) {
    auto ecg = MakeSyntheticECG();
    Velt::CECGAnnotationSet* set = ecg->AddAnnotationSet();
    auto qt = set->AddAnnotationOfType(AT_QT);
    qt->SetLeadID(Velt::CLeadID(LEAD_II, ""));
    qt->SetStart(100);
    qt->SetEnd(300);
    auto point = set->AddAnnotationOfType(AT_RON);
    point->SetLeadID(Velt::CLeadID(LEAD_II, ""));
    point->SetStart(400);
    auto global = set->AddAnnotationOfType(AT_QRS);
    global->SetStart(50);
    global->SetEnd(90);

    CReportBlockMatrix matrix(1);
    const double pps = 25.0 * kPpm / 500, ppc = 10.0 * kPpm / 200;
    const CRect cell(0, 0, 1000, 400);
    {
        CRecordingCanvas canvas;
        DrawCellAnnotations(canvas, cell, Velt::CLeadID(LEAD_II, ""), kPpm, matrix, pps, ppc, *ecg, 0, 1000);
        ASSERT_EQ(canvas.Lines.size(), 3u) << "two ticks of the QT interval and one of the point";
        EXPECT_EQ(canvas.Lines[0].x1, 50);
        EXPECT_EQ(canvas.Lines[1].x1, 150);
        EXPECT_EQ(canvas.Lines[0].y2 - canvas.Lines[0].y1, 200) << "a quarter of the cell either way";
        EXPECT_EQ(canvas.Lines[0].width, 4.0f);
        EXPECT_TRUE(canvas.Texts.empty()) << "labels are off by default";
    }
    matrix.PrintLabel = true;
    {
        CRecordingCanvas canvas;
        DrawCellAnnotations(canvas, cell, Velt::CLeadID(LEAD_II, ""), kPpm, matrix, pps, ppc, *ecg, 0, 1000);
        ASSERT_GE(canvas.Texts.size(), 2u);
        EXPECT_EQ(canvas.Texts[0].text, "QT");
        EXPECT_EQ(canvas.Texts[0].x, 50 + 50 - 10);
        const std::string pointLabel = point->GetAnnotationID().GetLabel();
        ASSERT_EQ(canvas.Texts.size(), 1 + pointLabel.size()) << "the point's label, one character a line";
        EXPECT_EQ(canvas.Texts[1].x, 200 + 5);
        EXPECT_EQ(canvas.Texts[2].y - canvas.Texts[1].y, 18);
    }
    {
        CRecordingCanvas canvas;
        DrawCellAnnotations(canvas, cell, Velt::CLeadID(LEAD_NOT_PRESENT, ""), kPpm, matrix, pps, ppc, *ecg, 0, 1000);
        ASSERT_EQ(canvas.Lines.size(), 2u) << "only the annotation of no lead";
        EXPECT_EQ(canvas.Lines[0].y1, 0);
        EXPECT_EQ(canvas.Lines[0].y2, 400) << "over the cell's full height";
    }
    {
        // An amplitude: a 200 ms mark (100 ms either side) at each of its two levels, on the cell's middle line.
        auto ecgAmplitude = MakeSyntheticECG();
        auto amplitude = ecgAmplitude->AddAnnotationSet()->AddAnnotationOfType(AT_RAMP);
        amplitude->SetLeadID(Velt::CLeadID(LEAD_II, ""));
        amplitude->SetStart(200);
        amplitude->SetEnd(200);
        amplitude->GetExtent().SetSecondStart(0);
        amplitude->GetExtent().SetSecondEnd(100);
        CRecordingCanvas canvas;
        DrawCellAnnotations(canvas, cell, Velt::CLeadID(LEAD_II, ""), kPpm, matrix, pps, ppc, *ecgAmplitude, 0, 1000);
        ASSERT_EQ(canvas.Lines.size(), 2u);
        EXPECT_EQ(canvas.Lines[0].y1, 200);
        EXPECT_EQ(canvas.Lines[1].y1, 200 - 50) << "100 counts at 10 mm/mV and 200 counts/mV";
        EXPECT_EQ(canvas.Lines[0].x2 - canvas.Lines[0].x1, 50) << "200 ms at 25 mm/s";
        EXPECT_EQ(canvas.Lines[0].x1, 100 - 25);
    }
    matrix.PrintAnnotation = false;
    CRecordingCanvas none;
    DrawCellAnnotations(none, cell, Velt::CLeadID(LEAD_II, ""), kPpm, matrix, pps, ppc, *ecg, 0, 1000);
    EXPECT_TRUE(none.Lines.empty());
}

TEST(ReportPageTest, BuiltInPagesAndTheViewersLayout) {
    const CReportPage rest(RTS_ECG3x4_AND_ONELONG);
    EXPECT_EQ(rest.UpperECG.Rows.size(), 3u);
    EXPECT_EQ(rest.LowerECG.Rows.size(), 1u);
    EXPECT_EQ(rest.UpperCategoriesHP + rest.UpperECGHP + rest.LowerECGHP, 100);
    EXPECT_EQ(CReportPage::DefaultLabel(2), std::string("3 x 4 + long Lead"));
    EXPECT_EQ(CReportPage::DefaultLabel(12), std::string("Unknown"));
    const CReportPage superimposed(RTS_REPBEAT_SUPERIMPOSED);
    EXPECT_EQ(superimposed.UpperECG.XPaperSpeed, 100);
    EXPECT_EQ(superimposed.UpperECG.GridOptions.GridXThick, 50) << "the grid follows the speed";
    EXPECT_FALSE(superimposed.DrawData);

    CECGViewOptions view;
    view.bRhythmActive = true;
    view.ActiveViewOptions()->ViewStyle = VIEW_STYLE(-2);
    view.ActiveViewOptions()->LongLeads = {Velt::CLeadID(LEAD_V5, "")};
    const CReportPage shown(view);
    EXPECT_EQ(shown.Type, RTS_ECG3x4_AND_ONELONG);
    EXPECT_EQ(shown.UpperECGHP, 80);
    ASSERT_EQ(shown.LowerECG.Rows.size(), 1u);
    EXPECT_EQ(shown.LowerECG.Rows[0][0].Leads(), CReportBlock::LeadList{LEAD_V5});
    EXPECT_TRUE(shown.PrintCalPulse);

    // The free layout: one row per lead shown, from the first lead shown up to the leads per column.
    view.ActiveViewOptions()->ViewStyle = VS_STANDARD;
    view.ActiveViewOptions()->LeadsOrderSingleLine = {Velt::CLeadID(LEAD_I, ""), Velt::CLeadID(LEAD_II, ""),
                                                      Velt::CLeadID(LEAD_III, "")};
    view.ActiveViewOptions()->FirstLead = 1;
    view.ActiveViewOptions()->LeadPerColumn = 3;
    view.ActiveViewOptions()->SecondsPerLead = 10.0f;
    const CReportPage free(view);
    EXPECT_EQ(free.Type, RTS_ECG12x1);
    ASSERT_EQ(free.UpperECG.Rows.size(), 2u);
    EXPECT_EQ(free.UpperECG.Rows[0][0].Leads(), CReportBlock::LeadList{LEAD_II});
    EXPECT_FLOAT_EQ(free.UpperECG.Rows[1][0].SecEnd() - free.UpperECG.Rows[1][0].SecStart(), 10.0f);
    view.ActiveViewOptions()->FirstLead = 3;
    EXPECT_TRUE(CReportPage(view).UpperECG.Rows.empty());
}

} // namespace

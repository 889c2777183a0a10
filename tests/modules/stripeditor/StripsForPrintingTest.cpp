// Strips for the report: tables of spans and annotation sets against the strips they give (rows, blocks, layout,
// the 42-second warning), new lengths, the stored strips of the recording, and tables of strip lists against their
// report pages.

#include "modules/stripeditor/StripsForPrinting.h"

#include "model/AnnotationTypes.h"
#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;

namespace {

// Samples per second. The tables are written in seconds and multiplied by this, since the strips
// hold their start and end in samples.
constexpr double kRate = 200;

// A span, the strip expected from it and whether the user is warned. Equal start and end stand for
// a single point.
struct SpanCase {
    const char* name;
    double start, end; // seconds
    bool multiline;
    double stripStart, stripEnd; // seconds
    int rows, blocks, layout;
    bool warned;
};

// The frames made here send their warnings to a vector, so a test can count them. The callback
// refers to the fixture, so a frame must not be used after its test.
class StripsFixture : public ::testing::Test {
protected:
    // An hour at 200 Hz from 10:00:00.
    Velt::Testing::CTestRecording recording{200, 200 * 3600, 3};
    std::vector<std::string> warnings;
    SStripFrame Frame(bool multiline = false) {
        SStripFrame frame = MakeStripFrame(recording, multiline);
        frame.warn = [this](const std::string& text) { warnings.push_back(text); };
        return frame;
    }
};

} // namespace

// A strip's length is a multiple of 7 s, one row for each 7 s and one block for every two rows,
// rounded up. A span of 15 s therefore becomes 21 s with 3 rows and 2 blocks.
TEST_F(StripsFixture, SpansGiveRowsBlocksAndLayouts) {
    const double end = 3600 - 1.0 / kRate; // the last sample
    // The strip is centred on its span and then pushed back inside the recording: 100-103 has its
    // centre at 101.5 and gives 98-105, while the point at 1 s would begin at -2.5 and gives 0-7.
    // Beyond 14 s the layout is 2 whatever the multiline flag says; up to 14 s the flag selects
    // layout 0 and its absence layout 1.
    const SpanCase cases[] = {
        {"point 1 s after the start", 1, 1, false, 0, 7, 1, 1, 1, false},
        {"point in the middle", 100, 100, true, 96.5, 103.5, 1, 1, 0, false},
        {"3 s span centred", 100, 103, false, 98, 105, 1, 1, 1, false},
        {"10 s span", 100, 110, false, 98, 112, 2, 1, 1, false},
        {"15 s span is a miniature", 100, 115, true, 97, 118, 3, 2, 2, false},
        {"exactly 14 s stays printable", 100, 114, false, 100, 114, 2, 1, 1, false},
        {"50 s span is cut to 42 s from its start", 100, 150, false, 100, 142, 6, 3, 2, true},
        {"point at the end moves back", 3599.5, 3599.5, false, end - 7, end, 1, 1, 1, false},
        {"span at the end moves back", 3590, 3599, false, end - 14, end, 2, 1, 1, false},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector belongs to the fixture and would otherwise still hold the warning of an
        // earlier row.
        warnings.clear();
        CStripToPrint strip;
        ASSERT_TRUE(ComputeStripForSpan(c.start * kRate, c.end * kRate, strip, true, Frame(c.multiline)));
        EXPECT_NEAR(strip.m_dStart, c.stripStart * kRate, 1e-6);
        EXPECT_NEAR(strip.m_dEnd, c.stripEnd * kRate, 1e-6);
        // The length is in seconds, unlike the start and end.
        EXPECT_NEAR(strip.m_fLength, c.stripEnd - c.stripStart, 1e-4);
        EXPECT_EQ(strip.m_nRows, c.rows);
        EXPECT_EQ(strip.m_nBlocks, c.blocks);
        EXPECT_EQ(strip.m_nLayout, c.layout);
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    }
    EXPECT_EQ(TooLongStripMessage(50.0), "The selection of 50 s exceeds the maximum length of 42 s.\n"
                                         "42 s centered on the selected point will be selected.");
}

TEST_F(StripsFixture, StartTimeAndSameStripRule) {
    CStripToPrint strip;
    ASSERT_TRUE(ComputeStripForSpan(125 * kRate, 125 * kRate, strip, false, Frame()));
    EXPECT_EQ(strip.m_sStartTime, "15-Jan-2024 10:02:01"); // 121.5 s after the start
    CStripToPrint near = strip;
    // Start and end are in samples, so a shift of 0.4 at each end still counts as the same strip.
    // Moving the end by another 0.2 brings it to 0.6, which does not.
    near.m_dStart += 0.4;
    near.m_dEnd -= 0.4;
    EXPECT_TRUE(strip.IsSameStrip(near));
    near.m_dEnd -= 0.2;
    EXPECT_FALSE(strip.IsSameStrip(near));
    // Two undefined strips are the same, but an undefined one never equals this defined one.
    EXPECT_TRUE(CStripToPrint().IsSameStrip(CStripToPrint()));
    EXPECT_FALSE(CStripToPrint().IsSameStrip(strip));

    // A label is stored for the three report languages; an absent language reads empty and is added.
    strip.SetLabel("Chest pain");
    EXPECT_EQ(strip.LabelOf(kStripEnglish), "Chest pain");
    EXPECT_EQ(strip.LabelOf(kStripFrench), "Chest pain");
    EXPECT_EQ(strip.LabelOf(kStripItalian), "Chest pain");
    // The lookup changes the strip: asking for the unknown language 7 adds an empty entry, which
    // makes four labels out of three.
    EXPECT_EQ(strip.GetLabel(7), "");
    EXPECT_EQ(strip.m_Labels.size(), 4u);
}

TEST_F(StripsFixture, RecordingShorterThanAStripLeavesTheStripUnchanged) {
    // Five seconds, less than the 7 s of the shortest strip, so no position can fit.
    Velt::Testing::CTestRecording shortRecording(200, 200 * 5, 3);
    SStripFrame frame = MakeStripFrame(shortRecording, false);
    CStripToPrint strip;
    EXPECT_FALSE(ComputeStripForSpan(200, 200, strip, false, frame));
    EXPECT_FALSE(strip.IsDefined());
    // A layout of -1 goes with an undefined strip and shows that the failed call wrote nothing.
    EXPECT_EQ(strip.m_nLayout, -1);
    // Nothing undefined reaches the recording's stored strips.
    PublishStoredStrips(shortRecording, {strip});
    EXPECT_TRUE(shortRecording.GetStrips().empty());
}

// The strip covers the annotations together with the clicked point, if there is one. Beats at 100
// and 104 have their centre at 102 and give 98.5-105.5; with a click at 110 the span becomes
// 100-110 and the strip 98-112.
TEST_F(StripsFixture, StripAroundAnnotations) {
    auto beat = [](double seconds) {
        CECGAnnotation a{CAnnotationID(AT_BEAT_NORMAL)};
        a.SetStart(seconds * kRate);
        return a;
    };
    auto episode = [](ANNOTATION_TYPE type, double from, double to) {
        CECGAnnotation a{CAnnotationID(type)};
        a.SetStart(from * kRate);
        a.SetEnd(to * kRate);
        return a;
    };
    // The table holds pointers to these, so they have to stay alive until the loop is done.
    const CECGAnnotation b1 = beat(100), b2 = beat(104), pause = episode(AT_PAUSE, 200, 203),
                         af = episode(AT_AFIB, 1000, 1300);
    struct Case {
        const char* name;
        std::vector<const CECGAnnotation*> annotations;
        double central; // seconds, 0 for none
        double start, end;
        std::string label;
    };
    // An episode longer than 42 s is cut around the point but kept within its own bounds. A point
    // at 1290 would give 1269-1311, so the strip moves back to 1258-1300; with the point before
    // the episode it begins at 1000.
    const Case cases[] = {
        {"two beats", {&b1, &b2}, 0, 98.5, 105.5, ""},
        {"beats and the clicked point", {&b1, &b2}, 110, 98, 112, ""},
        {"one pause takes its label", {&pause}, 0, 198, 205, "Pause"},
        {"long episode around the point", {&af}, 1100, 1079, 1121, "Atrial Fibrillation"},
        {"long episode, point near its end", {&af}, 1290, 1258, 1300, "Atrial Fibrillation"},
        {"long episode, point before it", {&af}, 0, 1000, 1042, "Atrial Fibrillation"},
        {"nothing: the recording's first strip", {}, 0, 0, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStripToPrint strip;
        ASSERT_TRUE(ComputeStripForAnnotations(c.annotations, strip, false, c.central * kRate, Frame()));
        EXPECT_NEAR(strip.m_dStart / kRate, c.start, 1e-6);
        EXPECT_NEAR(strip.m_dEnd / kRate, c.end, 1e-6);
        EXPECT_EQ(strip.LabelOf(kStripEnglish), c.label);
    }
}

TEST_F(StripsFixture, ChangingTheLengthKeepsTheCentreInsideTheRecording) {
    CStripToPrint strip;
    ASSERT_TRUE(ComputeStripForSpan(0, 14 * kRate, strip, false, Frame()));
    ASSERT_EQ(strip.m_dStart, 0);
    // Asking for the length the strip already has reports no change.
    EXPECT_FALSE(ChangeStripLength(14, strip, Frame()));
    // Keeping the centre at 7 s would give -7 to 21 s, so the strip is moved to begin at 0 with
    // its full length.
    EXPECT_TRUE(ChangeStripLength(28, strip, Frame()));
    EXPECT_EQ(strip.m_dStart, 0);
    EXPECT_EQ(strip.m_dEnd, 28 * kRate);
    EXPECT_FLOAT_EQ(strip.m_fLength, 28);

    ASSERT_TRUE(ComputeStripForSpan(1000 * kRate, 1014 * kRate, strip, false, Frame()));
    EXPECT_TRUE(ChangeStripLength(7, strip, Frame()));
    // The centre stays at 1007 s: 3.5 s on either side gives 1003.5-1010.5. The start time is
    // written again as well, with the half second dropped.
    EXPECT_EQ(strip.m_dStart, 1003.5 * kRate);
    EXPECT_EQ(strip.m_sStartTime, "15-Jan-2024 10:16:43");

    ASSERT_TRUE(ComputeStripForSpan(3590 * kRate, 3599 * kRate, strip, false, Frame()));
    EXPECT_TRUE(ChangeStripLength(42, strip, Frame()));
    // The limit here is the full 3600 s, whereas ComputeStripForSpan ends its strips at the last
    // sample, 3599.995 s.
    EXPECT_EQ(strip.m_dEnd, 3600 * kRate);
    EXPECT_EQ(strip.m_dStart, 3558 * kRate);

    // In a recording shorter than the length the strip starts with the recording.
    Velt::Testing::CTestRecording shortRecording(200, 200 * 20, 3);
    const SStripFrame small = MakeStripFrame(shortRecording, false);
    ASSERT_TRUE(ComputeStripForSpan(200, 200, strip, false, small));
    EXPECT_TRUE(ChangeStripLength(42, strip, small));
    EXPECT_EQ(strip.m_dStart, 0);

    // Gives the strip relative to a window that begins at sample 100. The start may become
    // negative when the strip begins before the window; the length stays as it was.
    const CStripToPrint shown = StripInWindow(strip, 100, small);
    EXPECT_EQ(shown.m_dStart, -100);
    EXPECT_FLOAT_EQ(shown.m_fLength, strip.m_fLength);
}

TEST_F(StripsFixture, SelectedStripsRoundTripThroughTheRecording) {
    StripList strips(2);
    ASSERT_TRUE(ComputeStripForSpan(100 * kRate, 110 * kRate, strips[0], false, Frame()));
    ASSERT_TRUE(ComputeStripForSpan(500 * kRate, 500 * kRate, strips[1], false, Frame()));
    strips[0].SetLabel("Palpitations");
    // Differs from the other languages on purpose, to show below what the recording does not keep.
    strips[0].m_Labels[kStripFrench] = "Palpitations (fr)";
    PublishStoredStrips(recording, strips);
    ASSERT_EQ(recording.GetStrips().size(), 2u);
    EXPECT_EQ(recording.GetStrips()[0].GetMode(), AM_TIME_PERIOD);
    EXPECT_EQ(recording.GetStrips()[0].GetAnnotationID().GetLabel(), "Palpitations");
    // A strip without a label is stored with a single space instead of an empty text.
    EXPECT_EQ(recording.GetStrips()[1].GetAnnotationID().GetLabel(), " ");

    const StripList loaded = LoadStoredStrips(recording, Frame());
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0].IsSameStrip(strips[0]));
    EXPECT_EQ(loaded[0].m_nRows, 2);
    // The recording holds one label for each strip, so on loading every language gets that one and
    // the separate French text is gone. Rows are worked out again from the stored span.
    EXPECT_EQ(loaded[0].LabelOf(kStripFrench), "Palpitations");
    EXPECT_TRUE(loaded[1].IsSameStrip(strips[1]));
}

TEST(StripReportPlan, StripsArePackedInPageUnits) {
    // Only layout, rows and blocks are filled in, so the plan must follow from these and the
    // number of leads, without any times.
    auto strips = [](std::vector<std::tuple<int, int, int>> shapes) { // layout, rows, blocks
        StripList list;
        for (const auto& [layout, rows, blocks] : shapes) {
            CStripToPrint s;
            s.m_nLayout = layout;
            s.m_nRows = rows;
            s.m_nBlocks = blocks;
            list.push_back(s);
        }
        return list;
    };
    const StripList nineOneRow = strips(std::vector<std::tuple<int, int, int>>(9, {1, 1, 1}));
    EXPECT_EQ(PlanStripReportPages(nineOneRow, 3).size(), 1u);
    const StripReportPlan twelve = PlanStripReportPages(nineOneRow, 12);
    ASSERT_EQ(twelve.size(), 3u);
    // An entry is the strip's index followed by its row. With twelve leads three rows fill a page,
    // so nine strips need three pages.
    EXPECT_EQ(twelve[0], (StripReportPage{{0, 0}, {1, 0}, {2, 0}}));

    // Three-lead rows four to a page, twelve-lead rows after them in their units, miniatures last.
    const StripReportPlan mixed = PlanStripReportPages(strips({{0, 3, 2}, {1, 2, 1}, {0, 2, 1}, {2, 3, 2}}), 3);
    ASSERT_EQ(mixed.size(), 2u);
    // The strips are taken by layout and not in list order, so strip 2 comes before strip 1. A
    // strip may also be split: its second row opens the next page.
    EXPECT_EQ(mixed[0], (StripReportPage{{0, 0}, {0, 1}, {0, 2}, {2, 0}}));
    // A quarter page of three-lead row and two twelfths of twelve-lead rows fill 7 sixteenths: the miniature of
    // 2 blocks joins them.
    EXPECT_EQ(mixed[1], (StripReportPage{{2, 1}, {1, 0}, {1, 1}, {3, 0}}));

    // Miniatures of 3 blocks: a page holds four (with their tachograms).
    const StripReportPlan minis = PlanStripReportPages(strips(std::vector<std::tuple<int, int, int>>(5, {2, 6, 3})), 3);
    ASSERT_EQ(minis.size(), 2u);
    EXPECT_EQ(minis[0].size(), 4u);

    // Two leads: three-lead strips print two lines, six rows a page.
    EXPECT_EQ(PlanStripReportPages(strips({{0, 6, 3}, {0, 1, 1}}), 2).size(), 2u);
    // Undefined strips and empty lists give no pages; so many leads that a row fills a page give a page a row.
    EXPECT_TRUE(PlanStripReportPages(strips({{-1, 1, 1}}), 3).empty());
    EXPECT_TRUE(PlanStripReportPages({}, 3).empty());
    EXPECT_EQ(PlanStripReportPages(strips({{1, 2, 1}}), 40).size(), 2u);
}

// The ST report pages as drawn: the table page's title with its part, and the plot's bands and steps.

#include "modules/beatbybeat/STReportPages.h"

#include "platform/gdi/DC.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "tests/support/RecordingDC.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velt;
using namespace Velt::BeatByBeat;

namespace {

SSTPlotData PlotOf(int leads, std::vector<std::int32_t> times, std::vector<std::int16_t> values) {
    SSTPlotData data;
    data.start = boost::posix_time::time_from_string("2024-01-15 10:00:00");
    data.lengthMs = 600000;
    data.binSeconds = 30;
    for (int k = 0; k < leads; ++k) {
        data.leads.emplace_back(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + k), "");
        data.times.push_back(times);
        data.values.push_back(values);
    }
    return data;
}

} // namespace

TEST(STReportPages, TableTitlesCarryTheirPartInTheReportLanguage) {
    Platform::EnsureApplication();
    const auto captions = MakeSTTranslationTable();
    EXPECT_EQ(STTableTitle(0, 1, 9, captions), "Episodes of ST Displacement");
    EXPECT_EQ(STTableTitle(1, 2, 9, captions), "Episodes of ST Displacement - Part 2 of 2");
    EXPECT_EQ(STTableTitle(0, 3, 16, captions), "Slivellamenti del segmento ST - Parte 1 di 3");
    EXPECT_EQ(STTableTitle(2, 3, 12, captions), "Décalage du segment ST - Partie 3 de 3");

    std::vector<TextTable> pages{{{"Onset", "Duration", "Max(uV)", "Channel", "HR mean"},
                                  {"15-Jan-2024 10:04:00", "00:02:00", "201", "I", "60"}}};
    pages.push_back(pages.front());
    Testing::CRecordingDC dc(1000, 1400);
    DrawSTTablePage(&dc, Platform::CRect(0, 0, 1000, 1400), 5.0f, pages, 1, {}, 9, captions);
    EXPECT_FALSE(dc.LinesContaining("Part 2 of 2").empty());
    EXPECT_FALSE(dc.LinesContaining("201").empty());
}

TEST(STReportPages, SixLeadsFillTheUpperHalfOfThePlotAndGapsAreNotJoined) {
    Platform::EnsureApplication();
    const auto captions = MakeSTTranslationTable();
    // Families at 0, 30 and 90 s: the third follows a gap of one bin.
    Testing::CRecordingDC six(1200, 1400);
    DrawSTPlot(&six, Platform::CRect(0, 0, 1200, 1400), 5.0f, -600, 600, PlotOf(6, {0, 30000, 90000}, {0, 300, 300}), 9,
               captions);
    Testing::CRecordingDC twelve(1200, 1400);
    DrawSTPlot(&twelve, Platform::CRect(0, 0, 1200, 1400), 5.0f, -600, 600,
               PlotOf(12, {0, 30000, 90000}, {0, 300, 300}), 9, captions);
    EXPECT_FALSE(six.LinesContaining("ST segment amplitude (uV)").empty());
    // The lead names: six, then twelve bands, the sixth band of six at the height of the sixth of twelve.
    const auto names = [](const Testing::CRecordingDC& dc, const std::string& name) {
        for (const auto& text : dc.Texts())
            if (text.text == name)
                return text.y;
        return -1;
    };
    const std::string sixth = CLeadID(LeadSpecification::LEAD_AVF, "").GetLabel();
    const std::string seventh = CLeadID(LeadSpecification::LEAD_V1, "").GetLabel();
    const std::string last = CLeadID(LeadSpecification::LEAD_V6, "").GetLabel();
    ASSERT_GT(names(six, sixth), 0);
    EXPECT_EQ(names(six, seventh), -1);
    EXPECT_NEAR(names(six, sixth), names(twelve, sixth), 10);
    // Twelve bands fill the area: the last starts below its middle.
    ASSERT_GT(names(twelve, last), 0);
    EXPECT_GT(names(twelve, last) - names(twelve, "I"), 2 * (names(six, sixth) - names(six, "I")) * 9 / 10);

    // The steps of lead I, drawn first after the grid (whose lines span the plot): level lines one bin wide, a
    // rising line from 0 to 300 uV joining the first two families, none into the third.
    std::vector<std::size_t> steps;
    const auto& lines = six.Lines();
    for (std::size_t i = 0; i < lines.size() && steps.size() < 3; ++i)
        if (lines[i].dy() == 0 && lines[i].dx() > 20 && lines[i].dx() < 400)
            steps.push_back(i);
    ASSERT_EQ(steps.size(), 3u);
    const QLine first = lines[steps[0]], second = lines[steps[1]], third = lines[steps[2]];
    const int bin = second.x1() - first.x1();
    EXPECT_NEAR(first.dx(), bin, 1);
    EXPECT_NEAR(third.x1() - second.x1(), 2 * bin, 2);
    EXPECT_LT(second.y1(), first.y1());
    EXPECT_EQ(second.y1(), third.y1());
    // Between the first and the second step a vertical line rises; before the third there is none.
    const QLine joined = lines[steps[1] - 1];
    EXPECT_EQ(joined.x1(), second.x1());
    EXPECT_EQ(joined.dx(), 0);
    EXPECT_EQ(joined.y1(), first.y1());
    EXPECT_NE(lines[steps[2] - 1].dx(), 0);
}

TEST(STReportPages, PlotTitleStandsClearOfTheValueLabels) {
    Platform::EnsureApplication();
    const auto captions = MakeSTTranslationTable();
    const std::string title = "ST segment amplitude (uV)";
    for (const float scale : {4.0f, 5.0f, 8.0f}) {
        SCOPED_TRACE(scale);
        const int width = int(190 * scale), height = int(270 * scale);
        Testing::CRecordingDC dc(width, height);
        DrawSTPlot(&dc, Platform::CRect(0, 0, width, height), scale, -600, 600, PlotOf(3, {0, 30000}, {0, 300}), 9,
                   captions);
        const auto found = dc.TextsContaining(title);
        ASSERT_EQ(found.size(), 1u);
        const Testing::SRecordedText& caption = found[0];
        // A text's box from a cap height above its baseline to a quarter of its size below.
        const auto overlap = [](const Testing::SRecordedText& a, const Testing::SRecordedText& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y - a.pixelSize * 3 / 4 < b.y + b.pixelSize / 4 &&
                   b.y - b.pixelSize * 3 / 4 < a.y + a.pixelSize / 4;
        };
        for (const Testing::SRecordedText& text : dc.Texts()) {
            if (text.text == title)
                continue;
            EXPECT_FALSE(overlap(caption, text)) << "\"" << text.text << "\" at " << text.x << "," << text.y;
        }
        if (scale == 4.0f) {
            Platform::CImageDC image(width, height);
            DrawSTPlot(&image, Platform::CRect(0, 0, width, height), scale, -600, 600, PlotOf(3, {0, 30000}, {0, 300}),
                       9, captions);
            Platform::SaveSnapshot(image, "st-plot-page");
        }
    }
}

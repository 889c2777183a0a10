#include "graphics/report/ReportRect.h"

#include "platform/ui/Snapshot.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/RecordingDC.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class ReportRectTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

int CountNot(CImageDC& dc, const CRect& area, COLORREF colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += dc.GetPixel(x, y) != colour;
    return count;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line;
    return all;
}

TEST_F(ReportRectTest, TitleInterruptsTheFrameAndAnEmptyListDrawsNothingElse) {
    CImageDC dc(400, 200);
    std::vector<std::string> none;
    DrawReportRect(&dc, CRect(20, 40, 380, 180), "", &none, nullptr, false);
    // The rounded black frame, with a white gap two blanks wide at 20 + 360 x 2 / 21 on its top edge.
    EXPECT_EQ(dc.GetPixel(200, 179), kBlack);
    EXPECT_EQ(dc.GetPixel(20, 110), kBlack);
    const int gap = 20 + 360 * 2 / 21;
    EXPECT_EQ(dc.GetPixel(gap + 2, 40), kWhite);
    EXPECT_EQ(dc.GetPixel(gap - 3, 40), kBlack);
    EXPECT_EQ(CountNot(dc, CRect(30, 60, 370, 170), kWhite), 0) << "no lines";
}

TEST_F(ReportRectTest, LongLinesWrapAtBlanksAndHardWhereThereAreNone) {
    CImageDC dc(400, 400);
    CReportRectOptions options;
    options.FontHeight = 16;
    const std::string sentence = "The quick brown fox jumps over the lazy dog, again and again, until the page ends.";
    const std::string solid(60, 'W');
    std::vector<std::string> lines = {sentence, solid};
    DrawReportRect(&dc, CRect(10, 20, 210, 390), "Findings", &lines, &options, false);
    ASSERT_GT(lines.size(), 2u);
    std::string all = Joined(lines);
    // Nothing is lost but the blanks after a cut; every piece fits the wrap width.
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    std::string expected = sentence + solid;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_GT(CountNot(dc, CRect(20, 40, 200, 380), kWhite), 200);
    SaveSnapshot(dc, "report-rect-wrapped");

    // Long words, and boxes of every width from 150 to 250: whatever word the cut falls in, the pieces end within
    // the wrap width (20 left of the frame), and no word runs up to or over the frame's right edge.
    const std::string words = "Ventricular bigeminy alternating throughout recording, occasionally interrupted "
                              "without symptoms reported.";
    for (int width = 150; width <= 250; width += 3) {
        CImageDC box(300, 400);
        std::vector<std::string> review = {words};
        DrawReportRect(&box, CRect(10, 20, 10 + width, 390), "Review", &review, &options, false);
        EXPECT_EQ(CountNot(box, CRect(width - 8, 60, width + 8, 350), kWhite), 0)
            << "text beyond the wrap width of a box " << width << " wide";
    }
}

TEST_F(ReportRectTest, TextTallerThanTheBoxEndsWithDotsInsideIt) {
    // A review box of a page at 300 dpi (a 4 mm font), holding a comment of one, eight or forty sentences: the
    // longest does not fit even in the smallest font.
    const std::string sentence = "Sinus rhythm with isolated ventricular beats and one pause during the night. ";
    const CRect frame(100, 100, 2300, 520);
    for (const int sentences : {1, 8, 40}) {
        SCOPED_TRACE(sentences);
        std::string comment;
        for (int i = 0; i < sentences; ++i)
            comment += sentence;
        CReportRectOptions options;
        options.FontHeight = 47;
        std::vector<std::string> lines = {comment, " ", "Date of Analysis ______\tReviewer: ______"};
        Velt::Testing::CRecordingDC dc(2400, 700);
        DrawReportRect(&dc, frame, "Review", &lines, &options, false);
        int lowest = 0;
        bool dots = false;
        std::size_t written = 0;
        for (const Velt::Testing::SRecordedText& text : dc.Texts())
            if (text.y > frame.top + 20) {
                lowest = std::max(lowest, text.y);
                dots = dots || text.text.ends_with("...");
                ++written;
            }
        EXPECT_LT(lowest, frame.bottom - 10) << "text below the box";
        // What fits is written whole, the signature line included; what cannot fit ends with dots.
        const bool fits = sentences < 40;
        EXPECT_EQ(dots, !fits);
        if (fits) {
            EXPECT_EQ(written, lines.size() + 1) << "every line (the signature line in two columns) is written";
        }
    }
}

TEST_F(ReportRectTest, TabLinesKeepTheValueBesideTheLabelsFirstLine) {
    CImageDC dc(300, 300);
    CReportRectOptions options;
    options.FontHeight = 16;
    std::vector<std::string> lines = {"A rather long label that wraps\t42 bpm"};
    DrawReportRect(&dc, CRect(10, 20, 210, 290), "Rate", &lines, &options, false);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("\t42 bpm"), std::string::npos);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find('\t'), std::string::npos);
    // A list in a font above 80 units is left as it is.
    options.FontHeight = 90;
    std::vector<std::string> big = {"short", "lines"};
    CImageDC large(1200, 800);
    DrawReportRect(&large, CRect(10, 60, 1190, 790), "Big", &big, &options, true);
    EXPECT_EQ(big, (std::vector<std::string>{"short", "lines"}));
}

TEST_F(ReportRectTest, TableDrawsNothingForMalformedInput) {
    const std::vector<std::vector<std::string>> ragged = {{"a", "b"}, {"c"}};
    const std::vector<std::vector<std::string>> good = {{"a", "b"}, {"c", "d"}};
    struct Case {
        const char* name;
        CRect rect;
        std::vector<std::vector<std::string>> rows;
    };
    for (const Case& c : {Case{"ragged", CRect(0, 0, 300, 200), ragged}, Case{"no rows", CRect(0, 0, 300, 200), {}},
                          Case{"empty rectangle", CRect(10, 10, 10, 200), good}}) {
        CImageDC dc(300, 200);
        DrawTable(&dc, c.rect, 4.0f, c.rows, "Title", nullptr);
        EXPECT_EQ(CountNot(dc, CRect(0, 0, 300, 200), kWhite), 0) << c.name;
    }
}

TEST_F(ReportRectTest, TextThatCannotFitStillEnds) {
    // Boxes and tables far too small for their text, in fonts far too large: every fitting loop ends at its
    // smallest font or narrowest piece, and nothing is drawn outside the image.
    const std::string unbroken(120, 'W');
    for (int height : {-120, 1}) {
        CReportRectOptions options;
        options.FontHeight = height;
        options.bFormattedText = height == 1;
        for (const CRect frame : {CRect(10, 10, 11, 200), CRect(10, 10, 390, 11)}) {
            CImageDC dc(400, 300);
            std::vector<std::string> lines = {unbroken, "a\t" + unbroken, "<b>" + unbroken + "</b>"};
            DrawReportRect(&dc, frame, "Title", &lines, &options, true);
            EXPECT_FALSE(lines.empty()) << height;
        }
    }
    // Tables (here also with a title wider than the page at any size) likewise.
    CTableOptions table;
    table.TitleFontSize = 30;
    table.CellFontSize = 30;
    table.HeaderFontSize = 30;
    for (const CRect rect : {CRect(0, 0, 300, 2), CRect(0, 0, 2, 300)}) {
        CImageDC dc(300, 300);
        DrawTable(&dc, rect, 4.0f, {{"Header one", "Two"}, {unbroken, "x"}, {"y", unbroken}}, unbroken, &table);
    }
}

TEST_F(ReportRectTest, TableHeaderBreaksAtBlanksAndRowsAlternate) {
    CImageDC dc(500, 300);
    CTableOptions options;
    options.bAlternateRows = true;
    const std::vector<std::vector<std::string>> rows = {
        {"Heart rate", "Beats"}, {"Minimum", "48"}, {"Maximum", "131"}, {"Mean", "72"}};
    DrawTable(&dc, CRect(10, 10, 490, 290), 4.0f, rows, "", &options);
    SaveSnapshot(dc, "report-table");
    // The header row is two lines high; the first data row (index 1) has the alternate background.
    int y = 11;
    while (y < 290 && dc.GetPixel(12, y) != kBlack)
        ++y;
    const int headerBottom = y;
    EXPECT_GT(headerBottom - 10, 2 * 12) << "two header lines";
    EXPECT_EQ(dc.GetPixel(13, headerBottom + 3), options.AlternateRowColor);
    // The header's first column is at least as wide as its longer word plus the margins.
    int x = 11;
    while (x < 490 && dc.GetPixel(x, 12) != kBlack)
        ++x;
    EXPECT_GT(x - 10, 2 * 4);

    CImageDC headerOnly(500, 300);
    DrawTable(&headerOnly, CRect(10, 10, 490, 290), 4.0f, {{"Only", "Header"}}, "", &options);
    EXPECT_GT(CountNot(headerOnly, CRect(10, 10, 490, 60), kWhite), 0);
    EXPECT_EQ(CountNot(headerOnly, CRect(10, 120, 490, 290), kWhite), 0);
}

} // namespace

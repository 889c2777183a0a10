/*
 * Tests the layout and drawing of Holter report pages. The page tests build a page, print it onto
 * a drawing surface and ask the layout function, with the same size and paper, for the rectangles
 * to measure against. Two surfaces are used: one keeps an image, whose pixels show frames, margins
 * and plots, and one records texts with their position and size. Most page tests take their data
 * from a synthetic recording made by the shared fixture. The last test sets two ways of scaling a
 * picture into a slot against each other, pixel by pixel.
 */
#include "graphics/holterreport/HolterPageRendering.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/holterreport/SyntheticReportRecording.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/RecordingDC.h"
#include "vcore/ui/DrawBmp.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <vector>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::Testing;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(230, 20, 20);

// Googletest builds a new fixture for each test, so a test may use the recording freely without
// affecting the next one.
class HolterPageRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt needs a GUI application object before fonts and text can be
        // drawn.
        EnsureGuiApplication();
        m_Recording = MakeReportRecording(MakeReportPlan());
    }
    // Owned by the fixture and lent to the print calls as a raw pointer, so it outlives every page
    // printed in a test.
    std::unique_ptr<CBeatsOnlyRecording> m_Recording;
};

// Pixels of another colour in the area (clipped to the image), read straight from the image's rows.
int CountNot(CImageDC& dc, const CRect& area, COLORREF colour) {
    // The fixed 32-bit format makes it valid to read each row as an array of QRgb below.
    const QImage image = dc.Picture().convertToFormat(QImage::Format_RGB32);
    // COLORREF keeps red in its lowest byte and QRgb keeps it in the third, so the channels are
    // repacked: kRed is 0x1414E6 as COLORREF and 0xE61414 here. The mask drops the alpha byte, as
    // the comparison below does too.
    const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) & 0xFFFFFF;
    int count = 0;
    // The right and bottom edges are exclusive. An empty rectangle, or one wholly outside the
    // image, gives 0, so a check for "nothing drawn" passes on it without looking at a pixel.
    for (int y = std::max<int>(0, area.top); y < std::min<int>(image.height(), area.bottom); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max<int>(0, area.left); x < std::min<int>(image.width(), area.right); ++x)
            count += (row[x] & 0xFFFFFF) != wanted;
    }
    return count;
}

// Where the first pixel of another colour lies, for the failure message.
std::string FirstNot(CImageDC& dc, const CRect& area, COLORREF colour) {
    // Scans row by row, so the answer is the topmost differing pixel, and the leftmost within its
    // row. The area is not clipped here, unlike in CountNot. Googletest evaluates a streamed
    // message only when its check fails, so this slow pixel-by-pixel scan costs nothing in a
    // passing run.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (dc.GetPixel(x, y) != colour)
                return std::to_string(x) + "," + std::to_string(y);
    return "none";
}

// The area must lie inside the image: CountNot skips what is outside, so those pixels would be
// counted here as having the colour.
int Count(CImageDC& dc, const CRect& area, COLORREF colour) {
    return area.Width() * area.Height() - CountNot(dc, area, colour);
}

// One plain colour survives any scaling, so a test can check a single pixel of the slot the bitmap
// was stretched into.
std::unique_ptr<CBitmap> SolidBitmap(COLORREF colour) {
    auto bitmap = std::make_unique<CBitmap>();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    bitmap->Attach(image);
    return bitmap;
}

TEST_F(HolterPageRenderingTest, BandsFollowTheMillimetresOfThePage) {
    const CSize a4 = CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 300);
    CHolterReportPage page(kReportEnglish, HRT_SUMMARY_RR);
    const CHolterPageLayout layout = LayOutHolterPage(page, a4, CHolterReportPage::A4);
    // The scale is in pixels per millimetre, and lengths are cut to whole pixels: 5 mm is 59.3 and
    // gives 59, 10 mm is 118.6 and gives 118, 3 mm is 35.6 and gives 35. These are the numbers
    // expected below.
    EXPECT_NEAR(layout.Scale, 11.857, 0.001);
    EXPECT_EQ(layout.Header.top, 59);
    EXPECT_EQ(layout.Header.Height(), 118);
    EXPECT_EQ(layout.Footer.bottom, 3510 - 59);
    EXPECT_EQ(layout.Footer.Height(), 59);
    const int c = layout.Content.Height();
    // An ASSERT, since the following lines index both rows.
    ASSERT_EQ(layout.Rows.size(), 2u);
    EXPECT_EQ(layout.Rows[0].top, layout.Header.bottom + 35);
    // Row and plot heights are percentages of the content height. The product is formed before the
    // division, in integers, so the expected value is rounded down just once.
    EXPECT_EQ(layout.Rows[0].Height(), c * 15 / 100);
    EXPECT_EQ(layout.Rows[1].Height(), c * 10 / 100);
    EXPECT_EQ(layout.Slot1.top, layout.Rows[1].bottom);
    EXPECT_EQ(layout.Slot1.Height(), c * 15 / 100);
    EXPECT_EQ(layout.Slot2.top, layout.Slot1.bottom + 59);
    EXPECT_EQ(layout.Slot2.Height(), c * 30 / 100);

    // A later row that would pass the content is cut 3 mm before its end; the slotAreas are not.
    page.SetCategoryHeight(2, 100);
    // The first row keeps its 15 percent, so with 100 more for the second the rows ask for 115
    // percent of the content and the second has to be cut.
    page.SetPlot(HP_RHYTHMS, 1, 50);
    const CHolterPageLayout cut = LayOutHolterPage(page, a4, CHolterReportPage::A4);
    EXPECT_EQ(cut.Rows[1].bottom, cut.Rows[0].top + c - 35);
    // The slot keeps its full half of the content although it starts just below the cut row, near
    // the content's end. That is why it runs past the top of the footer in the next check.
    EXPECT_EQ(cut.Slot1.Height(), c / 2);
    EXPECT_GT(cut.Slot1.bottom, cut.Footer.top);
}

// Adds only the parameter interface, because the fixture already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class HolterPagePaperTest : public HolterPageRenderingTest, public ::testing::WithParamInterface<int> {};

// Every page kind on A4 and on Letter: the frame lines, the boxes and the plots lie inside their bands, nothing is
// drawn in the margins, and the texts are those of the page.
TEST_P(HolterPagePaperTest, EveryPageKindDrawsInsideItsBands) {
    // The pages get raw pointers to these bitmaps, so both are created outside the loop and live
    // until the last page is printed.
    const auto red = SolidBitmap(kRed);
    const auto blue = SolidBitmap(RGB(20, 20, 230));
    struct SKind {
        const char* name;
        HOLTER_REPORT_TYPES type;
    };
    const SKind kinds[] = {{"summary-rr", HRT_SUMMARY_RR},
                           {"summary", HRT_SUMMARY},
                           {"summary-rhythms-rr", HRT_SUMMARY_RHYTHMS_RR},
                           {"summary-rhythms", HRT_SUMMARY_RHYTHMS},
                           {"bitmap", HRT_BITMAP},
                           {"two-bitmaps", HRT_TWO_BITMAPS},
                           {"empty", HRT_EMPTY}};
    const std::pair<const char*, CSize> papers[] = {{"a4", CHolterReportPage::A4},
                                                    {"letter", CHolterReportPage::Letter}};
    // The parameter is an index into the papers, so a further paper also needs its index in the
    // list of values at the instantiation.
    const auto& [paperName, paper] = papers[GetParam()];
    for (const SKind& kind : kinds) {
        SCOPED_TRACE(std::string(paperName) + " " + kind.name);
        // Bitmap pages are built from the bitmaps themselves, with a null second one for the
        // single kind; the other kinds are built from their type.
        CHolterReportPage page = kind.type == HRT_BITMAP ? CHolterReportPage(kReportEnglish, red.get(), nullptr)
                                 : kind.type == HRT_TWO_BITMAPS
                                     ? CHolterReportPage(kReportEnglish, red.get(), blue.get())
                                     : CHolterReportPage(kReportEnglish, kind.type);
        page.HeaderTextLeft = "Holter Clinic";
        if (!page.Rows.empty()) {
            // Room for the analysis lines, as the report module gives them, with the plots fitted below.
            page.SetCategoryHeight(2, 22);
            // The sum is taken before the first SetPlot, which changes Plot1Height; both plots
            // must be scaled by the same total. The 37 is the first row's 15 percent plus the 22
            // just set. The RR summary has plots of 15 and 30, so 37 + 45 = 82 stays within 86 and
            // nothing changes. Plots of 15 and 45 would reach 97 and shrink to 12 and 36. With no
            // plots the condition is false, so there is no division by zero.
            const int plots = page.Plot1Height + page.Plot2Height;
            if (37 + plots > 86) {
                page.SetPlot(page.Plot1, 1, page.Plot1Height * (86 - 37) / plots);
                page.SetPlot(page.Plot2, 2, page.Plot2Height * (86 - 37) / plots);
            }
        }
        CHolterReportPlotOptions options;
        // Appears in the RR plot's caption, which is checked below as "RR window = 1 minute(s)".
        options.RRWindow = 1;
        const CSize size = CHolterReportPage::GetPixelSize(paper, 100);
        // The surface starts grey, so white found later must have been painted by the page itself.
        CImageDC dc(size.cx, size.cy, RGB(90, 90, 90));
        PrintPageOfHolterReport(&dc, size, paper, m_Recording.get(), page, options, 2, 5);
        const CHolterPageLayout layout = LayOutHolterPage(page, size, paper);

        // The sheet is white and the margins stay empty.
        EXPECT_EQ(CountNot(dc, CRect(0, 0, size.cx, layout.Header.top), kWhite), 0);
        // (The footer line's 2-unit pen may reach one unit past the inner area.)
        EXPECT_EQ(CountNot(dc, CRect(0, 0, layout.Header.left - 1, size.cy), kWhite), 0)
            << FirstNot(dc, CRect(0, 0, layout.Header.left - 1, size.cy), kWhite);
        EXPECT_EQ(CountNot(dc, CRect(layout.Header.right + 2, 0, size.cx, size.cy), kWhite), 0)
            << FirstNot(dc, CRect(layout.Header.right + 2, 0, size.cx, size.cy), kWhite);
        // Two bitmaps of half the content each and the gap between them reach into the footer band, which is
        // drawn over them.
        if (page.Plot2 != HP_NONE && kind.type != HRT_TWO_BITMAPS) {
            EXPECT_LE(layout.Slot2.bottom, layout.Footer.top);
        }
        EXPECT_EQ(CountNot(dc, CRect(0, layout.Footer.bottom + 1, size.cx, size.cy), kWhite), 0);
        // Header and footer lines.
        const int middle = size.cx / 2;
        // Bottom edges are exclusive, so the header's last pixel row is bottom - 1, while the
        // footer's first row is its top.
        EXPECT_EQ(dc.GetPixel(middle, layout.Header.bottom - 1), kBlack);
        EXPECT_EQ(dc.GetPixel(middle, layout.Footer.top), kBlack);
        // Boxes inside their rows.
        // Each row's first box has its frame on the row's left edge, the last one on its right edge.
        for (const CRect& row : layout.Rows) {
            EXPECT_EQ(dc.GetPixel(row.left, row.CenterPoint().y), kBlack);
            // The strip is three pixels wide, so the frame may fall on any of its columns: one
            // unbroken vertical line already gives about row.Height() black pixels, twice what is
            // asked.
            EXPECT_GT(Count(dc, CRect(row.right - 3, row.top, row.right, row.bottom), kBlack), row.Height() / 2);
        }
        // Plot slots: bitmaps fill theirs, plots draw inside and leave the gap between the slots empty.
        const CRect slotAreas[] = {layout.Slot1, layout.Slot2};
        const HOLTER_PLOTS plots[] = {page.Plot1, page.Plot2};
        for (int i = 0; i < 2; ++i) {
            if (plots[i] == HP_BITMAP) {
                // The bitmaps must keep their order: red was passed first and belongs in the first
                // slot, blue in the second.
                EXPECT_EQ(dc.GetPixel(slotAreas[i].CenterPoint()), i == 0 ? kRed : RGB(20, 20, 230));
            } else if (plots[i] == HP_RR_AVERAGE) {
                EXPECT_GT(Count(dc, slotAreas[i], RGB(120, 120, 120)), 5) << "deviation bands";
                EXPECT_GT(Count(dc, slotAreas[i], kBlack), 100);
            } else if (plots[i] == HP_RHYTHMS) {
                EXPECT_GT(Count(dc, slotAreas[i], RGB(240, 240, 240)), 100) << "alternate rows";
                EXPECT_GT(Count(dc, slotAreas[i], kBlack), 100);
            } else if (slotAreas[i].Height() > 0) {
                // A slot that has a height but none of the plots above must stay blank.
                EXPECT_EQ(CountNot(dc, slotAreas[i], kWhite), 0);
            }
        }
        if (page.Plot1 != HP_BITMAP && page.Plot1Height > 0) {
            // The rhythm plot's time labels may hang below its slot, by 3.75 mm at most.
            const CRect gap(layout.Slot1.left, layout.Slot1.bottom + static_cast<int>(4 * layout.Scale),
                            layout.Slot1.right, layout.Slot2.top - 1);
            EXPECT_EQ(CountNot(dc, gap, kWhite), 0);
        }
        SaveSnapshot(dc, std::string("holter-page-") + kind.name + "-" + paperName);

        // The page is printed a second time, with the same arguments, to get its texts; the image
        // surface above only yields pixels.
        CRecordingDC texts(size.cx, size.cy);
        PrintPageOfHolterReport(&texts, size, paper, m_Recording.get(), page, options, 2, 5);
        const auto counter = texts.TextsContaining("Page 2 of 5");
        // Guards the index below. A failed ASSERT leaves the whole test, so the remaining page
        // kinds are not run either.
        ASSERT_EQ(counter.size(), 1u);
        EXPECT_GT(counter[0].y, layout.Footer.top);
        ASSERT_EQ(texts.TextsContaining("Printed on ").size(), 1u);
        const auto title = texts.TextsContaining("Continuous ECG Report");
        ASSERT_EQ(title.size(), 1u);
        EXPECT_LE(title[0].y, layout.Header.bottom);
        EXPECT_GE(title[0].x, layout.Header.left + layout.Header.Width() / 2) << "right half: a left text is set";
        EXPECT_TRUE(title[0].bold);
        EXPECT_EQ(texts.TextsContaining("Holter Clinic").size(), 1u);
        const bool summary = !page.Rows.empty();
        EXPECT_EQ(texts.TextsContaining("Subject Data").size(), summary ? 1u : 0u);
        // These figures come from the recording built in SetUp and change with its plan.
        EXPECT_EQ(texts.LinesContaining("Total QRS: 294").size(), summary ? 1u : 0u);
        EXPECT_EQ(texts.LinesContaining("Atrial Fibrillation: 2, total duration: 00:00:51").size(), summary ? 1u : 0u);
        // Either slot may hold the plot, so both are asked.
        const bool rr = page.Plot1 == HP_RR_AVERAGE || page.Plot2 == HP_RR_AVERAGE;
        EXPECT_EQ(
            texts.TextsContaining("RR Average with extrema and Standard Deviation. (RR window = 1 minute(s))").size(),
            rr ? 1u : 0u);
        const bool rhythms = page.Plot1 == HP_RHYTHMS || page.Plot2 == HP_RHYTHMS;
        EXPECT_EQ(texts.TextsContaining("Time-Rhythm Plot").size(), rhythms ? 1u : 0u);
        EXPECT_EQ(texts.TextsContaining("AVB (3)").size(), rhythms ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(A4AndLetter, HolterPagePaperTest, ::testing::Values(0, 1));

TEST_F(HolterPageRenderingTest, HeaderShrinksItsTitleAndShowsBitmapsInstead) {
    const CSize size = CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 100);
    CHolterReportPage page(kReportEnglish, HRT_EMPTY);
    // Sixty wide letters across a 210 mm page leave 3.5 mm for each, so the title cannot keep a 7
    // mm letter size.
    page.Title = std::string(60, 'W');
    CRecordingDC texts(size.cx, size.cy);
    PrintPageOfHolterReport(&texts, size, CHolterReportPage::A4, m_Recording.get(), page, {}, 1, 1);
    const auto title = texts.TextsContaining("WWWW");
    ASSERT_EQ(title.size(), 1u);
    const CHolterPageLayout layout = LayOutHolterPage(page, size, CHolterReportPage::A4);
    EXPECT_GE(title[0].x, layout.Header.left) << "shrunk until it fits the header";
    EXPECT_LT(title[0].pixelSize, static_cast<int>(7 * layout.Scale));

    // A header bitmap stands in for the texts; the logo sits at the left.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "holter-header-test.png";
    // PNG is lossless, so the exact red can be compared after loading. The page gets only the
    // file's name, so the file must exist until the page has been printed.
    SolidBitmap(kRed)->Image().save(QString::fromStdString(file.string()));
    page.BitmapHeader = true;
    page.BitmapHeaderFileName = file.string();
    CImageDC dc(size.cx, size.cy);
    PrintPageOfHolterReport(&dc, size, CHolterReportPage::A4, m_Recording.get(), page, {}, 1, 1);
    // The layout from before the bitmap was set still serves, as the header band is expected in
    // the same place. Being an EXPECT, a failure here still lets the file be removed.
    EXPECT_EQ(dc.GetPixel(layout.Header.CenterPoint()), kRed);
    std::filesystem::remove(file);

    page.BitmapHeader = false;
    page.ShowLogo = true;
    CImageDC logo(size.cx, size.cy);
    PrintPageOfHolterReport(&logo, size, CHolterReportPage::A4, m_Recording.get(), page, {}, 1, 1);
    // The corner square has 20 * 20 = 400 pixels, so more than three quarters of it must be
    // covered.
    EXPECT_GT(CountNot(logo,
                       CRect(layout.Header.left, layout.Header.top, layout.Header.left + 20, layout.Header.top + 20),
                       kWhite),
              300);
}

TEST(HolterFooterTextTest, DateTimeIsWrittenInWords) {
    CHolterReportPage page;
    // The time is passed in, so the expected text does not depend on the clock.
    const boost::posix_time::ptime now(boost::gregorian::date(2026, 12, 18), boost::posix_time::hours(9));
    // The trailing space belongs to the result for a default page. With both footer texts set, as
    // below, the space stands between them and none is left at the end.
    EXPECT_EQ(HolterFooterText(page, now), "Printed on Friday, December 18, 2026 09:00:00 ");
    page.FooterText = "Site A";
    // The placeholder is replaced by the whole phrase, "Printed on" included, and also works in
    // the second text.
    page.FooterText2 = "%DATE-TIME%";
    EXPECT_EQ(HolterFooterText(page, now), "Site A Printed on Friday, December 18, 2026 09:00:00");
}

// The captions reach the page as their own letters in every language: nothing is decoded twice or replaced.
TEST_F(HolterPageRenderingTest, AccentedCaptionsArriveIntactInEveryLanguage) {
    const CHolterReportTranslationTable table;
    const CSize size = CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 100);
    for (const unsigned short language : {kReportEnglish, kReportItalian, kReportFrench}) {
        SCOPED_TRACE(language);
        CHolterReportPage page(language, HRT_SUMMARY_RHYTHMS_RR);
        CRecordingDC texts(size.cx, size.cy);
        PrintPageOfHolterReport(&texts, size, CHolterReportPage::A4, m_Recording.get(), page, {}, 1, 1);
        // Without this, a page that drew no text would pass the loop below unchecked.
        ASSERT_FALSE(texts.Texts().empty());
        for (const SRecordedText& text : texts.Texts()) {
            const QString decoded = QString::fromStdString(text.text);
            // Qt puts U+FFFD in place of bytes that are not valid UTF-8, so this finds captions
            // passed on in a single-byte encoding.
            EXPECT_FALSE(decoded.contains(QChar(0xFFFD))) << text.text;
            // UTF-8 text read as Latin-1 and encoded again turns the bytes C3 A9 of an e with
            // acute accent into two characters, U+00C3 and U+00A9. The lead bytes C2 and C3 cover
            // U+0080 to U+00FF, hence the two checks. A caption that really contains a capital A
            // with circumflex or tilde would fail here too.
            EXPECT_FALSE(decoded.contains(QChar(0xC3)) || decoded.contains(QChar(0xC2))) << "mojibake: " << text.text;
        }
        for (const unsigned id : {0u, 4u, 40u})
            EXPECT_FALSE(texts.TextsContaining(table.GetString(language, id)).empty()) << table.GetString(language, id);
    }
    CHolterReportPage french(kReportFrench, HRT_SUMMARY);
    CRecordingDC texts(size.cx, size.cy);
    PrintPageOfHolterReport(&texts, size, CHolterReportPage::A4, m_Recording.get(), french, {}, 1, 1);
    // The literal is split because a hex escape takes in every hex digit after it: the "e" of "es"
    // would otherwise become part of \xa9. The "d" of "dications" below needs the same split.
    EXPECT_EQ(texts
                  .TextsContaining("Donn\xc3\xa9"
                                   "es de l'Analyse")
                  .size(),
              1u);
    EXPECT_EQ(texts
                  .TextsContaining("M\xc3\xa9"
                                   "dications")
                  .size(),
              0u)
        << "no treatment box on this page";
}

} // namespace

// A picture put into a page's slot pixel by pixel, as the page's PDF puts it, gives the pixels of the page drawing
// it: shrunk (a full-disclosure or episode picture on a page), drawn at its size (another module's page), enlarged,
// and a slot reaching past the page's edges.
TEST(HolterSlotPixelsTest, APicturePutInItsSlotIsThePictureTheSlotShows) {
    // This test has no fixture, so it has to start the GUI application itself.
    EnsureGuiApplication();
    struct SCase {
        const char* name;
        CSize page, picture;
        CRect slot;
    };
    // The first two slots measure 2360 by 3094, exactly the second picture's size. The third
    // enlarges 97 by 131 to 574 by 737. The last slot is 330 by 412 and starts at -20, -7, so the
    // 300 by 400 page shows only its columns 20 to 319 and rows 7 to 406.
    const SCase cases[] = {
        {"shrunk into a page's slot", CSize(2478, 3507), CSize(2478, 3507), CRect(59, 236, 2419, 3330)},
        {"at its size", CSize(2478, 3507), CSize(2360, 3094), CRect(59, 236, 2419, 3330)},
        {"enlarged", CSize(600, 800), CSize(97, 131), CRect(13, 40, 587, 777)},
        {"past the page's edges", CSize(300, 400), CSize(350, 420), CRect(-20, -7, 310, 405)}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.picture.cx, c.picture.cy, QImage::Format_RGB32);
        for (int y = 0; y < c.picture.cy; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // Neighbouring pixels differ, so taking a wrong source row or column shows up: one
            // step in x moves red by 7, one step in y moves green by 3, both wrapping at 256.
            // Pixel (40, 10) is red 34, green 30, blue 34.
            for (int x = 0; x < c.picture.cx; ++x)
                row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
        }
        CBitmap bitmap;
        bitmap.Attach(picture);
        CImageDC drawn(c.page.cx, c.page.cy);
        // DrawDIB takes the address of a copy, so SlotPixelsOf below gets the case's own
        // rectangle.
        CRect slot = c.slot;
        Velt::Core::DrawDIB(&drawn, &bitmap, &slot);
        drawn.DeleteDC();
        const SSlotPixels pixels = SlotPixelsOf(c.picture, c.slot, c.page);
        // Summed over the whole page, so a mismatch gives one failure with its extent instead of
        // one per pixel.
        int differing = 0;
        std::vector<QRgb> row(static_cast<std::size_t>(c.page.cx));
        for (int y = 0; y < c.page.cy; ++y) {
            // The buffer serves every page row, so it is reset to the white of an undrawn page;
            // otherwise pixels of the row before would remain outside the slot.
            std::fill(row.begin(), row.end(), qRgb(255, 255, 255));
            // A negative source row means the slot does not reach this page row, which then stays
            // white. In the enlarged case these are rows 0 to 39 and 777 to 799. Otherwise a
            // single source row supplies the whole page row, so rows are picked, not blended.
            if (pixels.SourceRow(y) >= 0)
                pixels.ComposeRow(reinterpret_cast<const QRgb*>(picture.constScanLine(pixels.SourceRow(y))), y,
                                  row.data(), c.page.cx);
            const auto* expected = reinterpret_cast<const QRgb*>(drawn.Picture().constScanLine(y));
            for (int x = 0; x < c.page.cx; ++x)
                differing += (row[std::size_t(x)] & 0xFFFFFFu) != (expected[x] & 0xFFFFFFu);
        }
        EXPECT_EQ(differing, 0);
    }
}

/*
 * Draws a two-page ECG report made from a synthetic recording and compares the result with
 * positions and texts worked out separately in the tests. The fixture's sample options both
 * generate the recording and predict its trace heights, so picture and expectation share one
 * source. Page images are probed pixel by pixel in a memory DC, while PDFs, written directly or
 * through a Qt printer, are read back with the poppler command line tools when these are
 * installed. Other tests pin the error texts, check which files remain after a failure, and check
 * how page and date tokens expand.
 */
#include "graphics/ecgreport/PageFrame.h"
#include "graphics/ecgreport/ReportPrinting.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/SyntheticECG.h"
#include "tests/support/TempFolder.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace Velt::Graphics;
using namespace Velt::Platform;
using Velt::TestSupport::CTempFolder;
using Velt::TestSupport::MakeSyntheticECG;
using Velt::TestSupport::SSyntheticECGOptions;
using Velt::TestSupport::SyntheticLeadHeight;
using Velt::TestSupport::SyntheticSample;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(220, 110, 110);

// The output of a command line of the test's own making, or nullopt when the tool is not installed.
std::optional<std::string> ToolOutput(const std::string& tool, const std::string& arguments) {
    // The shell lookup comes first because popen starts a shell even for a missing tool, and its
    // "not found" text would pass for output.
    if (std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) != 0)
        return std::nullopt;
    std::string output;
    // Standard error is merged in, so a tool's complaint shows up in the failing test's message.
    // The exit status is dropped when the pointer closes the pipe, so callers judge by the text
    // alone.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((tool + " " + arguments + " 2>&1").c_str(), "r"), ::pclose);
    std::array<char, 4096> buffer{};
    // A line longer than 4095 characters arrives in several pieces, which the appending joins
    // again.
    while (pipe && std::fgets(buffer.data(), int(buffer.size()), pipe.get()))
        output += buffer.data();
    return output;
}

// A report of two 3 x 4 + long lead pages with a header, a footer and a page counter.
CReportOptions TwoPageReport() {
    CReportOptions options;
    options.HeaderTextLeft = "Patient $SUBJECTID$";
    options.FooterText = "Printed on $DATETIMENOW%Y-%m-%d$ by the test";
    options.AddDefaultPage(RTS_ECG3x4_AND_ONELONG);
    options.AddDefaultPage(RTS_ECG3x4_AND_ONELONG);
    options.Pages[1].Title = "Second Look";
    return options;
}

class ReportOutputTest : public ::testing::Test {
protected:
    // The GUI application must exist before anything is drawn. The subject id set here is what
    // $SUBJECTID$ in the header turns into, giving "Patient P-0042".
    void SetUp() override {
        EnsureGuiApplication();
        m_ECG = MakeSyntheticECG(m_Fixture);
        Velt::Aecg::SetSubjectId(m_Document, "P-0042");
    }
    // Tests must not change these options after SetUp: the recording is already made from them,
    // and SyntheticSample would then predict other values.
    SSyntheticECGOptions m_Fixture;
    std::unique_ptr<Velt::CECG> m_ECG;
    Velt::Aecg::CAnnotatedECG m_Document;
};

// Whether column x holds a pixel darker than the grid within tolerance rows of y.
bool TraceNear(CImageDC& dc, int x, int y, int tolerance) {
    // Only pure black counts, so neither a grid line nor a blended edge pixel can pass for the
    // trace. A tolerance of 3 looks at seven rows, 1 at three.
    for (int row = y - tolerance; row <= y + tolerance; ++row)
        if (dc.GetPixel(x, row) == RGB(0, 0, 0))
            return true;
    return false;
}

TEST_F(ReportOutputTest, PageImageHasTheStripsInTheirBlocksOnTheGridTheOptionsAskFor) {
    CReportOptions options = TwoPageReport();
    const CReportSize size = CReportOptions::GetPixelSize(CReportOptions::A4, 300);
    // At 300 dots per inch this is 11.7 x 8.3 inches, A4 on its side in tenths of an inch. The
    // scale below follows from it: 3510 pixels over 297 mm is about 11.82 pixels per mm.
    ASSERT_EQ(size.cx, 3510);
    ASSERT_EQ(size.cy, 2490);
    CImageDC dc(int(size.cx), int(size.cy));
    const CSize pixels(int(size.cx), int(size.cy));
    const CSize paper(int(CReportOptions::A4.cx), int(CReportOptions::A4.cy));
    PrintPageOfReport(&dc, pixels, paper, *m_ECG, &m_Document, options, 1, 0);
    SaveSnapshot(dc, "ecgreport-3x4-long-lead");

    const CReportPage& page = options.Pages[0];
    const CReportPageBands bands = ComputeReportPageBands(pixels, paper, options, page);
    const float ppm = bands.ppm;
    ASSERT_NEAR(ppm, 3510.0 / 297.0, 1e-3);
    // About 1 mm, cut to 11 whole pixels, taken off the top and bottom of a band to get the area
    // its strips are drawn in.
    const int inset = int(ppm);

    // The upper area's grid: a thick line every 5 mm from the left edge, so 10 mm squares (1 mV at 10 mm/mV, 400
    // ms at 25 mm/s) measure 10 mm x ppm pixels; the report's grid marks thin crossings with small crosses only.
    const CRect upper(bands.printable.left, bands.y[2] + inset, bands.printable.right, bands.y[3] - inset);
    const double seconds = upper.Width() / ppm / 25.0;
    // The width in steps of 40 ms, which at 25 mm/s are 1 mm each. thickX(i) is therefore the
    // column i mm from the left edge, and multiples of 5 are the thick lines; thickX(10) lies
    // about 118 pixels in.
    const double nX = seconds * 1000.0 / 40.0;
    auto thickX = [&](int i) { return int(std::lround(upper.left + upper.Width() * i / nX)); };
    EXPECT_NEAR(thickX(10) - thickX(0), 10.0 * ppm, 1.0);
    const int probeY = upper.top + 3;
    for (int i = 0; i <= 40; i += 5)
        EXPECT_EQ(dc.GetPixel(thickX(i), probeY), kGrid) << "thick line " << i;
    // Half way is 7.5 mm, which also misses the thin crossings at 7 and 8 mm.
    EXPECT_EQ(dc.GetPixel((thickX(5) + thickX(10)) / 2, probeY), kWhite) << "between thick lines";

    // The traces: the upper matrix's blocks are 2.5 s windows at 25 mm/s, three rows of four; the synthetic leads
    // are 0 in the first half of each second and their height in the second half.
    const double pps = 25.0 * ppm / m_Fixture.sampleRate;
    // Pixels per sample count, as the resolution is counts per mV; pps above is pixels per sample
    // along the time axis.
    const double ppc = 10.0 * ppm / m_Fixture.resolution;
    const int rowHeight = upper.Height() / 3;
    // Leads run down the columns, three to a block, so neighbours in a row are three indices
    // apart.
    const int leadIndex[3][4] = {{0, 3, 6, 9}, {1, 4, 7, 10}, {2, 5, 8, 11}};
    for (int row = 0; row < 3; ++row) {
        const int baseline = int(upper.top + row * rowHeight + rowHeight * 0.5);
        for (int block = 0; block < 4; ++block) {
            const int lead = leadIndex[row][block];
            // Each block is 2.5 s x 25 mm/s = 62.5 mm wide, so block 1 starts 738 pixels from the
            // left edge.
            const int x0 = upper.left + int(block * 2.5 * 25.0 * ppm);
            // The times keep clear of the steps at whole and half seconds, and each block gets
            // both levels. Block 0 is low, high, low, high; block 1 starts at 2.5 s, so the same
            // offsets fall at 2.9, 3.4, 3.8 and 4.3 s and give high, low, high, low.
            for (double local : {0.4, 0.9, 1.3, 1.8}) {
                // The value is looked up by time since the start of the recording, but the column
                // by time since the start of the block, because each block starts drawing at its
                // own left edge.
                const std::size_t sample = std::size_t((block * 2.5 + local) * m_Fixture.sampleRate);
                const int c = int(local * m_Fixture.sampleRate);
                const int x = int(c * pps + x0 + 0.5);
                const int value = SyntheticSample(m_Fixture, lead, sample);
                const int y = int(baseline - value * ppc + 0.5);
                EXPECT_TRUE(TraceNear(dc, x, y, 3)) << "row " << row << " block " << block << " at " << local;
                // The level the trace is not at here. Finding no black there shows that the trace
                // follows the signal, and that the check above was not met by a column that is
                // black from top to bottom.
                const int other = value == 0 ? SyntheticLeadHeight(m_Fixture, lead) : 0;
                EXPECT_FALSE(TraceNear(dc, x, int(baseline - other * ppc + 0.5), 1))
                    << "row " << row << " block " << block << " at " << local;
            }
        }
    }

    // The long lead II fills the lower area from 0 to 10 s.
    const CRect lower(bands.printable.left, bands.y[3] + inset, bands.printable.right, bands.y[4] - inset);
    const int lowerBaseline = int(lower.top + lower.Height() * 0.5);
    // Near the start, middle and end of the strip, at low, high and low level. 9.3 s lies 232.5 mm
    // in, so a strip cut short or scaled wrongly fails there.
    for (double t : {0.3, 4.8, 9.3}) {
        const int c = int(t * m_Fixture.sampleRate);
        const int value = SyntheticSample(m_Fixture, 1, std::size_t(c));
        EXPECT_TRUE(TraceNear(dc, int(c * pps + lower.left + 0.5), int(lowerBaseline - value * ppc + 0.5), 3)) << t;
    }

    // Header and footer lines frame the page; the bands outside the margins stay white.
    EXPECT_EQ(dc.GetPixel(bands.printable.left + 5, bands.y[5]), RGB(0, 0, 0)) << "footer line";
    EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
}

TEST_F(ReportOutputTest, PdfHasTheFrameTextsPageCountersAndLandscapePaper) {
    CReportOptions options = TwoPageReport();
    const CTempFolder folder("ecgreport");
    const std::string file = folder.File("report.pdf");
    PrintReportPDF(*m_ECG, &m_Document, options, file, 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Copied before the tools are looked for, so the PDF can be viewed even where the test is
    // skipped. Without overwriting, the copy left by an earlier run would make this throw.
    std::filesystem::copy_file(file, SnapshotFolder() / "ecgreport-3x4-long-lead.pdf",
                               std::filesystem::copy_options::overwrite_existing);

    const auto info = ToolOutput("pdfinfo", file);
    if (!info)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed: the PDF was written but not inspected";
    EXPECT_NE(info->find("Pages:           2"), std::string::npos) << *info;
    // Landscape A4 in points: 297 / 25.4 x 72 = 841.89 and 210 / 25.4 x 72 = 595.276.
    EXPECT_NE(info->find("841.89 x 595.276 pts (A4)"), std::string::npos) << *info;

    // The final dash sends the text to standard output, where ToolOutput reads it, instead of to a
    // file beside the PDF.
    const auto text = ToolOutput("pdftotext", "-layout " + file + " -");
    ASSERT_TRUE(text);
    for (const char* expected : {"Patient P-0042", "ECG Report", "Second Look", "Page 1 of 2", "Page 2 of 2",
                                 "by the test", "25 mm/s 10 mm/mV", "aVR", "V6", "2.5s", "7.5s"})
        EXPECT_NE(text->find(expected), std::string::npos) << expected << " in\n" << *text;
    // The ISO form is like 2019-03-04T14:05:09; its first ten characters are the date in the
    // footer's %Y-%m-%d format.
    const std::string today =
        boost::posix_time::to_iso_extended_string(boost::posix_time::second_clock::local_time()).substr(0, 10);
    EXPECT_NE(text->find("Printed on " + today), std::string::npos) << *text;
}

TEST_F(ReportOutputTest, LetterPdfAndItsRefusals) {
    CReportOptions options = TwoPageReport();
    options.Pages.resize(1);
    options.PageSize = CReportOptions::Letter;
    const CTempFolder folder("ecgreport");
    const std::string file = folder.File("letter.pdf");
    PrintReportPDF(*m_ECG, &m_Document, options, file, 0);
    // A missing tool drops only this check, not the whole test, since the refusals below need no
    // tool. Landscape Letter is 11 x 72 = 792 by 8.5 x 72 = 612 points.
    if (const auto info = ToolOutput("pdfinfo", file)) {
        EXPECT_NE(info->find("792 x 612 pts (letter)"), std::string::npos) << *info;
    }

    CReportOptions empty;
    // A report without pages is refused, and must not leave an empty file behind.
    EXPECT_THROW(PrintReportPDF(*m_ECG, &m_Document, empty, folder.File("empty.pdf"), 0), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folder.File("empty.pdf")));
    // Sizes are in thousandths of a millimetre, so this is a 100 mm square, neither A4 nor Letter.
    options.PageSize = {100000, 100000};
    try {
        PrintReportPDF(*m_ECG, &m_Document, options, file, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error: paper size not supported (must be A4 or Letter)");
    }
    // The refused print was given the path of the Letter PDF written above, so a refusal must come
    // without deleting that file.
    EXPECT_TRUE(std::filesystem::exists(file)) << "the earlier PDF is still there";
}

TEST_F(ReportOutputTest, PrintsEveryPageLandscapeThroughAPrintToFilePrinter) {
    CReportOptions options = TwoPageReport();
    const CTempFolder folder("ecgreport");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.File("printed.pdf")));
    // Only the size is set, not the orientation: turning the paper to landscape is left to
    // PrintReport.
    printer.setPageSize(QPageSize(QPageSize::A4));
    PrintReport(*m_ECG, &m_Document, options, printer, 0);
    const auto info = ToolOutput("pdfinfo", folder.File("printed.pdf"));
    if (!info)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_NE(info->find("Pages:           2"), std::string::npos) << *info;
    // The height comes second, so 595 there means landscape; upright A4 would begin with it. The
    // digits after it are left open.
    EXPECT_NE(info->find(" x 595"), std::string::npos) << "landscape\n" << *info;
    EXPECT_NE(info->find("pts (A4)"), std::string::npos) << *info;

    // The options are unchanged, so it is the printer's own paper that gets refused here.
    printer.setPageSize(QPageSize(QPageSize::A3));
    try {
        PrintReport(*m_ECG, &m_Document, options, printer, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error: paper size not supported (must be A4 or Letter)");
    }
}

TEST(PageFrameTest, PageKeysAndTheDateTimeToken) {
    // The page index counts from 0, so 1 prints as page 2. A key that occurs twice is replaced in
    // both places.
    EXPECT_EQ(PageCounterText("Page $PAGECURR$ of $PAGETOT$ ($PAGECURR$)", 1, 5), "Page 2 of 5 (2)");
    const auto when = boost::posix_time::time_from_string("2019-03-04 14:05:09");
    // Day and month names depend on the locale; "C" fixes them to English for the next line.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ExpandDateTimeToken("Printed on $DATETIMENOW$", when), "Printed on Monday, March 04, 2019, 14:05:09");
    EXPECT_EQ(ExpandDateTimeToken("$DATETIMENOW%Y-%m-%d$ / $DATETIMENOW%Y-%m-%d$", when), "2019-03-04 / 2019-03-04");
    // One format is expanded per text: exact repeats of the first token are replaced, as above,
    // but a token with another format stays as written. An unclosed token, as in the next line,
    // also stays.
    EXPECT_EQ(ExpandDateTimeToken("$DATETIMENOW%Y$ $DATETIMENOW%m$", when), "2019 $DATETIMENOW%m$");
    EXPECT_EQ(ExpandDateTimeToken("open $DATETIMENOW%Y", when), "open $DATETIMENOW%Y");
}

} // namespace

namespace {

TEST_F(ReportOutputTest, APageThatFailsLeavesNoFileAndSaysWhichPage) {
    CReportOptions options = TwoPageReport();
    options.HeaderTextLeft = "QT $AT_QT$"; // the frame has no ECG to take annotations from
    const CTempFolder folder("ecgreport");
    const std::string file = folder.File("failed.pdf");
    try {
        PrintReportPDF(*m_ECG, &m_Document, options, file, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Problem saving pdf report page: Problem resolving composed string QT $AT_QT$ [Cannot retrieve "
                  "annotations from a null CECG]");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "neither the file nor a partial one";
    EXPECT_THROW(PrintReport(*m_ECG, &m_Document, options, 0, "No Such Printer"), std::runtime_error);
}

TEST_F(ReportOutputTest, HeaderBitmapFillsTheHeaderBandAndOutOfRangePagesDrawNothing) {
    const CTempFolder folder("ecgreport");
    QImage logo(40, 10, QImage::Format_RGB32);
    logo.fill(QColor(0, 128, 0));
    const std::string bitmap = folder.File("logo.bmp");
    ASSERT_TRUE(logo.save(QString::fromStdString(bitmap)));
    CReportOptions options = TwoPageReport();
    options.BitmapHeaderFileName = bitmap;
    CImageDC dc(1000, 700);
    const CSize pixels(1000, 700);
    const CSize paper(297000, 210000);
    PrintPageOfReport(&dc, pixels, paper, *m_ECG, &m_Document, options, 1, 0);
    const CReportPageBands bands = ComputeReportPageBands(pixels, paper, options, options.Pages[0]);
    // Probed half way down the header band, 10 pixels in from the margin, where the logo's green
    // must show.
    EXPECT_EQ(dc.GetPixel(bands.printable.left + 10, (bands.printable.top + bands.y[0]) / 2), RGB(0, 128, 0));

    // A folder, a missing file and a device that never ends: reading the last one to its end would
    // hang, so it has to be refused before that.
    for (const std::string& unusable : {folder.Path().string(), folder.File("missing.bmp"), std::string("/dev/zero")}) {
        options.BitmapHeaderFileName = unusable;
        try {
            PrintPageOfReport(&dc, pixels, paper, *m_ECG, &m_Document, options, 1, 0);
            FAIL() << "no error for " << unusable;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot draw the header bitmap " + unusable);
        }
    }

    // A colour that is neither paper, grid nor ink, so painting over the middle would show.
    CImageDC untouched(100, 100, RGB(1, 2, 3));
    // Pages count from 1 and the report has two, so these lie just outside on both sides. The
    // options still name /dev/zero as the header bitmap, so an attempt to draw the header would
    // throw as well.
    for (int page : {0, -1, 3})
        PrintPageOfReport(&untouched, CSize(100, 100), paper, *m_ECG, &m_Document, options, page, 0);
    EXPECT_EQ(untouched.GetPixel(50, 50), RGB(1, 2, 3));
}

} // namespace

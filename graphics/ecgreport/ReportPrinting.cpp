/*
 * Lays out report pages and draws them on a device context, a printer or into a PDF file. Margins
 * and band heights in millimetres and the page's percentages become pixel limits, which the
 * screen, printer and PDF routes share, so the same report keeps its proportions on each. The
 * printer route wraps the single-page drawing in a print job. The PDF route places the header, box
 * rows and footer as raster bands and draws the ECG areas through a vector canvas, then saves once
 * all pages are built.
 */
#include "graphics/ecgreport/ReportPrinting.h"

#include "graphics/ecgreport/BlockMatrixRenderer.h"
#include "graphics/ecgreport/PageFrame.h"
#include "graphics/ecgreport/PdfDocument.h"
#include "graphics/ecgreport/ReportCanvas.h"
#include "model/MedianECG.h"
#include "platform/gdi/QtConvert.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <hpdf.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <unistd.h>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

const char* const kPaperNotSupported = "Error: paper size not supported (must be A4 or Letter)";

// Chooses what the two ECG areas show; the result may be null. The box rows do not use it and get
// the recorded ECG.
const CECG* EcgOfPage(const CECG& ecg, const CReportPage& page, int derivedIndex) {
    if (page.DrawData)
        return &ecg;
    // The sign is tested before the cast, as -1 would become a very large unsigned index.
    return derivedIndex >= 0 ? ecg.GetDerivedECG(static_cast<unsigned>(derivedIndex)) : nullptr;
}

// The frame texts are pictures in the raster bands; an invisible copy over them keeps the PDF searchable and its
// text extractable, as the printed words are.
void WriteInvisibleFrameTexts(HPDF_Doc doc, HPDF_Page page, int pageHeight, const CRect& header, const CRect& footer,
                              float ppm, const CReportFrameTexts& texts) {
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    auto write = [&](float size, int x, int baseline, const std::string& utf8, bool alignRight) {
        WriteInvisibleText(page, font, size, pageHeight, x, baseline, utf8, alignRight);
    };
    if (header.Height() > 0) {
        // The text is 7 mm high, with its baseline a quarter of that above the band's lower edge:
        // at 20 pixels per millimetre, size 140 and 35 pixels up. These figures have to follow the
        // drawn header, or searching marks the wrong place.
        const float size = ppm * 7.0f;
        write(size, header.left, header.bottom - int(size * 0.25f), texts.HeaderLeft, false);
        write(size, header.right, header.bottom - int(size * 0.25f), texts.HeaderRight, true);
    }
    if (footer.Height() > 0) {
        // Measured from the top of the band here: at 20 pixels per millimetre, size 60 and a
        // baseline 48 pixels down.
        const float size = ppm * 3.0f;
        write(size, footer.left, footer.top + int(size * 0.8f), texts.Footer, false);
        write(size, footer.right, footer.top + int(size * 0.8f), texts.Counter, true);
    }
}

} // namespace

// Worked example with 10 pixels per millimetre, a sheet of 2970 x 2100, default margins and the
// heights 22, 0, 58 and 20: the printable area runs from 50 to 2050 in height, y[0] is 150 and
// y[5] is 2000, so one percent is 18.5 pixels. The limits between are 557, 557, 1630 and 2000.
CReportPageBands ComputeReportPageBands(CSize pixels, CSize micrometres, const CReportOptions& options,
                                        const CReportPage& page) {
    CReportPageBands bands;
    bands.ppm = PixelsPerMillimetre(pixels, micrometres);
    const float s = bands.ppm;
    bands.printable = CRect(ToPixel(options.MarginLeftRight * double(s)), ToPixel(options.MarginTopBot * double(s)),
                            pixels.cx - ToPixel(options.MarginLeftRight * double(s)),
                            pixels.cy - ToPixel(options.MarginTopBot * double(s)));
    int* y = bands.y;
    y[0] = ToPixel(bands.printable.top + options.HeaderHeight * double(s));
    y[5] = ToPixel(bands.printable.bottom - options.FooterHeight * double(s));
    const double unit = (y[5] - y[0]) / 100.0;
    // Each limit builds on the one before, so neighbouring bands share an edge without a gap. The
    // lower box row lies between y[1] and y[2], above both ECG areas. With heights below 100 in
    // all, the rest stays blank between y[4] and y[5].
    y[1] = ToPixel(y[0] + unit * page.UpperCategoriesHP);
    y[2] = ToPixel(y[1] + unit * page.LowerCategoriesHP);
    y[3] = ToPixel(y[2] + unit * page.UpperECGHP);
    y[4] = ToPixel(y[3] + unit * page.LowerECGHP);
    return bands;
}

void PrintPageOfReport(CDC* dc, CSize pixels, CSize micrometres, const CECG& ecg, Velt::Aecg::CAnnotatedECG* document,
                       CReportOptions& options, int pageNumber, int derivedIndex) {
    // The lower bound is tested before the conversion to size_t, which would turn a negative
    // number into a huge one.
    if (!dc || pageNumber < 1 || std::size_t(pageNumber) > options.Pages.size())
        return;
    CReportPage& page = options.Pages[std::size_t(pageNumber - 1)];
    CRect sheet(0, 0, pixels.cx, pixels.cy);
    // Covers the whole sheet including the margins, since the context may still hold an earlier
    // picture.
    dc->FillRect(&sheet, static_cast<CBrush*>(CBrush::FromStock(WHITE_BRUSH)));
    const CReportPageBands bands = ComputeReportPageBands(pixels, micrometres, options, page);
    const CRect& p = bands.printable;
    const int* y = bands.y;
    // Header and footer take the page index from 0, while this function counts from 1.
    PrintReportHeader(dc, CRect(p.left, p.top, p.right, y[0]), pageNumber - 1, options, bands.ppm, document);
    // The box rows as the page lays them out: upper boxes, then the lower row beneath them.
    PrintReportCategoryRow(dc, CRect(p.left, y[0], p.right, y[1]), page.UpperCategories, bands.ppm, ecg, document);
    PrintReportCategoryRow(dc, CRect(p.left, y[1], p.right, y[2]), page.LowerCategories, bands.ppm, ecg, document);
    const CECG* drawn = EcgOfPage(ecg, page, derivedIndex);
    PrintReportBlockMatrix(dc, CRect(p.left, y[2], p.right, y[3]), bands.ppm, page.UpperECG, drawn, page.PrintCalPulse);
    PrintReportBlockMatrix(dc, CRect(p.left, y[3], p.right, y[4]), bands.ppm, page.LowerECG, drawn, page.PrintCalPulse);
    PrintReportFooter(dc, CRect(p.left, y[5], p.right, p.bottom), pageNumber - 1, options, bands.ppm, document);
}

void PrintReport(const CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options, int derivedIndex,
                 const std::string& printerName) {
    const QPrinterInfo info = printerName.empty() ? QPrinterInfo::defaultPrinter()
                                                  : QPrinterInfo::printerInfo(QString::fromStdString(printerName));
    // Reached for an unknown name and also when no default printer is set up.
    if (info.isNull())
        throw std::runtime_error("Error: OpenPrinter failed");
    QPrinter printer(info, QPrinter::HighResolution);
    PrintReport(ecg, document, options, printer, derivedIndex);
}

void PrintReport(const CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options, QPrinter& printer,
                 int derivedIndex) {
    // The printer's own paper decides here, not the PageSize of the options; the bands are
    // computed from the device's measures below.
    const QPageSize::PageSizeId paper = printer.pageLayout().pageSize().id();
    if (paper != QPageSize::A4 && paper != QPageSize::Letter)
        throw std::runtime_error(kPaperNotSupported);
    // Has to come before the device sizes are read, or width and height would be those of a
    // portrait sheet.
    if (!printer.setPageOrientation(QPageLayout::Landscape))
        throw std::runtime_error("Error: setorientation failed");
    printer.setDocName("ECG Report");
    // Puts the origin at the edge of the paper, so the report's margins count from there and not
    // from the printer's own margins.
    printer.setFullPage(true);
    if (!printer.isValid())
        throw std::runtime_error("Unable to open and use the printer");
    CDC dc;
    dc.AttachDevice(&printer, true);
    const CSize pixels(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    // The device reports whole millimetres; the layout wants micrometres.
    const CSize micrometres(dc.GetDeviceCaps(HORZSIZE) * 1000, dc.GetDeviceCaps(VERTSIZE) * 1000);
    bool ok = dc.StartDoc("ECG Report") > 0;
    // The first step that fails clears ok, which ends the loop and skips the remaining calls for
    // that page.
    for (std::size_t page = 1; ok && page <= options.Pages.size(); ++page) {
        ok = dc.StartPage() > 0;
        if (ok)
            PrintPageOfReport(&dc, pixels, micrometres, ecg, document, options, int(page), derivedIndex);
        ok = ok && dc.EndPage() > 0;
    }
    if (!ok) {
        // Cancels the job, so the pages already sent are not finished as if they were the full
        // report.
        dc.AbortDoc();
        throw std::runtime_error("Printing the ECG report failed");
    }
    if (dc.EndDoc() <= 0)
        throw std::runtime_error("Printing the ECG report failed");
}

void PrintReportPDF(const CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options,
                    const std::string& fileName, int derivedIndex) {
    if (options.Pages.empty())
        throw std::runtime_error("The ECG report has no pages");
    const bool a4 = options.PageSize == CReportOptions::A4;
    if (!a4 && !(options.PageSize == CReportOptions::Letter))
        throw std::runtime_error(kPaperNotSupported);
    // Declared before the document, which is built on it and must be destroyed first.
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    if (!pdf.Get())
        throw std::runtime_error("error: cannot create PdfDoc object");
    const HPDF_Doc doc = pdf.Get();
    try {
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Font font = HPDF_GetFont(doc, "Helvetica", nullptr);
        errors.ThrowIfAny();
        // For Letter, 11 x 8.5 inches become 6600 x 5100 pixels. The bands and the drawing are
        // laid out in these units.
        const CReportSize size = CReportOptions::GetPixelSize(options.PageSize, 600);
        const CSize pixels(int(size.cx), int(size.cy));
        const CSize micrometres(int(options.PageSize.cx), int(options.PageSize.cy));
        for (std::size_t i = 0; i < options.Pages.size(); ++i) {
            CReportPage& page = options.Pages[i];
            HPDF_Page pdfPage = HPDF_AddPage(doc);
            HPDF_Page_SetSize(pdfPage, a4 ? HPDF_PAGE_SIZE_A4 : HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_LANDSCAPE);
            // Lets the page be drawn in 600 dpi pixels although PDF counts in points of 1/72 inch:
            // 6600 * 0.12 = 792 points, which is 11 inches. PDF's origin is at the bottom left, so
            // the drawing helpers are given the page height as well.
            HPDF_Page_Concat(pdfPage, 72.0f / 600.0f, 0, 0, 72.0f / 600.0f, 0, 0);
            HPDF_Page_SetLineCap(pdfPage, HPDF_ROUND_END);
            // Round joins keep the sharp turns of a trace from growing long mitred spikes.
            HPDF_Page_SetLineJoin(pdfPage, HPDF_ROUND_JOIN);
            errors.ThrowIfAny();
            const CReportPageBands bands = ComputeReportPageBands(pixels, micrometres, options, page);
            const CRect& p = bands.printable;
            const int* y = bands.y;
            const int height = pixels.cy;
            const int index = int(i);
            PlaceRasterBand(
                pdf, pdfPage, height, CRect(p.left, p.top, p.right, y[0]),
                [&](CDC* dc, CRect band) { PrintReportHeader(dc, band, index, options, bands.ppm, document); }, errors);
            // Both box rows take the same path; an empty one is skipped and adds no image to the
            // file.
            for (const auto& [boxes, from, to] :
                 {std::tuple{&page.UpperCategories, y[0], y[1]}, std::tuple{&page.LowerCategories, y[1], y[2]}})
                if (!boxes->empty())
                    PlaceRasterBand(
                        pdf, pdfPage, height, CRect(p.left, from, p.right, to),
                        [&, boxes = boxes](CDC* dc, CRect band) {
                            PrintReportCategoryRow(dc, band, *boxes, bands.ppm, ecg, document);
                        },
                        errors);
            const CECG* drawn = EcgOfPage(ecg, page, derivedIndex);
            PlaceRasterBand(
                pdf, pdfPage, height, CRect(p.left, y[5], p.right, p.bottom),
                [&](CDC* dc, CRect band) { PrintReportFooter(dc, band, index, options, bands.ppm, document); }, errors);
            WriteInvisibleFrameTexts(
                doc, pdfPage, height, CRect(p.left, p.top, p.right, y[0]), CRect(p.left, y[5], p.right, p.bottom),
                bands.ppm, ReportFrameTexts(options, index, document, boost::posix_time::microsec_clock::local_time()));
            // Text in the ECG areas needs a current font on the page; this one is 2.5 mm high.
            HPDF_Page_SetFontAndSize(pdfPage, font, bands.ppm * 2.5f);
            CPdfReportCanvas canvas(pdfPage, height);
            PrintReportBlockMatrix(canvas, CRect(p.left, y[2], p.right, y[3]), bands.ppm, page.UpperECG, drawn,
                                   page.PrintCalPulse);
            PrintReportBlockMatrix(canvas, CRect(p.left, y[3], p.right, y[4]), bands.ppm, page.LowerECG, drawn,
                                   page.PrintCalPulse);
            // Checked once per page, so a library error ends the report at the page that caused
            // it.
            errors.ThrowIfAny();
        }
    } catch (const std::runtime_error& error) {
        // Gives failures from the page loop a common prefix. The errors thrown before the try, and
        // those from saving, keep their own text.
        throw std::runtime_error(std::string("Problem saving pdf report page: ") + error.what());
    }
    // Runs after the last page, so a failure while drawing leaves an existing file of that name
    // alone.
    pdf.SaveTo(fileName);
}

} // namespace Velt::Graphics

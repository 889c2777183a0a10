#include "graphics/ecgreport/ReportPrinting.h"

#include "graphics/ecgreport/BlockMatrixRenderer.h"
#include "graphics/ecgreport/PageFrame.h"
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

const CECG* EcgOfPage(const CECG& ecg, const CReportPage& page, int derivedIndex) {
    if (page.DrawData)
        return &ecg;
    return derivedIndex >= 0 ? ecg.GetDerivedECG(static_cast<unsigned>(derivedIndex)) : nullptr;
}

// libharu reports errors through this C callback: it only records the first one, which the caller turns into an
// exception once control is back in C++.
struct CHaruErrors {
    HPDF_STATUS error = 0;
    HPDF_STATUS detail = 0;
    void ThrowIfAny() const {
        if (error != 0)
            throw std::runtime_error("Lib haru error: error_no = " + std::to_string(error) +
                                     " detail_no = " + std::to_string(detail));
    }
};

void HaruErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* errors = static_cast<CHaruErrors*>(user);
    if (errors->error == 0) {
        errors->error = error;
        errors->detail = detail;
    }
}

class CHaruDocument {
public:
    explicit CHaruDocument(CHaruErrors& errors) : m_Doc(HPDF_New(HaruErrorHandler, &errors)) {}
    ~CHaruDocument() {
        if (m_Doc)
            HPDF_Free(m_Doc);
    }
    CHaruDocument(const CHaruDocument&) = delete;
    CHaruDocument& operator=(const CHaruDocument&) = delete;
    HPDF_Doc Get() const { return m_Doc; }

private:
    HPDF_Doc m_Doc;
};

// Draws a band into a white 600 dpi raster and places it on the page as an RGB image (compressed with the rest).
void PlaceRasterBand(HPDF_Doc doc, HPDF_Page page, int pageHeight, const CRect& band,
                     const std::function<void(CDC*, CRect)>& draw, const CHaruErrors& errors) {
    const int width = band.Width(), height = band.Height();
    if (width <= 0 || height <= 0)
        return;
    CImageDC raster(width, height, RGB(255, 255, 255));
    draw(&raster, CRect(0, 0, width, height));
    raster.DeleteDC();
    // Row by row into the image's bytes: a full-page band at 600 dpi is large enough not to be copied twice.
    const QImage picture = raster.Picture().convertToFormat(QImage::Format_RGB32);
    std::vector<HPDF_BYTE> bytes(static_cast<std::size_t>(width) * height * 3);
    HPDF_BYTE* out = bytes.data();
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int column = 0; column < width; ++column) {
            *out++ = HPDF_BYTE(qRed(pixels[column]));
            *out++ = HPDF_BYTE(qGreen(pixels[column]));
            *out++ = HPDF_BYTE(qBlue(pixels[column]));
        }
    }
    HPDF_Image image = HPDF_LoadRawImageFromMem(doc, bytes.data(), static_cast<HPDF_UINT>(width),
                                                static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
    errors.ThrowIfAny();
    HPDF_Page_DrawImage(page, image, float(band.left), float(pageHeight - band.bottom), float(width), float(height));
    errors.ThrowIfAny();
}

// PDF text in the Windows code page of the standard fonts: Latin-1 characters as they are, others as '?'.
std::string PdfText(const std::string& utf8) {
    std::string text;
    for (const QChar c : DecodeText(utf8))
        text += c.unicode() < 256 && !(c.unicode() >= 0x80 && c.unicode() < 0xA0) ? char(c.unicode()) : '?';
    return text;
}

// The frame texts are pictures in the raster bands; an invisible copy over them keeps the PDF searchable and its
// text extractable, as the printed words are.
void WriteInvisibleFrameTexts(HPDF_Doc doc, HPDF_Page page, int pageHeight, const CRect& header, const CRect& footer,
                              float ppm, const CReportFrameTexts& texts) {
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    auto write = [&](float size, int x, int baseline, const std::string& utf8, bool alignRight) {
        const std::string text = PdfText(utf8);
        if (text.empty())
            return;
        HPDF_Page_SetFontAndSize(page, font, size);
        const float width = HPDF_Page_TextWidth(page, text.c_str());
        HPDF_Page_BeginText(page);
        HPDF_Page_SetTextRenderingMode(page, HPDF_INVISIBLE);
        HPDF_Page_TextOut(page, alignRight ? float(x) - width : float(x), float(pageHeight - baseline), text.c_str());
        HPDF_Page_SetTextRenderingMode(page, HPDF_FILL);
        HPDF_Page_EndText(page);
    };
    if (header.Height() > 0) {
        const float size = ppm * 7.0f;
        write(size, header.left, header.bottom - int(size * 0.25f), texts.HeaderLeft, false);
        write(size, header.right, header.bottom - int(size * 0.25f), texts.HeaderRight, true);
    }
    if (footer.Height() > 0) {
        const float size = ppm * 3.0f;
        write(size, footer.left, footer.top + int(size * 0.8f), texts.Footer, false);
        write(size, footer.right, footer.top + int(size * 0.8f), texts.Counter, true);
    }
}

} // namespace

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
    y[1] = ToPixel(y[0] + unit * page.UpperCategoriesHP);
    y[2] = ToPixel(y[1] + unit * page.LowerCategoriesHP);
    y[3] = ToPixel(y[2] + unit * page.UpperECGHP);
    y[4] = ToPixel(y[3] + unit * page.LowerECGHP);
    return bands;
}

void PrintPageOfReport(CDC* dc, CSize pixels, CSize micrometres, const CECG& ecg, Velt::Aecg::CAnnotatedECG* document,
                       CReportOptions& options, int pageNumber, int derivedIndex) {
    if (!dc || pageNumber < 1 || std::size_t(pageNumber) > options.Pages.size())
        return;
    CReportPage& page = options.Pages[std::size_t(pageNumber - 1)];
    CRect sheet(0, 0, pixels.cx, pixels.cy);
    dc->FillRect(&sheet, static_cast<CBrush*>(CBrush::FromStock(WHITE_BRUSH)));
    const CReportPageBands bands = ComputeReportPageBands(pixels, micrometres, options, page);
    const CRect& p = bands.printable;
    const int* y = bands.y;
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
    if (info.isNull())
        throw std::runtime_error("Error: OpenPrinter failed");
    QPrinter printer(info, QPrinter::HighResolution);
    PrintReport(ecg, document, options, printer, derivedIndex);
}

void PrintReport(const CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options, QPrinter& printer,
                 int derivedIndex) {
    const QPageSize::PageSizeId paper = printer.pageLayout().pageSize().id();
    if (paper != QPageSize::A4 && paper != QPageSize::Letter)
        throw std::runtime_error(kPaperNotSupported);
    if (!printer.setPageOrientation(QPageLayout::Landscape))
        throw std::runtime_error("Error: setorientation failed");
    printer.setDocName("ECG Report");
    printer.setFullPage(true);
    if (!printer.isValid())
        throw std::runtime_error("Unable to open and use the printer");
    CDC dc;
    dc.AttachDevice(&printer, true);
    const CSize pixels(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    const CSize micrometres(dc.GetDeviceCaps(HORZSIZE) * 1000, dc.GetDeviceCaps(VERTSIZE) * 1000);
    bool ok = dc.StartDoc("ECG Report") > 0;
    for (std::size_t page = 1; ok && page <= options.Pages.size(); ++page) {
        ok = dc.StartPage() > 0;
        if (ok)
            PrintPageOfReport(&dc, pixels, micrometres, ecg, document, options, int(page), derivedIndex);
        ok = ok && dc.EndPage() > 0;
    }
    if (!ok) {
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
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    if (!pdf.Get())
        throw std::runtime_error("error: cannot create PdfDoc object");
    const HPDF_Doc doc = pdf.Get();
    try {
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Font font = HPDF_GetFont(doc, "Helvetica", nullptr);
        errors.ThrowIfAny();
        const CReportSize size = CReportOptions::GetPixelSize(options.PageSize, 600);
        const CSize pixels(int(size.cx), int(size.cy));
        const CSize micrometres(int(options.PageSize.cx), int(options.PageSize.cy));
        for (std::size_t i = 0; i < options.Pages.size(); ++i) {
            CReportPage& page = options.Pages[i];
            HPDF_Page pdfPage = HPDF_AddPage(doc);
            HPDF_Page_SetSize(pdfPage, a4 ? HPDF_PAGE_SIZE_A4 : HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_LANDSCAPE);
            HPDF_Page_Concat(pdfPage, 72.0f / 600.0f, 0, 0, 72.0f / 600.0f, 0, 0);
            HPDF_Page_SetLineCap(pdfPage, HPDF_ROUND_END);
            HPDF_Page_SetLineJoin(pdfPage, HPDF_ROUND_JOIN);
            errors.ThrowIfAny();
            const CReportPageBands bands = ComputeReportPageBands(pixels, micrometres, options, page);
            const CRect& p = bands.printable;
            const int* y = bands.y;
            const int height = pixels.cy;
            const int index = int(i);
            PlaceRasterBand(
                doc, pdfPage, height, CRect(p.left, p.top, p.right, y[0]),
                [&](CDC* dc, CRect band) { PrintReportHeader(dc, band, index, options, bands.ppm, document); }, errors);
            for (const auto& [boxes, from, to] :
                 {std::tuple{&page.UpperCategories, y[0], y[1]}, std::tuple{&page.LowerCategories, y[1], y[2]}})
                if (!boxes->empty())
                    PlaceRasterBand(
                        doc, pdfPage, height, CRect(p.left, from, p.right, to),
                        [&, boxes = boxes](CDC* dc, CRect band) {
                            PrintReportCategoryRow(dc, band, *boxes, bands.ppm, ecg, document);
                        },
                        errors);
            const CECG* drawn = EcgOfPage(ecg, page, derivedIndex);
            PlaceRasterBand(
                doc, pdfPage, height, CRect(p.left, y[5], p.right, p.bottom),
                [&](CDC* dc, CRect band) { PrintReportFooter(dc, band, index, options, bands.ppm, document); }, errors);
            WriteInvisibleFrameTexts(
                doc, pdfPage, height, CRect(p.left, p.top, p.right, y[0]), CRect(p.left, y[5], p.right, p.bottom),
                bands.ppm, ReportFrameTexts(options, index, document, boost::posix_time::microsec_clock::local_time()));
            HPDF_Page_SetFontAndSize(pdfPage, font, bands.ppm * 2.5f);
            CPdfReportCanvas canvas(pdfPage, height);
            PrintReportBlockMatrix(canvas, CRect(p.left, y[2], p.right, y[3]), bands.ppm, page.UpperECG, drawn,
                                   page.PrintCalPulse);
            PrintReportBlockMatrix(canvas, CRect(p.left, y[3], p.right, y[4]), bands.ppm, page.LowerECG, drawn,
                                   page.PrintCalPulse);
            errors.ThrowIfAny();
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Problem saving pdf report page: ") + error.what());
    }
    // The new file is complete before it replaces an older one of that name.
    const std::filesystem::path target(fileName);
    static std::atomic<unsigned> saves{0};
    const std::filesystem::path partial =
        target.parent_path() /
        (target.filename().string() + ".part" + std::to_string(::getpid()) + "-" + std::to_string(saves.fetch_add(1)));
    HPDF_SaveToFile(doc, partial.string().c_str());
    std::error_code failure;
    if (errors.error != 0 || (std::filesystem::rename(partial, target, failure), failure)) {
        std::filesystem::remove(partial, failure);
        throw std::runtime_error("Cannot save the PDF file " + fileName);
    }
}

} // namespace Velt::Graphics

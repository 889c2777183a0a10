#include "graphics/ecgreport/PdfDocument.h"

#include "platform/gdi/QtConvert.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

void HaruErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* errors = static_cast<CHaruErrors*>(user);
    if (errors->error == 0) {
        errors->error = error;
        errors->detail = detail;
    }
}

} // namespace

void CHaruErrors::ThrowIfAny() const {
    if (error != 0)
        throw std::runtime_error("Lib haru error: error_no = " + std::to_string(error) +
                                 " detail_no = " + std::to_string(detail));
}

CHaruDocument::CHaruDocument(CHaruErrors& errors) : m_Errors(errors), m_Doc(HPDF_New(HaruErrorHandler, &errors)) {}

CHaruDocument::~CHaruDocument() {
    if (m_Doc)
        HPDF_Free(m_Doc);
}

void CHaruDocument::SaveTo(const std::string& fileName) {
    // The new file is complete before it replaces an older one of that name.
    const std::filesystem::path target(fileName);
    static std::atomic<unsigned> saves{0};
    const std::filesystem::path partial =
        target.parent_path() /
        (target.filename().string() + ".part" + std::to_string(::getpid()) + "-" + std::to_string(saves.fetch_add(1)));
    if (m_Doc && m_Errors.error == 0)
        HPDF_SaveToFile(m_Doc, partial.string().c_str());
    std::error_code failure;
    if (!m_Doc || m_Errors.error != 0 || !std::filesystem::is_regular_file(partial, failure) ||
        (std::filesystem::rename(partial, target, failure), failure)) {
        std::filesystem::remove(partial, failure);
        throw std::runtime_error("Cannot save the PDF file " + fileName);
    }
}

void PlaceRasterImage(HPDF_Doc doc, HPDF_Page page, int pageHeight, int left, int top, const QImage& source,
                      const CHaruErrors& errors) {
    const int width = source.width(), height = source.height();
    if (width <= 0 || height <= 0)
        return;
    // Row by row into the image's bytes: a full page raster is large enough not to be copied twice.
    const QImage picture = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                               ? source
                               : source.convertToFormat(QImage::Format_RGB32);
    // A picture of greys only (most report pages) is stored with one byte a pixel: a third to compress.
    bool grey = true;
    for (int row = 0; grey && row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int column = 0; column < width; ++column)
            if (qRed(pixels[column]) != qGreen(pixels[column]) || qGreen(pixels[column]) != qBlue(pixels[column])) {
                grey = false;
                break;
            }
    }
    const int channels = grey ? 1 : 3;
    std::vector<HPDF_BYTE> bytes(static_cast<std::size_t>(width) * height * channels);
    HPDF_BYTE* out = bytes.data();
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int column = 0; column < width; ++column) {
            *out++ = HPDF_BYTE(qRed(pixels[column]));
            if (!grey) {
                *out++ = HPDF_BYTE(qGreen(pixels[column]));
                *out++ = HPDF_BYTE(qBlue(pixels[column]));
            }
        }
    }
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(doc, bytes.data(), static_cast<HPDF_UINT>(width), static_cast<HPDF_UINT>(height),
                                 grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    errors.ThrowIfAny();
    HPDF_Page_DrawImage(page, image, float(left), float(pageHeight - top - height), float(width), float(height));
    errors.ThrowIfAny();
}

void PlaceRasterBand(HPDF_Doc doc, HPDF_Page page, int pageHeight, const CRect& band,
                     const std::function<void(CDC*, CRect)>& draw, const CHaruErrors& errors) {
    const int width = band.Width(), height = band.Height();
    if (width <= 0 || height <= 0)
        return;
    CImageDC raster(width, height, RGB(255, 255, 255));
    draw(&raster, CRect(0, 0, width, height));
    raster.DeleteDC();
    PlaceRasterImage(doc, page, pageHeight, band.left, band.top, raster.Picture(), errors);
}

std::string PdfText(const std::string& utf8) {
    std::string text;
    for (const QChar c : DecodeText(utf8))
        text += c.unicode() < 256 && !(c.unicode() >= 0x80 && c.unicode() < 0xA0) ? char(c.unicode()) : '?';
    return text;
}

void WriteInvisibleText(HPDF_Page page, HPDF_Font font, float size, int pageHeight, int x, int baseline,
                        const std::string& utf8, bool alignRight) {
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
}

} // namespace Velt::Graphics

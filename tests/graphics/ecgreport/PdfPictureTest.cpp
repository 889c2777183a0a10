// A page picture compressed as soon as it is drawn goes into the PDF file as the same bytes as the picture handed
// to libharu raw, which deflates it only when the file is saved: grey and colour pictures, and sizes that end inside
// libharu's read pieces and span many of them; the compressed pictures wait in a temporary file of the document. A
// packed page goes in its smallest exact form, run-length coded: read back from the file it is its pixels.

#include "graphics/ecgreport/PdfDocument.h"

#include "tests/modules/reportmaker/PdfImages.h"
#include "tests/support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velt::Graphics;

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A one-page document holding the picture, placed either way.
std::string PdfOf(const QImage& picture, bool compressedFirst, const std::string& path) {
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    HPDF_SetCompressionMode(pdf.Get(), HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf.Get());
    const int pageHeight = picture.height() + 10;
    if (compressedFirst) {
        PlaceCompressedPicture(pdf, page, pageHeight, 3, 4, CompressPicture(PictureBytes(picture)), errors);
    } else {
        const SPictureBytes raw = PictureBytes(picture);
        HPDF_Image image =
            HPDF_LoadRawImageFromMem(pdf.Get(), raw.bytes.data(), HPDF_UINT(raw.width), HPDF_UINT(raw.height),
                                     raw.grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
        HPDF_Page_DrawImage(page, image, 3.0f, float(pageHeight - 4 - raw.height), float(raw.width), float(raw.height));
    }
    errors.ThrowIfAny();
    pdf.SaveTo(path);
    return FileBytes(path);
}

} // namespace

TEST(PdfPicture, CompressedAtOnceGivesTheFileOfTheRawPicture) {
    Velt::TestSupport::CTempFolder folder("velt-pdf-picture");
    struct SCase {
        const char* name;
        int width, height;
        bool colour;
        QPoint off; // the pixel off grey, from the picture's middle
    };
    const SCase cases[] = {{"small grey", 37, 5, false, {}},
                           {"grey across many pieces", 700, 900, false, {}},
                           {"colour across many pieces", 640, 300, true, {}},
                           {"colour in the last pixel only", 300, 41, true, {149, 20}},
                           {"colour in the first pixel only", 300, 41, true, {-150, -20}},
                           {"one pixel", 1, 1, true, {}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        // Varied pixels (so that deflate finds both matches and literals); a colour case has one pixel off grey.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int v = (x * 7 + y * 13 + (x * y) % 11) % 256;
                picture.setPixel(x, y, qRgb(v, v, v));
            }
        if (c.colour)
            picture.setPixel(c.width / 2 + c.off.x(), c.height / 2 + c.off.y(), qRgb(200, 10, 30));
        // The bytes the PDF image holds: the grey of each pixel, or its red, green and blue, row after row.
        const SPictureBytes bytes = PictureBytes(picture);
        EXPECT_EQ(bytes.grey, !c.colour);
        ASSERT_EQ(bytes.bytes.size(), std::size_t(c.width) * std::size_t(c.height) * (c.colour ? 3 : 1));
        std::size_t at = 0;
        bool same = true;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                same = same && bytes.bytes[at++] == qRed(pixel);
                if (c.colour)
                    same = same && bytes.bytes[at++] == qGreen(pixel) && bytes.bytes[at++] == qBlue(pixel);
            }
        EXPECT_TRUE(same);
        // Compressed straight from the picture (in any pixel format), without a copy of its bytes: the same bytes.
        const CPictureBuffer fromBytes = CompressPicture(PictureBytes(picture)).deflated;
        EXPECT_TRUE(CompressPicture(picture).deflated == fromBytes);
        EXPECT_TRUE(CompressPicture(picture.convertToFormat(QImage::Format_RGB888)).deflated == fromBytes);
        const std::string compressed = PdfOf(picture, true, folder.File("compressed.pdf"));
        const std::string raw = PdfOf(picture, false, folder.File("raw.pdf"));
        EXPECT_GT(compressed.size(), 200u);
        EXPECT_TRUE(compressed == raw) << "the files differ (" << compressed.size() << " and " << raw.size()
                                       << " bytes)";
    }
}

namespace {

// The picture's pixels as the file holds them, read back by the test's own reading of the file.
Velt::Testing::SPdfImage ReadBack(const SCompressedPicture& compressed, const std::string& path) {
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    HPDF_SetCompressionMode(pdf.Get(), HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf.Get());
    PlaceCompressedPicture(pdf, page, compressed.height + 10, 3, 4, compressed, errors);
    errors.ThrowIfAny();
    pdf.SaveTo(path);
    const std::vector<Velt::Testing::SPdfImage> images = Velt::Testing::PdfImages(path);
    if (images.size() != 1)
        throw std::runtime_error("the file holds " + std::to_string(images.size()) + " images");
    return images[0];
}

// The pixels that differ between the picture and what was read back.
int Differing(const QImage& picture, const Velt::Testing::SPdfImage& image) {
    if (image.width != picture.width() || image.height != picture.height())
        return picture.width() * picture.height();
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const unsigned char* read = image.rgb.data() + (std::size_t(y) * std::size_t(image.width) + x) * 3;
            differing += read[0] != qRed(pixel) || read[1] != qGreen(pixel) || read[2] != qBlue(pixel);
        }
    return differing;
}

} // namespace

// A page waiting to be compressed is kept packed, its runs of one pixel once, and is compressed in the smallest form
// its pixels allow, run-length coded: read back from the file it gives the picture's pixels, for white pages with
// marks, runs that go on into the next row, runs a little shorter and longer than those packed, runs of RGB pixels, a
// page of one pixel only, and blocks of two values (a trace over the sheet), grey and colour. Packed in parts of rows
// (given row by row, the parts packed in any order) it gives the same pixels, a grey page whose last row has colour
// too; a page mostly white packs into a small part of its bytes and compresses to less than its plain bytes do.
TEST(PdfPicture, APackedPictureReadsBackAsItsPixels) {
    Velt::TestSupport::CTempFolder folder("velt-pdf-packed");
    struct SCase {
        const char* name;
        int width, height;
        QRgb background;
        int markEvery; // a mark every so many pixels in reading order (0: none)
        int markLength;
        QRgb mark;
        bool colourAtTheEnd = false; // one pixel of colour in the last row
    };
    const SCase cases[] = {{"white page with black marks", 2478, 40, qRgb(255, 255, 255), 997, 3, qRgb(0, 0, 0)},
                           {"runs into the next row", 50, 30, qRgb(255, 255, 255), 77, 40, qRgb(147, 147, 147)},
                           {"runs of 15 and 16 pixels", 310, 20, qRgb(255, 255, 255), 31, 15, qRgb(0, 0, 0)},
                           {"runs of 17 pixels", 310, 20, qRgb(255, 255, 255), 34, 17, qRgb(12, 12, 12)},
                           {"alternating pixels", 301, 13, qRgb(255, 255, 255), 2, 1, qRgb(0, 0, 0)},
                           {"colour runs across pieces", 1001, 37, qRgb(255, 255, 255), 1543, 700, qRgb(200, 10, 30)},
                           {"colour page of one pixel", 640, 480, qRgb(10, 200, 30), 0, 0, 0},
                           {"one pixel", 1, 1, qRgb(255, 255, 255), 0, 0, 0},
                           {"grey but the last row", 70, 23, qRgb(255, 255, 255), 41, 9, qRgb(0, 0, 0), true},
                           {"two values a block", 333, 17, qRgb(192, 192, 192), 5, 2, qRgb(0, 0, 0)},
                           {"colour blocks of two values", 1000, 11, qRgb(250, 240, 230), 7, 3, qRgb(1, 2, 3)}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const long long at = static_cast<long long>(y) * c.width + x;
                picture.setPixel(x, y, c.markEvery > 0 && at % c.markEvery < c.markLength ? c.mark : c.background);
            }
        if (c.colourAtTheEnd)
            picture.setPixel(c.width / 2, c.height - 1, qRgb(255, 0, 0));
        const SPictureBytes bytes = PictureBytes(picture);
        const SPackedPicture packed = PackPicture(picture);
        EXPECT_EQ(packed.grey, bytes.grey);
        EXPECT_EQ(packed.size, bytes.bytes.size());
        const SCompressedPicture fromPacked = CompressPicture(packed);
        EXPECT_EQ(fromPacked.grey, bytes.grey);
        EXPECT_EQ(fromPacked.width, c.width);
        EXPECT_EQ(fromPacked.height, c.height);
        EXPECT_EQ(Differing(picture, ReadBack(fromPacked, folder.File("packed.pdf"))), 0);
        const CPictureRows rows = [&](int y, QRgb* scratch) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            std::copy(row, row + c.width, scratch);
            return scratch;
        };
        const auto backwards = [](int count, const std::function<void(int)>& work) {
            for (int i = count - 1; i >= 0; --i)
                work(i);
        };
        // Even parts, and uneven ones (as a full-disclosure page's, which meet between traces): a row, a row, the rest.
        for (const int parts : {2, 5, -3}) {
            if (parts < 0 && c.height < 3)
                continue;
            const SPackedPicture inParts =
                parts > 0 ? PackPictureRows(c.width, c.height, rows, parts, backwards)
                          : PackPictureRows(c.width, c.height, rows, std::vector<int>{0, 1, 2}, backwards);
            EXPECT_EQ(inParts.grey, bytes.grey) << parts << " parts";
            EXPECT_EQ(inParts.size, bytes.bytes.size()) << parts << " parts";
            const SCompressedPicture compressed = CompressPicture(inParts);
            EXPECT_EQ(Differing(picture, ReadBack(compressed, folder.File("parts.pdf"))), 0) << parts << " parts";
        }
    }
    const auto white = [](int, QRgb* scratch) {
        std::fill(scratch, scratch + 8, QRgb(0xFFFFFFFFu));
        return scratch;
    };
    for (const std::vector<int>& starts : {std::vector<int>{}, {1, 4}, {0, 4, 4}, {0, 5, 3}, {0, 10}})
        EXPECT_THROW(PackPictureRows(8, 10, white, starts), std::invalid_argument);
    QImage page(2478, 3507, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 100; y < 3400; y += 7)
        for (int x = 0; x < 2478; x += 97)
            page.setPixel(x, y, qRgb(0, 0, 0));
    const SPackedPicture packed = PackPicture(page);
    EXPECT_LT(packed.PackedSize(), packed.size / 20);
    const SCompressedPicture compressed = CompressPicture(packed);
    EXPECT_LT(compressed.deflated.size(), CompressPicture(PictureBytes(page)).deflated.size());
    EXPECT_EQ(Differing(page, ReadBack(compressed, folder.File("page.pdf"))), 0);
}

namespace {

// The temporary folder for the scope, as the process's own (TMPDIR).
class CScopedTemporaryFolder {
public:
    explicit CScopedTemporaryFolder(const std::string& folder) {
        if (const char* previous = std::getenv("TMPDIR"))
            m_Previous = previous;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CScopedTemporaryFolder() {
        if (m_Previous.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_Previous.c_str(), 1);
    }

private:
    std::string m_Previous;
};

QImage Noise(int width, int height, int seed, bool colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    unsigned state = unsigned(seed) * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int v = (x / 3 + y / 5) % 2 ? 255 : int(state >> 24);
            picture.setPixel(x, y, colour ? qRgb(v, 255 - v, 128) : qRgb(v, v, v));
        }
    return picture;
}

bool IsEmptyFolder(const std::filesystem::path& folder) {
    return std::filesystem::is_empty(folder);
}

} // namespace

// Several pictures of one document wait in its temporary file, which has no name in the temporary folder, and the
// file they give is that of raw pictures deflated by libharu.
TEST(PdfPicture, PicturesWaitInANamelessTemporaryFile) {
    Velt::TestSupport::CTempFolder folder("velt-pdf-kept");
    Velt::TestSupport::CTempFolder temporary("velt-pdf-kept-tmp");
    const CScopedTemporaryFolder scoped(temporary.Path().string());
    const QImage pictures[] = {Noise(300, 200, 1, false), Noise(90, 700, 2, true), Noise(5, 3, 3, false)};
    std::string files[2];
    for (const bool kept : {true, false}) {
        CHaruErrors errors;
        CHaruDocument pdf(errors);
        HPDF_SetCompressionMode(pdf.Get(), HPDF_COMP_ALL);
        for (const QImage& picture : pictures) {
            HPDF_Page page = HPDF_AddPage(pdf.Get());
            if (kept) {
                PlaceCompressedPicture(pdf, page, 800, 3, 4, CompressPicture(PictureBytes(picture)), errors);
                EXPECT_TRUE(IsEmptyFolder(temporary.Path()));
            } else {
                const SPictureBytes raw = PictureBytes(picture);
                HPDF_Image image =
                    HPDF_LoadRawImageFromMem(pdf.Get(), raw.bytes.data(), HPDF_UINT(raw.width), HPDF_UINT(raw.height),
                                             raw.grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
                HPDF_Page_DrawImage(page, image, 3.0f, float(800 - 4 - raw.height), float(raw.width),
                                    float(raw.height));
            }
        }
        errors.ThrowIfAny();
        const std::string path = folder.File(kept ? "kept.pdf" : "raw.pdf");
        pdf.SaveTo(path);
        files[kept ? 0 : 1] = FileBytes(path);
    }
    EXPECT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]) << "the files differ (" << files[0].size() << " and " << files[1].size()
                                      << " bytes)";
    EXPECT_TRUE(IsEmptyFolder(temporary.Path()));
}

// A temporary folder that takes no more bytes: placing the picture fails with the folder and the reason, and no
// file is left there.
TEST(PdfPicture, AFullTemporaryFolderNamesItself) {
    Velt::TestSupport::CTempFolder temporary("velt-pdf-full-tmp");
    const CScopedTemporaryFolder scoped(temporary.Path().string());
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    HPDF_SetCompressionMode(pdf.Get(), HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf.Get());
    const SCompressedPicture picture = CompressPicture(PictureBytes(Noise(400, 400, 4, true)));
    ASSERT_GT(picture.deflated.size(), 8192u);
    std::string message;
    {
        const Velt::TestSupport::CScopedFileSizeLimit full(4096);
        ASSERT_TRUE(full.Active());
        try {
            PlaceCompressedPicture(pdf, page, 500, 0, 0, picture, errors);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    EXPECT_NE(message.find("temporary folder " + temporary.Path().string()), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_TRUE(IsEmptyFolder(temporary.Path()));
}

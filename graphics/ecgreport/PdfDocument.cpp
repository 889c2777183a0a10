#include "graphics/ecgreport/PdfDocument.h"

#include "platform/gdi/QtConvert.h"
#include "platform/os/PartialFile.h"

#include <hpdf_conf.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

// Why a file could not be made in the folder of the target: a missing folder, or what the system said.
std::string WhyNotWritten(const std::filesystem::path& target, const std::exception& failure) {
    std::error_code error;
    const std::filesystem::path folder =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    if (!std::filesystem::is_directory(folder, error))
        return "the folder " + folder.string() + " does not exist";
    const auto* system = dynamic_cast<const std::system_error*>(&failure);
    return system ? system->code().message() : std::string(failure.what());
}

} // namespace

void CHaruErrors::ThrowIfAny() const {
    if (error != 0)
        throw std::runtime_error("Lib haru error: error_no = " + std::to_string(error) +
                                 " detail_no = " + std::to_string(detail));
}

CHaruDocument::CHaruDocument(CHaruErrors& errors) : m_Errors(errors), m_Doc(HPDF_New(HaruErrorHandler, &errors)) {}

CHaruDocument::~CHaruDocument() {
    // The document's streams read the temporary file until they are freed with it.
    if (m_Doc)
        HPDF_Free(m_Doc);
    if (m_Kept >= 0)
        ::close(m_Kept);
}

namespace {

std::string TemporaryFolder() {
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
    return failure ? std::string("/tmp") : folder.string();
}

// A file without a name in the folder: the system removes it when it is closed, or when the program ends however it
// ends. Where the file system cannot make one, a named file is made and its name removed at once.
int OpenNamelessFile(const std::string& folder) {
    int file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    std::string name = folder + "/velt-pdf-XXXXXX";
    file = ::mkostemp(name.data(), O_CLOEXEC);
    if (file >= 0)
        ::unlink(name.c_str());
    return file;
}

} // namespace

HPDF_Stream CHaruDocument::KeepInTemporaryFile(const unsigned char* bytes, std::size_t size) {
    if (!m_Doc)
        throw std::logic_error("The PDF document was not made");
    const auto fail = [](const char* what) {
        throw std::runtime_error(std::string("Cannot ") + what + " the report's pictures in the temporary folder " +
                                 TemporaryFolder() + ": " + std::strerror(errno));
    };
    if (size > 0xFFFFFFFFu)
        throw std::runtime_error("A picture of the report is too large for a PDF stream");
    if (m_Kept < 0 && (m_Kept = OpenNamelessFile(TemporaryFolder())) < 0)
        fail("make a file for");
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = ::pwrite(m_Kept, bytes + done, size - done, m_KeptEnd + off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            fail("keep");
        }
        done += std::size_t(written);
    }
    SKeptBytes& kept = m_KeptStreams.emplace_back();
    kept.document = this;
    kept.offset = m_KeptEnd;
    kept.size = static_cast<HPDF_UINT>(size);
    m_KeptEnd += off_t(size);
    HPDF_Stream stream = HPDF_CallbackReader_New(m_Doc->mmgr, ReadKept, SeekKept, TellKept, SizeOfKept, &kept);
    if (!stream) {
        m_KeptStreams.pop_back();
        m_Errors.ThrowIfAny();
        throw std::bad_alloc();
    }
    return stream;
}

HPDF_STATUS CHaruDocument::ReadKept(HPDF_Stream stream, HPDF_BYTE* to, HPDF_UINT* size) {
    auto* kept = static_cast<SKeptBytes*>(stream->attr);
    const HPDF_UINT wanted = std::min(*size, kept->size - kept->position);
    HPDF_UINT done = 0;
    while (done < wanted) {
        const ssize_t read = ::pread(kept->document->m_Kept, to + done, wanted - done,
                                     kept->offset + off_t(kept->position) + off_t(done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            // The document's error, so that saving fails instead of writing a file with a stream cut short.
            kept->document->m_KeptReadFailed = true;
            return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, read < 0 ? errno : 0);
        }
        done += static_cast<HPDF_UINT>(read);
    }
    kept->position += done;
    if (done < *size) {
        *size = done;
        return HPDF_STREAM_EOF;
    }
    return HPDF_OK;
}

HPDF_STATUS CHaruDocument::SeekKept(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode) {
    auto* kept = static_cast<SKeptBytes*>(stream->attr);
    const long long from = mode == HPDF_SEEK_CUR ? kept->position : mode == HPDF_SEEK_END ? kept->size : 0;
    const long long to = from + position;
    if (to < 0 || to > kept->size)
        return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
    kept->position = static_cast<HPDF_UINT>(to);
    return HPDF_OK;
}

HPDF_INT32 CHaruDocument::TellKept(HPDF_Stream stream) {
    return static_cast<HPDF_INT32>(static_cast<SKeptBytes*>(stream->attr)->position);
}

HPDF_UINT32 CHaruDocument::SizeOfKept(HPDF_Stream stream) {
    return static_cast<SKeptBytes*>(stream->attr)->size;
}

namespace {

// Buffers from this size on are the system's own pages: the parts of a packed page (a few hundred kilobytes, mostly
// reserved and never written) would otherwise stay with the heaps of the drawing threads that packed them.
constexpr std::size_t kFromTheSystem = std::size_t(64) << 10;

} // namespace

void* AllocateSystemPages(std::size_t bytes) {
    void* memory = bytes < kFromTheSystem
                       ? std::malloc(std::max<std::size_t>(bytes, 1))
                       : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (!memory || memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
}

void FreeSystemPages(void* pointer, std::size_t bytes) noexcept {
    if (bytes < kFromTheSystem)
        std::free(pointer);
    else if (pointer)
        ::munmap(pointer, bytes);
}

namespace {

struct SSystemPages {
    void* memory;
    std::size_t bytes;
};

void FreePictureOnSystemPages(void* pages) {
    auto* kept = static_cast<SSystemPages*>(pages);
    FreeSystemPages(kept->memory, kept->bytes);
    delete kept;
}

} // namespace

QImage PictureOnSystemPages(int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    auto kept = std::make_unique<SSystemPages>(SSystemPages{nullptr, stride * static_cast<std::size_t>(height)});
    try {
        kept->memory = AllocateSystemPages(kept->bytes);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    QImage picture(static_cast<uchar*>(kept->memory), width, height, static_cast<qsizetype>(stride),
                   QImage::Format_RGB32, FreePictureOnSystemPages, kept.get());
    if (picture.isNull()) {
        FreeSystemPages(kept->memory, kept->bytes);
        return QImage();
    }
    kept.release();
    return picture;
}

void CHaruDocument::SaveTo(const std::string& fileName) {
    // The new file is complete before it replaces an older one of that name.
    const std::filesystem::path target(fileName);
    try {
        Velt::CPartialFile partial(target, Velt::kSharedFileMode);
        if (m_Doc && m_Errors.error == 0)
            HPDF_SaveToFile(m_Doc, partial.Path().c_str());
        if (!m_Doc || m_Errors.error != 0 || m_KeptReadFailed)
            throw std::runtime_error("the file could not be written or put in place");
        partial.Commit();
    } catch (const std::exception& failure) {
        throw std::runtime_error("Cannot save the PDF file " + fileName + ": " + WhyNotWritten(target, failure));
    }
}

namespace {

// The picture as rows of 32-bit pixels: a full page raster is large enough not to be copied twice.
QImage ThirtyTwoBitPixels(const QImage& source) {
    return source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
               ? source
               : source.convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of the row is a grey: red, green and blue alike (the top byte, alpha, is left out). The bits
// of every pixel are gathered first and looked at once for the row, which the compiler does many pixels at a time.
bool IsGreyRow(const QRgb* pixels, int width) {
    QRgb differ = 0;
    for (int column = 0; column < width; ++column)
        differ |= (pixels[column] ^ (pixels[column] >> 8)) & 0xFFFFu;
    return differ == 0;
}

bool IsGrey(const QImage& picture) {
    const int width = picture.width(), height = picture.height();
    for (int row = 0; row < height; ++row)
        if (!IsGreyRow(reinterpret_cast<const QRgb*>(picture.constScanLine(row)), width))
            return false;
    return true;
}

// The pixels' bytes as a PDF image holds them, row after row, handed out in pieces of any size.
class CPixelBytes {
public:
    CPixelBytes(const QImage& picture, bool grey) : m_Picture(picture), m_Width(picture.width()), m_Grey(grey) {}
    // Writes the next count bytes (no more than there are left).
    void Next(unsigned char* to, std::size_t count) {
        while (count > 0) {
            if (!m_Row)
                m_Row = reinterpret_cast<const QRgb*>(m_Picture.constScanLine(m_RowIndex));
            if (m_Grey) {
                const int n =
                    static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(m_Width - m_Column)));
                const QRgb* from = m_Row + m_Column;
                for (int i = 0; i < n; ++i)
                    to[i] = static_cast<unsigned char>(qRed(from[i]));
                to += n;
                count -= static_cast<std::size_t>(n);
                m_Column += n;
            } else if (m_Channel == 0 && count >= 3) {
                // Whole pixels of this row at once.
                const int n =
                    static_cast<int>(std::min<std::size_t>(count / 3, static_cast<std::size_t>(m_Width - m_Column)));
                const QRgb* from = m_Row + m_Column;
                for (int i = 0; i < n; ++i) {
                    *to++ = static_cast<unsigned char>(qRed(from[i]));
                    *to++ = static_cast<unsigned char>(qGreen(from[i]));
                    *to++ = static_cast<unsigned char>(qBlue(from[i]));
                }
                count -= 3 * static_cast<std::size_t>(n);
                m_Column += n;
            } else {
                // A piece may end inside a pixel's three bytes.
                const QRgb pixel = m_Row[m_Column];
                for (; count > 0 && m_Channel < 3; --count, ++m_Channel)
                    *to++ = static_cast<unsigned char>(m_Channel == 0   ? qRed(pixel)
                                                       : m_Channel == 1 ? qGreen(pixel)
                                                                        : qBlue(pixel));
                if (m_Channel < 3)
                    return;
                m_Channel = 0;
                ++m_Column;
            }
            if (m_Column == m_Width) {
                m_Column = 0;
                ++m_RowIndex;
                m_Row = nullptr;
            }
        }
    }

private:
    const QImage& m_Picture;
    const int m_Width;
    const bool m_Grey;
    const QRgb* m_Row = nullptr;
    int m_RowIndex = 0, m_Column = 0, m_Channel = 0;
};

// Deflates bytes given in pieces at the document's level into a buffer of room for the worst case.
class CDeflater {
public:
    explicit CDeflater(std::size_t most) {
        if (deflateInit(&m_Stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::runtime_error("Cannot compress a page picture: zlib cannot start");
        m_Out.resize(deflateBound(&m_Stream, static_cast<uLong>(most)));
        m_Stream.next_out = m_Out.data();
        m_Stream.avail_out = static_cast<uInt>(m_Out.size());
    }
    ~CDeflater() { deflateEnd(&m_Stream); }
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;
    void Push(const unsigned char* bytes, std::size_t size) {
        m_Stream.next_in = const_cast<Bytef*>(bytes);
        m_Stream.avail_in = static_cast<uInt>(size);
        while (m_Result == Z_OK && m_Stream.avail_in > 0)
            m_Result = deflate(&m_Stream, Z_NO_FLUSH);
    }
    CPictureBuffer Finish() {
        while (m_Result == Z_OK)
            m_Result = deflate(&m_Stream, Z_FINISH);
        if (m_Result != Z_STREAM_END)
            throw std::runtime_error("Cannot compress a page picture: zlib error " + std::to_string(m_Result));
        m_Out.resize(m_Out.size() - m_Stream.avail_out);
        return std::move(m_Out);
    }

private:
    z_stream m_Stream{};
    CPictureBuffer m_Out;
    int m_Result = Z_OK;
};

// Deflates bytes held in one piece at the document's level (zlib's default, 6) with libdeflate, which on a page's
// run-length coded samples takes about a third of zlib's time for a stream of about the same size.
CPictureBuffer DeflateWhole(const unsigned char* bytes, std::size_t size) {
    struct SFree {
        void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
    };
    const std::unique_ptr<libdeflate_compressor, SFree> compressor(libdeflate_alloc_compressor(6));
    if (!compressor)
        throw std::bad_alloc();
    CPictureBuffer out;
    out.resize(libdeflate_zlib_compress_bound(compressor.get(), size));
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), bytes, size, out.data(), out.size());
    if (written == 0)
        throw std::runtime_error("Cannot compress a page picture: its compressed bytes do not fit their room");
    out.resize(written);
    return out;
}

// Deflates size bytes that next writes piece by piece. The input goes in pieces of the size libharu reads from its
// own streams, the end with Z_FINISH, as libharu deflates a stream when it writes the file: the same bytes as if the
// document had kept the raw picture.
template <class Next> CPictureBuffer Deflate(std::size_t size, Next next) {
    CDeflater deflater(size);
    unsigned char piece[HPDF_STREAM_BUF_SIZ];
    for (std::size_t done = 0; done < size;) {
        const std::size_t count = std::min<std::size_t>(HPDF_STREAM_BUF_SIZ, size - done);
        deflater.Push(next(piece, done, count), count);
        done += count;
    }
    return deflater.Finish();
}

} // namespace

namespace {

// A picture's size, whether every pixel is a grey and its rows of 32-bit pixels: what both forms of its bytes start
// from.
struct SPixels {
    int width = 0;
    int height = 0;
    bool grey = true;
    QImage rows;
    std::size_t ByteCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (grey ? 1 : 3);
    }
};

SPixels PixelsOf(const QImage& source) {
    SPixels pixels;
    pixels.width = source.width();
    pixels.height = source.height();
    if (pixels.width > 0 && pixels.height > 0) {
        pixels.rows = ThirtyTwoBitPixels(source);
        pixels.grey = IsGrey(pixels.rows);
    }
    return pixels;
}

} // namespace

SPictureBytes PictureBytes(const QImage& source, CPictureBuffer reuse) {
    SPictureBytes out;
    out.bytes = std::move(reuse);
    out.bytes.clear();
    out.width = source.width();
    out.height = source.height();
    if (out.width <= 0 || out.height <= 0)
        return out;
    const QImage rows = ThirtyTwoBitPixels(source);
    const auto width = static_cast<std::size_t>(out.width);
    // Most pages are grey: their bytes are copied as each row is found grey, in the one pass over the pixels; the
    // first pixel off grey starts the copy again as RGB triples.
    out.bytes.resize(width * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(rows.constScanLine(row));
        if (!IsGreyRow(pixels, out.width)) {
            out.grey = false;
            break;
        }
        unsigned char* to = out.bytes.data() + static_cast<std::size_t>(row) * width;
        for (std::size_t column = 0; column < width; ++column)
            to[column] = static_cast<unsigned char>(qRed(pixels[column]));
    }
    if (!out.grey) {
        out.bytes.clear();
        out.bytes.resize(3 * width * static_cast<std::size_t>(out.height));
        CPixelBytes(rows, false).Next(out.bytes.data(), out.bytes.size());
    }
    return out;
}

namespace {

// PDF run-length coding of bytes given as runs and as bytes in any pieces: a run of three bytes or more is a length
// byte 257 - n and the byte (n up to 128), other bytes go as they are after a length byte n - 1 (n up to 128), and
// 128 ends the data. A run goes on across the pieces it is given in. The coded bytes go to the sink a piece at a time.
class CRunLengthCoder {
public:
    using CSink = std::function<void(const unsigned char*, std::size_t)>;
    explicit CRunLengthCoder(CSink sink) : m_Sink(std::move(sink)) {}
    void Run(unsigned char value, std::size_t count) {
        if (count == 0)
            return;
        if (m_RunCount > 0 && value == m_RunValue) {
            m_RunCount += count;
            return;
        }
        EndRun();
        m_RunValue = value;
        m_RunCount = count;
    }
    void Bytes(const unsigned char* bytes, std::size_t count) {
        // Run by run: the bytes alike are counted before they are handed on.
        for (std::size_t i = 0; i < count;) {
            const unsigned char value = bytes[i];
            std::size_t end = i + 1;
            while (end < count && bytes[end] == value)
                ++end;
            Run(value, end - i);
            i = end;
        }
    }
    // Codes what was given (the data may go on in another coder's bytes), with the end of the data when asked.
    void Finish(bool end) {
        EndRun();
        EndLiteral();
        if (end)
            Put(kEnd);
        m_Sink(m_Out.data(), m_Used);
        m_Used = 0;
    }

    static constexpr unsigned char kEnd = 128;

private:
    static constexpr std::size_t kLongest = 128;
    void EndRun() {
        if (m_RunCount >= 3) {
            EndLiteral();
            for (; m_RunCount >= kLongest; m_RunCount -= kLongest) {
                Put(static_cast<unsigned char>(257 - kLongest));
                Put(m_RunValue);
            }
            if (m_RunCount >= 2) {
                Put(static_cast<unsigned char>(257 - m_RunCount));
                Put(m_RunValue);
                m_RunCount = 0;
            }
        }
        for (; m_RunCount > 0; --m_RunCount) {
            m_Literal[m_LiteralCount++] = m_RunValue;
            if (m_LiteralCount == kLongest)
                EndLiteral();
        }
    }
    void EndLiteral() {
        if (m_LiteralCount == 0)
            return;
        Put(static_cast<unsigned char>(m_LiteralCount - 1));
        for (std::size_t i = 0; i < m_LiteralCount; ++i)
            Put(m_Literal[i]);
        m_LiteralCount = 0;
    }
    void Put(unsigned char byte) {
        m_Out[m_Used++] = byte;
        if (m_Used == m_Out.size()) {
            m_Sink(m_Out.data(), m_Used);
            m_Used = 0;
        }
    }

    const CSink m_Sink;
    unsigned char m_RunValue = 0;
    std::size_t m_RunCount = 0;
    std::array<unsigned char, kLongest> m_Literal{};
    std::size_t m_LiteralCount = 0;
    std::array<unsigned char, std::size_t(1) << 16> m_Out{};
    std::size_t m_Used = 0;
};

// A picture's pixels as run-length coded samples of the PDF image, given run by run: one byte a grey pixel, red,
// green and blue otherwise.
class CPixelRuns {
public:
    CPixelRuns(CRunLengthCoder& out, bool grey) : m_Out(out), m_Grey(grey) {}
    // The next pixels: count times the pixel.
    void Run(QRgb pixel, std::size_t count) {
        const auto red = static_cast<unsigned char>(qRed(pixel));
        if (m_Grey || (red == qGreen(pixel) && red == qBlue(pixel))) {
            m_Out.Run(red, m_Grey ? count : 3 * count);
            return;
        }
        const unsigned char bytes[3] = {red, static_cast<unsigned char>(qGreen(pixel)),
                                        static_cast<unsigned char>(qBlue(pixel))};
        for (std::size_t i = 0; i < count; ++i)
            m_Out.Bytes(bytes, 3);
    }

private:
    CRunLengthCoder& m_Out;
    const bool m_Grey;
};

} // namespace

namespace {

// The first column from column on whose pixel (alpha left out) is not the pixel given; width when there is none.
// Pixels are compared eight at a time where the processor compares several at once.
int RunEnd(const QRgb* pixels, int column, int width, QRgb pixel) {
    pixel &= 0xFFFFFFu;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(pixel));
    const __m128i colour = _mm_set1_epi32(0xFFFFFF);
    for (; column + 8 <= width; column += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + column));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + column + 4));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(low, colour), wanted),
                                           _mm_cmpeq_epi32(_mm_and_si128(high, colour), wanted));
        if (_mm_movemask_epi8(same) != 0xFFFF)
            break;
    }
#endif
    while (column < width && (pixels[column] & 0xFFFFFFu) == pixel)
        ++column;
    return column;
}

} // namespace

namespace {

// Packs rows [first, last) of a picture into out, as grey or colour pixels; false when a grey packing met a row off
// grey. Runs go on from one row into the next, as the bytes do.
bool PackRowRange(int width, int first, int last, bool grey, const CPictureRows& rows, CPictureBuffer& out) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(last - first) * (grey ? 1 : 3);
    out.clear();
    // Room for the worst case, whose untouched pages take no memory: every byte as it is, and a length byte for every
    // 128 of them.
    out.reserve(size + size / 128 + 64);
    CRunLengthCoder coded(
        [&out](const unsigned char* bytes, std::size_t count) { out.insert(out.end(), bytes, bytes + count); });
    CPixelRuns packer(coded, grey);
    std::vector<QRgb> scratch(static_cast<std::size_t>(width));
    QRgb pixel = 0;
    std::size_t count = 0;
    // Whether the pixel is a grey (alpha left out); a grey packing looks at each pixel once, the pixels of a run
    // through the run's pixel.
    const auto isGrey = [](QRgb value) { return ((value ^ (value >> 8)) & 0xFFFFu) == 0; };
    // The next pixel: the run goes on, or another starts.
    const auto next = [&](QRgb value) {
        value &= 0xFFFFFFu;
        if (count > 0 && value == pixel) {
            ++count;
            return true;
        }
        if (grey && !isGrey(value))
            return false;
        if (count > 0)
            packer.Run(pixel, count);
        pixel = value;
        count = 1;
        return true;
    };
    for (int row = first; row < last; ++row) {
        const QRgb* pixels = rows(row, scratch.data());
        // The run goes on over the pixels of its pixel at once; the first other one starts the next run.
        for (int column = 0; column < width; ++column) {
            if (count > 0) {
                const int end = RunEnd(pixels, column, width, pixel);
                count += static_cast<std::size_t>(end - column);
                column = end;
                if (column == width)
                    break;
            }
            if (!next(pixels[column]))
                return false;
        }
    }
    if (count > 0)
        packer.Run(pixel, count);
    coded.Finish(false);
    return true;
}

} // namespace

std::vector<int> EvenPartStarts(int height, int parts) {
    std::vector<int> starts{0};
    if (height <= 0)
        return starts;
    parts = std::clamp(parts, 1, height);
    for (int i = 1; i < parts; ++i)
        starts.push_back(static_cast<int>(static_cast<long long>(i) * height / parts));
    return starts;
}

SPackedPicture PackPictureRows(int width, int height, const CPictureRows& rows, int parts,
                               const std::function<void(int, const std::function<void(int)>&)>& run) {
    return PackPictureRows(width, height, rows, EvenPartStarts(height, parts), run);
}

SPackedPicture PackPictureRows(int width, int height, const CPictureRows& rows, const std::vector<int>& starts,
                               const std::function<void(int, const std::function<void(int)>&)>& run) {
    SPackedPicture out;
    out.width = width;
    out.height = height;
    if (width <= 0 || height <= 0)
        return out;
    if (starts.empty() || starts.front() != 0 || !std::is_sorted(starts.begin(), starts.end()) ||
        std::adjacent_find(starts.begin(), starts.end()) != starts.end() || starts.back() >= height)
        throw std::invalid_argument("A picture's parts must start at its first row, one after another within it");
    const int parts = static_cast<int>(starts.size());
    std::vector<CPictureBuffer> packed(static_cast<std::size_t>(parts));
    // Most pages are grey: they are packed as grey in one pass over the pixels, each row looked at while it is at
    // hand; a row off grey anywhere starts the packing again in colour.
    const auto pack = [&](bool grey) {
        std::vector<char> done(static_cast<std::size_t>(parts), 0);
        const std::function<void(int)> part = [&](int i) {
            const int first = starts[static_cast<std::size_t>(i)];
            const int last = i + 1 < parts ? starts[static_cast<std::size_t>(i) + 1] : height;
            done[static_cast<std::size_t>(i)] =
                PackRowRange(width, first, last, grey, rows, packed[static_cast<std::size_t>(i)]);
        };
        if (run && parts > 1)
            run(parts, part);
        else
            for (int i = 0; i < parts; ++i)
                part(i);
        return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
    };
    out.grey = pack(true);
    if (!out.grey)
        pack(false);
    out.size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (out.grey ? 1 : 3);
    // The parts one after another, each whole segments: the bytes unpack as those of one packing.
    out.parts = std::move(packed);
    return out;
}

SPackedPicture PackPicture(const QImage& source) {
    if (source.width() <= 0 || source.height() <= 0) {
        SPackedPicture out;
        out.width = source.width();
        out.height = source.height();
        return out;
    }
    const QImage rows = ThirtyTwoBitPixels(source);
    return PackPictureRows(rows.width(), rows.height(),
                           [&rows](int y, QRgb*) { return reinterpret_cast<const QRgb*>(rows.constScanLine(y)); });
}

SCompressedPicture CompressPicture(const SPackedPicture& picture) {
    SCompressedPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.grey = picture.grey;
    if (picture.size == 0)
        return out;
    out.runLength = true;
    // The coded samples in one piece: the packed parts one after another, and the end of the data.
    CPictureBuffer coded;
    coded.reserve(picture.PackedSize() + 1);
    for (const CPictureBuffer& part : picture.parts)
        coded.insert(coded.end(), part.begin(), part.end());
    coded.push_back(CRunLengthCoder::kEnd);
    out.deflated = DeflateWhole(coded.data(), coded.size());
    return out;
}

SCompressedPicture CompressPicture(const SPictureBytes& picture) {
    SCompressedPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.grey = picture.grey;
    out.deflated = Deflate(picture.bytes.size(), [&](unsigned char*, std::size_t offset, std::size_t) {
        return const_cast<Bytef*>(picture.bytes.data() + offset);
    });
    return out;
}

SCompressedPicture CompressPicture(const QImage& source) {
    const SPixels pixels = PixelsOf(source);
    SCompressedPicture out;
    out.width = pixels.width;
    out.height = pixels.height;
    out.grey = pixels.grey;
    if (pixels.ByteCount() == 0)
        return out;
    CPixelBytes bytes(pixels.rows, out.grey);
    out.deflated = Deflate(pixels.ByteCount(), [&](unsigned char* piece, std::size_t, std::size_t count) {
        bytes.Next(piece, count);
        return piece;
    });
    return out;
}

namespace {

// The filter entry of a compressed picture: where and as libharu writes it for a stream it compresses itself (the
// last entry of the dictionary).
HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter [ /FlateDecode ]\012");
}
HPDF_STATUS WriteFlateRunLengthFilters(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter [ /FlateDecode /RunLengthDecode ]\012");
}

} // namespace

void PlaceCompressedPicture(CHaruDocument& pdf, HPDF_Page page, int pageHeight, int left, int top,
                            const SCompressedPicture& picture, const CHaruErrors& errors) {
    if (picture.width <= 0 || picture.height <= 0)
        return;
    const HPDF_Doc doc = pdf.Get();
    if (!doc || !(doc->compression_mode & HPDF_COMP_IMAGE))
        throw std::logic_error("A compressed picture needs a document that compresses its images");
    HPDF_Stream kept = pdf.KeepInTemporaryFile(picture.deflated.data(), picture.deflated.size());
    // The image's dictionary as libharu builds it for raw pixels (the same entries in the same order); its stream
    // reads the deflated bytes from the temporary file when the file is saved and writes them as they are.
    HPDF_Dict image = HPDF_DictStream_New(doc->mmgr, doc->xref);
    HPDF_STATUS status = image ? HPDF_OK : HPDF_FAILD_TO_ALLOC_MEM;
    if (image) {
        image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
        status += HPDF_Dict_AddName(image, "Type", "XObject");
        status += HPDF_Dict_AddName(image, "Subtype", "Image");
        status += HPDF_Dict_AddName(image, "ColorSpace", picture.grey ? "DeviceGray" : "DeviceRGB");
        status += HPDF_Dict_AddNumber(image, "Width", static_cast<HPDF_INT32>(picture.width));
        status += HPDF_Dict_AddNumber(image, "Height", static_cast<HPDF_INT32>(picture.height));
        status += HPDF_Dict_AddNumber(image, "BitsPerComponent", 8);
        HPDF_Stream_Free(image->stream);
        image->stream = kept;
        image->filter = HPDF_STREAM_FILTER_NONE;
        image->write_fn = picture.runLength ? WriteFlateRunLengthFilters : WriteFlateFilter;
    } else {
        HPDF_Stream_Free(kept);
    }
    errors.ThrowIfAny();
    if (status != HPDF_OK)
        throw std::runtime_error("Lib haru error: error_no = " + std::to_string(HPDF_GetError(doc)) +
                                 " detail_no = " + std::to_string(HPDF_GetErrorDetail(doc)));
    HPDF_Page_DrawImage(page, image, float(left), float(pageHeight - top - picture.height), float(picture.width),
                        float(picture.height));
    errors.ThrowIfAny();
}

void PlaceRasterImage(CHaruDocument& pdf, HPDF_Page page, int pageHeight, int left, int top, const QImage& source,
                      const CHaruErrors& errors) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    const HPDF_Doc doc = pdf.Get();
    if (doc && (doc->compression_mode & HPDF_COMP_IMAGE)) {
        PlaceCompressedPicture(pdf, page, pageHeight, left, top, CompressPicture(source), errors);
        return;
    }
    const SPictureBytes picture = PictureBytes(source);
    HPDF_Image image = HPDF_LoadRawImageFromMem(doc, picture.bytes.data(), static_cast<HPDF_UINT>(picture.width),
                                                static_cast<HPDF_UINT>(picture.height),
                                                picture.grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    errors.ThrowIfAny();
    HPDF_Page_DrawImage(page, image, float(left), float(pageHeight - top - picture.height), float(picture.width),
                        float(picture.height));
    errors.ThrowIfAny();
}

void PlaceRasterBand(CHaruDocument& pdf, HPDF_Page page, int pageHeight, const CRect& band,
                     const std::function<void(CDC*, CRect)>& draw, const CHaruErrors& errors) {
    const int width = band.Width(), height = band.Height();
    if (width <= 0 || height <= 0)
        return;
    CImageDC raster(width, height, RGB(255, 255, 255));
    draw(&raster, CRect(0, 0, width, height));
    raster.DeleteDC();
    PlaceRasterImage(pdf, page, pageHeight, band.left, band.top, raster.Picture(), errors);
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

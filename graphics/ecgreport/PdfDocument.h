#pragma once
// The libharu document of a report's PDF file, shared by the ECG report and the Holter report: errors recorded in
// the C callback and raised once control is back in C++, raster pictures placed as compressed images (grey or RGB,
// kept in a temporary file of the document's own until it is saved), invisible text over them (so that the words of a
// picture can be searched and extracted), and saving through a temporary file that replaces the target only once it
// is complete.

#include "platform/gdi/DC.h"

#include <hpdf.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Velt::Graphics {

// libharu reports errors through a C callback: it only records the first one, which ThrowIfAny turns into a
// runtime_error "Lib haru error: error_no = N detail_no = M".
struct CHaruErrors {
    HPDF_STATUS error = 0;
    HPDF_STATUS detail = 0;
    void ThrowIfAny() const;
};

class CHaruDocument {
public:
    explicit CHaruDocument(CHaruErrors& errors);
    ~CHaruDocument();
    CHaruDocument(const CHaruDocument&) = delete;
    CHaruDocument& operator=(const CHaruDocument&) = delete;
    HPDF_Doc Get() const { return m_Doc; }

    // Saves to a temporary file beside the target and renames it; on any failure the temporary file is removed,
    // the target is left as it was, and runtime_error "Cannot save the PDF file " + name + ": " and the reason (a
    // missing folder, what the system said) is raised.
    void SaveTo(const std::string& fileName);

    // Keeps the bytes of a stream in the document's temporary file (made in the system's temporary folder on first
    // use, without a name, so that it goes however the document ends) and returns a stream that libharu reads them
    // from when the file is saved, so that a report's compressed pictures do not stay in memory until then. Raises
    // runtime_error naming the folder and the reason when the bytes cannot be written.
    HPDF_Stream KeepInTemporaryFile(const unsigned char* bytes, std::size_t size);

private:
    struct SKeptBytes {
        CHaruDocument* document = nullptr;
        off_t offset = 0;
        HPDF_UINT size = 0;
        HPDF_UINT position = 0;
    };
    static HPDF_STATUS ReadKept(HPDF_Stream stream, HPDF_BYTE* to, HPDF_UINT* size);
    static HPDF_STATUS SeekKept(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode);
    static HPDF_INT32 TellKept(HPDF_Stream stream);
    static HPDF_UINT32 SizeOfKept(HPDF_Stream stream);

    CHaruErrors& m_Errors;
    HPDF_Doc m_Doc;
    int m_Kept = -1;
    off_t m_KeptEnd = 0;
    bool m_KeptReadFailed = false;
    std::deque<SKeptBytes> m_KeptStreams;
};

// Memory for page-sized buffers taken from the system for each buffer and given back when it goes. The buffers of
// pages made one after another on several threads would otherwise stay with the heaps of those threads, which keep
// freed memory for their next allocations, so that a long report would hold several pages more than it uses.
// Small sizes come from the heap; raises std::bad_alloc when the system has no memory for the buffer.
void* AllocateSystemPages(std::size_t bytes);
void FreeSystemPages(void* pointer, std::size_t bytes) noexcept;
template <class T> struct CSystemPagesAllocator {
    using value_type = T;
    CSystemPagesAllocator() = default;
    template <class U> CSystemPagesAllocator(const CSystemPagesAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(AllocateSystemPages(count * sizeof(T))); }
    void deallocate(T* pointer, std::size_t count) noexcept { FreeSystemPages(pointer, count * sizeof(T)); }
    // A buffer made larger is not filled first: its bytes are written before they are read, and pages of a buffer
    // sized for the worst case that are never written take no memory.
    template <class U> void construct(U* pointer) noexcept { ::new (static_cast<void*>(pointer)) U; }
    template <class U, class... A> void construct(U* pointer, A&&... arguments) {
        ::new (static_cast<void*>(pointer)) U(std::forward<A>(arguments)...);
    }
    template <class U> bool operator==(const CSystemPagesAllocator<U>&) const noexcept { return true; }
};
using CPictureBuffer = std::vector<unsigned char, CSystemPagesAllocator<unsigned char>>;
// A 32-bit RGB picture on such memory, given back to the system when the picture goes; null when there is no memory
// for it.
QImage PictureOnSystemPages(int width, int height);

// A picture's pixels as a PDF image holds them: one byte a pixel when every pixel is a grey (most report pages), RGB
// triples otherwise. The bytes go into the buffer given where it is large enough (the buffer of a page compressed
// before, so that page after page the same memory is written and not taken from the system anew).
struct SPictureBytes {
    int width = 0;
    int height = 0;
    bool grey = true;
    CPictureBuffer bytes;
};
SPictureBytes PictureBytes(const QImage& picture, CPictureBuffer reuse = {});

// The same bytes kept packed, run-length coded as the PDF reads them (RunLengthDecode): runs of one byte (the white
// of a page, most of it) as the byte once, so that a page waiting to be compressed holds a small part of its bytes,
// and its compression reads no more.
struct SPackedPicture {
    int width = 0;
    int height = 0;
    bool grey = true;
    std::size_t size = 0; // the bytes unpacked
    // Coded in parts of whole rows, one after another (the end of the data is not in them).
    std::vector<CPictureBuffer> parts;
    std::size_t PackedSize() const {
        std::size_t bytes = 0;
        for (const CPictureBuffer& part : parts)
            bytes += part.size();
        return bytes;
    }
};
SPackedPicture PackPicture(const QImage& picture);
// A picture given row by row: rows(y, scratch) gives the pixels of row y (alpha left out), written into scratch
// (room for a row) or kept elsewhere; it may be called for rows of different parts on several threads at once.
using CPictureRows = std::function<const QRgb*(int y, QRgb* scratch)>;
// The same packing of such a picture, in parts of rows at once: run(parts, work) calls work(0) ... work(parts - 1)
// on any threads and returns once all have ended (without it the parts are packed one after another). The bytes
// are those of one packing of the whole picture.
SPackedPicture PackPictureRows(int width, int height, const CPictureRows& rows, int parts = 1,
                               const std::function<void(int, const std::function<void(int)>&)>& run = {});
// The first rows of parts (at most parts, at least one) splitting height rows evenly; {0} for no rows.
std::vector<int> EvenPartStarts(int height, int parts);
// The same in parts that start at the rows given (the first 0, each after the one before, all within the picture);
// raises invalid_argument otherwise.
SPackedPicture PackPictureRows(int width, int height, const CPictureRows& rows, const std::vector<int>& starts,
                               const std::function<void(int, const std::function<void(int)>&)>& run = {});

// A picture's bytes deflated on any thread as soon as it is drawn, so that only the compressed bytes are kept until
// the document is saved.
struct SCompressedPicture {
    int width = 0;
    int height = 0;
    bool grey = true;
    // Whether the samples were run-length coded before they were deflated (the PDF's RunLengthDecode after
    // FlateDecode).
    bool runLength = false;
    CPictureBuffer deflated;
};
// Deflated exactly as the document's own compression of a raw image stream would deflate them: the file is that of
// the raw picture handed to libharu.
SCompressedPicture CompressPicture(const SPictureBytes& picture);
// A packed page's grey or RGB bytes, run-length coded and deflated at the document's level: the long runs of a page
// (the white sheet, a band) cost the compression a few bytes each instead of every pixel. (Pages are drawn with
// smoothed words, in every grey: indices into a palette of few colours would serve none of them.)
SCompressedPicture CompressPicture(const SPackedPicture& picture);
// The same from the picture itself, without a copy of its bytes.
SCompressedPicture CompressPicture(const QImage& picture);

// Places a compressed picture, its top-left corner at (left, top) in page units downward from the top. The document
// must compress its images (HPDF_COMP_IMAGE): the bytes go into the file as they are, kept in the document's
// temporary file until then.
void PlaceCompressedPicture(CHaruDocument& pdf, HPDF_Page page, int pageHeight, int left, int top,
                            const SCompressedPicture& picture, const CHaruErrors& errors);

// Draws a band into a white raster and places it on the page (user units = raster pixels, y up from pageHeight).
void PlaceRasterBand(CHaruDocument& pdf, HPDF_Page page, int pageHeight, const Velt::Platform::CRect& band,
                     const std::function<void(Velt::Platform::CDC*, Velt::Platform::CRect)>& draw,
                     const CHaruErrors& errors);
// Places a picture already drawn, its top-left corner at (left, top) in page units downward from the top.
void PlaceRasterImage(CHaruDocument& pdf, HPDF_Page page, int pageHeight, int left, int top, const QImage& picture,
                      const CHaruErrors& errors);

// PDF text in the Windows code page of the standard fonts: Latin-1 characters as they are, others as '?'.
std::string PdfText(const std::string& utf8);

// Writes the text invisibly with its baseline starting at (x, baseline) (right-aligned there when asked).
void WriteInvisibleText(HPDF_Page page, HPDF_Font font, float size, int pageHeight, int x, int baseline,
                        const std::string& utf8, bool alignRight = false);

} // namespace Velt::Graphics

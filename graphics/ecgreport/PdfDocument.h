#pragma once
// The libharu document of a report's PDF file, shared by the ECG report and the Holter report: errors recorded in
// the C callback and raised once control is back in C++, raster pictures placed as compressed RGB images, invisible
// text over them (so that the words of a picture can be searched and extracted), and saving through a temporary
// file that replaces the target only once it is complete.

#include "platform/gdi/DC.h"

#include <hpdf.h>

#include <functional>
#include <string>
#include <vector>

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

private:
    CHaruErrors& m_Errors;
    HPDF_Doc m_Doc;
};

// A picture's pixels as a PDF image holds them: one byte a pixel when every pixel is a grey (most report pages), RGB
// triples otherwise.
struct SPictureBytes {
    int width = 0;
    int height = 0;
    bool grey = true;
    std::vector<unsigned char> bytes;
};
SPictureBytes PictureBytes(const QImage& picture);

// Those bytes deflated exactly as the document's own compression of an image stream would deflate them, so that a
// page's picture can be compressed on any thread as soon as it is drawn and only the compressed bytes are kept until
// the document is saved.
struct SCompressedPicture {
    int width = 0;
    int height = 0;
    bool grey = true;
    std::vector<unsigned char> deflated;
};
SCompressedPicture CompressPicture(const SPictureBytes& picture);

// Places a compressed picture, its top-left corner at (left, top) in page units downward from the top. The document
// must compress its images (HPDF_COMP_IMAGE): the bytes go into the file as they are.
void PlaceCompressedPicture(HPDF_Doc doc, HPDF_Page page, int pageHeight, int left, int top,
                            const SCompressedPicture& picture, const CHaruErrors& errors);

// Draws a band into a white raster and places it on the page (user units = raster pixels, y up from pageHeight).
void PlaceRasterBand(HPDF_Doc doc, HPDF_Page page, int pageHeight, const Velt::Platform::CRect& band,
                     const std::function<void(Velt::Platform::CDC*, Velt::Platform::CRect)>& draw,
                     const CHaruErrors& errors);
// Places a picture already drawn, its top-left corner at (left, top) in page units downward from the top.
void PlaceRasterImage(HPDF_Doc doc, HPDF_Page page, int pageHeight, int left, int top, const QImage& picture,
                      const CHaruErrors& errors);

// PDF text in the Windows code page of the standard fonts: Latin-1 characters as they are, others as '?'.
std::string PdfText(const std::string& utf8);

// Writes the text invisibly with its baseline starting at (x, baseline) (right-aligned there when asked).
void WriteInvisibleText(HPDF_Page page, HPDF_Font font, float size, int pageHeight, int x, int baseline,
                        const std::string& utf8, bool alignRight = false);

} // namespace Velt::Graphics

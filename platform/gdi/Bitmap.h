#pragma once
// A bitmap over a QImage: compatible bitmaps are 32-bit RGB, bitmaps made from 32-bit bits keep their alpha
// (premultiplied) so that per-pixel blending works. A bitmap selected into a memory context must stay alive and
// in place while it is selected.

#include "platform/gdi/Colour.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rect.h"

#include <QImage>
#include <string>

namespace Velt::Platform {

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

class CDC;

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;

    bool CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Bits, when given, are rows of 32-bit BGRA pixels from the top (bits per pixel 32) or of 24-bit BGR pixels
    // padded to four bytes; other depths start black.
    bool CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // Loads an image file or a Qt resource path (":/..."); false when it cannot be read.
    bool LoadBitmap(const std::string& path);
    bool Attach(QImage image);
    int GetBitmap(BITMAP* bm) const;
    CSize GetBitmapDimension() const { return {m_Image.width(), m_Image.height()}; }

    QImage& Image() { return m_Image; }
    const QImage& Image() const { return m_Image; }

protected:
    void OnDelete() override { m_Image = QImage(); }

private:
    QImage m_Image;
};

} // namespace Velt::Platform

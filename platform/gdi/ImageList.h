#pragma once
// A list of images of one size, drawn by index. Images added with a mask colour keep that colour transparent
// (their pixels of that colour are left out when drawn); ILD_TRANSPARENT draws with the transparency, ILD_NORMAL
// over the list's background colour (none: transparent as well).

#include "platform/gdi/Colour.h"
#include "platform/gdi/Rect.h"

#include <QImage>
#include <vector>

namespace Velt::Platform {

class CDC;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLORDDB = 0x00FE;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

class CImageList {
public:
    bool Create(int cx, int cy, UINT flags, int initial, int grow);
    bool DeleteImageList();
    bool IsCreated() const { return m_bCreated; }
    // Appends an image (scaled to the list's size when it differs); returns its index, -1 without a list.
    int Add(const QImage& image, COLORREF mask = CLR_NONE);
    bool Replace(int index, const QImage& image);
    int GetImageCount() const { return static_cast<int>(m_Images.size()); }
    CSize GetImageSize() const { return m_Size; }
    // The image at index (32-bit with alpha), or a null image.
    QImage GetImage(int index) const;
    bool Draw(CDC* dc, int index, POINT pt, UINT style) const;

private:
    QImage Fit(const QImage& image, COLORREF mask) const;

    bool m_bCreated = false;
    CSize m_Size;
    std::vector<QImage> m_Images;
};

} // namespace Velt::Platform

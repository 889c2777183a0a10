/*
 * Keeps a list of equally sized images and paints them by index. Create fixes the size and must
 * succeed before Add accepts anything. Add and Replace pass each image through Fit, so the stored
 * images match that size and Draw hands them to the device context's painter unscaled.
 */
#include "platform/gdi/ImageList.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/QtConvert.h"

namespace Velt::Platform {

bool CImageList::Create(int cx, int cy, UINT, int, int) {
    // A refused size leaves an existing list as it was; an accepted one drops its images.
    if (cx <= 0 || cy <= 0)
        return false;
    m_Images.clear();
    m_Size = CSize(cx, cy);
    m_bCreated = true;
    return true;
}

bool CImageList::DeleteImageList() {
    const bool was = m_bCreated;
    m_Images.clear();
    m_Size = CSize();
    m_bCreated = false;
    return was;
}

QImage CImageList::Fit(const QImage& image, COLORREF mask) const {
    QImage fitted = image.convertToFormat(QImage::Format_ARGB32);
    if (fitted.size() != QSize(m_Size.cx, m_Size.cy))
        fitted = fitted.scaled(m_Size.cx, m_Size.cy);
    // Masking follows scaling, so the key is compared with the final pixels. Alpha is left out of
    // the comparison: RGB(255, 0, 255) gives the key 0xFF00FF, and matching pixels become 0, fully
    // transparent.
    if (mask != CLR_NONE) {
        const QRgb key = ToQColor(mask).rgb() & 0x00FFFFFF;
        for (int y = 0; y < fitted.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(fitted.scanLine(y));
            for (int x = 0; x < fitted.width(); ++x)
                if ((row[x] & 0x00FFFFFF) == key)
                    row[x] = 0;
        }
    }
    return fitted;
}

int CImageList::Add(const QImage& image, COLORREF mask) {
    if (!m_bCreated || image.isNull())
        return -1;
    m_Images.push_back(Fit(image, mask));
    return GetImageCount() - 1;
}

bool CImageList::Replace(int index, const QImage& image) {
    if (index < 0 || index >= GetImageCount() || image.isNull())
        return false;
    // No mask colour is applied here, so only the image's own alpha makes pixels transparent.
    m_Images[static_cast<std::size_t>(index)] = Fit(image, CLR_NONE);
    return true;
}

QImage CImageList::GetImage(int index) const {
    if (index < 0 || index >= GetImageCount())
        return {};
    return m_Images[static_cast<std::size_t>(index)];
}

bool CImageList::Draw(CDC* dc, int index, POINT pt, UINT) const {
    if (!dc || index < 0 || index >= GetImageCount())
        return false;
    QPainter* painter = dc->Painter();
    if (!painter)
        return false;
    painter->drawImage(QPoint(pt.x, pt.y), m_Images[static_cast<std::size_t>(index)]);
    return true;
}

} // namespace Velt::Platform

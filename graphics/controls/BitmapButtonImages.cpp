// The image side of the bitmap button: loading an image with its gray and disabled copies, replacing single
// state images, the animation in place of images, and the colour table of images of up to 256 colours.

#include "graphics/controls/BitmapButton.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Wnd.h"

#include <QImageReader>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// Builds the image list that the drawing code picks from by slot: 0 normal, 1 inactive, 2
// disabled. LoadBitmap and LoadIcon empty the list, read the image through here and refill all
// three slots in AppendLoaded. The loaders for a single state then swap one slot, so they need a
// normal image loaded first. Images and animation exclude each other: a successful image load
// destroys the clip control, and a clip that opens empties the list.
QImage ReadImage(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    return reader.read();
}

bool HasColourTable(const QImage& image) {
    return !image.isNull() && image.depth() <= 8 && image.colorCount() > 0;
}

// A zero is replaced by the system icon size for that dimension alone, so (48, 0) gives 48 wide by
// the system icon height.
CSize IconSize(UINT cx, UINT cy) {
    return CSize(cx ? static_cast<int>(cx) : GetSystemMetrics(SM_CXICON),
                 cy ? static_cast<int>(cy) : GetSystemMetrics(SM_CYICON));
}

} // namespace

BOOL COXBitmapButton::GetImagePalette(const QImage& image, std::vector<COLORREF>& palette) {
    // Cleared before the test, so a deeper image leaves no colours of an earlier one behind.
    palette.clear();
    if (!HasColourTable(image))
        return FALSE;
    for (const QRgb entry : image.colorTable())
        palette.push_back(RGB(qRed(entry), qGreen(entry), qBlue(entry)));
    return TRUE;
}

BOOL COXBitmapButton::MakeGray(QImage& image, COLORREF transparent) {
    if (!HasColourTable(image))
        return FALSE;
    // The pixels hold indexes into this table, so changing the entries recolours the image without
    // touching a pixel.
    QList<QRgb> table = image.colorTable();
    for (QRgb& entry : table) {
        const int r = qRed(entry), g = qGreen(entry), b = qBlue(entry);
        // The transparent colour must stay as it is, because AppendLoaded adds the gray copy with
        // the same mask colour.
        if (RGB(r, g, b) == transparent)
            continue;
        // The weights add up to 255, which keeps the level within 0 to 255. For (200, 100, 50) it
        // is (1250 + 15400 + 15300) / 255 = 125, which becomes 128.
        int level = (25 * b + 77 * r + 153 * g) / 255;
        level = level < 64 ? 0 : level < 160 ? 128 : level < 224 ? 192 : 255;
        entry = qRgba(level, level, level, qAlpha(entry));
    }
    image.setColorTable(table);
    return TRUE;
}

QImage COXBitmapButton::DisabledImage(const QImage& image, CSize size) {
    // The image embossed on the button face: its darker pixels make the shape, drawn in the highlight colour one
    // pixel down and right and in the shadow colour over it; pixels the image leaves transparent stay so.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32).scaled(size.cx, size.cy);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.fill(ToQColor(m_defaultButtonColor));
    const QRgb light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
    const QRgb shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb();
    // The bounds test matters because the highlight looks up and left, which gives -1 in the first
    // row and column.
    const auto inShape = [&source](int x, int y) {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
            return false;
        const QRgb p = source.pixel(x, y);
        return qAlpha(p) >= 128 && qGray(p) < 160;
    };
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            // Shadow is tested first and wins where both apply. A single dark pixel at (3, 3)
            // gives shadow there and highlight at (4, 4).
            if (inShape(x, y))
                result.setPixel(x, y, shadow);
            else if (inShape(x - 1, y - 1))
                result.setPixel(x, y, light);
            // Done last, so that a highlight falling on a transparent pixel is cleared again.
            if (qAlpha(source.pixel(x, y)) < 128)
                result.setPixel(x, y, 0);
        }
    return result;
}

// Expects the caller to have emptied the list; the order of the three Add calls decides the slot
// numbers.
BOOL COXBitmapButton::AppendLoaded(const QImage& image, COLORREF mask, BOOL resize) {
    QImage gray = image;
    const bool hasGray = MakeGray(gray, mask);
    const CSize size(image.width(), image.height());
    m_imageList.Create(size.cx, size.cy, ILC_COLORDDB | (mask != CLR_NONE ? ILC_MASK : 0), 0, 5);
    m_imageList.Add(image, mask);
    // An image of more than 256 colours has no gray copy; the image itself stands in for it, so that the disabled
    // copy keeps its own slot and the track look at rest does not show the button as disabled.
    m_imageList.Add(hasGray ? gray : image, mask);
    m_imageList.Add(DisabledImage(m_imageList.GetImage(0), size));
    AfterImageLoad(resize);
    return TRUE;
}

void COXBitmapButton::AfterImageLoad(BOOL resize) {
    if (m_clipCtrl.IsWindow()) {
        m_clipCtrl.Close();
        m_clipCtrl.DestroyWindow();
    }
    m_bClipPlaying = FALSE;
    if (resize)
        SizeToContent();
    if (IsWindow())
        Invalidate();
}

BOOL COXBitmapButton::LoadBitmap(const std::string& path, BOOL resize, COLORREF mask) {
    // The old images go before the file is read, so a failed load leaves the button without
    // images, while the palette and any clip stay.
    m_imageList.DeleteImageList();
    const QImage image = ReadImage(path);
    if (image.isNull())
        return FALSE;
    GetImagePalette(image, m_palette);
    return AppendLoaded(image, mask, resize);
}

BOOL COXBitmapButton::LoadIcon(const std::string& path, BOOL resize, UINT cx, UINT cy) {
    m_imageList.DeleteImageList();
    const QImage loaded = ReadImage(path);
    if (loaded.isNull())
        return FALSE;
    const CSize size = IconSize(cx, cy);
    // Scaling ignores the aspect ratio: a 64 by 32 image asked for at 48 by 48 is stretched to
    // fill it.
    const QImage image = loaded.size() == QSize(size.cx, size.cy) ? loaded : loaded.scaled(size.cx, size.cy);
    GetImagePalette(image, m_palette);
    return AppendLoaded(image, CLR_NONE, resize);
}

BOOL COXBitmapButton::ReplaceSlot(int slot, const QImage& image) {
    if (image.isNull() || m_imageList.GetImageCount() == 0)
        return FALSE;
    if (m_imageList.GetImageCount() > slot)
        return m_imageList.Replace(slot, image);
    // Fills the gap with copies of the normal image so that the new one lands on its index. With
    // one image and slot 2, a copy takes slot 1 first.
    while (m_imageList.GetImageCount() < slot)
        m_imageList.Add(m_imageList.GetImage(m_nNormalImageIndex));
    return m_imageList.Add(image) >= 0;
}

BOOL COXBitmapButton::LoadInactiveBitmap(const std::string& path) {
    // The count is tested first, so the file is not even read when there is no normal image.
    return m_imageList.GetImageCount() != 0 && ReplaceSlot(m_nInactiveImageIndex, ReadImage(path));
}

BOOL COXBitmapButton::LoadDisabledBitmap(const std::string& path) {
    return m_imageList.GetImageCount() != 0 && ReplaceSlot(m_nDisabledImageIndex, ReadImage(path));
}

BOOL COXBitmapButton::LoadInactiveIcon(const std::string& path, UINT cx, UINT cy) {
    const CSize size = IconSize(cx, cy);
    const QImage image = ReadImage(path);
    return !image.isNull() && ReplaceSlot(m_nInactiveImageIndex, image.scaled(size.cx, size.cy));
}

BOOL COXBitmapButton::LoadDisabledIcon(const std::string& path, UINT cx, UINT cy) {
    const CSize size = IconSize(cx, cy);
    const QImage image = ReadImage(path);
    return !image.isNull() && ReplaceSlot(m_nDisabledImageIndex, image.scaled(size.cx, size.cy));
}

BOOL COXBitmapButton::LoadAvi(const std::string& path, BOOL resize) {
    if (!m_clipCtrl.IsWindow()) {
        if (!m_clipCtrl.Create(this, GetClientRect()))
            return FALSE;
    } else {
        m_clipCtrl.Close();
    }
    m_bClipPlaying = FALSE;
    if (!m_clipCtrl.Open(path))
        return FALSE;
    // Reached only once the clip has opened; on failure the still images are kept, though a
    // previous clip is already closed.
    m_imageList.DeleteImageList();
    if (resize)
        SizeToContent();
    if (IsWindow())
        Invalidate();
    return TRUE;
}

BOOL COXBitmapButton::RemoveImage(BOOL resize) {
    // The clip is closed but its control is kept, and a later LoadAvi uses it again.
    if (m_clipCtrl.IsWindow())
        m_clipCtrl.Close();
    m_bClipPlaying = FALSE;
    m_imageList.DeleteImageList();
    if (resize)
        SizeToContent();
    if (IsWindow())
        Invalidate();
    return TRUE;
}

} // namespace Velt::Graphics

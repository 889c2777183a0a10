#include "vcore/ui/DrawBmp.h"

#include <QPainter>

namespace Velt::Core {

int DrawBmp(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect) {
    if (!dc || !bitmap || !rect || bitmap->Image().isNull() || rect->IsRectEmpty())
        return 0;
    QPainter* painter = dc->Painter();
    if (!painter)
        return 0;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QRect(rect->left, rect->top, rect->Width(), rect->Height()), bitmap->Image());
    painter->restore();
    return 1;
}

int DrawBmp(Velt::Platform::CDC* dc, const std::string& fileName, Velt::Platform::CRect* rect) {
    Velt::Platform::CBitmap bitmap;
    if (fileName.empty() || !bitmap.LoadBitmap(fileName))
        return 0;
    return DrawBmp(dc, &bitmap, rect);
}

int DrawDIB(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect) {
    return DrawBmp(dc, bitmap, rect);
}

std::unique_ptr<Velt::Platform::CBitmap> CreateDIB(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return nullptr;
    image.fill(Qt::white);
    auto bitmap = std::make_unique<Velt::Platform::CBitmap>();
    bitmap->Attach(std::move(image));
    return bitmap;
}

int SaveBmp(const Velt::Platform::CBitmap& bitmap, const std::string& path) {
    return !bitmap.Image().isNull() && bitmap.Image().save(QString::fromStdString(path), "BMP") ? 1 : 0;
}

} // namespace Velt::Core

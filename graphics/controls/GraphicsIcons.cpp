#include "graphics/controls/GraphicsIcons.h"

#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace Velt::Graphics {

HICON LoadGraphicsIcon(int code, int width, int height) {
    if ((code != kIconHideButtons && code != kIconShowButtons) || width <= 0 || height <= 0)
        return nullptr;
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 70, 120));
    // A solid triangle: pointing up folds the controls away, pointing down brings them back.
    const bool up = code == kIconHideButtons;
    const double w = width, h = height, top = 1, bottom = h - 1;
    const QPointF points[3] = {{1, up ? bottom : top}, {w - 1, up ? bottom : top}, {w / 2, up ? top : bottom}};
    painter.drawPolygon(points, 3);
    return image;
}

void SetButtonIcon(Velt::Platform::CButton& button, const HICON& icon) {
    auto* widget = qobject_cast<QAbstractButton*>(button.Widget());
    if (!widget)
        return;
    widget->setIcon(icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon());
    if (icon)
        widget->setIconSize(icon->size());
    widget->setText(QString());
}

bool HasButtonIcon(Velt::Platform::CButton& button) {
    auto* widget = qobject_cast<QAbstractButton*>(button.Widget());
    return widget && !widget->icon().isNull();
}

} // namespace Velt::Graphics

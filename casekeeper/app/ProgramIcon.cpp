#include "casekeeper/app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace Velt::CaseKeeper {

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double line = std::max(1.0, s / 24);
    // The cabinet.
    const QRectF body(s * 0.08, s * 0.06, s * 0.84, s * 0.88);
    QLinearGradient wood(body.topLeft(), body.bottomRight());
    wood.setColorAt(0, QColor(214, 168, 104));
    wood.setColorAt(1, QColor(160, 112, 56));
    painter.setPen(QPen(QColor(70, 46, 20), line));
    painter.setBrush(wood);
    painter.drawRoundedRect(body, s * 0.08, s * 0.08);
    // Its lower drawer with a handle.
    const QRectF lower(s * 0.16, s * 0.62, s * 0.68, s * 0.24);
    painter.setBrush(QColor(232, 198, 146));
    painter.drawRect(lower);
    painter.setBrush(QColor(70, 46, 20));
    painter.drawRect(QRectF(s * 0.42, s * 0.71, s * 0.16, s * 0.06));
    // The upper drawer is a white card with one ECG beat on it.
    const QRectF card(s * 0.16, s * 0.14, s * 0.68, s * 0.40);
    painter.setBrush(QColor(252, 252, 246));
    painter.drawRect(card);
    const auto at = [&card](double x, double y) {
        return QPointF(card.left() + x * card.width(), card.top() + y * card.height());
    };
    QPainterPath beat(at(0.04, 0.62));
    beat.lineTo(at(0.30, 0.62));
    beat.lineTo(at(0.40, 0.78));
    beat.lineTo(at(0.50, 0.12));
    beat.lineTo(at(0.60, 0.92));
    beat.lineTo(at(0.68, 0.62));
    beat.quadTo(at(0.80, 0.36), at(0.90, 0.62));
    beat.lineTo(at(0.96, 0.62));
    painter.setPen(QPen(QColor(200, 30, 40), std::max(1.0, s / 20), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(beat);
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

} // namespace Velt::CaseKeeper

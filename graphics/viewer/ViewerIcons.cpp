/*
 * Paints toolbar icons with Qt on a small transparent image, one picture per resource id. The
 * loader sets up the image and an antialiased painter, then a switch picks the drawing, and two
 * helpers supply the shapes that several icons share: an ECG trace and an arrow. An unknown id
 * yields null, so callers must check the result. Coordinates are pixels with y growing downwards.
 */
#include "graphics/viewer/ViewerIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace Velt::Graphics {

namespace {

constexpr int kWidth = 27;
constexpr int kHeight = 24;

// A small ECG complex from x over width, baseline at y.
QPainterPath Beat(double x, double y, double width, double height) {
    QPainterPath path({x, y});
    const double s = width / 10;
    path.lineTo(x + 3 * s, y);
    path.lineTo(x + 4 * s, y + height * 0.15);
    // Subtracting moves up: Beat(1, 17, 25, 13) has its peak at x 13.5, y 4.
    path.lineTo(x + 5 * s, y - height);
    path.lineTo(x + 6 * s, y + height * 0.3);
    path.lineTo(x + 7 * s, y);
    path.lineTo(x + 10 * s, y);
    return path;
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    // The floor of 1 avoids dividing by zero when both points coincide; from a pixel upwards, d is
    // a unit vector.
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    // For an arrow from (13.5, 12) to (6, 12), the head's strokes end at (9, 9.5) and (9, 14.5).
    p.drawLine(to, to - 3 * d + 2.5 * n);
    p.drawLine(to, to - 3 * d - 2.5 * n);
}

} // namespace

HICON LoadViewerIcon(int resourceId) {
    auto image = std::make_shared<QImage>(kWidth, kHeight, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    image->fill(Qt::transparent);
    // Declared after the image so that the painter is destroyed first, even on the null return.
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 60, 120);
    const QColor trace(200, 30, 30);
    p.setPen(QPen(ink, 1.5));
    switch (resourceId) {
    case kIconSingleMultiLine:
        p.setPen(QPen(trace, 1.5));
        for (int row = 0; row < 3; ++row)
            p.drawPath(Beat(2, 7 + row * 7, 23, 4));
        break;
    case kIconRepresentativeBeat:
        p.setPen(QPen(trace, 2));
        p.drawPath(Beat(1, 17, 25, 13));
        break;
    case kIconSuperimposition:
        p.setPen(QPen(trace, 1.5));
        p.drawPath(Beat(1, 16, 25, 11));
        p.setPen(QPen(ink, 1.5));
        p.drawPath(Beat(3, 18, 23, 8));
        break;
    case kIconAnnotations:
        p.setPen(QPen(trace, 1.5));
        p.drawPath(Beat(1, 19, 25, 8));
        p.setPen(QPen(ink, 1));
        p.setFont(QFont("DejaVu Sans", 7, QFont::Bold));
        p.drawText(QRectF(0, 0, kWidth, 10), Qt::AlignCenter, "N");
        break;
    case kIconTimeCaliper:
        p.drawLine(QPointF(5, 3), QPointF(5, 21));
        p.drawLine(QPointF(22, 3), QPointF(22, 21));
        Arrow(p, {13.5, 12}, {6, 12});
        Arrow(p, {13.5, 12}, {21, 12});
        break;
    case kIconVoltageCaliper:
        p.drawLine(QPointF(4, 3), QPointF(23, 3));
        p.drawLine(QPointF(4, 21), QPointF(23, 21));
        Arrow(p, {13.5, 12}, {13.5, 4});
        Arrow(p, {13.5, 12}, {13.5, 20});
        break;
    case kIconPrint:
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(7, 2, 13, 8));
        p.setBrush(QColor(170, 180, 200));
        p.drawRoundedRect(QRectF(2, 9, 23, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 13, 7));
        break;
    case kIconSettings: {
        p.setBrush(QColor(170, 180, 200));
        const QPointF centre(13.5, 12);
        for (int k = 0; k < 8; ++k) {
            // Without save and restore, the translations and rotations would add up from tooth to
            // tooth.
            p.save();
            p.translate(centre);
            p.rotate(45.0 * k);
            p.drawRect(QRectF(-1.5, -10, 3, 5));
            p.restore();
        }
        // Drawn after the teeth to cover their inner ends, which reach in to radius 5.
        p.drawEllipse(centre, 6, 6);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 2.5, 2.5);
        break;
    }
    default:
        return nullptr;
    }
    return image;
}

} // namespace Velt::Graphics

#include "graphics/controls/GraphicsIcons.h"

#include "graphics/viewer/ViewerIcons.h"
#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace Velt::Graphics {

namespace {

using namespace Icon;

// Every icon is drawn on a 24 x 24 grid and scaled to the size asked for.
constexpr double kGrid = 24;

const QColor kInk(30, 60, 120);
const QColor kRed(200, 30, 30);
const QColor kGreen(30, 140, 60);
const QColor kFill(170, 180, 200);

void Triangle(QPainter& p, double x, double y, double w, double h, bool right) {
    QPolygonF shape;
    if (right)
        shape << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
    else
        shape << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
    p.drawPolygon(shape);
}

void ArrowHead(QPainter& p, QPointF tip, double dx) {
    p.drawLine(tip, tip + QPointF(-3 * dx, -3));
    p.drawLine(tip, tip + QPointF(-3 * dx, 3));
}

void Clock(QPainter& p, QPointF centre, double radius) {
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre, centre + QPointF(0, -radius * 0.7));
    p.drawLine(centre, centre + QPointF(radius * 0.5, 0));
}

void Draw(QPainter& p, int code) {
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (code) {
    case kIconDelete:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case kIconFolder: {
        p.setBrush(QColor(235, 200, 90));
        QPolygonF folder;
        folder << QPointF(2, 6) << QPointF(9, 6) << QPointF(11, 8) << QPointF(22, 8) << QPointF(22, 19)
               << QPointF(2, 19);
        p.drawPolygon(folder);
        break;
    }
    case kIconHeart: {
        p.setBrush(kRed);
        p.setPen(QPen(kRed.darker(130), 1));
        QPainterPath heart(QPointF(12, 20));
        heart.cubicTo(QPointF(2, 13), QPointF(3, 4), QPointF(12, 8));
        heart.cubicTo(QPointF(21, 4), QPointF(22, 13), QPointF(12, 20));
        p.drawPath(heart);
        break;
    }
    case kIconHome: {
        p.setBrush(kFill);
        QPolygonF roof;
        roof << QPointF(3, 12) << QPointF(12, 4) << QPointF(21, 12);
        p.drawPolyline(roof);
        p.drawRect(QRectF(6, 12, 12, 9));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10.5, 15, 3, 6));
        break;
    }
    case kIconWarning: {
        p.setBrush(QColor(250, 210, 40));
        QPolygonF sign;
        sign << QPointF(12, 3) << QPointF(22, 20) << QPointF(2, 20);
        p.drawPolygon(sign);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17.5));
        break;
    }
    case kIconMeasure:
        p.drawLine(QPointF(5, 4), QPointF(5, 20));
        p.drawLine(QPointF(19, 4), QPointF(19, 20));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        ArrowHead(p, {18, 12}, 1);
        ArrowHead(p, {6, 12}, -1);
        break;
    case kIconGoNext:
    case kIconGoPrevious:
        p.setBrush(kFill);
        Triangle(p, 7, 5, 10, 14, code == kIconGoNext);
        break;
    case kIconGoNextTime:
    case kIconGoPreviousTime: {
        const bool next = code == kIconGoNextTime;
        Clock(p, {next ? 9.0 : 15.0, 12}, 7);
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        const double tip = next ? 22 : 2;
        p.drawLine(QPointF(next ? 16 : 8, 19), QPointF(tip, 19));
        ArrowHead(p, {tip, 19}, next ? 1 : -1);
        break;
    }
    case kIconCenter:
        p.drawEllipse(QPointF(12, 12), 7, 7);
        p.drawLine(QPointF(12, 2), QPointF(12, 8));
        p.drawLine(QPointF(12, 16), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(8, 12));
        p.drawLine(QPointF(16, 12), QPointF(22, 12));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
        break;
    case kIconShortcutKeys: {
        p.setBrush(QColor(235, 235, 240));
        p.drawRoundedRect(QRectF(2, 6, 20, 13), 2, 2);
        for (double x : {5.0, 9.0, 13.0, 17.0})
            p.drawRect(QRectF(x, 9, 2, 2));
        p.drawLine(QPointF(7, 15.5), QPointF(17, 15.5));
        break;
    }
    case kIconRoundTo: {
        // A clock hand brought back onto the whole second mark.
        Clock(p, {12, 12}, 9);
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 1), QPointF(12, 5));
        break;
    }
    case kIconGoToFirst:
    case kIconGoToLast: {
        const bool last = code == kIconGoToLast;
        p.setBrush(kFill);
        Triangle(p, last ? 6 : 9, 5, 9, 14, last);
        p.setPen(QPen(kInk, 2.5));
        const double bar = last ? 17 : 7;
        p.drawLine(QPointF(bar, 5), QPointF(bar, 19));
        break;
    }
    case kIconScrollPageLeft:
    case kIconScrollPageRight: {
        const bool right = code == kIconScrollPageRight;
        p.setBrush(kFill);
        Triangle(p, right ? 3 : 11, 5, 9, 14, right);
        Triangle(p, right ? 12 : 2, 5, 9, 14, right);
        break;
    }
    case kIconPlay:
        p.setPen(QPen(kGreen.darker(130), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kGreen);
        Triangle(p, 7, 4, 12, 16, true);
        break;
    case kIconPause:
        p.setBrush(kInk);
        p.drawRect(QRectF(6, 5, 4, 14));
        p.drawRect(QRectF(14, 5, 4, 14));
        break;
    case kIconHideButton:
    case kIconShowButton: {
        // A solid triangle: pointing up folds the controls away, pointing down brings them back.
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        const bool up = code == kIconHideButton;
        const double top = 1, bottom = kGrid - 1;
        const QPointF points[3] = {
            {1, up ? bottom : top}, {kGrid - 1, up ? bottom : top}, {kGrid / 2, up ? top : bottom}};
        p.drawPolygon(points, 3);
        break;
    }
    default:
        break;
    }
}

} // namespace

HICON LoadGraphicsIcon(int code, int width, int height) {
    if (code < 0 || code >= Icon::kGraphicsIconCount || width <= 0 || height <= 0)
        return nullptr;
    // The settings are the viewer's own gear.
    if (code == Icon::kIconSettings)
        if (const HICON gear = LoadViewerIcon(Velt::Graphics::kIconSettings))
            return std::make_shared<QImage>(
                gear->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / kGrid, height / kGrid);
    Draw(painter, code);
    painter.end();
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

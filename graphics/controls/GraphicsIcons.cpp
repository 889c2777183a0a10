/*
 * Draws small toolbar and button pictures with QPainter and hands them out as shared read-only
 * images. LoadGraphicsIcon and LoadPageIcon turn away empty sizes, then pass a drawing function to
 * DrawnIcon, which prepares a transparent image and a painter scaled so that the drawing code can
 * think in grid units. Draw and DrawPageIcon each pick one picture by its code and build it from
 * pens, brushes and the small shape helpers. The helpers work on the painter's current state and
 * some leave it changed, so the order of pen, brush and shape matters. Nothing is cached: each
 * load draws anew. SetButtonIcon and HasButtonIcon work on the Qt button behind a control.
 */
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

// The box has its top left corner at (x, y), and the apex sits at half height on the right or left
// side. Triangle(p, 7, 5, 10, 14, true) gives (7, 5), (17, 12) and (7, 19). Outline and fill are
// the caller's current pen and brush.
void Triangle(QPainter& p, double x, double y, double w, double h, bool right) {
    QPolygonF shape;
    if (right)
        shape << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
    else
        shape << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
    p.drawPolygon(shape);
}

// Two strokes run back from the tip. The sign of dx gives the direction: 1 points right, -1 points
// left. Tip (18, 12) with dx 1 ends at (15, 9) and (15, 15).
void ArrowHead(QPainter& p, QPointF tip, double dx) {
    p.drawLine(tip, tip + QPointF(-3 * dx, -3));
    p.drawLine(tip, tip + QPointF(-3 * dx, 3));
}

// The hands stand at twelve and three o'clock; y grows downwards, so the upright hand needs the
// minus. The pen is the caller's, and the white brush stays set afterwards.
void Clock(QPainter& p, QPointF centre, double radius) {
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre, centre + QPointF(0, -radius * 0.7));
    p.drawLine(centre, centre + QPointF(radius * 0.5, 0));
}

// The pen and brush are set here first, so a case changes just what differs from an ink outline
// without fill. A code without a case, such as kIconSettings, leaves the image transparent.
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
        // The outline runs from the bottom point up the left side to the notch at (12, 8) and back
        // down the right. The control points mirror each other about x = 12 (2 and 22, 3 and 21),
        // which keeps the halves equal.
        heart.cubicTo(QPointF(2, 13), QPointF(3, 4), QPointF(12, 8));
        heart.cubicTo(QPointF(21, 4), QPointF(22, 13), QPointF(12, 20));
        p.drawPath(heart);
        break;
    }
    case kIconHome: {
        p.setBrush(kFill);
        QPolygonF roof;
        roof << QPointF(3, 12) << QPointF(12, 4) << QPointF(21, 12);
        // A polyline is never filled, so the brush set above shows only in the walls drawn next.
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
        // A point drawn with a round cap becomes a dot as wide as the pen, here 2 units.
        p.drawPoint(QPointF(12, 17.5));
        break;
    }
    case kIconMeasure:
        p.drawLine(QPointF(5, 4), QPointF(5, 20));
        p.drawLine(QPointF(19, 4), QPointF(19, 20));
        // The shaft stops one unit short of each post, so that the arrow tips do not run into the
        // posts at 5 and 19.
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
        // The two pictures mirror each other about x = 12. For next, the dial spans 2 to 16 and
        // the arrow runs from 16 to 22; for previous, the dial spans 8 to 22 and the arrow runs
        // from 8 to 2.
        Clock(p, {next ? 9.0 : 15.0, 12}, 7);
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        const double tip = next ? 22 : 2;
        p.drawLine(QPointF(next ? 16 : 8, 19), QPointF(tip, 19));
        ArrowHead(p, {tip, 19}, next ? 1 : -1);
        break;
    }
    case kIconCenter:
        // The ring is drawn while the brush is still empty, so it stays hollow. The four hairs
        // cross the ring, whose left edge is at 5, and stop at 8 or 16 to leave room for the red
        // dot.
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
        // The apex points at the bar and keeps a gap of 2 units: last has its apex at 15 and bar
        // at 17, first its apex at 9 and bar at 7.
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
        // The apex of one triangle touches the base of the other: at x = 12 for right, at x = 11
        // for left.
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
        // Since y grows downwards, top is the smaller value. Pointing up puts the base at y = 23
        // and the apex at (12, 1); pointing down swaps the two heights.
        const QPointF points[3] = {
            {1, up ? bottom : top}, {kGrid - 1, up ? bottom : top}, {kGrid / 2, up ? top : bottom}};
        p.drawPolygon(points, 3);
        break;
    }
    default:
        break;
    }
}

// Leaves the painter without a pen and with the dot colour as its brush. A caller that goes on to
// draw an outline must set both again, or the shape would be filled over the dots.
void Dots(QPainter& p, const std::initializer_list<QPointF>& points, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF& point : points)
        p.drawEllipse(point, 1.6, 1.6);
}

// A sheet with its top right corner cut off by 4 units and lines of text on it. Pen and brush are
// left changed, so callers set their own for what follows.
void Page(QPainter& p, const QRectF& page) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    QPolygonF sheet;
    sheet << page.topLeft() << QPointF(page.right() - 4, page.top()) << QPointF(page.right(), page.top() + 4)
          << page.bottomRight() << page.bottomLeft();
    p.drawPolygon(sheet);
    p.setPen(QPen(kFill.darker(120), 1.2));
    // Lines start 5 units below the top and stop 2 above the bottom. A page from y = 2 to 19 gets
    // four, at 7, 10, 13 and 16; the printer's page from 2 to 11 gets one, at 7.
    for (double y = page.top() + 5; y < page.bottom() - 2; y += 3)
        p.drawLine(QPointF(page.left() + 2.5, y), QPointF(page.right() - 2.5, y));
}

// The glass is partly transparent, so what was drawn before shows through; call this after the
// picture it is to lie on.
void Magnifier(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(220, 235, 250, 200));
    p.drawEllipse(centre, radius, radius);
    // At 45 degrees the rim lies about 0.707 of the radius along each axis, so 0.72 starts the
    // handle just outside it. With centre 11 and radius 6 the handle runs from 15.32 to 20.12 on
    // both axes.
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
}

// Unlike Draw, no common pen or brush is set at the start: each case sets its own, or calls a
// helper that does, before its first stroke. A value without a case draws nothing.
void DrawPageIcon(QPainter& p, EPageIcon icon) {
    const QColor dots(30, 140, 60);
    const QPen dashed(kInk, 1.4, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case EPageIcon::RectangleSelection:
        // The first four dots lie inside the dashed square and the last two outside it, so that
        // the selection visibly leaves some out.
        Dots(p, {{8, 9}, {12, 14}, {16, 10}, {10, 17}, {4, 20}, {20, 4}}, dots);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 6, 14, 14));
        break;
    case EPageIcon::FreeSelection: {
        Dots(p, {{9, 9}, {13, 13}, {15, 8}, {10, 16}, {3, 21}, {21, 21}}, dots);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        QPainterPath loop(QPointF(5, 12));
        loop.cubicTo(QPointF(3, 3), QPointF(17, 1), QPointF(19, 9));
        loop.cubicTo(QPointF(21, 17), QPointF(14, 21), QPointF(9, 20));
        loop.cubicTo(QPointF(5, 19), QPointF(6, 15), QPointF(5, 12));
        p.drawPath(loop);
        break;
    }
    case EPageIcon::ResetSelection:
        Dots(p, {{5, 6}, {10, 12}, {16, 7}, {7, 18}, {18, 18}}, dots);
        p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
        break;
    case EPageIcon::InvertSelection:
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 6, 12, 12));
        p.setBrush(kFill);
        // Fills the half above the diagonal from (15, 6) to (3, 18); the box was drawn without a
        // fill, so the other half stays transparent.
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(15, 6), QPointF(3, 18)}));
        p.setPen(QPen(kGreen, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 5), QPointF(18, 19));
        p.drawLine(QPointF(18, 19), QPointF(15, 16));
        p.drawLine(QPointF(18, 19), QPointF(21, 16));
        p.drawLine(QPointF(18, 5), QPointF(15, 8));
        p.drawLine(QPointF(18, 5), QPointF(21, 8));
        break;
    case EPageIcon::ZoomGraph:
        p.setPen(QPen(kGreen, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(1, 19), QPointF(5, 15), QPointF(8, 17), QPointF(12, 9), QPointF(15, 12),
                                  QPointF(19, 5), QPointF(23, 8)}));
        Magnifier(p, {11, 11}, 6);
        break;
    case EPageIcon::ShowAverage:
    case EPageIcon::HideDots:
        // Both icons share the mean line and differ only in the dots, which come first so that the
        // line lies over them.
        if (icon == EPageIcon::ShowAverage)
            Dots(p, {{3, 14}, {6, 8}, {9, 17}, {12, 6}, {15, 15}, {18, 9}, {21, 13}}, dots);
        p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2, 13), QPointF(7, 11), QPointF(12, 12), QPointF(17, 10), QPointF(22, 11)}));
        break;
    case EPageIcon::PrintPreview:
        Page(p, QRectF(3, 2, 13, 17));
        Magnifier(p, {14, 14}, 4.5);
        break;
    case EPageIcon::Print:
        // Order makes the overlap: the body starts at y = 10 and hides the lower edge of the page,
        // which ends at 11, and the printed sheet then covers the body's lower edge from 16 on.
        Page(p, QRectF(7, 2, 10, 9));
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kFill);
        p.drawRoundedRect(QRectF(2, 10, 20, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 16, 12, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(18.5, 12.5), 1, 1);
        break;
    case EPageIcon::SavePdf:
        Page(p, QRectF(4, 2, 14, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(2, 12, 12, 6));
        p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 9), QPointF(19, 20));
        p.drawLine(QPointF(19, 20), QPointF(16, 17));
        p.drawLine(QPointF(19, 20), QPointF(22, 17));
        break;
    case EPageIcon::CutAndExport: {
        p.setPen(QPen(kGreen, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(
            QPolygonF({QPointF(1, 7), QPointF(6, 7), QPointF(8, 2), QPointF(10, 11), QPointF(12, 7), QPointF(23, 7)}));
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 10), QPointF(15, 20));
        p.drawLine(QPointF(15, 10), QPointF(9, 20));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7.5, 20), 2.5, 2.5);
        p.drawEllipse(QPointF(16.5, 20), 2.5, 2.5);
        p.setPen(QPen(kRed, 1.6, Qt::DashLine));
        p.drawLine(QPointF(12, 1), QPointF(12, 12));
        break;
    }
    }
}

// A picture drawn on the 24 x 24 grid at the size asked for.
template <class DrawFn> HICON DrawnIcon(int width, int height, DrawFn draw) {
    // A new QImage has undefined pixels, so it must be filled before painting or the background
    // would show leftovers.
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the shapes: at 48 x 48 a 1.6 unit line is 3.2 pixels wide. The
    // axes scale separately, so a size that is not square stretches the picture.
    painter.scale(width / kGrid, height / kGrid);
    draw(painter);
    painter.end();
    return image;
}

} // namespace

HICON LoadPageIcon(EPageIcon icon, int width, int height, bool disabled) {
    if (width <= 0 || height <= 0)
        return nullptr;
    HICON drawn = DrawnIcon(width, height, [icon](QPainter& p) { DrawPageIcon(p, icon); });
    if (!disabled)
        return drawn;
    // A pale grey copy: each pixel's lightness raised, its alpha kept.
    auto grey = std::make_shared<QImage>(drawn->convertToFormat(QImage::Format_ARGB32));
    // The first scanLine call detaches the copy from the pixels it may still share with the drawn
    // image, which stays unchanged.
    for (int y = 0; y < grey->height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey->scanLine(y));
        for (int x = 0; x < grey->width(); ++x) {
            // Maps grey 0 to 255 onto 150 to 240. The ink colour (30, 60, 120) has grey 59, which
            // gives 150 + 20 = 170. ARGB32 keeps colour apart from alpha, so the smooth edges
            // survive the change.
            const int level = 150 + qGray(line[x]) * 90 / 255;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}

HICON LoadGraphicsIcon(int code, int width, int height) {
    if (code < 0 || code >= Icon::kGraphicsIconCount || width <= 0 || height <= 0)
        return nullptr;
    // The settings are the viewer's own gear.
    if (code == Icon::kIconSettings)
        if (const HICON gear = LoadViewerIcon(Velt::Graphics::kIconSettings))
            return std::make_shared<QImage>(
                gear->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Settings also arrive here when the viewer has no gear to give; the result is then a
    // transparent image, not null.
    return DrawnIcon(width, height, [code](QPainter& p) { Draw(p, code); });
}

// A control whose widget is missing or is no QAbstractButton is left alone without a report. The
// icon size has to be set as well, because Qt would otherwise use the style's default size and
// shrink a larger picture to it.
void SetButtonIcon(Velt::Platform::CButton& button, const HICON& icon) {
    auto* widget = qobject_cast<QAbstractButton*>(button.Widget());
    if (!widget)
        return;
    widget->setIcon(icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon());
    if (icon)
        widget->setIconSize(icon->size());
    // The text goes even when the icon is null, so a button whose icon is taken away stays blank
    // until its text is set again.
    widget->setText(QString());
}

// Asks the Qt widget itself, so an icon set by other means counts too; anything that is no button
// answers false.
bool HasButtonIcon(Velt::Platform::CButton& button) {
    auto* widget = qobject_cast<QAbstractButton*>(button.Widget());
    return widget && !widget->icon().isNull();
}

} // namespace Velt::Graphics

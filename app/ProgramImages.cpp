#include "app/ProgramImages.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace Quorvel {

namespace {

const QColor kInk(30, 40, 60);
const QColor kBlue(31, 100, 160);

// One beat of ECG across the unit square: baseline, P wave, QRS spike, T wave.
QPainterPath BeatPath(const QRectF& box) {
    const auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    QPainterPath path(at(0.0, 0.6));
    path.lineTo(at(0.18, 0.6));
    path.quadTo(at(0.24, 0.45), at(0.30, 0.6));
    path.lineTo(at(0.38, 0.6));
    path.lineTo(at(0.43, 0.72));
    path.lineTo(at(0.50, 0.08));
    path.lineTo(at(0.57, 0.92));
    path.lineTo(at(0.62, 0.6));
    path.lineTo(at(0.70, 0.6));
    path.quadTo(at(0.79, 0.36), at(0.88, 0.6));
    path.lineTo(at(1.0, 0.6));
    return path;
}

QImage IconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF square(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, QColor(44, 132, 196));
    fill.setColorAt(1, QColor(18, 72, 120));
    painter.setPen(QPen(QColor(12, 48, 84), std::max(1.0, s / 32)));
    painter.setBrush(fill);
    painter.drawRoundedRect(square, s * 0.18, s * 0.18);
    painter.setPen(QPen(Qt::white, std::max(1.2, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(BeatPath(QRectF(s * 0.1, s * 0.16, s * 0.8, s * 0.68)));
    return image;
}

// A filing cabinet of three drawers: the archive program.
void DrawArchive(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(196, 150, 92));
    p.drawRoundedRect(QRectF(5.5, 2.5, 15, 21), 1.5, 1.5);
    p.setBrush(QColor(226, 190, 136));
    for (int drawer = 0; drawer < 3; ++drawer)
        p.drawRect(QRectF(7.5, 4.5 + drawer * 6.3, 11, 5));
    p.setBrush(kInk);
    for (int drawer = 0; drawer < 3; ++drawer)
        p.drawRect(QRectF(11.5, 6.5 + drawer * 6.3, 3, 1));
}

// A person beside a card of lines: the subject's data.
void DrawDemographics(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(250, 250, 244));
    p.drawRoundedRect(QRectF(2.5, 5.5, 21, 16), 2, 2);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(5.5, 8.5, 6, 6));
    p.drawChord(QRectF(3.5, 14.5, 10, 10), 0, 180 * 16);
    p.setPen(QPen(QColor(110, 110, 120), 1.5));
    for (int line = 0; line < 3; ++line)
        p.drawLine(QPointF(14.5, 10.5 + line * 3.5), QPointF(21, 10.5 + line * 3.5));
}

// A diskette: saving.
void DrawSave(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    QPainterPath body(QPointF(3.5, 3.5));
    body.lineTo(19.5, 3.5);
    body.lineTo(22.5, 6.5);
    body.lineTo(22.5, 22.5);
    body.lineTo(3.5, 22.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(200, 206, 214));
    p.drawRect(QRectF(7.5, 3.5, 10, 6));
    p.setBrush(QColor(30, 60, 100));
    p.drawRect(QRectF(14, 4.5, 2, 4));
    p.setBrush(QColor(250, 250, 244));
    p.drawRect(QRectF(6.5, 13.5, 13, 9));
}

// A round "i": about the program.
void DrawAbout(QPainter& p) {
    p.setPen(QPen(QColor(12, 48, 84), 1.2));
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(2.5, 2.5, 21, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(11.2, 6, 3.6, 3.6));
    p.drawRoundedRect(QRectF(11.3, 11, 3.4, 9), 1, 1);
}

// The toolbar's mask colour is black: a pixel that comes out black is lifted just off it.
void KeepOffMask(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0 && (line[x] & 0x00FFFFFF) == 0)
                line[x] = qRgba(1, 1, 1, qAlpha(line[x]));
    }
}

void MakePaleGrey(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = 120 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
}

// Draws the icon the first time it is asked for. Only a window on the screen asks, so a batch run draws nothing: its
// fills would start Qt's painting threads for no one, and the run would have to wait them out at its end.
class CProgramIconEngine final : public QIconEngine {
public:
    QIconEngine* clone() const override { return new CProgramIconEngine; }
    bool isNull() override { return false; }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Drawn().availableSizes(mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Drawn().pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    const QIcon& Drawn() {
        if (m_Icon.isNull()) {
            for (int size : {16, 24, 32, 48, 64, 128, 256})
                m_Icon.addPixmap(QPixmap::fromImage(IconImage(size)));
        }
        return m_Icon;
    }
    QIcon m_Icon;
};

} // namespace

QIcon ProgramIcon() {
    return QIcon(new CProgramIconEngine);
}

QImage ToolbarStrip(bool disabled) {
    QImage strip(kToolbarButtonSize * kToolbarImageCount, kToolbarButtonSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::Antialiasing);
        int index = 0;
        for (void (*draw)(QPainter&) : {DrawArchive, DrawDemographics, DrawSave, DrawAbout}) {
            painter.save();
            painter.translate(index++ * kToolbarButtonSize, 0);
            draw(painter);
            painter.restore();
        }
    }
    if (disabled)
        MakePaleGrey(strip);
    KeepOffMask(strip);
    return strip;
}

} // namespace Quorvel

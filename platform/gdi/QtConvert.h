#pragma once
// Conversions between the Windows-shaped value types and Qt's. A CRect's right and bottom edges are exclusive, a
// QRect's are inclusive: CRect(0,0,10,10) is QRect(0,0,10,10) by size, whose right() is 9.

#include "platform/gdi/Colour.h"
#include "platform/gdi/Rect.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <string>

namespace Velt::Platform {

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
inline QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline CRect FromQRect(const QRect& r) {
    return CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}
inline QPoint ToQPoint(const POINT& p) {
    return QPoint(p.x, p.y);
}
inline CPoint FromQPoint(const QPoint& p) {
    return CPoint(p.x(), p.y());
}
inline QSize ToQSize(const SIZE& s) {
    return QSize(s.cx, s.cy);
}
inline CSize FromQSize(const QSize& s) {
    return CSize(s.width(), s.height());
}
// Text for display: UTF-8, or, where the bytes are not valid UTF-8 (texts kept as read from binary formats),
// Windows-1252.
QString DecodeText(const std::string& bytes);
inline QString ToQString(const std::string& s) {
    return DecodeText(s);
}
inline std::string FromQString(const QString& s) {
    return s.toStdString();
}

} // namespace Velt::Platform

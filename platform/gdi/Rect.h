/*
 * Gives plain coordinate structs and, derived from them, classes with constexpr arithmetic.
 * CPoint, CSize and CRect add no fields to POINT, SIZE and RECT, so they convert implicitly from
 * the structs and can be passed where a struct is expected. In CRect, moving comes down to
 * OffsetRect, and the operators build on the named methods. Edges are not put in order
 * automatically: a rectangle with swapped edges stays so until NormalizeRect is called, and the
 * set operations treat it as empty.
 */
#pragma once
// Points, sizes and rectangles with the Windows semantics the drawing code relies on: y grows downwards, a
// rectangle's right and bottom edges are exclusive, and "normalised" means left <= right and top <= bottom.
// Free of Qt, so that layout arithmetic can live in libraries without a user interface.

#include "platform/gdi/WinTypes.h"

#include <algorithm>

namespace Velt::Platform {

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

class CSize : public SIZE {
public:
    constexpr CSize() = default;
    constexpr CSize(int x, int y) : SIZE{x, y} {}
    constexpr CSize(const SIZE& s) : SIZE(s) {}
    constexpr bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    constexpr CSize operator+(const CSize& o) const { return {cx + o.cx, cy + o.cy}; }
    constexpr CSize operator-(const CSize& o) const { return {cx - o.cx, cy - o.cy}; }
};

class CPoint : public POINT {
public:
    constexpr CPoint() = default;
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
    constexpr CPoint(const POINT& p) : POINT(p) {}
    // Explicit, so that a size does not turn into a point unasked and the overloads taking a SIZE
    // or a POINT stay distinct.
    constexpr explicit CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}
    constexpr void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    constexpr void Offset(const POINT& p) { Offset(p.x, p.y); }
    constexpr void SetPoint(int x0, int y0) {
        x = x0;
        y = y0;
    }
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr CPoint operator+(const CSize& s) const { return {x + s.cx, y + s.cy}; }
    constexpr CPoint operator+(const CPoint& p) const { return {x + p.x, y + p.y}; }
    constexpr CPoint operator-(const CSize& s) const { return {x - s.cx, y - s.cy}; }
    // The difference of two points is a size, while a point minus a size is again a point: (7, 5)
    // - (2, 1) gives the CSize (5, 4).
    constexpr CSize operator-(const CPoint& p) const { return {x - p.x, y - p.y}; }
    constexpr CPoint operator-() const { return {-x, -y}; }
    constexpr CPoint& operator+=(const CSize& s) {
        Offset(s.cx, s.cy);
        return *this;
    }
    constexpr CPoint& operator-=(const CSize& s) {
        Offset(-s.cx, -s.cy);
        return *this;
    }
};

class CRect : public RECT {
public:
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    // The size is added to the corner to get the exclusive edges: (10, 20) with size (30, 40)
    // gives right 40 and bottom 60.
    constexpr CRect(const POINT& topLeft, const SIZE& size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(const POINT& topLeft, const POINT& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while left and right are swapped; no absolute value is taken.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division rounds towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Empty when it covers no pixel: zero or negative width or height.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // The right and bottom edges are outside the rectangle.
    constexpr bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    constexpr void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    constexpr void SetRectEmpty() { *this = CRect(); }
    constexpr void CopyRect(const RECT* r) { *this = CRect(*r); }
    constexpr void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
    constexpr void OffsetRect(const SIZE& s) { OffsetRect(s.cx, s.cy); }
    // Offsets by the distance from the current corner, so the size is kept: (10, 20, 30, 50) moved
    // to (0, 0) shifts by (-10, -20) and becomes (0, 0, 20, 30).
    constexpr void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    constexpr void MoveToX(int x) { OffsetRect(x - left, 0); }
    constexpr void MoveToY(int y) { OffsetRect(0, y - top); }
    constexpr void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    constexpr void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    constexpr void InflateRect(const SIZE& s) { InflateRect(s.cx, s.cy); }
    // Nothing stops at zero size: (0, 0, 10, 10) deflated by 6 becomes (6, 6, 4, 4), which
    // IsRectEmpty reports as empty.
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    constexpr void DeflateRect(const SIZE& s) { InflateRect(-s.cx, -s.cy); }
    // Each axis is put in order on its own: (10, 0, 0, 5) becomes (0, 0, 10, 5).
    constexpr void NormalizeRect() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Intersection; an empty result becomes (0,0,0,0) and the function returns false, as the Windows call does.
    constexpr bool IntersectRect(const RECT& a, const RECT& b) {
        // The inner edges are collected in a local first, so a or b may be this rectangle. (0, 0,
        // 10, 10) and (10, 0, 20, 10) only touch: left and right both come out as 10, which counts
        // as empty.
        CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // Smallest rectangle holding both; an empty operand is ignored.
    constexpr bool UnionRect(const RECT& a, const RECT& b) {
        const CRect ra(a), rb(b);
        if (ra.IsRectEmpty() && rb.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        // An empty operand must stay out of the min and max below: (0, 0, 0, 0) would otherwise
        // stretch a rectangle at (50, 50) back to the origin.
        if (ra.IsRectEmpty()) {
            *this = rb;
            return true;
        }
        if (rb.IsRectEmpty()) {
            *this = ra;
            return true;
        }
        *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
        return true;
    }
    constexpr bool EqualRect(const RECT& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    constexpr bool operator==(const CRect& r) const { return EqualRect(r); }
    constexpr CRect operator&(const CRect& r) const {
        CRect out;
        out.IntersectRect(*this, r);
        return out;
    }
    constexpr CRect operator|(const CRect& r) const {
        CRect out;
        out.UnionRect(*this, r);
        return out;
    }
    constexpr CRect operator+(const POINT& p) const {
        CRect out(*this);
        out.OffsetRect(p);
        return out;
    }
    constexpr CRect operator-(const POINT& p) const {
        CRect out(*this);
        out.OffsetRect(-p.x, -p.y);
        return out;
    }
    constexpr CRect& operator+=(const POINT& p) {
        OffsetRect(p);
        return *this;
    }
    constexpr CRect& operator-=(const POINT& p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    // Lets a CRect be passed where a RECT pointer is expected. The pointer refers to this object,
    // so writes through it change the rectangle, and it must not be used after the object is gone.
    constexpr operator RECT*() { return this; }
    constexpr operator const RECT*() const { return this; }
};

} // namespace Velt::Platform

#pragma once
// The values and geometry of the range slider, apart from any window: a minimum and a maximum, the two chosen ends
// (left and right), an optional highlighted "visual" range, and the drag in progress. Every change that moves an
// end reports which notification the slider sends its parent: 0 when the left end moved, 1 when the right end moved
// and 2 when the whole range moved (by dragging it or by a key).
//
// Geometry along the slider's length (the width when horizontal, the height when vertical): with track length
// T = length - 2 x arrow width, the left thumb starts at T x (left - minimum) / (maximum - minimum) and the right
// thumb one arrow width further on for the right value; the selection lies between the two thumbs.

#include "platform/gdi/Rect.h"

#include <vector>

namespace Velt::Sordel {

class CRangeSliderModel {
public:
    using CRect = Velt::Platform::CRect;
    enum class EDrag { None, Left, Right, Range };
    enum ENotify : int { NotifyLeft = 0, NotifyRight = 1, NotifyRange = 2 };
    using Notifications = std::vector<int>;

    // The smaller value becomes the minimum (inverted: minimum = -b, maximum = -a); the ends are then put back
    // inside.
    Notifications SetRange(double a, double b);
    // Left = a and right = b (inverted: -b and -a), then put back inside the limits.
    Notifications SetPosition(double a, double b);
    // The range and position as the caller sees them (undoing the inversion).
    double GetMin() const { return m_bInverted ? -m_dMax : m_dMin; }
    double GetMax() const { return m_bInverted ? -m_dMin : m_dMax; }
    double GetLeft() const { return m_bInverted ? -m_dRight : m_dLeft; }
    double GetRight() const { return m_bInverted ? -m_dLeft : m_dRight; }
    // The stored values (negated when inverted), which the geometry works on.
    double StoredMin() const { return m_dMin; }
    double StoredMax() const { return m_dMax; }
    double StoredLeft() const { return m_dLeft; }
    double StoredRight() const { return m_dRight; }

    void SetVisualRange(double a, double b);
    void SetVisualMode(bool on) { m_bVisual = on; }
    bool IsVisualMode() const { return m_bVisual; }
    double VisualMin() const { return m_dVisualMin; }
    double VisualMax() const { return m_dVisualMax; }
    void SetInverted(bool inverted) { m_bInverted = inverted; }
    bool IsInverted() const { return m_bInverted; }
    void SetHorizontal(bool horizontal) { m_bHorizontal = horizontal; }
    bool IsHorizontal() const { return m_bHorizontal; }
    void SetArrowWidth(int width) { m_iArrowWidth = width; }
    int ArrowWidth() const { return m_iArrowWidth; }

    // ---- geometry, for a client area of the given size ----
    // The pixel at which a stored value's thumb starts along the length (before adding the arrow width).
    int ThumbOffset(double value, int length) const;
    CRect LeftThumb(int width, int height) const;
    CRect RightThumb(int width, int height) const;
    // Between the thumbs; empty when they touch.
    CRect Selection(int width, int height) const;
    // The highlighted part of the selection, empty when the visual range is off or does not overlap it.
    CRect VisualHighlight(int width, int height) const;

    // ---- dragging (coordinates along the length) ----
    // Starts a drag at pos when it hits a thumb or the selection; false (and no drag) elsewhere.
    bool BeginDrag(int pos, int width, int height);
    // Moves what is dragged to the pointer at pos; nothing while no drag is in progress.
    Notifications DragTo(int pos, int width, int height);
    void EndDrag() { m_eDrag = EDrag::None; }
    EDrag Dragging() const { return m_eDrag; }
    // What the last drag moved (the keys move it too).
    EDrag LastDragged() const { return m_eLastDrag; }

    // Moves what was dragged last (the left end before any drag) up or down by 0.1, or by 6 with Shift, keeping
    // the ends in order and inside the limits.
    Notifications Step(bool increase, bool shift);

private:
    Notifications Normalise();
    double Span() const { return m_dMax - m_dMin; }
    double ValueAt(double pixels, int length) const;
    int Length(int width, int height) const { return m_bHorizontal ? width : height; }
    CRect Along(int from, int to, int width, int height) const;

    double m_dMin = 0;
    double m_dMax = 1;
    double m_dLeft = 0;
    double m_dRight = 1;
    double m_dVisualMin = 0;
    double m_dVisualMax = 1;
    bool m_bVisual = false;
    bool m_bInverted = false;
    bool m_bHorizontal = true;
    int m_iArrowWidth = 5;
    EDrag m_eDrag = EDrag::None;
    EDrag m_eLastDrag = EDrag::None;
    double m_dGrabOffset = 0;
};

} // namespace Velt::Sordel

// The selection of CScatterPlot: a rectangle (dragged new, or resized by a side), a free-form region drawn with the
// mouse, or the click square of a double click. While the mouse draws it the selection lives in pixels; on release
// it is kept in axis values too, and every paint rebuilds the pixels from those values so that it follows zooming
// and scrolling. The dots are split into the indexes inside and outside it only when asked.

#include "graphics/plots/ScatterPlot.h"

#include "model/Rounding.h"
#include "platform/ui/PaintDC.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Velt::Graphics {

using namespace Velt::Platform;

// ---- values and pixels ----

void CScatterPlot::GetXYValuesFromPoint(int x, int y, double& X, double& Y) const {
    // Clamping keeps a drag that ends beyond the plot within the axis range. The min and max pairs
    // give std::clamp ordered limits even when an axis runs from high to low.
    X = std::clamp(GetXValueFromXp(x), std::min(XMin, XMax), std::max(XMin, XMax));
    Y = std::clamp(GetYValueFromYp(y), std::min(YMin, YMax), std::max(YMin, YMax));
}

// X0 is the pixel of XMin and Y0 that of YMax, since pixel rows grow downwards. With X0 = 50,
// NPixelX = 101, XMin = 0 and DeltaX = 10, the value 5 lands on 50 + 0.5 * 100 = 100. Values
// beyond the axes give pixels beyond the plot. An axis of zero length leaves its output untouched,
// so callers must initialise both.
void CScatterPlot::GetCoordinatesFromXYValues(double X, double Y, int& x, int& y) const {
    if (DeltaX != 0)
        x = RoundToInt(X0 + (X - XMin) / DeltaX * (NPixelX - 1));
    if (DeltaY != 0)
        y = RoundToInt(Y0 - (Y - YMax) / DeltaY * (NPixelY - 1));
}

// Gives one value pair per point in the same order. Points off the plot come back as axis limits,
// so converting them back does not restore their former pixels.
void CScatterPlot::FromCoordinatesToValues(const std::vector<CPoint>& points,
                                           std::vector<std::pair<double, double>>& values) const {
    values.clear();
    for (const CPoint& p : points) {
        double X = 0, Y = 0;
        GetXYValuesFromPoint(p.x, p.y, X, Y);
        values.emplace_back(X, Y);
    }
}

void CScatterPlot::FromValuesToCoordinates(const std::vector<std::pair<double, double>>& values,
                                           std::vector<CPoint>& points) const {
    points.clear();
    for (const auto& [X, Y] : values) {
        int x = 0, y = 0;
        GetCoordinatesFromXYValues(X, Y, x, y);
        points.emplace_back(x, y);
    }
}

// ---- shapes ----

void CScatterPlot::SetSingleClickRect(CPoint point, CRect& rect) {
    // The square is 4 pixels wide and high, a size DrawSelectionRectangle recognises as a click.
    // PtInRect leaves out the right and bottom edges, so it holds the pixels from point - 2 to
    // point + 1.
    rect = CRect(point.x - 2, point.y - 2, point.x + 2, point.y + 2);
}

void CScatterPlot::SetSingleClickRgn(CPoint point, CRgn& region) {
    region.SetRectRgn(point.x - 2, point.y - 2, point.x + 2, point.y + 2);
}

// Needs at least three points, which callers check first. The polygon closes itself from the last
// point to the first, and WINDING keeps the overlap of loops drawn in the same direction inside.
void CScatterPlot::RegionFromPoints() {
    SelectionRgn.CreatePolygonRgn(SelectionPoints.data(), static_cast<int>(SelectionPoints.size()), WINDING);
}

CRect CScatterPlot::RegionBox() const {
    CRect box;
    if (SelectionRgn.GetRgnBox(&box) == NULLREGION)
        box.SetRectEmpty();
    return box;
}

void CScatterPlot::RepaintArea(CRect area) {
    if (IsWindow() && !area.IsRectEmpty())
        InvalidateRect(&area, TRUE);
}

bool CScatterPlot::PtInSelection(CPoint point) const {
    switch (SelectionMode) {
    case SSM_RECTANGLE:
        return SelectionRect.PtInRect(point);
    case SSM_REGION:
        return SelectionRgn.PtInRegion(point);
    default:
        return false;
    }
}

// True when nothing larger than a click at this point is selected: at most one drawn point, and a
// rectangle that is either empty or exactly the click square.
bool CScatterPlot::IsClickSelection(CPoint point) const {
    CRect square;
    SetSingleClickRect(point, square);
    return SelectionPoints.size() <= 1 && (SelectionRect.IsRectEmpty() || SelectionRect == square);
}

// Remembers the pixels the selection covers now, so that they can be repainted after it has
// changed. The margin of 2 takes in the border. Without a selection mode the former area stays.
void CScatterPlot::SetCurrentSelectionArea() {
    if (SelectionMode == SSM_RECTANGLE) {
        SelectionArea = SelectionRect;
        SelectionArea.InflateRect(2, 2);
    } else if (SelectionMode == SSM_REGION) {
        SelectionArea = RegionBox();
        SelectionArea.InflateRect(2, 2);
    }
}

SCATTER_SELECTION_MODE CScatterPlot::SetSelectionMode(SCATTER_SELECTION_MODE mode) {
    if (mode < SSM_NONE || mode > SSM_REGION)
        mode = SSM_NONE;
    const SCATTER_SELECTION_MODE previous = SelectionMode;
    // Must run before the mode changes, because the area is taken from the rectangle or the region
    // according to the current mode.
    SetCurrentSelectionArea();
    SelectionMode = mode;
    if (mode != previous)
        RepaintArea(SelectionArea);
    return previous;
}

void CScatterPlot::ResetSelection() {
    // The area is measured first, since the shapes it comes from are emptied below.
    CRect area;
    if (SelectionMode == SSM_RECTANGLE)
        area = SelectionRect;
    else if (SelectionMode == SSM_REGION)
        area = RegionBox();
    area.InflateRect(2, 2);
    RepaintArea(area);
    SelectedDots.clear();
    UnselectedDots.clear();
    SelectionPoints.clear();
    SelectionValues.clear();
    SelectionRgn.SetRectRgn(0, 0, 0, 0);
    SelectionRect.SetRectEmpty();
}

void CScatterPlot::RescaleSelection() {
    // Without stored values the selection exists in pixels only, as while a new one is being
    // drawn, and those pixels must stay.
    if (SelectionValues.empty())
        return;
    if (SelectionMode == SSM_REGION) {
        FromValuesToCoordinates(SelectionValues, SelectionPoints);
        // Edges beyond the plot area stay just outside it.
        int l = 0, t = 0, r = 0, b = 0;
        // (l, t) and (r, b) are the pixel corners of the plot area.
        GetCoordinatesFromXYValues(XMin, YMax, l, t);
        GetCoordinatesFromXYValues(XMax, YMin, r, b);
        // Points on the limit move out too: a drag beyond the plot was stored as the axis limit,
        // and a region leaves out its right and bottom boundary. With r = 400, a point at 400 or
        // at 900 goes to 401, so dots on the last column are still inside.
        for (CPoint& p : SelectionPoints) {
            if (p.x <= l)
                p.x = l - 1;
            else if (p.x >= r)
                p.x = r + 1;
            if (p.y <= t)
                p.y = t - 1;
            else if (p.y >= b)
                p.y = b + 1;
        }
        if (SelectionValues.size() >= 3)
            RegionFromPoints();
    } else if (SelectionMode == SSM_RECTANGLE && SelectionValues.size() == 2) {
        int l = 0, t = 0, r = 0, b = 0;
        // The first pair is the top left corner, thus the smaller X and the larger Y on ascending
        // axes; OnLButtonUp stores them in this order.
        GetCoordinatesFromXYValues(SelectionValues[0].first, SelectionValues[0].second, l, t);
        GetCoordinatesFromXYValues(SelectionValues[1].first, SelectionValues[1].second, r, b);
        SelectionRect = CRect(l, t, r, b);
    }
}

// Splits by index and leaves both lists empty when the dots are hidden or there is no selection to
// test against, rather than calling every dot unselected.
void CScatterPlot::SelectDotsWithinSelection() {
    SelectedDots.clear();
    UnselectedDots.clear();
    if (bHideDots || SelectionMode == SSM_NONE ||
        (SelectionMode == SSM_REGION && SelectionPoints.empty() && RegionBox().IsRectEmpty()))
        return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (SelectionMode == SSM_RECTANGLE) {
        // The top pixel gives the larger Y, so y1 is the upper bound and y2 the lower. A rectangle
        // from 120 at its top to 80 at its bottom accepts a dot at 100 because 80 <= 100 <= 120.
        GetXYValuesFromPoint(SelectionRect.left, SelectionRect.top, x1, y1);
        GetXYValuesFromPoint(SelectionRect.right, SelectionRect.bottom, x2, y2);
    }
    const std::size_t count = DotCount();
    for (std::size_t i = 0; i < count; ++i) {
        const double X = DotX(i), Y = DotY(i);
        // A dot beyond the current axes counts as unselected whatever the shape.
        bool selected = XMin <= X && X <= XMax && YMin <= Y && Y <= YMax;
        if (selected && SelectionMode == SSM_RECTANGLE) {
            selected = x1 <= X && X <= x2 && y2 <= Y && Y <= y1;
        } else if (selected) {
            // The region exists in pixels, so the dot is rounded to its pixel and tested there.
            int x = 0, y = 0;
            GetCoordinatesFromXYValues(X, Y, x, y);
            selected = SelectionRgn.PtInRegion(x, y);
        }
        (selected ? SelectedDots : UnselectedDots).push_back(static_cast<int>(i));
    }
    const auto byX = [this](int a, int b) {
        return DotX(static_cast<std::size_t>(a)) < DotX(static_cast<std::size_t>(b));
    };
    // Dots already in X order, as in a time series, skip the sort and keep their index order among
    // equal X values.
    for (std::vector<int>* dots : {&SelectedDots, &UnselectedDots})
        if (!std::is_sorted(dots->begin(), dots->end(), byX))
            std::sort(dots->begin(), dots->end(), byX);
}

// ---- feedback while the mouse draws ----

void CScatterPlot::DrawSelectionRectangle() {
    // The tests depend on the rectangle alone while the window exists, so an outline skipped when
    // drawn is also skipped when erased and the pairs of calls stay balanced.
    if (SelectionRect.IsRectEmpty() || (SelectionRect.Width() == 4 && SelectionRect.Height() == 4) || !IsWindow())
        return;
    // Drawn twice with the inverting mix, the band leaves the window as it was.
    CClientDC dc(this);
    const int oldMix = dc.SetROP2(R2_NOTXORPEN);
    CPen* oldPen = dc.SelectObject(&SelBorderPen);
    // The null brush makes Rectangle draw the outline only, leaving the dots within it untouched.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&SelectionRect);
    dc.SelectObject(oldPen);
    if (auto* brush = dynamic_cast<CBrush*>(oldBrush))
        dc.SelectObject(brush);
    dc.SetROP2(oldMix);
}

// Draws the whole open line again at each call with the normal mix, so nothing here erases it; the
// repaint in OnLButtonUp does.
void CScatterPlot::DrawSelectionRegion() {
    if (!IsWindow() || SelectionPoints.empty())
        return;
    CClientDC dc(this);
    CPen* oldPen = dc.SelectObject(&SelBorderPen);
    dc.Polyline(SelectionPoints.data(), static_cast<int>(SelectionPoints.size()));
    dc.SelectObject(oldPen);
}

// ---- mouse ----

void CScatterPlot::OnLButtonDown(UINT flags, CPoint point) {
    // Kept until the button is released, so that OnLButtonUp treats the whole gesture as the
    // context view's even if the mouse leaves it.
    m_bPressInContextView = ContextViewDisplayed() && point.y >= ContextViewRect.top;
    if (m_bPressInContextView) {
        CPlotBase::OnLButtonDown(flags, point);
        return;
    }
    // Taken before any reset, so that the release can repaint where the old selection was.
    SetCurrentSelectionArea();
    // A rectangle mode looks at the rectangle only and a region mode at the region only; without a
    // mode, being outside either is enough.
    const bool outside = (SelectionMode != SSM_RECTANGLE && !SelectionRgn.PtInRegion(point)) ||
                         (SelectionMode != SSM_REGION && !SelectionRect.PtInRect(point));
    const bool overSide = bOverVerticalSide || bOverHorizontalSide;
    // (0, 0) in NewRectStart means that no drag is under way. The new selection starts as a click
    // square, which a press without movement leaves in place.
    if (outside && NewRectStart == CPoint(0, 0) && !overSide) {
        ResetSelection();
        SelectionPoints.push_back(point);
        SetSingleClickRect(point, SelectionRect);
        SetSingleClickRgn(point, SelectionRgn);
    }
    if (SelectionMode == SSM_RECTANGLE) {
        // A press on a side resizes the rectangle, while one elsewhere, even inside it, starts a
        // new rectangle from that point.
        if (overSide)
            EdgeDragAnchor = point;
        else
            NewRectStart = point;
    } else if (SelectionMode == SSM_REGION && !SelectionRgn.PtInRegion(point)) {
        NewRectStart = point;
        SelectionPoints.push_back(point);
    }
    CPlotBase::OnLButtonDown(flags, point);
}

void CScatterPlot::OnMouseMove(UINT flags, CPoint point) {
    if (ContextViewDisplayed() && point.y >= ContextViewRect.top) {
        CPlotBase::OnMouseMove(flags, point);
        return;
    }
    if (SelectionMode == SSM_REGION) {
        // The region stays the click square until release, so small jitters around the start add
        // no points.
        if ((flags & MK_LBUTTON) && !SelectionRgn.PtInRegion(point)) {
            SelectionPoints.push_back(point);
            DrawSelectionRegion();
        }
    } else if (SelectionMode == SSM_RECTANGLE) {
        CRect& r = SelectionRect;
        if (!r.IsRectEmpty()) {
            const bool nearVertical = std::abs(point.x - r.left) <= 2 || std::abs(point.x - r.right) <= 2;
            const bool nearHorizontal = std::abs(point.y - r.top) <= 2 || std::abs(point.y - r.bottom) <= 2;
            // At a corner the vertical side wins. OnSetCursor and the next press read these flags.
            bOverVerticalSide = nearVertical && r.top <= point.y && point.y <= r.bottom;
            bOverHorizontalSide = !bOverVerticalSide && nearHorizontal && r.left <= point.x && point.x <= r.right;
        }
        // The exact comparison means that holding Shift or Ctrl suspends resizing.
        if (EdgeDragAnchor != CPoint(0, 0) && flags == MK_LBUTTON) {
            DrawSelectionRectangle();
            // The anchor moves with its side so that the next move still finds it within 2 pixels.
            // With the right side at 200 and the anchor at 201, a move to 230 sets both to 230. X
            // and Y are tested separately, so a corner drags two sides, and no side may cross its
            // opposite.
            CPoint& anchor = EdgeDragAnchor;
            if (std::abs(anchor.x - r.right) <= 2 && point.x > r.left)
                r.right = anchor.x = point.x;
            else if (std::abs(anchor.x - r.left) <= 2 && point.x < r.right)
                r.left = anchor.x = point.x;
            if (std::abs(anchor.y - r.top) <= 2 && point.y < r.bottom)
                r.top = anchor.y = point.y;
            else if (std::abs(anchor.y - r.bottom) <= 2 && point.y > r.top)
                r.bottom = anchor.y = point.y;
            DrawSelectionRectangle();
        } else if (NewRectStart != CPoint(0, 0)) {
            DrawSelectionRectangle();
            // A point level with the start would give an empty rectangle, so the last one stays.
            // Normalising allows any direction: from (50, 50) to (20, 80) gives left 20, top 50,
            // right 50, bottom 80.
            if (NewRectStart.x != point.x && NewRectStart.y != point.y) {
                r = CRect(NewRectStart, point);
                r.NormalizeRect();
            }
            DrawSelectionRectangle();
        }
    }
    CPlotBase::OnMouseMove(flags, point);
}

void CScatterPlot::OnLButtonUp(UINT flags, CPoint point) {
    // A press in the context view moved the window, not the selection: the selection keeps its values, so that it
    // follows the data to its new place at the next paint.
    if (std::exchange(m_bPressInContextView, false)) {
        CPlotBase::OnLButtonUp(flags, point);
        return;
    }
    NewRectStart = EdgeDragAnchor = CPoint(0, 0);
    bOverVerticalSide = bOverHorizontalSide = false;
    // Fewer than three points enclose nothing, so the click square remains the region.
    if (SelectionPoints.size() >= 3)
        RegionFromPoints();
    if (SelectionMode == SSM_RECTANGLE) {
        CRect area = SelectionRect;
        area.InflateRect(2, 2);
        RepaintArea(area);
        SelectionValues.clear();
        FromCoordinatesToValues({SelectionRect.TopLeft(), SelectionRect.BottomRight()}, SelectionValues);
    } else if (SelectionMode == SSM_REGION) {
        // The line drawn while the mouse moved goes with the repaint, also where it enclosed nothing (a straight
        // drag gives an empty region whose box holds none of the line).
        CRect area = RegionBox();
        // Each point becomes a rectangle of one pixel because UnionRect ignores empty ones.
        for (const CPoint& p : SelectionPoints)
            area.UnionRect(area, CRect(p.x, p.y, p.x + 1, p.y + 1));
        area.InflateRect(2, 2);
        RepaintArea(area);
        FromCoordinatesToValues(SelectionPoints, SelectionValues);
    }
    // Clears what the selection covered at the time of the press.
    RepaintArea(SelectionArea);
    CPlotBase::OnLButtonUp(flags, point);
}

// A double click inside an existing selection uses it as it is; elsewhere it replaces it with a
// click square, set after the reset because the reset empties both shapes.
void CScatterPlot::OnLButtonDblClk(UINT flags, CPoint point) {
    if (SelectionMode == SSM_NONE)
        return;
    if (SelectionMode == SSM_REGION) {
        if (SelectionPoints.size() < 3 || !SelectionRgn.PtInRegion(point)) {
            ResetSelection();
            SetSingleClickRgn(point, SelectionRgn);
        }
    } else if (SelectionRect.IsRectEmpty() || !SelectionRect.PtInRect(point)) {
        ResetSelection();
        SetSingleClickRect(point, SelectionRect);
    }
    // The lists must be filled before the messages go out: SendMessage returns only after the
    // handlers have run, and they may read the selected dots. A click that finds no dot drops the
    // selection silently.
    SelectDotsWithinSelection();
    if (SelectedDots.empty()) {
        ResetSelection();
    } else {
        SendMessage(WM_SCATTER_DOTS_SELECTED, 0, 0);
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_SCATTER_DOTS_SELECTED, 0, 0);
    }
    NewRectStart = CPoint(0, 0);
    CPlotBase::OnLButtonDblClk(flags, point);
}

BOOL CScatterPlot::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // Returning TRUE ends the handling, so the resize arrow is not replaced by the default cursor.
    if (bOverVerticalSide) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    if (bOverHorizontalSide) {
        SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        return TRUE;
    }
    return CPlotBase::OnSetCursor(wnd, hitTest, message);
}

} // namespace Velt::Graphics

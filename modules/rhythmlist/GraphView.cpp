/*
 * Draws the rhythms plot and turns mouse actions on it into selected episodes, edit commands or a
 * new current time. The page hands in trend vectors and bars; OnDraw sets the axes, lets the base
 * plot draw, then adds noise, trend, time mark, bars and selection, and the context strip reuses
 * the same drawing. A press sets the anchor, a move builds the selection rectangle, and a release
 * hit-tests it and passes the bars to the page. Plot coordinates are milliseconds, annotations are
 * in samples, so the sampling rate links the two.
 */
#include "modules/rhythmlist/GraphView.h"

#include "graphics/report/DrawingPrimitives.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "modules/rhythmlist/RhythmList.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Menu.h"
#include "vcore/ui/MemDC.h"

#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace Velt::RhythmList {

using namespace Velt::Platform;
namespace AS = Velt::AnnotationSpecification;

namespace {

constexpr COLORREF kLineColour = RGB(10, 20, 120);
constexpr COLORREF kBandColour = RGB(99, 151, 208);
constexpr COLORREF kCurrentTimeColour = RGB(255, 120, 0);

} // namespace

// The position in this list is added to kFirstRhythm to form the menu command, so a change of
// order changes the commands. Type 84 is at index 4 and gets 3284. The commands must stay below
// kFirstBlock, 3377.
const std::vector<int>& CGraphView::OfferedRhythmTypes() {
    static const std::vector<int> types{80, 81, 82, 84, 90, 91, 92, 104, 105, 106};
    return types;
}

CGraphView::CGraphView() {
    bTimeOnX = true;
}

void CGraphView::OnInitialUpdate() {
    CPlotBase::OnInitialUpdate();
    ContextViewOptions.MinWidth = 600000;
    ContextViewOptions.WidthStep = 60000;
    ContextViewOptions.MaxWidth = 86400000;
    ResetSelection();
}

// Gives 0 without a page or recording. DrawContent checks for that before it divides; the hit test
// and SelectionSpan only multiply, so their limits collapse to sample 0.
double CGraphView::SamplingRate() const {
    return m_pPage && m_pPage->Recording() ? double(m_pPage->Recording()->GetSampleRate()) : 0.0;
}

void CGraphView::SetTrend(const std::vector<std::uint32_t>& times, const std::vector<int>& values,
                          const std::vector<double>& bands, int top) {
    m_pTimes = &times;
    m_pValues = &values;
    m_pBands = &bands;
    // While the time axis scrolls, its range belongs to the scrolling and is left alone; otherwise
    // the axis is stretched to the last entry.
    if ((!bScrollingTime || !bTimeOnX) && !times.empty())
        SetAxisValue(0, times.back(), "X");
    m_iBottom = 0;
    m_iTop = top;
}

void CGraphView::SetBars(const std::vector<CRhythmBar>& bars, int minimumTop) {
    m_Bars = bars;
    double highest = 0;
    for (const CRhythmBar& bar : bars)
        highest = std::max(highest, bar.value);
    // The axis reaches the highest bar but never ends below minimumTop: bars up to 37 with a
    // minimum of 10 give 37, no bars give 10. The 1 keeps the range from being empty when the
    // minimum is 0.
    SetAxisValue(0, std::max({minimumTop, int(highest), 1}), "Y2");
    m_bSecondaryAxis = true;
}

// Linear map that does not clip, so callers limit the result to the plot themselves. With X0 = 50,
// XMin = 0, NPixelX = 600 and DeltaX = 3600000, a time of 1800000 ms gives pixel 350. A zero
// DeltaX is replaced by 1 to avoid a division by zero.
int CGraphView::XPixel(double ms) const {
    return int(X0 + (ms - XMin) * NPixelX / (DeltaX == 0 ? 1 : DeltaX));
}

void CGraphView::SetCurrentTime(double ms) {
    // The old pixel must be taken before the time changes, so that the old mark is erased as well
    // as the new one drawn. Strips of 5 pixels on either side cover the 4-pixel mark without
    // repainting the whole plot.
    const int oldX = XPixel(m_dCurrentTime);
    m_dCurrentTime = ms;
    const int newX = XPixel(ms);
    for (int x : {oldX, newX}) {
        const CRect strip(x - 5, int(Y0), x + 5, int(Y0 + NPixelY));
        CView::InvalidateRect(&strip, FALSE);
    }
    if (ContextViewDisplayed())
        CView::InvalidateRect(&ContextViewRect, FALSE);
}

void CGraphView::CenterOnCurrentTime() {
    // The window starts half its width before the current time, but not before RangeMin: a window
    // of 3600000 ms and a time of 5400000 ms scroll to 3600000.
    if (IsScrollingTime())
        ScrollToTime(std::max(RangeMin, m_dCurrentTime - WindowDimension / 2.0));
}

void CGraphView::PickTime(int x) {
    if (x < X0 || x > X0 + NPixelX)
        return;
    // The time is stored before the page is told, so that a page asking for CurrentTime() gets the
    // new one.
    SetCurrentTime(GetXValueFromXp(x));
    if (m_pPage)
        m_pPage->SendCurrentTime();
}

// A bar is hit when it overlaps the rectangle in time and is at least as high as the rectangle's
// bottom edge; the top edge plays no part. A rectangle drawn wholly above a short bar therefore
// misses it. The rectangle must be normalized, and the result holds copies of the bars.
std::vector<CRhythmBar> CGraphView::HitTestBars(const CRect& rect) const {
    std::vector<CRhythmBar> hits;
    const double rate = SamplingRate();
    // Annotations are positioned in samples, so the pixel limits go through milliseconds: 2000 ms
    // at 250 samples per second is sample 500.
    const double from = GetXValueFromXp(rect.left) / 1000 * rate, to = GetXValueFromXp(rect.right) / 1000 * rate;
    const double lowest = GetYValueFromY2p(rect.bottom);
    for (const CRhythmBar& bar : m_Bars) {
        const CECGAnnotation& a = **bar.annotation;
        if (m_pPage && !m_pPage->IsInCategory(a.GetType()))
            continue;
        if (a.GetStart() <= to && a.GetEnd() >= from && bar.value >= lowest)
            hits.push_back(bar);
    }
    return hits;
}

std::vector<CRhythmBar> CGraphView::BarsAtPoint(int x, int y) const {
    // The box is 4 pixels wide so that very narrow bars can still be clicked; its bottom is the
    // clicked row, so the bar must reach up to the pointer.
    return HitTestBars(CRect(x - 2, y - 1, x + 2, y));
}

bool CGraphView::IsSelectedBarAt(int x, int y) const {
    for (const CRhythmBar& bar : BarsAtPoint(x, y))
        if (bar.selected)
            return true;
    return false;
}

void CGraphView::ResetSelection() {
    m_Selection.SetRectEmpty();
    std::fill(std::begin(m_dCorner), std::end(m_dCorner), 0.0);
    // An anchor x below 0 means that no drag is under way; OnMouseMove and OnLButtonUp test for
    // it.
    m_Anchor = CPoint(-1, -1);
    HideSelectionTip();
}

// Rebuilds the pixel rectangle from the stored corners, so scrolling or resizing between two
// drawings moves it with the data. An empty rectangle returns early because its corners may be
// left over from an earlier drag.
void CGraphView::UpdateSelectionRect() {
    if (m_Selection.IsRectEmpty())
        return;
    m_Selection = CRect(XPixel(m_dCorner[0]), GetY2pFromYValue(m_dCorner[1]), XPixel(m_dCorner[2]),
                        GetY2pFromYValue(m_dCorner[3]));
    m_Selection.NormalizeRect();
}

void CGraphView::SelectionSpan(double& start, double& end) const {
    const double rate = SamplingRate();
    // An emptied rectangle has equal left and right edges, so start and end come out equal.
    start = GetXValueFromXp(m_Selection.left) / 1000 * rate;
    end = GetXValueFromXp(m_Selection.right) / 1000 * rate;
}

std::string CGraphView::SpanText(const CRect& rect) const {
    // Part seconds are cut off and hours do not wrap at 24: a span of 3725000 ms reads 01:02:05.
    const long long seconds = (long long)((GetXValueFromXp(rect.right) - GetXValueFromXp(rect.left)) / 1000);
    char text[48];
    std::snprintf(text, sizeof text, "Selection: %02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

void CGraphView::OnDraw(CDC* target) {
    if (m_pValues->size() < 2)
        return;
    Velt::Core::CMemDC dc(target);
    EnableSecondaryAxis(m_bSecondaryAxis);
    // The axis ranges are set before the base class draws, since the content drawn afterwards
    // converts its values with them.
    SetAxisValue(m_iBottom, m_iTop, "Y");
    CPlotBase::OnDraw(&dc);
    DrawContent(&dc, false);
    if (m_pPage)
        m_pPage->SyncMinutesToShow();
}

void CGraphView::DrawContextView(CDC* dc) {
    DrawContent(dc, true);
}

// Later layers cover earlier ones: noise, trend, current time, bars, selection. The context strip
// gets the same layers except the selection.
void CGraphView::DrawContent(CDC* dc, bool context) {
    const CRect plot(int(X0), int(Y0), int(X0 + NPixelX), int(Y0 + NPixelY));
    CHolter* recording = m_pPage ? m_pPage->Recording() : nullptr;
    const double rate = SamplingRate();
    if (recording && rate > 0 && m_pPage->Options().showNoise) {
        for (const CECGAnnotationPtr& noise : recording->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_NOISE)) {
            const double start = noise->GetStart() / rate * 1000, end = noise->GetEnd() / rate * 1000;
            // Noise without a finite end is skipped, since infinity cannot be turned into a pixel;
            // the rest is clipped to the plot.
            if (!std::isfinite(end) || end < XMin || start > XMax)
                continue;
            CRect area(std::max(XPixel(start), plot.left), plot.top, std::min(XPixel(end), plot.right), plot.bottom);
            Velt::Graphics::ShadeRect(dc, area, RGB(0, 0, 0), 99);
        }
    }
    DrawTrend(dc);
    if (m_dCurrentTime >= XMin && m_dCurrentTime <= XMax) {
        const int x = XPixel(m_dCurrentTime);
        CRect mark(x - 2, plot.top, x + 2, plot.bottom);
        Velt::Graphics::ShadeRect(dc, mark, kCurrentTimeColour, 85);
    }
    DrawBars(dc, context);
    if (!context && !m_Selection.IsRectEmpty()) {
        UpdateSelectionRect();
        CRect shade = m_Selection;
        Velt::Graphics::ShadeRect(dc, shade, RGB(0, 0, 0), 40);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        // Under the selection's lower-left corner; a selection that reaches down to the time axis has its span
        // just inside its bottom edge, clear of the axis's labels.
        const std::string span = SpanText(m_Selection);
        const CSize extent = dc->GetTextExtent(span);
        const int axis = int(Y0 + NPixelY);
        // With the axis at 400, a selection bottom at 395 and text 14 high, 397 would run past the
        // axis, so the text moves up to 384.
        int top = m_Selection.bottom + 2;
        if (top + extent.cy > axis)
            top = std::max(m_Selection.top, axis - extent.cy - 2);
        m_SelectionText = CRect(m_Selection.left, top, m_Selection.left + extent.cx, top + extent.cy);
        dc->TextOut(m_SelectionText.left, m_SelectionText.top, span);
    }
}

void CGraphView::DrawTrend(CDC* dc) {
    CPen line(PS_SOLID, 2, kLineColour), band(PS_SOLID, 1, kBandColour);
    CPen* old = dc->SelectObject(&line);
    // At least 1, because the band height is divided by it.
    const double range = std::max(1, m_iTop - m_iBottom);
    const int top = int(Y0), bottom = int(Y0 + NPixelY);
    // Entries on one pixel column are drawn as one stroke: the line's and the band's extremes of the column.
    int column = INT32_MIN, lineLow = 0, lineHigh = 0, bandLow = 0, bandHigh = 0;
    bool hasBand = false, connected = false;
    CPoint previous;
    auto flush = [&] {
        if (column == INT32_MIN)
            return;
        if (hasBand) {
            dc->SelectObject(&band);
            dc->MoveTo(column, bandLow);
            // LineTo leaves out its end pixel; the extra 1 includes the band's last row and makes
            // a band of one row visible.
            dc->LineTo(column, bandHigh + 1);
        }
        dc->SelectObject(&line);
        // The stroke starts at the low end of the previous column, which joins the columns into
        // one line. After a gap it starts in its own column.
        if (connected)
            dc->MoveTo(previous);
        else
            dc->MoveTo(column, lineHigh);
        dc->LineTo(column, lineHigh);
        dc->LineTo(column, lineLow);
        previous = CPoint(column, lineLow);
        connected = true;
        column = INT32_MIN;
        hasBand = false;
    };
    const std::vector<std::uint32_t>& times = *m_pTimes;
    const std::vector<int>& values = *m_pValues;
    const std::vector<double>& bands = *m_pBands;
    const std::size_t n = std::min(times.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double t = times[i];
        if (t < XMin || t > XMax) {
            flush();
            continue;
        }
        // A value of -1 means no value: the pending column is drawn and the line is broken, so
        // nothing bridges the gap.
        if (values[i] == -1) {
            flush();
            connected = false;
            continue;
        }
        const int x = XPixel(t);
        // Values above the axis are drawn along the plot's top edge.
        const int y = std::max(top, GetYpFromYValue(values[i]));
        if (x != column)
            flush();
        if (column == INT32_MIN) {
            column = x;
            lineLow = lineHigh = y;
        }
        lineLow = std::min(lineLow, y);
        lineHigh = std::max(lineHigh, y);
        if (i < bands.size() && bands[i] >= 0) {
            // The spread is drawn to both sides of the line: 150 on a range of 1500 with NPixelY =
            // 301 gives 30 pixels each way. Negative bands mean no spread.
            const int half = int(bands[i] / range * (NPixelY - 1));
            const int b0 = std::max(top, y - half), b1 = std::min(bottom, y + half);
            bandLow = hasBand ? std::min(bandLow, b0) : b0;
            bandHigh = hasBand ? std::max(bandHigh, b1) : b1;
            hasBand = true;
        }
    }
    flush();
    // The old pen must be selected back before the two local pens are destroyed.
    dc->SelectObject(old);
}

// Neighbouring bars are gathered in one pending rectangle, which is painted when a bar does not
// fit it. The painted set remembers each column with its top and bottom, so a rectangle made up of
// columns already painted is not shaded again.
void CGraphView::DrawBars(CDC* dc, bool context) {
    if (!m_bSecondaryAxis)
        return;
    const int left = int(X0), right = int(X0 + NPixelX);
    const COLORREF selectedColour = m_pPage ? m_pPage->SelectedRegionColor() : RGB(99, 151, 208);
    std::set<std::tuple<int, int, int>> painted;
    CRect pending, last;
    COLORREF pendingColour = 0;
    bool pendingSelected = false, hasPending = false;
    auto paint = [&] {
        if (!hasPending || pending == last)
            return;
        bool fresh = false;
        // The insert has to stand before the "or": the other way round it would be skipped once
        // fresh is true, and the remaining columns would not be recorded.
        for (int x = pending.left; x < pending.right; ++x)
            fresh = painted.insert({pending.top, pending.bottom, x}).second || fresh;
        if (fresh) {
            if (context && (pending.Width() < 5 || pending.Height() < 10))
                dc->FillSolidRect(&pending, RGB(255 - (255 - GetRValue(pendingColour)) / 100,
                                                255 - (255 - GetGValue(pendingColour)) / 100,
                                                255 - (255 - GetBValue(pendingColour)) / 100));
            else
                Velt::Graphics::ShadeRect(dc, pending, pendingColour, 99);
            if (pendingSelected)
                Velt::Graphics::ShadeRect(dc, pending, selectedColour, 80);
        }
        last = pending;
        hasPending = false;
    };
    for (std::size_t i = 0; i < m_Bars.size(); ++i) {
        const CRhythmBar& bar = m_Bars[i];
        if (bar.end < XMin || bar.start > XMax)
            continue;
        CRect r(std::max(left, XPixel(bar.start)), GetY2pFromYValue(bar.value), std::min(right, XPixel(bar.end)),
                GetY2pFromYValue(0));
        // A positive value stays visible at 2 pixels high at least, while a zero value stays flat.
        if (bar.value > 0 && r.bottom - r.top < 2)
            r.top = r.bottom - 2;
        if (r.Width() < 2)
            r.InflateRect(1, 0);
        // Bars join when colour and top agree and the gap is at most a pixel: a pending right edge
        // of 120 takes a bar starting at 121, not at 122. The last bar is painted on its own.
        const bool joins = hasPending && i != 0 && i + 1 != m_Bars.size() && bar.colour == pendingColour &&
                           r.top == pending.top && pending.right + 1 >= r.left;
        if (joins) {
            pending.right = std::max(pending.right, r.right);
            pendingSelected = pendingSelected || bar.selected;
            continue;
        }
        paint();
        pending = r;
        pendingColour = bar.colour;
        pendingSelected = bar.selected;
        hasPending = true;
    }
    // The loop paints a rectangle only when the next one arrives, so the last is still pending
    // here.
    paint();
}

bool CGraphView::InContextStrip(CPoint point) const {
    return ContextViewDisplayed() && point.y >= ContextViewRect.top;
}

void CGraphView::OnLButtonDown(UINT flags, CPoint point) {
    if (InContextStrip(point)) {
        // A press in the context strip belongs to the base class; without an anchor, moving on
        // into the plot draws no selection.
        m_Anchor = CPoint(-1, -1);
        CPlotBase::OnLButtonDown(flags, point);
        return;
    }
    for (CRhythmBar& bar : m_Bars)
        bar.selected = false;
    m_Selection.SetRectEmpty();
    m_Anchor = point;
    CPlotBase::OnLButtonDown(flags, point);
    ShowSelectionTip("Tooltip", point);
    CView::Invalidate(FALSE);
    UpdateWindow();
}

void CGraphView::ShowSelectionTip(const std::string& text, CPoint point) {
    // The text is kept even without a widget, because a non-empty text also tells OnMouseMove that
    // the tip should follow the pointer.
    m_sSelectionTip = text;
    if (QWidget* widget = Widget())
        QToolTip::showText(widget->mapToGlobal(QPoint(point.x, point.y)), QString::fromStdString(text), widget);
}

void CGraphView::HideSelectionTip() {
    // Qt has one tip for the whole application, so it is hidden only if this view has shown one.
    if (m_sSelectionTip.empty())
        return;
    m_sSelectionTip.clear();
    QToolTip::hideText();
}

void CGraphView::OnMouseMove(UINT flags, CPoint point) {
    CPlotBase::OnMouseMove(flags, point);
    if (InContextStrip(point) || !(flags & MK_LBUTTON) || m_Anchor.x < 0)
        return;
    // A pointer on the anchor's row or column leaves the rectangle as it was.
    if (point.x == m_Anchor.x || point.y == m_Anchor.y)
        return;
    m_Selection = CRect(m_Anchor, point);
    m_Selection.NormalizeRect();
    // The corners must be stored before the repaint below, which recomputes the rectangle from
    // them.
    m_dCorner[0] = GetXValueFromXp(m_Selection.left);
    m_dCorner[1] = GetYValueFromY2p(m_Selection.top);
    m_dCorner[2] = GetXValueFromXp(m_Selection.right);
    m_dCorner[3] = GetYValueFromY2p(m_Selection.bottom);
    // The tip follows the pointer with the span of the selection.
    if (!m_sSelectionTip.empty() && !m_Selection.IsRectEmpty())
        ShowSelectionTip(SpanText(m_Selection), point);
    CView::Invalidate(FALSE);
    UpdateWindow();
}

void CGraphView::OnLButtonUp(UINT flags, CPoint point) {
    if (InContextStrip(point)) {
        CPlotBase::OnLButtonUp(flags, point);
        return;
    }
    if (m_Anchor.x >= 0 && m_pPage) {
        std::vector<CRhythmBar> hits;
        // An empty rectangle means a click without a drag, which selects the bars under the
        // pointer.
        if (m_Selection.IsRectEmpty()) {
            hits = BarsAtPoint(point.x, point.y);
        } else {
            m_dCorner[0] = GetXValueFromXp(m_Selection.left);
            m_dCorner[1] = GetYValueFromY2p(m_Selection.top);
            m_dCorner[2] = GetXValueFromXp(m_Selection.right);
            m_dCorner[3] = GetYValueFromY2p(m_Selection.bottom);
            hits = HitTestBars(m_Selection);
        }
        if (m_pPage->SelectEpisodes(hits) == 0)
            m_pPage->ResetSelection();
        CView::Invalidate(FALSE);
    }
    m_Anchor = CPoint(-1, -1);
    CPlotBase::OnLButtonUp(flags, point);
    HideSelectionTip();
}

// The selection rectangle is tested first, so a selected bar inside it still gets the menu for the
// region. Anywhere else the click picks the current time.
void CGraphView::OnRButtonUp(UINT, CPoint point) {
    if (point.y < Y0 || point.y > Y0 + NPixelY || !m_pPage)
        return;
    bool onBar = false;
    if (m_bEditingAllowed && !m_Selection.IsRectEmpty() && m_Selection.PtInRect(point)) {
        onBar = false;
    } else if (m_bEditingAllowed && IsSelectedBarAt(point.x, point.y)) {
        onBar = true;
    } else {
        PickTime(point.x);
        CView::Invalidate(FALSE);
        return;
    }
    const unsigned command = ShowContextMenu(point, onBar);
    if (command == 0)
        return;
    double start = 0, end = 0;
    SelectionSpan(start, end);
    m_pPage->RunEditCommand(command, start, end);
}

unsigned CGraphView::ShowContextMenu(CPoint point, bool onBar) {
    const std::vector<CRhythmBar> covered =
        m_Selection.IsRectEmpty() ? std::vector<CRhythmBar>{} : HitTestBars(m_Selection);
    CMenu rhythms;
    rhythms.CreatePopupMenu();
    const std::vector<int>& offered = OfferedRhythmTypes();
    for (std::size_t i = 0; i < offered.size(); ++i)
        if (m_pPage->CanAddRhythm(offered[i]) && m_pPage->IsInCategory(offered[i]))
            rhythms.AppendMenu(MF_STRING, kFirstRhythm + i, AS::GetAnnotationTypeLabel(unsigned(offered[i])));
    CMenu blocks;
    blocks.CreatePopupMenu();
    for (unsigned j = 0; j < 4; ++j)
        if (m_pPage->CanAddRhythm(int(100 + j)))
            blocks.AppendMenu(MF_STRING, kFirstBlock + j, AS::GetAnnotationTypeLabel(100 + j));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kAddNoise, "Add Noise Region");
    if (!covered.empty() || onBar)
        menu.AppendMenu(MF_STRING, kDeleteRhythms, "Delete Selected Rhythms");
    if (!onBar) {
        // The entry holds the address of the local submenu, which therefore has to live until
        // TrackPopupMenu returns. Empty submenus are left out.
        if (rhythms.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&rhythms), "Add Rhythm Annotation");
        if (m_pPage->IsInCategory(100) && blocks.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&blocks), "Add AV Block");
    }
    if (m_pPage->CanMarkSegment()) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kSegment, "Select Detailed Analysis segment");
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the window;
    // the position must be in screen coordinates.
    return unsigned(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, this));
}

} // namespace Velt::RhythmList

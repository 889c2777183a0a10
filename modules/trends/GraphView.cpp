/*
 * Draws the trend dots with their overlays on top of the base scatter plot, and turns mouse
 * actions on the dots into calls to the owner page. Dots come in two forms: SetDots fills the base
 * class's columns, while SetBeatDots keeps beat indices and reads each value through m_BeatValues
 * when it is needed. BeatDots() tells the forms apart, and the overridden dot accessors hide the
 * difference from the drawing code. ComputeSelection turns the selected area into m_SelectedPoints
 * and m_SelectedBeats, which the mouse handlers and the context menu then pass to the owner.
 * Marked and active dots are kept as indices into the loaded points, so they have to be set again
 * when other points are loaded.
 */
#include "modules/trends/GraphView.h"

#include "graphics/options/ArrowOptions.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/AnnotationTypes.h"
#include "modules/trends/TrendsGraphOpt.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Menu.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velt::Trends {

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace AnnotationSpecification;

namespace {

// The tolerance grows with the larger magnitude but never falls below one epsilon: for starts near
// 3,600,000 it is about 8e-10, so this forgives rounding in the last digits and nothing more.
bool NearlyEqual(double a, double b) {
    return std::fabs(a - b) <= std::numeric_limits<double>::epsilon() * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

// Each box starts from the right edge of the one before it, so the line grows with the font. At x
// = 10 with a name 80 pixels wide, the name spans 16 to 96, the marker 99 to 107, and the last
// text starts at 110.
SLegendLine LegendLine(CDC& dc, CPoint at, const char* name) {
    constexpr int kTextGap = 6, kMarkerGap = 3, kMarker = 8;
    const CSize text = dc.GetTextExtent(name), selected = dc.GetTextExtent("selected)");
    SLegendLine line;
    line.dot = CRect(at.x - 3, at.y + 2, at.x + 3, at.y + 8);
    line.name = CRect(at.x + kTextGap, at.y, at.x + kTextGap + text.cx, at.y + text.cy);
    line.marker = CRect(line.name.right + kMarkerGap, at.y + 1, line.name.right + kMarkerGap + kMarker, at.y + 9);
    line.selected =
        CRect(line.marker.right + kMarkerGap, at.y, line.marker.right + kMarkerGap + selected.cx, at.y + selected.cy);
    return line;
}

// Laying the line out from x = 0 makes the right edge of its last box the width itself.
int LegendWidth(CDC& dc) {
    return LegendLine(dc, CPoint(0, 0), "Normal Beats (").selected.right + 4;
}

// Ends names the end that carries the head. The left and upper arrows are drawn towards the dot
// and take it at their second point (2); the right and lower ones are drawn away from it and take
// it at their first (1).
void DrawActiveArrows(CDC* dc, CPoint c, COLORREF colour) {
    CArrowOptions options;
    options.LineColor = int(colour);
    options.FillColor = int(colour);
    options.HeadLength = 2;
    options.HeadWidth = 4;
    options.HeadStyle = 2;
    options.Ends = 2;
    DrawArrow(dc, CPoint(c.x - 13, c.y), CPoint(c.x - 5, c.y), nullptr, &options);
    DrawArrow(dc, CPoint(c.x, c.y - 13), CPoint(c.x, c.y - 5), nullptr, &options);
    options.Ends = 1;
    DrawArrow(dc, CPoint(c.x + 4, c.y), CPoint(c.x + 12, c.y), nullptr, &options);
    DrawArrow(dc, CPoint(c.x, c.y + 4), CPoint(c.x, c.y + 12), nullptr, &options);
}

// The position in this list is the offset of the menu command from kFirstRelabelId, so
// ShowContextMenu can map a choice back to its type. The ten entries use ids 3280 to 3289; a
// longer list has to stay below kRemoveAllMeasuresId to keep the ids distinct.
const std::vector<int>& CGraphView::RelabelTypes() {
    static const std::vector<int> types{AT_BEAT_NORMAL,  AT_BEAT_PVC,     AT_BEAT_SPRVNT, AT_BEAT_CALIB,
                                        AT_BEAT_BBB,     AT_BEAT_PACE,    AT_BEAT_VESC,   AT_BEAT_FUSION,
                                        AT_BEAT_UNKNOWN, AT_BEAT_ARTEFACT};
    return types;
}

// As with the relabel types, the index is the offset from kFirstRemoveMeasureId, so reordering the
// list reorders the menu without breaking the mapping.
const std::vector<int>& CGraphView::RemovableMeasureTypes() {
    static const std::vector<int> types{0, 1, 15, 2, 10, 7, 11, 9};
    return types;
}

CGraphView::CGraphView() : CScatterPlot(GM_VALUES, SSM_NONE) {
    MapCommand(kLockButtonId, [this] { OnLockButton(); });
    MapCommand(kFitButtonId, [this] { OnFitButton(); });
}

CGraphView::~CGraphView() = default;

void CGraphView::OnInitialUpdate() {
    CScatterPlot::OnInitialUpdate();
    CPlotBaseContextViewOptions* context = GetContextViewOptions();
    context->WidthStep = 60000;
    context->MinWidth = 600000;
    context->MaxWidth = 36000000;
    // Both buttons are created hidden at a placeholder position; UpdateAxisButtons places and
    // shows them at each drawing.
    m_LockButton.Create("L", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 20, 20), this, kLockButtonId);
    m_FitButton.Create("F", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 20, 20), this, kFitButtonId);
    m_pTips = std::make_unique<CToolTipCtrl>();
    // Tooltips are optional: if the control can't be created the pointer goes back to null, which
    // UpdateAxisButtons checks before it changes a tip.
    if (m_pTips->Create(this)) {
        m_pTips->AddTool(&m_LockButton, "Lock axis");
        m_pTips->AddTool(&m_FitButton, "Fit axis to data");
        m_pTips->Activate(TRUE);
    } else {
        m_pTips.reset();
    }
}

LRESULT CGraphView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base plot brackets its axis options with these; the page has nothing to do then.
    if (message == WM_SCATTER_OPTIONS_OPENING || message == WM_SCATTER_OPTIONS_CLOSED)
        return 0;
    return CScatterPlot::WindowProc(message, wParam, lParam);
}

// ---- loading ----

void CGraphView::SetDots(std::vector<int>&& x, std::vector<float>&& y, std::vector<const char*>&& layouts, bool reset) {
    // Checked before anything is released, so a mismatch leaves the points already loaded in
    // place.
    if (x.size() != y.size() || x.size() != layouts.size())
        return;
    // Besides freeing the old points, this drops the beat series, so BeatDots() turns false and
    // the accessors read the columns filled below.
    GiveBackDots();
    bXAxleFloating = false;
    const std::size_t n = x.size();
    // Column by column, each given back once taken: the points are not held twice over.
    XValues.assign(x.begin(), x.end());
    // Swapping with an empty vector frees the memory at once, where clear() would keep the
    // capacity.
    std::vector<int>().swap(x);
    YValues.assign(y.begin(), y.end());
    std::vector<float>().swap(y);
    DotLayouts.resize(n);
    const LayoutCode fallback = GetLayoutCodeFromName("_DEFAULT");
    const char* lastName = nullptr;
    LayoutCode lastCode = fallback;
    for (std::size_t i = 0; i < n; ++i) {
        // The names come from a few constants: the last one looked up is usually the next one.
        if (layouts[i] != lastName) {
            // The comparison is by address, which is enough for a cache: equal text at another
            // address merely costs one more lookup.
            lastName = layouts[i];
            lastCode = GetLayoutCodeFromName(lastName ? lastName : "");
            if (lastCode < 0)
                lastCode = fallback;
        }
        DotLayouts[i] = lastCode;
    }
    std::vector<const char*>().swap(layouts);
    // Has to follow the filling of the columns, since it reads the new values through DotCount and
    // DotY.
    NoteFloatingY();
    if (reset) {
        CScatterPlot::ResetSelection();
        SavedXMax = SavedXMin = SavedYMax = SavedYMin = -1.0;
        if (GraphMode == GM_TIME_X) {
            // Without a stored length the last point's X ends the axis, which relies on the points
            // being in ascending time: with a last X of 5000 the axis runs from 0 to 5000.
            const double max = XAxisLength != 0 ? XAxisLength : (n ? XValues.back() : 0.0);
            SetAxisValue(0, max, "X");
        }
    }
}

void CGraphView::SetBeatDots(const SBeatSeries& series, const STrendChoice& choice, std::vector<std::uint32_t>&& beats,
                             bool reset) {
    GiveBackDots();
    bXAxleFloating = false;
    // A non-null series in m_BeatValues is what switches the accessors to beat points. It must be
    // set, together with m_PointBeats, before NoteFloatingY or DotX is called below.
    m_BeatValues = CBeatPointValues(series, choice);
    m_PointBeats = std::move(beats);
    const LayoutCode fallback = GetLayoutCodeFromName("_DEFAULT");
    // The two layout codes are looked up once per load, so that DotLayoutCode has just the beat's
    // kind to test for each dot.
    m_GoodCode = GetLayoutCodeFromName(kGoodLayout);
    m_BadCode = GetLayoutCodeFromName(kBadLayout);
    if (m_GoodCode < 0)
        m_GoodCode = fallback;
    if (m_BadCode < 0)
        m_BadCode = fallback;
    NoteFloatingY();
    if (reset) {
        CScatterPlot::ResetSelection();
        SavedXMax = SavedXMin = SavedYMax = SavedYMin = -1.0;
        if (GraphMode == GM_TIME_X) {
            const std::size_t n = DotCount();
            const double max = XAxisLength != 0 ? XAxisLength : (n ? DotX(n - 1) : 0.0);
            SetAxisValue(0, max, "X");
        }
    }
}

// The scan stops at the first value with a fraction: 812.0 leaves the flag off, 812.5 sets it and
// ends the loop. For whole-number data every point is read.
void CGraphView::NoteFloatingY() {
    bYAxleFloating = false;
    const std::size_t n = DotCount();
    for (std::size_t i = 0; i < n && !bYAxleFloating; ++i) {
        const double y = DotY(i);
        bYAxleFloating = y != std::floor(y);
    }
}

std::size_t CGraphView::DotCount() const {
    return BeatDots() ? m_PointBeats.size() : CScatterPlot::DotCount();
}

// The index must be below DotCount(): unlike PointBeat and AverageAt, this does no range check of
// its own.
std::pair<double, double> CGraphView::BeatDot(std::size_t i) const {
    int x = 0;
    float y = 0;
    if (m_BeatValues.Read(m_PointBeats[i], x, y))
        return {double(x), double(y)};
    // A beat that gives no point any more (the series changed under the view) is drawn nowhere.
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
}

double CGraphView::DotX(std::size_t i) const {
    return BeatDots() ? BeatDot(i).first : CScatterPlot::DotX(i);
}

double CGraphView::DotY(std::size_t i) const {
    return BeatDots() ? BeatDot(i).second : CScatterPlot::DotY(i);
}

// Gives both coordinates from one read of the series; calling DotX and then DotY would read a beat
// point twice.
std::pair<double, double> CGraphView::Dot(std::size_t i) const {
    return BeatDots() ? BeatDot(i) : CScatterPlot::Dot(i);
}

CScatterPlot::LayoutCode CGraphView::DotLayoutCode(std::size_t i) const {
    if (!BeatDots())
        return CScatterPlot::DotLayoutCode(i);
    // By the beat's kind, not by comparing the names' addresses, which differ between libraries.
    return m_BeatValues.Good(m_PointBeats[i]) ? m_GoodCode : m_BadCode;
}

CECGAnnotationSet::Node* CGraphView::PointBeat(std::size_t i) const {
    return BeatDots() && i < m_PointBeats.size() ? m_BeatValues.Beat(m_PointBeats[i]) : nullptr;
}

int CGraphView::AverageAt(std::size_t i) const {
    return BeatDots() && i < m_PointBeats.size() ? m_BeatValues.Average(m_PointBeats[i]) : -1;
}

// The swaps release the memory itself. Resetting m_BeatValues also lets go of the series, after
// which the accessors fall back to the base class's emptied columns. Marked, active and selected
// indices are left alone.
void CGraphView::GiveBackDots() {
    std::vector<double>().swap(XValues);
    std::vector<double>().swap(YValues);
    std::vector<LayoutCode>().swap(DotLayouts);
    std::vector<std::uint32_t>().swap(m_PointBeats);
    m_BeatValues = CBeatPointValues();
}

// Walks the sorted starts and the points side by side, so it needs the beat points in ascending
// start order. Starts {1000, 2500} against points at 1000, 1800 and 2500 match point 0, pass point
// 1 and match point 2, giving {0, 2}. The result is ascending, which DrawMarkedAndActive relies
// on.
void CGraphView::SetMarkedBeats(const Velt::Framework::CAnnotationsVector& list) {
    m_MarkedPoints.clear();
    std::vector<double> starts;
    starts.reserve(list.annotations.size());
    for (const CECGAnnotationPtr& annotation : list.annotations)
        if (annotation)
            starts.push_back(annotation->GetStart());
    std::sort(starts.begin(), starts.end());
    // Family points have no beat behind them, so with those loaded the marked list stays empty.
    const std::size_t points = BeatDots() ? m_PointBeats.size() : 0;
    std::size_t listed = 0, point = 0;
    while (listed < starts.size() && point < points) {
        const CECGAnnotationSet::Node* beat = PointBeat(point);
        if (!beat) {
            ++point;
            continue;
        }
        const double pointStart = beat->data->GetStart();
        if (NearlyEqual(starts[listed], pointStart)) {
            // The point is not advanced on a match, so the next listed start is compared with the
            // same point first.
            m_MarkedPoints.push_back(int(point));
            ++listed;
        } else if (starts[listed] > pointStart) {
            ++point;
        } else {
            // This listed beat starts before the current point, so no remaining point can match it
            // and it is passed over.
            ++listed;
        }
    }
}

// Takes the first point whose beat starts at exactly the same time, or -1 when there is none.
// Nothing is repainted here: InvalidateActiveDot covers the dot that is active when it is called,
// so the old and the new place each need a call.
void CGraphView::SetActiveDot(const CECGAnnotation& annotation) {
    m_iActivePoint = -1;
    const std::size_t points = BeatDots() ? m_PointBeats.size() : 0;
    for (std::size_t i = 0; i < points; ++i)
        if (const CECGAnnotationSet::Node* beat = PointBeat(i);
            beat && beat->data->GetStart() == annotation.GetStart()) {
            m_iActivePoint = int(i);
            return;
        }
}

void CGraphView::SetCurrentTime(double time) {
    // The old place is invalidated before the time changes; otherwise the previous band would stay
    // on the screen.
    InvalidateAroundTime(m_dCurrentTime);
    m_dCurrentTime = time;
    InvalidateAroundTime(m_dCurrentTime);
}

void CGraphView::ProbeState(Velt::Platform::ProbeValues& values) const {
    values.emplace_back("currentTime", std::to_string(m_dCurrentTime));
    values.emplace_back("dots", std::to_string(DotCount()));
    std::string column;
    if (GraphMode == GM_TIME_X) {
        const int x = GetXpFromXValue(m_dCurrentTime);
        if (x >= int(X0) && x <= int(X0 + NPixelX))
            column = std::to_string(x);
    }
    values.emplace_back("currentTimeX", column);
    values.emplace_back("yTitle", std::to_string(m_YTitle.left) + "," + std::to_string(m_YTitle.top) + "," +
                                      std::to_string(m_YTitle.Width()) + "," + std::to_string(m_YTitle.Height()));
}

void CGraphView::InvalidateAroundTime(double time) {
    if (!IsWindow() || GraphMode != GM_TIME_X)
        return;
    const int x = GetXpFromXValue(time);
    // The strip is wider than the band of 2 pixels to each side. No erase is requested, as OnDraw
    // repaints what is invalid.
    CRect strip(x - 25, int(Y0), x + 25, int(Y0 + NPixelY));
    InvalidateRect(&strip, FALSE);
    if (ContextViewDisplayed()) {
        // The context view has its own time scale, so the same time falls on a different column
        // there.
        const int cx = GetContextXpFromXValue(time);
        CRect context(cx - 25, ContextViewRect.top, cx + 25, ContextViewRect.bottom);
        InvalidateRect(&context, FALSE);
    }
}

void CGraphView::InvalidateActiveDot() {
    if (m_iActivePoint < 0 || m_iActivePoint >= GetXValuesNr() || !IsWindow())
        return;
    int x = 0, y = 0;
    const auto [X, Y] = Dot(std::size_t(m_iActivePoint));
    GetCoordinatesFromXYValues(X, Y, x, y);
    // Fifteen pixels each way cover the circles and the arrows of DrawActiveArrows, which start up
    // to 13 pixels from the centre.
    CRect area(x - 15, y - 15, x + 15, y + 15);
    InvalidateRect(&area, FALSE);
}

void CGraphView::CenterOnCurrentTime() {
    // The scroll position is the window's left edge: at time 100000 with a window of 30000 the
    // view starts at 85000.
    ScrollToTime(m_dCurrentTime - double(WindowDimension / 2));
}

void CGraphView::ResetSelection() {
    // An inversion left on would make ComputeSelection go on taking the dots outside the selected
    // area.
    m_bInverted = false;
    CScatterPlot::ResetSelection();
}

void CGraphView::InvertSelection() {
    m_bInverted = !m_bInverted;
    if (ComputeSelection() && !MeasureMode() && !m_SelectedBeats.empty() && m_pOwner)
        m_pOwner->OnSelectBeats(m_SelectedBeats);
    Invalidate();
}

// Callers must test the result before using m_SelectedBeats: with no selected points the function
// returns early and the beats of the previous selection are still there. In measure mode the beats
// are emptied and the points alone count.
bool CGraphView::ComputeSelection() {
    // Has to run first, because the two queries below read the marks it puts on the dots.
    SelectDotsWithinSelection();
    if (m_bInverted)
        GetOutOfSelectionDotsPos(m_SelectedPoints);
    else
        GetSelectedDotsPos(m_SelectedPoints);
    if (m_SelectedPoints.empty())
        return false;
    m_SelectedBeats.clear();
    if (!MeasureMode())
        for (int point : m_SelectedPoints) {
            CECGAnnotationSet::Node* beat = point < 0 ? nullptr : PointBeat(std::size_t(point));
            if (!beat)
                break;
            m_SelectedBeats.push_back(BeatPosition(beat));
        }
    return true;
}

// ---- painting ----

void CGraphView::OnDraw(CDC* dc) {
    // The base plot goes first, so that the time band, the averages and finally the marked and
    // active dots lie on top of it.
    CScatterPlot::OnDraw(dc);
    DrawCurrentTime(dc);
    if (DotCount() == 0)
        dc->TextOut(int(X0) + 50, int(Y0) + 50, "No data to display");
    if (m_pOwner && m_pOwner->GraphOptions().ShowRRAverage)
        DrawAverage(dc);
    DrawMarkedAndActive(dc);
    // The title as the plot wrote it, at the top left and ending 10 pixels left of the Y axis unless it is wider.
    m_YTitle = CRect();
    if (!GetYLabel().empty()) {
        CFont* oldFont = dc->SelectObject(&LabelsFont);
        const CSize size = dc->GetTextExtent(GetYLabel());
        dc->SelectObject(oldFont);
        // With X0 at 60, a title 40 pixels wide spans 10 to 50; one 70 pixels wide starts at 0 and
        // reaches past the axis to 70.
        const int left = std::max(0, int(X0) - 10 - int(size.cx));
        m_YTitle = CRect(left, 1, left + int(size.cx), 1 + int(size.cy));
    }
    UpdateAxisButtons(m_YTitle.right);
    if (m_pOwner)
        m_pOwner->StoreAxisState();
}

void CGraphView::DrawContextView(CDC* dc) {
    CScatterPlot::DrawContextView(dc);
    DrawCurrentTime(dc);
}

void CGraphView::DrawCurrentTime(CDC* dc) {
    if (GraphMode != GM_TIME_X || !m_pOwner)
        return;
    const int x = GetXpFromXValue(m_dCurrentTime);
    // The left side is clipped to the plot, so a time just before it shows a narrower band: at x =
    // X0 - 1 one column is left, and at X0 - 2 the rectangle is empty and nothing is drawn.
    CRect band(std::max(x - 2, int(X0)), int(Y0), x + 2, int(Y0 + NPixelY));
    if (band.right < X0 || band.left > X0 + NPixelX || band.IsRectEmpty())
        return;
    ShadeRect(dc, band, m_pOwner->GraphOptions().CurrentTimeColor.GetSolidColor(), 99);
}

void CGraphView::DrawAverage(CDC* dc) {
    const COLORREF colour = m_pOwner->GraphOptions().RRAverageColor.GetSolidColor();
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // A day holds about 100,000 values on a screen's width: each pixel is drawn once, whatever falls on it again.
    const CRect client = GetClientRect();
    const int width = std::max(client.Width(), 1), height = std::max(client.Height(), 1);
    std::vector<bool> drawn(std::size_t(width) * std::size_t(height), false);
    const std::size_t count = m_BeatValues.HasAverage() ? DotCount() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int value = AverageAt(i);
        // A negative value means that the point has no average; the rest of the test drops values
        // outside the visible Y range.
        if (value < 0 || value < YMin || value > YMax)
            continue;
        const double X = DotX(i);
        if (X < XMin || X > XMax)
            continue;
        int x = 0, y = 0;
        GetCoordinatesFromXYValues(X, value, x, y);
        if (x >= 0 && y >= 0 && x < width && y < height) {
            // Cells are numbered row by row: in a client area 1000 pixels wide, x = 20 and y = 3
            // give cell 3020. Positions outside the client area have no cell and skip this check.
            const std::size_t cell = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (drawn[cell])
                continue;
            drawn[cell] = true;
        }
        // The right and bottom edges are exclusive, so the dot covers columns x - 1 to x + 1 and
        // rows y - 2 to y.
        dc->Ellipse(x - 1, y - 2, x + 2, y + 1);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// The outer circle is hollow and leaves what lies beneath it visible between the two outlines; the
// inner one is filled. The old pen and brush go back before the local ones are destroyed, since
// GDI objects must not be deleted while selected.
void CGraphView::DrawTwoCircles(CDC* dc, int x, int y, COLORREF outline, COLORREF fill) {
    CPen pen(PS_SOLID, 1, outline);
    CBrush brush(fill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(CBrush::FromStock(NULL_BRUSH));
    dc->Ellipse(x - 4, y - 4, x + 4, y + 4);
    dc->SelectObject(&brush);
    dc->Ellipse(x - 3, y - 3, x + 3, y + 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CGraphView::DrawMarkedAndActive(CDC* dc) {
    if (bHideDots || !m_pOwner)
        return;
    const CTrendsGraphOpt& options = m_pOwner->GraphOptions();
    const LayoutCode good = GetLayoutCodeFromName(kGoodLayout);
    const auto outline = [&](int i) {
        return DotLayoutCode(std::size_t(i)) == good ? options.NormalColor.GetSolidColor()
                                                     : options.VColor.GetSolidColor();
    };
    const int count = GetXValuesNr();
    for (int i : m_MarkedPoints) {
        // The indices ascend, so once one lies past the loaded points all later ones do too. This
        // can happen when fewer points were loaded after the marks were set.
        if (i < 0 || i >= count)
            break;
        const auto [X, Y] = Dot(std::size_t(i));
        if (X < XMin || X > XMax || Y < YMin || Y > YMax)
            continue;
        int x = 0, y = 0;
        GetCoordinatesFromXYValues(X, Y, x, y);
        DrawTwoCircles(dc, x, y, outline(i), options.MarkedColor.GetSolidColor());
    }
    // Drawn after the marked dots, so the active look wins when a dot is both.
    if (m_iActivePoint >= 0 && m_iActivePoint < count) {
        int x = 0, y = 0;
        const auto [X, Y] = Dot(std::size_t(m_iActivePoint));
        GetCoordinatesFromXYValues(X, Y, x, y);
        DrawTwoCircles(dc, x, y, outline(m_iActivePoint), options.ActiveColor.GetSolidColor());
        DrawActiveArrows(dc, CPoint(x, y), options.ActiveColor.GetSolidColor());
    }
}

// Runs at each drawing, so the buttons follow changes of the axis options, the title and the lock
// state without calls of their own.
void CGraphView::UpdateAxisButtons(int titleRight) {
    if (!m_LockButton.IsWindow())
        return;
    // The buttons are offered while both axes are automatic and no context view is shown.
    // Otherwise they disappear and the state returns to unlocked, so they start with "L" when they
    // come back.
    if (!bAutoX || !bAutoY || ContextViewDisplayed()) {
        m_LockButton.ShowWindow(SW_HIDE);
        m_FitButton.ShowWindow(SW_HIDE);
        m_bLockState = false;
        return;
    }
    m_LockButton.SetWindowText(m_bLockState ? "U" : "L");
    if (m_pTips)
        m_pTips->UpdateTipText(m_bLockState ? "Unlock axis" : "Lock axis", &m_LockButton);
    // A long title (a measure with its unit) reaches past the axis: the buttons give way instead of covering it.
    const int left = std::max(int(X0) + 90, titleRight + 8);
    // With X0 at 60 the button stands at 150; a title ending at 160 moves it to 168. FALSE asks
    // for no repaint, since this runs while the view is being drawn.
    m_LockButton.MoveWindow(left, 2, 20, 20, FALSE);
    m_FitButton.MoveWindow(left + 22, 2, 20, 20, FALSE);
    m_LockButton.ShowWindow(SW_SHOW);
    m_FitButton.ShowWindow(m_bLockState ? SW_SHOW : SW_HIDE);
}

// The fit button changes at once; the lock button's caption and tip follow in UpdateAxisButtons,
// at the drawing requested here.
void CGraphView::OnLockButton() {
    m_bLockState = !m_bLockState;
    m_FitButton.ShowWindow(m_bLockState ? SW_SHOW : SW_HIDE);
    LockAxis(m_bLockState);
    Invalidate();
}

void CGraphView::OnFitButton() {
    // On a time axis X keeps its range and just Y is fitted to the data.
    if (GraphMode != GM_TIME_X)
        FitAxisToMinMaxX();
    FitAxisToMinMaxY();
    LockAxis(m_bLockState);
    Invalidate();
}

// ---- mouse ----

void CGraphView::OnLButtonDown(UINT flags, CPoint point) {
    CScatterPlot::OnLButtonDown(flags, point);
    // Kept so that OnLButtonUp can tell a click from a drag.
    m_ButtonDown = point;
}

void CGraphView::OnLButtonUp(UINT flags, CPoint point) {
    CScatterPlot::OnLButtonUp(flags, point);
    // A plain click in measure mode may be the first half of a double click. Returning here keeps
    // the inversion and the selected points as they are for OnLButtonDblClk.
    if (IsPointInContext(point) || (point == m_ButtonDown && MeasureMode()))
        return;
    m_bInverted = false;
    if (ComputeSelection() && !MeasureMode() && !m_SelectedBeats.empty() && m_pOwner)
        m_pOwner->OnSelectBeats(m_SelectedBeats);
}

void CGraphView::OnLButtonDblClk(UINT flags, CPoint point) {
    if (MeasureMode() && m_pOwner) {
        const bool selected = ComputeSelection();
        bool reviewed = false;
        if (selected && !(IsClickSelection(point) && GraphMode == GM_TIME_X)) {
            // True when the click is on the selected side: inside the area normally, outside it
            // when the selection is inverted.
            if (PtInSelection(point) != m_bInverted) {
                m_pOwner->ReviewMeasures(m_SelectedPoints, 0);
                reviewed = true;
            }
        }
        // A click on a time axis with no wider selection opens the review on all points, starting
        // at the nearest in X. For a click at 5200 and dots at 1000, 5000 and 5600 the distances
        // are 4200, 200 and 400, so it starts at index 1. On a tie the earlier dot is kept.
        if (!reviewed && IsClickSelection(point) && GraphMode == GM_TIME_X && DotCount() != 0) {
            double X = 0, Y = 0;
            GetXYValuesFromPoint(point.x, point.y, X, Y);
            std::vector<int> all(DotCount());
            int nearest = 0;
            // A beat dot's X is read from the series: the nearest one's distance is kept, not read again each time.
            double nearestDistance = std::fabs(DotX(0) - X);
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i] = int(i);
                if (const double distance = std::fabs(DotX(i) - X); distance < nearestDistance) {
                    nearest = int(i);
                    nearestDistance = distance;
                }
            }
            m_pOwner->ReviewMeasures(all, nearest);
        }
    }
    CScatterPlot::OnLButtonDblClk(flags, point);
}

bool CGraphView::ShowContextMenu(CPoint point) {
    // ComputeSelection stands last because it refills the lists that the commands below use. A
    // false result tells OnRButtonUp to treat the click as a move of the current time instead.
    if (!m_bEditingEnabled || !m_pOwner || PtInSelection(point) == m_bInverted || !ComputeSelection())
        return false;
    CMenu menu;
    menu.CreatePopupMenu();
    // Declared outside the branch because the main menu refers to it by address and it must live
    // until the menu has closed.
    CMenu relabel;
    const bool measures = MeasureMode();
    if (!measures) {
        relabel.CreatePopupMenu();
        const auto& types = RelabelTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            relabel.AppendMenu(MF_STRING, kFirstRelabelId + UINT(i),
                               std::string(GetAnnotationTypeLabel(unsigned(types[i]))) + ": " +
                                   GetBeatTypeName(unsigned(types[i])));
        menu.AppendMenu(MF_STRING, kDeleteBeatsId, "Delete Selected Beats");
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&relabel), "Modify Selected Beat Labels");
        menu.AppendMenu(MF_STRING, kNoiseRegionId, "Add a Noise Region Around the Selected Beats");
    } else {
        menu.AppendMenu(MF_STRING, kRemoveAllMeasuresId, "Remove all measures");
        menu.AppendMenu(MF_SEPARATOR);
        const auto& types = RemovableMeasureTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            menu.AppendMenu(MF_STRING, kFirstRemoveMeasureId + UINT(i),
                            std::string("Remove ") + GetAnnotationTypeLabel(unsigned(types[i])));
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // With TPM_RETURNCMD the call returns the chosen id, or 0 when the menu is dismissed; 0
    // matches none of the commands below.
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screen.x, screen.y, this));
    if (!measures) {
        if (chosen >= kFirstRelabelId && chosen < kFirstRelabelId + RelabelTypes().size()) {
            // The id's offset is the list index: 3282 gives entry 2, AT_BEAT_SPRVNT.
            m_pOwner->RelabelBeats(m_SelectedBeats, RelabelTypes()[chosen - kFirstRelabelId]);
        } else if (chosen == kDeleteBeatsId) {
            // The owner works on a copy and the member is emptied first, so the view holds no
            // positions of beats that are being deleted.
            const std::vector<BeatPosition> beats = m_SelectedBeats;
            m_SelectedBeats.clear();
            m_pOwner->DeleteBeats(beats);
        } else if (chosen == kNoiseRegionId) {
            m_pOwner->AddNoiseRegion(m_SelectedBeats);
        }
    } else if (chosen == kRemoveAllMeasuresId ||
               (chosen >= kFirstRemoveMeasureId && chosen < kFirstRemoveMeasureId + RemovableMeasureTypes().size())) {
        std::vector<CBeatsFamily*> families;
        m_pOwner->GetFamiliesOfPoints(m_SelectedPoints, families);
        // Maps the id back to its type in the same way: 3300 gives entry 2 of the list, which is
        // type 15.
        const int type =
            chosen == kRemoveAllMeasuresId ? kAllMeasures : RemovableMeasureTypes()[chosen - kFirstRemoveMeasureId];
        m_pOwner->RemoveMeasures(families, type);
    }
    // True even when nothing was chosen, so that dismissing the menu does not move the current
    // time.
    return true;
}

void CGraphView::OnRButtonUp(UINT flags, CPoint point) {
    if (!ShowContextMenu(point) && GraphMode == GM_TIME_X && m_pOwner) {
        double X = 0, Y = 0;
        GetXYValuesFromPoint(point.x, point.y, X, Y);
        // X and Y are clamped for different ends. A click left or right of the axis range moves
        // the time to the nearest edge, whereas one above or below it lands on a Y limit and fails
        // the strict test: on an axis from 0 to 200, a click at 250 becomes 200 and is ignored.
        X = std::clamp(X, XMin, XMax);
        Y = std::clamp(Y, YMin, YMax);
        if (Y > YMin && Y < YMax) {
            SetCurrentTime(X);
            m_pOwner->SendPosition(X);
            Invalidate();
        }
    }
    // Goes straight to the window class, passing over the scatter plot's own handling of the right
    // button.
    CWnd::OnRButtonUp(flags, point);
}

} // namespace Velt::Trends

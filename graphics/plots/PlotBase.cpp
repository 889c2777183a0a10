/*
 * Keeps the visible part of the X axis and draws the frame around it: layout, value-to-pixel
 * mapping, scrolling, and mouse work in the context view. Scroll bar, step buttons and mouse
 * handlers change XMin, WindowDimension or LayerStart, then go through ScrollToTime and
 * InvalidateScrolling. The latter runs SetViewDim, whose call to SetAxisBoundaries derives XMax,
 * the spans and the layer before the marker rectangles are computed from them. A paint repeats
 * that layout, places the controls and then draws, so the mappings are valid only after a layout.
 */
#include "graphics/plots/PlotBase.h"

#include "aecg/FdaDateTime.h"
#include "graphics/plots/PlotImages.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/Rounding.h"
#include "platform/ui/WinMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// A stepped edge moves by whole steps of the step; a step that is not positive leaves the value as it is.
double SnapToStep(double value, double origin, int step) {
    // The division truncates toward zero, so the result stays on the origin's side of the value.
    // With origin 60000 and step 10000, 87000 gives d = 27000 and snaps to 80000, while 33000
    // gives -27000 and snaps to 40000.
    const auto d = static_cast<std::int64_t>(value - origin);
    if (step <= 0 || d % step == 0)
        return value;
    return origin + static_cast<double>(step) * static_cast<double>(d / step);
}

void SetSkinOf(CxSkinButton& button, int normal, int hover) {
    // The normal image fills the first two slots, so only the third one looks different.
    button.SetSkin({PlotImagePath(normal), PlotImagePath(normal), PlotImagePath(hover)}, 1, 0, 0);
}

} // namespace

// Widths are in units of the time axis, milliseconds: the marker is at least 60 s wide, changes in
// steps of 10 s and has no upper limit.
void CPlotBaseContextViewOptions::Defaults() {
    bMoveWindow = true;
    bResizeWindow = true;
    MinWidth = 60000;
    WidthStep = 10000;
    MaxWidth = -1;
    bExtra1 = true;
    bExtra2 = false;
}

// The commands are mapped by id, so this can happen before OnCreate makes the buttons that send
// them.
CPlotBase::CPlotBase() {
    CreateGraphicObjects();
    MapCommand(ID_PLOT_STEP_BACK, [this] { OnButtonStepBack(); });
    MapCommand(ID_PLOT_STEP_FORWARD, [this] { OnButtonStepForward(); });
}

CPlotBase::~CPlotBase() = default;

// Each object is deleted before it is created, so the method may run again on a plot that already
// has its pens, brush and fonts.
void CPlotBase::CreateGraphicObjects() {
    AxisPen.DeleteObject();
    GridPen.DeleteObject();
    BkBrush.DeleteObject();
    AxisPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    GridPen.CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    BkBrush.CreateSolidBrush(RGB(255, 255, 255));
    LOGFONT lf;
    if (CFont* font = GetFont())
        font->GetLogFont(&lf);
    else
        CFont::FromStock(SYSTEM_FONT)->GetLogFont(&lf);
    // Only size, weight and face are replaced; the other LOGFONT fields come from the window's
    // font, or from the stock system font when the window has none. The same structure is then
    // reused for the labels font.
    lf.lfHeight = 12;
    lf.lfWidth = 0;
    lf.lfWeight = FW_LIGHT;
    SetFaceName(lf, "Verdana");
    AxisFont.DeleteObject();
    AxisFont.CreateFontIndirect(&lf);
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    SetFaceName(lf, "Times New Roman");
    LabelsFont.DeleteObject();
    LabelsFont.CreateFontIndirect(&lf);
}

// An unset time is stored as a COleDateTime marked invalid, so the status has to be checked before
// the value is used.
void CPlotBase::SetStartTime(const Velt::Aecg::CFdaDateTime& t) {
    if (!t.IsSet()) {
        PlotStartTime = COleDateTime();
        PlotStartTime.SetStatus(COleDateTime::invalid);
        return;
    }
    const auto& time = t.GetTime();
    const auto date = time.date();
    const auto day = time.time_of_day();
    PlotStartTime = COleDateTime(date.year(), date.month(), date.day(), static_cast<int>(day.hours()),
                                 static_cast<int>(day.minutes()), static_cast<int>(day.seconds()));
}

// The font is rebuilt from its description, so the plot owns its copy and the caller may destroy
// the one passed in. The description is read before AxisFont is deleted, which also keeps a call
// with AxisFont itself working.
void CPlotBase::SetAxisFont(const CFont& font) {
    LOGFONT lf;
    font.GetLogFont(&lf);
    AxisFont.DeleteObject();
    AxisFont.CreateFontIndirect(&lf);
}

void CPlotBase::SetLabelsFont(const CFont& font) {
    LOGFONT lf;
    font.GetLogFont(&lf);
    LabelsFont.DeleteObject();
    LabelsFont.CreateFontIndirect(&lf);
}

// ---- modes ----

bool CPlotBase::EnableScrollingTime(bool enable, int window, double rangeMin, double rangeMax) {
    // Switching off leaves the range and the window width as they were; the mode flag alone
    // decides whether they are used.
    bScrollingTime = enable;
    if (enable) {
        RangeMin = rangeMin;
        WindowDimension = window;
        RangeMax = rangeMax;
    }
    return enable;
}

bool CPlotBase::EnableSecondZoomLayer(int window) {
    if (!bScrollingTime)
        return false;
    // A width that differs from the stored layer makes a new layer at the start of the range; the
    // next layout moves it to hold the window. After DisableSecondZoomLayer the two widths are
    // equal, so enabling again brings the layer back where it was.
    if (WindowDimension != LayerWidth) {
        LayerWidth = WindowDimension;
        LayerStart = RangeMin;
        LayerEnd = RangeMin + static_cast<double>(LayerWidth);
    }
    bSecondZoomLayer = true;
    bContextView = true;
    WindowDimension = window;
    return true;
}

void CPlotBase::DisableSecondZoomLayer() {
    if (!bSecondZoomLayer || !bScrollingTime)
        return;
    bSecondZoomLayer = false;
    // LayerWidth is kept, and XMax follows from the wider window at the next layout.
    WindowDimension = static_cast<int>(LayerWidth);
}

// ---- mappings: a span of 0 maps every value to the axis's origin instead of dividing by it ----

double CPlotBase::GetXValueFromXp(int xp) const {
    // The divisor is NPixelX - 1 because both end pixels belong to the range: X0 gives XMin and X0
    // + NPixelX - 1 gives XMax.
    return (xp - X0) * DeltaX / (NPixelX - 1) + XMin;
}

double CPlotBase::GetYValueFromYp(int yp) const {
    // Pixels grow downward and values upward, so Y0, the top of the plot area, stands for YMax,
    // and Y0 + NPixelY - 1 for YMin.
    return (Y0 - yp) * DeltaY / (NPixelY - 1) + YMax;
}

double CPlotBase::GetYValueFromY2p(int yp) const {
    return (Y0 - yp) * DeltaY2 / (NPixelY - 1) + Y2Max;
}

double CPlotBase::GetXValueFromContextXp(int xp) const {
    // The context view shares X0 and NPixelX with the plot area but spread over the whole range,
    // which is why it needs its own pair of mappings.
    return RangeMin + (xp - X0) * (RangeMax - RangeMin) / (NPixelX - 1);
}

int CPlotBase::GetXpFromXValue(double x) const {
    if (DeltaX == 0)
        return static_cast<int>(X0);
    return RoundToInt((x - XMin) / DeltaX * (NPixelX - 1) + X0);
}

int CPlotBase::GetYpFromYValue(double y) const {
    if (DeltaY == 0)
        return static_cast<int>(Y0);
    return RoundToInt(Y0 - (y - YMax) / DeltaY * (NPixelY - 1));
}

int CPlotBase::GetY2pFromYValue(double y) const {
    if (DeltaY2 == 0)
        return static_cast<int>(Y0);
    return RoundToInt(Y0 - (y - Y2Max) / DeltaY2 * (NPixelY - 1));
}

int CPlotBase::GetContextXpFromXValue(double x) const {
    if (RangeMax == RangeMin)
        return static_cast<int>(X0);
    // For a range of 0 to 600000 and NPixelX = 737.5, the value 300000 lies at 0.5 * 736.5 + 30 =
    // 398.25, which rounds to pixel 398.
    return RoundToInt((x - RangeMin) / (RangeMax - RangeMin) * (NPixelX - 1) + X0);
}

void CPlotBase::SetAxisValue(double min, double max, const std::string& axis) {
    // Ranges travel in single precision.
    const double lo = static_cast<float>(min), hi = static_cast<float>(max);
    // With scrolling time on X, the maximum given here lasts only until the next layout, where
    // SetAxisBoundaries recomputes it from XMin and WindowDimension.
    const bool x = axis == "X", y = axis == "Y";
    if (x || (y && bXYEquals)) {
        XMin = lo;
        XMax = hi;
        DeltaX = hi - lo;
    }
    if (y || (x && bXYEquals)) {
        YMin = lo;
        YMax = hi;
        DeltaY = hi - lo;
    }
    // DeltaY2 is kept in step here, since SetAxisBoundaries refreshes only DeltaX and DeltaY.
    if (axis == "Y2") {
        Y2Min = lo;
        Y2Max = hi;
        DeltaY2 = hi - lo;
    }
}

void CPlotBase::SetAxisBoundaries() {
    if (bScrollingTime && bTimeOnX) {
        // XMin and WindowDimension are the inputs and XMax is derived, so code that moves or
        // resizes the window need not set XMax. Near the end of the range the shown span may be
        // shorter than WindowDimension.
        XMin = std::max(XMin, RangeMin);
        XMax = std::min(XMin + WindowDimension, RangeMax);
        if (bSecondZoomLayer) {
            // The layer is moved, not the window, when the window would stick out. With a layer of
            // 120000 starting at 0 and a window from 100000 to 160000, the layer end becomes
            // 160000 and its start 40000.
            LayerStart = std::max(LayerStart, RangeMin);
            if (XMin < LayerStart)
                LayerStart = XMin;
            LayerEnd = std::min(LayerStart + static_cast<double>(LayerWidth), RangeMax);
            if (XMax > LayerEnd) {
                LayerEnd = XMax;
                LayerStart = XMax - static_cast<double>(LayerWidth);
            }
        }
    }
    DeltaX = XMax - XMin;
    DeltaY = YMax - YMin;
}

// ---- layout ----

void CPlotBase::SetViewDim() {
    CRect window;
    GetWindowRect(&window);
    WndWidth = window.Width();
    WndHeight = window.Height();
    ContextViewRect.SetRectEmpty();
    NPixelY = WndHeight - 62.5;
    NPixelX = WndWidth - 62.5;
    X0 = 30;
    Y0 = 25;
    // The context strip takes a quarter of the plot height plus a gap of 10. A window 800 by 600
    // has NPixelY = 537.5, so c = 134, NPixelY drops to 393.5 and the strip runs from y = 443 to
    // 577.
    if (ContextViewDisplayed()) {
        const int c = static_cast<int>(NPixelY * 0.25);
        NPixelY -= c + 10;
        const int top = static_cast<int>(NPixelY + 50);
        ContextViewRect = CRect(30, top, static_cast<int>(NPixelX + 30), top + c);
    }
    // This must come before the markers, which are placed from the corrected XMin, XMax and layer
    // ends, and after NPixelX is set, which their mapping uses.
    SetAxisBoundaries();
    if (ContextViewDisplayed()) {
        WindowMarkerRect = CRect(GetContextXpFromXValue(XMin), ContextViewRect.top, GetContextXpFromXValue(XMax),
                                 ContextViewRect.bottom);
        LayerMarkerRect = CRect(GetContextXpFromXValue(LayerStart), ContextViewRect.top,
                                GetContextXpFromXValue(LayerEnd), ContextViewRect.bottom);
    }
}

void CPlotBase::RePosGraphicObjects() {
    if (PlotScrollBar.IsWindow()) {
        if (bTimeOnX) {
            // One scroll position stands for 10000 ms: a range of 600000 with a window of 60000
            // gives 54. The lower bound of 2 keeps the divisor ScrollPositions - 1 in
            // GetScrollingDx from being zero.
            const double positions = (RangeMax - RangeMin - WindowDimension) / 10000;
            ScrollPositions = static_cast<int>(std::clamp(std::trunc(positions), 2.0, 32767.0));
            PlotScrollBar.SetScrollRange(1, ScrollPositions, TRUE);
            PlotScrollBar.ShowScrollBar(bScrollingTime ? TRUE : FALSE);
            const int top = static_cast<int>(WndHeight - 15);
            PlotScrollBar.MoveWindow(0, top, static_cast<int>(X0 + NPixelX), static_cast<int>(WndHeight) - top);
        } else {
            PlotScrollBar.ShowScrollBar(FALSE);
        }
    }
    const bool context = ContextViewDisplayed();
    if (context && StepBackButton.IsWindow()) {
        // Centers the 32-pixel buttons on the strip's height: for a strip from 443 to 577 that is
        // 67 + 443 - 16 = 494.
        const int y = (ContextViewRect.bottom - ContextViewRect.top) / 2 + ContextViewRect.top - 16;
        StepBackButton.MoveWindow(ContextViewRect.left - 33, y, 32, 32);
        StepForwardButton.MoveWindow(ContextViewRect.right + 1, y, 32, 32);
    }
    if (StepBackButton.IsWindow()) {
        StepBackButton.ShowWindow(context ? SW_SHOW : SW_HIDE);
        StepForwardButton.ShowWindow(context ? SW_SHOW : SW_HIDE);
    }
}

// ---- window life ----

int CPlotBase::OnCreate() {
    if (CView::OnCreate() == -1)
        return -1;
    // Made without WS_VISIBLE and with a placeholder size; RePosGraphicObjects moves them beside
    // the context view and shows or hides them.
    StepBackButton.Create(" ", WS_CHILD, CRect(0, 0, 39, 11), this, ID_PLOT_STEP_BACK);
    StepForwardButton.Create(" ", WS_CHILD, CRect(0, 0, 39, 11), this, ID_PLOT_STEP_FORWARD);
    SetSkinOf(StepBackButton, kPlotStepBack, kPlotStepBackHot);
    SetSkinOf(StepForwardButton, kPlotStepForward, kPlotStepForwardHot);
    return 0;
}

void CPlotBase::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // A repeated call keeps the existing scroll bar and its position.
    if (PlotScrollBar.IsWindow())
        return;
    if (PlotScrollBar.Create("", WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(20, 20, 20, 20), this, ID_PLOT_SCROLLBAR)) {
        PlotScrollBar.SetScrollPos(1);
        PlotScrollBar.EnableScrollBar(ESB_ENABLE_BOTH);
        PlotScrollBar.ShowScrollBar(bTimeOnX && bScrollingTime ? TRUE : FALSE);
    }
}

void CPlotBase::Invalidate(BOOL erase) {
    CView::Invalidate(erase);
    UpdateWindow();
}

void CPlotBase::OnPaint() {
    // A paint never ends in an exception: what could not be drawn is left out, and the failure is logged.
    try {
        CView::OnPaint();
    } catch (const std::exception& e) {
        std::cerr << "Plot: painting failed: " << e.what() << '\n';
    }
}

void CPlotBase::OnDraw(CDC* dc) {
    // The order matters: the controls are placed from the rectangles that SetViewDim computes, and
    // DrawGraph draws with its mappings.
    SetViewDim();
    RePosGraphicObjects();
    DrawGraph(dc);
}

void CPlotBase::DrawGraph(CDC* dc) {
    CPen* oldPen = dc->SelectObject(&AxisPen);
    CBrush* oldBrush = dc->SelectObject(&BkBrush);
    const CRect client = GetClientRect();
    dc->FillRect(&client, &BkBrush);
    // Cleared on each paint, so that labels of earlier paints do not pile up.
    ScaleLabels.clear();
    if (bAxisVisible) {
        DrawXScale(dc);
        DrawYScale(dc);
        DrawAxis(dc);
    }
    if (ContextViewDisplayed()) {
        dc->Rectangle(&ContextViewRect);
        // The axis fields are lent to DrawContextView, so that a derived view can use the ordinary
        // X mappings for the whole range inside the strip. They are put back even when drawing
        // throws; otherwise the next scroll would start from the whole range instead of the
        // window.
        const double xMin = XMin, xMax = XMax, deltaX = DeltaX, nPixelY = NPixelY, y0 = Y0;
        XMin = RangeMin;
        XMax = RangeMax;
        DeltaX = RangeMax - RangeMin;
        NPixelY = ContextViewRect.Height();
        Y0 = ContextViewRect.top;
        try {
            DrawContextView(dc);
        } catch (...) {
            XMin = xMin, XMax = xMax, DeltaX = deltaX, NPixelY = nPixelY, Y0 = y0;
            throw;
        }
        XMin = xMin, XMax = xMax, DeltaX = deltaX, NPixelY = nPixelY, Y0 = y0;
        CBrush black(RGB(0, 0, 0));
        // The markers are drawn after the derived view's data so that they lie on top of it.
        dc->FrameRect(&WindowMarkerRect, &black);
        ShadeRect(dc, WindowMarkerRect, RGB(0, 0, 0), 99);
        if (bSecondZoomLayer) {
            CBrush darkRed(RGB(120, 0, 0));
            dc->FrameRect(&LayerMarkerRect, &darkRed);
            ShadeRect(dc, LayerMarkerRect, RGB(150, 150, 150), 99);
        }
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// ---- scrolling ----

double CPlotBase::GetScrollingDx() const {
    // Time per scroll position: 540000 ms of travel over 54 positions gives 540000 / 53, about
    // 10189 ms. The result is 0 when the window is as wide as the range.
    return (RangeMax - RangeMin - WindowDimension) / (ScrollPositions - 1);
}

void CPlotBase::ScrollToTime(double start) {
    // The start is held back so that the window ends within the range. If the window is wider than
    // the range, the limit falls below RangeMin and nothing changes.
    start = std::min(start, RangeMax - WindowDimension);
    if (start < RangeMin)
        return;
    XMin = start;
    const double dx = GetScrollingDx();
    // Positions count from 1, so RangeMin maps to 1 and the last possible start to
    // ScrollPositions.
    if (dx != 0 && PlotScrollBar.IsWindow())
        PlotScrollBar.SetScrollPos(RoundToInt((start - RangeMin) / dx + 1), TRUE);
}

void CPlotBase::InvalidateScrolling() {
    // The marker's rectangle is taken before SetViewDim moves it, because both the old and the new
    // place must be repainted. The rest of the context strip is left out of the invalidated area.
    const CRect marker = bSecondZoomLayer ? LayerMarkerRect : WindowMarkerRect;
    CRect plot = GetClientRect();
    if (bContextView)
        plot.bottom = marker.top - 1;
    CView::InvalidateRect(&marker, TRUE);
    SetViewDim();
    CView::InvalidateRect(&plot, TRUE);
    const CRect moved = bSecondZoomLayer ? LayerMarkerRect : WindowMarkerRect;
    CView::InvalidateRect(&moved, TRUE);
}

void CPlotBase::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    const double dx = GetScrollingDx();
    double step = 0;
    bool moved = true;
    switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        step = code == SB_LINELEFT ? std::trunc(dx) : static_cast<double>(WindowDimension / 10);
        // The step is cut to what is left before the range's start, so the window stops there
        // without changing width; the right-hand case does the same with XMax.
        step = std::min(step, XMin - RangeMin);
        XMin -= step;
        XMax -= step;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        step = code == SB_LINERIGHT ? dx : static_cast<double>(WindowDimension / 10);
        step = std::min(step, RangeMax - XMax);
        XMin += step;
        XMax += step;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // Reverses the position formula of ScrollToTime. The lower limit is applied last, so a
        // window wider than the range starts at RangeMin.
        double start = RangeMin + dx * (static_cast<int>(pos) - 1);
        start = std::max(std::min(start, RangeMax - WindowDimension), RangeMin);
        XMin = start;
        XMax = std::min(start + WindowDimension, RangeMax);
        break;
    }
    default:
        moved = false;
        break;
    }
    if (moved) {
        ScrollToTime(XMin);
        InvalidateScrolling();
    }
    CView::OnHScroll(code, pos, bar);
}

void CPlotBase::StepWindow(bool forward) {
    // With a second layer a step covers the layer's width, not the window's; the layer itself
    // follows in SetAxisBoundaries, which keeps the window inside it.
    const double step = bSecondZoomLayer ? static_cast<double>(LayerWidth) : WindowDimension;
    if (forward) {
        XMin += step;
        if (XMin + WindowDimension > RangeMax)
            XMin = RangeMax - WindowDimension;
    } else {
        XMin = std::max(XMin - step, RangeMin);
    }
    ScrollToTime(XMin);
    InvalidateScrolling();
}

void CPlotBase::OnButtonStepBack() {
    StepWindow(false);
}

void CPlotBase::OnButtonStepForward() {
    StepWindow(true);
}

// ---- mouse in the context view ----

void CPlotBase::OnLButtonDown(UINT flags, CPoint point) {
    // Relies on the hover flags left by the last OnMouseMove: a press on an edge starts a resize,
    // a press elsewhere within the plot's width only records the anchor for a drag.
    if (bOverLeftEdge || bOverRightEdge)
        ResizeStart = point;
    else if (X0 <= point.x && point.x <= X0 + NPixelX)
        DragAnchor = point;
    CView::OnLButtonDown(flags, point);
}

void CPlotBase::OnLButtonUp(UINT flags, CPoint point) {
    DragAnchor = CPoint(0, 0);
    // A zero point means that no resize is under way, which is what OnMouseMove tests.
    ResizeStart = CPoint(0, 0);
    bOverLeftEdge = bOverRightEdge = bOverWindowMarker = false;
    CView::OnLButtonUp(flags, point);
}

void CPlotBase::ResizeWindowMarker(CPoint point) {
    const CPlotBaseContextViewOptions& o = ContextViewOptions;
    // The maximum is applied after the minimum, so it wins if a derived view sets it lower.
    const auto limited = [&o](double width) {
        int w = std::max(static_cast<int>(width), o.MinWidth);
        if (o.MaxWidth != -1)
            w = std::min(w, o.MaxWidth);
        return w;
    };
    if (bOverRightEdge && WindowMarkerRect.left < point.x && point.x <= X0 + NPixelX) {
        // The left end stays and the right end moves in steps from its present place. With the
        // window from 0 to 60000 and the pointer at 87000, v is 80000 and so is the new width.
        const double v = SnapToStep(GetXValueFromContextXp(point.x), XMax, o.WidthStep);
        WindowDimension = limited(std::trunc(v - XMin));
        ScrollToTime(XMin);
    } else if (bOverLeftEdge && X0 <= point.x && point.x < WindowMarkerRect.right) {
        const double v = SnapToStep(GetXValueFromContextXp(point.x), XMin, o.WidthStep);
        WindowDimension = limited(std::trunc(XMax - v));
        // Here the right end stays, so the start is computed from the limited width rather than
        // from the pointer.
        ScrollToTime(XMax - WindowDimension);
    }
    InvalidateScrolling();
}

void CPlotBase::DragMarkers(CPoint point) {
    const int dx = point.x - DragAnchor.x;
    if (bOverWindowMarker) {
        const double a = GetXValueFromContextXp(WindowMarkerRect.left + dx);
        const double b = GetXValueFromContextXp(WindowMarkerRect.right + dx);
        // At either end of the range the window is held against it with its width unchanged.
        XMin = a < RangeMin ? RangeMin : b > RangeMax ? RangeMax - WindowDimension : a;
        if (bSecondZoomLayer) {
            if (XMin < LayerStart)
                LayerStart = XMin;
            else if (XMax > LayerEnd)
                LayerStart = XMin + WindowDimension - static_cast<double>(LayerWidth);
        }
    } else {
        const double a = GetXValueFromContextXp(LayerMarkerRect.left + dx);
        const double b = GetXValueFromContextXp(LayerMarkerRect.right + dx);
        LayerStart = a < RangeMin ? RangeMin : b > RangeMax ? RangeMax - static_cast<double>(LayerWidth) : a;
        // A moved layer pushes the window along. If the layer now ends at 160000 and a window of
        // 60000 ended at 200000, XMin becomes 100000.
        if (LayerStart > XMin)
            XMin = LayerStart;
        else if (LayerStart + static_cast<double>(LayerWidth) < XMax)
            XMin = LayerStart + static_cast<double>(LayerWidth) - WindowDimension;
    }
    ScrollToTime(XMin);
    InvalidateScrolling();
    // InvalidateScrolling has already moved the marker rectangles, so the next offset must count
    // from this point; keeping the old anchor would add the same movement again.
    DragAnchor.x = point.x;
}

void CPlotBase::OnMouseMove(UINT flags, CPoint point) {
    if (ContextViewDisplayed()) {
        const bool leftAlone = flags == MK_LBUTTON;
        const CRect& m = WindowMarkerRect;
        // The hover flags are frozen while the left button alone is down, so a drag keeps its
        // target even when the pointer leaves the marker.
        if (!m.IsRectEmpty() && !leftAlone) {
            const bool layer = bSecondZoomLayer;
            bOverLeftEdge = bOverRightEdge = false;
            // The edges are tested before the interior because their four-pixel zones overlap it.
            if (m.left - 2 <= point.x && point.x <= m.left + 1 && m.top + 1 <= point.y && point.y <= m.bottom) {
                bOverLeftEdge = ContextViewOptions.bResizeWindow;
                bOverWindowMarker = bOverLayerMarker = false;
            } else if (m.right - 1 <= point.x && point.x <= m.right + 2 && m.top <= point.y &&
                       point.y <= m.bottom - 1) {
                bOverRightEdge = ContextViewOptions.bResizeWindow;
                bOverWindowMarker = bOverLayerMarker = false;
            } else if (m.PtInRect(point) || (layer && LayerMarkerRect.PtInRect(point))) {
                if (ContextViewOptions.bMoveWindow) {
                    bOverWindowMarker = m.PtInRect(point);
                    bOverLayerMarker = layer && LayerMarkerRect.PtInRect(point);
                }
            } else {
                bOverWindowMarker = bOverLayerMarker = false;
            }
        }
        if (ResizeStart.x != 0) {
            if (ResizeStart.y != 0 && leftAlone)
                ResizeWindowMarker(point);
        } else if (leftAlone && (bOverWindowMarker || bOverLayerMarker)) {
            DragMarkers(point);
        }
    }
    CView::OnMouseMove(flags, point);
    constexpr UINT kHitClient = 1;
    // The call is virtual, so a derived view can choose its own cursor; the arrow is set only when
    // none was chosen.
    if (!OnSetCursor(this, kHitClient, WM_MOUSEMOVE))
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

BOOL CPlotBase::OnSetCursor(CWnd* /*wnd*/, UINT /*hitTest*/, UINT /*message*/) {
    if (bOverLeftEdge || bOverRightEdge) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    if (bOverWindowMarker || bOverLayerMarker) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return FALSE;
}

void CPlotBase::FormatStringWithAppropriateDecimals(std::string& text, float value) {
    char buffer[64];
    // Whole values get no decimals and others two: 5 gives "5" and 2.5 gives "2.50". The buffer
    // holds even the largest float, which needs 39 digits before the point.
    std::snprintf(buffer, sizeof buffer, value - std::trunc(value) == 0 ? "%.0f" : "%.2f", value);
    text = buffer;
}

} // namespace Velt::Graphics

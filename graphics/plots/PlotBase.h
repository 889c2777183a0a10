#pragma once
// The common base of the library's plot windows. It lays out a plot area inside the window (X0 = 30, Y0 = 25, the
// window less 62.5 pixels each way), draws the axes with their scales, grid lines, titles and arrow heads, and
// converts between axis values and pixels. Its X axis may be a time axis (milliseconds from a start time) that shows
// a scrolling window over a longer range: then the plot has its own scroll bar and, below the plot area, a context
// view of the whole range with a marker of the visible window that the mouse moves and resizes, two step buttons,
// and optionally a second zoom layer (a wider marker that holds the window). The plot draws no data of its own:
// derived views draw over CPlotBase::OnDraw and into the context view through DrawContextView.
//
// Derived views set several fields directly (bTimeOnX, bContextView, the floating flags) and call the mouse
// handlers of the base from their own.

#include "graphics/controls/ControlTypes.h"
#include "graphics/controls/SkinButton.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::Aecg {
class CFdaDateTime;
}

namespace Velt::Graphics {

// Command ids of the step buttons and the id of the plot's scroll bar.
inline constexpr UINT ID_PLOT_STEP_FORWARD = 854;
inline constexpr UINT ID_PLOT_STEP_BACK = 855;
inline constexpr UINT ID_PLOT_SCROLLBAR = 32806;

// How the window marker of the context view may be moved and resized; derived views set their own limits after the
// initial update through GetContextViewOptions.
class CPlotBaseContextViewOptions {
public:
    CPlotBaseContextViewOptions() { Defaults(); }
    void Defaults();

    bool bMoveWindow;
    bool bResizeWindow;
    int MinWidth;
    int WidthStep;
    int MaxWidth; // -1: no limit
    bool bExtra1; // kept for derived views; the plot does not read it
    bool bExtra2;
};

// A tick label as the last paint wrote it: its text and its top-left corner.
struct SPlotScaleLabel {
    std::string text;
    int x = 0;
    int y = 0;
};

class CPlotBase : public Velt::Platform::CView {
public:
    CPlotBase();
    ~CPlotBase() override;

    // ---- accessors ----
    double GetNPixelX() const { return NPixelX; }
    double GetNPixelY() const { return NPixelY; }
    double GetX0() const { return X0; }
    double GetY0() const { return Y0; }
    double GetXMin() const { return XMin; }
    double GetXMax() const { return XMax; }
    double GetYMin() const { return YMin; }
    double GetYMax() const { return YMax; }
    double GetY2Min() const { return Y2Min; }
    double GetY2Max() const { return Y2Max; }
    double GetDeltaX() const { return DeltaX; }
    double GetDeltaY() const { return DeltaY; }
    double GetDeltaY2() const { return DeltaY2; }
    bool IsXAxleFloating() const { return bXAxleFloating; }
    bool IsYAxleFloating() const { return bYAxleFloating; }
    int ScrollingWindowDimension() const { return WindowDimension; }
    Velt::Platform::COleDateTime StartTime() const { return PlotStartTime; }
    std::string GetXLabel() const { return XLabel; }
    std::string GetYLabel() const { return YLabel; }
    std::string GetY2Label() const { return Y2Label; }
    CRect GetContextViewRect() const { return ContextViewRect; }
    CPlotBaseContextViewOptions* GetContextViewOptions() { return &ContextViewOptions; }

    // ---- setters that only store ----
    void SetXAxleFloating(bool b) { bXAxleFloating = b; }
    void SetYAxleFloating(bool b) { bYAxleFloating = b; }
    void SetXYEquals(bool b) { bXYEquals = b; }
    void SetTimeOnX(bool b) { bTimeOnX = b; }
    void EnableContextView(bool b) { bContextView = b; }
    void EnableSecondaryAxis(bool b) { bSecondaryAxis = b; }
    void SetAxisVisible(bool b) { bAxisVisible = b; }
    void AddLEOnXMaxLabel(bool b) { bLEOnXLabel = b; }
    void AdLEOnYMaxLabel(bool b) { bLEOnYLabel = b; }
    void AddGEOnXMaxLabel(bool b) { bGEOnXLabel = b; }
    void AddGEOnYMaxLabel(bool b) { bGEOnYLabel = b; }
    // The greater-or-equal mark on the secondary axis's maximum (its values were cut there).
    void AddGEOnY2MaxLabel(bool b) { bGEOnY2Label = b; }
    void SetXLabel(const std::string& s) { XLabel = s; }
    void SetYLabel(const std::string& s) { YLabel = s; }
    void SetY2Label(const std::string& s) { Y2Label = s; }
    void SetStartTime(const Velt::Platform::COleDateTime& t) { PlotStartTime = t; }
    // The same date and time of day, truncated to whole seconds.
    void SetStartTime(const Velt::Aecg::CFdaDateTime& t);

    // ---- modes ----
    bool IsScrollingTime() const { return bScrollingTime && bTimeOnX; }
    bool ContextViewDisplayed() const { return bScrollingTime && bTimeOnX && bContextView; }
    bool SecondLayerEnabled() const { return ContextViewDisplayed() && bSecondZoomLayer; }
    bool IsPointInContext(CPoint point) const { return ContextViewDisplayed() && ContextViewRect.PtInRect(point); }
    // Turns the scrolling time window on or off; enabling also sets the scrollable range and the window's width.
    bool EnableScrollingTime(bool enable, int window, double rangeMin, double rangeMax);
    // The present window becomes the layer and the new, narrower window w moves inside it; false (nothing changes)
    // when scrolling time is off.
    bool EnableSecondZoomLayer(int window);
    // Gives the window the layer's width back; its start stays.
    void DisableSecondZoomLayer();

    // ---- value and pixel mappings ----
    double GetXValueFromXp(int xp) const;
    double GetYValueFromYp(int yp) const;
    double GetYValueFromY2p(int yp) const;
    double GetXValueFromContextXp(int xp) const;
    int GetXpFromXValue(double x) const;
    int GetYpFromYValue(double y) const;
    int GetY2pFromYValue(double y) const;
    int GetContextXpFromXValue(double x) const;

    void SetAxisFont(const Velt::Platform::CFont& font);
    void SetLabelsFont(const Velt::Platform::CFont& font);

    // Invalidates the whole client area and paints it at once.
    void Invalidate(BOOL erase = TRUE);

    // Makes the plot's scroll bar; the view's owner calls it once after Create, before the first paint.
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;

    // ---- mouse interaction with the context view; derived views call them from their own handlers ----
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    // The cursor over the window: true when the plot set it.
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnButtonStepBack();
    void OnButtonStepForward();

    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;

    // Test access to the plot's own controls.
    Velt::Platform::CScrollBar& ScrollBar() { return PlotScrollBar; }
    CxSkinButton& StepBack() { return StepBackButton; }
    CxSkinButton& StepForward() { return StepForwardButton; }
    int GetScrollPositions() const { return ScrollPositions; }
    double GetRangeMin() const { return RangeMin; }
    double GetRangeMax() const { return RangeMax; }
    double GetLayerStart() const { return LayerStart; }
    double GetLayerEnd() const { return LayerEnd; }
    std::int64_t GetLayerWidth() const { return LayerWidth; }
    CRect GetWindowMarkerRect() const { return WindowMarkerRect; }
    CRect GetLayerMarkerRect() const { return LayerMarkerRect; }
    // The tick labels of the last paint, in the order they were written (Y axes first when drawn so).
    const std::vector<SPlotScaleLabel>& GetScaleLabels() const { return ScaleLabels; }

protected:
    int OnCreate() override;
    void OnPaint() override;
    // Derived classes draw their data into the context view here (the X range is then the whole range and the
    // plot area the strip).
    virtual void DrawContextView(CDC* /*dc*/) {}

    // Sets the range of "X", "Y" or "Y2" (any other name changes nothing); with bXYEquals a range for X is also
    // given to Y and the other way round.
    void SetAxisValue(double min, double max, const std::string& axis);
    void SetAxisBoundaries();
    void SetViewDim();
    void ScrollToTime(double start);
    void InvalidateScrolling();
    double GetScrollingDx() const;
    void DrawGraph(CDC* dc);
    void DrawAxis(CDC* dc);
    void DrawXScale(CDC* dc);
    void DrawYScale(CDC* dc);
    void DrawYScale(CDC* dc, double& min, double& max, double& delta, bool primary);
    void CreateGraphicObjects();
    virtual void RePosGraphicObjects();
    static void FormatStringWithAppropriateDecimals(std::string& text, float value);

    // ---- fields (derived views set several of them directly) ----
    bool bTimeOnX = false;
    bool bXYEquals = false;
    bool bXAxleFloating = false;
    bool bYAxleFloating = false;
    std::string XLabel, YLabel, Y2Label;
    double WndWidth = 0, WndHeight = 0;
    double NPixelY = 0, NPixelX = 0;
    double X0 = 30, Y0 = 25;
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    double DeltaX = 0, DeltaY = 0;
    double Y2Min = 0, Y2Max = 0, DeltaY2 = 0;
    bool bAxisVisible = true;
    bool bLEOnXLabel = false;
    bool bLEOnYLabel = false;
    bool bGEOnXLabel = false;
    bool bGEOnYLabel = false;
    bool bGEOnY2Label = false;
    bool bSecondaryAxis = false;
    Velt::Platform::CFont AxisFont;
    Velt::Platform::CFont LabelsFont;
    Velt::Platform::CPen AxisPen;
    Velt::Platform::CPen GridPen;
    Velt::Platform::CBrush BkBrush;
    bool bScrollingTime = false;
    bool bSecondZoomLayer = false;
    double LayerStart = 0, LayerEnd = 0;
    std::int64_t LayerWidth = 0;
    int ScrollPositions = 2;
    double RangeMin = 0, RangeMax = 0;
    int WindowDimension = 0;
    Velt::Platform::CScrollBar PlotScrollBar;
    Velt::Platform::COleDateTime PlotStartTime;
    CPlotBaseContextViewOptions ContextViewOptions;
    CRect ContextViewRect;
    CRect WindowMarkerRect;
    CRect LayerMarkerRect;
    bool bContextView = false;
    bool bOverLeftEdge = false, bOverRightEdge = false;
    bool bOverWindowMarker = false, bOverLayerMarker = false;
    CPoint ResizeStart{0, 0};
    CPoint DragAnchor{0, 0};
    CxSkinButton StepForwardButton, StepBackButton;
    std::vector<SPlotScaleLabel> ScaleLabels;

private:
    void WriteScaleLabel(CDC* dc, int x, int y, const std::string& text);
    void ResizeWindowMarker(CPoint point);
    void DragMarkers(CPoint point);
    void StepWindow(bool forward);
};

} // namespace Velt::Graphics

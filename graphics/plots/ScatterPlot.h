#pragma once
// A plot window of dots: one per item of the owner's data, each with an X value (on a time axis the item's time in
// milliseconds from the start time), a Y value and a layout (a named pair of outline and fill colours; every layout
// has a lighter twin for dots inside the selection). The axes fit the data at every paint or keep the ranges the
// user or the page imposed; four axis buttons widen an axis to show dots beyond it ("Expand") and bring the former
// limit back ("Back"); a right click on the axes' label bands offers the axis options.
//
// The user selects dots with a rectangle, a free-form region drawn with the mouse, or a double click. The plot
// keeps the selection in axis values, so that it follows zooming and scrolling, and on demand splits the dots into
// the indexes inside and outside it, each ordered by X value. A double click that selected dots is announced with
// WM_APP+1 (both parameters 0) to the plot window and then to its parent; the axis options are bracketed by WM_APP+2
// and WM_APP+3 to the plot window.
//
// Drawing is thinned to at most one dot per cell of 2 x 2 pixels, so its cost follows the plot's area rather than
// the number of dots.

#include "graphics/plots/PlotBase.h"
#include "platform/gdi/Rgn.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velt::Graphics {

enum GRAPH_MODE { GM_TIME_X = 0, GM_VALUES = 1, GM_BINDABLE = 2 };
enum SCATTER_SELECTION_MODE { SSM_NONE = -1, SSM_RECTANGLE = 0, SSM_REGION = 1 };

// Messages of the scatter plot to its window (and, for the selection, its parent).
inline constexpr UINT WM_SCATTER_DOTS_SELECTED = Velt::Platform::WM_APP + 1;
inline constexpr UINT WM_SCATTER_OPTIONS_OPENING = Velt::Platform::WM_APP + 2;
inline constexpr UINT WM_SCATTER_OPTIONS_CLOSED = Velt::Platform::WM_APP + 3;

// Command ids of the axis buttons and of the right-click menu's one item.
inline constexpr UINT ID_SCATTER_MORE_XMAX = 840;
inline constexpr UINT ID_SCATTER_MORE_XMIN = 841;
inline constexpr UINT ID_SCATTER_MORE_YMAX = 842;
inline constexpr UINT ID_SCATTER_MORE_YMIN = 843;
inline constexpr UINT ID_SCATTER_CHANGE_SCALE = 32806;

// What the axis options page shows and returns: the automatic and bind flags and the four range texts (for a time
// axis the X texts are dates and times "%m/%d/%Y %H:%M:%S").
struct SScatterPlotAxisOptions {
    bool autoX = true;
    bool autoY = true;
    bool bindAxis = false;
    bool isTimeX = false;
    bool enableBinding = false;
    std::string minX, maxX, minY, maxY;
};

// Shows the axis options page for a plot (its window as the owner) and returns whether the user pressed OK, with
// the values changed in place. The options pages install it; without one the plot offers no options.
using ScatterPlotOptionsEditor = std::function<bool(SScatterPlotAxisOptions& options, CWnd* owner)>;
ScatterPlotOptionsEditor SetScatterPlotOptionsEditor(ScatterPlotOptionsEditor editor);

class CScatterPlot : public CPlotBase {
public:
    using LayoutCode = std::int16_t;
    using LayoutColour = std::pair<COLORREF, COLORREF>; // outline, fill

    CScatterPlot() : CScatterPlot(GM_VALUES, SSM_NONE) {}
    CScatterPlot(GRAPH_MODE mode, SCATTER_SELECTION_MODE selectionMode);
    ~CScatterPlot() override;

    // ---- accessors and setters ----
    bool AutoX() const { return bAutoX; }
    bool AutoY() const { return bAutoY; }
    float ImposedXMin() const { return static_cast<float>(dImposedXMin); }
    float ImposedXMax() const { return static_cast<float>(dImposedXMax); }
    float ImposedYMin() const { return static_cast<float>(dImposedYMin); }
    float ImposedYMax() const { return static_cast<float>(dImposedYMax); }
    bool AxisAreLocked() const { return bAxisLocked; }
    GRAPH_MODE GetMode() const { return GraphMode; }
    SCATTER_SELECTION_MODE GetSelectionMode() const { return SelectionMode; }
    void LockAxis(bool lock) { bAxisLocked = lock; }
    void EnableHIghlightSelection(bool b) { bHighlightSelection = b; }
    void DisplaySelectionBorder(bool b) { bDisplaySelectionBorder = b; }
    void SetXAxisLengthInMilliseconds(int length) { XAxisLength = length; }
    void HideDots(bool hide) { bHideDots = hide; }
    bool GetHideDots() const { return bHideDots; }
    int GetXValuesNr() const { return static_cast<int>(DotCount()); }
    int GetYValuesNr() const { return static_cast<int>(DotCount()); }
    // std::out_of_range for an index outside the dots.
    double GetDotXVal(int index) const { return DotX(CheckedDot(index)); }
    double GetDotYVal(int index) const { return DotY(CheckedDot(index)); }
    LayoutCode GetDotLayout(int index) const { return DotLayoutCode(CheckedDot(index)); }
    bool EnableShowOptioinsOnRightClickOnAxes(bool b) {
        bShowOptionsOnRightClick = b;
        return false;
    }

    // A value outside 0 to 2 sets GM_VALUES and changes nothing else; returns the previous mode.
    GRAPH_MODE ChangeMode(GRAPH_MODE mode);
    void SetXScaleOptions(float min, float max, bool automatic);
    void SetYScaleOptions(float min, float max, bool automatic);

    // ---- layouts ----
    // A new name gets the next code and its twin (the name with "H" appended) the one after; the twin's colours
    // are the given ones lightened. Registering a name again changes only its colours.
    void SetLayout(const std::string& name, COLORREF outline, COLORREF fill);
    void SetDefaultLayout(COLORREF outline, COLORREF fill) { SetLayout("_DEFAULT", outline, fill); }
    LayoutColour GetDefaultLayout() const;
    // -1 for a name never registered.
    LayoutCode GetLayoutCodeFromName(const std::string& name) const;

    void ResetVariables();
    COLORREF SetSelectionBkColor(COLORREF colour);
    COLORREF SetSelectionBorderColor(COLORREF colour);
    void FitAxisToMinMaxX();
    void FitAxisToMinMaxY();

    // ---- axis options ----
    void GetOptionsPage(SScatterPlotAxisOptions& page) const;
    // Takes the page's values; a text that is not a number fails with std::invalid_argument and changes nothing.
    void SaveOptions(const SScatterPlotAxisOptions& page);
    void ShowOptions();

    // ---- selection ----
    SCATTER_SELECTION_MODE SetSelectionMode(SCATTER_SELECTION_MODE mode);
    void ResetSelection();
    void GetSelectedDotsPos(std::vector<int>& dots) const { dots = SelectedDots; }
    void GetOutOfSelectionDotsPos(std::vector<int>& dots) const { dots = UnselectedDots; }
    bool IsClickSelection(CPoint point) const;

    void Invalidate(BOOL erase = TRUE) { CPlotBase::Invalidate(erase); }
    void OnDraw(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

    // ---- the owner's data, filled directly (one entry per dot, codes from GetLayoutCodeFromName) ----
    std::vector<double> XValues;
    std::vector<double> YValues;
    std::vector<LayoutCode> DotLayouts;

    // The dots as the plot reads them: by default from the three vectors above. A plot whose dots are a view of data
    // it does not own (a long recording's beats) gives them by overriding all four, so that they are not copied.
    virtual std::size_t DotCount() const { return std::min(XValues.size(), YValues.size()); }
    virtual double DotX(std::size_t i) const { return XValues[i]; }
    virtual double DotY(std::size_t i) const { return YValues[i]; }
    // Both values of a dot at once, for a subclass whose dots are read from data of its own in one go.
    virtual std::pair<double, double> Dot(std::size_t i) const { return {DotX(i), DotY(i)}; }
    virtual LayoutCode DotLayoutCode(std::size_t i) const { return i < DotLayouts.size() ? DotLayouts[i] : 0; }

    // Test access to what the last paint found and to the axis buttons.
    bool DotsBelowXMin() const { return bDotsBelowXMin; }
    bool DotsAboveXMax() const { return bDotsAboveXMax; }
    bool DotsBelowYMin() const { return bDotsBelowYMin; }
    bool DotsAboveYMax() const { return bDotsAboveYMax; }
    CxSkinButton& AxisButton(UINT id);
    std::string AxisButtonTip(UINT id) const;
    bool AxisButtonInBackState(UINT id) const;
    const CRect& GetSelectionRect() const { return SelectionRect; }
    const std::vector<CPoint>& GetSelectionPoints() const { return SelectionPoints; }
    const std::vector<std::pair<double, double>>& GetSelectionValues() const { return SelectionValues; }
    const Velt::Platform::CRgn& GetSelectionRgn() const { return SelectionRgn; }

protected:
    int OnCreate() override;
    void DrawContextView(CDC* dc) override { DrawGraph(dc, true); }
    void RePosGraphicObjects() override;

    void GetXYValuesFromPoint(int x, int y, double& X, double& Y) const;
    void GetCoordinatesFromXYValues(double X, double Y, int& x, int& y) const;
    void FromCoordinatesToValues(const std::vector<CPoint>& points,
                                 std::vector<std::pair<double, double>>& values) const;
    void FromValuesToCoordinates(const std::vector<std::pair<double, double>>& values,
                                 std::vector<CPoint>& points) const;
    void CheckAxisOptions();
    void DrawGraph(CDC* dc, bool context);
    void DrawAdditionalButtons(CDC* dc);
    void PrepareMenu();
    BOOL CreateThumbTrackToolTip();
    void OnButtonMoreXMax();
    void OnButtonMoreXMin();
    void OnButtonMoreYMax();
    void OnButtonMoreYMin();

    void SelectDotsWithinSelection();
    bool PtInSelection(CPoint point) const;
    bool NoAreaSelected() const { return SelectionPoints.empty() && SelectionRect.IsRectEmpty(); }
    static void SetSingleClickRect(CPoint point, CRect& rect);
    static void SetSingleClickRgn(CPoint point, Velt::Platform::CRgn& region);
    void RescaleSelection();
    void DrawSelectionRectangle();
    void DrawSelectionRegion();
    void SetCurrentSelectionArea();

    std::unique_ptr<Velt::Platform::CToolTipCtrl> pToolTip;
    GRAPH_MODE GraphMode;
    SCATTER_SELECTION_MODE SelectionMode;
    bool bDotsBelowXMin = false, bDotsAboveXMax = false, bDotsBelowYMin = false, bDotsAboveYMax = false;
    double SavedXMin = -1, SavedXMax = -1, SavedYMin = -1, SavedYMax = -1;
    bool bAutoX = true, bAutoY = true;
    bool bBindAxes = true;
    bool bAxisLocked = false;
    double dImposedYMax = 0, dImposedYMin = 0, dImposedXMax = 0, dImposedXMin = 0;
    std::map<LayoutCode, LayoutColour> LayoutColors;
    Velt::Platform::CPen SelBorderPen;
    Velt::Platform::CBrush SelBorderBrush;
    COLORREF rgbSelectionBk = RGB(255, 255, 255);
    COLORREF rgbSelectionBorder = RGB(50, 50, 250);
    std::unique_ptr<Velt::Platform::CMenu> pPopupMenu;
    CxSkinButton YMaxButton, YMinButton, XMaxButton, XMinButton;
    std::map<std::string, LayoutCode> LayoutCodes;
    LayoutCode NextLayoutCode = 0;
    std::vector<int> SelectedDots, UnselectedDots;
    int XAxisLength = 0;
    std::vector<CPoint> SelectionPoints;
    std::vector<std::pair<double, double>> SelectionValues;
    Velt::Platform::CRgn SelectionRgn;
    CRect SelectionRect;
    CRect SelectionArea;
    CPoint NewRectStart{0, 0};
    CPoint EdgeDragAnchor{0, 0};
    bool bOverVerticalSide = false, bOverHorizontalSide = false;
    bool bHighlightSelection = true;
    bool bDisplaySelectionBorder = true;
    bool bShowOptionsOnRightClick = true;
    bool bHideDots = false;

private:
    std::size_t CheckedDot(int index) const;
    // The smallest and largest X (or Y) of the dots; (0, 0) without dots.
    std::pair<double, double> DotRange(bool x) const;
    bool m_bPressInContextView = false;
    void MakeSelectionTools();
    void ExpandOrBack(UINT id);
    void RegionFromPoints();
    CRect RegionBox() const;
    void RepaintArea(CRect area);
};

} // namespace Velt::Graphics

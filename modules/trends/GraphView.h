#pragma once
// The plot window of the trends page: a scatter plot with the beat (or beat family) behind every point, the marked
// points of the list another page broadcast, the active point, a band at the current time, an optional average
// series, two buttons that lock the axes and fit them to the data, and the mouse actions of the page: a selection
// becomes a list of beats, a right click on it offers the edits, a double click on family points opens their review
// and a right click elsewhere on a time axis moves the current time. The view sends no module messages; it calls
// its owner, the page.

#include "framework/AnnotationSelection.h"
#include "graphics/plots/ScatterPlot.h"
#include "modules/trends/TrendSeries.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velt {
class CBeatsFamily;
}

namespace Velt::Trends {

class CTrendsGraphOpt;

using Velt::Platform::BOOL;
using Velt::Platform::CDC;
using Velt::Platform::COLORREF;
using Velt::Platform::CPoint;
using Velt::Platform::CRect;
using Velt::Platform::LPARAM;
using Velt::Platform::LRESULT;
using Velt::Platform::UINT;
using Velt::Platform::WPARAM;

// What the view asks of and reports to its page.
class ITrendsGraphOwner {
public:
    virtual ~ITrendsGraphOwner() = default;
    virtual CTrendsGraphOpt& GraphOptions() = 0;
    // True when the Y quantity is a family measure (one point per family).
    virtual bool IsMeasureQuantity() const = 0;
    virtual void OnSelectBeats(const std::vector<BeatPosition>& beats) = 0;
    virtual void RelabelBeats(std::vector<BeatPosition> beats, int type) = 0;
    virtual void DeleteBeats(std::vector<BeatPosition> beats) = 0;
    virtual void AddNoiseRegion(std::vector<BeatPosition> beats) = 0;
    virtual void GetFamiliesOfPoints(const std::vector<int>& points, std::vector<CBeatsFamily*>& families) = 0;
    virtual void RemoveMeasures(const std::vector<CBeatsFamily*>& families, int type) = 0;
    virtual void ReviewMeasures(const std::vector<int>& points, int start) = 0;
    virtual void SendPosition(double timeMs) = 0;
    virtual void StoreAxisState() = 0;
};

class CGraphView : public Velt::Graphics::CScatterPlot {
public:
    static constexpr UINT kFitButtonId = 6041;
    static constexpr UINT kLockButtonId = 6042;
    static constexpr UINT kDeleteBeatsId = 3278;
    static constexpr UINT kNoiseRegionId = 3279;
    static constexpr UINT kFirstRelabelId = 3280;
    static constexpr UINT kRemoveAllMeasuresId = 3297;
    static constexpr UINT kFirstRemoveMeasureId = 3298;
    // "All measures" in a removal.
    static constexpr int kAllMeasures = 141;

    CGraphView();
    ~CGraphView() override;

    void SetOwnerPage(ITrendsGraphOwner* owner) { m_pOwner = owner; }
    void EnableEditing(bool enable) { m_bEditingEnabled = enable; }
    bool IsEditingEnabled() const { return m_bEditingEnabled; }
    bool GetLockState() const { return m_bLockState; }
    void SetLockState(bool locked) { m_bLockState = locked; }

    // Loads points that hold their values (family points) and empties the vectors taken; vectors of different
    // lengths change nothing. With reset the selection is dropped and a time axis spans the whole recording again.
    void SetDots(std::vector<int>&& x, std::vector<float>&& y, std::vector<const char*>&& layouts, bool reset);
    // Loads beat points: the beats' indices in the series, whose values (and averages) the view reads from the
    // series under the choice as it draws; the series must stay as it is until the points are given back or loaded
    // again.
    void SetBeatDots(const SBeatSeries& series, const STrendChoice& choice, std::vector<std::uint32_t>&& beats,
                     bool reset);
    void SetMarkedBeats(const Velt::Framework::CAnnotationsVector& list);
    void SetActiveDot(const CECGAnnotation& annotation);
    // Empties the points' values, layouts and beats while the page is hidden or its series change, keeping the
    // selection and the axes: the page loads them again (as at every paint) before the view draws.
    void GiveBackDots();
    void SetCurrentTime(double time);
    double GetCurrentTime() const { return m_dCurrentTime; }
    void InvalidateActiveDot();
    void CenterOnCurrentTime();
    void ResetSelection();
    void InvertSelection();
    // The time axis length the page stored (the recording's length in ms).
    int GetXAxisLength() const { return XAxisLength; }
    int GetWindowDimension() const { return WindowDimension; }
    bool IsContextViewEnabled() const { return bContextView; }
    void Scroll(double start) { ScrollToTime(start); }

    const std::vector<int>& MarkedPoints() const { return m_MarkedPoints; }
    int ActivePoint() const { return m_iActivePoint; }
    const std::vector<BeatPosition>& SelectedBeats() const { return m_SelectedBeats; }
    const std::vector<int>& SelectedPoints() const { return m_SelectedPoints; }
    bool IsSelectionInverted() const { return m_bInverted; }
    Velt::Platform::CButton& LockButton() { return m_LockButton; }
    Velt::Platform::CButton& FitButton() { return m_FitButton; }

    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return 0; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // What a window test reads: the current time (ms), the number of points, the column of the time's line in the
    // view ("" when not shown) and the rectangle of the Y axis's title ("x,y,w,h" in the view).
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

    // The beat types offered for relabelling, in menu order.
    static const std::vector<int>& RelabelTypes();
    // The fiducial types offered for removal, in menu order.
    static const std::vector<int>& RemovableMeasureTypes();

protected:
    void DrawContextView(CDC* dc) override;
    std::size_t DotCount() const override;
    double DotX(std::size_t i) const override;
    double DotY(std::size_t i) const override;
    std::pair<double, double> Dot(std::size_t i) const override;
    LayoutCode DotLayoutCode(std::size_t i) const override;

private:
    bool MeasureMode() const { return m_pOwner && m_pOwner->IsMeasureQuantity(); }
    bool BeatDots() const { return m_BeatValues.Series() != nullptr; }
    // X and Y of a beat point; NaN when its beat gives none.
    std::pair<double, double> BeatDot(std::size_t i) const;
    // The beat of a beat point; null for a family point.
    CECGAnnotationSet::Node* PointBeat(std::size_t i) const;
    // The average drawn at a point (beat points only); negative for none.
    int AverageAt(std::size_t i) const;
    // Whether the Y values are not all whole numbers (the axis is then labelled with decimals).
    void NoteFloatingY();
    // Recomputes the selected points (and, in beat mode, their beats); false when there is no selection.
    bool ComputeSelection();
    void DrawCurrentTime(CDC* dc);
    void DrawAverage(CDC* dc);
    void DrawMarkedAndActive(CDC* dc);
    void DrawTwoCircles(CDC* dc, int x, int y, COLORREF outline, COLORREF fill);
    // The lock and fit buttons stand right of the Y axis's title, which ends at titleRight.
    void UpdateAxisButtons(int titleRight);
    void OnLockButton();
    void OnFitButton();
    void InvalidateAroundTime(double time);
    bool ShowContextMenu(CPoint point);

    bool m_bLockState = false;
    ITrendsGraphOwner* m_pOwner = nullptr;
    bool m_bEditingEnabled = true;
    bool m_bInverted = false;
    std::vector<int> m_MarkedPoints;
    int m_iActivePoint = -1;
    double m_dCurrentTime = 0;
    // Where the last drawing put the Y axis's title.
    CRect m_YTitle;
    // Beat points: the beats' indices in the series m_BeatValues reads (its series null for family points).
    std::vector<std::uint32_t> m_PointBeats;
    CBeatPointValues m_BeatValues;
    LayoutCode m_GoodCode = 0, m_BadCode = 0;
    std::vector<BeatPosition> m_SelectedBeats;
    std::vector<int> m_SelectedPoints;
    Velt::Platform::CButton m_LockButton;
    Velt::Platform::CButton m_FitButton;
    std::unique_ptr<Velt::Platform::CToolTipCtrl> m_pTips;
    CPoint m_ButtonDown{0, 0};
};

// Draws the four arrows that point at an active point, 8 pixels long with a filled head at the end nearest it.
void DrawActiveArrows(Velt::Platform::CDC* dc, Velt::Platform::CPoint centre, Velt::Platform::COLORREF colour);

// A line of the page's legend with its left top at a point, in the context's font: the series' dot, its name, the
// marked look of its selected dots, then "selected)".
struct SLegendLine {
    Velt::Platform::CRect dot, name, marker, selected;
};
SLegendLine LegendLine(Velt::Platform::CDC& dc, Velt::Platform::CPoint at, const char* name);
// The width the page keeps for its legend: its widest line (of the normal beats) and a few pixels to the edge.
int LegendWidth(Velt::Platform::CDC& dc);

} // namespace Velt::Trends

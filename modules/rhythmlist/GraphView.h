#pragma once
// The plot of the rhythms page: the RR or heart-rate trend with its spread band over time, the episode bars of the
// chosen category on a secondary axis, noise regions, the current time and the user's selection rectangle. A drag
// selects episodes, a right click opens the editing menu on the selection or a selected bar, or else picks the
// current time.

#include "graphics/plots/PlotBase.h"
#include "modules/rhythmlist/RhythmData.h"
#include "platform/gdi/Colour.h"

#include <string>
#include <vector>

namespace Velt::RhythmList {

class CRhythmList;

class CGraphView : public Velt::Graphics::CPlotBase {
public:
    static constexpr unsigned kAddNoise = 3278, kDeleteRhythms = 3279, kFirstRhythm = 3280, kFirstBlock = 3377,
                              kSegment = 3407;
    // The rhythm types offered under "Add Rhythm Annotation", in menu order.
    static const std::vector<int>& OfferedRhythmTypes();

    CGraphView();

    void SetOwner(CRhythmList* page) { m_pPage = page; }
    // The trend drawn: the view keeps references to the vectors (a long recording's are megabytes), which must live
    // as long as it draws them; entries past the shortest are left out.
    void SetTrend(const std::vector<std::uint32_t>& times, const std::vector<int>& values,
                  const std::vector<double>& bands, int top);
    void SetBars(const std::vector<CRhythmBar>& bars, int minimumTop);
    const std::vector<CRhythmBar>& Bars() const { return m_Bars; }
    const std::vector<int>& TrendValues() const { return *m_pValues; }
    int TrendTop() const { return m_iTop; }
    void SetCurrentTime(double ms);
    double CurrentTime() const { return m_dCurrentTime; }
    void CenterOnCurrentTime();
    void PickTime(int x);
    std::vector<CRhythmBar> HitTestBars(const Velt::Platform::CRect& rect) const;
    std::vector<CRhythmBar> BarsAtPoint(int x, int y) const;
    bool IsSelectedBarAt(int x, int y) const;
    void ResetSelection();
    const Velt::Platform::CRect& Selection() const { return m_Selection; }
    // Where the last drawing wrote the span of the selection.
    const Velt::Platform::CRect& SelectionTextRect() const { return m_SelectionText; }
    // The tip shown while the left button is down: "Tooltip" at the press, then the span of the selection; empty
    // while no button is down.
    const std::string& SelectionTip() const { return m_sSelectionTip; }
    // "Selection: hh:mm:ss" of the time span of a rectangle of the plot.
    std::string SpanText(const Velt::Platform::CRect& rect) const;
    // The editing menu: the chosen command, 0 when none.
    unsigned ShowContextMenu(Velt::Platform::CPoint point, bool onBar);
    // The time span of the selection rectangle, in samples.
    void SelectionSpan(double& start, double& end) const;
    void SetSecondaryLabel(const std::string& label) { Y2Label = label; }
    // The pixel of a time (ms) and of a secondary-axis value in the main area.
    int XPixel(double ms) const;

    bool m_bEditingAllowed = false;
    bool m_bLongerThanDay = false;

    void OnInitialUpdate() override;
    void OnDraw(Velt::Platform::CDC* dc) override;
    Velt::Platform::BOOL OnEraseBkgnd(Velt::Platform::CDC*) override { return 1; }
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnRButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;

protected:
    void DrawContextView(Velt::Platform::CDC* dc) override;

private:
    void DrawContent(Velt::Platform::CDC* dc, bool context);
    void DrawTrend(Velt::Platform::CDC* dc);
    void DrawBars(Velt::Platform::CDC* dc, bool context);
    void UpdateSelectionRect();
    bool InContextStrip(Velt::Platform::CPoint point) const;
    double SamplingRate() const;
    void ShowSelectionTip(const std::string& text, Velt::Platform::CPoint point);
    void HideSelectionTip();

    CRhythmList* m_pPage = nullptr;
    int m_iTop = 1500;
    int m_iBottom = 0;
    std::vector<CRhythmBar> m_Bars;
    static inline const std::vector<std::uint32_t> kNoTimes{};
    static inline const std::vector<int> kNoValues{};
    static inline const std::vector<double> kNoBands{};
    const std::vector<std::uint32_t>* m_pTimes = &kNoTimes;
    const std::vector<int>* m_pValues = &kNoValues;
    const std::vector<double>* m_pBands = &kNoBands;
    double m_dCurrentTime = 0;
    bool m_bSecondaryAxis = false;
    // The selection's corners in (time, secondary-axis value), so that it follows scrolling.
    double m_dCorner[4] = {0, 0, 0, 0};
    Velt::Platform::CRect m_Selection;
    Velt::Platform::CRect m_SelectionText;
    Velt::Platform::CPoint m_Anchor{-1, -1};
    std::string m_sSelectionTip;
};

} // namespace Velt::RhythmList

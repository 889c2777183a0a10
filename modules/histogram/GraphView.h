#pragma once
// The bar chart of the histogram page: one bar per bin with its count above and its range below, a selection of
// adjacent bars made with the mouse, a double click beside the bars that takes every beat sorted, and a context
// menu on the selection that relabels, deletes or surrounds its beats with a noise region. The view calls its page
// for everything that concerns beats.

#include "graphics/controls/AreaToolTips.h"
#include "modules/histogram/HistogramData.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Rect.h"
#include "platform/ui/View.h"

#include <vector>

namespace Velt::HistoView {

class CHistoView;

class CGraphView : public Velt::Platform::CView {
public:
    static constexpr unsigned kDeleteBeats = 3278;
    static constexpr unsigned kNoiseRegion = 3279;
    static constexpr unsigned kFirstLabel = 3280;

    CGraphView();

    void SetOwner(CHistoView* page) { m_pPage = page; }
    // Copies the bins and selects those under the kept selection rectangle.
    void SetBins(const HistogramBins& bins);
    const HistogramBins& Bins() const { return m_Bins; }
    // The low bound of the first and the high bound of the last selected bin; -1, -1 when none is selected.
    void GetSelectedRange(float& low, float& high);
    void ClearSelection();
    void SetSelectionColor(Velt::Platform::COLORREF colour) { m_SelectedColour = colour; }
    void RedrawNow();
    // The column of bin i with the geometry of the last drawing.
    int ColumnLeft(int i) const;
    int ColumnRight(int i) const;
    const Velt::Platform::CRect& Selection() const { return m_Selection; }
    // The rectangles of the bin labels written under the bars by the last drawing, left to right.
    const std::vector<Velt::Platform::CRect>& LabelRects() const { return m_LabelRects; }
    // The images at the two ends of the axis (double-click areas), left then right, as last drawn.
    const std::vector<Velt::Platform::CRect>& EndRects() const { return m_EndRects; }
    // The least room between two labels under the bars.
    static constexpr int kLabelGap = 4;
    static const std::vector<int>& LabelMenuTypes();
    // The tooltip over a point of the last drawing: a bar's variable, range and count, or what a double click in a
    // margin does.
    std::string ToolTipAt(Velt::Platform::CPoint point) const { return m_ToolTips.TextAt(point); }

    bool m_bEditable = true;

    void OnDraw(Velt::Platform::CDC* dc) override;
    Velt::Platform::BOOL OnEraseBkgnd(Velt::Platform::CDC*) override { return 1; }
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonDblClk(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnRButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    bool PreTranslateEvent(QEvent* event) override;
    // The bars and the counts written over them by the last drawing ("bars", "counts": left,top,right,bottom each).
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

private:
    void UpdateTooltips();
    void Layout();
    void DrawBars(Velt::Platform::CDC* dc);
    void DrawXAxisLabels(Velt::Platform::CDC* dc);
    void DrawYAxis(Velt::Platform::CDC* dc);
    // The count over each bar (tops: the bars' tops, the zero line for empty bins; base: the zero line).
    void DrawCounts(Velt::Platform::CDC* dc, const std::vector<int>& tops, int base);
    // The smallest font height of the axis and count texts that still reads.
    static constexpr int kSmallestAxisFont = 9;
    void DrawAxisArrows(Velt::Platform::CDC* dc);
    bool Overlaps(int i, const Velt::Platform::CRect& rect) const;
    void SelectUnder(const Velt::Platform::CRect& rect);
    void UpdateSelectionBounds();
    Velt::Platform::CFont& MakeFont(Velt::Platform::CFont& font, const char* face, int height, int weight);

    CHistoView* m_pPage = nullptr;
    float m_fWidth = 0, m_fHeight = 0, m_fPlotWidth = 0, m_fPlotHeight = 0;
    float m_fX0 = 30, m_fY0 = 12;
    double m_dHighest = 1;
    HistogramBins m_Bins;
    Velt::Platform::CRect m_Selection;
    std::vector<Velt::Platform::CRect> m_LabelRects;
    std::vector<Velt::Platform::CRect> m_BarRects, m_CountRects;
    std::vector<Velt::Platform::CRect> m_EndRects;
    int m_iPressX = 0, m_iPressY = 0;
    // The mouse moved with the button down since the press; a double click beside the bars chose every bar.
    bool m_bDragged = false, m_bAllChosen = false;
    Velt::Platform::COLORREF m_SelectedColour = Velt::Platform::RGB(99, 151, 208);
    Velt::Platform::CFont m_LabelFont, m_SelectedLabelFont, m_CountFont, m_SelectedCountFont;
    Velt::Graphics::CAreaToolTips m_ToolTips;
};

} // namespace Velt::HistoView

#include "modules/histogram/GraphView.h"

#include "graphics/plots/PlotImages.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/AnnotationTypes.h"
#include "modules/histogram/HistoView.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Menu.h"
#include "vcore/ui/DrawBmp.h"
#include "vcore/ui/MemDC.h"

#include <algorithm>
#include <cmath>

namespace Velt::HistoView {

using namespace Velt::Platform;

namespace {

void DrawImage(CDC* dc, int id, CRect rect) {
    CBitmap bitmap;
    if (bitmap.LoadBitmap(Velt::Graphics::PlotImagePath(id)))
        Velt::Core::DrawBmp(dc, &bitmap, &rect);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

CGraphView::CGraphView() {
    MakeFont(m_LabelFont, "Verdana", 12, 300);
    MakeFont(m_SelectedLabelFont, "Verdana", 12, 600);
    MakeFont(m_CountFont, "Arial", 11, 300);
    MakeFont(m_SelectedCountFont, "Arial", 11, 600);
}

CFont& CGraphView::MakeFont(CFont& font, const char* face, int height, int weight) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    SetFaceName(lf, face);
    font.CreateFontIndirect(&lf);
    return font;
}

const std::vector<int>& CGraphView::LabelMenuTypes() {
    static const std::vector<int> types{72, 77, 73, 74, 75, 76, 78, 79, 70, 71};
    return types;
}

void CGraphView::Layout() {
    const CRect window = GetClientRect();
    m_fWidth = float(window.Width());
    m_fHeight = float(window.Height());
    m_fPlotHeight = m_fHeight - 37.5f;
    m_fPlotWidth = m_fWidth - 60;
    m_fX0 = 30;
    m_fY0 = 12;
    m_dHighest = 0;
    for (const CHistogramBin& bin : m_Bins)
        m_dHighest = std::max<double>(m_dHighest, bin.count);
    if (m_dHighest == 0)
        m_dHighest = 1;
    // A count too wide for the margin at the smallest readable size widens the margin instead of shrinking
    // further (a day's bins hold thousands of beats).
    CImageDC dc(1, 1);
    CFont font;
    CFont* old = dc.SelectObject(&MakeFont(font, "Verdana", kSmallestAxisFont, 300));
    const int needed = dc.GetTextExtent(std::to_string(int(m_dHighest))).cx + 10;
    dc.SelectObject(old);
    if (needed > m_fX0) {
        m_fPlotWidth -= float(needed) - m_fX0;
        m_fX0 = float(needed);
    }
}

int CGraphView::ColumnLeft(int i) const {
    const int n = std::max<int>(int(m_Bins.size()), 1);
    return int(m_fX0 + i * m_fPlotWidth / n);
}

int CGraphView::ColumnRight(int i) const {
    const int n = std::max<int>(int(m_Bins.size()), 1);
    return int(m_fX0 + (i + 1) * m_fPlotWidth / n);
}

bool CGraphView::Overlaps(int i, const CRect& rect) const {
    const int left = ColumnLeft(i), right = ColumnRight(i);
    auto within = [&](int x) { return left <= x && x <= right; };
    return within(rect.left) || within(rect.right) || (rect.left <= left && right <= rect.right);
}

void CGraphView::SelectUnder(const CRect& rect) {
    for (int i = 0; i < int(m_Bins.size()); ++i)
        m_Bins[std::size_t(i)].selected = !rect.IsRectEmpty() && Overlaps(i, rect);
}

void CGraphView::UpdateSelectionBounds() {
    bool any = false;
    for (int i = 0; i < int(m_Bins.size()); ++i) {
        if (!m_Bins[std::size_t(i)].selected)
            continue;
        any = true;
        m_Selection.left = std::min<int>(m_Selection.left, ColumnLeft(i) + 1);
        m_Selection.right = std::max<int>(m_Selection.right, ColumnRight(i) - 1);
    }
    if (any) {
        m_Selection.top = int(m_fY0);
        m_Selection.bottom = int(m_fY0 + m_fPlotHeight);
    }
}

void CGraphView::SetBins(const HistogramBins& bins) {
    m_Bins = bins;
    SelectUnder(m_Selection);
}

void CGraphView::GetSelectedRange(float& low, float& high) {
    Layout();
    SelectUnder(m_Selection);
    low = high = -1;
    for (const CHistogramBin& bin : m_Bins)
        if (bin.selected) {
            if (low == -1)
                low = bin.low;
            high = bin.high;
        }
}

void CGraphView::ClearSelection() {
    m_Selection.SetRectEmpty();
    for (CHistogramBin& bin : m_Bins)
        bin.selected = false;
}

void CGraphView::RedrawNow() {
    if (!IsWindow())
        return;
    Invalidate(FALSE);
    UpdateWindow();
}

void CGraphView::OnDraw(CDC* target) {
    Velt::Core::CMemDC dc(target);
    const CRect client = GetClientRect();
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    Layout();
    DrawBars(&dc);
    UpdateTooltips();
}

void CGraphView::UpdateTooltips() {
    m_ToolTips.Clear();
    const std::string variable = m_pPage ? m_pPage->Variable() : std::string();
    for (const CHistogramBin& bin : m_Bins)
        m_ToolTips.Add(CRect(bin.barLeft, bin.barTop, bin.barRight, bin.barBottom),
                       variable + "-> " + bin.label + "\nCount: " + bin.countText);
    const CRect client = GetClientRect();
    const int x0 = int(m_fX0), right = int(m_fX0 + m_fPlotWidth);
    m_ToolTips.Add(CRect(client.left, client.top, x0, client.bottom), "Double Click:\nSelect all from shortest");
    m_ToolTips.Add(CRect(right, client.top, client.right, client.bottom), "Double Click:\nSelect all from longest");
}

bool CGraphView::PreTranslateEvent(QEvent* event) {
    return m_ToolTips.HandleEvent(event, *this);
}

void CGraphView::DrawBars(CDC* dc) {
    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush bar(RGB(50, 50, 200));
    CBrush selectedBar(m_SelectedColour);
    CPen* oldPen = dc->SelectObject(&outline);
    CBrush* oldBrush = dc->SelectObject(&bar);
    CFont* oldFont = dc->SelectObject(&m_CountFont);
    dc->SetBkMode(TRANSPARENT);
    DrawXAxisLabels(dc);
    DrawYAxis(dc);
    DrawAxisArrows(dc);
    const float h = m_fPlotHeight;
    const int base = int(m_fY0 + (h - 1));
    std::vector<int> tops;
    for (int i = 0; i < int(m_Bins.size()); ++i) {
        CHistogramBin& bin = m_Bins[std::size_t(i)];
        const double t = m_fY0 - (h - 1) * ((bin.count - m_dHighest) / m_dHighest);
        int top = int(t);
        // Every non-zero count shows at least two pixels.
        if (bin.count > 0 && base - t <= 1)
            top = base - 2;
        dc->SelectObject(bin.selected ? &selectedBar : &bar);
        if (bin.count > 0)
            dc->Rectangle(ColumnLeft(i), top, ColumnRight(i), base);
        bin.barLeft = ColumnLeft(i);
        bin.barTop = int(m_fY0);
        bin.barRight = ColumnRight(i);
        bin.barBottom = int(m_fHeight);
        tops.push_back(bin.count > 0 ? top : base);
    }
    DrawCounts(dc, tops, base);
    UpdateSelectionBounds();
    int first = -1, last = -1;
    for (int i = 0; i < int(m_Bins.size()); ++i)
        if (m_Bins[std::size_t(i)].selected) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first >= 0) {
        CRect shade(ColumnLeft(first), m_Selection.top, ColumnRight(last), m_Selection.bottom);
        Velt::Graphics::ShadeRect(dc, shade, m_SelectedColour, 40);
    }
    dc->SelectObject(oldFont);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CGraphView::DrawCounts(CDC* dc, const std::vector<int>& tops, int base) {
    // Each count stands centred over its bar. Where narrow bars would make the counts run into each other, they
    // are written smaller, and the counts that still would not fit beside a larger one, or that would run into a
    // taller bar beside their own, are left out (a bar's tooltip still tells it).
    CFont small, smallSelected;
    CFont* fonts[2] = {&m_CountFont, &m_SelectedCountFont};
    std::vector<CRect> places(m_Bins.size());
    const auto measure = [&] {
        bool overlap = false;
        for (std::size_t i = 0; i < m_Bins.size(); ++i) {
            dc->SelectObject(fonts[m_Bins[i].selected ? 1 : 0]);
            const CSize extent = dc->GetTextExtent(m_Bins[i].countText);
            const int centre = (ColumnLeft(int(i)) + ColumnRight(int(i))) / 2;
            const int bottom = tops[i] - 2;
            places[i] = CRect(centre - extent.cx / 2, bottom - extent.cy, centre - extent.cx / 2 + extent.cx, bottom);
            overlap = overlap || (i > 0 && places[i].left < places[i - 1].right + 1);
        }
        return overlap;
    };
    if (measure()) {
        fonts[0] = &MakeFont(small, "Arial", kSmallestAxisFont, 300);
        fonts[1] = &MakeFont(smallSelected, "Arial", kSmallestAxisFont, 600);
        measure();
    }
    std::vector<std::size_t> order(m_Bins.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_Bins[a].count > m_Bins[b].count; });
    m_BarRects.clear();
    for (std::size_t i = 0; i < m_Bins.size(); ++i)
        if (m_Bins[i].count > 0)
            m_BarRects.emplace_back(ColumnLeft(int(i)), tops[i], ColumnRight(int(i)), base);
    std::vector<CRect> written;
    dc->SetTextColor(RGB(0, 0, 0));
    for (const std::size_t i : order) {
        CRect room = places[i];
        room.InflateRect(1, 0);
        const auto meets = [&](const CRect& other) {
            CRect common;
            return common.IntersectRect(room, other);
        };
        if (std::any_of(written.begin(), written.end(), meets) ||
            std::any_of(m_BarRects.begin(), m_BarRects.end(), meets))
            continue;
        written.push_back(places[i]);
        dc->SelectObject(fonts[m_Bins[i].selected ? 1 : 0]);
        dc->TextOut(places[i].left, places[i].top, m_Bins[i].countText);
    }
    m_CountRects = written;
}

void CGraphView::ProbeState(Velt::Platform::ProbeValues& values) const {
    const auto list = [](const std::vector<CRect>& rects) {
        std::string text;
        for (const CRect& r : rects)
            text += (text.empty() ? "" : " ") + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom);
        return text;
    };
    values.emplace_back("bars", list(m_BarRects));
    values.emplace_back("counts", list(m_CountRects));
    values.emplace_back("labels", list(m_LabelRects));
    values.emplace_back("ends", list(m_EndRects));
}

void CGraphView::DrawXAxisLabels(CDC* dc) {
    const int n = int(m_Bins.size());
    if (n == 0)
        return;
    CFont* old = dc->SelectObject(&m_LabelFont);
    const float w = m_fPlotWidth, h = m_fPlotHeight;
    const int widest = dc->GetTextExtent(std::string("99999-99999").substr(0, 9)).cx;
    int k = 0;
    while (k < n && widest / (k + 1) > w / n - 5)
        ++k;
    CPen tick(PS_SOLID, 1, RGB(200, 0, 0));
    CPen grid(PS_SOLID, 1, RGB(180, 180, 180));
    // The double-click areas beside the bars: select all from the shortest (left) or the longest (right).
    const CRect leftEnd(0, int(m_fY0 + h + 5), 16, int(m_fY0 + h + 21));
    const CRect rightEnd(int(m_fX0 + w + 10), leftEnd.top, int(m_fX0 + w + 26), leftEnd.bottom);
    // Where a bin's label goes: centred under its column, moved aside where it would run under an end's image.
    const auto labelRect = [&](int i) {
        const CHistogramBin& bin = m_Bins[std::size_t(i)];
        dc->SelectObject(bin.selected ? &m_SelectedLabelFont : &m_LabelFont);
        const CSize extent = dc->GetTextExtent(bin.label);
        const int centre = int(m_fX0 + (2 * i + 1) * w / (2 * n));
        const int top = int(m_fY0 + h + 8);
        const int left = std::max(std::min(centre - extent.cx / 2, int(rightEnd.left) - kLabelGap - int(extent.cx)),
                                  int(leftEnd.right) + kLabelGap);
        return CRect(left, top, left + extent.cx, top + extent.cy);
    };
    // The last bin always has its label; a regular label that would come too near it is left out.
    const CRect lastLabel = labelRect(n - 1);
    m_LabelRects.clear();
    m_EndRects = {leftEnd, rightEnd};
    for (int i = 0; i < n; ++i) {
        const CHistogramBin& bin = m_Bins[std::size_t(i)];
        const int centre = int(m_fX0 + (2 * i + 1) * w / (2 * n));
        const bool regular = i % (k + 1) == 0 && i + k < n && i != n - 1;
        const CRect label = labelRect(i);
        const bool room = m_LabelRects.empty() || m_LabelRects.back().right + kLabelGap <= label.left;
        if (i == n - 1 || (regular && room && label.right + kLabelGap <= lastLabel.left)) {
            dc->TextOut(label.left, label.top, bin.label);
            m_LabelRects.push_back(label);
            CPen* oldPen = dc->SelectObject(&tick);
            Line(dc, centre, int(m_fY0 + h), centre, int(m_fY0 + h + 5));
            dc->SelectObject(oldPen);
        }
        if (i == 0)
            DrawImage(dc, Velt::Graphics::kPlotBlueRight, leftEnd);
        else if (i == n - 1)
            DrawImage(dc, Velt::Graphics::kPlotBlueLeft, rightEnd);
        CPen* oldPen = dc->SelectObject(&grid);
        Line(dc, ColumnRight(i), int(m_fY0), ColumnRight(i), int(m_fY0 + h));
        dc->SelectObject(oldPen);
    }
    dc->SelectObject(old);
}

void CGraphView::DrawYAxis(CDC* dc) {
    if (m_Bins.empty())
        return;
    const float h = m_fPlotHeight;
    const int m = h < 25 ? 1 : h < 100 ? 2 : h < 200 ? 5 : 10;
    CFont font;
    int height = 11;
    const std::string highest = std::to_string(int(m_dHighest));
    for (;;) {
        MakeFont(font, "Verdana", height, 300);
        CFont* old = dc->SelectObject(&font);
        const int width = dc->GetTextExtent(highest).cx;
        dc->SelectObject(old);
        if (width <= m_fX0 - 10 || height <= kSmallestAxisFont)
            break;
        font.DeleteObject();
        --height;
    }
    CFont* oldFont = dc->SelectObject(&font);
    const double range = m_dHighest;
    const double step = m <= range ? range / m : 1;
    CPen tick(PS_SOLID, 1, RGB(200, 0, 0));
    CPen grid(PS_DOT, 1, RGB(180, 180, 180));
    for (double v = 0; v < m_dHighest + 1; v += step) {
        const int y = int(m_fY0 - (h - 1) * ((v - m_dHighest) / range));
        dc->TextOut(std::max(0, int(m_fX0) - 55 < 0 ? 0 : int(m_fX0) - 55), y - 5, std::to_string(int(std::lround(v))));
        CPen* oldPen = dc->SelectObject(&tick);
        Line(dc, int(m_fX0), y, int(m_fX0) - 5, y);
        dc->SelectObject(&grid);
        Line(dc, int(m_fX0), y, int(m_fX0 + m_fPlotWidth), y);
        dc->SelectObject(oldPen);
    }
    dc->SelectObject(oldFont);
}

void CGraphView::DrawAxisArrows(CDC* dc) {
    using namespace Velt::Graphics;
    const int x0 = int(m_fX0), y0 = int(m_fY0), w = int(m_fPlotWidth), h = int(m_fPlotHeight);
    DrawImage(dc, kPlotAxisY, CRect(x0 - 10, y0 + 3, x0 + 2, y0 + h));
    DrawImage(dc, kPlotArrowUp, CRect(x0 - 10, y0 - 6, x0 + 2, y0 + 3));
    DrawImage(dc, kPlotAxisX, CRect(x0 - 6, y0 + h - 2, x0 + w, y0 + h + 2));
    DrawImage(dc, kPlotArrowRight, CRect(x0 + w, y0 + h - 6, x0 + w + 9, y0 + h + 6));
}

void CGraphView::OnLButtonDown(UINT, CPoint point) {
    ClearSelection();
    m_Selection = CRect(point.x, int(m_fY0), point.x + 1, int(m_fY0 + m_fPlotHeight));
    m_iPressX = point.x;
    m_iPressY = point.y;
    m_bDragged = m_bAllChosen = false;
}

void CGraphView::OnMouseMove(UINT, CPoint point) {
    // A press at x = 0 or y = 0 does not start a drag.
    if (m_iPressX == 0 || m_iPressY == 0)
        return;
    m_bDragged = true;
    m_Selection =
        CRect(std::min(m_iPressX, point.x), int(m_fY0), std::max(m_iPressX, point.x), int(m_fY0 + m_fPlotHeight));
    SelectUnder(m_Selection);
    UpdateSelectionBounds();
    RedrawNow();
}

void CGraphView::OnLButtonUp(UINT, CPoint point) {
    m_iPressX = m_iPressY = 0;
    // The release of a double click beside the bars: every bar stays selected, their beats are listed already.
    if (m_bAllChosen) {
        m_bAllChosen = false;
        return;
    }
    // A drag keeps the bars it went over, also when it ends beyond the last one; a click takes the bar under it.
    if (m_Selection.IsRectEmpty() || (!m_bDragged && !m_Selection.PtInRect(point)))
        m_Selection = CRect(point.x, int(m_fY0), point.x + 1, int(m_fY0 + m_fPlotHeight));
    float low = -1, high = -1;
    GetSelectedRange(low, high);
    // The bars shown selected are those the menu and the list take.
    RedrawNow();
    if (low != -1 && high != -1 && m_pPage)
        m_pPage->ShowRange(low, high);
}

void CGraphView::OnLButtonDblClk(UINT, CPoint point) {
    if (m_Selection.Width() != 1 || m_Bins.empty() || !m_pPage || m_pPage->IsFamilyMeasure())
        return;
    int sortType = 0;
    if (point.x < m_fX0)
        sortType = 1;
    else if (point.x >= m_fX0 + m_fPlotWidth)
        sortType = 2;
    if (sortType == 0)
        return;
    for (CHistogramBin& bin : m_Bins)
        bin.selected = true;
    m_Selection = CRect(int(m_fX0), int(m_fY0), int(m_fX0 + m_fPlotWidth), int(m_fY0 + m_fPlotHeight));
    m_bAllChosen = true;
    RedrawNow();
    CHistogramOptions& options = m_pPage->Options();
    const int kept = options.sortType;
    options.sortType = sortType;
    m_pPage->ShowAllBeatsSorted(0, m_Bins.back().high);
    options.sortType = kept;
}

void CGraphView::OnRButtonUp(UINT, CPoint point) {
    if (!m_bEditable || !m_Selection.PtInRect(point) || !m_pPage)
        return;
    CMenu labels;
    labels.CreatePopupMenu();
    const std::vector<int>& types = LabelMenuTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        labels.AppendMenu(MF_STRING, kFirstLabel + i,
                          std::string(Velt::AnnotationSpecification::GetAnnotationTypeLabel(unsigned(types[i]))) +
                              ": " + Velt::AnnotationSpecification::GetBeatTypeName(unsigned(types[i])));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kDeleteBeats, "Delete Selected Beats");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&labels), "Modify Selected Beat Labels");
    menu.AppendMenu(MF_STRING, kNoiseRegion, "Add a Noise Region Around the Selected Beats");
    CPoint screen = point;
    ClientToScreen(&screen);
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, this));
    if (chosen == 0)
        return;
    float low = -1, high = -1;
    GetSelectedRange(low, high);
    const std::vector<Position> beats = m_pPage->CollectBeats(low, high);
    if (chosen == kDeleteBeats)
        m_pPage->DeleteSelectedBeats(beats);
    else if (chosen == kNoiseRegion)
        m_pPage->AddNoiseRegionAroundBeats(beats);
    else if (chosen >= kFirstLabel && chosen < kFirstLabel + types.size())
        m_pPage->RelabelBeats(beats, types[chosen - kFirstLabel]);
}

} // namespace Velt::HistoView

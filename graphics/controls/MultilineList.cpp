/*
 * Keeps column, cell and row-height data in maps keyed by index and draws them as a wrapped,
 * scrollable grid under a Qt header. A change that affects wrapping drops the cached heights it
 * made stale; CalculateRowHeights then measures the rows that have no entry, and
 * UpdateChildControls brings the header and both scroll bars in line with the new totals.
 * Scrolling changes two pixel offsets, and painting, hit testing and EnsureRowIsVisible work out
 * row positions from those offsets and the same heights. The usable area depends on which bars are
 * visible, so it is asked for again through GetContentRect instead of being stored.
 */
#include "graphics/controls/MultilineList.h"

#include "graphics/controls/ControlDrawing.h"
#include "platform/gdi/QtConvert.h"
#include "platform/ui/PaintDC.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr UINT kHeaderId = 101;
constexpr UINT kVScrollId = 102;
constexpr UINT kHScrollId = 103;
// DT_CALCRECT makes DrawText measure without drawing. Painting uses the same word-break and
// no-prefix flags without it, so the drawn lines break where the measured ones did, and an
// ampersand in a cell stays an ampersand.
constexpr UINT kWrapFormat = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;

// Tells the list when the user lets go of a header divider.
class CHeaderReleaseFilter : public QObject {
public:
    CHeaderReleaseFilter(QObject* parent, std::function<void()> released)
        : QObject(parent), m_Released(std::move(released)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            m_Released();
        // False lets the header handle the release itself too, which it needs in order to finish
        // its own drag.
        return false;
    }

private:
    std::function<void()> m_Released;
};

} // namespace

CMultilineList::CMultilineList() = default;

CMultilineList::~CMultilineList() = default;

// The fonts must exist before the children are made, because the header takes its font at creation
// and the first measurement selects the cell font.
BOOL CMultilineList::Create(CWnd* parent, const CRect& rect, UINT id, DWORD style) {
    if (!CWnd::Create("", style | WS_BORDER, rect, parent, id))
        return FALSE;
    SetBackgroundColour(GetSysColor(COLOR_3DFACE));
    // The cell font is the parent's, the header's the same in bold.
    LOGFONT lf = parent ? WindowLogFont(*parent) : WindowLogFont(*this);
    m_cellFont.CreateFontIndirect(&lf);
    // The same LOGFONT is used again with the bold weight, so the heading keeps the face and
    // height of the cells.
    lf.lfWeight = 700;
    m_headerFont.CreateFontIndirect(&lf);
    PrepareOffscreenSurface();
    CreateChildControls();
    PositionChildControls();
    UpdateChildControls();
    return TRUE;
}

// The header and its model are children of the list's widget, so Qt deletes them together with it;
// the raw pointers own nothing.
void CMultilineList::CreateChildControls() {
    m_pHeaderModel = new QStandardItemModel(0, 0, Widget());
    m_pHeader = new QHeaderView(Qt::Horizontal, Widget());
    m_pHeader->setModel(m_pHeaderModel);
    m_pHeader->setFont(m_headerFont.ToQFont());
    m_pHeader->setSectionsClickable(false);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setDefaultAlignment(Qt::AlignCenter);
    m_pHeader->setObjectName(QString::number(kHeaderId));
    // The signal comes for each step of a drag. Widths are stored at once, but the rows are not
    // measured again until the button is released.
    QObject::connect(m_pHeader, &QHeaderView::sectionResized, m_pHeader,
                     [this](int column, int, int width) { OnHeaderTrack(column, width, false); });
    // The filter sits on the viewport because that is the widget of a header view that receives
    // the mouse events.
    m_pHeader->viewport()->installEventFilter(new CHeaderReleaseFilter(m_pHeader, [this] {
        for (int c = 0; c < m_nColumns && c < m_pHeader->count(); ++c)
            if (m_pHeader->sectionSize(c) != Column(c).width)
                OnHeaderTrack(c, m_pHeader->sectionSize(c), true);
        // The widths are final now: the rows are measured again.
        m_RowHeights.clear();
        // Must come before UpdateChildControls: TotalHeight adds up the cached heights, so an
        // empty cache would give 0 and hide the vertical bar.
        CalculateRowHeights();
        Invalidate();
        UpdateChildControls();
    }));
    m_pHeader->show();
    m_vScroll.Create("", WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(), this, kVScrollId);
    m_hScroll.Create("", WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(), this, kHScrollId);
}

CRect CMultilineList::InsideBorder() const {
    CRect rc = GetClientRect();
    if (GetStyle() & WS_BORDER)
        rc.DeflateRect(1, 1);
    return rc;
}

void CMultilineList::PositionChildControls() {
    // A size message that arrives before CreateChildControls has run finds nothing to place and
    // ends here.
    if (!m_pHeader || !m_vScroll.IsWindow() || !m_hScroll.IsWindow())
        return;
    const CRect client = InsideBorder();
    const int headerHeight = m_pHeader->sizeHint().height();
    m_pHeader->setGeometry(client.left, client.top, client.Width(), headerHeight);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    m_vScroll.MoveWindow(client.right - cx, client.top + headerHeight, cx, client.Height() - headerHeight);
    // The vertical bar runs down to the bottom edge, so the horizontal one is shortened by its
    // width and the two do not overlap in the corner.
    const int width = client.Width() - (m_vScroll.IsWindowVisible() ? cx : 0);
    m_hScroll.MoveWindow(client.left, client.bottom - cy, width, cy);
    // setGeometry has just put the header back at the left edge, so the horizontal scroll offset
    // has to be applied again to keep the headings over their columns.
    if (m_nHScrollPos > 0)
        m_pHeader->move(GetContentRect().left - m_nHScrollPos, client.top);
}

// The part left for cells. With a 300 by 200 client, a one-pixel border, a header 20 high and a
// visible vertical bar 16 wide, it is 282 by 178 and starts at (1, 21).
CRect CMultilineList::GetContentRect() const {
    CRect rc = InsideBorder();
    if (m_pHeader)
        rc.top += m_pHeader->height();
    if (m_vScroll.IsWindowVisible())
        rc.right -= m_vScroll.GetClientRect().Width();
    if (m_hScroll.IsWindowVisible())
        rc.bottom -= m_hScroll.GetClientRect().Height();
    return rc;
}

bool CMultilineList::PrepareOffscreenSurface() {
    if (!Widget())
        return false;
    // An unsized widget still gets a 1 by 1 surface, so text can be measured before the first
    // layout.
    const QSize size = Widget()->size().expandedTo(QSize(1, 1));
    if (m_pMemDC && m_pMemDC->Picture().size() == size)
        return true;
    // A new surface carries no state over from the old one, which is why callers select the cell
    // font after asking for the surface, not before.
    m_pMemDC = std::make_unique<CImageDC>(size.width(), size.height());
    return true;
}

// ---- tables ----

CMultilineList::SColumn CMultilineList::Column(int column) const {
    // A lookup that inserts nothing: unset columns keep out of the map and get the defaults of
    // SColumn.
    const auto it = m_Columns.find(column);
    return it == m_Columns.end() ? SColumn() : it->second;
}

// Empties the data without repainting or touching the header and bars; they follow at the next
// call that reaches UpdateChildControls.
void CMultilineList::Reset() {
    m_nSelRow = -1;
    m_nVScrollPos = m_nHScrollPos = 0;
    m_nColumns = m_nRows = 0;
    m_Columns.clear();
    m_Cells.clear();
    m_RowHeights.clear();
}

void CMultilineList::SetSize(int columns, int rows) {
    if (columns == m_nColumns && rows == m_nRows)
        return;
    // Cells outside the new size are dropped, so a table that shrinks and grows again does not
    // show old text. The first part of the key is the column, the second the row.
    if (columns < m_nColumns || rows < m_nRows)
        for (auto it = m_Cells.begin(); it != m_Cells.end();)
            it = (it->first.first >= columns || it->first.second >= rows) ? m_Cells.erase(it) : std::next(it);
    if (columns < m_nColumns) {
        // The tallest cell of a row may have stood in a removed column, so the heights are all
        // measured again.
        m_Columns.erase(m_Columns.lower_bound(columns), m_Columns.end());
        m_RowHeights.clear();
    } else if (rows < m_nRows) {
        // TotalHeight adds up the whole cache, so the heights of removed rows must go or the
        // scroll range would stay too long.
        m_RowHeights.erase(m_RowHeights.lower_bound(rows), m_RowHeights.end());
    }
    m_nColumns = columns;
    m_nRows = rows;
    Invalidate(FALSE);
    CalculateRowHeights();
    UpdateChildControls();
}

void CMultilineList::GetSize(int& columns, int& rows) const {
    columns = m_nColumns;
    rows = m_nRows;
}

void CMultilineList::SetColWidth(int column, int width) {
    const auto it = m_Columns.find(column);
    if (it != m_Columns.end() && it->second.width == width)
        return;
    m_Columns[column].width = width;
    // A new width can change the wrapping in each row, so no cached height survives.
    m_RowHeights.clear();
    Invalidate();
    CalculateRowHeights();
    UpdateChildControls();
}

int CMultilineList::GetColWidth(int column) const {
    return Column(column).width;
}

void CMultilineList::SetColHeading(int column, const std::string& heading) {
    const auto it = m_Columns.find(column);
    if (it != m_Columns.end() && it->second.heading == heading)
        return;
    m_Columns[column].heading = heading;
    Invalidate();
    UpdateChildControls();
}

std::string CMultilineList::GetColHeading(int column) const {
    return Column(column).heading;
}

// Setting the same text and data again costs nothing. Otherwise just the height of this row is
// dropped, so filling a table cell by cell measures one row a call. A cell outside the current
// size is stored and shows once SetSize grows over it.
void CMultilineList::SetCellText(int column, int row, const std::string& text, DWORD data) {
    const auto it = m_Cells.find({column, row});
    if (it != m_Cells.end() && it->second.text == text && it->second.data == data)
        return;
    m_Cells[{column, row}] = SCell{text, data};
    m_RowHeights.erase(row);
    Invalidate();
    CalculateRowHeights();
    UpdateChildControls();
}

void CMultilineList::ProbeState(Velt::Platform::ProbeValues& values) const {
    values.emplace_back("rows", std::to_string(m_nRows));
    values.emplace_back("selectedRow", std::to_string(m_nSelRow));
    // The map key is (column, row) but the name puts the row first: the cell at key (2, 5) is
    // reported as "cell.5.2". Cells that were not set are left out.
    for (const auto& [place, cell] : m_Cells)
        values.emplace_back("cell." + std::to_string(place.second) + "." + std::to_string(place.first), cell.text);
}

std::string CMultilineList::GetCellText(int column, int row) const {
    const auto it = m_Cells.find({column, row});
    return it == m_Cells.end() ? std::string(" ") : it->second.text;
}

DWORD CMultilineList::GetCellData(int column, int row) const {
    const auto it = m_Cells.find({column, row});
    return it == m_Cells.end() ? 0 : it->second.data;
}

// The row is neither checked nor scrolled into view; callers that want it visible call
// EnsureRowIsVisible as well. With -1 no row is highlighted.
void CMultilineList::SetSelRow(int row) {
    m_nSelRow = row;
    Invalidate();
    UpdateChildControls();
}

int CMultilineList::CachedRowHeight(int row) const {
    const auto it = m_RowHeights.find(row);
    return it == m_RowHeights.end() ? -1 : it->second;
}

// Counts measured rows only, so CalculateRowHeights has to run before the result is used as the
// height of the list.
int CMultilineList::TotalHeight() const {
    int total = 0;
    for (const auto& [row, height] : m_RowHeights)
        total += height;
    return total;
}

int CMultilineList::TotalWidth() const {
    int total = 0;
    for (int c = 0; c < m_nColumns; ++c)
        total += Column(c).width;
    return total;
}

// ---- measuring ----

int CMultilineList::MeasureText(const std::string& text, int width) {
    if (!PrepareOffscreenSurface())
        return 0;
    m_pMemDC->SelectObject(&m_cellFont);
    // The width is at least 1 because a column narrower than 5 pixels would otherwise give an
    // empty or negative rectangle. DrawText extends the bottom from 0 to the height of the wrapped
    // text.
    CRect rc(0, 0, std::max(width, 1), 0);
    m_pMemDC->DrawText(text, &rc, kWrapFormat);
    return rc.Height();
}

void CMultilineList::CalculateRowHeights() {
    for (int row = 0; row < m_nRows; ++row) {
        if (m_RowHeights.count(row))
            continue;
        int height = 0;
        // The 4 and the 5 match RenderContent, which insets text by 2 at the left, right and top
        // and leaves 3 below. A column 100 wide wraps at 96; texts 32 and 16 high give 37 and 21,
        // and the row becomes 37 high.
        for (int c = 0; c < m_nColumns; ++c)
            height = std::max(height, MeasureText(GetCellText(c, row), Column(c).width - 4) + 5);
        m_RowHeights[row] = height;
    }
}

// ---- children ----

void CMultilineList::UpdateBar(CScrollBar& bar, int total, int page, int pos) {
    if (total > page) {
        bar.EnableScrollBar(ESB_ENABLE_BOTH);
        if (!bar.IsWindowVisible())
            bar.ShowWindow(SW_SHOW);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = total;
        info.nPage = static_cast<UINT>(page);
        info.nPos = pos;
        SCROLLINFO now;
        bar.GetScrollInfo(&now, SIF_RANGE | SIF_PAGE | SIF_POS);
        // The bar is written to only when something differs, since this runs twice for each update
        // of the children.
        if (now.nMin != info.nMin || now.nMax != info.nMax || now.nPage != info.nPage || now.nPos != info.nPos)
            bar.SetScrollInfo(&info);
    } else {
        bar.EnableScrollBar(ESB_DISABLE_BOTH);
        bar.ShowWindow(SW_HIDE);
    }
}

void CMultilineList::UpdateChildControls() {
    // Moving, showing and hiding children can lead back here through the list's own handlers; the
    // flag ends such a nested call at once.
    if (!m_pHeader || m_bUpdating)
        return;
    m_bUpdating = true;
    {
        // Without the block, resizeSection would emit sectionResized and come back through
        // OnHeaderTrack as if the user had dragged. The model stays unblocked, so the header still
        // learns of added and removed columns.
        const QSignalBlocker block(m_pHeader);
        // The column count is matched first, so that each index in the loop below names an
        // existing section.
        if (m_pHeaderModel->columnCount() > m_nColumns)
            m_pHeaderModel->removeColumns(m_nColumns, m_pHeaderModel->columnCount() - m_nColumns);
        while (m_pHeaderModel->columnCount() < m_nColumns)
            m_pHeaderModel->insertColumn(m_pHeaderModel->columnCount());
        for (int c = 0; c < m_nColumns; ++c) {
            const SColumn column = Column(c);
            const QString heading = QString::fromStdString(column.heading);
            if (m_pHeaderModel->headerData(c, Qt::Horizontal).toString() != heading)
                m_pHeaderModel->setHeaderData(c, Qt::Horizontal, heading);
            if (m_pHeader->sectionSize(c) != column.width)
                m_pHeader->resizeSection(c, column.width);
        }
    }
    // Twice: showing one bar can take the room that makes the other one needed.
    for (int pass = 0; pass < 2; ++pass) {
        // With 298 pixels inside the border and columns 290 wide, the first pass needs no
        // horizontal bar. If that pass shows a vertical bar 16 wide, 282 remain and the second
        // pass shows the horizontal one.
        PositionChildControls();
        const CRect content = GetContentRect();
        m_pHeader->move(content.left - m_nHScrollPos, InsideBorder().top);
        UpdateBar(m_vScroll, TotalHeight(), content.Height(), m_nVScrollPos);
        UpdateBar(m_hScroll, TotalWidth(), content.Width(), m_nHScrollPos);
    }
    m_bUpdating = false;
}

// Column widths are in pixels and do not follow the window, so a new size leaves the row heights
// valid.
void CMultilineList::OnSize(UINT, int, int) {
    PositionChildControls();
    UpdateChildControls();
}

void CMultilineList::OnHeaderTrack(int column, int width, bool ended) {
    if (column < 0 || column >= m_nColumns)
        return;
    m_Columns[column].width = width; // the heading stays
    Invalidate();
    // Measuring wraps the text of each cell, so it waits for the end of the drag; until then rows
    // keep their old heights.
    if (ended)
        m_RowHeights.clear(), CalculateRowHeights();
    UpdateChildControls();
}

// ---- painting ----

void CMultilineList::OnPaint() {
    CPaintDC dc(this);
    if (!PrepareOffscreenSurface())
        return;
    // Rows without a height are measured before positions are worked out, because an unmeasured
    // row reads as -1.
    CalculateRowHeights();
    const CRect content = GetContentRect();
    if (GetStyle() & WS_BORDER) {
        const CRect outer = GetClientRect();
        CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
        dc.FrameRect(&outer, &frame);
    }
    m_pMemDC->SelectObject(&m_cellFont);
    RenderContent(m_pMemDC.get(), content);
    // The surface is as large as the widget, so source and target share coordinates. Only the
    // content rectangle is copied, which cuts off rows that were drawn partly above it.
    dc.BitBlt(content.left, content.top, content.Width(), content.Height(), m_pMemDC.get(), content.left, content.top,
              SRCCOPY);
}

void CMultilineList::RenderContent(CDC* dc, const CRect& content) {
    dc->FillSolidRect(&content, GetSysColor(COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SelectObject(&m_cellFont);
    int row = 0, before = 0;
    // Skips rows that end at or above the offset. With heights 20, 30, 25 and offset 45, row 0 is
    // skipped and row 1 starts 25 pixels above the content, so its last 5 pixels show.
    while (row < m_nRows && before + CachedRowHeight(row) <= m_nVScrollPos) {
        before += std::max(CachedRowHeight(row), 0);
        ++row;
    }
    if (row >= m_nRows)
        return;
    int y = content.top + before - m_nVScrollPos;
    for (; row < m_nRows && y <= content.bottom; ++row) {
        const int height = std::max(CachedRowHeight(row), 0);
        int x = content.left - m_nHScrollPos;
        for (int c = 0; c < m_nColumns; ++c) {
            const int width = Column(c).width;
            const std::string text = GetCellText(c, row);
            CRect textRect(x + 2, y + 2, x + width - 2, y + 2);
            CRect measured = textRect;
            dc->DrawText(text, &measured, kWrapFormat);
            textRect.bottom = measured.bottom;
            // The band lies one pixel lower than the row; as this holds for each row, neighbouring
            // bands still meet without a gap.
            const CRect band(x, y + 1, x + width, y + height + 1);
            if (row == m_nSelRow) {
                dc->FillSolidRect(&band, GetSysColor(COLOR_HIGHLIGHT));
                dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                // Shading goes by row index, not screen position, so it moves with the text. The
                // text colour is set in both branches because it stays in the context from cell to
                // cell.
                if (row % 2 == 1)
                    dc->FillSolidRect(&band, RGB(220, 220, 220));
                dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            }
            textRect.bottom += 3;
            dc->DrawText(text, &textRect, DT_WORDBREAK | DT_NOPREFIX);
            x += width;
        }
        y += height;
    }
}

// ---- scrolling ----

void CMultilineList::AfterScroll() {
    // Only the lower limit is applied here: 25 pixels left from offset 10 gives -15 and ends at 0.
    // Upper limits belong to the scroll codes.
    m_nVScrollPos = std::max(m_nVScrollPos, 0);
    m_nHScrollPos = std::max(m_nHScrollPos, 0);
    Invalidate();
    UpdateChildControls();
}

void CMultilineList::OnVScroll(UINT code, UINT pos, CWnd*) {
    CalculateRowHeights();
    const int contentHeight = GetContentRect().Height();
    // The first visible row and the height of the rows from it to the last.
    int first = 0, before = 0;
    while (first < m_nRows && before + CachedRowHeight(first) <= m_nVScrollPos)
        before += CachedRowHeight(first++);
    const int rest = TotalHeight() - before;
    switch (code) {
    // Moves by the height of the first visible row while the rows from it on do not fit. Heights
    // 20, 30, 25 in 40 pixels give offsets 0, 20, 50, and then it stops because the last 25 fit.
    case SB_LINEDOWN:
        if (first < m_nRows && rest > contentHeight)
            m_nVScrollPos += CachedRowHeight(first);
        break;
    // Goes back by the height of the row above, here from 50 to 20. The maximum covers an empty
    // list, where row 0 has no height and reads -1.
    case SB_LINEUP:
        m_nVScrollPos -= first > 0 ? CachedRowHeight(first - 1) : std::max(CachedRowHeight(0), 0);
        break;
    case SB_PAGEUP:
        m_nVScrollPos -= contentHeight;
        break;
    case SB_PAGEDOWN:
        // Stops with the last row at the bottom edge: total 500, content 200 and offset 200 give
        // 300, not 400.
        m_nVScrollPos = std::min(m_nVScrollPos + contentHeight, std::max(TotalHeight() - contentHeight, 0));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        m_nVScrollPos = static_cast<int>(pos);
        break;
    // Other codes, such as the end of a scroll, change no offset and cause no repaint.
    default:
        return;
    }
    AfterScroll();
}

void CMultilineList::OnHScroll(UINT code, UINT pos, CWnd*) {
    const int contentWidth = GetContentRect().Width();
    switch (code) {
    case SB_LINELEFT:
        m_nHScrollPos -= 25;
        break;
    // Stops once the right edge is in view: with 400 pixels of columns in 300, the offset goes up
    // to 100.
    case SB_LINERIGHT:
        if (TotalWidth() - m_nHScrollPos > contentWidth)
            m_nHScrollPos += 25;
        break;
    case SB_PAGELEFT:
        m_nHScrollPos -= contentWidth;
        break;
    case SB_PAGERIGHT:
        m_nHScrollPos = std::min(m_nHScrollPos + contentWidth, std::max(TotalWidth() - contentWidth, 0));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        m_nHScrollPos = static_cast<int>(pos);
        break;
    default:
        return;
    }
    AfterScroll();
}

BOOL CMultilineList::OnMouseWheel(UINT, short delta, CPoint) {
    // One row a wheel message, whatever its size.
    OnVScroll(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, &m_vScroll);
    return TRUE;
}

// ---- rows ----

int CMultilineList::GetRowFromPoint(CPoint point) {
    CalculateRowHeights();
    const CRect content = GetContentRect();
    if (!content.PtInRect(point))
        return -1;
    // Turns the point into a distance from the top of row 0. With the content top at 21, offset 45
    // and y 30 this is 54; heights 20, 30, 25 end at 20, 50, 75, so row 2 is hit.
    const int y = point.y + m_nVScrollPos - content.top;
    int bottom = 0;
    for (int row = 0; row < m_nRows; ++row) {
        bottom += CachedRowHeight(row);
        if (bottom > y)
            return row;
    }
    return -1;
}

void CMultilineList::EnsureRowIsVisible(int row) {
    CalculateRowHeights();
    if (row < 0 || row >= m_nRows)
        return;
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += CachedRowHeight(r);
    const int height = CachedRowHeight(row);
    const int contentHeight = GetContentRect().Height();
    // Scrolls as little as needed. With heights 20, 30, 25 in 40 pixels, showing row 2 from offset
    // 0 gives 75 - 40 = 35. A row at least as tall as the content is aligned at its top, so its
    // beginning shows.
    if (top < m_nVScrollPos)
        m_nVScrollPos = top;
    else if (top + height > m_nVScrollPos + contentHeight)
        m_nVScrollPos = height < contentHeight ? top + height - contentHeight : top;
    else
        return;
    Invalidate(FALSE);
    UpdateChildControls();
}

void CMultilineList::OnLButtonDblClk(UINT, CPoint point) {
    // The selection is stored before the message is posted, so the parent reads the new row when
    // it handles the double click; -1 clears the old selection.
    m_nSelRow = GetRowFromPoint(point);
    Invalidate();
    UpdateChildControls();
    if (m_nSelRow != -1)
        EnsureRowIsVisible(m_nSelRow);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(LBN_DBLCLK)),
                            reinterpret_cast<LPARAM>(this));
}

} // namespace Velt::Graphics

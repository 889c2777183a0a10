/*
 * Keeps a map from column number to a stack of shared elements and moves the child window of an
 * element to its grid cell less the scroll position. Append adds one element and LayOut resizes
 * them all; both compute the cells first, then place the windows, then give the new extent to the
 * scroll view. Cells are stored without margins, so the placing and the extent add the margins
 * from the column and row numbers. The scroll handlers and ScrollTo end in FollowScroll, because
 * the windows sit in client coordinates and would otherwise stay where they were.
 */
#include "graphics/viewer/DynScrollView.h"

#include <algorithm>
#include <cstring>

using namespace Velt::Platform;

namespace Velt::Graphics {

// IsWindow is called through the pointer, so the window object must live at least until the last
// holder of the element lets go.
CDynScrollView::TElement::~TElement() {
    if (window && window->IsWindow())
        window->DestroyWindow();
}

CDynScrollView::CDynScrollView(int columns, int cellWidth, int cellHeight, int margin)
    : m_iColumns(columns), m_iCellWidth(cellWidth), m_iCellHeight(cellHeight), m_iMargin(margin) {}

// Clears here so that the child windows go while the view itself still stands, before the base
// class is destroyed.
CDynScrollView::~CDynScrollView() {
    Clear();
}

void CDynScrollView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    ModifyStyle(0, WS_DLGFRAME);
    // Only a first guess of one row; Append replaces it with the extent of the elements really
    // present.
    SetScrollSizes(MM_TEXT, CSize(m_iCellWidth * m_iColumns, m_iCellHeight));
}

void CDynScrollView::CalculateRect(TElement& element, int width, int height) {
    element.left = width * static_cast<int>(element.column);
    element.right = element.left + width;
    element.top = height * static_cast<int>(element.row);
    element.bottom = element.top + height;
}

// A cell has a margin on both sides, so column c has 2c + 1 margins to its left. With margin 5 and
// cells 100 wide, column 1 starts at 3 * 5 + 100 = 115, less the scroll position.
void CDynScrollView::PosElement(TElement& element) {
    if (!element.window || !element.window->IsWindow())
        return;
    const CPoint scrolled = GetScrollPosition();
    const int x = m_iMargin * (2 * static_cast<int>(element.column) + 1) + element.left - scrolled.x;
    const int y = m_iMargin * (2 * static_cast<int>(element.row) + 1) + element.top - scrolled.y;
    element.window->SetWindowPos(nullptr, x, y, element.right - element.left, element.bottom - element.top,
                                 SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CDynScrollView::GetSize(CSize& size) {
    // Up to the far edge of the farthest element with its margin; empty columns (made by a look-up) add nothing,
    // and a column number left out keeps its place, so the size always covers every element.
    size = CSize(0, 0);
    for (const auto& [column, elements] : m_Elements)
        for (const ElementPtr& element : elements) {
            // The far edge adds the cell's own right margin: in column 1, with margin 5 and width
            // 100, it is 4 * 5 + 200 = 220.
            size.cx = std::max<LONG>(size.cx, m_iMargin * (2 * static_cast<int>(column) + 2) + element->right);
            size.cy = std::max<LONG>(size.cy, m_iMargin * (2 * static_cast<int>(element->row) + 2) + element->bottom);
        }
}

void CDynScrollView::ScrollTo(CPoint position) {
    ScrollToPosition(position);
    FollowScroll();
}

void CDynScrollView::FollowScroll() {
    for (auto& [column, elements] : m_Elements)
        for (const ElementPtr& element : elements)
            PosElement(*element);
}

void CDynScrollView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    CScrollView::OnHScroll(code, pos, bar);
    FollowScroll();
}

void CDynScrollView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    CScrollView::OnVScroll(code, pos, bar);
    FollowScroll();
}

BOOL CDynScrollView::OnMouseWheel(UINT flags, short delta, CPoint point) {
    const BOOL handled = CScrollView::OnMouseWheel(flags, delta, point);
    FollowScroll();
    return handled;
}

unsigned CDynScrollView::Append(CWnd* window, unsigned column, const char* label) {
    // Goes back to the origin first, so that the windows already there return to their unscrolled
    // places and the new one joins them with no offset.
    ScrollTo(CPoint(0, 0));
    auto element = boost::shared_ptr<TElement>(new TElement);
    element->window = window;
    element->column = column;
    if (label)
        element->label = label;
    std::vector<ElementPtr>& elements = Column(column);
    // The size before the push is the new row, so rows count from 0 without gaps.
    element->row = static_cast<unsigned>(elements.size());
    CalculateRect(*element, m_iCellWidth, m_iCellHeight);
    elements.push_back(element);
    PosElement(*element);
    CWnd::Invalidate(TRUE);
    CSize size;
    GetSize(size);
    SetScrollSizes(MM_TEXT, size);
    return static_cast<unsigned>(m_Elements.size());
}

// Looks up with find rather than Column, so asking for an unknown column adds no entry to the map.
CDynScrollView::TElement* CDynScrollView::Element(unsigned column, unsigned row) {
    const auto it = m_Elements.find(column);
    if (it == m_Elements.end() || row >= it->second.size())
        return nullptr;
    return it->second[row].get();
}

// Column makes an empty entry for an unknown column, and the count Append returns includes such
// entries.
unsigned CDynScrollView::Rows(unsigned column) {
    return static_cast<unsigned>(Column(column).size());
}

void CDynScrollView::LayOut(int width, int height) {
    for (auto& [column, elements] : m_Elements)
        for (const ElementPtr& element : elements) {
            CalculateRect(*element, width, height);
            PosElement(*element);
        }
    CSize size;
    GetSize(size);
    SetScrollSizes(MM_TEXT, size);
}

void CDynScrollView::ZoomIn(short row, short column) {
    const CRect client = GetClientRect();
    ScrollTo(CPoint(0, 0));
    const int width = client.Width() - GetSystemMetrics(SM_CXVSCROLL);
    const int height = client.Height() - GetSystemMetrics(SM_CYHSCROLL);
    LayOut(width, height);
    // This is where PosElement puts the cell's corner. For column 2, width 300 and margin 5 it is
    // 5 + 2 * 310 = 625, the same as 5 margins plus 600.
    ScrollTo(CPoint(m_iMargin + column * (width + 2 * m_iMargin), m_iMargin + row * (height + 2 * m_iMargin)));
    CWnd::Invalidate(TRUE);
}

void CDynScrollView::ZoomIn(const char* label) {
    if (!label)
        return;
    for (const auto& [column, elements] : m_Elements)
        for (const ElementPtr& element : elements)
            if (element->label == label) {
                // With duplicate labels the lowest column wins, then the lowest row.
                ZoomIn(static_cast<short>(element->row), static_cast<short>(element->column));
                return;
            }
}

void CDynScrollView::ZoomOut() {
    ScrollTo(CPoint(0, 0));
    LayOut(m_iCellWidth, m_iCellHeight);
    CWnd::Invalidate(TRUE);
}

void CDynScrollView::ApplyTo(unsigned column, ElementFunction function) {
    // A copy: the function may append or clear.
    const std::vector<ElementPtr> elements = Column(column);
    for (const ElementPtr& element : elements)
        function(element);
}

// The column numbers are gathered first because the function may change the map during the walk.
// Columns it adds are not visited, and one it clears gives an empty list.
void CDynScrollView::ApplyToAll(ElementFunction function) {
    std::vector<unsigned> columns;
    for (const auto& entry : m_Elements)
        columns.push_back(entry.first);
    for (unsigned column : columns)
        ApplyTo(column, function);
}

// Drops the map's hold only; an element that someone else still holds keeps its window until that
// holder lets go.
void CDynScrollView::Clear() {
    m_Elements.clear();
}

} // namespace Velt::Graphics

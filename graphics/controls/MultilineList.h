#pragma once
// A list whose cells hold text of several lines: each cell's text is wrapped in its column and each row is as tall
// as its tallest cell. It has a header with the column headings (their dividers can be dragged), scroll bars of its
// own, alternate row shading and one selected row. A double click selects the row under the mouse and posts the
// parent WM_COMMAND with LBN_DBLCLK (2), also when it hit no row; single clicks and keys are left to the parent.
//
// Columns and rows are given by index without checks; a cell never set reads " " with data 0, a column never set
// is 100 pixels wide with heading " ". Row heights are measured once per row and kept until a change of that row, a
// column width or the column count asks for them again; the content is composed off-screen and copied once.

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class QHeaderView;
class QStandardItemModel;

namespace Velt::Graphics {

class CMultilineList : public CWnd {
public:
    CMultilineList();
    ~CMultilineList() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent, const CRect& rect, UINT id,
                DWORD style = Velt::Platform::WS_CHILD | Velt::Platform::WS_VISIBLE);
    void Reset();
    void SetSize(int columns, int rows);
    void GetSize(int& columns, int& rows) const;
    void SetColWidth(int column, int width);
    int GetColWidth(int column) const;
    void SetColHeading(int column, const std::string& heading);
    std::string GetColHeading(int column) const;
    void SetCellText(int column, int row, const std::string& text, DWORD data = 0);
    std::string GetCellText(int column, int row) const;
    DWORD GetCellData(int column, int row) const;
    void SetSelRow(int row);
    int GetSelRow() const { return m_nSelRow; }
    // The row at a point of the client area, -1 outside the rows.
    int GetRowFromPoint(CPoint point);
    void EnsureRowIsVisible(int row);

    CRect GetContentRect() const;
    int GetScrollPosV() const { return m_nVScrollPos; }
    int GetScrollPosH() const { return m_nHScrollPos; }
    // The measured height of a row, -1 while it is not measured.
    int CachedRowHeight(int row) const;
    int TotalHeight() const;
    int TotalWidth() const;
    Velt::Platform::CScrollBar& VerticalBar() { return m_vScroll; }
    Velt::Platform::CScrollBar& HorizontalBar() { return m_hScroll; }
    QHeaderView* Header() const { return m_pHeader; }
    // Renders the content rectangle into a context (what a paint copies to the screen).
    void RenderContent(CDC* dc, const CRect& content);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    // The cells' texts ("cell.<row>.<column>") and the selected row, for the test probe.
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

protected:
    void CreateChildControls();
    void PositionChildControls();
    void UpdateChildControls();
    void CalculateRowHeights();
    bool PrepareOffscreenSurface();
    // A header divider dragged (ended: the drag is over).
    void OnHeaderTrack(int column, int width, bool ended);

private:
    struct SColumn {
        int width = 100;
        std::string heading = " ";
    };
    struct SCell {
        std::string text = " ";
        DWORD data = 0;
    };
    SColumn Column(int column) const;
    // The client area inside the one-pixel border.
    CRect InsideBorder() const;
    int MeasureText(const std::string& text, int width);
    void AfterScroll();
    void UpdateBar(Velt::Platform::CScrollBar& bar, int total, int page, int pos);

    int m_nSelRow = -1;
    int m_nVScrollPos = 0;
    int m_nHScrollPos = 0;
    int m_nColumns = 0;
    int m_nRows = 0;
    std::map<int, SColumn> m_Columns;
    std::map<std::pair<int, int>, SCell> m_Cells;
    std::map<int, int> m_RowHeights;
    std::unique_ptr<Velt::Platform::CImageDC> m_pMemDC;
    QHeaderView* m_pHeader = nullptr;
    QStandardItemModel* m_pHeaderModel = nullptr;
    Velt::Platform::CScrollBar m_vScroll;
    Velt::Platform::CScrollBar m_hScroll;
    Velt::Platform::CFont m_cellFont;
    Velt::Platform::CFont m_headerFont;
    bool m_bUpdating = false;
};

} // namespace Velt::Graphics

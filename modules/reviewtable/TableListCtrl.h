#pragma once
// The table of the table page: a list with coloured cells that carries a second, frozen list on its left, the time
// list ("Time" and, when shown, "Analyzed"). The time list scrolls up and down with the table and never sideways,
// so the row times stay in view while the user scrolls through many columns. No row is ever selected: the page marks
// the chosen cell by its colour.

#include "graphics/controls/XListCtrl.h"
#include "platform/gdi/Rect.h"

#include <functional>

namespace Velt::ReviewTable {

class CMyListCtrl : public Velt::Graphics::CXListCtrl {
public:
    static constexpr Velt::Platform::UINT kTimeListId = 6027;
    static constexpr int kMinimumColumnWidth = 50;

    // A click on a cell (row -1 below the last row); right for the right button; the point in screen pixels.
    using CellHandler = std::function<void(int row, int column, bool right, Velt::Platform::CPoint point)>;
    void SetCellHandler(CellHandler handler) { m_CellHandler = std::move(handler); }

    // Creates the list and, beside it as a child of the same parent, the time list.
    bool CreateLists(Velt::Platform::DWORD style, const Velt::Platform::CRect& rect, Velt::Platform::CWnd* parent,
                     Velt::Platform::UINT id);
    Velt::Graphics::CXListCtrl& TimeList() { return m_timeList; }

    // Time list w pixels wide (215 with the analysed column, else 140, wider by what its time column needs beyond
    // 140) at (x, y), the table to its right.
    void MoveLists(int x, int y, int width, int height);
    // Widens the table's columns to what their headings and texts need, each at least least pixels, and the time
    // column to what its texts need (at least 140); the width of the table's columns together.
    int FitColumns(int least);
    // Gives the time list its columns for the analysed choice and empties both lists.
    void ResetColumns();
    void SetTimeText(int row, const std::string& text, Velt::Platform::COLORREF textColour,
                     Velt::Platform::COLORREF background);
    void SetAnalyzedText(int row, const std::string& text, Velt::Platform::COLORREF textColour,
                         Velt::Platform::COLORREF background);
    // The tooltip of a column's heading (its full name, which a narrow column cuts).
    void SetHeaderToolTip(int column, const std::string& text);
    std::string GetHeaderToolTip(int column) const;
    void SetCellColours(int row, int column, Velt::Platform::COLORREF textColour, Velt::Platform::COLORREF background);
    Velt::Platform::COLORREF GetCellBackground(int row, int column) const;
    Velt::Platform::COLORREF GetCellTextColour(int row, int column) const;
    // Scrolls both lists back to the remembered offsets after they were refilled; the vertical offset is in rows.
    void RestoreScroll();
    void ShowLists(bool show);

    // As the user clicking a cell.
    void ClickCell(int row, int column, bool right = false);

    bool m_freezePaint = false;
    bool m_showAnalyzed = true;
    int m_hScrollPos = 0;
    int m_vScrollOffset = 1000000;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    Velt::Graphics::CXListCtrl m_timeList;
    CellHandler m_CellHandler;
};

} // namespace Velt::ReviewTable

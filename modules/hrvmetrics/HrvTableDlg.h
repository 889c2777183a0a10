#pragma once
// The "HRV" table dialog: the HRV table lines in a grid whose first column stays in place when the grid scrolls
// sideways (day rows yellow, night rows blue, the whole recording grey, every other plain row shaded), and "Export",
// which saves the dialog's lines to a CSV file of the user's choice.

#include "platform/gdi/WinTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

class QTableWidget;

namespace Velt::HrvMetrics {

// A grid of text cells with column headings, per-cell background colours and alignment, and a locked first column.
class CHrvGrid : public Velt::Platform::CWnd {
public:
    static constexpr Velt::Platform::COLORREF kDefaultBackground = 0xFFFFFFFF;

    void SetRedraw(bool redraw);
    void SetSize(int rows, int columns);
    void SetHeading(int column, const std::string& text);
    void SetColumnWidth(int column, int width);
    void SetCell(int row, int column, const std::string& text, Velt::Platform::COLORREF background, bool rightAligned);

    int Rows() const { return int(m_Cells.size()); }
    int Columns() const { return int(m_Headings.size()); }
    const std::string& Heading(int column) const { return m_Headings[std::size_t(column)]; }
    int ColumnWidth(int column) const { return m_Widths[std::size_t(column)]; }
    const std::string& CellText(int row, int column) const { return Cell(row, column).text; }
    Velt::Platform::COLORREF CellBackground(int row, int column) const { return Cell(row, column).background; }
    bool CellRightAligned(int row, int column) const { return Cell(row, column).right; }
    // The first column is a table of its own beside the others, so it stays when they scroll sideways.
    int LockedColumns() const { return 1; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    struct SCell {
        std::string text;
        Velt::Platform::COLORREF background = kDefaultBackground;
        bool right = false;
    };
    const SCell& Cell(int row, int column) const { return m_Cells[std::size_t(row)][std::size_t(column)]; }
    void Refresh();

    std::vector<std::string> m_Headings;
    std::vector<int> m_Widths;
    std::vector<std::vector<SCell>> m_Cells;
    QTableWidget* m_pLocked = nullptr;
    QTableWidget* m_pRest = nullptr;
    bool m_bRedraw = true;
};

class CHRVTableDlg : public Velt::Platform::CDialog {
public:
    enum { IDD = 6000, IDC_EXPORT = 6001, IDC_GRID = 6002 };

    explicit CHRVTableDlg(std::vector<std::string> lines, Velt::Platform::CWnd* parent = nullptr);
    bool OnInitDialog() override;
    void OnExport();

    CHrvGrid& Grid() { return m_Grid; }

protected:
    void BuildDialog() override;

private:
    void FillGrid();

    std::vector<std::string> m_Lines;
    CHrvGrid m_Grid;
    Velt::Platform::CButton m_Export;
    Velt::Platform::CButton m_Ok;
};

} // namespace Velt::HrvMetrics

#pragma once
// A report-style list whose cells can carry an in-cell drop-down list. A cell's combo shows a string list the caller
// owns (it must outlive the cell); the cell's text is the chosen string. When the user picks another entry the
// control sets the cell's text and sends its parent the registered message "WM_XLISTCTRL_COMBO_SELECTION" with the
// row and the column. Pressing or entering a cell's combo selects its row. The header texts take a colour of their
// own.

#include "platform/ui/ListCtrl.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class QComboBox;

namespace Velt::Graphics {

class CXListCtrl : public Velt::Platform::CListCtrl {
public:
    using StringList = std::vector<std::string>;

    // The message a combo selection sends the parent (wParam row, lParam column).
    static Velt::Platform::UINT ComboSelectionMessage();

    // As the plain list's, with the header text colour; -1 for a negative column.
    int InsertColumn(int column, const std::string& heading, int format = Velt::Platform::LVCFMT_LEFT, int width = -1);
    // A row at the index (clamped to the end) with the text in column 0; -1 for a negative index.
    int InsertItem(int index, const std::string& text);
    // FALSE for a row or column out of range. A combo in the cell shows the text's entry, or none.
    Velt::Platform::BOOL SetItemText(int row, int column, const std::string& text);
    Velt::Platform::BOOL DeleteItem(int row);
    Velt::Platform::BOOL DeleteAllItems();
    // The first selected row, -1 when none.
    int GetSelectedItem() const;

    // Turns a cell's combo on or off. The list stays the caller's; with sort set it is sorted in place. A selection
    // outside the list becomes 0 and the cell shows the selected string. The drop-down shows at most dropDownRows
    // entries at a time. FALSE for a row or column out of range or a null list.
    Velt::Platform::BOOL SetComboBox(int row, int column, Velt::Platform::BOOL enable, StringList* list,
                                     int dropDownRows, int selection,
                                     Velt::Platform::BOOL sort = Velt::Platform::FALSE);
    bool HasComboBox(int row, int column) const;
    // The selected entry of a cell's combo; -1 without one.
    int GetComboSelection(int row, int column) const;
    // The list a cell's combo shows; null without one.
    const StringList* GetComboList(int row, int column) const;
    // As the user picking an entry of a cell's combo: the text changes and the parent is told. False without a combo
    // or for an entry out of range.
    bool ChooseComboEntry(int row, int column, int entry);

    // The text shown when the mouse rests on a cell; FALSE for a row or column out of range.
    Velt::Platform::BOOL SetItemToolTipText(int row, int column, const std::string& text);
    std::string GetItemToolTipText(int row, int column) const;

    void SetHeaderTextColor(Velt::Platform::COLORREF colour);
    Velt::Platform::COLORREF GetHeaderTextColor() const { return m_HeaderTextColor; }

private:
    QComboBox* Combo(int row, int column) const;
    void ApplyHeaderColour();

    Velt::Platform::COLORREF m_HeaderTextColor = Velt::Platform::GetSysColor(Velt::Platform::COLOR_BTNTEXT);
};

} // namespace Velt::Graphics

#pragma once
// The item controls: a report-style list view (CListCtrl over QTreeWidget without branches), a tree (CTreeCtrl
// over QTreeWidget) and a tab strip (CTabCtrl over QTabBar). They tell the parent about user actions with their
// notification codes through MapNotify (LVN_ITEMCHANGED, LVN_COLUMNCLICK, HDN_ENDTRACK, NM_CLICK, NM_DBLCLK,
// TVN_SELCHANGED, TCN_SELCHANGE).

#include "platform/ui/Wnd.h"

#include <string>

class QTreeWidgetItem;

namespace Velt::Platform {

inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
inline constexpr UINT HDN_ENDTRACK = static_cast<UINT>(-301);
inline constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
inline constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr DWORD LVS_EX_LABELTIP = 0x4000;
// SetColumnWidth: as wide as the column's contents.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr UINT LVNI_ALL = 0;
inline constexpr UINT LVNI_SELECTED = 2;
inline constexpr UINT LVIS_SELECTED = 2;
inline constexpr UINT LVIS_FOCUSED = 1;

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // The width of a text in the list's font, without the margins a cell keeps around it.
    int GetStringWidth(const std::string& text) const;
    // Inserts a row at index (clamped to the end); returns its index, -1 on failure.
    int InsertItem(int index, const std::string& text);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    bool SetItemData(int item, std::uintptr_t data);
    std::uintptr_t GetItemData(int item) const;
    bool SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, UINT flags) const;
    int GetSelectionMark() const;
    UINT GetSelectedCount() const;
    bool EnsureVisible(int item, BOOL partialOk);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    // The check box of a row (with LVS_EX_CHECKBOXES); setting it does not notify.
    bool SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const;
    // The row at a point of the client area, -1 for none.
    int HitTest(CPoint point) const;
    // As the user clicking a row: selects it and notifies the parent (LVN_ITEMCHANGED, NM_CLICK).
    void ClickItem(int item);
    // A click on a column header notifies the parent with LVN_COLUMNCLICK; the column clicked last.
    int GetClickedColumn() const { return m_iClickedColumn; }
    // As the user clicking a column header.
    void ClickColumn(int column);
    // When the user lets go of a column border dragged to a new width, the parent hears HDN_ENDTRACK.
    // As the user dragging the right border of a column with the mouse until it is width pixels wide.
    void DragColumnBorder(int column, int width);
    // The header's sort mark (a small triangle) on one column, -1 for none.
    void SetSortMark(int column, bool ascending);
    // The column showing the sort mark, -1 for none, and its direction.
    int GetSortMarkColumn() const;
    bool IsSortMarkAscending() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }

private:
    DWORD m_dwExStyle = 0;
    int m_iClickedColumn = -1;
    bool m_bBorderPressed = false;
    bool m_bBorderDragged = false;
};

using HTREEITEM = QTreeWidgetItem*;
inline HTREEITEM const TVI_ROOT = nullptr;
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0});
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0} - 1);
inline constexpr UINT TVE_COLLAPSE = 1;
inline constexpr UINT TVE_EXPAND = 2;
inline constexpr UINT TVE_TOGGLE = 3;

class CTreeCtrl : public CWnd {
public:
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    bool DeleteItem(HTREEITEM item);
    bool DeleteAllItems();
    std::string GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const std::string& text);
    bool SetItemData(HTREEITEM item, std::uintptr_t data);
    std::uintptr_t GetItemData(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    bool SelectItem(HTREEITEM item);
    bool Expand(HTREEITEM item, UINT code);
    UINT GetCount() const;
    bool ItemHasChildren(HTREEITEM item) const;
    bool IsItemExpanded(HTREEITEM item) const;
    // The item the user expanded or collapsed, while its TVN_ITEMEXPANDED notification is handled; null otherwise.
    HTREEITEM GetNotifiedItem() const { return m_hNotified; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }

private:
    HTREEITEM m_hNotified = nullptr;
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int index, const std::string& text);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetItemText(int index) const;
    // As the user choosing a tab: the parent receives TCN_SELCHANGE.
    void ChooseTab(int index);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

} // namespace Velt::Platform

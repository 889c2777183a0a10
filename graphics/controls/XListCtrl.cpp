#include "graphics/controls/XListCtrl.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/WinMessages.h"

#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr const char* kListProperty = "veltComboList";

// The row whose cell holds the widget, -1 when none does (a combo whose row was just deleted).
int RowOfCellWidget(const QTreeWidget& tree, const QWidget* widget) {
    for (int row = 0; row < tree.topLevelItemCount(); ++row)
        for (int column = 0; column < tree.columnCount(); ++column)
            if (tree.itemWidget(tree.topLevelItem(row), column) == widget)
                return row;
    return -1;
}

// Pressing or entering a cell's combo makes its row the selected one, as a click on the row would.
class CRowSelector : public QObject {
public:
    CRowSelector(QComboBox* combo, QTreeWidget* tree) : QObject(combo), m_pCombo(combo), m_pTree(tree) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::FocusIn)
            return false;
        const int row = RowOfCellWidget(*m_pTree, m_pCombo);
        if (row >= 0 && !m_pTree->topLevelItem(row)->isSelected()) {
            m_pTree->clearSelection();
            m_pTree->setCurrentItem(m_pTree->topLevelItem(row));
        }
        return false;
    }

private:
    QComboBox* m_pCombo;
    QTreeWidget* m_pTree;
};

} // namespace

UINT CXListCtrl::ComboSelectionMessage() {
    static const UINT message = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
    return message;
}

int CXListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    if (column < 0)
        return -1;
    const int at = CListCtrl::InsertColumn(column, heading, format, width);
    ApplyHeaderColour();
    return at;
}

int CXListCtrl::InsertItem(int index, const std::string& text) {
    return index < 0 ? -1 : CListCtrl::InsertItem(index, text);
}

BOOL CXListCtrl::SetItemText(int row, int column, const std::string& text) {
    if (!CListCtrl::SetItemText(row, column, text))
        return FALSE;
    // A combo shows the cell's text: its entry when it has one, else nothing.
    if (QComboBox* combo = Combo(row, column)) {
        const StringList* list = GetComboList(row, column);
        const auto found = std::find(list->begin(), list->end(), text);
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(found == list->end() ? -1 : static_cast<int>(found - list->begin()));
    }
    return TRUE;
}

BOOL CXListCtrl::DeleteItem(int row) {
    return CListCtrl::DeleteItem(row) ? TRUE : FALSE; // the row's combos go with it
}

BOOL CXListCtrl::DeleteAllItems() {
    return CListCtrl::DeleteAllItems() ? TRUE : FALSE;
}

Velt::Platform::BOOL CXListCtrl::SetItemToolTipText(int row, int column, const std::string& text) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || row < 0 || row >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return FALSE;
    tree->topLevelItem(row)->setToolTip(column, QString::fromStdString(text));
    return TRUE;
}

std::string CXListCtrl::GetItemToolTipText(int row, int column) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || row < 0 || row >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return {};
    return tree->topLevelItem(row)->toolTip(column).toStdString();
}

int CXListCtrl::GetSelectedItem() const {
    return GetNextItem(-1, LVNI_SELECTED);
}

QComboBox* CXListCtrl::Combo(int row, int column) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || row < 0 || row >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return nullptr;
    return qobject_cast<QComboBox*>(tree->itemWidget(tree->topLevelItem(row), column));
}

BOOL CXListCtrl::SetComboBox(int row, int column, BOOL enable, StringList* list, int dropDownRows, int selection,
                             BOOL sort) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || !list || row < 0 || row >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return FALSE;
    QTreeWidgetItem* item = tree->topLevelItem(row);
    if (!enable) {
        tree->removeItemWidget(item, column);
        return TRUE;
    }
    if (sort)
        std::sort(list->begin(), list->end());
    if (selection < 0 || selection >= static_cast<int>(list->size()))
        selection = 0;

    auto* combo = Combo(row, column);
    if (!combo) {
        combo = new QComboBox;
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(new CRowSelector(combo, tree));
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, tree, combo, column](int entry) {
            const int at = RowOfCellWidget(*tree, combo);
            if (at >= 0)
                ChooseComboEntry(at, column, entry);
        });
        tree->setItemWidget(item, column, combo);
    }
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& entry : *list)
        combo->addItem(DecodeText(entry));
    combo->setMaxVisibleItems(std::max(1, dropDownRows));
    combo->setProperty(kListProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(list)));
    combo->setCurrentIndex(list->empty() ? -1 : selection);
    item->setText(column, list->empty() ? QString() : DecodeText((*list)[static_cast<std::size_t>(selection)]));
    return TRUE;
}

bool CXListCtrl::HasComboBox(int row, int column) const {
    return Combo(row, column) != nullptr;
}

int CXListCtrl::GetComboSelection(int row, int column) const {
    const QComboBox* combo = Combo(row, column);
    return combo ? combo->currentIndex() : -1;
}

const CXListCtrl::StringList* CXListCtrl::GetComboList(int row, int column) const {
    const QComboBox* combo = Combo(row, column);
    return combo ? reinterpret_cast<const StringList*>(combo->property(kListProperty).value<quintptr>()) : nullptr;
}

bool CXListCtrl::ChooseComboEntry(int row, int column, int entry) {
    QComboBox* combo = Combo(row, column);
    const StringList* list = GetComboList(row, column);
    if (!combo || !list || entry < 0 || entry >= static_cast<int>(list->size()))
        return false;
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(entry);
    }
    SetItemText(row, column, (*list)[static_cast<std::size_t>(entry)]);
    if (CWnd* parent = GetParent())
        parent->SendMessage(ComboSelectionMessage(), static_cast<WPARAM>(row), static_cast<LPARAM>(column));
    return true;
}

void CXListCtrl::SetHeaderTextColor(COLORREF colour) {
    m_HeaderTextColor = colour;
    ApplyHeaderColour();
}

void CXListCtrl::ApplyHeaderColour() {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return;
    for (int c = 0; c < tree->columnCount(); ++c)
        tree->headerItem()->setForeground(c, ToQColor(m_HeaderTextColor));
}

} // namespace Velt::Graphics

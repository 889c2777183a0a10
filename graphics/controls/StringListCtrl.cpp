#include "graphics/controls/StringListCtrl.h"

#include <QEvent>
#include <QTreeWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// Brings the list up to date before the view paints it.
class CPaintWatcher : public QObject {
public:
    CPaintWatcher(QObject* parent, CStringListCtrl* list) : QObject(parent), m_pList(list) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_pList->Synchronise();
        return false;
    }

private:
    CStringListCtrl* m_pList;
};

} // namespace

int CStringListCtrl::OnCreate() {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return -1;
    ModifyStyle(0, LVS_REPORT | LVS_NOCOLUMNHEADER);
    tree->setHeaderHidden(true);
    SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_CHECKBOXES);
    InsertColumn(0, "Name", LVCFMT_LEFT);
    SetColumnWidth(0, LVSCW_AUTOSIZE);
    tree->viewport()->installEventFilter(new CPaintWatcher(tree, this));
    QObject::connect(tree, &QTreeWidget::itemClicked, tree,
                     [this, tree](QTreeWidgetItem* item, int) { OnNMClick(tree->indexOfTopLevelItem(item)); });
    return CListCtrl::OnCreate();
}

int CStringListCtrl::CountEnabled() const {
    return static_cast<int>(std::count_if(m_Own.begin(), m_Own.end(), [](const auto& entry) { return entry.second; }));
}

void CStringListCtrl::Synchronise() {
    const bool sameNames =
        m_Own.size() == m_Names.size() && std::equal(m_Own.begin(), m_Own.end(), m_Names.begin(),
                                                     [](const auto& a, const auto& b) { return a.first == b.first; });
    if (!sameNames) {
        DeleteAllItems();
        for (auto it = m_Names.rbegin(); it != m_Names.rend(); ++it)
            InsertItem(0, it->first);
        SetColumnWidth(0, LVSCW_AUTOSIZE);
        m_Own = m_Names;
    }
    int item = 0;
    for (const auto& [name, on] : m_Own)
        if (GetCheck(item) != on)
            SetCheck(item++, on);
        else
            ++item;
}

void CStringListCtrl::OnNMClick(int item) {
    if (item < 0 || item >= GetItemCount())
        return;
    const std::string name = GetItemText(item, 0);
    auto it = m_Own.emplace(name, false).first;
    it->second = !it->second;
    if (auto* tree = qobject_cast<QTreeWidget*>(Widget()))
        tree->viewport()->update();
}

} // namespace Velt::Graphics

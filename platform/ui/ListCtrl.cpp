/*
 * Offers list, tree and tab controls with Windows-shaped calls on top of QTreeWidget and QTabBar.
 * The Qt widget holds the items, texts and selection, and the methods reach it through Widget(),
 * giving a neutral result such as false, 0 or -1 when it is missing. Actions of the user travel
 * from Qt signals to NotifyParent as notification codes. Code that changes items or selection
 * mostly blocks the widget's signals, so the parent does not take its own changes for the user's.
 * ClickColumn, DragColumnBorder, ClickItem and ChooseTab act as the user would and do notify.
 */
#include "platform/ui/ListCtrl.h"

#include "platform/gdi/QtConvert.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace Velt::Platform {
namespace {

// Tells about presses and releases of the mouse on a widget, letting the widget handle them as usual.
class CMouseButtonWatcher : public QObject {
public:
    // The QObject parent owns the watcher, so it can be created with new and goes away with the
    // widget it serves. The callback hears about every mouse button, since only the event type is
    // tested.
    CMouseButtonWatcher(QObject* parent, std::function<void(bool pressed)> onButton)
        : QObject(parent), m_OnButton(std::move(onButton)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            m_OnButton(event->type() == QEvent::MouseButtonPress);
        return false;
    }

private:
    std::function<void(bool)> m_OnButton;
};

Qt::Alignment ColumnAlignment(int format) {
    // Only the low two bits choose the alignment, so other format flags in the value do not
    // disturb the switch.
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// ---- list view ----

QWidget* CListCtrl::CreateWidget(QWidget* parent) {
    // Rows are top-level items without children; hiding the root decoration and turning off
    // expansion makes the tree look like a flat list.
    auto* tree = new QTreeWidget(parent);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    // The list starts without columns: InsertColumn adds them, and InsertItem makes one if a row
    // comes first.
    tree->setColumnCount(0);
    tree->setHeaderHidden(m_dwStyle & LVS_NOCOLUMNHEADER);
    tree->setSelectionMode((m_dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
    // The tree is the context object of these connections, so they end together with the widget.
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this, tree] {
        if (!tree->signalsBlocked())
            NotifyParent(LVN_ITEMCHANGED);
    });
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this] { NotifyParent(NM_CLICK); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] { NotifyParent(NM_DBLCLK); });
    tree->header()->setSectionsClickable(true);
    tree->header()->setSortIndicatorShown(false);
    // Every column keeps the width it is given, the last one too: stretched to the list's width, a wide last column
    // (a detail or message column made to hold long texts) would be cut back and its texts end in "...".
    tree->header()->setStretchLastSection(false);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int column) {
        // Set before the parent is told, so it already names the clicked column while the parent
        // handles the message.
        m_iClickedColumn = column;
        NotifyParent(LVN_COLUMNCLICK);
    });
    // A border drag is a press on the header, column widths changing, and the release.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [this] {
        // Widths set by code while no button is held do not count as a drag.
        if (m_bBorderPressed)
            m_bBorderDragged = true;
    });
    // The header receives its mouse events on the viewport, so the filter sits there. It sees the
    // press before the header does, which arms the flag ahead of any resize.
    tree->header()->viewport()->installEventFilter(new CMouseButtonWatcher(tree, [this](bool pressed) {
        // The flags are read into a local and reset before the parent is told, so column widths
        // changed by its handler are not taken for another drag.
        const bool dragged = !pressed && m_bBorderDragged;
        m_bBorderPressed = pressed;
        m_bBorderDragged = false;
        if (dragged)
            NotifyParent(HDN_ENDTRACK);
    }));
    return tree;
}

// Replays a drag with real mouse events instead of setting the width, so that the resize signal
// and the button watcher work as they do for a user. A hidden header or an unknown column is
// ignored.
void CListCtrl::DragColumnBorder(int column, int width) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || tree->isHeaderHidden() || column < 0 || column >= tree->columnCount())
        return;
    QHeaderView* header = tree->header();
    QWidget* viewport = header->viewport();
    // The last pixel of the column is where the border is gripped. A column at 100 that is 80 wide
    // has its border at 179; for a new width of 120 the drag ends at 179 + 120 - 80 = 219.
    const int border = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(border, header->height() / 2);
    const QPoint to(border + width - header->sectionSize(column), from.y());
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the event may live on the stack and its effects are done
        // before the next one is sent.
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The release carries no held buttons, because Qt leaves the button just released out of that
    // state.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Notifies directly without going through the header, so it works with a hidden header too.
void CListCtrl::ClickColumn(int column) {
    if (column < 0 || column >= GetColumnCount())
        return;
    m_iClickedColumn = column;
    NotifyParent(LVN_COLUMNCLICK);
}

void CListCtrl::SetSortMark(int column, bool ascending) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    // Setting the indicator makes the header emit a signal; blocking it keeps this a purely visual
    // change.
    const QSignalBlocker block(header);
    // A column outside the range, such as -1, hides the mark.
    header->setSortIndicatorShown(column >= 0 && column < tree->columnCount());
    header->setSortIndicator(header->isSortIndicatorShown() ? column : -1,
                             ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CListCtrl::GetSortMarkColumn() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || !tree->header()->isSortIndicatorShown())
        return -1;
    return tree->header()->sortIndicatorSection();
}

// The header keeps an order even while the mark is hidden, so the answer is meaningful only when
// GetSortMarkColumn is not -1.
bool CListCtrl::IsSortMarkAscending() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    return tree && tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
}

// QTreeWidget can only grow at its end, so a column is added there and the texts from the wanted
// position on are moved one place to the right.
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return -1;
    const int count = tree->columnCount();
    // A position outside the range is pulled to the nearest end: with three columns, 99 becomes 3
    // and -1 becomes 0. The returned index is the one really used.
    const int at = std::clamp(column, 0, count);
    QTreeWidgetItem* header = tree->headerItem();
    tree->setColumnCount(count + 1);
    // Runs from the right so that no text is overwritten before it is copied. Inserting at 1 into
    // A, B, C first moves C to 3, then B to 2, which frees 1.
    for (int c = count; c > at; --c) {
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, static_cast<Qt::Alignment>(header->textAlignment(c - 1)));
    }
    header->setText(at, ToQString(heading));
    header->setTextAlignment(at, ColumnAlignment(format));
    // InsertItem reads the format back from here to align the cells of rows added later.
    header->setData(at, Qt::UserRole, format);
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        for (int c = count; c > at; --c)
            item->setText(c, item->text(c - 1));
        item->setText(at, QString());
        item->setTextAlignment(at, ColumnAlignment(format));
    }
    // A negative width leaves the column at the width Qt gave it.
    if (width >= 0)
        tree->setColumnWidth(at, width);
    return at;
}

bool CListCtrl::DeleteColumn(int column) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || column < 0 || column >= tree->columnCount())
        return false;
    const int count = tree->columnCount();
    QTreeWidgetItem* header = tree->headerItem();
    // Here the copy runs from the left, the reverse of InsertColumn: deleting column 0 of A, B, C
    // gives B, C, C, and dropping the last column leaves B, C.
    for (int c = column; c + 1 < count; ++c)
        header->setText(c, header->text(c + 1));
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        for (int c = column; c + 1 < count; ++c)
            tree->topLevelItem(row)->setText(c, tree->topLevelItem(row)->text(c + 1));
    tree->setColumnCount(count - 1);
    return true;
}

int CListCtrl::GetColumnCount() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    return tree ? tree->columnCount() : 0;
}

bool CListCtrl::SetColumnWidth(int column, int width) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || column < 0 || column >= tree->columnCount())
        return false;
    // LVSCW_AUTOSIZE is a marker, not a width in pixels, so it has to be caught before
    // setColumnWidth.
    if (width == LVSCW_AUTOSIZE)
        tree->resizeColumnToContents(column);
    else
        tree->setColumnWidth(column, width);
    return true;
}

int CListCtrl::GetColumnWidth(int column) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    return tree ? tree->columnWidth(column) : 0;
}

// Measures the text alone in the widget's font; cell margins are not included, so a column of
// exactly this width can still cut the text.
int CListCtrl::GetStringWidth(const std::string& text) const {
    const QWidget* widget = Widget();
    return widget ? widget->fontMetrics().horizontalAdvance(ToQString(text)) : 0;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return -1;
    if (tree->columnCount() == 0)
        tree->setColumnCount(1);
    const QSignalBlocker block(tree);
    // An index past the end appends: with three rows, 100 becomes 3. Callers should go on with the
    // returned index, not the one they passed.
    const int at = std::clamp(index, 0, tree->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    // Qt draws a check box only for an item that has a check state, so each new row needs one.
    // Rows older than the style get theirs in SetExtendedStyle.
    if (m_dwExStyle & LVS_EX_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    for (int c = 0; c < tree->columnCount(); ++c)
        item->setTextAlignment(c, ColumnAlignment(tree->headerItem()->data(c, Qt::UserRole).toInt()));
    // From here the tree owns the item.
    tree->insertTopLevelItem(at, item);
    return at;
}

bool CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount() || subItem < 0 || subItem >= tree->columnCount())
        return false;
    tree->topLevelItem(item)->setText(subItem, ToQString(text));
    return true;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return {};
    // The column is not checked here because Qt gives an empty text for a column the item has no
    // data for.
    return tree->topLevelItem(item)->text(subItem).toStdString();
}

int CListCtrl::GetItemCount() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    return tree ? tree->topLevelItemCount() : 0;
}

bool CListCtrl::DeleteItem(int item) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return false;
    const QSignalBlocker block(tree);
    // takeTopLevelItem hands ownership back, so the item must be deleted here. Later rows move up
    // by one, so a loop deleting several rows should run from the highest index down.
    delete tree->takeTopLevelItem(item);
    return true;
}

bool CListCtrl::DeleteAllItems() {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return false;
    // Clearing drops the selection as well; the block keeps that from reaching the parent as
    // LVN_ITEMCHANGED.
    const QSignalBlocker block(tree);
    tree->clear();
    return true;
}

bool CListCtrl::SetItemData(int item, std::uintptr_t data) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return false;
    // The value sits beside the text of column 0 under its own role, widened to a 64-bit integer
    // that GetItemData narrows again.
    tree->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

// 0 is returned for a row without data as well as for an invalid row, so callers cannot tell the
// two apart.
std::uintptr_t CListCtrl::GetItemData(int item) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return 0;
    return static_cast<std::uintptr_t>(tree->topLevelItem(item)->data(0, Qt::UserRole).toULongLong());
}

// The mask names the states to change and state gives their new values; item -1 means all rows.
// For example, item -1 with state 0 and mask LVIS_SELECTED clears the whole selection.
bool CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < -1 || item >= tree->topLevelItemCount())
        return false;
    const QSignalBlocker block(tree);
    auto apply = [&](QTreeWidgetItem* it) {
        if (mask & LVIS_SELECTED)
            it->setSelected(state & LVIS_SELECTED);
        // Focus can be given but not taken away: a cleared LVIS_FOCUSED bit has no effect.
        // NoUpdate moves the current item without touching the selection.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            tree->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    };
    if (item == -1)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            apply(tree->topLevelItem(i));
    else
        apply(tree->topLevelItem(item));
    return true;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return 0;
    UINT state = 0;
    if (tree->topLevelItem(item)->isSelected())
        state |= LVIS_SELECTED;
    if (tree->currentItem() == tree->topLevelItem(item))
        state |= LVIS_FOCUSED;
    return state & mask;
}

// The search begins after start, so -1 begins at the first row and passing the last result
// continues. With rows 1 and 3 selected, the calls return 1, then 3, then -1. Without
// LVNI_SELECTED the next row matches whatever its state.
int CListCtrl::GetNextItem(int start, UINT flags) const {
    const int count = GetItemCount();
    for (int i = start + 1; i < count; ++i)
        if (!(flags & LVNI_SELECTED) || GetItemState(i, LVIS_SELECTED))
            return i;
    return -1;
}

int CListCtrl::GetSelectionMark() const {
    // No separate mark is kept: the first selected row stands in for it, even if the user clicked
    // another one last.
    return GetNextItem(-1, LVNI_SELECTED);
}

UINT CListCtrl::GetSelectedCount() const {
    UINT count = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        count += GetItemState(i, LVIS_SELECTED) ? 1 : 0;
    return count;
}

// The second argument is ignored.
bool CListCtrl::EnsureVisible(int item, BOOL) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return false;
    tree->scrollToItem(tree->topLevelItem(item));
    return true;
}

// exStyle replaces the whole set of flags, so a caller adding one must pass the others again; the
// returned old value serves for that.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    const DWORD old = std::exchange(m_dwExStyle, exStyle);
    if (auto* tree = qobject_cast<QTreeWidget*>(Widget())) {
        tree->setSelectionBehavior((exStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                    : QAbstractItemView::SelectItems);
        // Styled items paint no selection of their own: a selected row would show white text on white.
        tree->setStyleSheet((exStyle & LVS_EX_GRIDLINES)
                                ? "QTreeView::item { border: 1px solid #d0d0d0; } QTreeView::item:selected { "
                                  "background: palette(highlight); color: palette(highlighted-text); }"
                                : "");
        tree->header()->setSectionsMovable((exStyle & LVS_EX_HEADERDRAGDROP) != 0);
        // Only newly switched on check boxes reset the rows; setting the style again keeps the
        // checks already made.
        if ((exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            const QSignalBlocker block(tree);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        }
    }
    return old;
}

bool CListCtrl::SetCheck(int item, BOOL check) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return false;
    const QSignalBlocker block(tree);
    tree->topLevelItem(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return true;
}

BOOL CListCtrl::GetCheck(int item) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return FALSE;
    // A row without a check box reads as unchecked.
    return tree->topLevelItem(item)->checkState(0) == Qt::Checked;
}

int CListCtrl::HitTest(CPoint point) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree)
        return -1;
    // The point is relative to the whole control, header included, while itemAt expects viewport
    // coordinates. With a viewport starting 24 pixels down, y = 30 becomes 6.
    const QPoint inView = tree->viewport()->mapFrom(tree, QPoint(point.x, point.y));
    QTreeWidgetItem* item = tree->itemAt(inView);
    return item ? tree->indexOfTopLevelItem(item) : -1;
}

void CListCtrl::ClickItem(int item) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return;
    // Signals stay on here on purpose. Clearing an existing selection is a change of its own, so
    // the parent can receive LVN_ITEMCHANGED twice, first with nothing selected.
    tree->clearSelection();
    tree->setCurrentItem(tree->topLevelItem(item)); // selection change notifies LVN_ITEMCHANGED
    NotifyParent(NM_CLICK);
}

// ---- tree ----

QWidget* CTreeCtrl::CreateWidget(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // An item wider than the tree is shown whole and the tree scrolls sideways to it, rather than cut at the
    // tree's right edge.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this, tree] {
        if (!tree->signalsBlocked())
            NotifyParent(TVN_SELCHANGED);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] { NotifyParent(NM_DBLCLK); });
    // Expanding or collapsing by the user (not by Expand, which blocks the signals) is told to the parent.
    const auto expanded = [this, tree](QTreeWidgetItem* item) {
        if (tree->signalsBlocked())
            return;
        // Names the item only while the parent handles the notification; it is null again
        // afterwards.
        m_hNotified = item;
        NotifyParent(TVN_ITEMEXPANDED);
        m_hNotified = nullptr;
    };
    // Both directions send the same TVN_ITEMEXPANDED, so a handler has to ask IsItemExpanded which
    // one took place.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, expanded);
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, expanded);
    return tree;
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return nullptr;
    const QSignalBlocker block(tree);
    auto* item = new QTreeWidgetItem(QStringList(ToQString(text)));
    // The invisible root holds the top-level items, so inserting with and without a parent shares
    // the code below.
    QTreeWidgetItem* root = parent ? parent : tree->invisibleRootItem();
    // Appending is the default; it serves TVI_LAST and a null after.
    int index = root->childCount();
    // TVI_FIRST and TVI_LAST are markers, not items, so they are sorted out before after is looked
    // up. An item at index 1 gives 2; one that is not a child of this parent gives -1 + 1 = 0, the
    // first place.
    if (after == TVI_FIRST)
        index = 0;
    else if (after != TVI_LAST && after)
        index = root->indexOfChild(after) + 1;
    root->insertChild(index, item);
    return item;
}

bool CTreeCtrl::DeleteItem(HTREEITEM item) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree || !item)
        return false;
    const QSignalBlocker block(tree);
    // The item's destructor removes it from the tree and deletes its children, so handles to the
    // item and everything below it become invalid.
    delete item;
    return true;
}

bool CTreeCtrl::DeleteAllItems() {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return false;
    const QSignalBlocker block(tree);
    // Every handle given out for this tree is invalid after this.
    tree->clear();
    return true;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    return item ? item->text(0).toStdString() : "";
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text) {
    if (!item)
        return false;
    item->setText(0, ToQString(text));
    return true;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, std::uintptr_t data) {
    if (!item)
        return false;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const {
    return item ? static_cast<std::uintptr_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    // A null item stands for the level above the top, so a walk over the whole tree can start with
    // null.
    if (!item) {
        return GetRootItem();
    }
    return item->childCount() > 0 ? item->child(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    if (!item)
        return nullptr;
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    // A top-level item reports no parent, so its siblings have to be looked up under the invisible
    // root.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : (tree ? tree->invisibleRootItem() : nullptr);
    if (!parent)
        return nullptr;
    const int index = parent->indexOfChild(item);
    return index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    // Null for a top-level item too, which ends a walk upwards.
    return item ? item->parent() : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

bool CTreeCtrl::SelectItem(HTREEITEM item) {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return false;
    // Selecting by code does not send TVN_SELCHANGED. A null item just clears the selection.
    const QSignalBlocker block(tree);
    tree->clearSelection();
    if (item) {
        tree->setCurrentItem(item);
        item->setSelected(true);
    }
    return true;
}

bool CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!item)
        return false;
    // The optional lets the blocker outlive the if statement, so the signals stay blocked until
    // the function returns; otherwise the parent would be told of an expansion it made itself.
    std::optional<QSignalBlocker> block;
    if (auto* tree = qobject_cast<QTreeWidget*>(Widget()))
        block.emplace(tree);
    // A code other than TVE_TOGGLE and TVE_EXPAND collapses the item.
    if (code == TVE_TOGGLE)
        item->setExpanded(!item->isExpanded());
    else
        item->setExpanded(code == TVE_EXPAND);
    return true;
}

UINT CTreeCtrl::GetCount() const {
    const auto* tree = qobject_cast<const QTreeWidget*>(Widget());
    if (!tree)
        return 0;
    UINT count = 0;
    // Walks all levels, including children of collapsed items. The iterator takes a non-const
    // tree, hence the cast; nothing is changed.
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree));
    while (*it) {
        ++count;
        ++it;
    }
    return count;
}

bool CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    return item && item->childCount() > 0;
}

bool CTreeCtrl::IsItemExpanded(HTREEITEM item) const {
    return item && item->isExpanded();
}

// ---- tabs ----

QWidget* CTabCtrl::CreateWidget(QWidget* parent) {
    auto* bar = new QTabBar(parent);
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, [this, bar](int index) {
        // Qt passes -1 for a click beside the tabs. The tab is switched here before the parent is
        // told, so GetCurSel already gives the new one in its handler.
        if (index >= 0 && index != bar->currentIndex()) {
            const QSignalBlocker block(bar);
            bar->setCurrentIndex(index);
            NotifyParent(TCN_SELCHANGE);
        }
    });
    return bar;
}

int CTabCtrl::InsertItem(int index, const std::string& text) {
    auto* bar = qobject_cast<QTabBar*>(Widget());
    if (!bar)
        return -1;
    const QSignalBlocker block(bar);
    // An index past the end appends: with two tabs, 9 becomes 2.
    return bar->insertTab(std::clamp(index, 0, bar->count()), ToQString(text));
}

bool CTabCtrl::DeleteItem(int index) {
    auto* bar = qobject_cast<QTabBar*>(Widget());
    if (!bar || index < 0 || index >= bar->count())
        return false;
    const QSignalBlocker block(bar);
    bar->removeTab(index);
    return true;
}

bool CTabCtrl::DeleteAllItems() {
    auto* bar = qobject_cast<QTabBar*>(Widget());
    if (!bar)
        return false;
    const QSignalBlocker block(bar);
    // The remaining tabs move down after each removal, so index 0 is valid until the bar is empty.
    while (bar->count() > 0)
        bar->removeTab(0);
    return true;
}

int CTabCtrl::GetItemCount() const {
    const auto* bar = qobject_cast<const QTabBar*>(Widget());
    return bar ? bar->count() : 0;
}

int CTabCtrl::GetCurSel() const {
    const auto* bar = qobject_cast<const QTabBar*>(Widget());
    return bar ? bar->currentIndex() : -1;
}

// Returns the tab that was current before, or -1 if the index is refused; ChooseTab relies on
// that. The parent is not told.
int CTabCtrl::SetCurSel(int index) {
    auto* bar = qobject_cast<QTabBar*>(Widget());
    if (!bar || index < 0 || index >= bar->count())
        return -1;
    const QSignalBlocker block(bar);
    const int old = bar->currentIndex();
    bar->setCurrentIndex(index);
    return old;
}

std::string CTabCtrl::GetItemText(int index) const {
    const auto* bar = qobject_cast<const QTabBar*>(Widget());
    return bar ? bar->tabText(index).toStdString() : std::string();
}

void CTabCtrl::ChooseTab(int index) {
    // With tab 0 current, choosing 2 makes SetCurSel return 0 and the parent is notified. Choosing
    // 0 again or an index out of range sends nothing.
    if (index != GetCurSel() && SetCurSel(index) != -1)
        NotifyParent(TCN_SELCHANGE);
}

} // namespace Velt::Platform

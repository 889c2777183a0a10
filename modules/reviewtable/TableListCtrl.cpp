#include "modules/reviewtable/TableListCtrl.h"

#include "platform/gdi/QtConvert.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

namespace Velt::ReviewTable {

using namespace Velt::Platform;

namespace {

QTreeWidget* Tree(const CWnd& wnd) {
    return qobject_cast<QTreeWidget*>(wnd.Widget());
}

QTreeWidgetItem* Item(const CWnd& wnd, int row, int column) {
    QTreeWidget* tree = Tree(wnd);
    if (!tree || row < 0 || column < 0 || column >= tree->columnCount())
        return nullptr;
    return tree->topLevelItem(row);
}

// The list never selects a row; neither does the time list.
void RefuseSelection(QTreeWidget* tree) {
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
}

// Tells of a left press on the list's empty part below its rows, which the list itself does not report.
class CEmptyAreaWatcher : public QObject {
public:
    CEmptyAreaWatcher(QTreeWidget* tree, std::function<void(int column)> onPress)
        : QObject(tree), m_pTree(tree), m_OnPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint at = press->position().toPoint();
            if (press->button() == Qt::LeftButton && !m_pTree->itemAt(at))
                m_OnPress(m_pTree->columnAt(at.x()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* m_pTree;
    std::function<void(int column)> m_OnPress;
};

} // namespace

QWidget* CMyListCtrl::CreateWidget(QWidget* parent) {
    QWidget* widget = CXListCtrl::CreateWidget(parent);
    auto* tree = qobject_cast<QTreeWidget*>(widget);
    if (!tree)
        return widget;
    RefuseSelection(tree);
    tree->header()->setMinimumSectionSize(kMinimumColumnWidth);
    tree->header()->setStretchLastSection(false);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, tree](QTreeWidgetItem* item, int column) {
        if (m_CellHandler)
            m_CellHandler(tree->indexOfTopLevelItem(item), column, false,
                          CPoint(QCursor::pos().x(), QCursor::pos().y()));
    });
    tree->viewport()->installEventFilter(new CEmptyAreaWatcher(tree, [this](int column) {
        if (m_CellHandler)
            m_CellHandler(-1, column, false, CPoint(QCursor::pos().x(), QCursor::pos().y()));
    }));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [this, tree](const QPoint& at) {
        QTreeWidgetItem* item = tree->itemAt(at);
        const QPoint global = tree->viewport()->mapToGlobal(at);
        if (m_CellHandler)
            m_CellHandler(item ? tree->indexOfTopLevelItem(item) : -1, tree->columnAt(at.x()), true,
                          CPoint(global.x(), global.y()));
    });
    QObject::connect(tree->horizontalScrollBar(), &QScrollBar::valueChanged, tree,
                     [this](int value) { m_hScrollPos = value; });
    return widget;
}

bool CMyListCtrl::CreateLists(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!Create("", style, rect, parent, id))
        return false;
    if (!m_timeList.Create("", WS_CHILD | WS_BORDER | LVS_REPORT, rect, parent, kTimeListId))
        return false;
    QTreeWidget* table = Tree(*this);
    QTreeWidget* times = Tree(m_timeList);
    RefuseSelection(times);
    times->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    times->horizontalScrollBar()->setEnabled(false);
    times->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both lists keep the same rows in view.
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, times, [this, times](int value) {
        times->verticalScrollBar()->setValue(value);
        m_vScrollOffset = value;
    });
    QObject::connect(times->verticalScrollBar(), &QScrollBar::valueChanged, table,
                     [table](int value) { table->verticalScrollBar()->setValue(value); });
    return true;
}

void CMyListCtrl::MoveLists(int x, int y, int width, int height) {
    const int times = m_timeList.IsWindow() && m_timeList.GetColumnCount() > 0 ? m_timeList.GetColumnWidth(0) : 0;
    const int w = (m_showAnalyzed ? 215 : 140) + std::max(times - 140, 0);
    if (m_timeList.IsWindow())
        m_timeList.MoveWindow(x, y, w, std::max(height, 0));
    if (IsWindow())
        MoveWindow(x + w, y, std::max(width - w, 0), std::max(height, 0));
}

namespace {

// Fits a column to its heading and texts, at least least pixels wide; its width.
int FitColumn(CListCtrl& list, int column, int least) {
    list.SetColumnWidth(column, LVSCW_AUTOSIZE);
    if (list.GetColumnWidth(column) < least)
        list.SetColumnWidth(column, least);
    return list.GetColumnWidth(column);
}

} // namespace

int CMyListCtrl::FitColumns(int least) {
    if (m_timeList.IsWindow() && m_timeList.GetColumnCount() > 0)
        FitColumn(m_timeList, 0, 140);
    int total = 0;
    for (int column = 0; IsWindow() && column < GetColumnCount(); ++column)
        total += FitColumn(*this, column, least);
    return total;
}

void CMyListCtrl::ResetColumns() {
    if (m_timeList.IsWindow()) {
        const int columns = m_timeList.GetColumnCount();
        if (columns == 0) {
            m_timeList.InsertColumn(0, "Time", LVCFMT_LEFT, 140);
            if (m_showAnalyzed)
                m_timeList.InsertColumn(1, "Analyzed", LVCFMT_CENTER, 60);
        } else if (columns == 1 && m_showAnalyzed) {
            m_timeList.InsertColumn(1, "Analyzed", LVCFMT_CENTER, 60);
        } else if (columns == 2 && !m_showAnalyzed) {
            m_timeList.DeleteColumn(1);
        }
        m_timeList.DeleteAllItems();
    }
    if (IsWindow())
        DeleteAllItems();
}

void CMyListCtrl::SetTimeText(int row, const std::string& text, COLORREF textColour, COLORREF background) {
    const int item = m_timeList.InsertItem(row, text);
    if (m_showAnalyzed)
        m_timeList.SetItemText(item, 1, text);
    for (int column = 0; column < m_timeList.GetColumnCount(); ++column)
        if (QTreeWidgetItem* cell = Item(m_timeList, item, column)) {
            cell->setForeground(column, ToQColor(textColour));
            cell->setBackground(column, ToQColor(background));
        }
}

void CMyListCtrl::SetAnalyzedText(int row, const std::string& text, COLORREF textColour, COLORREF background) {
    if (!m_showAnalyzed)
        return;
    m_timeList.SetItemText(row, 1, text);
    if (QTreeWidgetItem* cell = Item(m_timeList, row, 1)) {
        cell->setForeground(1, ToQColor(textColour));
        cell->setBackground(1, ToQColor(background));
    }
}

void CMyListCtrl::SetHeaderToolTip(int column, const std::string& text) {
    if (QTreeWidget* tree = Tree(*this); tree && column >= 0 && column < tree->columnCount())
        tree->headerItem()->setToolTip(column, QString::fromStdString(text));
}

std::string CMyListCtrl::GetHeaderToolTip(int column) const {
    QTreeWidget* tree = Tree(*this);
    if (!tree || column < 0 || column >= tree->columnCount())
        return {};
    return tree->headerItem()->toolTip(column).toStdString();
}

void CMyListCtrl::SetCellColours(int row, int column, COLORREF textColour, COLORREF background) {
    if (QTreeWidgetItem* cell = Item(*this, row, column)) {
        cell->setForeground(column, ToQColor(textColour));
        cell->setBackground(column, ToQColor(background));
    }
}

COLORREF CMyListCtrl::GetCellBackground(int row, int column) const {
    const QTreeWidgetItem* cell = Item(*this, row, column);
    return cell ? FromQColor(cell->background(column).color()) : RGB(255, 255, 255);
}

COLORREF CMyListCtrl::GetCellTextColour(int row, int column) const {
    const QTreeWidgetItem* cell = Item(*this, row, column);
    return cell ? FromQColor(cell->foreground(column).color()) : RGB(0, 0, 0);
}

void CMyListCtrl::RestoreScroll() {
    QTreeWidget* table = Tree(*this);
    if (!table)
        return;
    table->horizontalScrollBar()->setValue(m_hScrollPos);
    table->verticalScrollBar()->setValue(std::min(m_vScrollOffset, table->verticalScrollBar()->maximum()));
    if (QTreeWidget* times = Tree(m_timeList))
        times->verticalScrollBar()->setValue(table->verticalScrollBar()->value());
}

void CMyListCtrl::ShowLists(bool show) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_timeList.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CMyListCtrl::ClickCell(int row, int column, bool right) {
    if (m_CellHandler)
        m_CellHandler(row, column, right, CPoint(0, 0));
}

} // namespace Velt::ReviewTable

#include "framework/Tab.h"

#include "framework/GraphicModule.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Velt::Framework {

// The sheet's own bar, never shown: it keeps the tabs' order and the active one, and tells how wide each tab is whole.
class CWholeTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    int WholeWidth(int index) const { return tabSizeHint(index).width(); }
};

namespace {

// The sheets see the keys that step through their pages before the page that has the keyboard does, as a sheet of the
// platform does: a page's window takes every key it is given, so the keys would never come back up to the sheet. One
// filter serves every sheet: the key goes to the sheet nearest the widget with the keyboard.
class CSheetKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Each key is seen once, on its way to the widget with the keyboard.
        QWidget* focus = QApplication::focusWidget();
        if (watched != focus || !focus)
            return false;
        // The nearest sheet in the same window: a dialog a page opens keeps its own keys.
        for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (auto* sheet = dynamic_cast<CTab*>(w)) {
                const auto* key = static_cast<QKeyEvent*>(event);
                return sheet->StepPage(key->key(), key->modifiers());
            }
        return false;
    }
};

// Installed with the first sheet of an application, and gone with it.
void InstallSheetKeys() {
    static QPointer<CSheetKeys> keys;
    if (keys || !QCoreApplication::instance())
        return;
    keys = new CSheetKeys;
    keys->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keys);
}

} // namespace

CEmptyPage::CEmptyPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Dummy Page");
    setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("TODO: call LoadPages function on this pane", this));
}

CTab::CTab(QWidget* parent) : QTabWidget(parent) {
    m_pOrder = new CWholeTabBar(this);
    setTabBar(m_pOrder);
    m_pOrder->hide();
    m_pStack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    setWindowTitle("Velt Framework");
    setDocumentMode(true);
    // A tab shows its whole title; a title cut to "Tre..." names no page.
    setElideMode(Qt::ElideNone);
    addTab(new CEmptyPage(this), "Dummy Page");
    // A page brought forward by a click on its tab is as active as one the program brings forward: it takes the
    // keys that go to the page in front.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        PlaceRows();
        QWidget* shown = index >= 0 ? widget(index) : nullptr;
        for (std::size_t i = 0; shown && i < m_Pages.size(); ++i)
            if (m_Widgets[i] == shown)
                m_Pages[i]->OnSetActive();
    });
    InstallSheetKeys();
}

CTab::~CTab() {
    m_bPlacing = true; // the rows are not dealt again while the pages leave
    for (const QPointer<QWidget>& widget : m_Widgets) {
        if (!widget)
            continue;
        const int index = indexOf(widget);
        if (index >= 0)
            removeTab(index);
        widget->hide();
        widget->setParent(nullptr);
    }
}

void CTab::LoadPages(std::vector<CGraphicModule*> pages) {
    if (count() > 0) {
        QWidget* first = widget(0);
        removeTab(0);
        // The placeholder belongs to the sheet; a loaded page belongs to its library.
        if (dynamic_cast<CEmptyPage*>(first))
            delete first;
    }
    for (CGraphicModule* page : pages) {
        QWidget* pageWidget = page ? page->PageWidget() : nullptr;
        if (!pageWidget)
            continue; // a page without a window is left out; the others still load
        addTab(pageWidget, QString::fromStdString(page->GetTitle()));
        m_Pages.push_back(page);
        m_Widgets.emplace_back(pageWidget);
    }
    if (!m_Pages.empty()) {
        // The first page became current as it was added, before it was listed: it is told here.
        setCurrentWidget(m_Widgets.front());
        m_Pages.front()->OnSetActive();
        update();
    }
}

int CTab::ActiveIndex() const {
    for (std::size_t i = 0; i < m_Pages.size(); ++i)
        if (m_Widgets[i] && currentWidget() == m_Widgets[i])
            return static_cast<int>(i);
    return -1;
}

bool CTab::SetTabSelected(const std::string& name) {
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
        if (!m_Widgets[i] || name != m_Pages[i]->Name())
            continue;
        if (ActiveIndex() == static_cast<int>(i))
            return false;
        setCurrentWidget(m_Widgets[i]); // the page is told by currentChanged
        update();
        return true;
    }
    return false;
}

std::string CTab::GetTabSelected() const {
    const int active = ActiveIndex();
    return active < 0 ? std::string() : std::string(m_Pages[static_cast<std::size_t>(active)]->Name());
}

int CTab::RowsHeight() const {
    // Each row is as high as the hidden bar would be, which the sheet's own size hints count once.
    return static_cast<int>(m_Rows.size()) * (count() > 0 ? m_pOrder->sizeHint().height() : 0);
}

QSize CTab::minimumSizeHint() const {
    const QSize sheet = QTabWidget::minimumSizeHint();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, m_pOrder->WholeWidth(i));
    const int bar = count() > 0 ? m_pOrder->sizeHint().height() : 0;
    return {std::max(sheet.width(), widest), sheet.height() - bar + RowsHeight()};
}

QSize CTab::sizeHint() const {
    const QSize sheet = QTabWidget::sizeHint();
    const int bar = count() > 0 ? m_pOrder->sizeHint().height() : 0;
    return {sheet.width(), sheet.height() - bar + RowsHeight()};
}

bool CTab::event(QEvent* event) {
    // The sheet lays out its hidden bar and the page first; the rows and the page's place follow.
    const bool handled = QTabWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        WrapTabs(false);
        break;
    case QEvent::StyleChange:
    case QEvent::FontChange:
        WrapTabs(true);
        break;
    default:
        break;
    }
    return handled;
}

void CTab::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    WrapTabs(true);
}

void CTab::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    WrapTabs(true);
}

void CTab::WrapTabs(bool titlesChanged) {
    if (m_bPlacing)
        return;
    std::vector<std::vector<int>> rows;
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int whole = m_pOrder->WholeWidth(i);
        // A tab wider than the sheet still gets a row of its own: the sheet's least width keeps it whole.
        if (rows.empty() || used + whole > width()) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += whole;
    }
    if (titlesChanged || rows != m_RowTabs) {
        const bool heightChanged = rows.size() != m_Rows.size();
        m_bPlacing = true;
        while (m_Rows.size() > rows.size()) {
            delete m_Rows.back();
            m_Rows.pop_back();
        }
        while (m_Rows.size() < rows.size()) {
            auto* row = new QTabBar(this);
            row->setDocumentMode(true);
            row->setExpanding(false);
            row->setElideMode(Qt::ElideNone);
            row->setUsesScrollButtons(false);
            row->addTab(QString());
            row->setTabVisible(0, false);
            const std::size_t at = m_Rows.size();
            connect(row, &QTabBar::currentChanged, this, [this, at](int place) { OnRowTabChosen(at, place); });
            row->show();
            m_Rows.push_back(row);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QTabBar* row = m_Rows[r];
            row->setCurrentIndex(0);
            while (row->count() > 1)
                row->removeTab(row->count() - 1);
            for (const int index : rows[r]) {
                const int place = row->addTab(tabText(index));
                row->setTabEnabled(place, isTabEnabled(index));
                row->setTabToolTip(place, tabToolTip(index));
            }
        }
        m_RowTabs = std::move(rows);
        m_bPlacing = false;
        if (heightChanged)
            updateGeometry();
    }
    PlaceRows();
}

void CTab::PlaceRows() {
    if (m_bPlacing)
        return;
    m_bPlacing = true;
    const int active = currentIndex();
    std::size_t activeRow = 0;
    int activePlace = 0;
    for (std::size_t r = 0; r < m_RowTabs.size(); ++r)
        for (std::size_t k = 0; k < m_RowTabs[r].size(); ++k)
            if (m_RowTabs[r][k] == active) {
                activeRow = r;
                activePlace = static_cast<int>(k) + 1;
            }
    const int rowHeight = count() > 0 ? m_pOrder->sizeHint().height() : 0;
    const std::size_t rows = m_Rows.size();
    for (std::size_t k = 0; k < rows; ++k) {
        // Top to bottom: the rows after the active one, then from the first row down to the active one, as a
        // multi-row tab control turns its rows so that the chosen tab touches its page.
        const std::size_t r = (activeRow + 1 + k) % rows;
        QTabBar* row = m_Rows[r];
        row->setCurrentIndex(r == activeRow ? activePlace : 0);
        row->setDrawBase(r == activeRow);
        row->setGeometry(0, static_cast<int>(k) * rowHeight, width(), rowHeight);
    }
    if (m_pStack) {
        const int top = RowsHeight();
        m_pStack->setGeometry(0, top, width(), std::max(0, height() - top));
    }
    m_bPlacing = false;
}

void CTab::OnRowTabChosen(std::size_t row, int place) {
    if (m_bPlacing || row >= m_RowTabs.size())
        return;
    if (place >= 1 && place <= static_cast<int>(m_RowTabs[row].size()))
        setCurrentIndex(m_RowTabs[row][static_cast<std::size_t>(place) - 1]); // the page is told by currentChanged
    // The hidden tab, or the tab already active: the rows show the active one again.
    PlaceRows();
}

bool CTab::StepPage(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier)
        return false;
    int step = 0;
    if (key == Qt::Key_Tab)
        step = (modifiers & Qt::ShiftModifier) ? -1 : 1;
    else if (key == Qt::Key_Backtab)
        step = -1;
    else if (key == Qt::Key_PageDown && !(modifiers & Qt::ShiftModifier))
        step = 1;
    else if (key == Qt::Key_PageUp && !(modifiers & Qt::ShiftModifier))
        step = -1;
    if (step == 0 || m_Pages.empty())
        return false;
    const int pages = count();
    int index = currentIndex();
    for (int tried = 1; tried < pages; ++tried) {
        const int next = (currentIndex() + tried * step + pages) % pages;
        if (isTabEnabled(next)) {
            index = next;
            break;
        }
    }
    if (index != currentIndex()) {
        setCurrentIndex(index); // the page is told by currentChanged
        // The keyboard goes with the page: the one it was in is hidden now.
        if (QWidget* page = currentWidget())
            page->setFocus(Qt::TabFocusReason);
    }
    return true; // at the only page the key is still the sheet's
}

CTabInPaneImpl::~CTabInPaneImpl() {
    delete m_pTab.data();
}

void CTabInPaneImpl::SetTab(CTab* tab) {
    if (m_pTab != tab)
        delete m_pTab.data();
    m_pTab = tab;
}

void CTabInPaneImpl::LoadPages(std::vector<CGraphicModule*> pages) {
    if (m_pTab)
        m_pTab->LoadPages(std::move(pages));
}

bool CTabInPaneImpl::SetTabSelected(const std::string& name) {
    return m_pTab ? m_pTab->SetTabSelected(name) : false;
}

std::string CTabInPaneImpl::GetTabSelected() const {
    return m_pTab ? m_pTab->GetTabSelected() : std::string();
}

int CTabInPaneImpl::WidthForWholeTabs() const {
    // The bar's size hint lays every tab side by side, whatever its width now.
    return m_pTab ? m_pTab->tabBar()->sizeHint().width() : 0;
}

bool CTabInPaneImpl::HasPages() const {
    return m_pTab && m_pTab->NumberOfPages() > 0;
}

CPaneView::CPaneView(QWidget* parent) : QWidget(parent) {}

CPaneView::~CPaneView() = default;

void CPaneView::OnInitialUpdate() {
    auto* tab = new CTab(this);
    SetTab(tab);
    tab->setGeometry(rect());
    tab->show();
}

QSize CPaneView::minimumSizeHint() const {
    if (const CTab* tab = GetTab())
        return tab->minimumSizeHint();
    return QWidget::minimumSizeHint();
}

void CPaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (CTab* tab = GetTab())
        tab->setGeometry(QRect(QPoint(0, 0), event->size()));
}

} // namespace Velt::Framework

#include "framework/Tab.h"

#include "framework/GraphicModule.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

namespace Velt::Framework {

CEmptyPage::CEmptyPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Dummy Page");
    setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("TODO: call LoadPages function on this pane", this));
}

CTab::CTab(QWidget* parent) : QTabWidget(parent) {
    setWindowTitle("Velt Framework");
    setDocumentMode(true);
    addTab(new CEmptyPage(this), "Dummy Page");
}

CTab::~CTab() {
    for (CGraphicModule* page : m_Pages) {
        const int index = indexOf(page);
        if (index >= 0)
            removeTab(index);
        page->hide();
        page->setParent(nullptr);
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
        if (!page)
            continue;
        try {
            addTab(page, QString::fromStdString(page->GetTitle()));
            m_Pages.push_back(page);
        } catch (...) {
            // A page that cannot be added is left out; the others still load.
        }
    }
    if (!m_Pages.empty()) {
        setCurrentWidget(m_Pages.front());
        m_Pages.front()->OnSetActive();
        update();
    }
}

bool CTab::SetTabSelected(const std::string& name) {
    for (CGraphicModule* page : m_Pages) {
        if (name != page->Name())
            continue;
        if (currentWidget() == page)
            return false;
        setCurrentWidget(page);
        page->OnSetActive();
        update();
        return true;
    }
    return false;
}

std::string CTab::GetTabSelected() const {
    for (CGraphicModule* page : m_Pages)
        if (currentWidget() == page)
            return page->Name();
    return {};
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

void CPaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (CTab* tab = GetTab())
        tab->setGeometry(QRect(QPoint(0, 0), event->size()));
}

} // namespace Velt::Framework

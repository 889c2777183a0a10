#include "logging/ui/WndLogHandler.h"

#include "logging/ui/ListBoxLogHandler.h"
#include "logging/ui/LogRowDelivery.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <mutex>
#include <vector>

namespace Velt::Logging {

namespace {

// Log windows have no parent; they are destroyed with the application, before its widgets' platform goes away.
std::mutex g_WindowsMutex;
std::vector<QPointer<QWidget>> g_Windows;

void DestroyLogWindows() {
    std::vector<QPointer<QWidget>> windows;
    {
        std::lock_guard lock(g_WindowsMutex);
        windows.swap(g_Windows);
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}

void KeepLogWindow(QWidget* window) {
    std::lock_guard lock(g_WindowsMutex);
    if (g_Windows.empty()) {
        qAddPostRoutine(DestroyLogWindows);
    }
    g_Windows.emplace_back(window);
}

constexpr const char* kListViewName = "Messages";

} // namespace

void PrepareLogListModel(QStandardItemModel& model) {
    model.setColumnCount(static_cast<int>(kLogColumnCount));
    const auto& titles = LogColumnTitles();
    for (std::size_t column = 0; column < kLogColumnCount; ++column) {
        model.setHeaderData(static_cast<int>(column), Qt::Horizontal, QString::fromUtf8(titles[column]));
        model.setHeaderData(static_cast<int>(column), Qt::Horizontal, Qt::AlignCenter, Qt::TextAlignmentRole);
    }
}

CWndLogHandler::CWndLogHandler(const LogLevel& level, const std::string& title) : CLogHandler(level), m_Title(title) {
    StartWindow();
}

CWndLogHandler::CWndLogHandler(const LogLevel& level, const std::string& title, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_Title(title) {
    StartWindow();
}

CWndLogHandler::~CWndLogHandler() {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    // The window goes with its handler; on another thread than the GUI thread it is handed to the event loop.
    QPointer<QWidget> window = GetWindow();
    if (window != nullptr) {
        if (m_Delivery->IsGuiThread()) {
            delete window.data();
        } else {
            window->deleteLater();
        }
    }
}

void CWndLogHandler::StartWindow() {
    m_Delivery = CLogRowDelivery::Create();
    std::weak_ptr<CLogRowDelivery> weak = m_Delivery;
    const QString title = QString::fromStdString(m_Title);
    m_Delivery->RunOnGuiThread([weak, title] {
        auto delivery = weak.lock();
        if (!delivery) {
            return;
        }
        auto* window = new QWidget;
        window->setWindowTitle(title);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new QTreeView(window);
        list->setObjectName(kListViewName);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* model = new QStandardItemModel(list);
        PrepareLogListModel(*model);
        list->setModel(model);
        for (int column = 0; column < static_cast<int>(kLogColumnCount); ++column) {
            list->header()->resizeSection(column, 75);
        }
        layout->addWidget(list);
        KeepLogWindow(window);
        window->show();
        delivery->SetTarget(list);
    });
}

QTreeView* CWndLogHandler::GetListView() const {
    return qobject_cast<QTreeView*>(m_Delivery->GetTarget());
}

QWidget* CWndLogHandler::GetWindow() const {
    QTreeView* list = GetListView();
    return list != nullptr ? list->window() : nullptr;
}

std::size_t CWndLogHandler::GetPendingCount() const {
    return m_Delivery->GetPendingCount();
}

void CWndLogHandler::Publish(CLogRecord& record) {
    {
        std::lock_guard lock(m_PublishMutex);
        if (!Accept(record)) {
            return;
        }
        m_Delivery->Post(LogColumnTexts(record));
    }
    if (m_Delivery->IsGuiThread()) {
        const std::string error = m_Delivery->DeliverNow();
        if (!error.empty()) {
            throw LogPublishError(error);
        }
    }
}

void RegisterWindowLogHandlers() {
    auto& registry = CLogHandlerFactory::Registry();
    if (!registry.IsRegistered("Wnd")) {
        registry.Register("Wnd", std::make_unique<CWndLogHandler::Factory>());
    }
    if (!registry.IsRegistered("ListBox")) {
        registry.Register("ListBox", std::make_unique<CListBoxLogHandler::Factory>());
    }
}

} // namespace Velt::Logging

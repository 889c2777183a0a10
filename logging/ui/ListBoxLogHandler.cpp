#include "logging/ui/ListBoxLogHandler.h"

#include "logging/ui/LogRowDelivery.h"

#include <QAbstractItemView>

namespace Velt::Logging {

std::unique_ptr<CLogHandler> CListBoxLogHandler::Factory::Create(const LogLevel& level, std::string /*name*/,
                                                                 const CPropertyMap& properties) {
    QAbstractItemView* view = nullptr;
    if (auto* const* stored = properties.GetProperty<QAbstractItemView*>("HWND")) {
        view = *stored;
    } else if (auto* const* widget = properties.GetProperty<QWidget*>("HWND")) {
        // A control that wraps its list view is accepted too.
        view = qobject_cast<QAbstractItemView*>(*widget);
        if (view == nullptr && *widget != nullptr) {
            view = (*widget)->findChild<QAbstractItemView*>();
        }
    } else {
        throw LogCreationError("property HWND does not hold a list view");
    }
    return std::make_unique<CListBoxLogHandler>(level, view, properties);
}

std::unique_ptr<CLogHandler> CListBoxLogHandler::Factory::Create(const LogLevel& /*level*/, std::string /*name*/) {
    return nullptr;
}

CListBoxLogHandler::CListBoxLogHandler(const LogLevel& level, QAbstractItemView* listView,
                                       const CPropertyMap& properties)
    : CLogHandler(level, properties) {
    if (listView == nullptr) {
        throw LogCreationError("HWND is not a list view");
    }
    m_Delivery = CLogRowDelivery::Create();
    QPointer<QAbstractItemView> view(listView);
    std::weak_ptr<CLogRowDelivery> weak = m_Delivery;
    m_Delivery->RunOnGuiThread([weak, view] {
        if (auto delivery = weak.lock()) {
            delivery->SetTarget(view.data());
        }
    });
}

CListBoxLogHandler::~CListBoxLogHandler() = default;

void CListBoxLogHandler::Publish(CLogRecord& record) {
    {
        // Numbering and queueing under one lock keep the rows in the order of their numbers.
        std::lock_guard lock(m_PublishMutex);
        if (!Accept(record)) {
            return;
        }
        m_Delivery->Post(LogColumnTexts(record));
    }
    // The view is filled outside the lock, so that code run by the view may log through this handler again.
    if (m_Delivery->IsGuiThread()) {
        const std::string error = m_Delivery->DeliverNow();
        if (!error.empty()) {
            throw LogPublishError(error);
        }
    }
}

std::size_t CListBoxLogHandler::GetPendingCount() const {
    return m_Delivery->GetPendingCount();
}
std::uint64_t CListBoxLogHandler::GetFailureCount() const {
    return m_Delivery->GetFailureCount();
}
std::string CListBoxLogHandler::GetLastError() const {
    return m_Delivery->GetLastError();
}

} // namespace Velt::Logging

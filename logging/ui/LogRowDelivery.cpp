#include "logging/ui/LogRowDelivery.h"

#include "logging/LogHandler.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace Velt::Logging {

std::shared_ptr<CLogRowDelivery> CLogRowDelivery::Create() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        throw CLogHandler::LogCreationError("cannot init common controls");
    }
    std::shared_ptr<CLogRowDelivery> delivery(new CLogRowDelivery);
    delivery->m_Context = new QObject;
    delivery->m_Context->moveToThread(app->thread());
    return delivery;
}

CLogRowDelivery::~CLogRowDelivery() {
    if (QCoreApplication::instance() != nullptr && QThread::currentThread() != m_Context->thread()) {
        // Pending calls to the context are dropped with it; they hold no reference to this object.
        m_Context->deleteLater();
    } else {
        delete m_Context;
    }
}

bool CLogRowDelivery::IsGuiThread() const {
    return QThread::currentThread() == m_Context->thread();
}

void CLogRowDelivery::RunOnGuiThread(std::function<void()> task) {
    if (IsGuiThread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(m_Context, std::move(task), Qt::QueuedConnection);
}

void CLogRowDelivery::SetTarget(QAbstractItemView* view) {
    {
        std::lock_guard lock(m_Mutex);
        m_View = view;
        m_bTargetSet = true;
    }
    DeliverNow();
}

QAbstractItemView* CLogRowDelivery::GetTarget() const {
    std::lock_guard lock(m_Mutex);
    return m_View.data();
}

void CLogRowDelivery::Post(LogRow row) {
    if (QCoreApplication::instance() == nullptr) {
        // The application has ended: there is no view left to show the row.
        return;
    }
    bool schedule = false;
    {
        std::lock_guard lock(m_Mutex);
        m_Queue.push_back(std::move(row));
        if (!IsGuiThread() && !m_bScheduled) {
            m_bScheduled = true;
            schedule = true;
        }
    }
    if (schedule) {
        std::weak_ptr<CLogRowDelivery> weak = weak_from_this();
        QMetaObject::invokeMethod(
            m_Context,
            [weak] {
                if (auto self = weak.lock()) {
                    self->DeliverNow();
                }
            },
            Qt::QueuedConnection);
    }
}

std::string CLogRowDelivery::DeliverNow() {
    if (!IsGuiThread()) {
        return {};
    }
    std::deque<LogRow> rows;
    QAbstractItemView* view = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        m_bScheduled = false;
        if (!m_bTargetSet) {
            // The view does not exist yet: the rows wait for it.
            return {};
        }
        rows.swap(m_Queue);
        view = m_View.data();
    }
    if (view == nullptr || view->model() == nullptr) {
        // The view has been destroyed: there is nothing left to show rows in.
        return {};
    }
    std::string firstError;
    for (const LogRow& row : rows) {
        std::string error = AppendRow(*view->model(), row);
        if (!error.empty()) {
            m_Failures.fetch_add(1);
            std::lock_guard lock(m_Mutex);
            m_LastError = error;
            if (firstError.empty()) {
                firstError = error;
            }
        }
    }
    return firstError;
}

std::size_t CLogRowDelivery::GetPendingCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Queue.size();
}

std::string CLogRowDelivery::GetLastError() const {
    std::lock_guard lock(m_Mutex);
    return m_LastError;
}

std::string CLogRowDelivery::AppendRow(QAbstractItemModel& model, const LogRow& row) {
    static const char* const kCellErrors[kLogColumnCount] = {"cannot add a line to the list control",
                                                             "cannot publish record level",
                                                             "cannot publish record time",
                                                             "cannot publish record sequence no",
                                                             "cannot publish record source file",
                                                             "cannot publish record source line",
                                                             "cannot publish record thread ID",
                                                             "cannot publish record process ID",
                                                             "cannot publish record message"};
    const int index = model.rowCount();
    if (!model.insertRow(index)) {
        return kCellErrors[0];
    }
    for (std::size_t column = 0; column < kLogColumnCount; ++column) {
        const QModelIndex cell = model.index(index, static_cast<int>(column));
        if (!cell.isValid() || !model.setData(cell, QString::fromStdString(row[column]))) {
            return kCellErrors[column];
        }
    }
    return {};
}

} // namespace Velt::Logging

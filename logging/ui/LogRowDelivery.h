#pragma once
// Carries log rows from any thread to a list view on the GUI thread. Widgets belong to the GUI thread, so a
// logging thread never touches the view: rows made on the GUI thread go into the view at once, rows made
// elsewhere wait in a queue that the GUI thread empties from its event loop. Nothing here blocks the logging
// thread, so a GUI thread that waits for a worker which logs cannot deadlock with it.

#include "logging/LogRecord.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class QAbstractItemModel;
class QAbstractItemView;
class QObject;

namespace Velt::Logging {

using LogRow = std::array<std::string, kLogColumnCount>;

class CLogRowDelivery : public std::enable_shared_from_this<CLogRowDelivery> {
public:
    // Throws CLogHandler::LogCreationError "cannot init common controls" when there is no Qt application.
    static std::shared_ptr<CLogRowDelivery> Create();
    ~CLogRowDelivery();
    CLogRowDelivery(const CLogRowDelivery&) = delete;
    CLogRowDelivery& operator=(const CLogRowDelivery&) = delete;

    // Names the list view that receives the rows; rows that arrived before it wait for it. GUI thread only.
    void SetTarget(QAbstractItemView* view);
    QAbstractItemView* GetTarget() const;

    // Queues a row; off the GUI thread this also schedules its delivery from the GUI thread's event loop.
    void Post(LogRow row);
    // On the GUI thread: puts the waiting rows into the view now and returns the text of the first refused row or
    // cell (empty when all went in).
    std::string DeliverNow();
    // Runs code on the GUI thread: at once when called there, otherwise from its event loop.
    void RunOnGuiThread(std::function<void()> task);
    bool IsGuiThread() const;

    // Rows that have not reached the view yet.
    std::size_t GetPendingCount() const;
    // Rows the view refused, and the text of the last refusal.
    std::uint64_t GetFailureCount() const { return m_Failures.load(); }
    std::string GetLastError() const;

    // Appends one row at the end of a model; empty on success, else the text of what the model refused.
    static std::string AppendRow(QAbstractItemModel& model, const LogRow& row);

private:
    CLogRowDelivery() = default;

    QObject* m_Context = nullptr;
    mutable std::mutex m_Mutex;
    std::deque<LogRow> m_Queue;
    bool m_bScheduled = false;
    bool m_bTargetSet = false;
    QPointer<QAbstractItemView> m_View;
    std::atomic<std::uint64_t> m_Failures{0};
    std::string m_LastError;
};

} // namespace Velt::Logging

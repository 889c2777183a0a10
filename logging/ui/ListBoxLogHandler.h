#pragma once
// Shows records as rows of a list view that belongs to the caller (the property "HWND": the list view, a
// QAbstractItemView whose model has the nine log columns). Records may come from any thread; they reach the view
// on the GUI thread, in the order the handler numbered them.

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <memory>

class QAbstractItemView;

namespace Velt::Logging {

class CLogRowDelivery;

class CListBoxLogHandler : public CLogHandler {
public:
    // Reads "HWND" and ignores the name; the variant without properties makes nothing (a list box is required).
    class Factory : public CLogHandlerFactory {
    public:
        std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name,
                                            const CPropertyMap& properties) override;
        std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name) override;
    };

    CListBoxLogHandler(const LogLevel& level, QAbstractItemView* listView, const CPropertyMap& properties);
    ~CListBoxLogHandler() override;

    // Throws LogPublishError when called on the GUI thread and the view refuses the row or a cell; rows from other
    // threads that the view refuses are counted (GetFailureCount) and their text kept (GetLastError).
    void Publish(CLogRecord& record) override;

    std::size_t GetPendingCount() const;
    std::uint64_t GetFailureCount() const;
    std::string GetLastError() const;

private:
    std::shared_ptr<CLogRowDelivery> m_Delivery;
};

} // namespace Velt::Logging

#pragma once
// Shows records in a log window of its own: a top-level window, titled with the handler's name, holding a list
// view with the nine log columns. The window lives on the GUI thread; a handler made on another thread has it made
// there from the event loop. Records may come from any thread and are kept until the window can show them.

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <memory>
#include <string>

class QStandardItemModel;
class QTreeView;
class QWidget;

namespace Velt::Logging {

class CLogRowDelivery;

class CWndLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CWndLogHandler>;

    // Throws LogCreationError "cannot init common controls" when there is no Qt application.
    CWndLogHandler(const LogLevel& level, const std::string& title);
    CWndLogHandler(const LogLevel& level, const std::string& title, const CPropertyMap& properties);
    ~CWndLogHandler() override;

    // Throws LogPublishError when called on the GUI thread and the list refuses the row or a cell.
    void Publish(CLogRecord& record) override;

    const std::string& GetTitle() const { return m_Title; }
    // The window and its list view, or null before the window exists or after it was destroyed. GUI thread only.
    QWidget* GetWindow() const;
    QTreeView* GetListView() const;
    std::size_t GetPendingCount() const;

private:
    void StartWindow();

    std::string m_Title;
    std::shared_ptr<CLogRowDelivery> m_Delivery;
};

// Gives a model the nine log columns with their titles.
void PrepareLogListModel(QStandardItemModel& model);

// Adds the "Wnd" and "ListBox" factories to the handler registry (the programs that show logs call this once at
// start-up; calling it again changes nothing).
void RegisterWindowLogHandlers();

} // namespace Velt::Logging

/*
 * Tests the handlers that show log records as rows of a Qt list, either in a view the caller
 * supplies or in a window of their own. On the GUI thread a published record becomes a row at
 * once; from another thread it reaches the list only when the GUI thread runs its event loop, so
 * such tests process events before they look at the model. The fixture makes the application on
 * first use and gives each test a fresh model and view. Handlers are mostly obtained from the
 * factory by name, with the view passed as the property HWND.
 */
#include "logging/ui/ListBoxLogHandler.h"
#include "logging/ui/WndLogHandler.h"

#include "logging/Logger.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace Velt::Logging;

namespace {

// The application is made when the first test needs it and ended after the last test.
QApplication* g_App = nullptr;

// Ends the application after the last test but before main returns, rather than during the
// destruction of static objects. If no test needed it, the pointer is null and the delete does
// nothing.
class CQtEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete g_App;
        g_App = nullptr;
    }
};
// Registered while static objects are initialized, so it is in place before the tests run.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

void EnsureApplication() {
    if (g_App == nullptr) {
        // QApplication keeps references to argc and argv, so they must live as long as it does and
        // cannot be plain locals.
        static int argc = 1;
        static char name[] = "LoggingUiTests";
        static char* argv[] = {name, nullptr};
        g_App = new QApplication(argc, argv);
    }
}

// Runs the event loop until the condition holds or five seconds have passed.
template <typename Condition> bool ProcessEventsUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        // Handles what is pending for at most about 20 ms, so that the condition and the deadline
        // are looked at regularly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so that a condition met by the last round of events still counts after the
    // deadline.
    return condition();
}

QString Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

// Gives each test a prepared model with the log columns and a view on it. Both are made in SetUp,
// because widgets may only be built once the application exists.
class WindowLogHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterWindowLogHandlers();
        m_Model = std::make_unique<QStandardItemModel>();
        m_View = std::make_unique<QTreeView>();
        PrepareLogListModel(*m_Model);
        m_View->setModel(m_Model.get());
        m_View->resize(600, 300);
    }
    void TearDown() override {
        // The view goes first, as it still refers to the model.
        m_View.reset();
        m_Model.reset();
    }
    CLogHandler* MakeListBox(LogLevel level) {
        CPropertyMap properties;
        // The cast settles which pointer type is stored in the property map; other tests store a
        // QWidget pointer under the same key.
        properties.SetProperty("HWND", static_cast<QAbstractItemView*>(m_View.get()));
        return CLogHandlerFactory::CreateLogHandler("ListBox", level, "ignored", properties);
    }

    // Made once the application exists.
    std::unique_ptr<QStandardItemModel> m_Model;
    std::unique_ptr<QTreeView> m_View;
};

} // namespace

// Not part of the fixture, whose SetUp would make the application this test has to do without.
TEST(WindowLogHandlersWithoutApplication, NeedTheApplication) {
    if (QCoreApplication::instance() != nullptr) {
        GTEST_SKIP() << "another test of this run made the application";
    }
    try {
        CWndLogHandler handler(INFO, "Log");
        FAIL();
    } catch (const CLogHandler::LogCreationError& error) {
        EXPECT_STREQ(error.what(), "Cannot create log: cannot init common controls");
    }
}

TEST_F(WindowLogHandlers, ListBoxFactoryNeedsTheListView) {
    try {
        CLogHandlerFactory::CreateLogHandler("ListBox", INFO, "", {});
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Property HWND is not available");
    }
    // A missing property and one of the wrong type fail differently: the first names the property,
    // the second is a creation error.
    CPropertyMap wrong;
    wrong.SetProperty("HWND", 42);
    EXPECT_THROW(CLogHandlerFactory::CreateLogHandler("ListBox", INFO, "", wrong), CLogHandler::LogCreationError);
    CListBoxLogHandler::Factory factory;
    // Called directly without properties, the factory gives null and does not throw.
    EXPECT_EQ(factory.Create(INFO, "name"), nullptr);
    // A plain widget stored under the key is accepted when it is a list view.
    CPropertyMap asWidget;
    asWidget.SetProperty("HWND", static_cast<QWidget*>(m_View.get()));
    EXPECT_NE(CLogHandlerFactory::CreateLogHandler("ListBox", INFO, "", asWidget), nullptr);
    // So is a control that holds its list view inside.
    QWidget control;
    auto* inner = new QTreeView(&control);
    QStandardItemModel innerModel;
    PrepareLogListModel(innerModel);
    inner->setModel(&innerModel);
    CPropertyMap asControl;
    asControl.SetProperty("HWND", &control);
    CLogHandler* handler = CLogHandlerFactory::CreateLogHandler("ListBox", INFO, "", asControl);
    CLogRecord record(INFO, "L", "inside", "a.cpp", 1);
    handler->Publish(record);
    // The row is there without events being processed, because the record was published on the GUI
    // thread.
    EXPECT_EQ(Cell(innerModel, 0, 8), "inside");
}

TEST_F(WindowLogHandlers, ListBoxShowsTheRecordFieldsInTheirColumns) {
    CLogHandler* handler = MakeListBox(INFO);
    CLogger logger("Log Page");
    logger.AddHandler(handler);
    logger.Log(FINE, "src/LogView.cpp", 10, "below the level");
    logger.Log(INFO, "src/LogView.cpp", 11, "");
    const std::string longMessage(5000, 'm');
    logger.Log(SEVERE, "src/LogView.cpp", 12, longMessage);
    // Two rows for three records: the FINE one is below the handler's level and takes neither a
    // row nor a number, so the INFO row has number 0.
    ASSERT_EQ(m_Model->rowCount(), 2);
    EXPECT_EQ(Cell(*m_Model, 0, 0), "Log Page");
    EXPECT_EQ(Cell(*m_Model, 0, 1), "INFO");
    // Log stamps the record with the current time, so only the shape can be checked, as in
    // 2011/03/14 10:22:33.045.
    EXPECT_TRUE(
        Cell(*m_Model, 0, 2).contains(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")));
    EXPECT_EQ(Cell(*m_Model, 0, 3), "0");
    EXPECT_EQ(Cell(*m_Model, 0, 4), "src/LogView.cpp");
    EXPECT_EQ(Cell(*m_Model, 0, 5), "11");
    EXPECT_EQ(Cell(*m_Model, 0, 8), "");
    EXPECT_EQ(Cell(*m_Model, 1, 3), "1");
    EXPECT_EQ(Cell(*m_Model, 1, 8).toStdString(), longMessage);
    EXPECT_EQ(m_Model->headerData(8, Qt::Horizontal).toString(), "Message");
}

TEST_F(WindowLogHandlers, ListBoxFilledFromSeveralThreadsLosesNoRow) {
    CLogHandler* handler = MakeListBox(ALL);
    CLogger logger("Workers");
    logger.AddHandler(handler);
    constexpr int kThreads = 4, kPerThread = 300, kOnGuiThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kPerThread; ++i) {
                logger.Log(INFO, "worker.cpp", t, "record " + std::to_string(i));
            }
        });
    }
    for (int i = 0; i < kOnGuiThread; ++i) {
        logger.Log(WARNING, "gui.cpp", 0, "gui record");
        // Lets rows from the workers come in between those logged here, so that both ways into the
        // list are mixed.
        QCoreApplication::processEvents();
    }
    // The event loop does not run during the joins, so they return only because a worker's Log
    // call does not wait for the GUI thread to add the row.
    for (auto& thread : threads) {
        thread.join();
    }
    constexpr int kTotal = kThreads * kPerThread + kOnGuiThread;
    // Rows from the workers may still be waiting as events. The total is 4 * 300 + 50 = 1,250.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_Model->rowCount() == kTotal; })) << m_Model->rowCount();
    // Rows stand in the order of their sequence numbers, each number once.
    for (int row = 0; row < kTotal; ++row) {
        ASSERT_EQ(Cell(*m_Model, row, 3).toInt(), row);
    }
    std::set<std::string> threadIds;
    for (int row = 0; row < kTotal; ++row) {
        threadIds.insert(Cell(*m_Model, row, 6).toStdString());
    }
    // Column 6 holds the thread id: four workers and the GUI thread make five different values.
    EXPECT_EQ(threadIds.size(), static_cast<std::size_t>(kThreads + 1));
    EXPECT_EQ(logger.GetPublishFailureCount(), 0u);
}

TEST_F(WindowLogHandlers, RefusedCellsAreReportedWithTheirTexts) {
    // Three columns have the indexes 0 to 2, so the sequence number in column 3 is the first cell
    // the model refuses.
    QStandardItemModel narrow(0, 3);
    m_View->setModel(&narrow);
    CLogHandler* handler = MakeListBox(ALL);
    CLogRecord record(INFO, "L", "m", "a.cpp", 1);
    try {
        handler->Publish(record);
        FAIL();
    } catch (const CLogHandler::LogPublishError& error) {
        EXPECT_STREQ(error.what(), "Cannot publish message: cannot publish record sequence no");
    }
    // From another thread the failure cannot reach the caller: it is counted instead.
    CLogger logger("L");
    logger.AddHandler(handler);
    // This Log call only passes the record on; the cell is refused later, when the GUI thread
    // processes the event.
    std::thread([&logger] { logger.Log(INFO, "a.cpp", 2, "m"); }).join();
    auto* listBox = dynamic_cast<CListBoxLogHandler*>(handler);
    ASSERT_NE(listBox, nullptr);
    // Two failures: the direct Publish above, which also threw, and the record from the thread.
    EXPECT_TRUE(ProcessEventsUntil([&] { return listBox->GetFailureCount() == 2; }));
    EXPECT_EQ(listBox->GetLastError(), "cannot publish record sequence no");
    // The narrow model is a local and ends with this test, so the view is given back the fixture's
    // model first.
    m_View->setModel(m_Model.get());
}

TEST_F(WindowLogHandlers, DestroyedListViewTakesNoMoreRowsAndRaisesNothing) {
    // A view of the test's own, so that it can be deleted halfway while the fixture's view and the
    // model live on.
    auto* view = new QTreeView;
    view->setModel(m_Model.get());
    CPropertyMap properties;
    properties.SetProperty("HWND", static_cast<QAbstractItemView*>(view));
    CLogHandler* handler = CLogHandlerFactory::CreateLogHandler("ListBox", ALL, "", properties);
    CLogger logger("L");
    logger.AddHandler(handler);
    logger.Log(INFO, "a.cpp", 1, "shown");
    delete view;
    logger.Log(INFO, "a.cpp", 2, "nowhere to go");
    std::thread([&logger] { logger.Log(INFO, "a.cpp", 3, "nowhere either"); }).join();
    // Gives the worker's record its chance to be delivered, so the row count below shows that it
    // was dropped and not merely late.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Model->rowCount(), 1);
    EXPECT_EQ(logger.GetPublishFailureCount(), 0u);
}

TEST_F(WindowLogHandlers, WindowHandlerShowsItsOwnWindow) {
    CLogHandler* created = CLogHandlerFactory::CreateLogHandler("Wnd", FINE, "Quorvel log", {});
    auto* handler = dynamic_cast<CWndLogHandler*>(created);
    ASSERT_NE(handler, nullptr);
    // Made on the GUI thread, the window exists as soon as the factory returns, with no events
    // processed in between.
    QWidget* window = handler->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Quorvel log");
    EXPECT_TRUE(window->isVisible());
    QTreeView* list = handler->GetListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->columnCount(), 9);
    EXPECT_EQ(list->header()->sectionSize(0), 75);

    CLogger logger("L");
    logger.AddHandler(handler);
    logger.Log(FINER, "a.cpp", 1, "below");
    logger.Log(FINE, "a.cpp", 2, "in the window");
    // The handler's level is FINE, so the FINER record is left out and one row remains.
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(Cell(*list->model(), 0, 8), "in the window");

    const QImage image = window->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 0);

    // Closing only hides the window; records still reach its list.
    window->close();
    logger.Log(INFO, "a.cpp", 3, "after closing");
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST_F(WindowLogHandlers, WindowMadeFromAWorkerKeepsTheRecordsLoggedBeforeItExists) {
    CLogger logger("L");
    CWndLogHandler* handler = nullptr;
    // Widgets can only be made on the GUI thread, which is blocked in join() here. Both records
    // are therefore logged before there is a window, and the handler has to keep them.
    std::thread([&] {
        handler = dynamic_cast<CWndLogHandler*>(CLogHandlerFactory::CreateLogHandler("Wnd", ALL, "Worker log", {}));
        logger.AddHandler(handler);
        logger.Log(INFO, "worker.cpp", 1, "early");
        logger.Log(INFO, "worker.cpp", 2, "early too");
    }).join();
    ASSERT_NE(handler, nullptr);
    // The list view is null until the window has been made, so it is checked before its model is
    // used.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return handler->GetListView() != nullptr && handler->GetListView()->model()->rowCount() == 2; }));
    EXPECT_EQ(handler->GetWindow()->windowTitle(), "Worker log");
    // The second record in the second row shows that the kept records were added in the order they
    // were logged.
    EXPECT_EQ(Cell(*handler->GetListView()->model(), 1, 8), "early too");
    // Nothing is left waiting: the kept records moved into the list and were not just copied
    // there.
    EXPECT_EQ(handler->GetPendingCount(), 0u);
}

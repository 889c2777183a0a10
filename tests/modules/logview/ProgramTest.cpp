// The log page as the program shows it: Quorvel started with --logger loads LogView.so into its left pane, and the
// page lists the records of the program's loggers, logged from any thread, and copies them into Logging.txt.

#include "framework/DataIds.h"
#include "framework/GraphicModule.h"
#include "framework/Tab.h"
#include "logging/Logger.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/WindowChecks.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

using Velt::Framework::DataIds::kDataLogger;

// Sends a logger to the log page as other modules do.
class CLoggerSender : public Velt::Framework::CModule {
public:
    CLoggerSender() : CModule("20_LoggerSender") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Send(Velt::Logging::CLogger* logger) { SendData(kDataLogger, logger, "Logger"); }
};

std::string Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
}

class LogViewProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("logview-program");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "LogView.so"))
            GTEST_SKIP() << "the log page is not built";
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {"--logger"}));
        Velt::Framework::CGraphicModule* page = nullptr;
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* loaded : tab->Pages())
                if (loaded->Name() == std::string("Logger"))
                    page = loaded;
        ASSERT_NE(page, nullptr) << "the program did not load the log page into a pane";
        m_pFrame->SetTabSelected("Logger");
        m_pPage = page;
        QWidget* widget = page->PageWidget();
        ASSERT_NE(widget, nullptr);
        m_pList = widget->findChild<QTreeView*>();
        ASSERT_NE(m_pList, nullptr);
    }

    // Lets the GUI thread show the queued rows until the list holds at least count rows (or a few seconds passed).
    int WaitForRows(int count) {
        QElapsedTimer timer;
        timer.start();
        while (m_pList->model()->rowCount() < count && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return m_pList->model()->rowCount();
    }
    // The rows whose message starts with prefix, as (logger, level, thread id, message).
    std::vector<std::vector<std::string>> Rows(const std::string& prefix) const {
        std::vector<std::vector<std::string>> rows;
        const QAbstractItemModel& model = *m_pList->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (Cell(model, row, 8).rfind(prefix, 0) == 0)
                rows.push_back({Cell(model, row, 0), Cell(model, row, 1), Cell(model, row, 6), Cell(model, row, 8)});
        return rows;
    }

    Velt::Framework::CGraphicModule* m_pPage = nullptr;
    QTreeView* m_pList = nullptr;
};

} // namespace

TEST_F(LogViewProgramTest, RecordsFromThreeThreadsBecomeRowsAndReachTheLogFile) {
    const QAbstractItemModel& model = *m_pList->model();
    ASSERT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Logger name");
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString().toStdString(), "Message");
    // The program's own start-up is already listed.
    WaitForRows(1);
    const int before = model.rowCount();
    EXPECT_GT(before, 0);

    Velt::Logging::CLogger* logger = m_App->Manager().GetLogger();
    constexpr int kThreads = 3;
    constexpr int kPerThread = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([logger, t] {
            for (int i = 0; i < kPerThread; ++i)
                logger->Log(Velt::Logging::INFO, __FILE__, __LINE__,
                            "worker " + std::to_string(t) + " record " + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_GE(WaitForRows(before + kThreads * kPerThread), before + kThreads * kPerThread);

    const auto rows = Rows("worker ");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kThreads * kPerThread));
    std::set<std::string> threadIds;
    std::vector<int> next(kThreads, 0);
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], logger->GetName());
        EXPECT_EQ(row[1], "INFO");
        threadIds.insert(row[2]);
        // Each thread's records keep their order.
        const int worker = row[3][7] - '0';
        ASSERT_TRUE(worker >= 0 && worker < kThreads) << row[3];
        EXPECT_EQ(row[3], "worker " + std::to_string(worker) + " record " + std::to_string(next[worker]++));
    }
    EXPECT_EQ(threadIds.size(), static_cast<std::size_t>(kThreads));

    // The log file in the configuration folder starts with its header and holds the same records.
    std::ifstream file(m_Folder / "cfg" / "Logging.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("\nLOGGER NAME | LEVEL | TIME | SEQUENCE NUMBER"), 0u) << log.substr(0, 200);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NE(log.find("worker " + std::to_string(t) + " record " + std::to_string(kPerThread - 1)),
                  std::string::npos);
    EXPECT_NE(m_pPage->PageWidget()->findChild<QLineEdit*>(), nullptr);

    m_pFrame->resize(1100, 700);
    m_pPage->PageWidget()->resize(1000, 500);
    m_pList->scrollToBottom();
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "LogViewPage");
    // Every heading reads in full, and so does every time (logger names, paths and messages may run longer than
    // their columns).
    std::vector<std::string> cut;
    for (const std::string& problem : Velt::TestSupport::ListTextsThatDoNotFit(*m_pPage->PageWidget()))
        if (problem.rfind("heading ", 0) == 0 || problem.find(",2 \"") != std::string::npos)
            cut.push_back(problem);
    EXPECT_EQ(Velt::TestSupport::JoinLines(cut), "");
}

TEST_F(LogViewProgramTest, LoggerSentByAModuleIsShownOnce) {
    CLoggerSender sender;
    m_App->Manager().RegisterModule(&sender);
    Velt::Logging::CLogger own("ProbeLogger");
    // Sent twice, the logger still gets each of the page's handlers once.
    sender.Send(&own);
    sender.Send(&own);
    WaitForRows(1);
    const int before = m_pList->model()->rowCount();
    own.Log(Velt::Logging::WARNING, __FILE__, __LINE__, "probe record");
    WaitForRows(before + 1);
    const auto rows = Rows("probe record");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ProbeLogger");
    EXPECT_EQ(rows[0][1], "WARNING");
    m_App->Manager().UnRegisterModule(&sender);
}

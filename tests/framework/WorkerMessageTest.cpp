#include "FakeModules.h"
#include "TestApp.h"

#include "framework/GuiMessagePoster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

using namespace Velt::Framework;
using Velt::Framework::Testing::CRecordingModule;

namespace {

// A worker's messages run on the user-interface thread, in its event loop, and the worker sees the answers and
// failures as if it had sent on that thread.
TEST(WorkerMessageTest, MessagesFromAWorkerAreHandledOnTheUserInterfaceThread) {
    Testing::TestApp();
    CCommunicationManager manager;
    InstallGuiMessagePoster(manager);
    std::vector<std::string> journal;
    CRecordingModule worker("Worker", &journal), page("Page", &journal);
    manager.RegisterModule(&worker);
    manager.RegisterModule(&page);
    journal.clear();

    const auto guiThread = std::this_thread::get_id();
    std::thread::id handledOn;
    page.m_OnReceive = [&](CRecordingModule&, const char*, unsigned, boost::any&) {
        handledOn = std::this_thread::get_id();
    };
    page.m_OnProvide = [](CRecordingModule&, const char*, unsigned id, boost::any& data) {
        if (id == 9)
            throw std::runtime_error("no answer");
        int* out = nullptr;
        CastData(data, out);
        *out = 123;
    };

    std::atomic<bool> done{false};
    int answer = 0;
    std::string failure;
    std::thread job([&] {
        worker.SendNullData(5, "Page");
        worker.AskData(1, &answer, "Page");
        try {
            worker.AskData(9, &answer, "Page");
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    job.join();

    EXPECT_EQ(handledOn, guiThread);
    EXPECT_EQ(answer, 123);
    EXPECT_EQ(failure, "no answer");
    EXPECT_EQ(journal.front(), "Page: recv 5 from Worker");
}

TEST(WorkerMessageTest, AWorkerWithoutAUserInterfaceThreadGetsAClearError) {
    CCommunicationManager manager;
    CRecordingModule worker("Worker", nullptr);
    manager.RegisterModule(&worker);
    std::string failure;
    std::thread job([&] {
        try {
            worker.SendNullData(5);
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
    });
    job.join();
    EXPECT_NE(failure.find("worker thread"), std::string::npos) << failure;
}

} // namespace

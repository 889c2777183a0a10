#include "platform/os/Memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Several worker threads hand the heap back at the same moment, as the days of a multiday analysis do when they end
// together, each in a fresh process so that it is every thread's first call; every process must end normally.
TEST(MemoryTest, ThreadsReturningFreeMemoryAtOnceLeaveTheProcessSound) {
    constexpr int kRounds = 20, kThreads = 8;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&ready] {
                    // Some memory of the thread's own, freed before the hand-back, as a worker leaves it.
                    auto block = std::make_unique<char[]>(1 << 20);
                    block[0] = 1;
                    block.reset();
                    ++ready;
                    while (ready < kThreads)
                        std::this_thread::yield();
                    Velt::Platform::ReturnFreeMemoryToSystem();
                });
            for (auto& thread : threads)
                thread.join();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    }
    EXPECT_EQ(failed, 0) << "processes that did not end normally, of " << kRounds;
}

} // namespace

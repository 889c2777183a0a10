// The detector's block worker: a run given up leaves the thread idle, with no step of it begun afterwards, and the
// next run posted is stepped whole; a step that threw is thrown by the give-up.

#include "analysis/detector/BlockWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Velt::Sordel;

namespace {

// Records the steps in the order they ran, by the run they belong to.
struct SSteps {
    std::mutex mutex;
    std::vector<std::pair<int, int>> done; // (run, block)
    std::atomic<int> run{0};
    // The step that waits for `release` (-1: none), and whether it began.
    std::atomic<int> hold{-1};
    std::atomic<bool> held{false}, release{false};
    std::atomic<int> throwAt{-1};
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return done.size();
    }
};

} // namespace

TEST(BlockWorker, GivesARunUpAndStepsTheNextOneWhole) {
    SSteps steps;
    CBlockWorker worker([&](int block) {
        if (block == steps.hold.load()) {
            steps.held = true;
            while (!steps.release.load()) {
            }
        }
        if (block == steps.throwAt.load())
            throw std::runtime_error("step failed");
        std::lock_guard lock(steps.mutex);
        steps.done.emplace_back(steps.run.load(), block);
    });
    // A long run given up while its second step runs: it ends soon after that step (the step is let go while the
    // give-up waits for it).
    constexpr int kLong = 100000;
    steps.hold = 1;
    worker.Post(kLong);
    while (!steps.held.load()) {
    }
    std::thread releaser([&] { steps.release = true; });
    worker.Cancel();
    releaser.join();
    const std::size_t given = steps.Count();
    EXPECT_GE(given, 2u);
    EXPECT_LT(given, std::size_t(kLong));
    // The next run is stepped whole, and nothing of the one given up comes after it.
    steps.hold = -1;
    steps.run = 1;
    worker.Post(3);
    worker.WaitFor(2);
    {
        std::lock_guard lock(steps.mutex);
        ASSERT_EQ(steps.done.size(), given + 3);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(steps.done[given + i], std::make_pair(1, int(i)));
    }
    // A run given up while a step runs that then throws: the give-up throws it, and the worker takes a run again.
    steps.run = 2;
    steps.held = false;
    steps.release = false;
    steps.hold = 0;
    steps.throwAt = 0;
    worker.Post(5);
    while (!steps.held.load()) {
    }
    std::thread thrower([&] { steps.release = true; });
    EXPECT_THROW(worker.Cancel(), std::runtime_error);
    thrower.join();
    steps.hold = -1;
    steps.throwAt = -1;
    steps.run = 3;
    worker.Post(2);
    worker.WaitFor(1);
    std::lock_guard lock(steps.mutex);
    EXPECT_EQ(steps.done.back(), std::make_pair(3, 1));
}

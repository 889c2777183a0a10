#pragma once
// A thread that runs the steps of a run of blocks while its owner works on the blocks it has finished: the owner
// posts a run of n blocks, the thread runs step(0) .. step(n - 1) in order, and the owner waits for each block before
// it takes that block's results. The hand-over of a block costs a few atomic operations: both sides spin while the
// other goes on (a block takes some microseconds) before they sleep, so that neither waits for the scheduler at every
// block. Only
// one run is posted at a time; between runs the owner may change what the steps read.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace Velt::Sordel {

class CBlockWorker {
public:
    explicit CBlockWorker(std::function<void(int block)> step);
    // Waits for the run posted last, then ends the thread.
    ~CBlockWorker();
    CBlockWorker(const CBlockWorker&) = delete;
    CBlockWorker& operator=(const CBlockWorker&) = delete;

    // Starts a run of `blocks` steps; the run before must have been waited for to its last block.
    void Post(int blocks);
    // Waits until step(block) of the posted run is done; what a step threw is thrown here (and the run's later steps
    // do not run).
    void WaitFor(int block);
    // How often WaitFor had to sleep, its block not being done after a short spin: on a machine too busy to give the
    // thread a processor, it grows with every block.
    long long OwnerSleeps() const { return m_nOwnerSleeps; }
    // How often the thread had to sleep before a run was posted (the owner then wakes it through the scheduler).
    long long WorkerSleeps() const { return m_nWorkerSleeps.load(std::memory_order_relaxed); }
    // How long WaitFor waited in all, spinning or asleep: on a busy machine each sleep costs the owner the
    // scheduler's wake-up, many times a block's work.
    std::chrono::nanoseconds OwnerWaited() const { return m_OwnerWaited; }

private:
    void Run();
    static void Wake(std::atomic<bool>& sleeping, std::mutex& mutex, std::condition_variable& changed);

    std::function<void(int)> m_Step;
    // The runs posted (a count, in the upper bits) and the blocks of the last one (the lower bits); -1 ends the
    // thread.
    std::atomic<long long> m_Posted{0};
    // The last run and its blocks done, in the same form (all ones in the lower bits: its step threw).
    std::atomic<long long> m_Done{0};
    // The last block the owner took, in the same form: the thread, done with its run, spins while the owner goes on.
    std::atomic<long long> m_Taken{0};
    std::exception_ptr m_Error; // written before the run's last block is told done
    std::atomic<bool> m_bWorkerSleeping{false}, m_bOwnerSleeping{false};
    std::mutex m_WorkerMutex, m_OwnerMutex;
    std::condition_variable m_WorkerWake, m_OwnerWake;
    long long m_nRuns = 0; // the owner's count of runs posted
    int m_nBlocks = 0;     // the blocks of the run posted last
    long long m_nOwnerSleeps = 0;
    std::chrono::nanoseconds m_OwnerWaited{0};
    std::atomic<long long> m_nWorkerSleeps{0};
    std::thread m_Thread;
};

} // namespace Velt::Sordel

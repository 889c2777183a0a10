#include "analysis/detector/BlockWorker.h"

#include <chrono>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Velt::Sordel {

namespace {

// How long a side spins for the other before it sleeps, counted from the other side's last sign of progress: the
// owner waits for a block the thread is working on (a few microseconds), the thread for the owner to take the blocks
// it finished and post the next run (the owner is the slower side, and after the run's last block it changes the
// thresholds, which reads a run's samples of every lead). A thread that slept at every run made the owner wait for its
// wake-up at every run, and the owner slept as well: the two threads were slower than one. A side that shows no
// progress for that long has lost its processor on a busy machine, and spinning longer would only burn time it could
// use.
constexpr std::chrono::microseconds kOwnerSpin{8};
constexpr std::chrono::microseconds kWorkerSpin{40};
// The longest spin however the other side goes on.
constexpr std::chrono::microseconds kLongestSpin{100};

// Sequence numbers of runs in the upper bits, blocks in the lower ones.
constexpr int kBlockBits = 20;
// The blocks of a run whose step threw: more than any run has.
constexpr int kFailed = (1 << kBlockBits) - 1;

long long Stamp(long long run, int blocks) {
    return (run << kBlockBits) | blocks;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until ready(value) holds, spinning first (as long as `progress`, the other side's count of what it did, moves
// on within `spin`), then asleep until the other side wakes it; the value then. The sleeping flag and the value are
// sequentially consistent on both sides, so that either the waker sees the flag or the sleeper sees the new value.
template <typename Ready, typename Count>
long long WaitUntil(const std::atomic<long long>& value, Ready ready, const std::atomic<long long>& progress,
                    std::chrono::microseconds spin, std::atomic<bool>& sleeping, std::mutex& mutex,
                    std::condition_variable& changed, Count& slept) {
    long long now = value.load();
    if (ready(now))
        return now;
    const auto start = std::chrono::steady_clock::now();
    auto until = start + spin;
    long long seen = progress.load(std::memory_order_relaxed);
    for (int spins = 1;; ++spins) {
        Pause();
        now = value.load();
        if (ready(now))
            return now;
        if (spins % 16 == 0) {
            const auto time = std::chrono::steady_clock::now();
            if (const long long other = progress.load(std::memory_order_relaxed); other != seen) {
                seen = other;
                until = std::min(time + spin, start + kLongestSpin);
            }
            if (time > until)
                break;
        }
    }
    ++slept;
    std::unique_lock lock(mutex);
    sleeping.store(true);
    while (!ready(now = value.load()))
        changed.wait(lock);
    sleeping.store(false);
    return now;
}

} // namespace

CBlockWorker::CBlockWorker(std::function<void(int)> step) : m_Step(std::move(step)) {
    m_Thread = std::thread([this] { Run(); });
}

CBlockWorker::~CBlockWorker() {
    if (m_nRuns > 0 && m_nBlocks > 0) {
        try {
            WaitFor(m_nBlocks - 1);
        } catch (...) {
            // The run's owner is gone with its results; only the thread's end matters now.
        }
    }
    m_Posted.store(-1);
    Wake(m_bWorkerSleeping, m_WorkerMutex, m_WorkerWake);
    m_Thread.join();
}

void CBlockWorker::Post(int blocks) {
    m_nBlocks = blocks;
    ++m_nRuns;
    m_Posted.store(Stamp(m_nRuns, blocks));
    Wake(m_bWorkerSleeping, m_WorkerMutex, m_WorkerWake);
}

void CBlockWorker::WaitFor(int block) {
    const long long wanted = Stamp(m_nRuns, block + 1);
    long long done = m_Done.load();
    if (done < wanted) {
        const auto start = std::chrono::steady_clock::now();
        done = WaitUntil(
            m_Done, [wanted](long long d) { return d >= wanted; }, m_Done, kOwnerSpin, m_bOwnerSleeping, m_OwnerMutex,
            m_OwnerWake, m_nOwnerSleeps);
        m_OwnerWaited += std::chrono::steady_clock::now() - start;
    }
    m_Taken.store(wanted, std::memory_order_relaxed);
    // The error is read only once its run has said it failed, which it says after writing it.
    if (done == Stamp(m_nRuns, kFailed) && m_Error) {
        const std::exception_ptr error = std::exchange(m_Error, nullptr);
        std::rethrow_exception(error);
    }
}

void CBlockWorker::Wake(std::atomic<bool>& sleeping, std::mutex& mutex, std::condition_variable& changed) {
    if (!sleeping.load())
        return;
    // Taken so that the sleeper is either before its last look at the value or inside its wait.
    { std::lock_guard lock(mutex); }
    changed.notify_one();
}

void CBlockWorker::Run() {
    long long seen = 0;
    for (;;) {
        const long long posted = WaitUntil(
            m_Posted, [seen](long long p) { return p != seen; }, m_Taken, kWorkerSpin, m_bWorkerSleeping, m_WorkerMutex,
            m_WorkerWake, m_nWorkerSleeps);
        if (posted < 0)
            return;
        seen = posted;
        const long long run = posted >> kBlockBits;
        const int blocks = static_cast<int>(posted & ((1LL << kBlockBits) - 1));
        for (int b = 0; b < blocks; ++b) {
            int done = b + 1;
            try {
                m_Step(b);
            } catch (...) {
                m_Error = std::current_exception();
                done = kFailed;
            }
            m_Done.store(Stamp(run, done));
            Wake(m_bOwnerSleeping, m_OwnerMutex, m_OwnerWake);
            if (done == kFailed)
                break;
        }
    }
}

} // namespace Velt::Sordel

/*
 * Draws one picture on several threads by handing out numbered parts of the work. DrawInBands
 * turns the picture into bands of rows and passes them to RunInBands, which puts a batch in the
 * queue of a CBandThreads and then works on it too. All threads draw numbers from the batch's
 * shared counter until none is left; the caller waits for the last part to end and rethrows the
 * first exception.
 */
#include "graphics/report/PictureBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;

// Whoever is free takes the next band not yet taken, until none is left.
struct CBandThreads::SBatch {
    // Points to the caller's function, which is gone once RunInBands returns. A thread that comes
    // late gets a number of count or more and so does not call it.
    const std::function<void(int)>* draw = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable ended;
    int done = 0;
    std::exception_ptr failure;

    void DrawWhatIsLeft() {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            std::exception_ptr failed;
            // An exception must not leave here: the part would never be counted as done, and the
            // caller would wait for ever.
            try {
                (*draw)(i);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (failed && !failure)
                failure = failed;
            if (++done == count)
                ended.notify_all();
        }
    }
};

struct CBandThreads::SShared {
    std::mutex mutex;
    std::condition_variable work;
    std::deque<std::shared_ptr<SBatch>> waiting;
    bool stop = false;
};

CBandThreads::CBandThreads(int threads) : m_Shared(std::make_unique<SShared>()) {
    try {
        for (int i = 0; i < threads; ++i)
            m_Threads.emplace_back([shared = m_Shared.get()] {
                std::unique_lock<std::mutex> lock(shared->mutex);
                for (;;) {
                    shared->work.wait(lock, [shared] { return shared->stop || !shared->waiting.empty(); });
                    // Tested after the wait instead of stop, so batches still queued are worked
                    // off before a thread ends.
                    if (shared->waiting.empty())
                        return;
                    // The batch stays in the queue while it is worked on, so that other threads
                    // can join in. Whoever finishes first removes it, hence the comparison with
                    // the front below.
                    const std::shared_ptr<SBatch> batch = shared->waiting.front();
                    lock.unlock();
                    batch->DrawWhatIsLeft();
                    lock.lock();
                    // Every band of the batch is taken: no one else need look at it.
                    if (!shared->waiting.empty() && shared->waiting.front() == batch)
                        shared->waiting.pop_front();
                }
            });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread not yet
        // joined would end the program.
        Stop();
        throw;
    }
}

CBandThreads::~CBandThreads() {
    Stop();
}

void CBandThreads::Stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->stop = true;
    }
    m_Shared->work.notify_all();
    for (std::thread& thread : m_Threads)
        if (thread.joinable())
            thread.join();
}

void CBandThreads::Offer(const std::shared_ptr<SBatch>& batch) {
    if (m_Threads.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->waiting.push_back(batch);
    }
    m_Shared->work.notify_all();
}

int BandThreadsOfTheMachine() {
    // hardware_concurrency may return 0 when the number is not known; that counts as one processor
    // and gives no extra threads.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) - 1;
}

void DrawInBands(QImage& picture, int bands, const std::function<void(CDC* dc, const CRect& band)>& draw,
                 CBandThreads* threads) {
    const int width = picture.width(), height = picture.height();
    if (width <= 0 || height <= 0)
        return;
    bands = std::clamp(bands, 1, height);
    // Made the picture's own here, once: each band's image only lends the rows.
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const QImage::Format format = picture.format();
    const std::function<void(int)> drawBand = [&](int i) {
        // Neighbours share a border, so no row is missed or drawn twice: 100 rows in 3 bands give
        // 0 to 33, 33 to 66 and 66 to 100.
        const CRect band(0, static_cast<int>(static_cast<long long>(i) * height / bands), width,
                         static_cast<int>(static_cast<long long>(i + 1) * height / bands));
        QImage rows(bits, width, height, stride, format);
        CDC dc;
        dc.AttachImage(&rows);
        dc.IntersectClipRect(&band);
        draw(&dc, band);
        dc.DeleteDC();
    };
    RunInBands(bands, drawBand, threads);
}

void RunInBands(int count, const std::function<void(int)>& work, CBandThreads* threads) {
    if (count <= 0)
        return;
    auto batch = std::make_shared<CBandThreads::SBatch>();
    batch->draw = &work;
    batch->count = count;
    // Without threads kept for it, threads of its own for the parts beyond the first, which end with it.
    std::optional<CBandThreads> own;
    // Three parts on eight processors get min(3, 8) - 1 = 2 threads, twenty parts get 7.
    if (!threads)
        threads = &own.emplace(std::min(count, BandThreadsOfTheMachine() + 1) - 1);
    threads->Offer(batch);
    // This thread works too, and so never waits for a part no one has taken.
    batch->DrawWhatIsLeft();
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->ended.wait(lock, [&] { return batch->done == batch->count; });
    if (batch->failure)
        std::rethrow_exception(batch->failure);
}

} // namespace Velt::Graphics

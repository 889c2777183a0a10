#pragma once
// One picture drawn on several threads at once: parted into bands of whole rows, each band drawn through a context
// clipped to its rows.

#include "platform/gdi/DC.h"

#include <QImage>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Velt::Graphics {

// Threads kept to draw the bands of many pictures, one picture after another (the pages of a report): a thread made
// for each band and ended with it starts every picture again without the fonts it used, and text drawn on a new
// thread looks its fonts up afresh, the threads of one picture queueing for the lookup one after another. The
// threads end when this goes.
class CBandThreads {
public:
    explicit CBandThreads(int threads);
    ~CBandThreads();
    CBandThreads(const CBandThreads&) = delete;
    CBandThreads& operator=(const CBandThreads&) = delete;
    // The bands of one picture, and handing them to the threads as they come free.
    struct SBatch;
    void Offer(const std::shared_ptr<SBatch>& batch);

private:
    struct SShared;
    void Stop() noexcept;
    std::unique_ptr<SShared> m_Shared;
    std::vector<std::thread> m_Threads;
};

// The threads that draw bands beside the calling thread: one fewer than the machine has processors.
int BandThreadsOfTheMachine();

// Calls draw once per band, bands of rows [i x height / bands, (i + 1) x height / bands) of the picture, each with a
// context on the picture whose every drawing is clipped to the band; the bands are drawn at once, by the calling
// thread and the threads given (or, without, threads of its own for the bands beyond the first, up to one fewer
// than the machine has processors), each taking the next band as it comes free; this returns when all are drawn.
// Each band sets only its own pixels, in the order draw draws, so the picture comes out as one call over all of it
// leaves it, as long as draw draws the same things in the same order whatever the band (it may leave out what lies
// wholly outside the band). An exception of any band is thrown here once every band has ended.
void DrawInBands(QImage& picture, int bands,
                 const std::function<void(Velt::Platform::CDC* dc, const Velt::Platform::CRect& band)>& draw,
                 CBandThreads* threads = nullptr);

// Calls work(i) for i from 0 to count - 1, at once on the calling thread and the threads given (or threads of its
// own, as DrawInBands), each taking the next i as it comes free; returns when all have ended, throwing the exception
// of any of them.
void RunInBands(int count, const std::function<void(int)>& work, CBandThreads* threads = nullptr);

} // namespace Velt::Graphics

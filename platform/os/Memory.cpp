#include "platform/os/Memory.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mutex>
#include <utility>
#include <vector>

namespace Velt::Platform {

void ReturnFreeMemoryToSystem() {
    // Under the address sanitizer the heap is the sanitizer's own and the C library's is never set up, so there is
    // nothing to hand back; the C library's trim would then set its heap up from this call, which is not safe when
    // several threads make their first call at once (the library aborts at the threads' exit).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}

void GiveLargeBuffersBackWhenFreed() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void KeepUntilProcessEnd(std::shared_ptr<void> object) {
#if !defined(__SANITIZE_ADDRESS__)
    // Held in storage whose destructor never runs: the exit handlers leave the objects alone.
    struct SKept {
        std::mutex mutex;
        std::vector<std::shared_ptr<void>> objects;
    };
    union UNeverDestroyed {
        UNeverDestroyed() : kept() {}
        ~UNeverDestroyed() {}
        SKept kept;
    };
    static UNeverDestroyed storage;
    std::lock_guard lock(storage.kept.mutex);
    storage.kept.objects.push_back(std::move(object));
#else
    object.reset();
#endif
}

} // namespace Velt::Platform

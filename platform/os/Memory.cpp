#include "platform/os/Memory.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Velt::Platform {

void ReturnFreeMemoryToSystem() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace Velt::Platform

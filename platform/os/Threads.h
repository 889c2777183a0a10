#pragma once
// The threads of this process as the system sees them. A library's thread that was told to stop may still be ending
// after the call that stopped it returned, and a detached thread cannot be joined: only the system knows when it is
// gone.

#include <chrono>
#include <cstddef>
#include <string>

namespace Velt::Platform {

// The number of threads of this process, the calling one included.
std::size_t ThreadCount();

// Waits until this process has at most count threads, or until limit has passed. True when it has.
bool WaitForThreadCount(std::size_t count, std::chrono::milliseconds limit);

// Waits until no thread of this process has the given name (as the system shows it: at most 15 characters), or until
// limit has passed. True when none has.
bool WaitForNoThreadNamed(const std::string& name, std::chrono::milliseconds limit);

} // namespace Velt::Platform

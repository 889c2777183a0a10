#pragma once
// The process's heap and the operating system.

namespace Velt::Platform {

// Hands the heap's free pages back to the system. Each thread allocates from an arena of its own, and an arena keeps
// what its thread freed for that thread's next allocations; after a large piece of work on a worker thread, that
// memory would otherwise stay with the process while the rest of the program cannot use it.
void ReturnFreeMemoryToSystem();

} // namespace Velt::Platform

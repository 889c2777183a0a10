#pragma once
// The process's heap and the operating system.

#include <memory>

namespace Velt::Platform {

// Hands the heap's free pages back to the system. Each thread allocates from an arena of its own, and an arena keeps
// what its thread freed for that thread's next allocations; after a large piece of work on a worker thread, that
// memory would otherwise stay with the process while the rest of the program cannot use it.
void ReturnFreeMemoryToSystem();

// From now on, every buffer of a megabyte or more is taken from the system for itself and given back as soon as it is
// freed. Otherwise the C library raises that size each time the program frees a larger buffer (up to 32 MB), keeps
// later buffers of up to that size in its heap and leaves up to twice that size of freed memory at the heap's top:
// a long report or analysis, which makes and frees many page- and day-sized buffers, would hold tens of megabytes it
// no longer uses. Programs call this first thing.
void GiveLargeBuffersBackWhenFreed();

// Keeps the object until the process ends, where the system takes its memory back in one piece: a batch run that has
// written all it writes need not free a day's annotations node by node before it may end. For objects whose
// destruction does nothing but free memory. Where the address sanitizer checks for leaks, the object is let go here
// as before, so that the check still sees every allocation freed.
void KeepUntilProcessEnd(std::shared_ptr<void> object);

} // namespace Velt::Platform

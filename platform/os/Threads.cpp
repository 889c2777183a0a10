#include "platform/os/Threads.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace Velt::Platform {

std::size_t ThreadCount() {
    // Each thread of the process is a task of its own; a thread's task goes once the thread has ended.
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error))
        ++count;
    return count == 0 ? 1 : count;
}

bool WaitForThreadCount(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ThreadCount() <= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {

bool HasThreadNamed(const std::string& name) {
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error)) {
        std::ifstream comm(task->path() / "comm");
        std::string taskName;
        if (std::getline(comm, taskName) && taskName == name)
            return true;
    }
    return false;
}

} // namespace

bool WaitForNoThreadNamed(const std::string& name, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!HasThreadNamed(name))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Velt::Platform

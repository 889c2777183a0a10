/*
 * Holds the batch flag and wraps terminal queries and output on the standard streams. Both writers
 * take the same mutex, so their texts do not mix between threads, even across the two streams.
 */
#include "platform/os/Console.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Velt::Platform {
namespace {
std::atomic<bool> g_batch{false};
std::mutex g_consoleMutex;
} // namespace

void SetBatchMode(bool batch) {
    g_batch = batch;
}
bool IsBatchMode() {
    return g_batch;
}

bool HasConsole() {
    return ::isatty(STDOUT_FILENO) == 1;
}

int ConsoleWidth() {
    winsize size{};
    // A terminal can report 0 columns; that too falls back to 80.
    if (HasConsole() && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void WriteConsole(const std::string& text) {
    const std::lock_guard lock(g_consoleMutex);
    std::cout << text << std::flush;
}

void WriteConsoleError(const std::string& text) {
    const std::lock_guard lock(g_consoleMutex);
    std::cerr << text << std::endl;
}

} // namespace Velt::Platform

#include "app/BatchStop.h"

#include "app/CrashReport.h"
#include "platform/os/PartialFile.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace Quorvel {

namespace {

// Everything the handler touches is lock-free and set up beforehand: inside a signal handler nothing may allocate
// or lock.
std::atomic<int> g_DeferDepth{0};
std::atomic<int> g_Pending{0};
std::atomic<bool> g_Stopping{false};
std::atomic<bool> g_Saved{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "SIGHUP";
    }
}

void WriteAll(int fd, const char* text) {
    Quorvel::WriteAll(fd, text, std::strlen(text));
}

// Removes the files of the exports under way (only whole files stay), says why the run ends, then ends it by the
// signal's own default action.
[[noreturn]] void Stop(int signal) {
    Velt::RemoveOpenPartialFiles();
    const bool saved = g_Saved.load();
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        WriteAll(fd, "\nStopped by ");
        WriteAll(fd, SignalName(signal));
        WriteAll(fd, saved ? ": the run ended after its session was saved\n"
                           : ": the run ended before it was done; no session was saved\n");
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // the default action of these signals ends the process; this is never reached
}

void OnStop(int signal) {
    g_Pending.store(signal);
    if (g_DeferDepth.load() == 0 && !g_Stopping.exchange(true))
        Stop(signal);
}

} // namespace

void InstallBatchStop() {
    struct sigaction action = {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    // A script that reads only the start of the console text (a pipe into head, grep -q) closes its end early: the
    // run goes on without its console text instead of ending at once by SIGPIPE, before its session was saved.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

CBatchStopDeferred::CBatchStopDeferred() {
    g_DeferDepth.fetch_add(1);
}

CBatchStopDeferred::~CBatchStopDeferred() {
    if (m_bSaved)
        g_Saved.store(true);
    if (g_DeferDepth.fetch_sub(1) == 1)
        if (const int signal = g_Pending.load(); signal != 0 && !g_Stopping.exchange(true))
            Stop(signal);
}

} // namespace Quorvel

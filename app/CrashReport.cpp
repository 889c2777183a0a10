/*
 * Turns a fatal signal into a report file and a line on standard error, then lets the process die
 * by that signal. InstallCrashReport fills the fixed buffers before it registers OnFatalSignal,
 * and SetCrashReportFolder can redirect reports later. When a window was shown, the handler starts
 * the program again with the report's path; there CrashReportAskedFor recognises the words and
 * ShowCrashReportMessage does the work that allocates, which a handler must not do.
 */
#include "app/CrashReport.h"

#include "app/ProductInfo.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace Quorvel {

namespace {

constexpr std::size_t kPathRoom = 4096;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler reads is prepared beforehand, in fixed buffers: inside a signal handler nothing may
// allocate or take a lock.
char g_NameVersion[128];
char g_Executable[kPathRoom];
// Two buffers for the folder, so that a new folder is written into the one the handler does not read.
char g_Folders[2][kPathRoom];
// Index of the buffer the handler reads; it changes once the other buffer is complete.
std::atomic<int> g_CurrentFolder{0};
volatile std::sig_atomic_t g_WindowShown = 0;
// Set by the first fatal signal and not set back, since the process ends after one report.
volatile std::sig_atomic_t g_Reporting = 0;
// The handler's own stack, so that a stack that overflowed can still be reported.
alignas(16) char g_AltStack[64 * 1024];

// Cuts the text to room - 1 bytes and terminates it; room must be at least 1.
void CopyInto(char* target, std::size_t room, const char* text) {
    std::size_t n = std::min(std::strlen(text), room - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

// Appends to a fixed buffer; the text is cut where the buffer ends.
struct SLine {
    char text[kPathRoom + 256];
    std::size_t size = 0;
    void Add(const char* s) {
        while (*s && size + 1 < sizeof text)
            text[size++] = *s++;
        text[size] = '\0';
    }
    void Add(long value) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Negating as unsigned also works for the smallest long, whose positive value does not fit
        // a long.
        unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        // The digits come out last first: 120 is stored as 0, 2, 1 and copied backwards below. The
        // do loop gives 0 its one digit.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 23);
        if (negative)
            Add("-");
        while (n > 0 && size + 1 < sizeof text)
            text[size++] = digits[--n];
        text[size] = '\0';
    }
};

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV, invalid memory access";
    case SIGBUS:
        return "SIGBUS, bus error";
    case SIGFPE:
        return "SIGFPE, arithmetic error";
    case SIGILL:
        return "SIGILL, illegal instruction";
    case SIGABRT:
        return "SIGABRT, aborted";
    default:
        return "fatal signal";
    }
}

void ShowMessageFromNewProcess(const char* report) {
    const pid_t child = ::fork();
    // The parent returns to end by its signal, also when fork failed.
    if (child != 0)
        return;
    // The new process starts clean: no signal blocked, the program's own message window.
    sigset_t none;
    // A signal mask outlives execve, and the signal being handled is blocked here: without this
    // the new process would start with it blocked.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char option[32];
    CopyInto(option, sizeof option, kCrashReportOption);
    // Has to match CrashReportAskedFor: after the program name come the option and the path. An
    // option longer than 31 characters would be cut by CopyInto and not be recognised.
    char* const arguments[] = {g_Executable, option, const_cast<char*>(report), nullptr};
    ::execve(g_Executable, arguments, environ);
    ::_exit(127);
}

void OnFatalSignal(int signal, siginfo_t*, void*) {
    if (g_Reporting) {
        // A fault while reporting: end at once.
        ::_exit(128 + signal);
    }
    g_Reporting = 1;
    // Folder "/tmp", process 4321 and time 1700000000 give "/tmp/crash-4321-1700000000.txt".
    SLine path;
    path.Add(g_Folders[g_CurrentFolder.load()]);
    path.Add("/crash-");
    path.Add(static_cast<long>(::getpid()));
    path.Add("-");
    path.Add(static_cast<long>(::time(nullptr)));
    path.Add(".txt");
    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);

    SLine head;
    head.Add(g_NameVersion);
    head.Add(" stopped unexpectedly: signal ");
    head.Add(static_cast<long>(signal));
    head.Add(" (");
    head.Add(SignalName(signal));
    head.Add(")\nProcess ");
    head.Add(static_cast<long>(::getpid()));
    head.Add("\nBacktrace:\n");
    if (fd >= 0) {
        WriteAll(fd, head.text, head.size);
        // Deeper stacks are cut at 64 frames. The symbols go straight to the descriptor, as
        // backtrace_symbols would allocate.
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }

    SLine said;
    said.Add(g_NameVersion);
    said.Add(" stopped unexpectedly (signal ");
    said.Add(static_cast<long>(signal));
    said.Add(", ");
    said.Add(SignalName(signal));
    said.Add(fd >= 0 ? "). The crash report is in " : "). No crash report could be written to ");
    said.Add(path.text);
    said.Add("\n");
    WriteAll(STDERR_FILENO, said.text, said.size);
    if (fd >= 0 && g_WindowShown)
        ShowMessageFromNewProcess(path.text);

    // The program ends with the signal, as it would have without the report.
    struct sigaction fallback {};
    // The default action has to be in place before the signal is unblocked and raised. Were it
    // still blocked, raise would leave it pending and the process would end by the exit code
    // below, not by the signal.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

void WriteAll(int fd, const char* text, std::size_t size) {
    // write may take part of the text: of 10 bytes with 4 written, the next pass sends the other
    // 6. An error ends the loop silently.
    while (size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void InstallCrashReport(const char* nameVersion, bool windowShown) {
    CopyInto(g_NameVersion, sizeof g_NameVersion, nameVersion);
    g_WindowShown = windowShown ? 1 : 0;
    // readlink adds no terminator, so one byte is kept free for it. On failure the name is empty
    // and no message process can start.
    const ssize_t length = ::readlink("/proc/self/exe", g_Executable, sizeof g_Executable - 1);
    g_Executable[length > 0 ? length : 0] = '\0';
    std::error_code error;
    // The folder until a later call names another.
    SetCrashReportFolder(std::filesystem::temp_directory_path(error));
    // The first backtrace loads what it needs; inside the handler that would not be safe.
    void* frame[1];
    ::backtrace(frame, 1);

    // An alternate stack counts for the calling thread alone; other threads run the handler on
    // their own stack.
    stack_t stack{};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No other signal is blocked during the handler, so a different fault while reporting reaches
    // the g_Reporting test and ends the process.
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
}

void SetCrashReportFolder(const std::filesystem::path& folder) {
    // With buffer 0 in use, buffer 1 is filled and then made current. An empty folder becomes ".",
    // as the report's path would otherwise begin at the root.
    const int next = 1 - g_CurrentFolder.load();
    CopyInto(g_Folders[next], kPathRoom, folder.empty() ? "." : folder.c_str());
    g_CurrentFolder.store(next);
}

std::string CrashReportAskedFor(const std::vector<std::string>& words) {
    // Words are those after the program name; an empty result means an ordinary start.
    return words.size() == 2 && words[0] == kCrashReportOption ? words[1] : std::string();
}

void ShowCrashReportMessage(const std::string& report) {
    Velt::Platform::MessageBox(std::string(kProductName) +
                                   " stopped unexpectedly and was closed.\nThe crash report was written to\n" + report,
                               kProductName, Velt::Platform::MB_OK | Velt::Platform::MB_ICONERROR);
}

} // namespace Quorvel

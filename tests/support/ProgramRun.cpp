/*
 * Starts programs with fork and execve, waits for them and collects what they wrote to their
 * output files. Reap is the one place that calls waitpid; it records the end in m_bEnded, so a
 * process id is not waited for or signalled once it has been collected. IsRunning, Kill and Wait
 * build on it, and RunProgram joins start and wait in one call.
 */
#include "tests/support/ProgramRun.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Velt::TestSupport {

namespace fs = std::filesystem;

namespace {

// An entry without '=' is returned whole, because substr takes npos as "to the end".
std::string_view NameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

} // namespace

CChildProgram::CChildProgram(const fs::path& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, const fs::path& runFolder)
    : m_Out(runFolder / "stdout.txt"), m_Err(runFolder / "stderr.txt") {
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow in the child.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (const std::string& change : environment)
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    // An inherited entry is dropped when a change names it, whether that change sets a new value
    // or, like a bare "DISPLAY", just removes it.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        bool changed = false;
        for (const std::string& change : environment)
            changed = changed || NameOf(change) == NameOf(text);
        if (!changed)
            variables.emplace_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Close-on-exec keeps these descriptors out of the new program; the copies made by dup2 do not
    // carry the flag, so its stdout and stderr stay open.
    const int outFile = ::open(m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFile = ::open(m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    m_Pid = outFile >= 0 && errFile >= 0 ? ::fork() : -1;
    if (m_Pid == 0) {
        // A test that dies takes the program with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no death signal would come.
        // A changed parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        if (::dup2(outFile, STDOUT_FILENO) < 0 || ::dup2(errFile, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (outFile >= 0)
        ::close(outFile);
    if (errFile >= 0)
        ::close(errFile);
    // Nothing was started. Without this mark Kill() would pass -1 on, which waitpid takes as any
    // child and kill as every process it may signal.
    if (m_Pid < 0)
        m_bEnded = true;
}

CChildProgram::CChildProgram(pid_t orphan, const CChildProgram& startedBy)
    : m_Pid(orphan), m_Out(startedBy.m_Out), m_Err(startedBy.m_Err) {}

CChildProgram::~CChildProgram() {
    Kill();
}

bool CChildProgram::Reap(bool block) {
    if (m_bEnded)
        return true;
    const pid_t done = ::waitpid(m_Pid, &m_Status, block ? 0 : WNOHANG);
    // An error, such as the child being unknown, counts as ended too; zero means it is still
    // running.
    if (done == m_Pid || done < 0)
        m_bEnded = true;
    return m_bEnded;
}

bool CChildProgram::IsRunning() {
    return !Reap(false);
}

void CChildProgram::Kill() {
    if (Reap(false))
        return;
    ::kill(m_Pid, SIGKILL);
    // SIGKILL cannot be caught, so a blocking wait is fine here, and it leaves no zombie behind.
    Reap(true);
    m_bKilled = true;
}

SProgramRun CChildProgram::Wait(std::chrono::milliseconds timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (!Reap(false) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Has no effect on a child already reaped. Otherwise the limit has passed, and m_bKilled keeps
    // exitCode at -1 and signal at 0 below.
    Kill();
    SProgramRun run;
    if (m_Pid > 0 && !m_bKilled && WIFEXITED(m_Status))
        run.exitCode = WEXITSTATUS(m_Status);
    if (m_Pid > 0 && !m_bKilled && WIFSIGNALED(m_Status))
        run.signal = WTERMSIG(m_Status);
    run.out = ReadFileBytes(m_Out);
    run.err = ReadFileBytes(m_Err);
    return run;
}

std::string CChildProgram::ErrorOutput() const {
    return ReadFileBytes(m_Err);
}

void AdoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

SProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& configHome,
                       const fs::path& runFolder, std::chrono::seconds timeLimit) {
    // A private configuration folder and no display.
    CChildProgram child(
        program, arguments,
        {"XDG_CONFIG_HOME=" + configHome.string(), "QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"},
        runFolder);
    return child.Wait(timeLimit);
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace Velt::TestSupport

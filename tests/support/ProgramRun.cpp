#include "tests/support/ProgramRun.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Velt::TestSupport {

namespace fs = std::filesystem;

SProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& configHome,
                       const fs::path& runFolder, std::chrono::seconds timeLimit) {
    const fs::path out = runFolder / "stdout.txt";
    const fs::path err = runFolder / "stderr.txt";
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow in the child.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child's environment: this process's, with a private configuration folder and no display.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + configHome.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto named = [&](std::string_view name) { return text.substr(0, text.find('=')) == name; };
        if (!named("XDG_CONFIG_HOME") && !named("QT_QPA_PLATFORM") && !named("DISPLAY") && !named("WAYLAND_DISPLAY"))
            environment.emplace_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = outFile >= 0 && errFile >= 0 ? ::fork() : -1;
    if (pid == 0) {
        if (::dup2(outFile, STDOUT_FILENO) < 0 || ::dup2(errFile, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (outFile >= 0)
        ::close(outFile);
    if (errFile >= 0)
        ::close(errFile);
    SProgramRun run;
    int status = 0;
    bool ended = false;
    if (pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                ended = true;
                break;
            }
            if (done < 0)
                break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (ended && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace Velt::TestSupport

#include "platform/os/Process.h"

#include "platform/os/ErrorText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Velt::Platform {

CProcessResult StartProcess(const std::vector<std::string>& arguments, bool wait,
                            const std::filesystem::path& workingFolder, const std::filesystem::path& errorOutput,
                            const std::filesystem::path& standardOutput,
                            const std::vector<std::string>& extraEnvironment) {
    CProcessResult result;
    if (arguments.empty() || arguments.front().empty()) {
        result.error = "No program to start";
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::filesystem::path program = arguments.front();
    if (!workingFolder.empty() && program.is_relative() && program.has_parent_path())
        program = std::filesystem::absolute(program);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
#endif
    if (!errorOutput.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!standardOutput.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    for (const std::string& entry : extraEnvironment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    pid_t pid = -1;
    const int rc = program.has_parent_path()
                       ? ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.data())
                       : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = SystemErrorText(rc);
        return result;
    }
    result.bStarted = true;
    result.pid = pid;
    if (wait) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        // A program that cannot be executed after the fork ends with 127.
        if (result.exitCode == 127) {
            result.bStarted = false;
            result.error = "The program could not be run: " + arguments.front();
        }
    }
    return result;
}

namespace {
constexpr const char* kEndWithParent = "VELT_END_WITH_PARENT";
}

std::string EndWithParentEnvironment() {
    return std::string(kEndWithParent) + "=" + std::to_string(::getpid());
}

void EndWithParentWhenAsked() {
    const char* parent = std::getenv(kEndWithParent);
    if (!parent)
        return;
    const long expected = std::strtol(parent, nullptr, 10);
    ::unsetenv(kEndWithParent); // the programs this one starts decide for themselves
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended before the request was made is told by the new parent's id.
    if (expected > 0 && ::getppid() != pid_t(expected))
        ::raise(SIGTERM);
}

} // namespace Velt::Platform

#include "platform/os/Process.h"

#include "platform/os/ErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Velt::Platform {

CProcessResult StartProcess(const std::vector<std::string>& arguments, bool wait,
                            const std::filesystem::path& workingFolder, const std::filesystem::path& errorOutput,
                            const std::filesystem::path& standardOutput) {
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
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutput.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = program.has_parent_path()
                       ? ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                       : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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

} // namespace Velt::Platform

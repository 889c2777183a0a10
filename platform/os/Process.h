#pragma once
// Starting another program: always an argument vector, never a command line for a shell, so that names and
// arguments with spaces or shell characters reach the program unchanged.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Velt::Platform {

struct CProcessResult {
    bool bStarted = false;
    int pid = -1;
    // The exit code when the caller waited and the program ended normally.
    std::optional<int> exitCode;
    // The signal that ended it, when the caller waited and the program was killed.
    std::optional<int> signal;
    std::string error;
};

// arguments[0] is the program: a path, or a bare name looked up in PATH. With wait, returns after the program
// ended. workingFolder, when given, is the program's working folder; errorOutput and standardOutput, when given, are
// the files (replaced) that receive the program's standard error and standard output.
CProcessResult StartProcess(const std::vector<std::string>& arguments, bool wait = false,
                            const std::filesystem::path& workingFolder = {},
                            const std::filesystem::path& errorOutput = {},
                            const std::filesystem::path& standardOutput = {},
                            const std::vector<std::string>& extraEnvironment = {});

// The environment entry that asks a program of the suite to end with the process that started it (its value is
// that process's id); the started program calls EndWithParentWhenAsked first thing.
std::string EndWithParentEnvironment();
// When the environment asks for it, has the system send SIGTERM to this process the moment its parent ends, and
// sends it at once when the parent has already ended: a program that works for another never outlives it.
void EndWithParentWhenAsked();

} // namespace Velt::Platform

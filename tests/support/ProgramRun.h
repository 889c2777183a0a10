#pragma once
// Runs one of the suite's programs as a child process, as scripts and the archive program do, with a private
// configuration folder, offscreen Qt and no display; its standard output and error are captured in files.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Velt::TestSupport {

struct SProgramRun {
    int exitCode = -1; // -1 when the program did not end by itself
    std::string out;
    std::string err;
};

// Runs program with arguments (an argument vector, never a shell string). XDG_CONFIG_HOME is configHome; the
// captured outputs are written to runFolder/stdout.txt and runFolder/stderr.txt (the folder must exist). A program
// still running after the time limit is killed, so that a run that waits for a person fails instead of hanging.
SProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& configHome, const std::filesystem::path& runFolder,
                       std::chrono::seconds timeLimit = std::chrono::seconds(120));

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace Velt::TestSupport

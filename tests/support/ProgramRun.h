#pragma once
// Runs one of the suite's programs as a child process, as scripts and the archive program do, with a private
// configuration folder, offscreen Qt and no display; its standard output and error are captured in files.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Velt::TestSupport {

struct SProgramRun {
    int exitCode = -1; // -1 when the program did not end by itself
    int signal = 0;    // the signal that ended it, when one did (not the test's own kill at the time limit)
    std::string out;
    std::string err;
};

// A program running as a child process beside the test: this process's environment with changes ("NAME=value"
// sets a variable, a bare "NAME" removes it); standard output and error go to runFolder/stdout.txt and
// runFolder/stderr.txt (the folder must exist). It is killed when the object goes, and when the test's thread ends.
class CChildProgram {
public:
    CChildProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::filesystem::path& runFolder);
    // A program that another one started and left running when it ended, now a child of this process (see
    // AdoptOrphans): it writes to the same outputs as the one that started it, whose files it inherited.
    CChildProgram(pid_t orphan, const CChildProgram& startedBy);
    ~CChildProgram();
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    // -1 when it could not be started.
    pid_t Pid() const { return m_Pid; }
    bool IsRunning();
    // Waits until it ends; one still running after the time limit is killed. The result carries what it wrote.
    SProgramRun Wait(std::chrono::milliseconds timeLimit);
    // Ends it at once (SIGKILL) and waits for it.
    void Kill();
    // What it has written to standard error so far.
    std::string ErrorOutput() const;

private:
    bool Reap(bool block);
    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_bEnded = false;
    bool m_bKilled = false;
    std::filesystem::path m_Out;
    std::filesystem::path m_Err;
};

// Makes this process the parent of every program that a program it started leaves running when it ends (a
// program that hands the user over to another and closes), so that the test can wait for their ends too.
void AdoptOrphans();

// Runs program with arguments (an argument vector, never a shell string). XDG_CONFIG_HOME is configHome; the
// captured outputs are written to runFolder/stdout.txt and runFolder/stderr.txt (the folder must exist). A program
// still running after the time limit is killed, so that a run that waits for a person fails instead of hanging.
SProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& configHome, const std::filesystem::path& runFolder,
                       std::chrono::seconds timeLimit = std::chrono::seconds(120));

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace Velt::TestSupport

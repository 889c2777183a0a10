#pragma once
// What the program does when it crashes (a fatal signal: a bad memory access, an arithmetic or instruction fault,
// an abort): it writes a crash report (the program's name and version, the signal, the process and a backtrace)
// into a file of its own in the configuration folder, says where on standard error, and, when its window is shown,
// shows a message with the report's place (from a new process of the program, since the crashed one can no longer
// draw); then it ends with the signal. The handler does only what is safe inside a signal handler.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Quorvel {

// Installs the handler for the fatal signals. Reports go to the temporary folder until SetCrashReportFolder names
// another. Call once, at the start of the program.
void InstallCrashReport(const char* nameVersion, bool windowShown);
// The folder the next report goes to.
void SetCrashReportFolder(const std::filesystem::path& folder);

// Writes the whole text to the file descriptor, as far as it takes it; safe inside a signal handler.
void WriteAll(int fd, const char* text, std::size_t size);

// The hidden option with which a crashed windowed program starts its successor: "--crashReport <file>".
inline constexpr const char* kCrashReportOption = "--crashReport";
// The report file when the words are that option with one; empty otherwise.
std::string CrashReportAskedFor(const std::vector<std::string>& words);
// The message that the program stopped and where its report is (a message box with a window).
void ShowCrashReportMessage(const std::string& report);

} // namespace Quorvel

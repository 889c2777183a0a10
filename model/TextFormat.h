#pragma once
// Texts built printf-style, system error texts and environment variables.

#include <string>

namespace Velt {

// Formats printf-style into a buffer of the calling thread and returns it; the text stays valid until the next call
// on the same thread, so callers copy it at once. Arguments may themselves be results of FormatString.
const char* FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, returned as a string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// out becomes the system's message text for an error number (errno values); -1 stands for the current errno.
// An unknown number gives "No error message available.".
void FormatWin32Error(std::string& out, int code);
std::string Win32ErrorText(int code);

// out becomes the value of the environment variable; a missing or empty variable throws std::runtime_error.
void GetEnvironmentVariableString(const std::string& name, std::string& out);

} // namespace Velt

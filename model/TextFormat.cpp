#include "model/TextFormat.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Velt {

namespace {

std::string VFormat(const char* format, va_list args) {
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::string text(size_t(n), '\0');
    std::vsnprintf(text.data(), size_t(n) + 1, format, args);
    return text;
}

} // namespace

const char* FormatString(const char* format, ...) {
    // One buffer per thread: worker threads format their own texts without disturbing the others. The text is made
    // apart first, so an argument that is this thread's previous result is read before the buffer changes.
    thread_local std::vector<char> buffer(1024, '\0');
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    size_t size = buffer.size();
    while (text.size() + 1 > size)
        size *= 2;
    if (size != buffer.size())
        buffer.assign(size, '\0');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    return buffer.data();
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return text;
}

void FormatWin32Error(std::string& out, int code) {
    if (code == -1)
        code = errno;
    char buffer[512] = {};
    // The GNU variant returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0)
        out = "No error message available.";
    else
        out = text;
}

std::string Win32ErrorText(int code) {
    std::string text;
    FormatWin32Error(text, code);
    return text;
}

void GetEnvironmentVariableString(const std::string& name, std::string& out) {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value)
        throw std::runtime_error(FormatText("Environment variable '%s' is not set", name.c_str()));
    out = value;
}

} // namespace Velt

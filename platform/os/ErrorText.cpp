#include "platform/os/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace Velt::Platform {

std::string SystemErrorText(int code) {
    char buffer[256] = {};
    // The GNU strerror_r returns the text (possibly a static one) rather than filling the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    if (!text || !*text)
        return "No error message available.";
    return text;
}

std::string LastSystemErrorText() {
    return SystemErrorText(errno);
}

} // namespace Velt::Platform

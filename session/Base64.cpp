#include "session/Base64.h"

#include "vcore/VeltGuid.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Velt::Session {

const std::string& GetBase64Alphabet() {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return alphabet;
}

bool EncodeBase64(const void* bytes, std::size_t count, std::string& out) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    const std::string& alphabet = GetBase64Alphabet();
    out.clear();
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += alphabet[b2 & 63];
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        const unsigned b0 = in[i], b1 = rest > 1 ? in[i + 1] : 0;
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (rest == 2) {
            out += alphabet[(b1 & 15) << 2];
            out += '=';
        } else {
            out += "==";
        }
    }
    return true;
}

namespace {

int Base64Position(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool DecodeBase64(const char* text, std::size_t count, std::string& out) {
    out.clear();
    out.reserve(count / 4 * 3);
    unsigned x[4] = {0, 0, 0, 0};
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int position = Base64Position(text[i]);
        if (position < 0)
            break;
        x[n++] = unsigned(position);
        if (n == 4) {
            out += char((x[0] << 2) | (x[1] >> 4));
            out += char(((x[1] & 15) << 4) | (x[2] >> 2));
            out += char(((x[2] & 3) << 6) | x[3]);
            n = 0;
        }
    }
    if (n >= 2)
        out += char((x[0] << 2) | (x[1] >> 4));
    if (n == 3)
        out += char(((x[1] & 15) << 4) | (x[2] >> 2));
    return true;
}

void MakeTempFilePath(std::string& out) {
    std::string folder;
    for (const char* name : {"TMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            folder = value;
            break;
        }
    }
    if (folder.empty())
        folder = "/tmp";
    try {
        out = (boost::filesystem::path(folder) / Core::CVeltGuid().ToString(false)).string();
    } catch (const boost::filesystem::filesystem_error& e) {
        throw std::runtime_error(e.what());
    }
}

void WriteTempFile(std::string& out, const std::string& text) {
    MakeTempFilePath(out);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("Unable to create the temporary file \"" + out + "\": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            ::unlink(out.c_str());
            throw std::runtime_error("Unable to write the temporary file \"" + out + "\": " + reason);
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(out.c_str());
        throw std::runtime_error("Unable to write the temporary file \"" + out + "\": " + reason);
    }
}

void RemoveFileNoThrow(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

} // namespace Velt::Session

#include "vcore/FileContent.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace Velt::Core {

namespace {

// The file's bytes when it is a regular file of the size given (read no further: a file of another size differs).
bool ReadOfSize(const std::filesystem::path& path, std::uintmax_t size, std::string& out) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
        return false;
    const std::uintmax_t actual = std::filesystem::file_size(path, error);
    if (error || actual != size)
        return false;
    std::ifstream file(path, std::ios::binary);
    out.assign(static_cast<std::size_t>(size), '\0');
    return file.read(out.data(), static_cast<std::streamsize>(out.size())) &&
           file.peek() == std::ifstream::traits_type::eof();
}

} // namespace

bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::string held;
    return ReadOfSize(path, bytes.size(), held) && held == bytes;
}

bool FilesHoldTheSameBytes(const std::filesystem::path& first, const std::filesystem::path& second) {
    // Files of different sizes differ without a byte read, which is what the writers meet most.
    std::error_code error, otherError;
    const std::uintmax_t size = std::filesystem::file_size(first, error);
    if (error || std::filesystem::file_size(second, otherError) != size || otherError)
        return false;
    std::string bytes;
    return ReadOfSize(first, size, bytes) && FileHoldsBytes(second, bytes);
}

} // namespace Velt::Core

#pragma once
// What the fuzz targets of the file readers share: the input written to a file of this process's own, since the
// readers open paths, not memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Velt::Fuzz {

// Writes the bytes to "<temporary folder>/velt-fuzz-<pid><extension>" and returns the path.
inline std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path =
        std::string(folder && *folder ? folder : "/tmp") + "/velt-fuzz-" + std::to_string(::getpid()) + extension;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace Velt::Fuzz

#pragma once
// Whether a file already holds given bytes: for writers of settings and state files, which are written back at
// every start and before every analysis, nearly always unchanged, and then leave the file as it is.

#include <filesystem>
#include <string_view>

namespace Velt::Core {

// True when path is a regular file whose whole content is bytes; false when it differs, is missing or cannot be read.
bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes);
// True when both are regular files of the same content.
bool FilesHoldTheSameBytes(const std::filesystem::path& first, const std::filesystem::path& second);

} // namespace Velt::Core

#pragma once
// The places the programs use: the executable's folder (where module libraries and plug-ins live), the user's
// home folder, the temporary folder.

#include <filesystem>
#include <string>
#include <system_error>

namespace Velt::Platform {

// The running executable's path and folder (from /proc/self/exe); empty when the system cannot tell.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutablePath(std::error_code& error);
std::filesystem::path ExecutableFolder();
// The system's temporary folder.
std::filesystem::path TempFolder();
// The user's home folder ($HOME, else the password database).
std::filesystem::path HomeFolder();
// The value of an environment variable, empty when unset.
std::string GetEnvironment(const std::string& name);

} // namespace Velt::Platform

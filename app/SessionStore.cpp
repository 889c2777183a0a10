#include "app/SessionStore.h"

#include <filesystem>
#include <stdexcept>

namespace Quorvel {

bool CUnavailableSessionStore::LoadSessionFile(const std::string& path, Velt::CHolter&, std::string&) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    throw std::runtime_error("this build cannot read session files yet; " + path + " was left unread");
}

bool CUnavailableSessionStore::SaveSessionFile(const std::string& path, const std::string&, Velt::CHolter&,
                                               const std::string&) {
    m_LastError = "this build cannot write session files yet; " + path + " was not written";
    return false;
}

std::string SessionPathOf(const std::string& recordingPath) {
    return std::filesystem::path(recordingPath).replace_extension("ovra").string();
}

} // namespace Quorvel

/*
 * Ties two process-wide side effects to a scope: a uniquely named folder on disk and a lowered
 * limit on file size. Constructors make the change and destructors undo it, so a test that throws
 * still cleans up. Both Write overloads end in AddFile, the one place that touches file contents.
 */
#include "tests/support/TempFolder.h"

#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Velt::TestSupport {

namespace fs = std::filesystem;

CTempFolder::CTempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X in place, so pattern holds the real folder name only after this
    // call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a temporary folder");
    m_Path = pattern;
}

CTempFolder::~CTempFolder() {
    std::error_code error;
    // Entries cannot be removed from a folder without write permission, so the owner's rights come
    // back first. The error_code overloads keep the destructor from throwing.
    fs::permissions(m_Path, fs::perms::owner_all, error);
    fs::remove_all(m_Path, error);
}

std::string CTempFolder::AddFile(const std::string& name, const std::string& bytes) const {
    const fs::path target = m_Path / name;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target.string();
}

std::string CTempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    return AddFile(name, std::string(bytes.begin(), bytes.end()));
}

CScopedFileSizeLimit::CScopedFileSizeLimit(std::uint64_t bytes) {
    rlimit current{};
    if (::getrlimit(RLIMIT_FSIZE, &current) != 0)
        return;
    m_Previous = current.rlim_cur;
    // Ignored before the limit drops, because the signal's default action ends the process.
    m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = current;
    // Only the soft limit changes; the hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    limited.rlim_cur = bytes;
    m_bActive = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

CScopedFileSizeLimit::~CScopedFileSizeLimit() {
    if (m_PreviousHandler == nullptr && !m_bActive)
        return;
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = m_Previous;
    ::setrlimit(RLIMIT_FSIZE, &current);
    std::signal(SIGXFSZ, m_PreviousHandler);
}

} // namespace Velt::TestSupport

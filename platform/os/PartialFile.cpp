#include "platform/os/PartialFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Velt {

namespace {

constexpr std::string_view kPrefix = ".velt-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kDigits = 16;

// "<what> "<path>": <the system's text>", carrying errno for callers that give the reason alone.
std::system_error ErrnoError(const std::string& what, const fs::path& path) {
    const int error = errno;
    return std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

bool AllOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

fs::path FolderOf(const fs::path& destination) {
    return destination.has_parent_path() ? destination.parent_path() : fs::path(".");
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw ErrnoError("Unable to sync the folder", folder);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename itself has then been made as durable as they allow.
    if (result != 0 && error != EINVAL && error != ENOTSUP) {
        errno = error;
        throw ErrnoError("Unable to sync the folder", folder);
    }
}

// The writes under way, for a signal handler to remove their files: a fixed table of names, each guarded by its state,
// so that neither side allocates nor locks. A slot being filled is skipped; one that the removal took stays taken.
enum ESlotState : int { kFree, kFilling, kOpen, kRemoved };

struct SOpenWrite {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kSlots = 64;
SOpenWrite g_OpenWrites[kSlots];
std::atomic<bool> g_RemovingOpenWrites{false};

void RemoveOpenWrite(int slot) noexcept {
    int open = kOpen;
    if (g_OpenWrites[slot].state.compare_exchange_strong(open, kRemoved))
        ::unlink(g_OpenWrites[slot].path);
}

// Its slot, or -1 when the table is full or the name too long (the file is then left to RemoveStalePartialFiles).
int RememberOpenWrite(const fs::path& path) noexcept {
    const std::size_t length = std::strlen(path.c_str());
    if (length >= PATH_MAX)
        return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        int free = kFree;
        if (g_OpenWrites[slot].state.compare_exchange_strong(free, kFilling)) {
            std::memcpy(g_OpenWrites[slot].path, path.c_str(), length + 1);
            g_OpenWrites[slot].state.store(kOpen);
            return slot;
        }
    }
    return -1;
}

void ForgetOpenWrite(int slot) noexcept {
    int open = kOpen;
    g_OpenWrites[slot].state.compare_exchange_strong(open, kFree);
}

} // namespace

void RemoveOpenPartialFiles() noexcept {
    g_RemovingOpenWrites.store(true);
    for (int slot = 0; slot < kSlots; ++slot)
        RemoveOpenWrite(slot);
}

bool IsPartialFileName(const std::string& name) {
    const std::string_view text(name);
    // ".velt-<16 hexadecimal digits>.part"
    if (text.size() == kPrefix.size() + kDigits + kSuffix.size() && text.substr(0, kPrefix.size()) == kPrefix &&
        EndsWith(text, kSuffix))
        return AllOf(text.substr(kPrefix.size(), kDigits), "0123456789abcdef");
    // Earlier versions: "<session>.ovra.saving", "<file>.<12 hexadecimal digits>.saving" and
    // "<recording>.QZecg.part<process id>".
    if (EndsWith(text, ".ovra.saving"))
        return text.size() > std::string_view(".ovra.saving").size();
    if (EndsWith(text, ".saving")) {
        const std::string_view stem = text.substr(0, text.size() - std::string_view(".saving").size());
        const std::size_t dot = stem.rfind('.');
        return dot != std::string_view::npos && dot > 0 && stem.size() - dot - 1 == 12 &&
               AllOf(stem.substr(dot + 1), "0123456789abcdef");
    }
    const std::size_t part = text.rfind(".QZecg.part");
    if (part != std::string_view::npos && part > 0)
        return AllOf(text.substr(part + 11), "0123456789");
    return false;
}

void RemoveStalePartialFiles(const fs::path& folder) noexcept {
    try {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path file = it->path();
            if (!IsPartialFileName(file.filename().string()))
                continue;
            const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat info {};
            // A minute's grace covers a write that has made its file but not yet locked it.
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime >= 60 &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(file.c_str());
            ::close(fd);
        }
    } catch (...) {
        // Clearing up after killed programs is a courtesy: it never stops a write.
    }
}

CPartialFile::CPartialFile(const fs::path& destination, unsigned mode) : m_Destination(destination) {
    const fs::path folder = FolderOf(destination);
    RemoveStalePartialFiles(folder);
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%016llx%.*s", int(kPrefix.size()), kPrefix.data(),
                      static_cast<unsigned long long>(generator()), int(kSuffix.size()), kSuffix.data());
        m_Path = folder / name;
        // Remembered before it is made, so that a stop at any moment from here on removes it.
        m_iSlot = RememberOpenWrite(m_Path);
        m_iHandle = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (m_iHandle >= 0) {
            // Locked for as long as it is written: a lock that nobody holds marks the file of a killed program.
            ::flock(m_iHandle, LOCK_EX | LOCK_NB);
            // A stop that swept the table while this one was being remembered.
            if (m_iSlot >= 0 && g_RemovingOpenWrites.load())
                RemoveOpenWrite(m_iSlot);
            return;
        }
        const int error = errno;
        Forget();
        errno = error;
        if (errno != EEXIST)
            throw ErrnoError("Unable to create a temporary file beside", destination);
    }
    throw std::runtime_error("Unable to create a temporary file beside \"" + destination.string() + "\"");
}

CPartialFile::~CPartialFile() {
    if (!m_bCommitted)
        ::unlink(m_Path.c_str());
    // Forgotten only once it is gone: a stop in between removes nothing that is still there.
    Forget();
    if (m_iHandle >= 0)
        ::close(m_iHandle);
}

void CPartialFile::Forget() noexcept {
    if (m_iSlot >= 0)
        ForgetOpenWrite(m_iSlot);
    m_iSlot = -1;
}

void CPartialFile::Write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_iHandle, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ErrnoError("Unable to write", m_Path);
        }
        done += std::size_t(n);
    }
}

void CPartialFile::Sync() {
    if (::fsync(m_iHandle) != 0)
        throw ErrnoError("Unable to write", m_Path);
}

void CPartialFile::Close() {
    m_bCommitted = true;
    Forget();
    const int fd = m_iHandle;
    m_iHandle = -1;
    if (::close(fd) != 0)
        throw ErrnoError("Unable to write", m_Destination);
    // The new name is part of the folder: only once the folder is synced does the new file survive a crash.
    SyncFolder(FolderOf(m_Destination));
}

void CPartialFile::Commit() {
    Sync();
    // Renamed while still locked, so that no clean-up takes it for the file of a killed program.
    if (::rename(m_Path.c_str(), m_Destination.c_str()) != 0)
        throw ErrnoError("Unable to replace", m_Destination);
    Close();
}

bool CPartialFile::CommitNew() {
    Sync();
    // A link never replaces a file that appeared meanwhile. File systems without links (memory sticks, some shares)
    // get the file by a rename: readers still never see it half written.
    if (::link(m_Path.c_str(), m_Destination.c_str()) != 0) {
        const int error = errno;
        struct stat info {};
        if (error == EEXIST || ::lstat(m_Destination.c_str(), &info) == 0)
            return false;
        if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS) {
            errno = error;
            throw ErrnoError("Unable to create", m_Destination);
        }
        if (::rename(m_Path.c_str(), m_Destination.c_str()) != 0)
            throw ErrnoError("Unable to create", m_Destination);
    } else {
        ::unlink(m_Path.c_str());
    }
    Close();
    return true;
}

} // namespace Velt

#pragma once
// The lock that keeps CaseKeeper processes sharing one archive from changing it at the same time: an advisory lock
// (flock) on the file "CaseKeeper.lock" of the archive's options folder, held while jobs run and while the archive
// session file is read or written. The system releases it when a process ends, also when it is killed. Scopes nest
// within one object; another process waits until the lock is free. A user who may only read the lock file (it
// belongs to the user who made the archive) still takes the lock.

#include <string>

namespace Velt::CaseKeeper {

inline constexpr const char* kArchiveLockName = "CaseKeeper.lock";

class CArchiveLock {
public:
    CArchiveLock() = default;
    ~CArchiveLock();
    CArchiveLock(const CArchiveLock&) = delete;
    CArchiveLock& operator=(const CArchiveLock&) = delete;

    // Raises std::runtime_error when the lock file cannot be made.
    void Acquire(const std::string& optionsFolder);
    // Takes the lock only when no other process holds it; false otherwise (also when the file cannot be made).
    bool TryAcquire(const std::string& optionsFolder);
    // Takes the lock only when no other process holds it, false when one does; raises std::runtime_error when the
    // file cannot be made or locked.
    bool AcquireIfFree(const std::string& optionsFolder) { return Lock(optionsFolder, false); }
    void Release();
    bool IsHeld() const { return m_iDepth > 0; }
    static std::string LockFilePath(const std::string& optionsFolder);

private:
    bool Lock(const std::string& optionsFolder, bool wait);

    int m_iHandle = -1;
    int m_iDepth = 0;
};

// Releases a lock that was taken.
class CHeldLock {
public:
    explicit CHeldLock(CArchiveLock& lock) : m_Lock(lock) {}
    ~CHeldLock() { m_Lock.Release(); }
    CHeldLock(const CHeldLock&) = delete;
    CHeldLock& operator=(const CHeldLock&) = delete;

private:
    CArchiveLock& m_Lock;
};

} // namespace Velt::CaseKeeper

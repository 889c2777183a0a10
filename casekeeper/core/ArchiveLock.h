#pragma once
// The lock that keeps CaseKeeper processes sharing one archive from changing it at the same time: an advisory lock
// (flock) on the file "CaseKeeper.lock" of the archive's options folder, held while jobs run and while the archive
// session file is read or written. The system releases it when a process ends, also when it is killed. Scopes nest
// within one object; another process waits until the lock is free.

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
    void Release();
    bool IsHeld() const { return m_iDepth > 0; }

private:
    bool Lock(const std::string& optionsFolder, bool wait);

    int m_iHandle = -1;
    int m_iDepth = 0;
};

class CArchiveLockScope {
public:
    CArchiveLockScope(CArchiveLock& lock, const std::string& optionsFolder) : m_Lock(lock) {
        m_Lock.Acquire(optionsFolder);
    }
    ~CArchiveLockScope() { m_Lock.Release(); }
    CArchiveLockScope(const CArchiveLockScope&) = delete;
    CArchiveLockScope& operator=(const CArchiveLockScope&) = delete;

private:
    CArchiveLock& m_Lock;
};

} // namespace Velt::CaseKeeper

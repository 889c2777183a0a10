#pragma once
// One CaseKeeper per user: the running one holds a lock file and listens on a local socket beside it; a second start
// finds the lock taken, asks the running one through the socket to bring its window to the front, and ends.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace Velt::CaseKeeper {

class CSingleInstance {
public:
    // base: the lock file and socket paths without their extensions ("<runtime folder>/CaseKeeper-<uid>").
    explicit CSingleInstance(std::string base);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // The user's paths: in $XDG_RUNTIME_DIR, else the temporary folder.
    static std::string DefaultBase();

    // Takes the lock; false when another instance holds it. Without a lock file the program still runs (true).
    bool TakeLock();
    // While the lock is held: a call from a second start runs toFront on this thread's event loop.
    bool Listen(std::function<void()> toFront);
    void StopListening();
    // From a second start: asks the running instance to come to the front; false when none answered.
    bool CallRunning() const;

private:
    void Accept();

    std::string m_Base;
    int m_iLock = -1;
    int m_iSocket = -1;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::function<void()> m_ToFront;
};

// Brings the program's visible top-level window (the modal one first) to the front, restored when minimised.
void BringWindowToFront();

} // namespace Velt::CaseKeeper

#include "casekeeper/app/SingleInstance.h"

#include "platform/os/Paths.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Velt::CaseKeeper {

namespace {

constexpr char kToFront[] = "front\n";

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

CSingleInstance::CSingleInstance(std::string base) : m_Base(std::move(base)) {}

CSingleInstance::~CSingleInstance() {
    StopListening();
    if (m_iLock >= 0)
        ::close(m_iLock);
}

void CSingleInstance::StopListening() {
    m_pNotifier.reset();
    if (m_iSocket >= 0) {
        ::close(m_iSocket);
        m_iSocket = -1;
        ::unlink((m_Base + ".sock").c_str());
    }
}

std::string CSingleInstance::DefaultBase() {
    std::string folder = Platform::GetEnvironment("XDG_RUNTIME_DIR");
    if (folder.empty())
        folder = std::filesystem::temp_directory_path().string();
    return folder + "/CaseKeeper-" + std::to_string(::getuid());
}

bool CSingleInstance::TakeLock() {
    const std::string path = m_Base + ".lock";
    m_iLock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_iLock < 0)
        return true;
    if (::flock(m_iLock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_iLock);
        m_iLock = -1;
        return false;
    }
    return true;
}

bool CSingleInstance::Listen(std::function<void()> toFront) {
    sockaddr_un address{};
    const std::string path = m_Base + ".sock";
    if (!SocketAddress(path, address))
        return false;
    m_iSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_iSocket < 0)
        return false;
    // The lock is ours: a socket left by an instance that died is stale.
    ::unlink(path.c_str());
    if (::bind(m_iSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_iSocket, 4) != 0) {
        ::close(m_iSocket);
        m_iSocket = -1;
        return false;
    }
    ::chmod(path.c_str(), 0600);
    m_ToFront = std::move(toFront);
    m_pNotifier = std::make_unique<QSocketNotifier>(m_iSocket, QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(), [this] { Accept(); });
    return true;
}

void CSingleInstance::Accept() {
    const int client = ::accept4(m_iSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Only the user's own programs can reach the socket (mode 0600 in the user's folder); a caller that says
    // anything else is ignored.
    char buffer[sizeof kToFront] = {};
    const ssize_t got = ::recv(client, buffer, sizeof buffer - 1, 0);
    ::close(client);
    if (got == ssize_t(sizeof kToFront - 1) && std::strcmp(buffer, kToFront) == 0 && m_ToFront)
        m_ToFront();
}

bool CSingleInstance::CallRunning() const {
    sockaddr_un address{};
    if (!SocketAddress(m_Base + ".sock", address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool sent = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(socket, kToFront, sizeof kToFront - 1, MSG_NOSIGNAL) == ssize_t(sizeof kToFront - 1);
    ::close(socket);
    return sent;
}

void BringWindowToFront() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible() || candidate->isMinimized())
                window = candidate;
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace Velt::CaseKeeper

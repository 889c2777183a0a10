// The CaseKeeper program: one instance per user at a time; Qt starts on the display (offscreen without one, where
// the window cannot be answered and the program says so), then the start-up and the window.

#include "casekeeper/app/PatientsListApp.h"
#include "platform/os/Paths.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/QtUserPrompter.h"

#include <QApplication>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds a lock that only one CaseKeeper of this user can hold; false when another one runs.
bool TakeInstanceLock() {
    std::string folder = Velt::Platform::GetEnvironment("XDG_RUNTIME_DIR");
    if (folder.empty())
        folder = std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/CaseKeeper-" + std::to_string(::getuid()) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // without a lock file the program still runs
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true; // held until the process ends
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!TakeInstanceLock()) {
        std::cerr << "CaseKeeper is already running" << std::endl;
        return 0;
    }
    if (Velt::Platform::GetEnvironment("DISPLAY").empty() && Velt::Platform::GetEnvironment("WAYLAND_DISPLAY").empty())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Velt::Platform::CQtUserPrompter::Install();
    try {
        return Velt::CaseKeeper::CPatientsListApp(std::move(words)).Run();
    } catch (const Velt::Platform::CModalWithoutAnswererError&) {
        std::cerr << "CaseKeeper needs a display" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    }
    return 1;
}

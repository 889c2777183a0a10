#pragma once
// A virtual X server (Xvfb) of the test's own, on a display number it picks itself, so that windows are shown,
// mapped and placed by a real X server. It ends with the test process (the Qt application that connects to it is
// never destroyed before then).

#include "platform/ui/Wnd.h"

#include <string>
#include <sys/types.h>
#include <vector>

class QWidget;

namespace Velt::TestSupport {

class CXvfbServer {
public:
    // Starts Xvfb with one screen of the given size; Display() is empty and Error() says why when it did not start.
    CXvfbServer(int width, int height);
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& Display() const { return m_Display; }
    const std::string& Error() const { return m_Error; }

    // The Xvfb program on the search path; empty when it is not installed.
    static std::string FindProgram();

private:
    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_Error;
};

// Starts the process's one Xvfb (1280x1024) and the Qt application on it; empty when Qt runs there, otherwise why
// not (for a test to skip with). The application connects once and is never destroyed.
std::string StartQtOnXvfb();

// The owner of a dialog under a smoke test: a captioned window of 900 x 760 shown centred on the screen.
class CSmokeOwner {
public:
    CSmokeOwner();
    Velt::Platform::CWnd& Window() { return m_Window; }
    QWidget* Widget() const { return m_Window.Widget(); }

private:
    Velt::Platform::CWnd m_Window;
};

// For a dialog's answerer: waits until the window is on the screen and laid out, then lists what is wrong with its
// place against its owner and the texts that do not fit, and writes it as snapshots/<snapshot>.png.
std::vector<std::string> ShownWindowProblems(QWidget& shown, const QWidget* owner, const std::string& snapshot);

} // namespace Velt::TestSupport

#pragma once
// The one application object of the framework tests (offscreen), created on first use and kept for the process.

#include <QApplication>

namespace Velt::Framework::Testing {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "FrameworkTests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace Velt::Framework::Testing

#include "platform/ui/Application.h"

#include "platform/os/Console.h"
#include "platform/os/Threads.h"
#include "platform/ui/QtUserPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <exception>

namespace Velt::Platform {
namespace {

QPointer<QWidget> g_mainWindow;

} // namespace

void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        // Batch mode, or no display to connect to: Qt runs on the offscreen platform, where nothing waits for a
        // person.
        const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
        if (!std::getenv("QT_QPA_PLATFORM") && (IsBatchMode() || noDisplay))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "velt";
        static char* argv[] = {name, nullptr};
        WaitAtExitForQtBusThread();
        // Never destroyed: Qt's own globals go away at exit before a static application would.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    CQtUserPrompter::Install();
}

void WaitAtExitForQtBusThread() {
    // Exit handlers run in the reverse order of their adding: this one, added before Qt made its bus connection,
    // runs after Qt's handler that stops it.
    static const bool added =
        std::atexit([] { WaitForNoThreadNamed("QDBusConnection", std::chrono::seconds(2)); }) == 0;
    (void)added;
}

bool IsHeadless() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool IsGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& fn) {
    if (IsGuiThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void PostToGuiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void SetMainWindow(QWidget* window) {
    g_mainWindow = window;
}

QWidget* GetMainWindow() {
    return g_mainWindow.data();
}

QWidget* DefaultOwnerWindow() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (g_mainWindow && g_mainWindow->isVisible())
        return g_mainWindow.data();
    return nullptr;
}

bool ProcessEventsUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Events are run at least once before the time counts: a thread that was not scheduled for the whole time
    // (a busy machine) must still see what was already queued for it.
    while (!pred()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pred())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace Velt::Platform

// The application lives until the process ends, so the font configuration it loaded is never released; the leak
// checker of sanitizer builds is told that this is expected. (Read only by sanitizer builds.)
// Weak, so that a test program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

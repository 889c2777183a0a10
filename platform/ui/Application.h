#pragma once
// The Qt application of the window layer and the rules of the GUI thread. Widgets live on the GUI thread only:
// worker threads reach them through RunOnGuiThread (waits) or PostToGuiThread (returns at once).

#include <functional>
#include <stdexcept>
#include <string>

class QWidget;

namespace Velt::Platform {

// Creates the QApplication when there is none (tests and batch runs), and installs the window prompter for
// message boxes. In batch mode, or without a display, Qt starts on the offscreen platform (unless QT_QPA_PLATFORM
// says otherwise). Safe to call more than once.
void EnsureApplication();

// Qt's message bus connection (a display's desktop services) runs on a thread that Qt stops in its own exit
// handlers; the thread frees its data a moment after it was waited for. The leak check of a checked build runs
// after every other exit handler, and one that met the thread still ending would report that data. Called before
// the application is made (EnsureApplication does), this adds an exit handler that runs after Qt's and waits,
// briefly at most, until that thread is gone. Safe to call more than once.
void WaitAtExitForQtBusThread();

// True when no person can answer a window: the offscreen or minimal platform, or no application.
bool IsHeadless();

// True on the thread that runs the Qt application.
bool IsGuiThread();

// Runs fn on the GUI thread and waits for it; an exception it raises is raised again here.
void RunOnGuiThread(const std::function<void()>& fn);
// Queues fn for the GUI thread's event loop.
void PostToGuiThread(std::function<void()> fn);

// The application's main window: what a dialog, message box or chooser without a parent of its own belongs to. The
// main frame registers itself; null when there is none.
void SetMainWindow(QWidget* window);
QWidget* GetMainWindow();
// The window a new dialog without a parent belongs to, as the user sees it: the innermost modal window that is
// showing, else the main window when it is visible; null when neither is (the dialog then centres on the screen).
QWidget* DefaultOwnerWindow();

// Runs pending events for a while (tests and modal helpers); returns when pred is true or the time is up. Unless
// pred holds at once, the events already queued are run at least once, however short the time.
bool ProcessEventsUntil(const std::function<bool()>& pred, int timeoutMs);

} // namespace Velt::Platform

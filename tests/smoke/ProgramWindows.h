#pragma once
// The program's windows, reached as a person reaches them. The main program runs in the test process with its window
// shown; each entry of one table opens a window from the menu bar (and then from buttons of the windows it opened),
// and a script watches the top-level windows that appear, acts on each in turn (looks at it, presses a button,
// closes it from code) and reports windows nobody expected. The smoke test runs the table on a real X server, the
// text test offscreen.
//
// A new window or dialog joins by one line in ProgramWindows(): its name, whether a recording is open, the menu path
// and the buttons that lead to it, and the window it belongs to.

#include "app/QuorvelApp.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMainWindow;

namespace Velt::TestSupport {

enum class ERecording { None, Open };
// The window an entry's window is centred on: the main window, or the window whose button opened it.
enum class EOwner { MainWindow, OpeningWindow };
// A dialog the program lays out itself (its texts are checked), or one of Qt's own choosers and message boxes
// (shown only where a person could answer them: on a display).
enum class EWindowKind { Dialog, Standard };

struct SWindowEntry {
    const char* name;                 // snapshot and message name
    ERecording recording;             // the program's state when it is opened
    std::vector<std::string> menu;    // from the menu bar: {"Options", "Editing Settings"}
    std::vector<std::string> buttons; // then pressed, by their text, one in each window opened on the way
    EOwner owner;
    EWindowKind kind;
};

// Every window reachable from the menus, with a recording open and without.
const std::vector<SWindowEntry>& ProgramWindows();

// The languages the program's texts come in; each selects its texts before the windows are opened again. The
// program has one until its string tables arrive.
struct SLanguage {
    const char* name;
    std::function<void()> select;
};
const std::vector<SLanguage>& ProgramLanguages();

// Quorvel in the test process with its window shown: its own configuration folder, the plug-ins and module
// libraries of the build, and a recording of a day and an hour (long enough for the multiday analysis).
class CProgramUnderTest {
public:
    // Why the program cannot run here (what is not built); empty when it can.
    static std::string MissingPieces();
    explicit CProgramUnderTest(const std::filesystem::path& folder);
    ~CProgramUnderTest();

    Quorvel::CQuorvelApp& App() { return *m_pApp; }
    QMainWindow& MainWindow() const;
    // The menu item at the end of a path from the menu bar; null when there is none.
    QAction* MenuAction(const std::vector<std::string>& path) const;
    // Opens the recording through File > Open Record (the chooser answered with its path); the loading progress
    // window is watched like any other.
    void OpenRecording();
    // Opens that recording instead (with the session beside it, when there is one).
    void OpenRecording(const std::filesystem::path& recording);
    const std::filesystem::path& RecordingPath() const { return m_Recording; }
    // The pages of the main window's panes: each page's widget with its tab's title, in tab order.
    std::vector<std::pair<std::string, QWidget*>> Pages() const;
    // Brings the page's tab forward, as a click on the tab does, and lets the page settle.
    void ShowPage(QWidget& page) const;

private:
    std::filesystem::path m_Folder;
    std::filesystem::path m_Recording;
    std::unique_ptr<Quorvel::CQuorvelApp> m_pApp;
};

// One window the script expects: what it is (for messages) and what to do once it shows; the action runs from the
// event loop with the window and the window it should belong to, and must end with the window closed (or about to
// close by itself).
struct SExpectedWindow {
    std::string what;
    std::function<void(QWidget& window, QWidget& owner)> act;
    EOwner owner = EOwner::MainWindow;
};

// Triggers an action, then runs the event loop until each expected window came (in order), was acted on and went,
// or the time is up. Returns what went wrong: a window that did not come, one nobody expected (closed at once), one
// that stayed open.
std::vector<std::string> RunWindowScript(QWidget& mainWindow, const std::function<void()>& trigger,
                                         std::vector<SExpectedWindow> expected, int timeoutMs);

// Looks at a window while it shows: the window, the one it should belong to, and a name for its snapshot.
using LookAt = std::function<void(QWidget& window, QWidget& owner, const std::string& name)>;

// Runs Analysis > Run Multiday Detection on the open recording (answering Yes if it asks to reset annotations),
// looks at the progress window and presses its Stop button, then looks at the message that the analysis stopped.
struct SStoppedRun {
    std::vector<std::string> problems;
    double secondsToStop = -1; // from the press of Stop to the progress window's end; -1 when it did not end
};
// Without a display the message boxes are answered by an answerer the caller installs, and only the progress window
// shows.
SStoppedRun RunMultidayAndStop(CProgramUnderTest& program, const LookAt& look, bool messageBoxesShown,
                               int timeoutMs = 60000);

// Runs fn once for each page of a window with tabs (each page made current first; the suffix is "-1", "-2", ...),
// once with an empty suffix for a window without.
void ForEachPage(QWidget& window, const std::function<void(const std::string& suffix)>& fn);

// The script of a table entry: the menu item, a button pressed in each window on the way, then look at the last
// window (named after the entry) with its owner, and close every window from code.
std::vector<std::string> OpenEntry(CProgramUnderTest& program, const SWindowEntry& entry, const LookAt& look,
                                   int timeoutMs = 20000);

// As the user pressing the button with this text ('&' marks aside); false when the window has none.
bool PressButtonWithText(QWidget& window, const std::string& text);
// Closes a window from code as Cancel would (a dialog of the window layer ends with IDCANCEL).
void CloseFromCode(QWidget& window);

} // namespace Velt::TestSupport

#pragma once
// Window tests of the real Quorvel program as a person drives it: the built binary runs as a child process on an X
// server of the test's own (Xvfb) with a window manager (openbox), with a private configuration folder, and gets
// real mouse and keyboard events through the X server (XTest). The program's test probe (VELT_TEST_PROBE, see
// platform/ui/TestProbe.h) tells where its windows and widgets are and what it holds; each step can be written as a
// PNG of the whole screen; any Qt warning the program writes fails the test.
//
// Usage (a test group is one TEST_F: one program start, several steps):
//
//   class EditorGuiTest : public Velt::TestSupport::CGuiTest {};
//   TEST_F(EditorGuiTest, PointMenuAddsABeat) {
//       const auto recording = MakeRecording("short.ecg", 10 * 60);   // ten minutes, 3 leads, 200 Hz
//       (or MakeAnalysedRecording("day.ecg"): a day analysed by a batch run, its session beside it)
//       StartProgram({"--input", recording.string()});                 // waits for the main window
//       ChooseMenu({"View", "Strip Editor"});                          // clicks through the menu bar
//       const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
//       RightClick(view.rect.Centre());                                // press, then release
//       const SWindow menu = WaitForPopup();
//       Click(*menu.Item("Add Beat"));
//       Snapshot("beat-added");                                        // snapshots/gui-<test>-01-beat-added.png
//       WaitFor("a beat more", [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_NORMAL") > before; });
//       Key("ctrl+s");  Type("23:55:50");  Wheel(view.rect.Centre(), -3);  Drag(from, to);  ClickTab("Trends");
//       ChooseFile(folder / "report.pdf");  PressButton("Report Options", "OK");
//       EXPECT_EQ(QuitProgram(), 0);                                   // File > Exit and the exit code
//   }
//
// Tests are skipped, saying why, when Xvfb, openbox or the program is missing. Each TEST_F runs in a process of its
// own under CTest, with its own X server; TearDown ends the program and fails the test on Qt warnings.

#include "tests/support/ProgramRun.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velt::TestSupport {

struct SPoint {
    int x = 0;
    int y = 0;
};

struct SRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SPoint Centre() const { return {x + w / 2, y + h / 2}; }
    // A point at fractions of the width and height (0 left/top, 1 right/bottom, kept inside).
    SPoint At(double fx, double fy) const;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(SPoint p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// An entry of a menu, menu bar, tab bar, combo box or item view.
struct SItem {
    std::string text;
    SRect rect;
    bool enabled = true;
    bool checked = false;
    bool selected = false;
    bool submenu = false;
    int row = -1;
    int column = -1;
    // An item view's cell narrower than its text needs (cut or ending in an ellipsis); a tab elided or partly
    // hidden by its bar's edge or scroll buttons.
    bool cut = false;
};

// A widget as the probe saw it: Qt class, object name, the window layer's class (cwnd, without namespaces
// compared by its end) and control id, its text, global rectangle and state.
struct SWidget {
    std::string cls;
    std::string name;
    std::string cwnd;
    std::string text;
    std::string tip;
    int id = 0;
    SRect rect;
    bool enabled = true;
    bool focus = false;
    bool checkable = false;
    bool checked = false;
    std::vector<SItem> items;
    // What the window layer tells of it (ProbeState), and "value" of a slider or scroll bar.
    std::map<std::string, std::string> state;
    // The item whose text (without '&' marks and the shortcut after a tab) is text; null when none.
    const SItem* Item(std::string_view text) const;
    std::string State(const std::string& name) const;
};

// What to look for; empty fields match anything. SFind::Wnd("CEditableECGView"), SFind::Text("OK").In("Report").
struct SFind {
    std::string cls;    // Qt class, exactly: "QPushButton"
    std::string name;   // object name, exactly
    std::string cwnd;   // end of the window layer's class: "CEditableECGView"
    std::string text;   // text without '&' marks (and without a shortcut after a tab)
    int id = -1;        // control id
    std::string window; // part of the top-level window's title

    static SFind Class(std::string qtClass);
    static SFind Name(std::string objectName);
    static SFind Wnd(std::string layerClass);
    static SFind Text(std::string text);
    static SFind Id(int controlId);
    SFind& WithText(std::string wanted);
    SFind& WithId(int controlId);
    SFind& In(std::string windowTitle);
};

struct SWindow : SWidget {
    std::string title;
    std::string kind; // "window", "dialog", "popup", "tool", "tooltip"
    SRect frame;      // with the window manager's frame
    bool active = false;
    bool modal = false;
    bool activePopup = false;     // the popup that takes the input
    std::vector<SWidget> widgets; // every visible widget inside, depth first
    const SWidget* Find(const SFind& what) const;
};

struct SProbe {
    int request = 0;
    // What the window layer tells of it (ProbeState), and "value" of a slider or scroll bar.
    std::map<std::string, std::string> state;
    std::vector<SWindow> windows; // the program's visible top-level windows
    // The first window whose title contains the text; null when none.
    const SWindow* Window(std::string_view title) const;
    // The popup menu opened last (the top-most); null when none shows.
    const SWindow* Popup() const;
    // The first widget in any window (or in the window the query names).
    const SWidget* Find(const SFind& what) const;
    std::vector<const SWidget*> FindAll(const SFind& what) const;
    // A value of the program's state ("recording", "modified", "annotations.AT_BEAT_NORMAL", "modes.AM_NOISE");
    // empty when absent.
    std::string State(const std::string& name) const;
    // A numeric state value, 0 when absent.
    long Count(const std::string& name) const;
    // Whether a worker of the program runs (a recording being opened, an analysis, an export or an undo behind its
    // progress window, which may not show yet): the counts are left out meanwhile, and read as 0, and a click
    // outside the progress window is lost. A wait for the end of such work holds this false.
    bool Busy() const;
};

// A top-level window as the X server and the window manager have it.
struct SXWindow {
    unsigned long id = 0;
    std::string title;
    std::string instance; // WM_CLASS: instance and class names
    std::string className;
    SRect rect;   // the client area on the screen
    long pid = 0; // the process that shows it (_NET_WM_PID), 0 when it does not say
};

class CXSession;

class CGuiTest : public ::testing::Test {
protected:
    CGuiTest();
    // A screen of another size than the 1280 x 1024 of every other test.
    CGuiTest(int screenWidth, int screenHeight);
    ~CGuiTest() override;
    void SetUp() override;
    void TearDown() override;

    // ---- the program ----
    // A recording of that length made in the test's folder (ISHNE, 3 leads at 200 Hz, seed 1 of the synthetic
    // generator: normal beats with a few events); its path.
    std::filesystem::path MakeRecording(const std::string& name, int seconds);
    // A day and ten minutes of one lead at 128 Hz (the long analysis needs more than a day), analysed by a batch
    // run of the program (--analyzeBeatLong --saveSession, with a configuration of its own, so that ConfigHome stays
    // fresh) with extra arguments; its path. The run's failure fails the test.
    std::filesystem::path MakeAnalysedRecording(const std::string& name,
                                                const std::vector<std::string>& extraArguments = {});
    // Runs the program in batch on the recording (--hide --input recording, then the arguments) with a configuration
    // of its own, so that ConfigHome stays fresh; the run's failure fails the test.
    void AnalyseInBatch(const std::filesystem::path& recording, const std::vector<std::string>& arguments);
    // Starts Quorvel with these arguments (the module and plug-in folders are the build's, the configuration folder
    // is ConfigHome()) and waits until its main window shows and the probe answers.
    void StartProgram(const std::vector<std::string>& arguments = {});
    // Starts another program of the build (CaseKeeper) in the same way and waits until a window whose title contains
    // mainWindowTitle shows and the probe answers.
    void StartOtherProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& mainWindowTitle);
    // The program hands the user over to another program of the build and closes, as CaseKeeper does when it opens a
    // recording in Quorvel and Quorvel when it returns to CaseKeeper. Waits until the program has ended by itself
    // and a window of the other one (program: its file name, the window's X class) shows; from then on the other is
    // the program of the test (the probe, WaitForExit, the Qt warnings at the end), as it inherited the probe and
    // the standard error. The exit code of the program that ended; -1, failing the test, when it did not end or no
    // window came within the time.
    int WaitForHandover(const std::string& program, int timeoutMs = 120000);
    // Ends the program at once (SIGKILL), as a crash or a kill does.
    void KillProgram();
    // Starts Quorvel on the recording (--input) and waits until it is open; the probe that found it open.
    SProbe StartProgramOn(const std::filesystem::path& recording);
    // Closes the main window as a person does (File > Exit) and waits for the program's exit code; -1 when it did
    // not end in time (it is then killed).
    int QuitProgram(int timeoutMs = 30000);
    // File > Save Session, waiting until the program holds nothing unsaved; then, with no Qt warning written,
    // File > Exit with exit code 0 (each checked).
    void SaveSessionAndQuit();
    // Waits for the program to end by itself; its exit code, -1 when it did not end in time.
    int WaitForExit(int timeoutMs = 30000);
    bool ProgramRunning();
    // The running program's process id (to send it a signal); -1 when none runs.
    int ProgramPid() const;
    // The program's standard error so far and the Qt warnings in it (each a line).
    std::string ProgramErrorOutput() const;
    std::vector<std::string> QtWarnings() const;
    // XDG_CONFIG_HOME of the program (empty at the start of a test); the program's own folder below it.
    std::filesystem::path ConfigHome() const { return m_Folder / "config"; }
    std::filesystem::path ConfigFolder() const;
    // The test's own folder (removed afterwards).
    const std::filesystem::path& Folder() const { return m_Folder; }

    // ---- what it shows and holds ----
    SProbe Probe();
    // Probes until pred holds; fails the test (and returns the last probe) when it does not within the time.
    SProbe WaitFor(const std::string& what, const std::function<bool(const SProbe&)>& pred, int timeoutMs = 10000);
    // Waits for what find finds, then until it stands still (the same place in two probes in a row).
    SProbe WaitForSettled(const std::string& what, const std::function<const SWidget*(const SProbe&)>& find,
                          int timeoutMs = 10000);
    // These wait until the widget, window or menu has settled where it shows, so that a click finds it there.
    SWidget WaitForWidget(const SFind& what, int timeoutMs = 10000);
    SWindow WaitForWindow(const std::string& title, int timeoutMs = 10000);
    // The popup menu that opened last.
    SWindow WaitForPopup(int timeoutMs = 10000);
    // Waits until no popup menu shows.
    void WaitForNoPopup(int timeoutMs = 10000);
    // The top-level windows the window manager manages.
    std::vector<SXWindow> XWindows() const;
    // The whole screen as a PNG: snapshots/gui-<test>-<NN>-<step>.png; its path.
    std::filesystem::path Snapshot(const std::string& step);
    // The colour (0xRRGGBB) of a screen pixel.
    unsigned Pixel(SPoint p) const;

    // ---- input, through the X server ----
    void MoveTo(SPoint p);
    void Click(SPoint p, int button = 1);
    // A widget is clicked in its middle; a check box or radio button on its box, as its text may end short of the
    // middle.
    void Click(const SWidget& widget);
    void Click(const SItem& item) { Click(item.rect.Centre()); }
    // A click with modifier keys held down: "shift", "ctrl", "ctrl+shift".
    void ClickWith(const std::string& modifiers, SPoint p, int button = 1);
    void DoubleClick(SPoint p);
    // A click with the Control key held down, as a person adds an item to those already chosen.
    void ControlClick(SPoint p);
    // Press and release apart: on X11 a context menu opens on the press.
    void Press(SPoint p, int button = 1);
    void Release(SPoint p, int button = 1);
    void RightClick(SPoint p);
    // Press at from, move there in steps, release.
    void Drag(SPoint from, SPoint to, int button = 1, int steps = 12);
    // Wheel notches at p: positive away from the user (up), negative towards.
    void Wheel(SPoint p, int notches);
    // A key with modifiers: "ctrl+s", "shift+Right", "Home", "Page_Down", "F5", "Escape", "ctrl+shift+z".
    void Key(const std::string& combination);
    // Types the text as key presses (letters, digits, punctuation, spaces; "\n" is Return).
    void Type(const std::string& text);
    // Opens a menu of the bar and chooses along the path by clicks: {"File", "Open Record"}.
    void ChooseMenu(const std::vector<std::string>& path);
    // Answers the file chooser that shows (or comes within the time): types the path into its name box, then
    // Return. With a step name the chooser is first written as a snapshot.
    void ChooseFile(const std::filesystem::path& path, const std::string& step = {}, int timeoutMs = 10000);
    // Brings the tab with this text forward by a click, scrolling its tab bar when the tab lies beyond the bar's
    // edge; false when no tab bar has it.
    bool ClickTab(const std::string& text);
    // Clicks the button with this text in the window whose title contains the given text.
    void PressButton(const std::string& windowTitle, const std::string& text, int timeoutMs = 10000);
    // ClickTab, failing the test when no tab bar has the tab.
    void ShowTab(const std::string& text);

private:
    void Launch(const std::string& program, const std::vector<std::string>& arguments);
    void SendKey(unsigned long keysym, bool press);
    void Settle() const;
    std::string TestName() const;

    std::string m_Skip;
    int m_iScreenWidth = 1280;
    int m_iScreenHeight = 1024;
    std::filesystem::path m_Folder;
    std::unique_ptr<CXvfbServer> m_pServer;
    std::unique_ptr<CChildProgram> m_pWindowManager;
    std::unique_ptr<CXSession> m_pX;
    std::unique_ptr<CChildProgram> m_pProgram;
    std::filesystem::path m_ProbeFile;
    int m_iRequest = 0;
    int m_iSnapshot = 0;
    int m_iRun = 0;
    // Two clicks close in time and place would become a double click.
    std::chrono::steady_clock::time_point m_LastClick;
    SPoint m_LastClickPoint;
};

// The titles of the main window's tabs (the pages of its panes), in the order of their bars and tabs.
std::vector<std::string> PageTitles(const SProbe& probe);
// Whether the page's tab is the one in front of its bar.
bool InFront(const SProbe& probe, const std::string& page);
// A text as a part of a file name (a snapshot's step): every character but a letter or digit becomes '-'.
std::string FileName(std::string text);

} // namespace Velt::TestSupport

// The main window as a person meets it: a recording opened through File > Open Record and the chooser, menus that
// open by clicks and close with Escape, File > Exit that ends the program, the panels' layout and the toolbars kept
// over a restart, and the shortcut keys named as the keyboard names them.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace Velt::TestSupport;

namespace {

class MainWindowGuiTest : public CGuiTest {};

// A recording opened again through File > Open Record, its session beside it: while the open runs the program
// names no recording (its annotations are still coming in, on another thread); once it names it, it holds every
// annotation it held when it was started on it, the HRV measures and noise regions among them.
TEST_F(MainWindowGuiTest, ARecordingOpenedAgainHoldsWhatItHeldAtTheStart) {
    SSyntheticHolterOptions options;
    options.durationSeconds = 8 * 3600;
    const std::filesystem::path recording = Folder() / "analysed.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    std::filesystem::create_directories(Folder() / "batch");
    const SProgramRun batch =
        RunProgram(std::filesystem::path(std::getenv("VELT_BIN_DIR")) / "Quorvel",
                   {"--hide", "--input", recording.string(), "--analyzeBeat", "--analyzeRhythm", "--saveSession"},
                   Folder() / "batch", Folder() / "batch");
    ASSERT_EQ(batch.exitCode, 1) << batch.out << batch.err;
    const SProbe started = StartProgramOn(recording);
    ASSERT_EQ(started.Count("custom.RMSSD"), 1);
    ASSERT_GT(started.Count("modes.AM_NOISE"), 0);

    ChooseMenu({"File", "Open Record"});
    ChooseFile(recording);
    // Every probe that names the recording must find all of it in.
    std::vector<std::string> partial;
    const auto differences = [&](const SProbe& p) {
        std::string text;
        for (const auto& [name, value] : started.state)
            if (name.rfind("annotations.", 0) == 0 || name.rfind("modes.", 0) == 0 || name.rfind("custom.", 0) == 0)
                if (p.State(name) != value)
                    text += " " + name + "=" + p.State(name) + " (" + value + ")";
        return text;
    };
    const SProbe reopened = WaitFor(
        "the recording open again",
        [&](const SProbe& p) {
            if (p.State("recording") != recording.string())
                return false;
            if (const std::string text = differences(p); !text.empty()) {
                partial.push_back(text);
                return false;
            }
            return !p.Window("Loading");
        },
        60000);
    Snapshot("opened-again");
    EXPECT_EQ(differences(reopened), "");
    EXPECT_TRUE(partial.empty()) << partial.size()
                                 << " probes named the recording while it was still coming in:" << partial.front();
    // The file chooser and the progress window have gone and the main window has the input again before it is quit
    // through its menu (a click on the menu bar while the focus is still moving can be lost).
    WaitFor(
        "the main window alone and active",
        [](const SProbe& p) { return p.windows.size() == 1 && p.windows.front().active; }, 60000);
    EXPECT_EQ(QuitProgram(), 0);
    EXPECT_TRUE(QtWarnings().empty()) << ProgramErrorOutput();
}

TEST_F(MainWindowGuiTest, OpensARecordingThroughTheMenuAndEndsThroughFileExit) {
    const auto recording = MakeRecording("short.ecg", 10 * 60);
    StartProgram();
    Snapshot("started");
    EXPECT_EQ(Probe().State("recording"), "");

    ChooseMenu({"File", "Open Record"});
    ChooseFile(recording, "chooser");
    // The window's title names the recording once it is open.
    const SProbe opened = WaitFor(
        "the recording to open",
        [&](const SProbe& p) {
            return p.State("recording") == recording.string() && p.Window("Qenda - " + recording.string());
        },
        60000);
    const SWindow* main = opened.Window("Qenda");
    ASSERT_NE(main, nullptr);
    // The window manager shows the window with the program's title.
    bool managed = false;
    for (const SXWindow& w : XWindows())
        managed = managed || w.title == main->title;
    EXPECT_TRUE(managed) << "the window manager does not list \"" << main->title << '"';
    Snapshot("opened");

    // A menu opens on a click and closes with Escape, leaving the recording as it was.
    const SWidget bar = WaitForWidget(SFind::Class("QMenuBar"));
    ASSERT_NE(bar.Item("Edit"), nullptr);
    Click(*bar.Item("Edit"));
    const SWindow edit = WaitForPopup();
    EXPECT_NE(edit.Item("Undo"), nullptr) << "the Edit menu has no Undo";
    Snapshot("edit-menu");
    Key("Escape");
    WaitForNoPopup();
    EXPECT_EQ(Probe().State("modified"), "0");

    EXPECT_EQ(QuitProgram(), 0);
}

// The title follows what the window shows: once the recording shown is closed for the next one it names it no more,
// also while the next one is being read and when that one cannot be opened.
TEST_F(MainWindowGuiTest, TheTitleNamesNoRecordingOnceTheShownOneIsClosed) {
    const auto first = MakeRecording("first.ecg", 10 * 60);
    StartProgramOn(first);
    WaitForWindow("Qenda - " + first.string());
    const auto broken = Folder() / "broken.ecg";
    std::ofstream(broken) << std::string(4096, 'x');

    ChooseMenu({"File", "Open Record"});
    ChooseFile(broken);
    const auto titles = [](const SProbe& p) {
        std::string text;
        for (const SWindow& w : p.windows)
            text += " [" + w.title + "]";
        return text;
    };
    // The error's message box (the chooser, also modal, may still be closing).
    const SProbe failed = WaitFor("the open's error", [](const SProbe& p) {
        return std::any_of(p.windows.begin(), p.windows.end(),
                           [](const SWindow& w) { return w.modal && w.title == "Qenda"; });
    });
    Snapshot("open-failed");
    for (const SWindow& w : failed.windows)
        EXPECT_TRUE(w.title.find(first.filename().string()) == std::string::npos)
            << "a window still names the closed recording:" << titles(failed);
    PressButton("Qenda", "OK");
    const SProbe none =
        WaitFor("no recording", [](const SProbe& p) { return p.windows.size() == 1 && p.State("recording").empty(); });
    Snapshot("no-recording");
    EXPECT_EQ(none.windows.front().title, "Qenda") << titles(none);
    EXPECT_EQ(QuitProgram(), 0);
}

// The main toolbar lies flat along the top whenever the side pane does not stand beside the pages.
bool ToolbarFlatAtTheTop(const SProbe& probe) {
    const SWidget* bar = probe.Find(SFind::Name("Toolbar"));
    const SWidget* menu = probe.Find(SFind::Class("QMenuBar"));
    return bar && menu && bar->rect.w > bar->rect.h && bar->rect.y <= menu->rect.y + menu->rect.h + 2;
}

// Where the side pane lies: at the bottom it is wider than high and starts below the middle of the screen.
bool PaneAtTheBottom(const SProbe& probe) {
    const SWidget* pane = probe.Find(SFind::Name("FloatingView"));
    return pane && pane->rect.w > pane->rect.h && pane->rect.y > 400;
}
bool PaneAtTheLeft(const SProbe& probe) {
    const SWidget* pane = probe.Find(SFind::Name("FloatingView"));
    return pane && pane->rect.h > pane->rect.w && pane->rect.x < 20;
}

// Display > Switch Panels takes the side pane from the left to the bottom and Restore Panels back to the left, the
// toolbar flat at the top again; the ECG toolbar writes its remembered choices at the exit, and a restart shows the
// layout as it was left.
TEST_F(MainWindowGuiTest, PanelsAndToolbarsAreKeptOverARestart) {
    const auto recording = MakeRecording("short.ecg", 10 * 60);
    StartProgramOn(recording);
    EXPECT_TRUE(ToolbarFlatAtTheTop(WaitFor("the side pane at the left", PaneAtTheLeft)));
    ChooseMenu({"Display", "Switch Panels"});
    WaitFor("the side pane at the bottom", PaneAtTheBottom);
    Snapshot("inverted");
    ChooseMenu({"Display", "Restore Panels"});
    const SProbe restored = WaitFor("the side pane at the left", PaneAtTheLeft);
    Snapshot("restored");
    EXPECT_TRUE(ToolbarFlatAtTheTop(restored)) << "the main toolbar stands elsewhere after Restore Panels";

    ChooseMenu({"Display", "Switch Panels"});
    WaitFor("the side pane at the bottom", PaneAtTheBottom);
    EXPECT_EQ(QuitProgram(), 0);
    EXPECT_TRUE(std::filesystem::exists(ConfigFolder() / "MainFrame.txt"));
    EXPECT_TRUE(std::filesystem::exists(ConfigFolder() / "Toolbar.txt")) << "the ECG toolbar's state was not written";

    StartProgramOn(recording);
    WaitFor("the layout as it was left", PaneAtTheBottom);
    Snapshot("restarted");
    EXPECT_EQ(QuitProgram(), 0);
}

// The shortcut keys page names the navigation and editing keys: Right, Page Down, Insert, Shift+Right, never a
// code such as "#39".
TEST_F(MainWindowGuiTest, ShortcutKeysPageNamesEveryKey) {
    const auto recording = MakeRecording("short.ecg", 10 * 60);
    StartProgramOn(recording);
    ChooseMenu({"Options", "ShortCut Keys"});
    const SWindow page = WaitForWindow("ShortCut Keys");
    const SWidget* groups = page.Find(SFind::Id(539));
    ASSERT_NE(groups, nullptr);
    const SItem* editor = groups->Item("Strip Editor");
    ASSERT_NE(editor, nullptr) << "no Strip Editor group";
    Click(*editor);
    const SProbe shown = WaitFor("the editor's keys", [](const SProbe& p) {
        const SWidget* keys = p.Find(SFind::Id(535).In("ShortCut Keys"));
        return keys && keys->State("rows") != "0" && !keys->State("rows").empty();
    });
    Snapshot("editor-keys");
    std::set<std::string> names;
    for (const auto& [key, value] : shown.Find(SFind::Id(535).In("ShortCut Keys"))->state)
        if (key.rfind("cell.", 0) == 0 && key.size() > 2 && key.substr(key.size() - 2) == ".0")
            names.insert(value);
    for (const char* name : {"Right", "Left", "Shift+Right", "Page Down", "Shift+Page Down", "Insert", "Delete",
                             "Ctrl+Insert", "Home", "End", "Tab", "Space"})
        EXPECT_TRUE(names.count(name)) << name;
    for (const std::string& name : names)
        EXPECT_EQ(name.find('#'), std::string::npos) << name;
    PressButton("ShortCut Keys", "Cancel");
}

// A settings file of the program's own that cannot be read is not overwritten at the start; its options dialog says
// so, naming the file and the reason, before it shows the defaults, and a Cancel leaves the file as it was.
TEST_F(MainWindowGuiTest, AnOptionsFileThatCannotBeReadIsNamedByItsDialogAndKept) {
    const std::string notIni = "this line is no key and value\n";
    const std::filesystem::path file = ConfigFolder() / "RhythmClassifierOptions.ini";
    std::filesystem::create_directories(ConfigFolder());
    // A folder of this version: one without its version file is purged of all but the user's choices.
    std::ofstream(ConfigFolder() / "Ver.txt", std::ios::binary) << "Qenda v3.2.0";
    std::ofstream(file, std::ios::binary) << notIni;
    StartProgram();
    ChooseMenu({"Options", "Rhythm Analysis"});
    const SProbe warned = WaitFor("the message about the file", [&](const SProbe& p) {
        for (const SWindow& w : p.windows)
            for (const SWidget& widget : w.widgets)
                if (widget.text.find(file.string()) != std::string::npos)
                    return true;
        return false;
    });
    Snapshot("unusable-file");
    bool named = false;
    for (const SWindow& w : warned.windows)
        for (const SWidget& widget : w.widgets)
            named = named || widget.text.find("cannot be used: it cannot be read as INI settings") != std::string::npos;
    EXPECT_TRUE(named) << "the message does not say why";
    Key("Return");
    // The sheet, which has no caption of its own, is titled with the program's name as its messages are.
    const SProbe shown = WaitFor("the sheet with the defaults",
                                 [](const SProbe& p) { return p.Find(SFind::Text("Reset to defaults")) != nullptr; });
    Snapshot("defaults-shown");
    const SWindow* sheet = nullptr;
    for (const SWindow& w : shown.windows)
        if (w.Find(SFind::Text("Reset to defaults")))
            sheet = &w;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Qenda");
    Key("Escape");
    WaitFor("the sheet closed", [](const SProbe& p) { return !p.Find(SFind::Text("Reset to defaults")); });
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notIni);
    EXPECT_EQ(QuitProgram(), 0);
}

// The About box lists the loaded plug-ins in a box of its own; every scroll bar it shows there is the box's, and a
// click on its arrow moves the list.
TEST_F(MainWindowGuiTest, EveryScrollBarOfTheAboutBoxPlugInListMovesTheList) {
    StartProgram();
    ChooseMenu({"Help", "About..."});
    const SWindow about = WaitForWindow("About");
    Snapshot("about");
    const SWidget* list = nullptr;
    for (const SWidget& w : about.widgets)
        if (w.cls == "QPlainTextEdit" && w.text.find("IshneReader") != std::string::npos)
            list = &w;
    ASSERT_NE(list, nullptr) << "the About box names no plug-in";
    // The list starts with its heading on the first line, not under blank lines.
    EXPECT_EQ(list->text.rfind("Plugins:", 0), 0u) << list->text;
    std::vector<SWidget> bars;
    for (const SWidget& w : about.widgets)
        if (w.cls == "QScrollBar" && list->rect.Contains(w.rect.Centre()))
            bars.push_back(w);
    ASSERT_FALSE(bars.empty()) << "the list of plug-ins, wider than its box, shows no scroll bar";
    for (const SWidget& bar : bars) {
        SCOPED_TRACE(bar.rect.w > bar.rect.h ? "horizontal" : "vertical");
        const std::string before = bar.State("value");
        // The arrow at the bar's far end (right or bottom).
        Click(bar.rect.w > bar.rect.h ? bar.rect.At(0.99, 0.5) : bar.rect.At(0.5, 0.99));
        WaitFor("the list moved by the bar", [&](const SProbe& p) {
            for (const SWidget* w : p.FindAll(SFind::Class("QScrollBar").In("About")))
                if (w->rect.x == bar.rect.x && w->rect.y == bar.rect.y && w->State("value") != before)
                    return true;
            return false;
        });
    }
    Snapshot("scrolled");
    PressButton("About", "OK");
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace

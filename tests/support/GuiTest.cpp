/*
 * Drives a window program as a user would: SetUp starts an Xvfb server, an XTEST connection to it
 * and openbox, in that order, and Launch runs the program on that display. Probe asks the program
 * for its state and windows through a numbered request file and parses the JSON answer. WaitFor
 * repeats probes until a condition holds, and WaitForSettled also waits until the wanted widget
 * stops moving, so that the clicks and keys sent next land where the probe said. One program at a
 * time is held in m_pProgram, and TearDown checks its Qt warnings before everything is taken down.
 */
#include "tests/support/GuiTest.h"

#include "platform/ui/Snapshot.h"
#include "tests/support/SyntheticHolter.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace Velt::TestSupport {

namespace {

// Longer than the double-click interval of Qt (400 ms).
constexpr auto kDoubleClickGap = 450ms;
// Qt writes every message it logs with this prefix, so that its warnings can be told from the program's output.
constexpr const char* kQtMessagePattern = "[Qt %{type}] %{if-category}%{category}: %{endif}%{message}";

void Pause(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

// The text without '&' marks ("&&" stays one '&') and without the shortcut after a tab.
std::string Plain(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t')
            break;
        // The character after a mark is copied unseen, which is what keeps one '&' of a pair:
        // "Save && &Exit\tCtrl+Q" becomes "Save & Exit". A single '&' at the very end has nothing
        // after it and is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The lengths are compared first because the sizes are unsigned: a shorter text would make the
    // difference wrap and substr throw. An empty end matches any text.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

SRect RectOf(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    // Anything but an array of four elements gives a default rectangle, so an absent "rect" is no
    // error here.
    return a.size() == 4 ? SRect{a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()} : SRect{};
}

std::string Text(const QJsonObject& o, const char* key) {
    // A missing key and a value that is not a string both read as the empty string.
    return o.value(key).toString().toStdString();
}

// Fills what windows and widgets have in common; Probe uses it for both and then adds the fields
// that belong to windows. An absent "enabled" counts as true and an absent flag as false. An
// absent "id" reads as 0, so a search for id 0 also matches widgets for which none was written.
void ReadWidget(const QJsonObject& o, SWidget& w) {
    w.cls = Text(o, "class");
    w.name = Text(o, "name");
    w.cwnd = Text(o, "cwnd");
    w.text = Text(o, "text");
    w.tip = Text(o, "tip");
    w.id = o.value("id").toInt();
    w.rect = RectOf(o.value("rect"));
    w.enabled = o.value("enabled").toBool(true);
    w.focus = o.value("focus").toBool();
    w.checkable = o.value("checkable").toBool();
    w.checked = o.value("checked").toBool();
    for (const QJsonValue& v : o.value("items").toArray()) {
        const QJsonObject i = v.toObject();
        // Row and column stay -1 for an item that was written without a cell.
        w.items.push_back(SItem{Text(i, "text"), RectOf(i.value("rect")), i.value("enabled").toBool(true),
                                i.value("checked").toBool(), i.value("selected").toBool(), i.value("submenu").toBool(),
                                i.value("row").toInt(-1), i.value("column").toInt(-1), i.value("cut").toBool()});
    }
    // State values are expected as JSON strings; a number or flag written there would read as
    // empty. The "value" entry added below replaces one of the same name.
    const QJsonObject state = o.value("state").toObject();
    for (auto it = state.begin(); it != state.end(); ++it)
        w.state[it.key().toStdString()] = it.value().toString().toStdString();
    // A slider's or scroll bar's position.
    if (o.contains("value"))
        w.state["value"] = std::to_string(o.value("value").toInt());
}

bool Matches(const SWidget& w, const SFind& what) {
    // A criterion left empty, or a negative id, accepts everything, so a blank SFind matches the
    // first thing it is tried on. The window class is compared by its ending, the others as a
    // whole. The window title in the search is left to the callers, which go through the windows.
    return (what.cls.empty() || w.cls == what.cls) && (what.name.empty() || w.name == what.name) &&
           (what.cwnd.empty() || EndsWith(w.cwnd, what.cwnd)) && (what.text.empty() || Plain(w.text) == what.text) &&
           (what.id < 0 || w.id == what.id);
}

// Lists just the criteria that are set, each with a space before it, so that WaitForWidget can
// append the result straight to the word "widget".
std::string Describe(const SFind& what) {
    std::ostringstream out;
    if (!what.cls.empty())
        out << " class " << what.cls;
    if (!what.name.empty())
        out << " name " << what.name;
    if (!what.cwnd.empty())
        out << " window class " << what.cwnd;
    if (!what.text.empty())
        out << " text \"" << what.text << '"';
    if (what.id >= 0)
        out << " id " << what.id;
    if (!what.window.empty())
        out << " in \"" << what.window << '"';
    return out.str();
}

// The windows of a probe, one a line, for failure messages.
std::string Summary(const SProbe& probe) {
    std::ostringstream out;
    out << "  state:";
    for (const auto& [name, value] : probe.state)
        out << ' ' << name << '=' << value;
    out << '\n';
    for (const SWindow& w : probe.windows) {
        out << "  " << w.kind << " \"" << w.title << "\" " << w.cls << " at " << w.rect.x << ',' << w.rect.y << ' '
            << w.rect.w << 'x' << w.rect.h << (w.modal ? " modal" : "") << (w.active ? " active" : "");
        for (const SItem& item : w.items)
            out << " [" << item.text << ']';
        out << '\n';
    }
    return out.str();
}

// X keysym names for the names people write.
std::string KeysymName(std::string name) {
    static const std::map<std::string, std::string> aliases{
        {"pagedown", "Next"},       {"page_down", "Next"}, {"pgdn", "Next"},    {"pageup", "Prior"},
        {"page_up", "Prior"},       {"pgup", "Prior"},     {"enter", "Return"}, {"return", "Return"},
        {"esc", "Escape"},          {"escape", "Escape"},  {"del", "Delete"},   {"delete", "Delete"},
        {"ins", "Insert"},          {"insert", "Insert"},  {"space", "space"},  {"tab", "Tab"},
        {"backspace", "BackSpace"}, {"home", "Home"},      {"end", "End"},      {"left", "Left"},
        {"right", "Right"},         {"up", "Up"},          {"down", "Down"},    {"plus", "plus"},
        {"minus", "minus"}};
    // The table is searched in lower case, but a name not in it is returned as it was written,
    // because keysym names are case-sensitive: "PgDn" becomes "Next", while "F5" and "a" pass
    // through.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const auto it = aliases.find(lower); it != aliases.end())
        return it->second;
    return name;
}

} // namespace

SPoint SRect::At(double fx, double fy) const {
    // The fraction 1.0 must still fall inside: with x = 10 and w = 100 it gives 100, is clamped to
    // 99 and lands on 109, the last column. The inner max keeps the clamp's bounds in order for an
    // empty rectangle, which gives its own corner.
    const int px = x + std::clamp(static_cast<int>(fx * w), 0, std::max(0, w - 1));
    const int py = y + std::clamp(static_cast<int>(fy * h), 0, std::max(0, h - 1));
    return {px, py};
}

// The static makers each start a search with one criterion; WithText, WithId and In narrow it
// further.
SFind SFind::Class(std::string qtClass) {
    SFind f;
    f.cls = std::move(qtClass);
    return f;
}
SFind SFind::Name(std::string objectName) {
    SFind f;
    f.name = std::move(objectName);
    return f;
}
SFind SFind::Wnd(std::string layerClass) {
    SFind f;
    f.cwnd = std::move(layerClass);
    return f;
}
SFind SFind::Text(std::string wanted) {
    SFind f;
    f.text = std::move(wanted);
    return f;
}
SFind SFind::Id(int controlId) {
    SFind f;
    f.id = controlId;
    return f;
}
// Returns the object itself for chaining. When the chain starts from a temporary, the result must
// be copied or used within the same expression, as PressButton does by copying it.
SFind& SFind::WithText(std::string wanted) {
    text = std::move(wanted);
    return *this;
}
SFind& SFind::WithId(int controlId) {
    id = controlId;
    return *this;
}
// A part of the title is enough: the searches of SProbe look for this text anywhere in a window's
// title.
SFind& SFind::In(std::string windowTitle) {
    window = std::move(windowTitle);
    return *this;
}

// The wanted text is given as the user reads it, without '&' marks or shortcut. With equal texts
// the first item wins. The pointer leads into this widget's own list and lasts no longer than that
// list.
const SItem* SWidget::Item(std::string_view wanted) const {
    for (const SItem& item : items)
        if (Plain(item.text) == wanted)
            return &item;
    return nullptr;
}

// An entry that was not reported and one reported empty look the same to the caller.
std::string SWidget::State(const std::string& key) const {
    const auto it = state.find(key);
    return it == state.end() ? std::string() : it->second;
}

const SWidget* SWindow::Find(const SFind& what) const {
    // The window itself is tried before its widgets, so a criterion that fits both returns the
    // window.
    if (Matches(*this, what))
        return this;
    for (const SWidget& w : widgets)
        if (Matches(w, what))
            return &w;
    return nullptr;
}

// Menus and tooltips are passed over, so that a tooltip repeating the title is not taken for the
// window. The title may be a part of the real one, and the first match wins.
const SWindow* SProbe::Window(std::string_view title) const {
    for (const SWindow& w : windows)
        if (w.kind != "popup" && w.kind != "tooltip" && w.title.find(title) != std::string::npos)
            return &w;
    return nullptr;
}

const SWindow* SProbe::Popup() const {
    // The popup that takes the input (a submenu over its parent menu).
    const SWindow* found = nullptr;
    // The first popup is kept as a fallback and gives way to one marked active: with a menu listed
    // first and its active submenu second, the submenu is returned. With none marked active the
    // first stays.
    for (const SWindow& w : windows)
        if (w.kind == "popup" && (w.activePopup || !found))
            found = &w;
    return found;
}

// Unlike Window(), this also searches menus and tooltips. The result points into this probe, so
// the probe must be kept for as long as the pointer is used; calling it on a temporary probe
// leaves a dangling pointer.
const SWidget* SProbe::Find(const SFind& what) const {
    for (const SWindow& w : windows) {
        if (!what.window.empty() && w.title.find(what.window) == std::string::npos)
            continue;
        if (const SWidget* found = w.Find(what))
            return found;
    }
    return nullptr;
}

// Matches come in the order of the windows, each window before its own widgets. The pointers
// belong to this probe, as with Find.
std::vector<const SWidget*> SProbe::FindAll(const SFind& what) const {
    std::vector<const SWidget*> all;
    for (const SWindow& w : windows) {
        if (!what.window.empty() && w.title.find(what.window) == std::string::npos)
            continue;
        if (Matches(w, what))
            all.push_back(&w);
        for (const SWidget& widget : w.widgets)
            if (Matches(widget, what))
                all.push_back(&widget);
    }
    return all;
}

std::string SProbe::State(const std::string& name) const {
    const auto it = state.find(name);
    return it == state.end() ? std::string() : it->second;
}

long SProbe::Count(const std::string& name) const {
    const std::string value = State(name);
    // Text that does not start with a number gives 0, the same as a count that was not reported.
    return value.empty() ? 0 : std::strtol(value.c_str(), nullptr, 10);
}

bool SProbe::Busy() const {
    // Any text in either entry means work is going on, even "0"; the program has to leave the
    // entry empty or out when it is done.
    return !State("analysing").empty() || !State("opening").empty();
}

// ---- the X server connection of the test ----

// A window listed a moment ago may be gone when its properties are read (a program that ends): the request
// fails and reads nothing, instead of Xlib's default handler ending the test.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores what an error handler returns; the failed call reports through its own result.
    return 0;
}

// Owns one connection to the X server, hence no copying: a second owner would close it twice.
// Apart from the constructor and destructor nothing here checks for a failed connection, so X()
// must be tested before other calls, as SetUp does.
class CXSession {
public:
    explicit CXSession(const std::string& display) : m_pDisplay(XOpenDisplay(display.c_str())) {
        // Xlib keeps one error handler for the whole process, not one per connection, so it also
        // holds for later sessions.
        XSetErrorHandler(IgnoreXError);
        if (m_pDisplay)
            m_Root = DefaultRootWindow(m_pDisplay);
    }
    ~CXSession() {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    CXSession(const CXSession&) = delete;
    CXSession& operator=(const CXSession&) = delete;

    Display* X() const { return m_pDisplay; }
    Window Root() const { return m_Root; }
    // False asks the server to create the atom if it does not know the name yet, so an unknown
    // property name still gives an atom to ask with.
    Atom AtomNamed(const char* name) const { return XInternAtom(m_pDisplay, name, False); }

    // The window-valued property of a window (a list of windows).
    std::vector<Window> Windows(Window window, const char* property) const {
        std::vector<Window> list;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so up to 4096 windows are read. A property that
        // is missing or of another type yields no entries, and the list comes back empty.
        if (XGetWindowProperty(m_pDisplay, window, AtomNamed(property), 0, 4096, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            // Xlib hands out 32-bit items as an array of long, 8 bytes each on a 64-bit system.
            // Window has that same size, so the cast is to Window and not to a 32-bit type.
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    list.push_back(reinterpret_cast<Window*>(data)[i]);
            XFree(data);
        }
        return list;
    }

    // A number-valued property of a window; 0 when it has none.
    long Cardinal(Window window, const char* property) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = 0;
        if (XGetWindowProperty(m_pDisplay, window, AtomNamed(property), 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            // The value is read as a long for the same reason as in Windows(): that is how Xlib
            // stores 32-bit items in memory.
            if (format == 32 && count == 1)
                value = reinterpret_cast<long*>(data)[0];
            XFree(data);
        }
        return value;
    }

    std::string Title(Window window) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        // The 1024 units are 32 bits each, so a title is read up to 4096 bytes. The items
        // themselves are single bytes, which makes count the length of the text. A window without
        // this property gives an empty title.
        if (XGetWindowProperty(m_pDisplay, window, AtomNamed("_NET_WM_NAME"), 0, 1024, False, AtomNamed("UTF8_STRING"),
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title;
    }

private:
    Display* m_pDisplay;
    Window m_Root = 0;
};

// ---- the fixture ----

CGuiTest::CGuiTest() = default;

// The size serves twice: for the server's screen and for the area Snapshot reads. The two must
// agree, because XGetImage fails for an area that reaches beyond the screen.
CGuiTest::CGuiTest(int screenWidth, int screenHeight) : m_iScreenWidth(screenWidth), m_iScreenHeight(screenHeight) {}
// CXSession is defined in this source file, so the destructor has to be written here, where the
// pointer that owns the session sees the complete type.
CGuiTest::~CGuiTest() = default;

std::string CGuiTest::TestName() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the neutral name is used.
    return info ? info->name() : "test";
}

// A skip or a failed ASSERT returns from here at once and leaves the later members unset.
// GoogleTest still calls TearDown, which is why that one checks what exists.
void CGuiTest::SetUp() {
    const char* bin = std::getenv("VELT_BIN_DIR");
    if (!bin || !fs::exists(fs::path(bin) / "Quorvel"))
        GTEST_SKIP() << "the Quorvel program is not built (VELT_BIN_DIR)";
    if (CXvfbServer::FindProgram().empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window tests need a real X server";
    const std::string openbox = FindOnPath("openbox");
    if (openbox.empty())
        GTEST_SKIP() << "openbox is not installed (Debian package openbox): the window tests need a window manager";
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders.
    m_Folder = fs::temp_directory_path() / ("quorvel-gui-" + std::to_string(::getpid()) + "-" + TestName());
    fs::remove_all(m_Folder);
    for (const char* sub : {"config", "runtime", "wm"})
        fs::create_directories(m_Folder / sub);
    // Qt warns when the runtime folder is open to others, and such a warning would fail the check
    // in TearDown.
    fs::permissions(m_Folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // The snapshots of an earlier run of the test go first.
    std::error_code ignored;
    // The prefix is the one Snapshot gives its files. With the error code passed in, a folder that
    // does not exist gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(Velt::Platform::SnapshotFolder(), ignored))
        if (entry.path().filename().string().rfind("gui-" + TestName() + "-", 0) == 0)
            fs::remove(entry.path(), ignored);

    // A program that hands over to another and closes leaves that one to this process.
    AdoptOrphans();
    // The server comes first: its display name is needed by the connection, the window manager and
    // the program alike.
    m_pServer = std::make_unique<CXvfbServer>(m_iScreenWidth, m_iScreenHeight);
    ASSERT_FALSE(m_pServer->Display().empty()) << m_pServer->Error();
    m_pX = std::make_unique<CXSession>(m_pServer->Display());
    ASSERT_NE(m_pX->X(), nullptr) << "cannot connect to " << m_pServer->Display();
    int event = 0, error = 0, major = 0, minor = 0;
    // The pointer and key events of this fixture are sent through XTEST, so without it no test
    // could act.
    ASSERT_TRUE(XTestQueryExtension(m_pX->X(), &event, &error, &major, &minor)) << "the X server has no XTEST";

    // openbox with its own default settings (the system's rc.xml): focus follows clicks, new windows get the focus,
    // and transient dialogs are placed by the program. Its own configuration and cache folders are the test's.
    m_pWindowManager = std::make_unique<CChildProgram>(
        openbox, std::vector<std::string>{"--sm-disable"},
        std::vector<std::string>{"DISPLAY=" + m_pServer->Display(), "XDG_CONFIG_HOME=" + (m_Folder / "wm").string(),
                                 "XDG_CACHE_HOME=" + (m_Folder / "wm").string(), "WAYLAND_DISPLAY"},
        m_Folder / "wm");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // A window manager sets this property on the root window once it is in charge. Programs
    // started earlier could show windows that nobody manages yet. The loop also ends when openbox
    // exits, so that failure is reported without waiting out the 10 seconds.
    while (m_pX->Windows(m_pX->Root(), "_NET_SUPPORTING_WM_CHECK").empty() &&
           std::chrono::steady_clock::now() < deadline && m_pWindowManager->IsRunning())
        Pause(20ms);
    ASSERT_FALSE(m_pX->Windows(m_pX->Root(), "_NET_SUPPORTING_WM_CHECK").empty())
        << "openbox did not take over the screen: " << ReadFileBytes(m_Folder / "wm" / "stderr.txt");
}

void CGuiTest::TearDown() {
    // The last picture and the warnings need the program object, and the picture needs the X
    // connection, so both are taken before anything is released. The clients then go before the
    // server, which is left to the fixture's own destruction.
    if (m_pProgram) {
        if (m_pProgram->IsRunning())
            Snapshot("at-end");
        const std::vector<std::string> warnings = QtWarnings();
        std::string joined;
        for (const std::string& line : warnings)
            joined += "\n  " + line;
        EXPECT_TRUE(warnings.empty()) << "Qt warnings on the program's standard error:" << joined;
        m_pProgram.reset();
    }
    m_pX.reset();
    m_pWindowManager.reset();
    // A failed test keeps its folder with the recordings, probe files and run folders for a later
    // look. The name is empty when SetUp skipped before choosing one.
    if (!m_Folder.empty() && !HasFailure()) {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
}

fs::path CGuiTest::MakeRecording(const std::string& name, int seconds) {
    // Three leads at 200 samples a second: 60 seconds make 12,000 samples in each lead.
    SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = 200;
    options.durationSeconds = seconds;
    const fs::path path = m_Folder / name;
    CSyntheticHolter(options).WriteIshne(path);
    return path;
}

fs::path CGuiTest::MakeAnalysedRecording(const std::string& name, const std::vector<std::string>& extraArguments) {
    SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 128;
    // A full day and ten minutes, 87,000 seconds, which at 128 samples a second makes 11,136,000
    // samples in the one lead.
    options.durationSeconds = 86400 + 600;
    const fs::path path = m_Folder / name;
    CSyntheticHolter(options).WriteIshne(path);
    std::vector<std::string> arguments{"--analyzeBeatLong", "--saveSession"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The batch run is over when this returns, so the program can be started on the recording
    // right away. A failed analysis is recorded as a test failure, yet the path is still returned.
    AnalyseInBatch(path, arguments);
    return path;
}

// Runs the program to its end, separately from m_pProgram, so it needs no Launch. Success is exit
// code 1 here, whereas a window session that is quit normally is expected to give 0. SetUp has
// made sure that VELT_BIN_DIR is set.
void CGuiTest::AnalyseInBatch(const fs::path& recording, const std::vector<std::string>& arguments) {
    const fs::path batch = m_Folder / "batch";
    fs::create_directories(batch);
    std::vector<std::string> all{"--hide", "--input", recording.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const SProgramRun run = RunProgram(fs::path(std::getenv("VELT_BIN_DIR")) / "Quorvel", all, batch, batch);
    // The program's result when every operation was done.
    EXPECT_EQ(run.exitCode, 1) << "the batch analysis of " << recording << " failed:\n" << run.out << run.err;
}

fs::path CGuiTest::ConfigFolder() const {
    return ConfigHome() / "Velt" / "Qenda";
}

void CGuiTest::StartProgram(const std::vector<std::string>& arguments) {
    Launch("Quorvel", arguments);
    // An ASSERT inside Launch leaves only Launch, so its failure has to be looked up here before
    // waiting for a window that cannot come.
    if (::testing::Test::HasFatalFailure())
        return;
    // A checked build loads the modules and the recording slowly.
    WaitFor(
        "the main window",
        [](const SProbe& p) {
            // The title and the menu bar together tell the main window from others that may show
            // first while the program loads.
            return std::any_of(p.windows.begin(), p.windows.end(), [](const SWindow& w) {
                return w.kind == "window" && !w.title.empty() && w.Find(SFind::Class("QMenuBar"));
            });
        },
        120000);
}

SProbe CGuiTest::StartProgramOn(const fs::path& recording) {
    // The window being up does not mean the recording is loaded, so a second wait follows. It
    // compares the reported path with the given one as text, so both must be written the same way.
    StartProgram({"--input", recording.string()});
    return WaitFor(
        "the recording " + recording.filename().string() + " open",
        [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
}

void CGuiTest::StartOtherProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& mainWindowTitle) {
    Launch(program, arguments);
    if (::testing::Test::HasFatalFailure())
        return;
    // The window is known by a part of its title and must already hold a widget; an empty frame
    // does not count as started.
    WaitFor(
        "the main window",
        [&](const SProbe& p) {
            const SWindow* window = p.Window(mainWindowTitle);
            return window && !window->widgets.empty();
        },
        120000);
}

// Waits for the running program to close, then for a window of the named program, and makes that
// process the one under test. Returns the exit code of the program that closed, or -1 after
// recording a failure. Both waits share one deadline: of 30 s, a close that takes 10 s leaves 20 s
// for the window.
int CGuiTest::WaitForHandover(const std::string& program, int timeoutMs) {
    if (!m_pProgram) {
        ADD_FAILURE() << "no program runs to hand over to " << program;
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pProgram->IsRunning() && std::chrono::steady_clock::now() < deadline)
        Pause(20ms);
    if (m_pProgram->IsRunning()) {
        const fs::path shot = Snapshot("waiting-for-the-handover-to-" + program);
        ADD_FAILURE() << "the program did not close within " << timeoutMs << " ms to hand over to " << program
                      << " (screen: " << shot.string() << ")";
        return -1;
    }
    // The program has ended by now, so a wait of zero just fetches its exit code.
    const int exitCode = m_pProgram->Wait(0ms).exitCode;
    const auto named = [&](const std::string& name) {
        // The sizes are compared first because std::equal reads as many characters of program as
        // name has. Case is ignored, so "quorvel" matches "Quorvel".
        return name.size() == program.size() &&
               std::equal(name.begin(), name.end(), program.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // The windows are looked at once before the deadline is tested, so a handover that used up the
    // time while closing still gets one look.
    for (;;) {
        for (const SXWindow& window : XWindows())
            if (window.pid > 0 && (named(window.instance) || named(window.className))) {
                // The new holder is built from the old one, so it must exist before m_pProgram is
                // replaced. m_ProbeFile stays as it is: later probes expect the successor to
                // answer in the same place.
                auto next = std::make_unique<CChildProgram>(static_cast<pid_t>(window.pid), *m_pProgram);
                // Its window may still be listed a moment after it ended: that one is not taken over.
                if (!next->IsRunning())
                    continue;
                m_pProgram = std::move(next);
                return exitCode;
            }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        Pause(40ms);
    }
    const fs::path shot = Snapshot("waiting-for-a-window-of-" + program);
    ADD_FAILURE() << "no window of " << program << " came within " << timeoutMs
                  << " ms after the program closed (screen: " << shot.string() << "); its standard error:\n"
                  << m_pProgram->ErrorOutput();
    return -1;
}

void CGuiTest::KillProgram() {
    // The object is kept after the kill, so that its error output can still be read and Launch can
    // replace it.
    if (m_pProgram)
        m_pProgram->Kill();
}

void CGuiTest::Launch(const std::string& program, const std::vector<std::string>& arguments) {
    ASSERT_TRUE(m_pServer) << "the X server did not start";
    // A program that has ended may be replaced by a new one, which lets a test start the program
    // several times.
    if (m_pProgram && m_pProgram->IsRunning())
        FAIL() << "the program is running already";
    const fs::path bin = std::getenv("VELT_BIN_DIR");
    // Each start has a folder of its own, so the answer file of an earlier run is not found by the
    // new one.
    const fs::path run = m_Folder / ("run" + std::to_string(++m_iRun));
    fs::create_directories(run);
    m_ProbeFile = run / "probe.json";
    // The probe path tells the program where to answer, and the message pattern puts the prefixes
    // on its log lines that QtWarnings looks for. "xcb" selects Qt's X11 platform, without which
    // the XTEST events would not reach it.
    m_pProgram = std::make_unique<CChildProgram>(
        bin / program, arguments,
        std::vector<std::string>{
            "DISPLAY=" + m_pServer->Display(), "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + ConfigHome().string(),
            "XDG_RUNTIME_DIR=" + (m_Folder / "runtime").string(), "VELT_TEST_PROBE=" + m_ProbeFile.string(),
            std::string("QT_MESSAGE_PATTERN=") + kQtMessagePattern, "WAYLAND_DISPLAY", "QT_SCALE_FACTOR",
            "QT_SCREEN_SCALE_FACTORS", "QT_FATAL_WARNINGS"},
        run);
    ASSERT_GT(m_pProgram->Pid(), 0) << program << " could not be started";
}

int CGuiTest::WaitForExit(int timeoutMs) {
    if (!m_pProgram)
        return -1;
    // A negative code stands for the timeout and fails the test; other codes are left for the
    // caller to judge. Without a program the result is also -1, but no failure is recorded.
    const SProgramRun run = m_pProgram->Wait(std::chrono::milliseconds(timeoutMs));
    if (run.exitCode < 0)
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms (killed)";
    else if (run.exitCode != 0)
        // Told, not failed (the test knows what it expects): why a window program ended so is in what it wrote.
        std::cerr << "the program ended with " << run.exitCode << "; its standard error:\n"
                  << m_pProgram->ErrorOutput() << std::endl;
    return run.exitCode;
}

int CGuiTest::QuitProgram(int timeoutMs) {
    // If the menu cannot be used, ChooseMenu records the failure and returns, and the wait below
    // still runs to its own end.
    ChooseMenu({"File", "Exit"});
    return WaitForExit(timeoutMs);
}

bool CGuiTest::ProgramRunning() {
    return m_pProgram && m_pProgram->IsRunning();
}

int CGuiTest::ProgramPid() const {
    return m_pProgram ? static_cast<int>(m_pProgram->Pid()) : -1;
}

std::string CGuiTest::ProgramErrorOutput() const {
    return m_pProgram ? m_pProgram->ErrorOutput() : std::string();
}

// Matches the prefixes that kQtMessagePattern makes, at the start of a line. Debug and info
// messages are left out, and of a message with several lines just the first is returned.
std::vector<std::string> CGuiTest::QtWarnings() const {
    std::vector<std::string> warnings;
    std::istringstream lines(ProgramErrorOutput());
    for (std::string line; std::getline(lines, line);)
        for (const char* kind : {"[Qt warning] ", "[Qt critical] ", "[Qt fatal] "})
            if (line.rfind(kind, 0) == 0)
                warnings.push_back(line);
    return warnings;
}

// Asks the program for its state and windows and waits for the answer. If the program ends or
// stays silent for 60 s, a failure is recorded and an empty probe returned, so callers must cope
// with finding nothing in it.
SProbe CGuiTest::Probe() {
    SProbe probe;
    if (!m_pProgram) {
        ADD_FAILURE() << "no program runs";
        return probe;
    }
    Settle();
    // The number goes up across program starts too, so an answer to an earlier question cannot
    // pass for this one.
    const int number = ++m_iRequest;
    const fs::path request = m_ProbeFile.string() + ".request";
    {
        // The request is written under another name, closed at the end of this block and then
        // renamed. The rename puts it in place in one step, so the program cannot read a
        // half-written number.
        std::ofstream out(request.string() + ".part");
        out << number;
    }
    fs::rename(request.string() + ".part", request);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string bytes = ReadFileBytes(m_ProbeFile);
        if (!bytes.empty()) {
            const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
            // A file that is incomplete does not parse and carries no number, and an older answer
            // carries another one. Both are simply read again after a pause.
            if (root.value("request").toInt() == number) {
                probe.request = number;
                const QJsonObject state = root.value("state").toObject();
                for (auto it = state.begin(); it != state.end(); ++it)
                    probe.state[it.key().toStdString()] = it.value().toString().toStdString();
                for (const QJsonValue& v : root.value("windows").toArray()) {
                    const QJsonObject o = v.toObject();
                    SWindow w;
                    ReadWidget(o, w);
                    w.title = Text(o, "title");
                    w.kind = Text(o, "kind");
                    w.frame = RectOf(o.value("frame"));
                    w.active = o.value("active").toBool();
                    w.modal = o.value("modal").toBool();
                    w.activePopup = o.value("activePopup").toBool();
                    for (const QJsonValue& c : o.value("widgets").toArray()) {
                        SWidget widget;
                        ReadWidget(c.toObject(), widget);
                        w.widgets.push_back(std::move(widget));
                    }
                    probe.windows.push_back(std::move(w));
                }
                return probe;
            }
        }
        // Tested after the file was read, so an answer written just before the program ended still
        // counts.
        if (!m_pProgram->IsRunning()) {
            ADD_FAILURE() << "the program ended; its standard error:\n" << m_pProgram->ErrorOutput();
            return probe;
        }
        Pause(10ms);
    }
    ADD_FAILURE() << "the program did not answer the probe within 60 s (busy or hanging)";
    return probe;
}

// Probes at least once, even with a timeout of 0, and returns the probe that met the condition.
// One probe may itself take up to 60 s, so the wait can outlast timeoutMs. On failure the last
// probe is returned and the test goes on, since ADD_FAILURE does not leave the function.
SProbe CGuiTest::WaitFor(const std::string& what, const std::function<bool(const SProbe&)>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    SProbe probe;
    for (;;) {
        probe = Probe();
        if (pred(probe))
            return probe;
        // The condition is tested before this, so a probe that meets it passes even when the
        // deadline is over. A program that has ended stops the wait at once.
        if (HasFatalFailure() || !ProgramRunning() || std::chrono::steady_clock::now() >= deadline)
            break;
        Pause(40ms);
    }
    const fs::path shot = Snapshot("waiting-for-" + what);
    ADD_FAILURE() << "waited " << timeoutMs << " ms for " << what << " (screen: " << shot.string()
                  << "); the program's state and windows:\n"
                  << Summary(probe);
    return probe;
}

namespace {

bool SameRect(const SRect& a, const SRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

// The finder is run anew on each probe, because its pointer belongs to the probe it was given.
SProbe CGuiTest::WaitForSettled(const std::string& what, const std::function<const SWidget*(const SProbe&)>& find,
                                int timeoutMs) {
    SProbe probe = WaitFor(
        what, [&](const SProbe& p) { return find(p) != nullptr; }, timeoutMs);
    // A window just shown may still be placed (by the program, then by the window manager) and laid out: what is
    // clicked next must stand where the probe says. Settled means the same place in two probes in a row.
    for (int tries = 0; tries < 50 && find(probe); ++tries) {
        // A widget at x = 100, then 120, then 120 is returned from the third probe. After 50
        // rounds, at least 2 s, the last probe is returned without a failure. If the widget
        // vanishes meanwhile, the loop ends with a probe that lacks it, so the callers search
        // again and check the result.
        Pause(40ms);
        SProbe again = Probe();
        const SWidget* before = find(probe);
        const SWidget* after = find(again);
        if (after && SameRect(before->rect, after->rect))
            return again;
        probe = std::move(again);
    }
    return probe;
}

SWidget CGuiTest::WaitForWidget(const SFind& what, int timeoutMs) {
    const SProbe probe = WaitForSettled(
        "widget" + Describe(what), [&](const SProbe& p) { return p.Find(what); }, timeoutMs);
    const SWidget* found = probe.Find(what);
    // A copy is returned because the probe ends with this function. When nothing was found the
    // caller gets an empty widget, and should test its rectangle before clicking.
    return found ? *found : SWidget{};
}

SWindow CGuiTest::WaitForWindow(const std::string& title, int timeoutMs) {
    // A window is a widget too, so the same settling applies: the window's own rectangle has to
    // stay the same.
    const SProbe probe = WaitForSettled(
        "window \"" + title + "\"", [&](const SProbe& p) -> const SWidget* { return p.Window(title); }, timeoutMs);
    const SWindow* found = probe.Window(title);
    return found ? *found : SWindow{};
}

SWindow CGuiTest::WaitForPopup(int timeoutMs) {
    // A menu that shows before its items are reported is not ready yet, so items are part of the
    // condition.
    const SProbe probe = WaitForSettled(
        "a popup menu",
        [](const SProbe& p) -> const SWidget* { return p.Popup() && !p.Popup()->items.empty() ? p.Popup() : nullptr; },
        timeoutMs);
    const SWindow* found = probe.Popup();
    return found ? *found : SWindow{};
}

void CGuiTest::WaitForNoPopup(int timeoutMs) {
    WaitFor(
        "no popup menu", [](const SProbe& p) { return p.Popup() == nullptr; }, timeoutMs);
}

// Reads the window manager's list from the X server rather than asking the program, so it covers
// windows of other programs and works without an answer to a probe. A window that closes in
// between stays in the list with empty fields.
std::vector<SXWindow> CGuiTest::XWindows() const {
    std::vector<SXWindow> list;
    if (!m_pX)
        return list;
    for (Window id : m_pX->Windows(m_pX->Root(), "_NET_CLIENT_LIST")) {
        SXWindow w;
        w.id = id;
        w.title = m_pX->Title(id);
        // Xlib allocates both names, and the caller has to free them.
        XClassHint hint{};
        if (XGetClassHint(m_pX->X(), id, &hint)) {
            w.instance = hint.res_name ? hint.res_name : "";
            w.className = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        // Stays 0 when the window does not tell its process; WaitForHandover passes over such
        // windows.
        w.pid = m_pX->Cardinal(id, "_NET_WM_PID");
        XWindowAttributes attributes{};
        Window child = 0;
        int x = 0, y = 0;
        // The window manager puts a window into a frame, so the attributes give its position
        // relative to that frame. Translating its corner (0, 0) to the root window gives the place
        // on the screen.
        if (XGetWindowAttributes(m_pX->X(), id, &attributes) &&
            XTranslateCoordinates(m_pX->X(), id, m_pX->Root(), 0, 0, &x, &y, &child))
            w.rect = {x, y, attributes.width, attributes.height};
        list.push_back(std::move(w));
    }
    return list;
}

// Takes the whole screen, so it also works after the program has ended, and WaitFor relies on
// that. The path is empty when there is no X connection or the screen could not be read.
fs::path CGuiTest::Snapshot(const std::string& step) {
    if (!m_pX)
        return {};
    Settle();
    XImage* image = XGetImage(m_pX->X(), m_pX->Root(), 0, 0, m_iScreenWidth, m_iScreenHeight, AllPlanes, ZPixmap);
    if (!image)
        return {};
    // Xvfb's 24-bit screen lies in 32-bit pixels, blue in the lowest byte: Qt's RGB32 on this machine.
    const QImage shot = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                               image->bytes_per_line, QImage::Format_RGB32)
                            .copy();
    // This frees the pixels along with the image. A QImage built on foreign memory merely points
    // at it, so the copy above has to be made first.
    XDestroyImage(image);
    char number[12];
    // The counter gives 01, 02 and so on, which keeps the pictures of a test in order by name.
    std::snprintf(number, sizeof number, "%02d", ++m_iSnapshot);
    const fs::path path = Velt::Platform::SaveSnapshot(shot, "gui-" + TestName() + "-" + number + "-" + step);
    EXPECT_FALSE(path.empty()) << "snapshot " << step << " not written";
    return path;
}

// Gives the colour as 0xRRGGBB, so pure red is 0xff0000. It reads at once without settling, and 0
// can mean black or a point that could not be read, for instance outside the screen.
unsigned CGuiTest::Pixel(SPoint p) const {
    XImage* image = XGetImage(m_pX->X(), m_pX->Root(), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<unsigned>(pixel & 0xffffff);
}

void CGuiTest::Settle() const {
    // XSync returns after the server has handled the requests sent so far; False keeps the waiting
    // events in the queue.
    if (m_pX)
        XSync(m_pX->X(), False);
    // The program reads the events the server sent it on a thread of its own before its event loop sees them.
    Pause(15ms);
}

void CGuiTest::MoveTo(SPoint p) {
    // The pointer jumps there, arriving from two pixels beside it as a hand's last step: a window that ignores a
    // move to where it last saw the pointer still sees it come back after it was elsewhere (over a menu).
    Window root = 0, child = 0;
    int fromX = 0, fromY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(m_pX->X(), m_pX->Root(), &root, &child, &fromX, &fromY, &winX, &winY, &mask);
    // With the pointer already in place no motion is sent, so a press that follows comes without a
    // move before it.
    if (fromX == p.x && fromY == p.y)
        return;
    // Qt takes moves queued together as the last one: the step beside comes alone.
    const int besideX = p.x > 2 ? p.x - 2 : p.x + 2;
    // For the point (100, 50) the pointer goes to (98, 50) and then to (100, 50). Near the left
    // edge, at x = 1, it comes from 3 instead, which stays on the screen. The first step is left
    // out when the pointer is already there, as it would move nothing.
    if (fromX != besideX || fromY != p.y) {
        XTestFakeMotionEvent(m_pX->X(), -1, besideX, p.y, CurrentTime);
        XSync(m_pX->X(), False);
        Pause(30ms);
    }
    XTestFakeMotionEvent(m_pX->X(), -1, p.x, p.y, CurrentTime);
    XSync(m_pX->X(), False);
    Pause(10ms);
}

// The button stays down until Release is called with the same number; Click and Drag are built
// from this pair.
void CGuiTest::Press(SPoint p, int button) {
    MoveTo(p);
    XTestFakeButtonEvent(m_pX->X(), static_cast<unsigned>(button), True, CurrentTime);
    Settle();
}

void CGuiTest::Release(SPoint p, int button) {
    // The move comes before the release, so releasing at another point than the press acts as a
    // drag.
    MoveTo(p);
    XTestFakeButtonEvent(m_pX->X(), static_cast<unsigned>(button), False, CurrentTime);
    Settle();
}

void CGuiTest::Click(SPoint p, int button) {
    const auto since = std::chrono::steady_clock::now() - m_LastClick;
    // Two separate clicks close together in time and place would be read as a double click. If the
    // last one was 200 ms ago within 8 pixels, this sleeps the remaining 250 ms.
    if (since < kDoubleClickGap && std::abs(p.x - m_LastClickPoint.x) < 8 && std::abs(p.y - m_LastClickPoint.y) < 8)
        std::this_thread::sleep_for(kDoubleClickGap - since);
    Press(p, button);
    Release(p, button);
    m_LastClick = std::chrono::steady_clock::now();
    m_LastClickPoint = p;
}

void CGuiTest::Click(const SWidget& widget) {
    // These widgets may be much wider than their mark and label, and Qt ignores clicks beside the
    // label. The click therefore goes near the left end: for a box at (50, 10) of 200 x 20 it is
    // (58, 20), not the centre (150, 20).
    if (widget.cls == "QCheckBox" || widget.cls == "QRadioButton")
        Click(SPoint{widget.rect.x + std::min(8, widget.rect.w / 2), widget.rect.y + widget.rect.h / 2});
    else
        Click(widget.rect.Centre());
}

// The first click waits out an earlier one, so the pair cannot merge with it; the second follows
// without that wait. Noting the time afterwards makes the next Click keep its distance as well.
void CGuiTest::DoubleClick(SPoint p) {
    Click(p);
    Press(p);
    Release(p);
    m_LastClick = std::chrono::steady_clock::now();
}

void CGuiTest::ControlClick(SPoint p) {
    const KeySym control = XStringToKeysym("Control_L");
    SendKey(control, true);
    Click(p);
    SendKey(control, false);
}

void CGuiTest::RightClick(SPoint p) {
    // X numbers the right button 3. This neither waits for the double-click gap nor notes the
    // click for the next one.
    Press(p, 3);
    Release(p, 3);
}

void CGuiTest::Drag(SPoint from, SPoint to, int button, int steps) {
    Press(from, button);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the whole-number steps even and ends exactly on the
        // target: from 0 to 10 in 4 steps gives 2, 5, 7, 10. With steps at 0 the loop does
        // nothing, and Release makes the move alone.
        MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Pause(10ms);
    }
    Release(to, button);
}

void CGuiTest::Wheel(SPoint p, int notches) {
    MoveTo(p);
    // X reports wheel notches as buttons, 4 for up and 5 for down, so positive notches scroll up.
    // With 0 the pointer is moved and nothing is scrolled.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(m_pX->X(), button, True, CurrentTime);
        XTestFakeButtonEvent(m_pX->X(), button, False, CurrentTime);
        Settle();
    }
}

void CGuiTest::ClickWith(const std::string& modifiers, SPoint p, int button) {
    std::vector<unsigned long> held;
    std::stringstream parts(modifiers);
    for (std::string part; std::getline(parts, part, '+');) {
        const KeySym sym = XStringToKeysym(part == "ctrl" ? "Control_L" : part == "shift" ? "Shift_L" : "Alt_L");
        // The names are lower case. They are checked before a key is pressed, so a wrong one
        // leaves no modifier held down. An empty string of modifiers makes a plain click.
        ASSERT_TRUE(part == "ctrl" || part == "shift" || part == "alt") << "no modifier named \"" << part << '"';
        held.push_back(sym);
    }
    for (unsigned long sym : held)
        SendKey(sym, true);
    Click(p, button);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        SendKey(*it, false);
    Settle();
}

void CGuiTest::SendKey(unsigned long keysym, bool press) {
    // This finds the key, not the character: 'a' and 'A' may share one, and no Shift is added
    // here. Type does that for itself. A code of 0 means that the keyboard map has no such key;
    // the ASSERT then leaves this function and the caller goes on.
    const KeyCode code = XKeysymToKeycode(m_pX->X(), keysym);
    ASSERT_NE(code, 0) << "no key for keysym " << keysym;
    XTestFakeKeyEvent(m_pX->X(), code, press ? True : False, CurrentTime);
    XSync(m_pX->X(), False);
    Pause(5ms);
}

void CGuiTest::Key(const std::string& combination) {
    std::vector<unsigned long> keys;
    std::stringstream parts(combination);
    std::vector<std::string> names;
    // Two '+' in a row leave an empty part, which stands for the plus key: "ctrl++" gives "ctrl"
    // and "plus".
    for (std::string part; std::getline(parts, part, '+');)
        names.push_back(part.empty() ? "plus" : part);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The parts before the last are treated as modifiers in any case of letters; another word
        // there is passed on as a keysym name. The last part is the key itself.
        if (i + 1 < names.size()) {
            name = lower == "ctrl" || lower == "control" ? "Control_L"
                   : lower == "shift"                    ? "Shift_L"
                   : lower == "alt"                      ? "Alt_L"
                   : lower == "super" || lower == "win"  ? "Super_L"
                                                         : name;
        } else {
            name = KeysymName(name);
        }
        // Every name is resolved before the first key goes down, so an unknown one cannot leave a
        // modifier pressed.
        const KeySym sym = XStringToKeysym(name.c_str());
        ASSERT_NE(sym, static_cast<KeySym>(NoSymbol)) << "no key named \"" << names[i] << "\" in " << combination;
        keys.push_back(sym);
    }
    for (unsigned long sym : keys)
        SendKey(sym, true);
    // Released in reverse order, so the modifiers are still down when the main key comes up.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        SendKey(*it, false);
    Settle();
}

void CGuiTest::Type(const std::string& text) {
    for (char c : text) {
        // For printable ASCII the X keysym has the same value as the character, so no table is
        // needed. Line end and tab have keysyms of their own.
        const KeySym sym = c == '\n'   ? XK_Return
                           : c == '\t' ? XK_Tab
                                       : static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(m_pX->X(), sym);
        ASSERT_NE(code, 0) << "no key types '" << c << "'";
        // A character on the key's second level needs Shift.
        const bool shifted =
            XkbKeycodeToKeysym(m_pX->X(), code, 0, 0) != sym && XkbKeycodeToKeysym(m_pX->X(), code, 0, 1) == sym;
        // On a common layout 'a' is the first level of its key and goes without Shift, while 'A'
        // is the second and gets it. A character on a third level would be sent without Shift.
        if (shifted)
            SendKey(XK_Shift_L, true);
        SendKey(sym, true);
        SendKey(sym, false);
        if (shifted)
            SendKey(XK_Shift_L, false);
    }
    Settle();
}

// Opens the first name on the menu bar and then picks one name in each menu that follows; the last
// one is the action. Names are written without '&' and shortcut. If a step fails, the function
// returns and whatever menu is open stays open.
void CGuiTest::ChooseMenu(const std::vector<std::string>& path) {
    ASSERT_FALSE(path.empty());
    const SWidget bar = WaitForWidget(SFind::Class("QMenuBar"));
    const SItem* top = bar.Item(path.front());
    ASSERT_NE(top, nullptr) << "no menu \"" << path.front() << "\" on the menu bar";
    Click(*top);
    for (std::size_t i = 1; i < path.size(); ++i) {
        const std::string wanted = path[i];
        // Asks for a popup that holds the wanted item, not just for a popup: while a submenu is
        // still opening, the parent menu is the one found, and it does not satisfy the condition.
        const SProbe probe = WaitForSettled("the menu item \"" + wanted + "\"", [&](const SProbe& p) -> const SWidget* {
            return p.Popup() && p.Popup()->Item(wanted) ? p.Popup() : nullptr;
        });
        const SItem* item = probe.Popup() ? probe.Popup()->Item(wanted) : nullptr;
        ASSERT_NE(item, nullptr) << "no item \"" << wanted << "\" in the menu";
        // A click on a disabled item would do nothing, and the test would fail later for a less
        // clear reason.
        ASSERT_TRUE(item->enabled) << "the menu item \"" << wanted << "\" is disabled";
        Click(*item);
    }
}

// Works with Qt's own file dialog, known by its class and the name of its text field. The step
// names a picture taken before typing; when it is empty none is taken.
void CGuiTest::ChooseFile(const fs::path& path, const std::string& step, int timeoutMs) {
    const SProbe probe = WaitForSettled(
        "a file chooser",
        [](const SProbe& p) -> const SWidget* {
            for (const SWindow& w : p.windows)
                if (w.cls == "QFileDialog" && w.Find(SFind::Name("fileNameEdit")))
                    return &w;
            return nullptr;
        },
        timeoutMs);
    for (const SWindow& w : probe.windows)
        if (w.cls == "QFileDialog")
            if (const SWidget* name = w.Find(SFind::Name("fileNameEdit"))) {
                if (!step.empty())
                    Snapshot(step);
                // The chooser's completer pops up while the name is typed; under load it can take keys meant for
                // the field, so the name is typed again until the field holds all of it. The popup is closed before
                // each new try, and a chooser whose field never holds the whole name is not accepted: Return on a
                // part of the path would answer with another file or folder.
                std::string held;
                // Reads the field from a fresh probe and notes what it holds, so the failure
                // message can show the last text seen.
                const auto holdsPath = [&](const SProbe& p) {
                    for (const SWindow& chooser : p.windows)
                        if (chooser.cls == "QFileDialog")
                            if (const SWidget* field = chooser.Find(SFind::Name("fileNameEdit"))) {
                                held = field->text;
                                return held == path.string();
                            }
                    return false;
                };
                // Return while the completer's list is open would take the list's entry, so it is closed first.
                const auto closeCompleter = [&] {
                    const SProbe now = Probe();
                    // Escape is sent only while a popup is active, because without one it would
                    // close the chooser itself.
                    if (std::any_of(now.windows.begin(), now.windows.end(),
                                    [](const SWindow& win) { return win.activePopup; }))
                        Key("Escape");
                };
                bool typed = false;
                for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
                    if (attempt > 0)
                        closeCompleter();
                    Click(*name);
                    // Selects what the field holds, so the typed path replaces the rest of an
                    // earlier try instead of being added to it.
                    Key("ctrl+a");
                    Type(path.string());
                    const auto deadline = std::chrono::steady_clock::now() + 2s;
                    // The text may reach the field a little after the keys were sent, so each try
                    // is given 2 s before the path is typed again.
                    while (!(typed = holdsPath(Probe())) && std::chrono::steady_clock::now() < deadline)
                        Pause(40ms);
                    if (typed) {
                        closeCompleter();
                        // Closing the list may have changed the field, so it is read once more;
                        // Return is sent only when the whole path still stands there.
                        typed = holdsPath(Probe());
                    }
                }
                if (!typed) {
                    ADD_FAILURE() << "the file chooser's field holds \"" << held << "\" after typing " << path;
                    return;
                }
                Key("Return");
                return;
            }
    ADD_FAILURE() << "no file chooser to answer with " << path;
}

// Gives the tabs of the windows with "Qenda" in the title, in the order of the bars. The texts are
// as the program reports them, '&' marks included, whereas InFront compares without the marks.
std::vector<std::string> PageTitles(const SProbe& probe) {
    std::vector<std::string> pages;
    for (const SWidget* bar : probe.FindAll(SFind::Class("QTabBar").In("Qenda")))
        for (const SItem& item : bar->items)
            pages.push_back(item.text);
    return pages;
}

bool InFront(const SProbe& probe, const std::string& page) {
    // The tab in front is the one reported as checked. A page that does not exist gives false as
    // well.
    for (const SWidget* bar : probe.FindAll(SFind::Class("QTabBar").In("Qenda")))
        if (const SItem* item = bar->Item(page); item && item->checked)
            return true;
    return false;
}

std::string FileName(std::string text) {
    // Letters and digits stay and each other character becomes one '-': "ST / T 1" gives
    // "ST---T-1". Different texts may give the same name.
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '-';
    return text;
}

// The save has to be finished before the program is told to exit. The state must read exactly "0";
// an entry that is not reported reads as empty and keeps the wait going.
void CGuiTest::SaveSessionAndQuit() {
    ChooseMenu({"File", "Save Session"});
    WaitFor(
        "the session saved", [](const SProbe& p) { return p.State("modified") == "0"; }, 30000);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

// Each round probes anew and either clicks the tab or scrolls the bar once, up to 12 rounds. It
// returns false without failing the test, so a test can ask whether a tab exists; ShowTab turns
// that into a failure.
bool CGuiTest::ClickTab(const std::string& text) {
    for (int step = 0; step < 12; ++step) {
        const SProbe probe = Probe();
        for (const SWidget* bar : probe.FindAll(SFind::Class("QTabBar"))) {
            const SItem* item = bar->Item(text);
            if (!item)
                continue;
            // The tab must lie wholly within the bar. With a bar from 0 to 300, a tab at 280 with
            // width 60 ends at 340, so the bar is scrolled to the right first.
            if (item->rect.x >= bar->rect.x && item->rect.x + item->rect.w <= bar->rect.x + bar->rect.w) {
                Click(*item);
                return true;
            }
            // The bar's scroll buttons lie at its right end: the right one, then the left one.
            const bool right = item->rect.x + item->rect.w > bar->rect.x + bar->rect.w;
            // A guess 8 pixels from the right end, used when the probe lists no scroll button
            // inside this bar. Other tab bars have buttons of the same names, so the loop below
            // takes one only if its centre lies in this bar.
            SPoint scroll{bar->rect.x + bar->rect.w - 8, bar->rect.y + bar->rect.h / 2};
            for (const SWidget* button : probe.FindAll(SFind::Name(right ? "ScrollRightButton" : "ScrollLeftButton")))
                if (bar->rect.Contains(button->rect.Centre()))
                    scroll = button->rect.Centre();
            Click(scroll);
            // The scroll has moved the tabs, so the rectangles of this probe no longer hold and a
            // new one is needed.
            break;
        }
    }
    return false;
}

void CGuiTest::PressButton(const std::string& windowTitle, const std::string& text, int timeoutMs) {
    SFind what = SFind::Text(text).In(windowTitle);
    const SWidget button = WaitForWidget(what, timeoutMs);
    // An empty rectangle means that the button was not found, and there is nowhere to click. A
    // disabled button is recorded as a failure but still clicked, as EXPECT does not leave the
    // function.
    if (!button.rect.Empty()) {
        EXPECT_TRUE(button.enabled) << "the button \"" << text << "\" is disabled";
        Click(button);
    }
}

void CGuiTest::ShowTab(const std::string& text) {
    if (!ClickTab(text))
        ADD_FAILURE() << "no tab " << text;
}

} // namespace Velt::TestSupport

#include "tests/smoke/ProgramWindows.h"

#include "framework/MainFrameWnd.h"
#include "framework/ModuleLoader.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/Holter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "tests/support/SyntheticHolter.h"
#include "vcore/TextJoin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace Velt::TestSupport {
namespace {

QString Plain(QString text) {
    // A menu item's text up to its shortcut, without the '&' that marks its key.
    text = text.section('\t', 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

bool Contains(const std::vector<QPointer<QWidget>>& windows, const QWidget* window) {
    return std::any_of(windows.begin(), windows.end(), [window](const QPointer<QWidget>& w) { return w == window; });
}

// A window a person would see as one: not a menu, tooltip or pop-up list, and already on the screen.
bool IsShownWindow(const QWidget* widget, const QWidget& mainWindow) {
    if (!widget || widget == &mainWindow || !widget->isWindow() || !widget->isVisible())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || qobject_cast<const QMenu*>(widget))
        return false;
    return widget->windowHandle() && widget->windowHandle()->isExposed();
}

} // namespace

const std::vector<SWindowEntry>& ProgramWindows() {
    using Path = std::vector<std::string>;
    // A window opened by a menu item, and one reached through buttons of the windows opened on the way.
    const auto menu = [](const char* name, ERecording recording, Path path, EWindowKind kind) {
        return SWindowEntry{name, recording, std::move(path), {}, EOwner::MainWindow, kind};
    };
    const auto through = [](const char* name, ERecording recording, Path path, Path buttons, EOwner owner,
                            EWindowKind kind) {
        return SWindowEntry{name, recording, std::move(path), std::move(buttons), owner, kind};
    };
    const Path about{"Help", "About..."};
    constexpr EWindowKind dialog = EWindowKind::Dialog;
    constexpr EWindowKind standard = EWindowKind::Standard;
    constexpr ERecording none = ERecording::None;
    constexpr ERecording open = ERecording::Open;
    static const std::vector<SWindowEntry> entries = {
        menu("OpenRecordChooser", none, {"File", "Open Record"}, standard),
        menu("EditingSettings", none, {"Options", "Editing Settings"}, dialog),
        menu("AnnotationEditing", none, {"Options", "Annotation Editing"}, dialog),
        menu("MultidayDetectionOptions", none, {"Analysis", "Multiday Detection Options"}, dialog),
        menu("MultidayDetectionFromOptions", none, {"Options", "Multiday Detection"}, dialog),
        menu("About", none, about, dialog),
        through("PluginInfo", none, about, {"Plugins"}, EOwner::OpeningWindow, dialog),
        through("PluginFileChooser", none, about, {"Plugins", "Load"}, EOwner::OpeningWindow, standard),
        through("PluginFolderBrowser", none, about, {"Plugins", "Load Directory"}, EOwner::OpeningWindow, standard),
        // The about box closes before the program asks whether to restart.
        through("RestartQuestion", none, about, {"Activate Log"}, EOwner::MainWindow, standard),
        // With a recording of a day and an hour open.
        menu("EditingSettingsWithRecording", open, {"Options", "Editing Settings"}, dialog),
        menu("AnnotationEditingWithRecording", open, {"Options", "Annotation Editing"}, dialog),
        menu("MultidayDetectionOptionsWithRecording", open, {"Analysis", "Multiday Detection Options"}, dialog),
        // The chooser of the recording to join to the open one.
        menu("OpenAndMergeChooser", open, {"File", "Open&Merge Record"}, standard),
        menu("ResetEditingQuestion", open, {"File", "Reset editing"}, standard),
        menu("RecordInformation", open, {"File", "Record Information"}, dialog),
        menu("RecordDemographics", open, {"File", "Record Demographics"}, dialog),
        menu("LeadInversion", open, {"Display", "Invert Leads (INL)"}, dialog),
        menu("StripEditorSettings", open, {"Options", "Strip Editor"}, dialog),
        menu("GenericDisplay", none, {"Options", "Generic Display"}, dialog),
        menu("ShortCutKeys", none, {"Options", "ShortCut Keys"}, dialog),
        menu("TrendsOptions", none, {"Options", "Trends"}, dialog),
        menu("TrendsOptionsWithRecording", open, {"Options", "Trends"}, dialog),
        // The beat measure options from both of their menu entries.
        menu("BeatMeasuresOptions", none, {"Options", "Beat Measures"}, dialog),
        menu("BeatMeasuresOptionsWithRecording", open, {"Beat Measures", "Beat Measures Options"}, dialog),
        // The recording is not analysed: the report command says there is nothing to print.
        menu("PrintReportWithoutAnalysis", open, {"File", "Print Report"}, standard),
        menu("TableOptions", open, {"Options", "Table"}, dialog),
        menu("TemplatesOptions", open, {"Options", "Templates"}, dialog),
        menu("RhythmAnalysisSettings", open, {"Options", "Rhythm Analysis"}, dialog),
        menu("TriggerJitterOptions", open, {"Trigger Jitter", "Trigger Jitter Options"}, dialog),
        menu("HistogramOptions", open, {"Options", "Histograms"}, dialog),
        menu("RhythmListOptions", open, {"Options", "Rhythms"}, dialog),
        menu("AboutWithRecording", open, about, dialog),
    };
    return entries;
}

const std::vector<SLanguage>& ProgramLanguages() {
    // The texts are built into the windows; languages join here once string tables hold them.
    static const std::vector<SLanguage> languages = {{"English", [] {}}};
    return languages;
}

std::string CProgramUnderTest::MissingPieces() {
    const char* bin = std::getenv("VELT_BIN_DIR");
    if (!bin)
        return "VELT_BIN_DIR is not set";
    for (const char* piece : {"Plugins/IshneReader.so", "ScanEngine.so"})
        if (!fs::exists(fs::path(bin) / piece))
            return std::string(piece) + " is not built";
    return {};
}

CProgramUnderTest::CProgramUnderTest(const fs::path& folder) : m_Folder(folder) {
    const fs::path bin = std::getenv("VELT_BIN_DIR");
    Velt::Framework::SetModuleFolder(bin);
    fs::create_directories(m_Folder / "cfg");
    m_Recording = m_Folder / "day.ecg";

    m_pApp = std::make_unique<Quorvel::CQuorvelApp>(std::vector<std::string>{
        "--configFolder", (m_Folder / "cfg").string(), "--plugins", (bin / "Plugins").string()});
    // Nothing the windows offer may start another program from a test.
    m_pApp->SetProcessStarter([](const std::vector<std::string>&) { return true; });
    m_pApp->InitInstance();
}

CProgramUnderTest::~CProgramUnderTest() {
    m_pApp.reset();
    Velt::Framework::SetModuleFolder({});
}

QMainWindow& CProgramUnderTest::MainWindow() const {
    auto* window = qobject_cast<QMainWindow*>(Velt::Platform::GetMainWindow());
    if (!window)
        throw std::logic_error("the program has no main window");
    return *window;
}

QAction* CProgramUnderTest::MenuAction(const std::vector<std::string>& path) const {
    if (auto* frame = dynamic_cast<Velt::Framework::CMainFrameWnd*>(&MainWindow()))
        frame->UpdateCommandUI();
    QList<QAction*> actions = MainWindow().menuBar()->actions();
    QAction* found = nullptr;
    for (const std::string& step : path) {
        const QString wanted = Plain(QString::fromStdString(step));
        found = nullptr;
        for (QAction* action : actions)
            if (!action->isSeparator() && Plain(action->text()) == wanted) {
                found = action;
                break;
            }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    }
    return found;
}

void CProgramUnderTest::OpenRecording() {
    QAction* open = MenuAction({"File", "Open Record"});
    if (!open)
        throw std::logic_error("File > Open Record is missing");
    if (!fs::exists(m_Recording)) {
        // A day and an hour: the multiday analysis accepts it; one lead at the lowest rate keeps it small.
        SSyntheticHolterOptions options;
        options.leads = 1;
        options.samplingRate = 128;
        options.durationSeconds = 25 * 3600;
        options.mix = SEventMix::None();
        CSyntheticHolter(options).WriteIshne(m_Recording);
    }
    Velt::Platform::CScopedFileAnswerer chooser(
        [this](const Velt::Platform::CFileChooserRequest&) { return std::vector<std::string>{m_Recording.string()}; });
    // The loading window may come and go faster than the script looks; it is not asked for.
    bool triggered = false;
    QMetaObject::invokeMethod(
        open,
        [open, &triggered] {
            open->trigger();
            triggered = true;
        },
        Qt::QueuedConnection);
    Velt::Platform::ProcessEventsUntil([&] { return triggered; }, 60000);
    if (!m_pApp->CurrentRecording())
        throw std::runtime_error("the recording did not open: " + m_Recording.string());
}

void CProgramUnderTest::OpenRecording(const fs::path& recording) {
    m_Recording = recording;
    OpenRecording();
}

std::vector<std::pair<std::string, QWidget*>> CProgramUnderTest::Pages() const {
    std::vector<std::pair<std::string, QWidget*>> pages;
    for (QTabWidget* tabs : MainWindow().findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            pages.emplace_back(tabs->tabText(i).toStdString(), tabs->widget(i));
    return pages;
}

void CProgramUnderTest::ShowPage(QWidget& page) const {
    for (QTabWidget* tabs : MainWindow().findChildren<QTabWidget*>())
        if (const int index = tabs->indexOf(&page); index >= 0)
            tabs->tabBar()->setCurrentIndex(index);
    // The page paints (and fills itself) and its deferred work runs.
    QElapsedTimer clock;
    clock.start();
    Velt::Platform::ProcessEventsUntil([&] { return clock.elapsed() > 200; }, 1000);
}

bool PressButtonWithText(QWidget& window, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && Plain(button->text()) == wanted) {
            button->click();
            return true;
        }
    return false;
}

void CloseFromCode(QWidget& window) {
    if (auto* dialog = dynamic_cast<Velt::Platform::CDialog*>(Velt::Platform::CWnd::FromWidget(&window))) {
        if (!dialog->IsEnded())
            dialog->EndDialog(Velt::Platform::IDCANCEL);
        return;
    }
    // A question is answered with its most cautious button.
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        for (QMessageBox::StandardButton choice : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (QAbstractButton* button = box->button(choice)) {
                button->click();
                return;
            }
    }
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->reject();
    else
        window.close();
}

std::vector<std::string> RunWindowScript(QWidget& mainWindow, const std::function<void()>& trigger,
                                         std::vector<SExpectedWindow> expected, int timeoutMs) {
    std::vector<std::string> problems;
    std::vector<QPointer<QWidget>> seen;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            seen.push_back(widget);
    std::vector<QPointer<QWidget>> opened;
    std::size_t next = 0;
    bool returned = false;
    QElapsedTimer clock;
    clock.start();

    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!IsShownWindow(widget, mainWindow) || Contains(seen, widget))
                continue;
            seen.push_back(widget);
            if (next == expected.size()) {
                problems.push_back("a window nobody expected: \"" + widget->windowTitle().toStdString() + "\"");
                CloseFromCode(*widget);
                continue;
            }
            const SExpectedWindow& step = expected[next++];
            QWidget* owner = &mainWindow;
            if (step.owner == EOwner::OpeningWindow && !opened.empty() && opened.back())
                owner = opened.back();
            opened.push_back(widget);
            // Acted on from the event loop, not from inside this timer, so that a window it opens runs its own loop
            // while the watcher goes on.
            QMetaObject::invokeMethod(
                widget,
                [act = step.act, window = QPointer<QWidget>(widget), ownerWindow = QPointer<QWidget>(owner),
                 &mainWindow] {
                    if (window)
                        act(*window, ownerWindow ? *ownerWindow : mainWindow);
                },
                Qt::QueuedConnection);
        }
        // A window that stays open past the time would hold the test for ever.
        if (clock.elapsed() > timeoutMs)
            for (auto it = opened.rbegin(); it != opened.rend(); ++it)
                if (*it && (*it)->isVisible()) {
                    problems.push_back("still open after " + std::to_string(timeoutMs) + " ms: \"" +
                                       (*it)->windowTitle().toStdString() + "\"");
                    CloseFromCode(**it);
                    break;
                }
    });
    watcher.start();
    QMetaObject::invokeMethod(
        &mainWindow,
        [&] {
            trigger();
            returned = true;
        },
        Qt::QueuedConnection);
    const auto finished = [&] {
        return returned && next == expected.size() &&
               std::none_of(opened.begin(), opened.end(),
                            [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
    };
    // Windows that come after the command returned (queued by it) are waited for as well.
    Velt::Platform::ProcessEventsUntil(finished, timeoutMs + 5000);
    watcher.stop();
    for (std::size_t i = next; i < expected.size(); ++i)
        problems.push_back("did not open: " + expected[i].what);
    return problems;
}

std::vector<std::string> OpenEntry(CProgramUnderTest& program, const SWindowEntry& entry, const LookAt& look,
                                   int timeoutMs) {
    QAction* action = program.MenuAction(entry.menu);
    std::string path;
    for (const std::string& step : entry.menu)
        path += (path.empty() ? "" : " > ") + step;
    if (!action)
        return {"no menu item " + path};
    if (!action->isEnabled())
        return {"menu item " + path + " is disabled"};
    std::vector<SExpectedWindow> expected;
    for (const std::string& button : entry.buttons)
        expected.push_back({"the window with \"" + button + "\"", [button](QWidget& window, QWidget&) {
                                const QPointer<QWidget> guard(&window);
                                // The button opens the next window, whose loop runs inside this call.
                                PressButtonWithText(window, button);
                                if (guard && guard->isVisible())
                                    CloseFromCode(*guard);
                            }});
    expected.push_back({entry.name,
                        [&look, name = std::string(entry.name)](QWidget& window, QWidget& owner) {
                            const QPointer<QWidget> guard(&window);
                            look(window, owner, name);
                            if (guard && guard->isVisible())
                                CloseFromCode(*guard);
                        },
                        entry.buttons.empty() ? EOwner::MainWindow : entry.owner});
    return RunWindowScript(
        program.MainWindow(), [action] { action->trigger(); }, std::move(expected), timeoutMs);
}

void ForEachPage(QWidget& window, const std::function<void(const std::string& suffix)>& fn) {
    QTabWidget* tabs = window.findChild<QTabWidget*>();
    if (!tabs || !tabs->isVisible()) {
        fn({});
        return;
    }
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        fn(Velt::Core::Join({"-", std::to_string(i + 1)}));
    }
}

SStoppedRun RunMultidayAndStop(CProgramUnderTest& program, const LookAt& look, bool messageBoxesShown, int timeoutMs) {
    SStoppedRun run;
    QAction* action = program.MenuAction({"Analysis", "Run Multiday Detection"});
    if (!action || !action->isEnabled()) {
        run.problems.push_back("Analysis > Run Multiday Detection is missing or disabled");
        return run;
    }
    QElapsedTimer clock;
    std::optional<qint64> stopped, ended;
    std::vector<SExpectedWindow> expected;
    const Velt::CHolter* recording = program.App().CurrentRecording();
    if (messageBoxesShown && recording && !recording->GetAnnotationSet().IsEmpty())
        expected.push_back({"the question about resetting the annotations",
                            [](QWidget& window, QWidget&) { PressButtonWithText(window, "Yes"); }});
    expected.push_back(
        {"the progress window of the multiday analysis", [&](QWidget& window, QWidget& owner) {
             // Past its first refresh with some progress, so that it shows the job and its
             // progress, and no longer: an optimised build analyses the test's day within a second.
             const auto* dialog =
                 dynamic_cast<const Velt::Graphics::CProgressDialog*>(Velt::Platform::CWnd::FromWidget(&window));
             Velt::Platform::ProcessEventsUntil(
                 [dialog] { return dialog && dialog->Bar().GetPos() > 0 && !dialog->JobLine().empty(); }, 700);
             look(window, owner, "MultidayProgress");
             QObject::connect(&window, &QObject::destroyed, [&] { ended = clock.elapsed(); });
             clock.start();
             stopped = 0;
             if (!PressButtonWithText(window, "Stop"))
                 run.problems.push_back("the progress window has no Stop button");
         }});
    if (messageBoxesShown)
        expected.push_back({"the message that the analysis stopped", [&](QWidget& window, QWidget& owner) {
                                look(window, owner, "MultidayStopped");
                                CloseFromCode(window);
                            }});
    for (std::string& problem : RunWindowScript(
             program.MainWindow(), [action] { action->trigger(); }, std::move(expected), timeoutMs))
        run.problems.push_back(std::move(problem));
    if (stopped && ended)
        run.secondsToStop = static_cast<double>(*ended - *stopped) / 1000.0;
    return run;
}

} // namespace Velt::TestSupport

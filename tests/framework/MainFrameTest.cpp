/*
 * Opens whole main frames around a communication manager and checks the result from outside: tabs
 * in each pane, menu and toolbar entries, commands, docking of the floating pane, and the layout
 * kept in MainFrame.txt. The suite prepares one module folder for its tests, while each test gets
 * its own configuration folder, log and manager. Most tests go through Config() and Open(), then
 * let pending events run before they measure anything. The frame writes its layout when it is
 * destroyed, so the order of closing, reading and reopening matters.
 */
#include "FakeModules.h"
#include "TestApp.h"
#include "tests/framework/modules/FakeCommandModule.h"

#include "framework/GraphicModule.h"
#include "framework/MainFrameWnd.h"
#include "framework/ModuleLoader.h"
#include "vcore/TextJoin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace Velt::Framework;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// Layout and resize events can post further events, so one pass may leave sizes half settled. Six
// passes of at most 20 ms each keep the wait bounded.
void Settle() {
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Turns actions into comparable texts: a plain separator gives "-", a titled one gives its title
// between dashes, such as "-Fake tools-", and the rest give their own text, which is empty for the
// toolbar buttons made from the configuration. The titled kind is tested first because its title
// sits in a property of the action's widget.
Texts Entries(const QList<QAction*>& actions) {
    Texts texts;
    for (QAction* a : actions) {
        if (a->property("veltTitledSeparator").toBool())
            texts.push_back(Velt::Core::Join(
                {"-", qobject_cast<QWidgetAction*>(a)->defaultWidget()->property("title").toString().toStdString(),
                 "-"}));
        else
            texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    }
    return texts;
}

// A pane without a sheet gives an empty list, since the loop condition checks the pointer first.
Texts TabTitles(CTabInPaneImpl* pane) {
    Texts titles;
    CTab* tab = pane->GetTab();
    for (int i = 0; tab && i < tab->count(); ++i)
        titles.push_back(tab->tabText(i).toStdString());
    return titles;
}

// A frame built from copies of the test page library under the names of real pages, and the test command library.
class MainFrameTest : public ::testing::Test {
protected:
    // Shared by the tests of the suite, hence static; the process id in its name keeps parallel
    // runs apart.
    static inline fs::path s_ModuleFolder;

    static void SetUpTestSuite() {
        s_ModuleFolder = fs::temp_directory_path() / ("velt-frame-modules-" + std::to_string(::getpid()));
        fs::create_directories(s_ModuleFolder);
        const fs::path built = VELT_TEST_MODULE_DIR;
        for (const char* page : {"HistoView.so", "StripView.so", "TemplateView.so", "LogView.so"})
            fs::copy_file(built / "FakePageModule.so", s_ModuleFolder / page, fs::copy_options::overwrite_existing);
        // The same binary behaves according to its file name: as FakeCommandModule.so it brings
        // one command, as ViewCommandsMulti.so an array of two.
        for (const char* commands : {"FakeCommandModule.so", "ViewCommandsMulti.so"})
            fs::copy_file(built / "FakeCommandModule.so", s_ModuleFolder / commands,
                          fs::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(s_ModuleFolder, ec);
    }

    void SetUp() override {
        Testing::TestApp();
        SetModuleFolder(s_ModuleFolder);
        configFolder = fs::temp_directory_path() / ("velt-frame-config-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left; an old MainFrame.txt
        // would change the starting layout.
        fs::remove_all(configFolder);
        fs::create_directories(configFolder);
        // Must come before the frame is built, because the tests look for records written while
        // the libraries load.
        manager.GetLogger()->AddHandler(&handler);
    }
    // The frame goes first: its destruction still uses the manager and writes MainFrame.txt into
    // the folder that is removed below.
    void TearDown() override {
        frame.reset();
        SetModuleFolder({});
        std::error_code ec;
        fs::remove_all(configFolder, ec);
    }

    // One page at the left, two at the right and one floating, plus entries that cannot load: a
    // library that does not exist and a page library listed as a command array. A frame must come
    // up in spite of them.
    static CMainFrameCfg Config() {
        CMainFrameCfg cfg;
        cfg.SetMenu(
            {CMenuSpec::Popup("File", {CMenuSpec::Item(1, "Open"), CMenuSpec::Separator(), CMenuSpec::Item(2, "Exit")}),
             CMenuSpec::Popup("Help", {CMenuSpec::Item(3, "About")})});
        // Two pictures of 16 by 16 side by side: a red square for x from 4 to 11 and a green one
        // for x from 20 to 27. The grey around them, 192 or 0xC0 in each channel, is the colour
        // handed to InitToolbarImages.
        QImage strip(32, 16, QImage::Format_RGB32);
        strip.fill(QColor(192, 192, 192));
        for (int x = 0; x < 32; ++x)
            for (int y = 4; y < 12; ++y)
                if ((x % 16) >= 4 && (x % 16) < 12)
                    strip.setPixelColor(x, y, x < 16 ? QColor(200, 40, 40) : QColor(40, 160, 40));
        cfg.InitToolbarImages(strip, QImage(), QSize(16, 16), 0xC0C0C0);
        cfg.AddToolbarButton(1, "Open recording");
        cfg.AddToolbarButton(0, "");
        cfg.AddToolbarButton(3, "About");
        cfg.AddStatusBar();
        cfg.AddLeftModule("HistoView.so");
        cfg.AddRightModule("StripView.so");
        cfg.AddRightModule("TemplateView.dll");
        cfg.AddFloatingModule("LogView.so");
        cfg.AddCommandModule("FakeCommandModule.so");
        cfg.AddCommandModule("NotInstalled.dll");
        cfg.AddMultiCommandsModule("ViewCommandsMulti.so");
        cfg.AddMultiCommandsModule("HistoView.so"); // a page library, not a command array: logged and skipped
        return cfg;
    }

    // The new frame is built before the assignment destroys the old one. A test that opens a
    // second frame must therefore call frame.reset() first, or the new frame would read the
    // options before the old one has written them.
    CMainFrameWnd& Open(const CMainFrameCfg& cfg) {
        frame = std::make_unique<CMainFrameWnd>("Velt", configFolder.string(), manager, cfg);
        frame->resize(1000, 700);
        frame->show();
        Settle();
        return *frame;
    }

    // Compares whole record texts, so a longer message that merely contains the text does not
    // count.
    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

    // The libraries whose test command announced itself to the other modules (data id 200) while run ran.
    Texts LibrariesHeard(const std::function<void()>& run) {
        // The listener lives on the stack and its script refers to local variables, so it is
        // unregistered before returning. The list gets one entry per message, which means a single
        // name in the result also proves that the command ran just once.
        Texts libraries;
        Testing::CRecordingModule listener("Listener", nullptr);
        listener.m_OnReceive = [&](Testing::CRecordingModule&, const char*, unsigned id, boost::any& data) {
            if (id == 200) {
                std::string library;
                CastData(data, library);
                libraries.push_back(library);
            }
        };
        manager.RegisterModule(&listener);
        run();
        manager.UnRegisterModule("Listener", false);
        return libraries;
    }

    fs::path configFolder;
    // The order of these members matters: they are destroyed from last to first, so the frame goes
    // before the manager, the manager before the handler, and the handler before the log it writes
    // to.
    Texts log;
    Testing::CCollectingHandler handler{&log};
    CCommunicationManager manager;
    std::unique_ptr<CMainFrameWnd> frame;
};

TEST_F(MainFrameTest, ShowsLibraryPagesAndCommandsAndWritesASnapshot) {
    CMainFrameWnd& f = Open(Config());

    ASSERT_EQ(f.GetColumnCount(), 2);
    EXPECT_EQ(TabTitles(f.GetColumn(0)), (Texts{"HistoView"}));
    EXPECT_EQ(TabTitles(f.GetColumn(1)), (Texts{"StripView", "TemplateView"}));
    EXPECT_EQ(TabTitles(f.GetFloatingView()), (Texts{"LogView"}));
    // Selection goes by module name, here "20_StripView", while the tab itself shows the title
    // "StripView".
    EXPECT_EQ(f.GetColumn(1)->GetTabSelected(), "20_StripView");
    EXPECT_TRUE(manager.IsModuleRegistered("20_LogView"));
    EXPECT_TRUE(manager.IsModuleRegistered("25_TemplateViewOptions"));

    // Page commands and the library command, each at the place it asks for.
    EXPECT_EQ(Entries(f.menuBar()->actions()), (Texts{"File", "Options", "Tools", "Help"}));
    // Options and Tools come from the modules and stand between the two configured menus, so index
    // 1 is Options and index 2 is Tools.
    const QList<QAction*> bar = f.menuBar()->actions();
    EXPECT_EQ(Entries(bar[1]->menu()->actions()),
              (Texts{"LogView options", "HistoView options", "StripView options", "TemplateView options"}));
    EXPECT_EQ(Entries(bar[2]->menu()->actions()),
              (Texts{"-Fake tools-", "Run FakeCommandModule", "-Fake tools-", "Run ViewCommandsMulti 1", "-Fake tools-",
                     "Run ViewCommandsMulti 2"}));
    EXPECT_TRUE(Logged("Loading multi-command module: ViewCommandsMulti.so"));
    // The entry is refused because of the kind of object it holds, although the same file has
    // loaded well as the left page.
    EXPECT_TRUE(Logged("The main object of HistoView.so is not a command array"));
    fs::create_directories(VELT_SNAPSHOT_DIR);
    bar[2]->menu()->grab().save(QString::fromStdString((fs::path(VELT_SNAPSHOT_DIR) / "ToolsMenu.png").string()));
    // Each asks for position 0 with separators on both sides; a later button goes before an earlier one.
    EXPECT_EQ(Entries(f.GetToolBar()->actions()),
              (Texts{"-", "Run ViewCommandsMulti 2", "-", "-", "Run ViewCommandsMulti 1", "-", "-",
                     "Run FakeCommandModule", "-", "", "-", ""}));
    EXPECT_TRUE(Logged("Loading command module: NotInstalled.dll"));
    EXPECT_TRUE(Logged("Loading graphic page: TemplateView.dll"));

    // The command reaches every module through the manager; its update follows a shared object.
    const unsigned id = f.GetToolBar()->actions()[7]->data().toUInt();
    EXPECT_EQ(LibrariesHeard([&] { f.GetToolbarAction(id)->trigger(); }), (Texts{"FakeCommandModule"}));
    EXPECT_EQ(f.OnToolTipText(id), "Run FakeCommandModule");

    // Publishing the object alone is not enough for the check; UpdateCommandUI makes the frame ask
    // the command for its state again. The menu entry is checked for the disabled state and the
    // toolbar button for the enabled one, so both kinds of action are covered.
    manager.PublishSharedObject(Velt::Framework::Test::kFakeCommandDisabled, true);
    f.UpdateCommandUI();
    EXPECT_FALSE(f.GetMenuAction(id)->isEnabled());
    manager.PublishSharedObject(Velt::Framework::Test::kFakeCommandDisabled, false);
    f.UpdateCommandUI();
    EXPECT_TRUE(f.GetToolbarAction(id)->isEnabled());

    f.SetWindowTextA("recording.ecg");
    EXPECT_EQ(f.windowTitle().toStdString(), "Velt - recording.ecg");

    const QImage shot = f.grab().toImage();
    fs::create_directories(VELT_SNAPSHOT_DIR);
    const fs::path png = fs::path(VELT_SNAPSHOT_DIR) / "MainFrame.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));
    // The picture is measured in device pixels, so the frame's size is scaled by the pixel ratio
    // before comparing.
    EXPECT_EQ(shot.size(), f.size() * shot.devicePixelRatio());
    // The right pane shows its first page.
    const QPoint inRight = f.GetColumn(1)->mapTo(&f, f.GetColumn(1)->rect().center());
    // The expected colour is read from the page in the current tab, so the check fails if
    // something else is drawn at the centre of the pane.
    const Velt::Platform::COLORREF page =
        Velt::Platform::CWnd::FromWidget(f.GetColumn(1)->GetTab()->currentWidget())->GetBackgroundColour();
    EXPECT_EQ(shot.pixelColor(inRight).rgb(),
              QColor(Velt::Platform::GetRValue(page), Velt::Platform::GetGValue(page), Velt::Platform::GetBValue(page))
                  .rgb());
}

// A frame that is never shown (a batch run) loads the same pages and commands and registers every module, but builds
// no menu bar, toolbar or status bar for them, and no window for a page that works without one; such a page still
// gets its messages and answers, and makes its window when asked for it. A command still runs by its id.
TEST_F(MainFrameTest, NeverShownFrameRegistersEverythingAndBuildsNoMenuToolbarOrStatusBar) {
    CMainFrameCfg cfg = Config();
    cfg.SetNeverShown();
    // Built directly and not through Open, which would show the frame.
    frame = std::make_unique<CMainFrameWnd>("Velt", configFolder.string(), manager, cfg);
    CMainFrameWnd& f = *frame;

    // Only the page that needs its window has one (and a tab); the left pane, left without pages, is gone.
    ASSERT_EQ(f.GetColumnCount(), 1);
    EXPECT_EQ(TabTitles(f.GetColumn(0)), Texts{});
    EXPECT_EQ(TabTitles(f.GetFloatingView()), (Texts{"LogView"}));
    for (const char* module : {"20_HistoView", "20_StripView", "20_TemplateView", "20_LogView",
                               "25_TemplateViewOptions", "30_FakeCommandModule"})
        EXPECT_TRUE(manager.IsModuleRegistered(module)) << module;
    Testing::CRecordingModule tester("Tester", nullptr);
    manager.RegisterModule(&tester);
    // Asks the named module for data id 2, which a page answers by filling in a pointer to itself.
    // The pointer stays null when nothing is filled in, so the callers check it before use.
    const auto page = [&](const char* name) {
        CGraphicModule* found = nullptr;
        manager.AskData("Tester", 2, &found, name);
        return found;
    };
    for (const char* windowless : {"20_HistoView", "20_StripView", "20_TemplateView"}) {
        ASSERT_NE(page(windowless), nullptr) << windowless;
        EXPECT_FALSE(page(windowless)->IsWindow()) << windowless;
    }
    ASSERT_NE(page("20_LogView"), nullptr);
    EXPECT_TRUE(page("20_LogView")->IsWindow());
    // The page has no window yet, and its answer to data id 1 must still name the message: id 7
    // from Tester. This has to precede the PageWidget call below, which makes the window and would
    // spoil the proof.
    manager.SendData("Tester", MP_IMMEDIATE, 7, 0, "20_TemplateView");
    std::string text;
    manager.AskData("Tester", 1, &text, "20_TemplateView");
    EXPECT_EQ(text, "Page TemplateView: 7 from Tester");
    EXPECT_NE(page("20_TemplateView")->PageWidget(), nullptr);
    EXPECT_TRUE(page("20_TemplateView")->IsWindow());
    // The tester is a local object, so it leaves the manager before the rest of the test goes on.
    manager.UnRegisterModule("Tester", false);
    EXPECT_TRUE(Logged("Loading multi-command module: ViewCommandsMulti.so"));

    EXPECT_EQ(f.menuWidget(), nullptr);
    // findChild searches the whole tree below the frame, so this also rules out a bar that was
    // built but not installed.
    EXPECT_EQ(f.findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(f.GetToolBar(), nullptr);
    EXPECT_EQ(f.findChild<QToolBar*>(), nullptr);
    EXPECT_EQ(f.findChild<QStatusBar*>(), nullptr);

    const CCommand* command = f.FindCommand("30_FakeCommandModule");
    ASSERT_NE(command, nullptr);
    // The command has an id from the module range even without a menu entry or button, and
    // OnModuleCommand below needs nothing more to run it.
    const unsigned id = f.GetCommandId(command);
    EXPECT_GE(id, CMainFrameWnd::kFirstCommandId);
    EXPECT_EQ(f.GetMenuAction(id), nullptr);
    EXPECT_EQ(f.GetToolbarAction(id), nullptr);
    EXPECT_EQ(LibrariesHeard([&] { f.OnModuleCommand(id); }), (Texts{"FakeCommandModule"}));
    f.RecalcLayout(); // places the panes without a toolbar
}

TEST_F(MainFrameTest, RestoresItsLayoutFromTheOptionsFile) {
    {
        CMainFrameWnd& f = Open(Config());
        // The 320 is the value followed through the test: it must come back both as the saved pane
        // size and as the real width of column 0.
        f.GetSplitter()->setSizes({320, 500});
        Settle();
        EXPECT_TRUE(f.SetTabSelected("20_TemplateView"));
        EXPECT_FALSE(f.SetTabSelected("20_TemplateView")); // already selected
        f.SwitchPanels();                                  // floating pane from the left to the right
        Settle();
        // The names come in the order left pane, right pane, floating pane.
        std::vector<std::string> selected;
        EXPECT_TRUE(f.GetTabsSelected(selected));
        EXPECT_EQ(selected, (Texts{"20_HistoView", "20_TemplateView", "20_LogView"}));
        // Destroying the frame writes the options file, which the check below and the second frame
        // depend on.
        frame.reset();
    }
    ASSERT_TRUE(fs::exists(configFolder / "MainFrame.txt"));

    CMainFrameWnd& f = Open(Config());
    EXPECT_EQ(f.GetLayoutOptions().iLeftPaneSize, 320);
    EXPECT_EQ(f.GetColumn(0)->width(), 320);
    EXPECT_EQ(f.GetColumn(1)->GetTabSelected(), "20_TemplateView");
    EXPECT_EQ(f.GetFloatingView()->GetDockPos(), AFX_IDW_DOCKBAR_RIGHT);
    frame.reset();

    // A damaged file gives the defaults and is written anew.
    std::ofstream(configFolder / "MainFrame.txt") << "garbage";
    CMainFrameWnd& again = Open(Config());
    EXPECT_EQ(again.GetLayoutOptions().iLeftPaneSize, 200);
    EXPECT_EQ(again.GetColumn(1)->GetTabSelected(), "20_StripView");
    EXPECT_EQ(again.GetFloatingView()->GetDockPos(), AFX_IDW_DOCKBAR_LEFT);
}

TEST_F(MainFrameTest, PanesWithoutPagesGoAway) {
    CMainFrameCfg noFloating; // no left and no floating libraries
    noFloating.AddRightModule("StripView.so");
    noFloating.AddRightModule("TemplateView.so");
    CMainFrameWnd& f = Open(noFloating);
    ASSERT_EQ(f.GetColumnCount(), 1); // the right pane's view took column 0
    EXPECT_EQ(TabTitles(f.GetColumn(0)), (Texts{"StripView", "TemplateView"}));
    EXPECT_FALSE(f.GetFloatingView()->isVisible());
    EXPECT_TRUE(f.SetTabSelected("20_TemplateView"));
    frame.reset();

    CMainFrameOptions saved;
    ASSERT_TRUE(saved.DeserializeOptions((configFolder / "MainFrame.txt").string()));
    // The remaining view is column 0 by position but still the right pane by role, so its tab is
    // saved under the right pane's name. The left size keeps its default of 200 and does not take
    // the width of that view.
    EXPECT_EQ(saved.m_sRightPaneTabSelected, "20_TemplateView");
    EXPECT_EQ(saved.iLeftPaneSize, 200);
}

TEST_F(MainFrameTest, FloatingPaneCollapsesMaximisesAndChangesSides) {
    CMainFrameWnd& f = Open(Config());
    CFloatingView* pane = f.GetFloatingView();
    ASSERT_EQ(pane->GetDockPos(), AFX_IDW_DOCKBAR_LEFT);

    std::string tip;
    // The two buttons sit at the right end of the pane's top strip: 20 pixels from the edge hits
    // hide, 5 pixels hits maximise, and the far left of the strip belongs to neither.
    EXPECT_EQ(pane->HitTest(QPoint(pane->width() - 20, 5), &tip), CFloatingView::HitHideShowButton);
    EXPECT_EQ(tip, "Hide");
    EXPECT_EQ(pane->HitTest(QPoint(pane->width() - 5, 5), &tip), CFloatingView::HitMaximizeMinimizeButton);
    EXPECT_EQ(tip, "Maximize");
    EXPECT_EQ(pane->HitTest(QPoint(5, 5)), CFloatingView::HitClient);

    pane->ClickButton(CFloatingView::HitHideShowButton);
    Settle();
    EXPECT_EQ(pane->width(), CFloatingView::kCollapsedWidth);
    EXPECT_FALSE(pane->GetTab()->isVisible());

    // The pane stays collapsed while it changes sides. At the bottom the narrow dimension is the
    // height, so that is what is compared now.
    f.InvertPanels(); // left to bottom
    Settle();
    EXPECT_EQ(pane->GetDockPos(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(pane->height(), CFloatingView::kCollapsedHeight);

    // The first click expands the pane again; the second lets it take over the room of the
    // splitter.
    pane->ClickButton(CFloatingView::HitHideShowButton);
    pane->ClickButton(CFloatingView::HitMaximizeMinimizeButton);
    Settle();
    EXPECT_TRUE(f.IsPanesMaximized());
    EXPECT_FALSE(f.GetSplitter()->isVisible());
    EXPECT_TRUE(pane->GetTab()->isVisible());
    fs::create_directories(VELT_SNAPSHOT_DIR);
    f.grab().save(QString::fromStdString((fs::path(VELT_SNAPSHOT_DIR) / "MainFrameMaximised.png").string()));

    pane->ClickButton(CFloatingView::HitMaximizeMinimizeButton);
    Settle();
    EXPECT_FALSE(f.IsPanesMaximized());
    EXPECT_TRUE(f.GetSplitter()->isVisible());

    // SwitchPanels moves the pane to the opposite side, while InvertPanels above turned it from a
    // side to the bottom.
    f.SwitchPanels(); // bottom to top
    Settle();
    EXPECT_EQ(pane->GetDockPos(), AFX_IDW_DOCKBAR_TOP);
    // Resets more than the side: the pane must also be expanded afterwards.
    f.DeafultScreenOrganization();
    Settle();
    EXPECT_EQ(pane->GetDockPos(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(pane->IsExpanded());
}

TEST_F(MainFrameTest, NarrowSavedPaneStartsAtTheDefaultSize) {
    CMainFrameOptions options;
    // Only 50 pixels wide and 400 high. Read at start-up, this is replaced by 300 by 500.
    options.m_optionsLeftRightDockView.rBarRect = CBarRect{0, 0, 50, 400};
    ASSERT_TRUE(options.SerializeOptions((configFolder / "MainFrame.txt").string()));
    CMainFrameCfg cfg = Config();
    cfg.DisableFloatOfFloatingModule();
    CMainFrameWnd& f = Open(cfg);
    CFloatingView* pane = f.GetFloatingView();
    EXPECT_EQ(pane->RememberedSize(AFX_IDW_DOCKBAR_LEFT), QSize(300, 500));
    EXPECT_FALSE(pane->features() & QDockWidget::DockWidgetFloatable);

    CFloatingViewOptions narrow = options.m_optionsLeftRightDockView;
    // The same rectangle set on a running pane is kept as 50 by 400, so the replacement belongs to
    // start-up and not to SetOptions.
    pane->SetOptions(narrow);
    EXPECT_EQ(pane->RememberedSize(AFX_IDW_DOCKBAR_LEFT), QSize(50, 400));
}

} // namespace

namespace {

TEST_F(MainFrameTest, ToolbarStaysFlatAtTheTopBesideAPaneAtTheBottomInATallFrameAndAShortOne) {
    CMainFrameWnd& f = Open(Config());
    EXPECT_EQ(f.toolBarArea(f.GetToolBar()), Qt::TopToolBarArea); // pane at the left
    f.resize(1000, 1000);
    f.InvertPanels(); // to the bottom, 500 pixels high
    Settle();
    EXPECT_EQ(f.GetFloatingView()->GetDockPos(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(f.toolBarArea(f.GetToolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(f.GetToolBar()->orientation(), Qt::Horizontal);

    // With the pane at 500 pixels, a height of 620 leaves only 120 for everything else. Even then
    // the toolbar must not move to a side area.
    f.resize(1000, 620);
    Settle();
    EXPECT_EQ(f.toolBarArea(f.GetToolBar()), Qt::TopToolBarArea);
}

TEST_F(MainFrameTest, APaneMovedFromTheTopToASideThatWouldNotFitGets300Pixels) {
    CMainFrameWnd& f = Open(Config());
    CFloatingView* pane = f.GetFloatingView();
    CFloatingViewOptions top;
    top.dwDockPos = AFX_IDW_DOCKBAR_TOP;
    // A top pane 950 wide is fine, but the same width at the left of a frame 1000 wide would leave
    // about 50 pixels for the other panes. DockAt must therefore choose 300.
    top.rBarRect = CBarRect{0, 0, 950, 200};
    pane->SetOptions(top);
    Settle();
    ASSERT_EQ(pane->GetDockPos(), AFX_IDW_DOCKBAR_TOP);
    pane->DockAt(AFX_IDW_DOCKBAR_LEFT);
    Settle();
    EXPECT_EQ(pane->RememberedSize(AFX_IDW_DOCKBAR_LEFT).width(), 300);
    EXPECT_EQ(pane->width(), 300);
}

} // namespace

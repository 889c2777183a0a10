/*
 * Builds the application's main window around a splitter of page panes and one dockable pane, and
 * fills both with pages and commands taken from external libraries. Construction follows a fixed
 * order: the saved layout is read first, then the splitter is made from it, then the host's menu
 * and toolbar, the pages, and last the command libraries. Each command gets a numeric id, and that
 * id links its menu item, its toolbar button, its execution and its state update. Changes to the
 * dockable pane end in RecalcLayout, which hides the splitter while a docked pane is maximised.
 * When the window closes, the layout is captured once into the options and the pages' windows are
 * destroyed; the destructor then writes the options file.
 */
#include "framework/MainFrameWnd.h"

#include "framework/GraphicModule.h"
#include "framework/GuiMessagePoster.h"
#include "framework/ModuleLoader.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalDepth.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Velt::Framework {

namespace {

// Name of the dynamic property that marks a titled separator, which is a widget action and so does
// not answer to QAction::isSeparator().
constexpr const char* kTitledSeparator = "veltTitledSeparator";
constexpr int kMaxTooltipLength = 79; // the tooltip buffer holds 80 characters with the terminator

// A separator with a title: an etched line across the item with the title, in italics, centred over it.
class CTitledSeparator : public QWidget {
public:
    // The italic font is set before the height is measured, so the minimum height fits the font
    // that is painted. The widget is disabled because it is a caption and must not react to the
    // mouse.
    CTitledSeparator(QString title, QWidget* parent) : QWidget(parent), m_Title(std::move(title)) {
        setEnabled(false);
        setProperty("title", m_Title);
        QFont f = font();
        f.setItalic(true);
        setFont(f);
        setMinimumHeight(fontMetrics().height() + 2);
    }
    // The 24 extra pixels leave line showing beside the text: paintEvent blanks the title's width
    // plus 8, so at this size (24 - 8) / 2 = 8 pixels of line remain on each side.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_Title) + 24, fontMetrics().height() + 2};
    }

protected:
    // The order of drawing makes the gap in the line: a dark and a light line run across the whole
    // width, the middle is filled with the window colour, and the title goes on top. Drawing the
    // title before the fill would erase it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int middle = height() / 2;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, middle, width(), middle);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, middle + 1, width(), middle + 1);
        const int textWidth = fontMetrics().horizontalAdvance(m_Title) + 8;
        const QRect textRect((width() - textWidth) / 2, 0, textWidth, height());
        painter.fillRect(textRect, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignCenter, m_Title);
    }

private:
    QString m_Title;
};

// Accepts both kinds of separator, the plain one and the titled one, so that the position search
// stops at either.
bool IsSeparatorEntry(const QAction* entry) {
    return entry->isSeparator() || entry->property(kTitledSeparator).toBool();
}

// Gives the action to insert before. A position at or past the end gives null, which Qt's
// insertAction and insertMenu take as "append".
QAction* EntryAt(const QList<QAction*>& entries, unsigned int position) {
    return position < static_cast<unsigned int>(entries.size()) ? entries[static_cast<int>(position)] : nullptr;
}

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The options are read before OnCreateClient and OnCreate, which take the pane width, the selected
// tabs and the floating pane's place from them. The manager is kept by pointer, and must outlive
// the frame's use of it for logging and for registering modules.
CMainFrameWnd::CMainFrameWnd(std::string title, std::string configFolder, CCommunicationManager& manager,
                             const CMainFrameCfg& cfg)
    : m_Cfg(cfg), m_pManager(&manager), m_sTitle(std::move(title)) {
    // Without a configuration folder the file name stays empty, and the destructor then writes
    // nothing.
    if (!configFolder.empty()) {
        m_sOptionsFile = (std::filesystem::path(configFolder) / "MainFrame.txt").string();
        m_bOptionsRead = m_Options.DeserializeOptions(m_sOptionsFile);
    }
    setObjectName("MainFrame");
    setWindowTitle(ToQt(m_sTitle));
    if (!m_Cfg.m_Icon.isNull())
        setWindowIcon(m_Cfg.m_Icon);
    InstallGuiMessagePoster(manager);
    OnCreateClient();
    OnCreate();
    RecalcLayout();
    PlaceFirstTime();
    // Dialogs and message boxes without a parent of their own belong to this window.
    Velt::Platform::SetMainWindow(this);
}

void CMainFrameWnd::PlaceFirstTime() {
    // The size the window has when it is not maximised (or where nothing maximises it): most of the screen's work
    // area, centred, and never narrower than its menu bar, so every menu shows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to measure, the geometry stays as Qt chose it.
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    // On a work area 1920 wide this gives 1728. A menu bar that needs 1800 raises the width to
    // 1800, and one that needs 2000 is held at 1920.
    QSize size(work.width() * 9 / 10, work.height() * 9 / 10);
    if (HasMenuBar())
        size.setWidth(std::min(std::max(size.width(), menuBar()->sizeHint().width()), work.width()));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(work.center());
    setGeometry(frame);
}

// DestroyWindow has to come before the options are written, since it puts the present layout into
// them; if the window was closed earlier, the call returns at once. The command map holds plain
// pointers, so clearing it deletes no command.
CMainFrameWnd::~CMainFrameWnd() {
    DestroyWindow();
    if (!m_sOptionsFile.empty())
        m_Options.SerializeOptions(m_sOptionsFile);
    m_Commands.clear();
}

void CMainFrameWnd::Log(int level, const char* file, int line, const std::string& text) {
    m_pManager->GetLogger()->Log(static_cast<Velt::Logging::LogLevel>(level), file, line, text);
}

// Both columns are made here, before it is known whether either has pages; OnCreate removes an
// empty one later. Column 0 is the left pane and the last column the right one, an order that
// OnCreate and DestroyWindow rely on.
void CMainFrameWnd::OnCreateClient() {
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName("PaneSplitter");
    m_pSplitter->setChildrenCollapsible(false);
    for (int column = 0; column < 2; ++column) {
        auto* view = new CPaneView(m_pSplitter);
        view->setObjectName(column == 0 ? "LeftPane" : "RightPane");
        view->OnInitialUpdate();
        m_pSplitter->addWidget(view);
        m_Columns.push_back(view);
    }
    // The left pane keeps its width when the frame is resized; the right pane takes the rest.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    // The 100 is a starting value for the right pane; its real width follows from the stretch
    // factors once the splitter has its size.
    m_pSplitter->setSizes({m_Options.iLeftPaneSize, 100});
    setCentralWidget(m_pSplitter);
}

// The order of the steps matters. The host's menu and toolbar come first, because module commands
// are placed among their entries. The pages of the floating, left and right panes follow, then the
// command libraries, so commands that belong to pages get lower ids than those of the command
// libraries.
void CMainFrameWnd::OnCreate() {
    // A frame that is never shown leaves out what only a person could use; building a menu bar or a toolbar would
    // also load the image format plug-ins, for the style's icon of their extension button.
    if (!m_Cfg.m_bNeverShown) {
        BuildHostMenu();
        if (m_Cfg.m_bStatusBar) {
            m_pStatusBar = new QStatusBar(this);
            setStatusBar(m_pStatusBar);
        }
        m_pToolBar = new QToolBar("Toolbar", this);
        m_pToolBar->setObjectName("Toolbar");
        m_pToolBar->setMovable(true);
        addToolBar(Qt::TopToolBarArea, m_pToolBar);
        BuildHostToolbar();
    }
    // This replaces Qt's default set of options; tabbed docking is left out, so docks are not
    // stacked on one another as tabs.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);

    // The pane exists before its pages are registered, and its message target is set so that its
    // maximise, restore and hide/show messages reach OnFloatingViewMessage.
    m_pFloatingView = new CFloatingView(this);
    m_pFloatingView->Create(this, kFloatingViewId, m_Options.m_optionsLeftRightDockView, m_Cfg.m_bFloatingMayFloat);
    m_pFloatingView->SetMessageTarget([this](unsigned int message) { OnFloatingViewMessage(message); });
    RegisterGraphicPages(m_Cfg.m_FloatingModules, m_pFloatingView);
    if (!m_pFloatingView->HasPages())
        m_pFloatingView->hide();
    else if (!m_Options.m_sFloatingPaneTabSelected.empty())
        m_pFloatingView->SetTabSelected(m_Options.m_sFloatingPaneTabSelected);
    // A first start (or a layout that could not be read) shows every tab of the pane whole.
    if (!m_bOptionsRead && m_pFloatingView->HasPages())
        m_pFloatingView->WidenForWholeTabs(WidestPane());

    RegisterGraphicPages(m_Cfg.m_LeftModules, m_Columns[0]);
    if (!m_Columns[0]->HasPages())
        DeleteColumn(0); // the right pane's view becomes column 0
    else if (!m_Options.m_sLeftPaneTabSelected.empty())
        m_Columns[0]->SetTabSelected(m_Options.m_sLeftPaneTabSelected);

    // Taken after the left column may have been deleted, so the last column is the right pane in
    // either case.
    CPaneView* right = m_Columns.back();
    RegisterGraphicPages(m_Cfg.m_RightModules, right);
    // The right pane is removed only while there is another column, so one column remains even
    // when neither side has pages. After the deletion the pointer "right" is dangling; the else
    // keeps it from being used.
    if (m_Columns.size() == 2 && !right->HasPages())
        DeleteColumn(1);
    else if (!m_Options.m_sRightPaneTabSelected.empty())
        right->SetTabSelected(m_Options.m_sRightPaneTabSelected);

    LoadCommandLibraries();
    if (m_Cfg.m_bNeverShown)
        return; // no item or button to keep up to date

    // The timer is what keeps toolbar buttons up to date, as they have no moment of opening; menus
    // are also refreshed when they open.
    m_pIdleTimer = new QTimer(this);
    // No idle update while a dialog runs modally (a progress window's job may be changing the recording that the
    // commands' update handlers read on this thread).
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] {
        if (Velt::Platform::ModalDialogDepth() == 0)
            UpdateCommandUI();
    });
    m_pIdleTimer->start(250);
}

// For example, a work area 1920 wide gives 768. The result is 0 when there is no screen.
int CMainFrameWnd::WidestPane() {
    // Two fifths of the screen's work area: the pages beside keep the room their toolbars take in one row (the
    // editor's about 950 pixels). On a narrower screen the pane keeps its first width and wraps its tabs into rows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() * 2 / 5 : 0;
}

// Has to be asked before menuBar() is called, because QMainWindow creates a menu bar on the first
// such call.
bool CMainFrameWnd::HasMenuBar() const {
    return m_Cfg.m_bHasMenu && !m_Cfg.m_bNeverShown;
}

// A frame that is never shown has no toolbar, as OnCreate returns to its page loading without
// making one, so the pointer is tested first.
bool CMainFrameWnd::HasToolbarButtons() const {
    return m_pToolBar && m_Cfg.IsToolbarInitialized();
}

void CMainFrameWnd::BuildHostMenu() {
    if (!HasMenuBar())
        return;
    QMenuBar* bar = menuBar();
    // A std::function, because the lambda calls itself for nested popups and a plain lambda cannot
    // name itself. It is captured by reference, which holds since it runs only within this method;
    // the connected handlers capture the frame and the id, not this function.
    std::function<void(QMenu*, const std::vector<CMenuSpec>&)> fill = [&](QMenu* menu,
                                                                          const std::vector<CMenuSpec>& items) {
        for (const CMenuSpec& item : items) {
            if (item.IsSeparator()) {
                menu->addSeparator();
            } else if (item.IsPopup()) {
                QMenu* sub = menu->addMenu(ToQt(item.text));
                // Refreshing on opening shows the state of this moment instead of one up to 250 ms
                // old.
                connect(sub, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
                fill(sub, item.items);
            } else {
                QAction* action = menu->addAction(ToQt(item.text));
                // RankOf reads this number to tell module commands from host entries. A host id
                // must therefore differ from the ids given out from kFirstCommandId on, or the
                // entry would be ranked as that command.
                action->setData(item.id);
                m_HostActions.emplace(item.id, action);
                connect(action, &QAction::triggered, this, [this, id = item.id] { OnHostCommand(id); });
            }
        }
    };
    // Top-level entries follow the same three cases as nested ones, but are added to the bar
    // itself; everything below a popup is left to fill.
    for (const CMenuSpec& entry : m_Cfg.m_Menu) {
        if (entry.IsSeparator()) {
            bar->addSeparator();
        } else if (entry.IsPopup()) {
            QMenu* popup = bar->addMenu(ToQt(entry.text));
            connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
            fill(popup, entry.items);
        } else {
            QAction* action = bar->addAction(ToQt(entry.text));
            action->setData(entry.id);
            m_HostActions.emplace(entry.id, action);
            connect(action, &QAction::triggered, this, [this, id = entry.id] { OnHostCommand(id); });
        }
    }
}

void CMainFrameWnd::BuildHostToolbar() {
    if (!HasToolbarButtons())
        return;
    const QSize buttonSize(m_Cfg.m_iButtonWidth, m_Cfg.m_iButtonHeight);
    if (buttonSize.isValid() && !buttonSize.isEmpty())
        m_pToolBar->setIconSize(buttonSize);
    // Counts pictures, not entries, since separators have none in the strip. With ids 10, 0, 11
    // and a button width of 16, button 10 is cut at x = 0 and button 11 at x = 16.
    int image = 0;
    for (unsigned int id : m_Cfg.m_ButtonIds) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        const QRect cell(image * m_Cfg.m_iButtonWidth, 0, m_Cfg.m_iButtonWidth, m_Cfg.m_iButtonHeight);
        ++image;
        QIcon icon(QPixmap::fromImage(m_Cfg.m_bmpToolbar.copy(cell)));
        // Without a strip for the disabled state, Qt derives the disabled look from the normal
        // picture.
        if (!m_Cfg.m_bmpToolbarDisabled.isNull())
            icon.addPixmap(QPixmap::fromImage(m_Cfg.m_bmpToolbarDisabled.copy(cell)), QIcon::Disabled);
        QAction* action = m_pToolBar->addAction(icon, {});
        action->setData(id);
        action->setToolTip(ToQt(OnToolTipText(id)));
        m_HostActions.emplace(id, action);
        connect(action, &QAction::triggered, this, [this, id] { OnHostCommand(id); });
    }
}

// Loads each library, registers its page and commands, and hands the pages to the pane in one
// call, in the order of the list. A library that fails is logged and passed over, so it does not
// keep the others out.
void CMainFrameWnd::RegisterGraphicPages(const std::vector<std::string>& libraries, CTabInPaneImpl* pane) {
    std::vector<CGraphicModule*> pages;
    for (const std::string& library : libraries) {
        Log(Velt::Logging::FINER, __FILE__, __LINE__, "Loading graphic page: " + library);
        try {
            std::string error;
            CObject* object = LoadExternalObject(library.c_str(), &error);
            if (!object)
                throw std::runtime_error(error.empty() ? "Unable to find " + library : error);
            auto* page = dynamic_cast<CGraphicModule*>(object);
            if (!page)
                throw std::runtime_error("The main object of " + library + " is not a page");
            m_pManager->RegisterModule(page);
            // The page is listed before its commands are registered, so trouble with the commands
            // does not cost the page its place. RegisterMultiCommand accepts null for a page
            // without commands.
            pages.push_back(page);
            RegisterMultiCommand(page->GetMultiCommandModule());
        } catch (const std::runtime_error& e) {
            Log(Velt::Logging::FINER, __FILE__, __LINE__, e.what());
        } catch (...) {
            Log(Velt::Logging::FINER, __FILE__, __LINE__, "Unknown exception while loading graphic page " + library);
        }
    }
    // A frame that is never shown leaves out the windows of the pages that do their work without one.
    if (m_Cfg.m_bNeverShown)
        std::erase_if(pages, [](const CGraphicModule* page) { return !page->NeedsWindowWhenNeverShown(); });
    // Pages taken out of the list stay registered with the manager, and so do their commands; they
    // are just not handed to the pane.
    if (pane)
        pane->LoadPages(pages);
}

// One loader serves both kinds of library; the flag chooses whether the main object is treated as
// a single command or as an array of them. Each library has its own try block, so a failure ends
// that library and not the loop.
void CMainFrameWnd::LoadCommandLibraries() {
    const auto load = [this](const std::vector<std::string>& libraries, const char* what, bool multi) {
        for (const std::string& library : libraries) {
            Log(Velt::Logging::FINER, __FILE__, __LINE__, std::string(what) + library);
            try {
                std::string error;
                CObject* object = LoadExternalObject(library.c_str(), &error);
                if (!object)
                    throw std::runtime_error(error);
                if (multi) {
                    auto* modules = dynamic_cast<CMultiCommandModule*>(object);
                    if (!modules)
                        throw std::runtime_error("The main object of " + library + " is not a command array");
                    RegisterMultiCommand(modules);
                } else {
                    auto* module = dynamic_cast<CCommandModule*>(object);
                    if (!module)
                        throw std::runtime_error("The main object of " + library + " is not a command module");
                    RegisterCommand(module);
                }
            } catch (const std::runtime_error& e) {
                // The std::exception handler that follows is needed as well: running out of ids is
                // reported by a logic_error, which is not a runtime_error.
                Log(Velt::Logging::FINER, __FILE__, __LINE__, e.what());
            } catch (const std::exception& e) {
                Log(Velt::Logging::FINER, __FILE__, __LINE__, e.what());
            } catch (...) {
                Log(Velt::Logging::FINER, __FILE__, __LINE__, "Unknown exception");
            }
        }
    };
    // Single commands are loaded before the arrays, and ids are given out in that order.
    load(m_Cfg.m_CommandModules, "Loading command module: ", false);
    load(m_Cfg.m_MultiCommandModules, "Loading multi-command module: ", true);
}

// The pointer leaves m_Columns before the view is deleted, so the list never holds a dead view.
// Deleting the widget also takes it out of the splitter. An index outside the list throws from
// at().
void CMainFrameWnd::DeleteColumn(int index) {
    CPaneView* view = m_Columns.at(static_cast<std::size_t>(index));
    m_Columns.erase(m_Columns.begin() + index);
    delete view;
    // The remaining view must take the whole width. If it is the former left pane, its factor was
    // 0 until now.
    if (!m_Columns.empty())
        m_pSplitter->setStretchFactor(0, 1);
}

// Null is accepted for the array and for its entries. Each command is tried on its own, unlike
// RegisterCommand called directly, which lets its exception out to the caller.
void CMainFrameWnd::RegisterMultiCommand(CMultiCommandModule* modules) {
    if (!modules)
        return;
    for (int i = 0; i < modules->GetSize(); ++i) {
        CCommandModule* module = modules->GetAt(i);
        if (!module)
            continue;
        try {
            RegisterCommand(module);
        } catch (const std::exception& e) {
            // One command that cannot be placed does not keep the others out; say why it is missing.
            Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                std::string("Command ") + module->CCommand::Name() + " not added: " + e.what());
        } catch (...) {
            Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                std::string("Command ") + module->CCommand::Name() + " not added");
        }
    }
}

// Registers the module, gives it the next id and adds the menu item and button it asks for. A
// command without menu names or picture gets no entry but can still be found by name. The bitmap
// getter must return an object even when there is no picture, because the result is used without a
// null test.
void CMainFrameWnd::RegisterCommand(CCommandModule* module) {
    if (!module)
        return;
    m_pManager->RegisterModule(module);
    // Ids run upwards without gaps, since entries are not removed while the frame works; the
    // largest key plus one is therefore free. The order of ids is the order of registration.
    const unsigned int id = m_Commands.empty() ? kFirstCommandId : m_Commands.rbegin()->first + 1;
    if (id > kLastCommandId)
        throw std::logic_error("Ops... no more space for commands");
    CCommand* command = module;
    // Entered before the item and button are made, because the button's tooltip is looked up by id
    // in this map.
    m_Commands[id] = command;
    if (HasMenuBar() && !std::string(command->GetMenuName()).empty() &&
        !std::string(command->GetMenuItemName()).empty())
        AddMenuItem(id, command);
    if (HasToolbarButtons() && !command->GetToolbarButtonBitmap()->Image().isNull())
        AddToolbarButton(id, command);
}

// The menu item and the toolbar button of one command are separate actions that share the id. The
// handler keeps the id and not the command pointer; OnModuleCommand looks the command up when it
// fires.
QAction* CMainFrameWnd::NewCommandAction(unsigned int id, const std::string& text) {
    auto* action = new QAction(ToQt(text), this);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnModuleCommand(id); });
    return action;
}

// Puts the item into the popup whose title equals the command's menu name, and creates that popup
// when there is none. The texts are compared exactly, so a mnemonic "&" must match as well.
void CMainFrameWnd::AddMenuItem(unsigned int id, CCommand* command) {
    QMenuBar* bar = menuBar();
    const QString menuName = command->GetMenuName();
    QMenu* popup = nullptr;
    for (QAction* entry : bar->actions()) {
        if (entry->text() == menuName) {
            // Null when the entry of that name is a plain item and not a popup; a new popup is
            // then made beside it.
            popup = entry->menu();
            break;
        }
    }
    if (!popup) {
        popup = new QMenu(menuName, bar);
        const unsigned int pos = EvaluateSpecialPos(bar->actions(), command->GetMenuPosition());
        bar->insertMenu(EntryAt(bar->actions(), pos), popup);
        connect(popup, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        m_AddedPopups.push_back(popup);
    }
    const int wanted = command->GetMenuItemPosition();
    // The wanted position goes in twice: once as the rank to compare with, which stays the same,
    // and once as the index where the search begins, which moves down.
    const unsigned int pos = GetActualPosRecursive(popup->actions(), wanted, wanted, true);
    QAction* item = NewCommandAction(id, command->GetMenuItemName());
    popup->insertAction(EntryAt(popup->actions(), pos), item);
    m_MenuActions[id] = item;

    if (!command->GetMenuItemSperatorBefore())
        return;
    // The separator goes above the first entry with this text. If an earlier item has the same
    // text, that is the earlier one and not the item just added.
    QAction* first = nullptr;
    for (QAction* entry : popup->actions())
        if (entry->text() == item->text()) {
            first = entry;
            break;
        }
    const std::string title = command->GetMenuItemSeparatorString();
    if (title.empty()) {
        popup->insertSeparator(first);
    } else {
        // The action takes ownership of the widget set on it. Because it is not a separator to Qt,
        // the property set below is what makes the position search recognise it.
        auto* separator = new QWidgetAction(popup);
        separator->setDefaultWidget(new CTitledSeparator(ToQt(title), popup));
        separator->setEnabled(false);
        separator->setData(0u);
        separator->setProperty(kTitledSeparator, true);
        popup->insertAction(first, separator);
    }
}

void CMainFrameWnd::AddToolbarButton(unsigned int id, CCommand* command) {
    const QImage& image = command->GetToolbarButtonBitmap()->Image();
    const QImage& disabled = command->GetToolbarButtonDisabledBitmap()->Image();
    QIcon icon(QPixmap::fromImage(image));
    // With no picture of its own for the disabled state, the button shows the normal one unchanged
    // there, not Qt's greyed version.
    icon.addPixmap(QPixmap::fromImage(disabled.isNull() ? image : disabled), QIcon::Disabled);
    QAction* button = NewCommandAction(id, command->GetMenuItemName());
    button->setIcon(icon);
    button->setToolTip(ToQt(OnToolTipText(id)));
    // The cast to int turns the unsigned 0xFFFFFFFF and 0xFFFFFFFE into -1 and -2, the form in
    // which EvaluateSpecialPos knows the special positions.
    const int wanted = static_cast<int>(command->GetToolbarButtonPosition());
    const unsigned int index = GetActualPosRecursive(m_pToolBar->actions(), wanted, wanted, false);
    m_pToolBar->insertAction(EntryAt(m_pToolBar->actions(), index), button);
    m_ToolbarActions[id] = button;
    // The separator after the button must go in first, while index still names the button. With
    // the button at 3 it is put at 4; the one before then takes 3 and moves the others to 4 and 5.
    if (command->GetToolbarButtonSperatorAfter()) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        m_pToolBar->insertAction(EntryAt(m_pToolBar->actions(), index + 1), separator);
    }
    if (command->GetToolbarButtonSperatorBefore()) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        m_pToolBar->insertAction(button, separator);
    }
}

// These are -1 (the end) and -2 (before the last entry) as unsigned numbers.
bool CMainFrameWnd::IsSpecialPos(unsigned int position) {
    return position == 0xFFFFFFFFu || position == 0xFFFFFFFEu;
}

// Turns a position into an index. Zero and above pass through unchanged, even past the end, which
// callers handle; -2 means before the last entry, and other negative values mean the end. For
// File, Edit, Help, -2 gives 2, just before Help; for File, separator, Help it gives 1, so the
// separator stays with Help.
unsigned int CMainFrameWnd::EvaluateSpecialPos(const QList<QAction*>& entries, int position) {
    const auto n = static_cast<unsigned int>(entries.size());
    if (position >= 0)
        return static_cast<unsigned int>(position);
    if (position != -2)
        return n;
    if (n <= 1)
        return 0;
    // Before the last entry, or before the separator that precedes it.
    return entries[static_cast<int>(n - 2)]->isSeparator() ? n - 2 : n - 1;
}

// The rank of a module command is the position it asked for, which may differ from where it
// stands. Host entries, and actions whose data holds no number, have no such wish and rank by
// their present index.
unsigned int CMainFrameWnd::RankOf(QAction* entry, unsigned int index, bool menu) const {
    bool ok = false;
    const unsigned int id = entry->data().toUInt(&ok);
    auto it = ok ? m_Commands.find(id) : m_Commands.end();
    if (it == m_Commands.end())
        return index;
    return menu ? static_cast<unsigned int>(it->second->GetMenuItemPosition()) : it->second->GetToolbarButtonPosition();
}

// Finds the index at which to insert, walking back from the wanted place until an entry ranks no
// higher than the new one. With ranks 0, 5, 10 and 7 wanted, the start is cut to index 2; 10 is
// too high, 5 is lower, so the result is 2, between them. The result lies between 0 and the number
// of entries. Each call goes one index down, so the walk ends.
unsigned int CMainFrameWnd::GetActualPosRecursive(const QList<QAction*>& entries, int wanted, int position,
                                                  bool menu) const {
    unsigned int p = EvaluateSpecialPos(entries, position);
    const auto n = static_cast<unsigned int>(entries.size());
    if (n == 0)
        return 0;
    if (p >= n)
        p = n - 1;
    QAction* entry = entries[static_cast<int>(p)];
    // The walk does not cross a separator; the new entry goes in front of it. With rank 0,
    // separator, rank 10 and 5 wanted, the result is 1, and the separator stays directly above the
    // entry of rank 10.
    if (IsSeparatorEntry(entry))
        return p;
    const unsigned int rank = RankOf(entry, p, menu);
    // Compared as unsigned, so -1 and -2 become the two largest numbers and rank above ordinary
    // positions.
    const auto target = static_cast<unsigned int>(wanted);
    // Two commands that both ask for the end of a menu keep their registration order.
    if (menu && IsSpecialPos(rank) && IsSpecialPos(target))
        return wanted == -1 ? p + 1 : p;
    // Between equal ordinary ranks the later registration goes in front of the earlier one.
    if (rank == target)
        return p;
    if (rank < target)
        return p + 1;
    return p == 0 ? 0 : GetActualPosRecursive(entries, wanted, static_cast<int>(p - 1), menu);
}

// Exceptions from a command are stopped here, since Qt does not support them passing through its
// signal delivery. The text is logged and then shown to the user.
void CMainFrameWnd::OnModuleCommand(unsigned int id) {
    auto it = m_Commands.find(id);
    if (it == m_Commands.end())
        return;
    try {
        it->second->Execute();
    } catch (const std::exception& e) {
        Log(Velt::Logging::SEVERE, __FILE__, __LINE__, e.what());
        ShowCommandError(e.what());
    } catch (...) {
        Log(Velt::Logging::SEVERE, __FILE__, __LINE__, "Unknown exception");
        ShowCommandError("Unknown exception");
    }
}

void CMainFrameWnd::ShowCommandError(const std::string& text) {
    Velt::Platform::MessageBox(text, m_sTitle, Velt::Platform::MB_OK | Velt::Platform::MB_ICONERROR);
}

void CMainFrameWnd::OnUpdateModuleCommand(CCmdUI* pCmdUI) {
    auto it = pCmdUI ? m_Commands.find(pCmdUI->m_nID) : m_Commands.end();
    if (it != m_Commands.end())
        it->second->UpdateUI(pCmdUI);
}

// Wraps the action in a command UI object, which the command's own update then works on. Errors
// are logged without a message box: this runs from the timer, and a box would come back with each
// tick.
void CMainFrameWnd::UpdateAction(unsigned int id, QAction* action, bool module) {
    if (!action)
        return;
    Velt::Platform::CActionCmdUI ui(id, action);
    try {
        if (module)
            OnUpdateModuleCommand(&ui);
        else
            OnUpdateHostCommand(&ui);
    } catch (const std::exception& e) {
        Log(Velt::Logging::SEVERE, __FILE__, __LINE__, e.what());
    }
    // A module command whose update leaves its state alone stays enabled.
    if (module && !ui.m_bEnableChanged)
        action->setEnabled(true);
}

void CMainFrameWnd::UpdateCommandUI() {
    // Each item and button gets its own update, as each shows the command on its own.
    for (const auto& [id, command] : m_Commands) {
        if (auto item = m_MenuActions.find(id); item != m_MenuActions.end())
            UpdateAction(id, item->second, true);
        if (auto button = m_ToolbarActions.find(id); button != m_ToolbarActions.end())
            UpdateAction(id, button->second, true);
    }
    for (const auto& [id, action] : m_HostActions)
        UpdateAction(id, action, false);
}

// A module command's text takes precedence over a host tooltip for the same id. Longer text is cut
// to its first 79 bytes; id 0, which marks a separator in the button list, gives an empty text.
std::string CMainFrameWnd::OnToolTipText(unsigned int id) const {
    if (id == 0)
        return {};
    std::string text;
    if (auto host = m_Cfg.m_ButtonTooltips.find(id); host != m_Cfg.m_ButtonTooltips.end())
        text = host->second;
    if (auto command = m_Commands.find(id); command != m_Commands.end())
        text = command->second->GetMenuItemName();
    if (text.size() > kMaxTooltipLength)
        text.resize(kMaxTooltipLength);
    return text;
}

// Searches by identity of the object, not by name; 0 means that the command is not registered.
unsigned int CMainFrameWnd::GetCommandId(const CCommand* command) const {
    for (const auto& [id, registered] : m_Commands)
        if (registered == command)
            return id;
    return 0;
}

// If several commands share a name, the one with the lowest id, registered first, is returned.
const CCommand* CMainFrameWnd::FindCommand(const std::string& name) const {
    for (const auto& [id, command] : m_Commands)
        if (command && name == command->Name())
            return command;
    return nullptr;
}

QAction* CMainFrameWnd::GetMenuAction(unsigned int id) const {
    auto it = m_MenuActions.find(id);
    return it == m_MenuActions.end() ? nullptr : it->second;
}

QAction* CMainFrameWnd::GetToolbarAction(unsigned int id) const {
    auto it = m_ToolbarActions.find(id);
    return it == m_ToolbarActions.end() ? nullptr : it->second;
}

// Built from the stored title each time, so repeated calls replace the added part instead of
// lengthening it: "App" with "One" and then "Two" ends as "App - Two". Null counts as an empty
// text.
void CMainFrameWnd::SetWindowTextA(const char* text) {
    setWindowTitle(ToQt(m_sTitle + " - " + (text ? text : "")));
}

// Appends to the list and leaves what it already holds, columns from left to right and then the
// floating pane. The result tells whether this call added a name.
bool CMainFrameWnd::GetTabsSelected(std::vector<std::string>& names) const {
    const std::size_t before = names.size();
    const auto add = [&names](const std::string& name) {
        if (!name.empty())
            names.push_back(name);
    };
    for (CPaneView* column : m_Columns)
        add(column->GetTabSelected());
    add(m_pFloatingView->GetTabSelected());
    return names.size() > before;
}

bool CMainFrameWnd::SetTabSelected(const std::string& name) {
    bool selected = false;
    for (CPaneView* column : m_Columns)
        selected = column->SetTabSelected(name) || selected;
    // The call stands before "||", here and in the loop, so each pane is asked even after one has
    // selected the tab.
    selected = m_pFloatingView->SetTabSelected(name) || selected;
    return selected;
}

void CMainFrameWnd::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // DestroyWindow saves the pane width and the floating pane's place only when this is set.
    m_bWasShown = true;
}

// The call is queued, so it runs from the event loop after this event is done; Qt drops it if the
// frame is gone by then.
void CMainFrameWnd::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Placed again once the new size is laid out.
    QMetaObject::invokeMethod(
        this, [this] { RecalcLayout(); }, Qt::QueuedConnection);
}

void CMainFrameWnd::closeEvent(QCloseEvent* event) {
    DestroyWindow();
    QMainWindow::closeEvent(event);
}

// Captures the layout and then takes down the pages' windows. It runs once: the destructor calls
// it again after a close, and by then the panes are hidden and their pages' windows destroyed, so
// a second reading could replace good values.
void CMainFrameWnd::DestroyWindow() {
    if (m_bLayoutCaptured)
        return;
    m_bLayoutCaptured = true;
    // With a single column, the left pane's width and tab keep the values from the options, so
    // they are not lost while that pane is absent.
    if (m_Columns.size() == 2) {
        // A frame that was never shown has no widths to keep.
        if (m_bWasShown && m_Columns[0]->width() > 0)
            m_Options.iLeftPaneSize = m_Columns[0]->width();
        m_Options.m_sLeftPaneTabSelected = m_Columns[0]->GetTabSelected();
        m_Options.m_sRightPaneTabSelected = m_Columns[1]->GetTabSelected();
    } else if (m_Columns.size() == 1) {
        m_Options.m_sRightPaneTabSelected = m_Columns[0]->GetTabSelected();
    }
    m_Options.m_sFloatingPaneTabSelected = m_pFloatingView->GetTabSelected();
    if (m_bWasShown && m_pFloatingView->HasPages())
        m_pFloatingView->GetOptions(m_Options.m_optionsLeftRightDockView);
    // The pages' windows go with the frame, each told first, as the frame's windows are when it is destroyed: a page
    // writes its settings, its ECG toolbar the choices it remembers. The page objects stay with their libraries.
    // The panes are hidden first: a sheet that loses its shown page would show the next one, for nothing.
    std::vector<CTabInPaneImpl*> panes(m_Columns.begin(), m_Columns.end());
    panes.push_back(m_pFloatingView);
    m_pSplitter->hide();
    m_pFloatingView->hide();
    // The loop runs over a copy of the tab's page list, so it does not depend on that list staying
    // the same while windows are destroyed. Pages without a window are passed over.
    for (CTabInPaneImpl* pane : panes)
        if (CTab* tab = pane ? pane->GetTab() : nullptr)
            for (CGraphicModule* page : std::vector<CGraphicModule*>(tab->Pages()))
                if (page && page->IsWindow())
                    page->DestroyWindow();
}

// Does nothing until the floating pane has been created. The splitter's visibility and the toolbar
// are settled first, and the pane is laid out last in the space they leave.
void CMainFrameWnd::RecalcLayout() {
    if (!m_pFloatingView)
        return;
    const unsigned int pos = m_pFloatingView->GetDockPos();
    // Position 0 means floating. A floating pane takes no room from the splitter, so the splitter
    // is hidden only when the pane is both docked and maximised.
    m_pSplitter->setVisible(pos == 0 || !m_bMaximized);
    if (m_pToolBar)
        PlaceToolbar();
    if (m_pFloatingView->HasPages())
        m_pFloatingView->ApplyLayout();
}

void CMainFrameWnd::PlaceToolbar() {
    // The toolbar lies flat along the top wherever the pane is docked. Beside a pane at the top or bottom it could
    // stand upright on the left only in a dock bar as tall as the pages; here the left side runs down beside the
    // pane too, which it would squeeze, and whether the toolbar fitted depended on the moment the pages were
    // measured, so that a layout restored at the start showed it upright where the same layout in a session did not.
    if (toolBarArea(m_pToolBar) != Qt::TopToolBarArea || !m_pToolBar->isVisible())
        addToolBar(Qt::TopToolBarArea, m_pToolBar);
    m_pToolBar->setOrientation(Qt::Horizontal);
}

// The cases mostly set the maximised flag; it takes effect in the RecalcLayout after the switch.
// An unknown message returns before that and changes nothing.
void CMainFrameWnd::OnFloatingViewMessage(unsigned int message) {
    switch (message) {
    case CFloatingView::WM_HIDESHOW_DONE:
        m_pFloatingView->DockAt(m_pFloatingView->GetDockPos());
        m_bMaximized = false;
        break;
    case CFloatingView::WM_MAXIMIZE:
        m_bMaximized = true;
        break;
    case CFloatingView::WM_RESTORE:
        m_bMaximized = false;
        break;
    default:
        return;
    }
    RecalcLayout();
}

// Moves the docked pane between a horizontal and a vertical side: top and right change places, as
// do left and bottom, so a second call brings it back. Both the frame's flag and the pane's own
// maximised state are cleared, or RecalcLayout would keep the splitter hidden.
void CMainFrameWnd::InvertPanels() {
    const unsigned int pos = m_pFloatingView->GetDockPos();
    if (pos == 0)
        return; // a floating pane keeps its place
    m_bMaximized = false;
    m_pFloatingView->SetMaximized(false);
    static const std::map<unsigned int, unsigned int> next{{AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_RIGHT},
                                                           {AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_TOP},
                                                           {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_BOTTOM},
                                                           {AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT}};
    // A docked position other than the four known sides makes at() throw std::out_of_range.
    m_pFloatingView->DockAt(next.at(pos));
    RecalcLayout();
    RecalcLayout();
}

// Moves the docked pane to the opposite side, so its orientation stays the same; a floating pane
// is left where it is.
void CMainFrameWnd::SwitchPanels() {
    const unsigned int pos = m_pFloatingView->GetDockPos();
    if (pos == 0)
        return;
    m_bMaximized = false;
    m_pFloatingView->SetMaximized(false);
    static const std::map<unsigned int, unsigned int> opposite{{AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM},
                                                               {AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_TOP},
                                                               {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT},
                                                               {AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_LEFT}};
    m_pFloatingView->DockAt(opposite.at(pos));
    RecalcLayout();
}

// Puts the options and the panes' sizes back to their defaults. The saved tab names are cleared
// too, but the tabs selected at present are not changed here.
void CMainFrameWnd::DeafultScreenOrganization() {
    m_Options.Clear();
    m_bMaximized = false;
    m_pFloatingView->SetMaximized(false);
    if (m_Columns.size() == 2) {
        // This minimum stays in force afterwards, so from then on the left pane cannot be dragged
        // narrower than 200.
        m_Columns[0]->setMinimumWidth(200);
        // A splitter 1000 wide is divided into 200 and 800. One without a width yet counts as 300,
        // giving 200 and 100, and 100 is also the least the right pane is given.
        const int total = m_pSplitter->width() > 0 ? m_pSplitter->width() : 300;
        m_pSplitter->setSizes({200, std::max(total - 200, 100)});
    }
    if (m_pFloatingView->HasPages()) {
        CFloatingViewOptions defaults = m_Options.m_optionsLeftRightDockView;
        m_pFloatingView->SetOptions(defaults);
        // Widened from its default width as on a first start, so that its tabs show whole where
        // there is room.
        m_pFloatingView->WidenForWholeTabs(WidestPane());
    }
    RecalcLayout();
}

// Takes a combination of the CBRS_ALIGN flags, for example CBRS_ORIENT_VERT for left and right.
// The allowed sides are not in the saved options, so a choice made here has to be made again at
// each start.
void CMainFrameWnd::EnableFloatingDocking(std::uint32_t dockStyle) {
    m_pFloatingView->SetDockStyle(dockStyle);
}

} // namespace Velt::Framework

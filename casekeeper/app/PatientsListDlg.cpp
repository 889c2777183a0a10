/*
 * Runs the main window of the archive browser: it picks and opens an archive, lists its recordings
 * sorted and filtered, and starts opening, importing, analysing and deleting them. OnInitDialog
 * prepares the columns and posts a message, whose handler fills the archive selector and so opens
 * the archive used last; FillList then rebuilds the rows from m_Database. Each row carries a
 * position in m_RowMap, which leads back to the item's number in the archive, so both are always
 * rebuilt together. The archive calls back into the window through hooks set in the constructor
 * for progress, waiting and demographics. Settings go straight into the options shared with the
 * caller, and Guarded saves them when they differ from the last saved copy.
 */
#include "casekeeper/app/PatientsListDlg.h"

#include "casekeeper/app/ColumnsDialog.h"
#include "casekeeper/app/JobResultsDialog.h"
#include "casekeeper/app/MultiImportDialog.h"
#include "casekeeper/app/ProgramIcon.h"
#include "casekeeper/core/ItemCells.h"
#include "graphics/dialogs/FileBrowser.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/optionpages/DlgDemographics.h"
#include "logging/LevelFile.h"
#include "logging/LogHandler.h"
#include "model/FileSearch.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalAnswerer.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/ui/AboutBox.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "plugins/kernel/ui/PluginInfo.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/regex.hpp>

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace Velt::CaseKeeper {

using namespace Platform;

namespace {

constexpr UINT kDeferredStart = WM_USER + 1;
constexpr UINT_PTR kCloseTimer = 1;
constexpr const char* kProductName = "Qenda";
constexpr const char* kAboutVersion = "for Qenda v3.2.0";
constexpr const char* kArchiveLabelText = "Select Archive:";
constexpr const char* kQuickFilterLabelText = "Quick filter for Line Number (N), ID and Subject Name:";

// The controls that keep their distance to the bottom edge when the window changes size.
constexpr UINT kBottomControls[] = {CPatientsListDlg::kImportSingleId,  CPatientsListDlg::kImportRecordsId,
                                    CPatientsListDlg::kImportGroupId,   CPatientsListDlg::kStartupGroupId,
                                    CPatientsListDlg::kShowAtStartupId, CPatientsListDlg::kRefreshId,
                                    CPatientsListDlg::kOpenGroupId,     CPatientsListDlg::kOpenId,
                                    CPatientsListDlg::kRefreshGroupId,  CPatientsListDlg::kCloseId};

std::string Lower(std::string text) {
    boost::algorithm::to_lower(text);
    return text;
}

// Matches a quick filter: as a regular expression, or, when the text is none, as plain text.
class CQuickFilter {
public:
    // Builds both patterns from the lower-cased filter; the text compared is not lowered here, so
    // it has to arrive in lower case. regex_match needs the whole text to match, hence the ".*" at
    // the open ends: with the filter "12", StartsWith accepts "120" but not "312", while Contains
    // accepts both.
    explicit CQuickFilter(const std::string& text) : m_Text(Lower(text)) {
        try {
            m_Contains = boost::regex("^.*" + m_Text + ".*$");
            m_StartsWith = boost::regex(m_Text + ".*$");
            m_bRegex = true;
        } catch (const boost::regex_error&) {
            // Reached with a filter such as "(", which is no complete expression. The flag sends
            // both tests to the plain text search, so a half-typed expression still filters the
            // list.
            m_bRegex = false;
        }
    }
    bool StartsWith(const std::string& text) const {
        return m_bRegex ? boost::regex_match(text, m_StartsWith) : text.rfind(m_Text, 0) == 0;
    }
    bool Contains(const std::string& text) const {
        return m_bRegex ? boost::regex_match(text, m_Contains) : text.find(m_Text) != std::string::npos;
    }

private:
    std::string m_Text;
    boost::regex m_Contains;
    boost::regex m_StartsWith;
    bool m_bRegex = false;
};

// The format names and extensions of the input plug-ins, in registry order; false, after telling the user, when
// no reader is loaded. An error while listing the extensions leaves them out.
bool InputFormats(std::list<std::string>& names, std::list<std::string>& extensions) {
    PluginSystem::CInputPluginRegistry& registry = PluginSystem::GetPluginKernel()->GetInputRegistry();
    registry.GetFormatNames(names);
    if (names.empty()) {
        MessageBox("No input plugins loaded. No file can be opened.", {}, MB_OK | MB_ICONERROR);
        return false;
    }
    try {
        registry.GetExtensions(extensions);
    } catch (const std::exception&) {
        // Left out whole, since a part of them would pair with the wrong format names: the file chooser then offers
        // all files, and a plug-in still opens the files it reads.
        extensions.clear();
    }
    return true;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// m_Launcher reads the parameter configFolder, so it has to be declared before m_ConfigFolder,
// which moves the text out of it; m_KernelOptionsPath has to come after m_ConfigFolder, from which
// it is built.
CPatientsListDlg::CPatientsListDlg(COptions& options, std::string configFolder)
    : CDialog(129, nullptr), m_pOptions(&options), m_SavedOptions(options), m_Database(options.InstanceGUID, true),
      m_Launcher(CProgramLauncher::Installed(configFolder)), m_ConfigFolder(std::move(configFolder)),
      m_KernelOptionsPath(m_ConfigFolder + "Kernel.txt") {
    // The archive object gets the address of m_Launcher and hooks that capture this window, so the
    // window has to stay at its place in memory and outlive the archive's calls.
    m_Database.SetLauncher(&m_Launcher);
    m_Database.SetJobRunner([this](const std::vector<CArchiveJob>& jobs) { RunJobs(jobs); });
    m_Database.SetLockWaiter([this](const std::function<bool()>& tryTake) { return WaitForArchive(tryTake); });
    m_Database.SetDemographicsEditor(
        [this](Aecg::CAnnotatedECG& document, const std::string& ok, const std::string& cancel) {
            return EditDemographics(document, ok, cancel);
        });
    MapMessage(kDeferredStart, [this](WPARAM, LPARAM) {
        OnDeferredStart();
        return LRESULT(0);
    });
    // A plain command from the selector does nothing; only the change of its selection, mapped
    // next, opens an archive.
    MapCommand(kArchiveSelectorId, [] {});
    MapNotify(kArchiveSelectorId, CBN_SELCHANGE, [this] { OnArchiveChosen(); });
    // Refills at each change of the filter text. The argument -1 asks for no selection, and
    // FillList takes the focus only when it selects a row, so typing goes on undisturbed.
    MapNotify(kQuickFilterId, EN_CHANGE, [this] { FillList(-1); });
    MapCommand(kShowAtStartupId, [this] { m_pOptions->ShowAtStartup = m_ShowAtStartup.GetCheck() == BST_CHECKED; });
    MapCommand(kImportSingleId, [this] { OnImportSingle(); });
    MapCommand(kImportRecordsId, [this] { OnImportRecords(); });
    MapCommand(kOpenId, [this] { OnOpenSelected(); });
    MapCommand(kRefreshId, [this] { OnRefresh(); });
    MapCommand(kCloseId, [this] { EndDialog(IDCANCEL); });
    MapNotify(kListId, NM_DBLCLK, [this] { OnOpenSelected(); });
    MapNotify(kListId, LVN_COLUMNCLICK, [this] { OnColumnClick(m_List.GetClickedColumn()); });
    MapNotify(kListId, HDN_ENDTRACK, [this] { OnColumnWidthsChanged(); });
}

CPatientsListDlg::~CPatientsListDlg() = default;

LRESULT CPatientsListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // When the handling throws, Guarded reports the error and the message counts as answered with
    // 0.
    Guarded([&] { result = CDialog::WindowProc(message, wParam, lParam); });
    return result;
}

// Runs an action and turns its exceptions into a log entry and a message box, so that a failed
// command leaves the window running. Code that Qt or a menu calls without passing through
// WindowProc has to be wrapped in this by its caller.
void CPatientsListDlg::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const CModalWithoutAnswererError&) {
        // This handler stands before the general one, whose MessageBox would again need somebody
        // to answer it.
        throw; // no person to tell: the program ends and says why
    } catch (const std::exception& e) {
        m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
        MessageBox(e.what(), {}, MB_OK | MB_ICONERROR);
    }
    // Reached after a reported error too, so settings changed before a command failed are kept;
    // the rethrown error above skips it.
    SaveOptionsIfChanged();
}

void CPatientsListDlg::SaveOptionsIfChanged() {
    // Compares all options with the copy made at the last save, so handlers just change the
    // options and need not say so. The many messages that change nothing cost no file access.
    if (*m_pOptions == m_SavedOptions)
        return;
    m_pOptions->Save(m_ConfigFolder);
    // The copy follows only after a save that did not throw; otherwise the difference remains and
    // the next call tries again.
    m_SavedOptions = *m_pOptions;
}

void CPatientsListDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(582, 267);
    SetDialogCaption("Patients List");
    // Both labels share the id 0xFFFF, since no code here looks them up by id. Controls that
    // OnSize must move need an id of their own and an entry in kBottomControls.
    CreateControl(m_ArchiveLabel, kArchiveLabelText, SS_LEFT, 7, 8, 60, 9, 0xFFFF);
    // Without WS_VSCROLL: the window layer would lay a scroll bar of the control over the drop-down arrow, so that
    // a click on the arrow did nothing (the drop-down list scrolls by itself).
    CreateControl(m_ArchiveSelector, "", CBS_DROPDOWNLIST | WS_TABSTOP, 70, 6, 330, 12, kArchiveSelectorId);
    CreateControl(m_QuickFilterLabel, kQuickFilterLabelText, SS_LEFT, 7, 25, 190, 9, 0xFFFF);
    CreateControl(m_QuickFilter, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 200, 23, 200, 12, kQuickFilterId);
    CreateControl(m_ToBeUpdated, "(*) TBU: To Be Updated", SS_RIGHT, 470, 25, 105, 9, kToBeUpdatedId);
    CreateControl(m_List, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 40, 568, 180, kListId);
    CreateControl(m_StartupGroup, "Startup", BS_GROUPBOX, 7, 224, 118, 38, kStartupGroupId);
    CreateControl(m_ShowAtStartup, "  Always show patient\r\n  list at program startup", BS_AUTOCHECKBOX | WS_TABSTOP,
                  13, 234, 108, 24, kShowAtStartupId);
    CreateControl(m_ImportGroup, "Import record", BS_GROUPBOX, 131, 224, 196, 38, kImportGroupId);
    CreateControl(m_ImportSingle, "Import Single Record", BS_PUSHBUTTON | WS_TABSTOP, 137, 238, 90, 16,
                  kImportSingleId);
    CreateControl(m_ImportRecords, "Import Records", BS_PUSHBUTTON | WS_TABSTOP, 231, 238, 90, 16, kImportRecordsId);
    CreateControl(m_OpenGroup, "Open", BS_GROUPBOX, 333, 224, 110, 38, kOpenGroupId);
    CreateControl(m_Open, "Open Selected Record/s", BS_PUSHBUTTON | WS_TABSTOP, 339, 238, 98, 16, kOpenId);
    CreateControl(m_RefreshGroup, "Refresh", BS_GROUPBOX, 449, 224, 66, 38, kRefreshGroupId);
    CreateControl(m_Refresh, "Refresh", BS_PUSHBUTTON | WS_TABSTOP, 455, 238, 54, 16, kRefreshId);
    CreateControl(m_Close, "Close", BS_PUSHBUTTON | WS_TABSTOP, 521, 238, 54, 16, kCloseId);
}

void CPatientsListDlg::DoDataExchange(CDataExchange* dx) {
    // Ties the filter field to m_QuickFilterText: UpdateData(TRUE) reads the field into the
    // member, UpdateData(FALSE) writes the member back to the field.
    DDX_Text(dx, kQuickFilterId, m_QuickFilterText);
}

bool CPatientsListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(std::string(kProductName) + " CaseKeeper");
    m_Database.SetUseSessionFile(m_pOptions->UseSessionFile);
    m_KernelOptions.Load(m_KernelOptionsPath);
    if (m_pOptions->LoggerActive)
        ConfigureLogging();
    // The window keeps its designed size as its least, and its maximise box works: the list grows and the bottom
    // buttons keep their distance to the lower edge (OnSize), from the client area remembered before it is shown.
    Widget()->setMinimumSize(Widget()->size());
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Widget()->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // OnSize measures its first change from this rectangle and does nothing while it is empty, so
    // it has to be taken once the controls stand in their designed places.
    GetClientRect(&m_PreviousClient);
    // Maximised when it shows, by the modal loop: shown here already, the window would be neither modal nor
    // maximised.
    if (m_pOptions->Maximized)
        Widget()->setWindowState(Widget()->windowState() | Qt::WindowMaximized);
    // One icon at several sizes: the big and the small one, and the one shown while the window is minimised.
    Widget()->setWindowIcon(ProgramIcon());
    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    ConnectRightClicks();
    m_ToBeUpdated.ShowWindow(SW_HIDE);
    // The columns have to exist before FillList runs, as it writes the cells by column position.
    RebuildColumns();
    m_ShowAtStartup.SetCheck(m_pOptions->ShowAtStartup ? BST_CHECKED : BST_UNCHECKED);
    // Posted rather than called, so that OnInitDialog returns first. Opening an archive can bring
    // up message boxes, progress and reports, which need the window and its message loop to be
    // running.
    PostMessage(kDeferredStart);
    return true;
}

void CPatientsListDlg::OnDeferredStart() {
    CWaitCursorScope wait;
    // Paints the window now; opening the archive in the next step may keep this thread busy for a
    // while.
    UpdateWindow();
    FillArchiveSelector();
}

// Creates the log file handler once and keeps it. Switching the log off and on again only toggles
// the logger, since adding a second handler would write each entry twice. When no handler can be
// made, the logger is left as it was.
void CPatientsListDlg::ConfigureLogging() {
    if (m_pLogHandler) {
        m_Logger.SetEnabled(true);
        return;
    }
    m_pLogHandler = Logging::CreateProgramFileHandler(m_ConfigFolder, "LoggingPatList.txt");
    if (m_pLogHandler) {
        m_Logger.AddHandler(m_pLogHandler);
        m_Logger.SetEnabled(true);
    }
}

// The option is changed here and not saved; the next SaveOptionsIfChanged sees the difference.
// Switching on goes through ConfigureLogging, because the handler may not exist yet when the
// program started with the log off.
void CPatientsListDlg::SwitchLogging() {
    if (m_pOptions->LoggerActive) {
        m_pOptions->LoggerActive = false;
        m_Logger.SetEnabled(false);
        return;
    }
    m_pOptions->LoggerActive = true;
    ConfigureLogging();
}

// ---- the window menu and the about box ----

void CPatientsListDlg::OnContextMenu(CWnd* /*wnd*/, CPoint point) {
    // The list and its header have menus of their own; a right click anywhere else shows the window menu.
    if (point.x == -1 && point.y == -1) {
        // The keyboard's menu key sends the point (-1, -1) in place of a mouse position; the menu
        // then opens at the window's top left corner.
        CRect rect;
        GetWindowRect(&rect);
        point = rect.TopLeft();
    }
    ShowWindowMenu(point);
}

// Builds the menu anew at each call, with the entries greyed by the window's present state: a
// normal window can be minimised and maximised but not restored, a maximised one restored and
// minimised.
void CPatientsListDlg::ShowWindowMenu(CPoint point) {
    const bool minimized = Widget()->isMinimized();
    const bool maximized = Widget()->isMaximized();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | (minimized || maximized ? 0u : MF_GRAYED), kWindowRestore, "&Restore");
    menu.AppendMenu(MF_STRING | (minimized ? MF_GRAYED : 0u), kWindowMinimize, "Mi&nimize");
    menu.AppendMenu(MF_STRING | (maximized ? MF_GRAYED : 0u), kWindowMaximize, "Ma&ximize");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kWindowClose, "&Close\tAlt+F4");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kAboutCommand, kAboutText);
    // With TPM_RETURNCMD the chosen id comes back as the result instead of as a command message,
    // and 0 means the menu was dismissed. The choice is therefore passed on by hand, under
    // Guarded.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, point.x, point.y, this));
    if (chosen != 0)
        Guarded([&] { OnSysCommand(chosen); });
}

void CPatientsListDlg::OnSysCommand(UINT id) {
    // The ids 16 to 31 (0x10 to 0x1F) differ only in their lowest four bits, which Windows keeps
    // for its own use in system commands, so the whole range counts as the one about command.
    if (id >= 16 && id <= 31) {
        ShowAboutBox();
        return;
    }
    switch (id) {
    case kWindowMinimize:
        ShowWindow(SW_MINIMIZE);
        break;
    case kWindowMaximize:
        ShowWindow(SW_SHOWMAXIMIZED);
        break;
    case kWindowRestore:
        ShowWindow(SW_RESTORE);
        break;
    case kWindowClose:
        EndDialog(IDCANCEL);
        break;
    default:
        break;
    }
}

// Hands the about box two actions: one shows the plug-in dialog and saves its options afterwards,
// the other switches the log. Both capture local or member references, which hold because the box
// is run from within this call.
void CPatientsListDlg::ShowAboutBox() {
    PluginSystem::CKernel& kernel = *PluginSystem::GetPluginKernel();
    // What the plug-in dialog loaded and the folder it used last are kept at once.
    PluginSystem::RunAboutBox(
        {"CaseKeeper", kAboutVersion, ""}, kernel, m_pOptions->LoggerActive,
        [this, &kernel] {
            PluginSystem::ShowPluginInfo(m_KernelOptions, kernel);
            try {
                // A failed save is only logged and stays inside this action, so the about box goes
                // on working.
                m_KernelOptions.Save(m_KernelOptionsPath, kernel);
            } catch (const std::exception& e) {
                m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
            }
        },
        [this] { SwitchLogging(); }, this);
}

void CPatientsListDlg::PaintMinimized() {
    QWidget* widget = Widget();
    QPainter painter(widget);
    painter.fillRect(widget->rect(), widget->palette().window());
    // The icon is at most 32 pixels and shrinks to fit: in a window of 160 by 24 the size is 24,
    // drawn at x = (160 - 24) / 2 = 68 and y = 0. A window without width or height gives 0 and
    // draws nothing.
    const int size = std::min({32, widget->width(), widget->height()});
    if (size <= 0)
        return;
    const QImage icon = ProgramIconImage(size);
    painter.drawImage(QPoint((widget->width() - size) / 2, (widget->height() - size) / 2), icon);
}

// ---- the archive ----

void CPatientsListDlg::EnableImport(bool enable) {
    m_ImportSingle.EnableWindow(enable);
    m_ImportRecords.EnableWindow(enable);
}

// Rebuilds the selector from the options and then opens the archive used last, if it is in the
// list. Callers that want another archive opened set LastUsedDatabase first; callers that want
// none clear it, as CloseArchive does.
void CPatientsListDlg::FillArchiveSelector() {
    // Reads the filter field first, so that the UpdateData(FALSE) below writes back what the user
    // typed and not an older text.
    UpdateData(TRUE);
    // Imports stay off until OpenArchive has found the archive valid.
    EnableImport(false);
    m_ArchiveSelector.ResetContent();
    int selected = -1;
    const auto& archives = m_pOptions->LastUsedDatabasesList;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        m_ArchiveSelector.AddString(archives[i]);
        // The loop goes on after a match, so the last of several equal entries wins: with A, B, A
        // and A in use, position 2 is selected, the one ChooseArchiveFolder appended last.
        if (archives[i] == m_pOptions->LastUsedDatabase)
            selected = static_cast<int>(i);
    }
    // These two entries have to follow the archives in this order, because OnArchiveChosen tells
    // them apart by position alone.
    m_ArchiveSelector.AddString(kOpenExisting);
    m_ArchiveSelector.AddString(kCreateNew);
    m_ArchiveSelector.SetCurSel(selected);
    UpdateData(FALSE);
    if (selected >= 0)
        OpenArchive(selected);
}

void CPatientsListDlg::OnArchiveChosen() {
    // With three archives, positions 0 to 2 open one of them, 3 asks for an existing folder and 4
    // for a folder to create an archive in.
    const int position = m_ArchiveSelector.GetCurSel();
    const int count = static_cast<int>(m_pOptions->LastUsedDatabasesList.size());
    if (position < 0)
        return;
    if (position < count)
        OpenArchive(position);
    else if (position == count)
        ChooseArchiveFolder(false);
    else if (position == count + 1)
        ChooseArchiveFolder(true);
}

// Ends in FillArchiveSelector in each case, directly or through CloseArchive, so the selector
// never stays on one of the two command entries.
void CPatientsListDlg::ChooseArchiveFolder(bool create) {
    PluginSystem::CFolderBrowser browser(false, create);
    if (!browser.Browse("", false, this)) {
        // The selector goes back to the archive in use.
        FillArchiveSelector();
        return;
    }
    const std::string folder = browser.GetChosenFolder();
    if (create) {
        try {
            CQuorvelDatabase::CreateDB(folder);
        } catch (const std::exception&) {
            MessageBox("Impossible to create database in\r\n" + folder + "\r\nIs the folder empty and accesible?", {},
                       MB_OK);
            CloseArchive();
            return;
        }
    }
    // The new folder is made the one in use and put in the list before the refill, which then
    // finds and opens it. Whether it really holds an archive is settled in OpenArchive, which
    // takes it out of the list again if not.
    m_pOptions->LastUsedDatabase = folder;
    m_pOptions->LastUsedDatabasesList.push_back(folder);
    FillArchiveSelector();
}

// Opens the archive at that position of the options' list and fills the list of recordings.
// Returns false for a position outside the list and for a folder that is no archive; the latter is
// also removed from the options.
bool CPatientsListDlg::OpenArchive(int index) {
    CWaitCursorScope wait;
    m_ToBeUpdated.ShowWindow(SW_HIDE);
    auto& archives = m_pOptions->LastUsedDatabasesList;
    if (index < 0 || static_cast<std::size_t>(index) >= archives.size())
        return false;
    const std::string folder = archives[static_cast<std::size_t>(index)];
    m_Database.Open(folder, true);
    // An archive that can only be read gets the warning with its reason; the results of waiting
    // jobs are shown only for one that can be written.
    if (m_Database.IsValid() && !m_Database.GetReadOnlyReason().empty())
        MessageBox(folder + "\r\ncan only be read: recordings cannot be imported, analysed or deleted.\r\n" +
                       m_Database.GetReadOnlyReason(),
                   {}, MB_OK | MB_ICONWARNING);
    else if (m_Database.IsValid())
        ShowPendingJobResults();
    if (m_Database.IsValid()) {
        if (m_Database.HasItemsToUpdate()) {
            // Declining leaves the archive open and usable and shows the "(*) TBU" note, which
            // stays until the next OpenArchive hides it.
            if (MessageBox("The selected database seems to be an old version DB and it needs to be update.\r\nThis "
                           "operation may take a while.\r\nDo you want to update it now? ",
                           {}, MB_YESNO) == IDYES) {
                CWaitCursorScope updating;
                m_Database.UpdateAll(false);
            } else {
                m_ToBeUpdated.ShowWindow(SW_SHOW);
            }
        }
        m_pOptions->LastUsedDatabase = folder;
        EnableImport(true);
        // The item number 0 stands for no current item and becomes -1, FillList's value for
        // selecting nothing.
        const std::uint32_t current = m_Database.GetCurrentItem();
        FillList(current != 0 ? static_cast<int>(current) : -1);
        return true;
    }
    MessageBox(folder + "\r\ndo not seem a valid database.\r\nIt will be removed from the list.", {}, MB_OK);
    // The entry goes before CloseArchive refills the selector, so that the refill no longer offers
    // it.
    archives.erase(archives.begin() + index);
    CloseArchive();
    return false;
}

void CPatientsListDlg::CloseArchive() {
    // Cleared before the refill: FillArchiveSelector would otherwise find the archive in the list
    // and open it again, and a folder that fails to open would come straight back here.
    m_pOptions->LastUsedDatabase.clear();
    FillArchiveSelector();
    EnableImport(false);
    m_List.DeleteAllItems();
    m_RowMap.clear();
}

// ---- the list ----

void CPatientsListDlg::RebuildColumns() {
    // Removes column 0 until none is left, since the remaining ones move up after each removal.
    while (m_List.GetColumnCount() > 0)
        m_List.DeleteColumn(0);
    int position = 0;
    for (CPatientListColumn& column : m_pOptions->Columns) {
        if (!column.bVisible)
            continue;
        // A column the list refuses is marked hidden in the options as well. List positions are
        // translated by counting visible columns, and one that counts as visible without being in
        // the list would shift all those after it.
        if (m_List.InsertColumn(position, column.Label, column.Format, column.Width) < 0)
            column.bVisible = false;
        else
            ++position;
    }
}

CPatientListColumn CPatientsListDlg::GetVisibleColumn(int position) const {
    return CaseKeeper::GetVisibleColumn(m_pOptions->Columns, position);
}

// The number has to begin with the filter, while name and id may contain it anywhere: "12" finds
// the recordings 12 and 120 but not 312, and also any subject whose id has "12" in it.
bool CPatientsListDlg::PassesFilter(const CQuorvelDBItem& item, const std::string& filter) const {
    const CQuickFilter quick(filter);
    return quick.StartsWith(GetItemDataText(item, kItemNumber, true)) ||
           quick.Contains(GetItemDataText(item, kItemSubjectName, true)) ||
           quick.Contains(GetItemDataText(item, kItemSubjectId, true));
}

// Rebuilds all rows: reads the filter field, sorts the archive's items, then adds those that pass
// the filter. selectItem is an item's number in the archive, not a row, and -1 selects nothing; an
// item that the filter leaves out is not selected either.
void CPatientsListDlg::FillList(int selectItem) {
    UpdateData(TRUE);
    CWaitCursorScope wait;
    m_Database.SortItems(m_pOptions->LastSortingAscending, m_pOptions->LastSortingColumn);
    UpdateSortMarks();
    m_List.DeleteAllItems();
    m_RowMap.clear();
    std::vector<CPatientListColumn> shown;
    for (const CPatientListColumn& column : m_pOptions->Columns)
        if (column.bVisible)
            shown.push_back(column);
    // Item folders without a readable item are listed too, in their place, so that none vanishes without a word.
    std::vector<CQuorvelDBItem> items;
    for (const CQuorvelDBItem& item : m_Database.GetItems())
        if (item.m_bValid)
            items.push_back(item);
    // GetItems comes already sorted, so a second sort is needed only when damaged items were
    // appended at the end and have to move to their places.
    if (!m_Database.GetDamagedItems().empty()) {
        items.insert(items.end(), m_Database.GetDamagedItems().begin(), m_Database.GetDamagedItems().end());
        SortItemList(items, m_pOptions->LastSortingColumn, m_pOptions->LastSortingAscending);
    }
    for (const CQuorvelDBItem& item : items) {
        if (!m_QuickFilterText.empty() && !PassesFilter(item, m_QuickFilterText))
            continue;
        const std::string problem = m_Database.GetItemProblem(std::uint32_t(item.m_DBItemIndex));
        int row = -1;
        for (std::size_t c = 0; c < shown.size(); ++c) {
            // A damaged item has nothing to show but its number and what is wrong with it.
            const std::string text = shown[c].DataId == kItemStatus && !problem.empty() ? problem
                                     : item.m_bValid || shown[c].DataId == kItemNumber
                                         ? GetItemDataText(item, shown[c].DataId, false)
                                         : std::string();
            // The first visible column creates the row and the others fill it, so with no visible
            // column there are no rows. The row's data is its position in m_RowMap: when item 42
            // is the third one listed, m_RowMap[2] is 42 and the row carries 2.
            if (c == 0) {
                row = m_List.InsertItem(m_List.GetItemCount(), text);
                m_RowMap.push_back(static_cast<std::uint32_t>(item.m_DBItemIndex));
                m_List.SetItemData(row, m_RowMap.size() - 1);
            } else {
                m_List.SetItemText(row, static_cast<int>(c), text);
            }
        }
        if (row >= 0 && selectItem >= 0 && item.m_DBItemIndex == selectItem) {
            m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_List.EnsureVisible(row, FALSE);
            m_List.SetFocus();
        }
    }
    UpdateCutCellTips();
}

// Gives a tool tip with the full text to each cell that is too narrow for it, in one column or,
// with a negative argument, in all of them. Needs to run after each refill and each change of
// width, or tips would be missing or left over.
void CPatientsListDlg::UpdateCutCellTips(int column) {
    auto* tree = qobject_cast<QTreeWidget*>(m_List.Widget());
    if (!tree)
        return;
    // The text stands between the item view's margins on either side.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? tree->columnCount() - 1 : column;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        for (int c = first; c <= last; ++c) {
            const QString text = item->text(c);
            // With a style margin of 2, margins is 2 * (2 + 1) = 6: a text 95 pixels wide needs
            // 101 and is cut in a column of 100, while one of 94 just fits.
            const bool cut = QFontMetrics(item->font(c)).horizontalAdvance(text) + margins > tree->columnWidth(c);
            // The empty text removes the tip of a cell that has become wide enough.
            item->setToolTip(c, cut ? text : QString());
        }
    }
}

void CPatientsListDlg::UpdateSortMarks() {
    // The sorting column is stored by its data id, so its place among the visible columns has to
    // be searched for. It may be hidden: the list stays sorted by it, and no column carries the
    // mark.
    for (int position = 0; position < m_List.GetColumnCount(); ++position) {
        if (GetVisibleColumn(position).DataId == m_pOptions->LastSortingColumn) {
            m_List.SetSortMark(position, m_pOptions->LastSortingAscending);
            return;
        }
    }
    m_List.SetSortMark(-1, true);
}

void CPatientsListDlg::OnColumnClick(int listColumn) {
    if (listColumn < 0 || listColumn >= m_List.GetColumnCount())
        return;
    // A list position counts visible columns only, so it is translated to the data id first: with
    // the second of three columns hidden, a click on position 1 means the third.
    m_pOptions->ClickSortColumn(GetVisibleColumn(listColumn).DataId);
    FillList(-1);
}

void CPatientsListDlg::OnColumnWidthsChanged() {
    std::vector<std::int32_t> widths;
    // The widths are collected in list order, which is the order of the visible columns in the
    // options; StoreVisibleWidths relies on that to pair them.
    for (int position = 0; position < m_List.GetColumnCount(); ++position)
        widths.push_back(m_List.GetColumnWidth(position));
    StoreVisibleWidths(m_pOptions->Columns, widths);
}

void CPatientsListDlg::OnHeaderRightClick() {
    CColumnsDialog dialog(m_pOptions->Columns, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    // Noted before the options take over the dialog's columns; afterwards nothing would tell the
    // new columns from those shown before.
    std::set<std::int32_t> shownBefore;
    for (const CPatientListColumn& column : m_pOptions->Columns)
        if (column.bVisible)
            shownBefore.insert(column.DataId);
    m_pOptions->Columns = dialog.GetColumns();
    RebuildColumns();
    // The cells have to be filled before the widths are measured, as LVSCW_AUTOSIZE goes by the
    // contents.
    FillList(-1);
    // A column just added gets the width its heading and its cells need, at least that of a seven-digit count (a
    // count of beats of two days): the catalogue's narrow default would cut them ("197..."). Those shown before keep
    // the width the user gave them.
    const int count = m_List.GetStringWidth("9999999") + 16;
    int position = 0;
    for (CPatientListColumn& column : m_pOptions->Columns) {
        if (!column.bVisible)
            continue;
        if (!shownBefore.count(column.DataId)) {
            m_List.SetColumnWidth(position, LVSCW_AUTOSIZE);
            // The widest of three counts: a default of 40, a measured 90 and a seven-digit width
            // of 65 give 90. The result goes into the options too, so the column keeps it at the
            // next RebuildColumns.
            column.Width = std::max({column.Width, m_List.GetColumnWidth(position), count});
            m_List.SetColumnWidth(position, column.Width);
        }
        ++position;
    }
}

// Lays the controls out by the change since the last size, not by absolute places. If the client
// area grows from 600 to 650 pixels in height, dy is 50: the bottom controls move down by 50 and
// the list becomes 50 taller, so the gap between them stays.
void CPatientsListDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (!m_List.IsWindow() || m_PreviousClient.IsRectEmpty())
        return;
    const int dx = cx - m_PreviousClient.Width();
    const int dy = cy - m_PreviousClient.Height();
    for (const UINT id : kBottomControls) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            CRect place;
            control->GetWindowRect(&place);
            // GetWindowRect answers in screen coordinates while MoveWindow takes those of the
            // parent, so the rectangle has to be converted in between.
            ScreenToClient(&place);
            control->MoveWindow(place.left, place.top + dy, place.Width(), place.Height());
        }
    }
    CRect list;
    m_List.GetWindowRect(&list);
    ScreenToClient(&list);
    m_List.MoveWindow(list.left, list.top, list.Width() + dx, list.Height() + dy);
    // Remembered after each step, since the next call works out only the further change; without
    // it, earlier changes would be added again.
    m_PreviousClient = CRect(0, 0, cx, cy);
    // Sizes set before the window is shown only move the controls. Otherwise the start would
    // overwrite the stored Maximized flag and fill the list before an archive is open.
    if (IsWindowVisible()) {
        m_pOptions->Maximized = Widget() && Widget()->isMaximized();
        RebuildColumns();
        FillList(FirstSelectedItemOrNone());
        SaveOptionsIfChanged();
    }
}

// ---- the recording commands ----

std::vector<std::uint32_t> CPatientsListDlg::SelectedItems() const {
    // Goes through the selected rows from top to bottom, so the first number returned belongs to
    // the topmost one. Callers treat that item as the leading one.
    std::vector<std::uint32_t> items;
    for (int row = m_List.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_List.GetNextItem(row, LVNI_SELECTED)) {
        const std::size_t position = m_List.GetItemData(row);
        if (position < m_RowMap.size())
            items.push_back(m_RowMap[position]);
    }
    return items;
}

// Gives an item number that FillList can select again. As a call argument it is worked out before
// FillList empties the rows and m_RowMap, and it still names the same recording when the new order
// puts it in another row.
int CPatientsListDlg::FirstSelectedItemOrNone() const {
    const std::vector<std::uint32_t> items = SelectedItems();
    return items.empty() ? -1 : static_cast<int>(items.front());
}

void CPatientsListDlg::OnOpenSelected() {
    const int first = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (!m_Database.IsValid() || first < 0 || static_cast<std::size_t>(first) >= m_RowMap.size())
        return;
    const std::vector<std::uint32_t> items = SelectedItems();
    if (items.empty())
        return;
    try {
        // The topmost selected recording is passed as the one to open, the others as a list beside
        // it, which is empty for a single selection.
        m_Database.OpenRecords(items.front(), std::vector<std::uint32_t>(items.begin() + 1, items.end()));
        // The main program takes over: CaseKeeper closes a moment later, saving its options as at every end.
        SetTimer(kCloseTimer, 1000);
    } catch (const std::exception& e) {
        m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
        MessageBox(
            "Unable to open the selected item! It seems to be no more available.\nThe list will be refreshed.\n" +
                std::string(e.what()),
            {}, MB_OK);
        // A failed opening usually means the list no longer matches the archive, so it is read
        // again at once.
        OnRefresh();
    }
}

void CPatientsListDlg::OnTimer(UINT_PTR id) {
    if (id != kCloseTimer)
        return;
    // Timers repeat, so this one is stopped before the dialog ends.
    KillTimer(kCloseTimer);
    EndDialog(IDCANCEL);
}

void CPatientsListDlg::OnRefresh() {
    if (m_Database.IsValid()) {
        // Reads the archive again before the list is refilled. Jobs that ran during the reopening
        // have left results, which are shown first; the selection is still that of the old rows
        // and is carried over by item number.
        m_Database.Reopen(true);
        ShowPendingJobResults();
    }
    const int first = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (first >= 0 && m_Database.IsValid() && static_cast<std::size_t>(first) < m_RowMap.size())
        FillList(FirstSelectedItemOrNone());
    else
        FillList(-1);
}

void CPatientsListDlg::ConnectRightClicks() {
    auto* tree = qobject_cast<QTreeWidget*>(m_List.Widget());
    if (!tree)
        return;
    // With this policy Qt shows no menu itself but sends a signal with the point. These signals
    // reach the lambdas directly and not through WindowProc, hence the Guarded around both menu
    // actions.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree is given as the context object, so Qt drops these connections when the tree is
    // destroyed.
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [this, tree](const QPoint& at) {
        // An item view reports the point relative to its viewport, below the header, so the
        // viewport and not the tree has to convert it; the menu would otherwise open too high by
        // the header's height.
        const QPoint global = tree->viewport()->mapToGlobal(at);
        Guarded([&] { OnListRightClick(CPoint(global.x(), global.y())); });
    });
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree,
                     [this](int column, int, int) { UpdateCutCellTips(column); });
    tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree->header(), &QWidget::customContextMenuRequested, tree,
                     [this] { Guarded([this] { OnHeaderRightClick(); }); });
}

void CPatientsListDlg::OnListRightClick(CPoint point) {
    const int first = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (first < 0 || !m_Database.IsValid() || static_cast<std::size_t>(first) >= m_RowMap.size())
        return;
    const std::vector<std::uint32_t> items = SelectedItems();
    if (items.empty())
        return;
    // Demographics and the reset of editing work on one recording, so they are offered only when a
    // single one is selected; opening, analysing and deleting take the whole selection.
    const bool one = items.size() == 1;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kMenuOpen, "Open Record/s");
    if (one) {
        menu.AppendMenu(MF_STRING, kMenuDemographics, "Modify Demographics");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kMenuResetEditing, "Reset Editing");
    }
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kMenuAnalyze, "Analyze Record/s");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kMenuDelete, "Delete Record/s");
    const UINT chosen =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y + 5, this));
    switch (chosen) {
    case kMenuOpen:
        OnOpenSelected();
        break;
    case kMenuDemographics:
        try {
            m_Database.EditDemographics(items.front(), "", "");
        } catch (const std::exception& e) {
            m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
            MessageBox(e.what(), {}, MB_OK | MB_ICONERROR);
        }
        // Refilled after an error as well, with the recording selected again, so the row shows
        // what the archive holds now.
        FillList(static_cast<int>(items.front()));
        break;
    case kMenuResetEditing:
        try {
            if (m_Database.ResetEditing(items.front()))
                FillList(static_cast<int>(items.front()));
        } catch (const std::exception& e) {
            m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
        }
        break;
    case kMenuAnalyze: {
        CWaitCursorScope wait;
        if (m_Database.AnalyzeRecords(items, true)) {
            // Takes the wait cursor back before the report opens; the scope itself would last
            // until the user has closed it.
            wait.Restore();
            ShowJobResults("Analysis results", "");
            FillList(-1);
        }
        break;
    }
    case kMenuDelete: {
        CWaitCursorScope wait;
        if (m_Database.DeleteRecords(items, true)) {
            // Works on a copy, so BuildTexts leaves the archive's own results as they are for
            // ShowJobResults. A deletion without errors shows no report, only the shortened list.
            CJobResults results = m_Database.GetJobResults();
            results.BuildTexts();
            if (results.ErrorCount > 0) {
                wait.Restore();
                ShowJobResults("Deleting results", "");
            }
            FillList(-1);
        }
        break;
    }
    default:
        break;
    }
}

// Meant for the moment after an archive was opened or reopened, when the results can only come
// from jobs that were already waiting. With no entries it shows nothing.
void CPatientsListDlg::ShowPendingJobResults() {
    if (m_Database.GetJobResults().Entries.empty())
        return;
    ShowJobResults("Archive jobs results", "Jobs that were waiting in the archive (requests of other programs, or "
                                           "of a run that ended before it finished them) have run.");
}

void CPatientsListDlg::ShowJobResults(const std::string& title, const std::string& information) {
    CReportDialog dialog(m_Database.GetJobResults(), title, information, this);
    dialog.DoModal();
}

// Takes some events before the controls see them; returning true ends their handling. The
// minimised window is painted here with the icon, Enter opens the selected recordings instead of
// pressing a button, and Alt+Space brings up the window menu with its about entry.
bool CPatientsListDlg::PreTranslateEvent(QEvent* event) {
    if (event->type() == QEvent::Paint && Widget()->isMinimized()) {
        PaintMinimized();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnOpenSelected();
            return true;
        }
        if (key == Qt::Key_Space && keyEvent->modifiers() == Qt::AltModifier) {
            CRect rect;
            GetWindowRect(&rect);
            ShowWindowMenu(rect.TopLeft());
            return true;
        }
    }
    return CDialog::PreTranslateEvent(event);
}

// ---- imports ----

void CPatientsListDlg::OnImportSingle() {
    if (!m_Database.IsValid())
        return;
    std::list<std::string> names;
    std::list<std::string> extensions;
    if (!InputFormats(names, extensions))
        return;
    std::string front;
    std::string back;
    auto name = names.begin();
    // Names and extensions belong together by position, so both lists are walked side by side and
    // the shorter one ends the loop. When InputFormats left the extensions out, only "All Files"
    // is offered.
    for (auto extension = extensions.begin(); extension != extensions.end() && name != names.end();
         ++extension, ++name) {
        // Each entry is a label and a pattern, closed by "|": a format X with the extension xml
        // gives "X Files (*.xml)|*.xml|". The type used last goes to the front, so that the
        // chooser starts with it, and the final "||" ends the whole list.
        const std::string entry = *name + " Files (*." + *extension + ")|*." + *extension + "|";
        if (Lower("." + *extension) == Lower(m_pOptions->LastLoadFileType))
            front += entry;
        else
            back += entry;
    }
    back += "All Files (*.*)|*.*||";
    Graphics::CFileBrowser browser(true, nullptr, nullptr, Graphics::CFileBrowser::DefaultFlags & ~OFN_ALLOWMULTISELECT,
                                   (front + back).c_str(), m_pOptions->LastAccessDirectory.c_str(), this);
    if (browser.DoModal() != IDOK || browser.size() == 0)
        return;
    m_pOptions->LastAccessDirectory = browser.directory().string();
    // extension() keeps the dot, as in ".xml", which is why the comparison above puts a dot before
    // each plug-in's extension. Folder and type are remembered even if the next dialog is
    // cancelled.
    m_pOptions->LastLoadFileType = Lower(browser.begin()->extension().string());
    const std::string path = browser.begin()->string();

    CMultiImportDialog dialog(true, this);
    dialog.m_InputPath = path;
    dialog.m_RemoveOriginal = m_pOptions->bRemoveRecordAfertImport;
    dialog.m_RunAnalysis = m_pOptions->bRunAnalisysAfertImport;
    if (dialog.DoModal() != IDOK)
        return;
    m_pOptions->bRemoveRecordAfertImport = dialog.m_RemoveOriginal;
    m_pOptions->bRunAnalisysAfertImport = dialog.m_RunAnalysis;
    // Saved before the import starts, so the choices are kept whatever becomes of it.
    SaveOptionsIfChanged();
    ImportOneFile(path, dialog.m_RemoveOriginal, dialog.m_RunAnalysis);
}

// Imports one file, asking first when the archive has it already, then opens the demographics of
// the new recording and selects it in the list. Its errors end here in a log entry and a message,
// so the caller learns nothing of them.
void CPatientsListDlg::ImportOneFile(const std::string& path, bool removeSource, bool analyze) {
    try {
        m_Database.Reopen(false);
        bool duplicate = false;
        try {
            m_Database.CheckDuplicate(path);
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            // CheckDuplicate reports a duplicate by an exception, told from other errors only by
            // the word "duplicate" in its text; that word has to stay in the message. Any other
            // error goes on to the outer handler and ends the import.
            if (text.find("duplicate") == std::string::npos)
                throw;
            if (MessageBox("It seems that " + text + "\r\nDo you want to import it anyway?", {}, MB_YESNO) != IDYES)
                return;
            duplicate = true;
        }
        const std::uint32_t item = m_Database.ImportFile(path, removeSource, duplicate, analyze);
        // No recording has the number 0: it means the import failed. The reasons are in the job
        // results, of which those with an error are gathered into one message.
        if (item == 0) {
            std::string text = "Error in importing file.";
            for (const CJobResult& result : m_Database.GetJobResults().Entries)
                if (result.Status == CJobResults::kError)
                    text += "\r\n" + result.Detail;
            throw std::runtime_error(text);
        }
        // Has a handler of its own because the recording is in the archive by now: an error in the
        // demographics is reported, and the list is still refilled to show the new item.
        try {
            m_Database.EditDemographics(item, "Update", "Close");
        } catch (const std::exception& e) {
            m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
            MessageBox(e.what(), {}, MB_OK | MB_ICONERROR);
        }
        FillList(static_cast<int>(item));
    } catch (const std::exception& e) {
        m_Logger.Log(Logging::WARNING, __FILE__, __LINE__, e.what());
        MessageBox(e.what(), {}, MB_OK);
    }
}

void CPatientsListDlg::OnImportRecords() {
    if (!m_Database.IsValid())
        return;
    std::list<std::string> names;
    std::list<std::string> extensions;
    if (!InputFormats(names, extensions))
        return;
    // The extensions may be left out even though readers are loaded. The single import can then
    // offer all files, but a folder is searched by extension, so this import stops.
    if (extensions.empty()) {
        MessageBox("No input plugins loaded. No file can be opened.", {}, MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<std::string> filters;
    int current = 0;
    for (const std::string& extension : extensions) {
        // The size before the push is the index the filter is about to get: if the third extension
        // matches, two filters are already stored and current becomes 2. Without a match it stays
        // 0, the first filter.
        if (Lower("." + extension) == Lower(m_pOptions->LastLoadFileType))
            current = static_cast<int>(filters.size());
        filters.push_back("*." + extension);
    }
    CMultiImportDialog dialog(false, this);
    dialog.m_InputPath = m_pOptions->LastAccessDirectory;
    dialog.m_IncludeSubFolders = false;
    dialog.SetFilters(filters, current);
    dialog.m_RemoveOriginal = m_pOptions->bRemoveRecordAfertImport;
    dialog.m_RunAnalysis = m_pOptions->bRunAnalisysAfertImport;
    if (dialog.DoModal() != IDOK)
        return;
    const std::string folder = dialog.GetInputPath();
    std::string extension = dialog.GetFilter();
    // Drops the leading star, so "*.xml" becomes ".xml", the form in which the single import
    // stores the type too.
    extension.erase(0, extension.find_first_not_of('*'));
    m_pOptions->LastAccessDirectory = folder;
    m_pOptions->LastLoadFileType = Lower(extension);
    m_pOptions->bRemoveRecordAfertImport = dialog.m_RemoveOriginal;
    m_pOptions->bRunAnalisysAfertImport = dialog.m_RunAnalysis;
    SaveOptionsIfChanged();
    // A folder that cannot be listed (none chosen, a removed disk, no right to read it) is said so with the reason,
    // instead of a report of nothing found.
    if (folder.empty()) {
        MessageBox("No folder to import from: choose one as \"Input folder\".", {}, MB_OK | MB_ICONERROR);
        return;
    }
    std::error_code unreadable;
    // Opened only to learn whether the folder can be read; the error code form reports the reason
    // without throwing. The search itself follows below.
    const std::filesystem::directory_iterator listing(folder, unreadable);
    if (unreadable) {
        MessageBox("Unable to import from the folder " + folder + ": " + unreadable.message(), {},
                   MB_OK | MB_ICONERROR);
        return;
    }

    // A name ending in the extension, its dot matched as a dot.
    std::string escaped;
    // The first character, the dot, is skipped because the pattern brings its own. Everything but
    // letters and digits gets a backslash, so ".a+b" gives the pattern "^.*\.a\+b$", in which the
    // plus is an ordinary character.
    for (const char c : extension.substr(extension.empty() ? 0 : 1))
        escaped += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string("\\") + c;
    const boost::regex pattern("^.*\\." + escaped + "$", boost::regex::icase);
    std::vector<std::filesystem::path> found;
    FindFilePaths(folder, found, dialog.m_IncludeSubFolders, pattern, FSO_NONE);
    std::vector<std::string> paths;
    for (const auto& path : found)
        paths.push_back(path.string());
    {
        // The block ends the wait cursor with the import, before the report waits for the user.
        CWaitCursorScope wait;
        m_Database.ImportFiles(paths, dialog.m_ImportDuplicate, dialog.m_RemoveOriginal, dialog.m_RunAnalysis);
    }
    const std::string information = "Folder: " + folder + "\r\n" + "Files found: " + std::to_string(paths.size()) +
                                    "\r\n" + "Including subfolders: " + (dialog.m_IncludeSubFolders ? "YES" : "NO") +
                                    "\r\n" + "Filter: *" + extension + "\r\n";
    // Refilled before the report opens, so that the new recordings already stand in the list
    // behind it.
    FillList(-1);
    ShowJobResults("Importing results", information);
}

// ---- hooks of the archive ----

void CPatientsListDlg::RunJobs(const std::vector<CArchiveJob>& jobs) {
    // Without jobs no progress window is opened, which would only flash up.
    if (jobs.empty())
        return;
    std::vector<Graphics::CProgressDialog::CJob> progress;
    for (const CArchiveJob& job : jobs)
        progress.emplace_back(job.Work, job.Name);
    Graphics::CProgressDialog dialog("Processing archive jobs", 500, false, true, false, this);
    dialog.SetJOBS(progress, true);
    // Blocks until the progress window has closed, so the archive gets control back only then.
    dialog.DoModal();
}

// Shows a progress window whose job calls tryTake until it succeeds or the user stops it, and
// returns whether the archive was taken. The lambdas capture by value, so they hold their own
// tryTake and share the two flags. The flags are atomic because the job and the stop action may
// run on different threads.
bool CPatientsListDlg::WaitForArchive(const std::function<bool()>& tryTake) {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto taken = std::make_shared<std::atomic<bool>>(false);
    Graphics::CProgressDialog dialog("Waiting for the archive", 500, false, false, true, this);
    dialog.SetJOBS({Graphics::CProgressDialog::CJob(
                       [=] {
                           // Tries before looking at the stop flag, so there is at least one
                           // attempt, and a success counts even if the user stops at that moment.
                           // Between attempts it sleeps 200 ms: an archive released after 500 ms
                           // is taken at about 600.
                           while (!(*taken = tryTake()) && !*stopped)
                               std::this_thread::sleep_for(std::chrono::milliseconds(200));
                       },
                       "Another CaseKeeper is working on this archive", {}, [=] { *stopped = true; })},
                   false);
    dialog.DoModal();
    return *taken;
}

bool CPatientsListDlg::EditDemographics(Aecg::CAnnotatedECG& document, const std::string& okText,
                                        const std::string& cancelText) {
    // The sheet as the main program shows it, titled and with its own button captions ("Save & Close", "Close")
    // unless the caller names others ("Update" after an import): an empty text would leave a button blank.
    Graphics::CDlgDemographicsOptions options;
    options.m_caption = "Demographics";
    options.m_parent = this;
    options.m_startEditable = true;
    options.m_keepDuration = true;
    if (!okText.empty())
        options.m_okText = okText;
    if (!cancelText.empty())
        options.m_cancelText = cancelText;
    Graphics::CDlgDemographics dialog(options, document);
    // True only for a sheet closed with OK in which something was changed; OK without a change
    // gives false, like a cancel.
    return dialog.DoModal() == IDOK && dialog.IsChanged();
}

void CPatientsListDlg::SetMainProgram(const std::filesystem::path& program) {
    // Assigned into the same object, whose address the archive got in the constructor, so the
    // archive uses the new program without another SetLauncher.
    m_Launcher = CProgramLauncher(program, m_ConfigFolder);
}

} // namespace Velt::CaseKeeper

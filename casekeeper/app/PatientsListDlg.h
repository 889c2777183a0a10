#pragma once
// CaseKeeper's window: chooses or creates an archive folder, lists the archived recordings with the columns the
// user chose (sorted by a column header click, narrowed by a quick filter), imports recordings, opens them in the
// main program and runs the recording commands of its context menu (demographics, reset of the editing, analysis,
// deletion). The archive's jobs run behind a progress dialog; their results are shown in the job results dialog.

#include "casekeeper/core/Options.h"
#include "casekeeper/core/ProgramLauncher.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "logging/Logger.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "plugins/kernel/KernelOptions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velt::Logging {
class CLogHandler;
}

namespace Velt::CaseKeeper {

class CPatientsListDlg : public Platform::CDialog {
public:
    enum : Platform::UINT {
        kArchiveSelectorId = 1054,
        kQuickFilterId = 1004,
        kToBeUpdatedId = 1002,
        kListId = 539,
        kStartupGroupId = 1001,
        kShowAtStartupId = 1056,
        kImportGroupId = 1000,
        kImportSingleId = 3,
        kImportRecordsId = 4,
        kOpenGroupId = 1003,
        kOpenId = 6,
        kRefreshGroupId = 1005,
        kRefreshId = 5,
        kCloseId = 2
    };
    // The context menu of the list.
    enum : Platform::UINT {
        kMenuOpen = 1000,
        kMenuDemographics = 1001,
        kMenuResetEditing = 1002,
        kMenuAnalyze = 1003,
        kMenuDelete = 1004
    };
    // The window menu (a right click on the window outside its controls, or Alt+Space): the window commands and,
    // after a separator, the about box.
    enum : Platform::UINT {
        kAboutCommand = 16,
        kWindowMinimize = 0xF020,
        kWindowMaximize = 0xF030,
        kWindowClose = 0xF060,
        kWindowRestore = 0xF120
    };
    inline static const char* const kAboutText = "&About PatientsList...";
    inline static const char* const kOpenExisting = "<Open existing archive...>";
    inline static const char* const kCreateNew = "<Create new archive...>";

    CPatientsListDlg(COptions& options, std::string configFolder);
    ~CPatientsListDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(Platform::CDataExchange* dx) override;

    virtual void FillArchiveSelector();
    virtual void RebuildColumns();
    // Refills the list; the row of the item with that number is selected (-1: none).
    virtual void FillList(int selectItem);
    virtual void UpdateSortMarks();

    bool OpenArchive(int index);
    void CloseArchive();
    void ConfigureLogging();
    // The about box's log button: logging off when it is on (the handler stays), on when it is off.
    void SwitchLogging();

    // The window menu at a screen point; the chosen command goes to OnSysCommand.
    void ShowWindowMenu(Platform::CPoint point);
    // Ids 16 to 31 open the about box; the others minimise, maximise, restore or close the window.
    void OnSysCommand(Platform::UINT id);
    void ShowAboutBox();

    // The commands (buttons, list notifications, context menu).
    void OnArchiveChosen();
    void OnImportSingle();
    void OnImportRecords();
    void OnOpenSelected();
    void OnRefresh();
    void OnColumnClick(int listColumn);
    // The user has dragged a column border: the widths of the shown columns go into the options.
    void OnColumnWidthsChanged();
    // A right click in the list at a screen point: the context menu when rows are selected.
    void OnListRightClick(Platform::CPoint point);
    // A right click on the list's header: the columns dialog.
    void OnHeaderRightClick();

    // The column at a visible position of the list; "invalid iIndex" past the last one.
    CPatientListColumn GetVisibleColumn(int position) const;
    // The item numbers of the selected rows: the first in list order first.
    std::vector<std::uint32_t> SelectedItems() const;

    // The main program that the commands start (tests start a stand-in).
    void SetMainProgram(const std::filesystem::path& program);
    CQuorvelDatabase& Database() { return m_Database; }
    Platform::CListCtrl& List() { return m_List; }
    Platform::CComboBox& ArchiveSelector() { return m_ArchiveSelector; }
    const std::vector<std::uint32_t>& RowMap() const { return m_RowMap; }
    COptions& Options() { return *m_pOptions; }
    Logging::CLogger& Logger() { return m_Logger; }
    bool HasLogHandler() const { return m_pLogHandler != nullptr; }

protected:
    // Every message runs guarded (an error is shown, never raised into the event loop) and the options are written
    // as soon as it changed them.
    Platform::LRESULT WindowProc(Platform::UINT message, Platform::WPARAM wParam, Platform::LPARAM lParam) override;
    void BuildDialog() override;
    void OnSize(Platform::UINT type, int cx, int cy) override;
    bool PreTranslateEvent(QEvent* event) override;
    void OnTimer(Platform::UINT_PTR id) override;
    void OnContextMenu(Platform::CWnd* wnd, Platform::CPoint point) override;

private:
    // Runs an action of the user; an error is shown with its text instead of leaving the window. The options are
    // written afterwards when the action changed them.
    void Guarded(const std::function<void()>& action);
    // Writes the options (replacing the file only once complete) when they differ from what was written last, so
    // that a program that is killed or crashes loses no setting.
    void SaveOptionsIfChanged();
    void OnDeferredStart();
    // Right clicks in the list and on its header reach OnListRightClick and OnHeaderRightClick; a column whose
    // width changes has its cells' tooltips brought up to date.
    void ConnectRightClicks();
    // Each cell of the column (every column: -1) that its column cuts short shows its whole text as its tooltip,
    // the others none.
    void UpdateCutCellTips(int column = -1);
    void ChooseArchiveFolder(bool create);
    void ImportOneFile(const std::string& path, bool removeSource, bool analyze);
    void ShowJobResults(const std::string& title, const std::string& information);
    // After the jobs that opening or refreshing an archive ran: their results, when they had any (the update and
    // reload jobs of the main program report nothing), so that no finished or failed request goes unseen.
    void ShowPendingJobResults();
    bool PassesFilter(const CQuorvelDBItem& item, const std::string& filter) const;
    void RunJobs(const std::vector<CArchiveJob>& jobs);
    // While another CaseKeeper holds the archive: a window that says so, trying to take it, until it is taken
    // (true) or the person stops waiting (false).
    bool WaitForArchive(const std::function<bool()>& tryTake);
    bool EditDemographics(Aecg::CAnnotatedECG& document, const std::string& okText, const std::string& cancelText);
    int FirstSelectedItemOrNone() const;
    void EnableImport(bool enable);
    // A minimised window shows its icon centred on a plain background.
    void PaintMinimized();

    Platform::CComboBox m_ArchiveSelector;
    Platform::CStatic m_ArchiveLabel;
    Platform::CEdit m_QuickFilter;
    Platform::CStatic m_QuickFilterLabel;
    Platform::CStatic m_ToBeUpdated;
    Platform::CListCtrl m_List;
    Platform::CButton m_StartupGroup;
    Platform::CButton m_ShowAtStartup;
    Platform::CButton m_ImportGroup;
    Platform::CButton m_ImportSingle;
    Platform::CButton m_ImportRecords;
    Platform::CButton m_OpenGroup;
    Platform::CButton m_Open;
    Platform::CButton m_RefreshGroup;
    Platform::CButton m_Refresh;
    Platform::CButton m_Close;
    Platform::CRect m_PreviousClient;

    COptions* m_pOptions;
    COptions m_SavedOptions;
    PluginSystem::CKernelOptions m_KernelOptions;
    CQuorvelDatabase m_Database;
    CProgramLauncher m_Launcher;
    std::string m_ConfigFolder;
    std::string m_KernelOptionsPath;
    Logging::CLogger m_Logger{"PatientList"};
    Logging::CLogHandler* m_pLogHandler = nullptr;
    std::vector<std::uint32_t> m_RowMap;
    std::string m_QuickFilterText;
};

} // namespace Velt::CaseKeeper

#pragma once
// The main program's application object, also the framework module "01A_QuorvelApp": start-up, the command line
// and batch mode, the configuration folder, opening, merging and saving recordings, and the shared objects it
// publishes for the modules.

#include "analysis/QTAnalysisOptions.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "app/ArchiveItemUpdate.h"
#include "app/LayoutCommands.h"
#include "app/QuorvelOptions.h"
#include "app/SessionStore.h"
#include "app/ShortCutKeysModule.h"
#include "app/StatusModules.h"
#include "framework/CmdUI.h"
#include "framework/Module.h"
#include "model/FamilyMeasuresManager.h"
#include "model/LeadInversion.h"
#include "model/editing/HolterStatus.h"
#include "platform/ui/PrinterDefaults.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/program_options.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}
namespace Velt::Framework {
class CCommunicationManager;
class CMainFrameWnd;
} // namespace Velt::Framework
namespace Velt::PluginSystem {
class CKernel;
}

namespace Quorvel {

class CMainFrame;
class CRunFolderLock;

// Command ids of the application's own commands.
enum ECommandId : unsigned int {
    ID_APP_ABOUT = 57664,
    ID_FILE_OPEN = 57601,
    ID_RECORD_INFORMATION = 32808,
    ID_RECORD_DEMOGRAPHICS = 32809,
    ID_APP_EXIT = 32812,
    ID_SAVE_SESSION = 32814,
    ID_ANNOTATION_EDITING = 32816,
    ID_CASEKEEPER = 32819,
    ID_NEXT_RECORD = 32820,
    ID_RESET_EDITING = 32821,
    ID_OPEN_AND_MERGE = 32823,
    ID_PREVIOUS_RECORD = 32826,
    ID_RESTART = 32830,
    ID_EDITING_SETTINGS = 32827,
};

// Also the platform's application object: it owns the printer settings that printing starts with.
class CQuorvelApp : public Velt::Framework::CModule, public Velt::Platform::CWinApp {
public:
    // words: the command line without the program name.
    explicit CQuorvelApp(std::vector<std::string> words, std::unique_ptr<ISessionStore> sessions = {});
    ~CQuorvelApp() override;
    CQuorvelApp(const CQuorvelApp&) = delete;
    CQuorvelApp& operator=(const CQuorvelApp&) = delete;

    // Runs the start-up. An exit code when the program ends right after it (hidden window, help, version, a command
    // line that cannot be parsed); nothing when the message loop should run.
    std::optional<int> InitInstance();
    // End of a windowed run: the options are saved.
    void ExitInstance();
    // End of a batch run, once nothing reads the recording any more: its annotations, templates and samples are left
    // for the process's end to take back rather than freed one by one (the modules still end as before).
    void KeepRecordingUntilProcessEnd();

    int ProcessCommandLine();
    void LoadPluginFolders(const boost::program_options::variables_map& map);

    // True when the file became the current recording (it stays current when only its session could not be read).
    bool OpenRecord(const std::string& path, const std::string& demographicsPath, bool closeFirst);
    // The interactive open: asks to save, opens, and tells the modules (0, then 3 when open, then 1).
    void LoadRecord(const std::string& path);
    // Opens without asking to save: with the window shown, the open runs as the job of a progress dialog while the
    // user-interface thread waits in the dialog; in batch mode it runs here.
    void ReadRecord(const std::string& path);
    // The open dialog over the input plug-ins' formats; the chosen path, or empty.
    std::string AskRecordFileName();
    void OnOpenRecord();
    void OnOpenAndMerge();
    void OnNextRecord();
    void OnPreviousRecord();
    void OnUpdateNextRecord(Velt::Framework::CCmdUI* pCmdUI);
    void OnUpdatePreviousRecord(Velt::Framework::CCmdUI* pCmdUI);
    // Writes the edits, then, after two questions, deletes the session file and opens the recording afresh.
    void OnResetEditing();
    void OnUpdateResetEditing(Velt::Framework::CCmdUI* pCmdUI);
    void SetNextFiles(std::list<std::string> files);
    const std::string* CurrentNextFile() const;
    bool SaveSession(bool confirmed);
    bool AskToSave();
    void CloseRecord();
    bool MergeRecord(const std::string& path);
    // Reads the session a merged recording left beside its first recording into the merger, once it describes it.
    void LoadPendingMergedSession();
    bool IsRecordConfirmed();
    bool IsMultidayAnalysisDone();
    bool IsBeatEditingLocked() { return IsRecordConfirmed(); }
    void PublishAnnotationEditingOptions();
    bool CanCloseMainFrame();

    // Programs are started with an argument vector, never through a shell; tests replace the starter.
    using ProcessStarter = std::function<bool(const std::vector<std::string>& arguments)>;
    void SetProcessStarter(ProcessStarter starter) { m_StartProcess = std::move(starter); }
    // CaseKeeper's argument vector: "<program folder>/CaseKeeper", "--configFolder", the configuration path.
    std::vector<std::string> CaseKeeperArguments() const;
    // Whether the CaseKeeper program is there to be started; its commands are offered only then.
    bool IsCaseKeeperInstalled() const;
    void SetCaseKeeperProgram(std::filesystem::path program) { m_CaseKeeperProgram = std::move(program); }
    void StartCaseKeeper();
    void OnCaseKeeper();
    void OnExit();
    void Restart();
    bool IsCalledFromPatientList() const { return m_bCalledFromPatientList; }

    // A key pressed in the program (virtual-key code and modifier flags): true when a shortcut feature took it.
    bool PreTranslateKeyDown(int virtualKey, char modifierFlags);

    // A message box with the window shown; the text on standard output otherwise (result IDOK).
    int ShowMessage(const std::string& text, unsigned type);
    // A failure of the run: shown as ShowMessage shows it and, without a window, also written to standard error; the
    // command line's result then becomes the error result (-2) unless it is already another failure.
    void ReportFailure(const std::string& text, unsigned type);
    bool RunFailed() const { return m_bRunFailed; }
    // The reader's messages about a recording that opened but may be damaged, shown as ShowMessage shows them and,
    // without a window, also written to standard error.
    void ReportReadingMessages(const Velt::CHolter& recording);

    void OnCommand(unsigned int id);
    void OnUpdateCommand(Velt::Framework::CCmdUI* pCmdUI);
    // The editing option dialogs: OK publishes the edited objects again.
    void OnAnnotationEditingOptions();
    void OnEditingSettings();
    // The recording's report, and the demographics sheet on its aECG document (a change is announced as an edit).
    void OnRecordInformation();
    void OnRecordDemographics();

    // Module side.
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    const std::string& ConfigurationPath() const { return m_ConfigurationPath; }
    bool IsPerRunFolder() const { return m_bPerRunFolder; }
    bool IsWindowShown() const { return m_bWindowShown; }
    Velt::CHolter* CurrentRecording() const { return m_pRecording.get(); }
    Velt::Framework::CCommunicationManager& Manager() { return *m_pManager; }
    Options::CQuorvelOptions& GetOptions() { return m_Options; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CConfirmStatusModule& ConfirmModule() { return m_ConfirmModule; }
    // What a test that drives the program from outside reads of it: the open recording, whether it holds edits not
    // yet saved, its strips kept for the report, and its top-level annotations counted by type
    // ("annotations.AT_BEAT_NORMAL"), by mode ("modes.AM_NOISE") and, for custom ones, by label ("custom.RMSSD").
    // While an open runs on the progress dialog's worker it names no recording: that recording is still being
    // filled on the worker's thread.
    void AddTestProbeState(std::vector<std::pair<std::string, std::string>>& values) const;

private:
    // Settles the configuration folder; the reason when it cannot be made, empty otherwise.
    std::string SetUpConfigurationFolder();
    void PublishSharedObjects();
    void CreateMainFrame();
    void BuildOptionsDescription(boost::program_options::options_description& complete,
                                 boost::program_options::options_description& visible, bool askModules);
    int RunInput(const boost::program_options::variables_map& map);
    void ReportMerge(const std::vector<std::string>& paths);
    // Asks every module to check the settings files the command line names; one that cannot be used fails the
    // command line (CCommandLineFailure) before anything runs.
    void CheckCommandLineSettings(const boost::program_options::variables_map& map);
    // The analyses of the command line that the module runs (by their option names, without "--").
    std::vector<std::string> AnalysisStepsAskedOf(const std::string& module,
                                                  const boost::program_options::variables_map& map);
    Velt::Editing::CHolterStatus AskStatus();
    void SendStatus(Velt::Editing::CHolterStatus& status);
    bool RunsInteractively() const;
    // Reads the session beside the current recording, settles the options it carries and completes the derived
    // annotations the pages need; a run-time error ends it early and is reported by the caller.
    void LoadSessionAndCompleteAnnotations();
    void AskHRComputationSetting();

    std::vector<std::string> m_Words;
    Velt::PluginSystem::CKernel* m_pKernel;
    std::unique_ptr<Velt::Framework::CCommunicationManager> m_pManager;
    std::unique_ptr<ISessionStore> m_pSessions;
    std::string m_ConfigurationPath;
    bool m_bPerRunFolder = false;
    // Held while this batch run uses its own configuration folder.
    std::unique_ptr<CRunFolderLock> m_pRunFolderLock;
    Options::CQuorvelOptions m_Options;
    // The analysis settings the modules share, published by name for the analysis steps and the status records.
    Velt::Sordel::CVeltBeatDetectorOptions m_BeatDetectorOptions;
    Velt::Sordel::CVELTRhythmAnalysisOptions m_RhythmAnalysisOptions;
    Velt::Sordel::CQTAnalysisOptions m_QTAnalysisOptions;
    // Filled by the beat-to-beat module (one store per families group) and by the lead inversion (one node per
    // lead); the pages read them.
    std::vector<Velt::CFamilyMeasuresManager> m_FamiliesMeasures;
    std::vector<Velt::LEAD_INVERSION_NODE> m_LeadsInversion;
    std::shared_ptr<Velt::CHolter> m_pRecording;
    CArchiveRecordingClaim m_ArchiveClaim;
    CHolterStatusModule m_StatusModule;
    CConfirmStatusModule m_ConfirmModule;
    CShortCutKeysModule m_ShortCutKeysModule;
    CApplicationLayoutModule_Restore m_LayoutRestore;
    CApplicationLayoutModule_Switch m_LayoutSwitch;
    CApplicationLayoutModule_Invert m_LayoutInvert;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    bool m_bCalledFromPatientList = false;
    // Set on this thread while the progress dialog runs an open on its worker.
    bool m_bOpenRunning = false;
    bool m_bConfigFolderGiven = false;
    bool m_bWindowShown = true;
    ProcessStarter m_StartProcess;
    std::filesystem::path m_CaseKeeperProgram;
    std::list<std::string> m_NextFiles;
    std::list<std::string>::iterator m_NextFile = m_NextFiles.end();
    // Session files that could not be read when their recording was opened: they are never replaced, so that a
    // damaged, newer or foreign session is not lost to a nearly empty one. Emptied when the recording closes.
    std::set<std::string> m_UnreadSessions;
    // The session of a merged recording beside the first of its recordings, refused by that recording alone, and why:
    // it is read into the merger once the recordings merged into it make the recording it describes.
    std::string m_PendingMergedSession;
    std::string m_PendingMergedSessionText;
    // While the command line's input opens with recordings to merge after it: a merged recording's session beside it
    // is then not a failure yet.
    bool m_bMergesFollow = false;
    // Set while a command line that analyses the whole recording opens it: the analysis makes every annotation
    // the completion after loading would, so the completion is left out.
    bool m_bWholeAnalysisFollows = false;
    // Set while a batch command line that runs the beat analysis of the whole recording, its rhythm analysis and the
    // save alone opens it: the session is read without what the analysis replaces.
    bool m_bBeatAnalysisFollows = false;
    // Set by ReportFailure; the open may report from the progress dialog's worker thread.
    std::atomic<bool> m_bRunFailed = false;
};

// Whether the command line asks for the beat analysis of the whole recording and nothing but its rhythm analysis, the
// save and their settings (what CaseKeeper's analysis jobs ask for).
bool OnlyBeatAnalysisAndRhythms(const boost::program_options::variables_map& map);

// The open dialog's filter: "Name Files (*.ext)|*.ext|" per format, the one whose extension was opened last first
// (letter case ignored), then "All Files (*.*)|*.*||".
std::string BuildOpenFilter(const std::list<std::string>& formatNames, const std::list<std::string>& extensions,
                            const std::string& lastExtension);

// A menu item's text with the shortcut of its feature: the text up to its first tab, a tab, then the shortcut label.
std::string MenuTextWithShortcut(const std::string& text, const std::string& shortcutLabel);

// The question asked when the V-beat setting of the heart-rate computation stored with a recording differs from the
// user's setting.
std::string HRComputationQuestion(bool excludeInSettings, bool excludeInSession);

// Formats a time as "%d-%b-%Y %H:%M:%S.%f" and a length as "%02d:%02d:%02d".
std::string FormatDorTime(const boost::posix_time::ptime& time);
std::string FormatLength(const boost::posix_time::time_duration& length);

} // namespace Quorvel

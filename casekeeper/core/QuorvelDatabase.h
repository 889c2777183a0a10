#pragma once
// CaseKeeper's view of one recordings archive: a folder with an "options" folder (the archive session file
// "session.velt", the job files, the CSV export "DB.csv") and one item folder "data_<n>" per recording. It opens,
// creates and rebuilds archives, runs the jobs left in the options folder (update, reload, delete, analyse, import,
// CSV export), imports recordings and starts the main program on them.
//
// Several CaseKeeper instances and the main program may share an archive. They share no memory and meet only
// through the job files; the archive lock (ArchiveLock.h) keeps two CaseKeeper processes from running jobs or
// writing the session file at the same time. Every file of the archive is replaced only by a complete new one, so a
// process killed at any moment leaves every item that was complete before.

#include "casekeeper/core/ArchiveItems.h"
#include "casekeeper/core/ArchiveLock.h"
#include "casekeeper/core/JobFiles.h"
#include "casekeeper/core/JobResults.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velt::Aecg {
class CAnnotatedECG;
}

namespace Velt::CaseKeeper {

class CProgramLauncher;

// One job of a processing: its display text and its work.
struct CArchiveJob {
    std::string Name;
    std::function<void()> Work;
};
// Runs the jobs in order (the window runs them behind its progress dialog); the work of each job never raises.
using JobRunner = std::function<void(const std::vector<CArchiveJob>& jobs)>;
// Shows the demographics of a recording for editing (the window's demographics dialog, with its OK and Cancel texts
// when they are not empty); true when the user confirmed a change, which is then in the document.
// While another process holds the archive lock: calls tryTake (it takes the lock when it is free and says so) every
// few tenths of a second, telling the user why nothing happens meanwhile, until it is taken (true) or the user stops
// waiting (false).
using LockWaiter = std::function<bool(const std::function<bool()>& tryTake)>;
using DemographicsEditor =
    std::function<bool(Aecg::CAnnotatedECG& document, const std::string& okText, const std::string& cancelText)>;

inline constexpr const char* kOptionsFolderName = "options";
inline constexpr const char* kSessionFileName = "session.velt";
inline constexpr const char* kCsvFileName = "DB.csv";
inline constexpr const char* kUpdatePrefix = "Update_";
inline constexpr const char* kReloadPrefix = "Reload_";
inline constexpr const char* kDeletePrefix = "Delete_";
inline constexpr const char* kAnalyzePrefix = "Analyze_";
inline constexpr const char* kImportPrefix = "ToImport_";
inline constexpr const char* kForceUpdatePrefix = "ForceUpdate";
inline constexpr const char* kPrintCsvPrefix = "PrintCSV";
// The identities of single runs of the command-line import begin with this.
inline constexpr const char* kRunInstancePrefix = "CaseKeeperImport-";

class CQuorvelDatabase {
public:
    CQuorvelDatabase(std::string instanceId, bool showProgress);
    // Saves the session file when the archive is valid and this instance changed the list since it was last saved;
    // errors are not raised from here.
    ~CQuorvelDatabase();
    CQuorvelDatabase(const CQuorvelDatabase&) = delete;
    CQuorvelDatabase& operator=(const CQuorvelDatabase&) = delete;

    // ---- The archive and its session file
    bool IsValid() const;
    std::string GetOptionsFolder() const;
    // Makes the path an empty archive (the folder, then "options"); refuses a file and a folder that holds anything.
    static void CreateDB(const std::string& path);
    // Makes the path an archive unless it is one: created when it is missing or an empty folder, and an archive
    // that another process creates at the same moment is taken as it is. CreateDB's errors otherwise.
    static void EnsureDB(const std::string& path);
    // Switches to the archive at the path: saves the session of the archive left, loads the list from the session
    // file or rebuilds it from the item folders, and processes the jobs when asked. False when the path is not an
    // archive (the path is kept, the list is empty).
    bool Open(const std::string& path, bool processJobs);
    // Reads the list of the same archive again, so that items other instances added are known; "Invalid database"
    // when the archive is not valid. The session file is not written first: every change of this instance was
    // saved when it was made, and writing the older list would hide what other instances saved since.
    void Reopen(bool processJobs);
    // True when the list was read from the session file. A missing, damaged or truncated file, one of another
    // format, or one with a number twice gives false with the list empty; the file itself is left for the next
    // save to replace. Items whose folder is gone are dropped and complete item folders the file lacks are added.
    bool LoadSession();
    // Writes the list into the session file, replacing it only once complete; write errors are ignored (the next
    // Open rebuilds from the folders). "Invalid database" when the archive is not valid and the file is on.
    void SaveSession();
    // The list from the item folders, in natural name order; entries that are not valid items are skipped.
    bool RebuildFromFolders();
    bool HasItemsToUpdate() const;
    void UpdateAll(bool force);

    // ---- Items
    // The item with that number, or an empty, not valid item.
    CQuorvelDBItem& GetItem(std::uint32_t number);
    // What is wrong with the item of that number, as the list shows it in its status ("MISSING: ..." when its
    // recording is gone, "DAMAGED: ..." when its item file is missing, empty or unreadable); empty when nothing is.
    std::string GetItemProblem(std::uint32_t number) const;
    // The item folders that hold files but no readable item: not valid, with their number and folder only. They
    // are listed with their problem so that nothing vanishes without a word, and they can be deleted.
    const std::vector<CQuorvelDBItem>& GetDamagedItems() const { return m_DamagedItems; }
    // "itemPos Out of boundary." for a position outside the list.
    const CQuorvelDBItem& GetItemAt(std::size_t position) const;
    const std::vector<CQuorvelDBItem>& GetItems() const { return m_Items; }
    void SortItems(bool ascending, std::int32_t column);
    CJobResults GetJobResults() const { return m_JobResults; }
    std::uint32_t GetCurrentItem() const { return m_CurrentItem; }

    // ---- Jobs
    // Runs the pending jobs under the archive lock. When the lock cannot be taken (a user who may not change the
    // archive), the list is read as it is, no job runs, and the reason is kept (GetReadOnlyReason) and reported.
    void ProcessJobs();
    // Why the last processing could not change the archive; empty when it could.
    const std::string& GetReadOnlyReason() const { return m_ReadOnlyReason; }
    // The job files of the prefix that this instance owns, claiming those nobody owns. A file that is not JSON is
    // skipped and reported in the job results; it stays for a person to look at.
    std::vector<SJobFile> CollectJobFiles(const std::string& prefix, bool numbered);
    void AddJobs(std::vector<CArchiveJob>& jobs, const std::string& prefix);
    // Writes a job file owned by this instance; false when one is pending for the item already.
    bool CreateJobFile(const std::string& prefix, std::uint32_t number);
    bool RequestUpdate(std::uint32_t number) { return CreateJobFile(kUpdatePrefix, number); }
    bool RequestDelete(std::uint32_t number) { return CreateJobFile(kDeletePrefix, number); }
    bool RequestAnalysis(std::uint32_t number) { return CreateJobFile(kAnalyzePrefix, number); }
    static bool WriteNewJobFile(const std::string& path, const std::string& text) { return WriteNewFile(path, text); }
    std::string GetJobFilePath(const std::string& prefix, std::uint32_t number) const;
    void DeleteJobFile(const std::string& prefix, std::uint32_t number) const;

    void UpdateItemJob(std::uint32_t number);
    void ReloadItemJob(std::uint32_t number);
    void DeleteItemJob(std::uint32_t number);
    bool AnalyzeItemJob(std::uint32_t number);

    // The window's commands; with confirm, two Yes/No questions come first (No: false, nothing happens).
    bool DeleteRecords(const std::vector<std::uint32_t>& numbers, bool confirm);
    bool AnalyzeRecords(const std::vector<std::uint32_t>& numbers, bool confirm);
    bool ResetEditing(std::uint32_t number);
    // Opens the item's recording with its session, lets the editor change its demographics and saves the session
    // when it did; then refreshes the item. "Invalid Item" for an item that is not valid; a recording that cannot be
    // opened, a session that cannot be read (it is never replaced: the editor is then not shown) and a session that
    // cannot be saved raise the reason, naming the recording.
    void EditDemographics(std::uint32_t number, const std::string& okText, const std::string& cancelText);

    // Tab-separated lines: "FileName" and the 40 column titles, then one line per item; written whole.
    void ExportCSV(const std::string& path);
    std::string GetCSVLine(const CQuorvelDBItem& item, bool header) const;

    // ---- The main program
    // Starts the main program on the recording, with the valid ones of the following items to step through;
    // "Invalid Item", "Invalid Quorvel Command Line", or the reason the program could not be started.
    void OpenRecords(std::uint32_t number, const std::vector<std::uint32_t>& following);

    // ---- Imports
    // Writes an import job owned by this instance, processes the jobs and returns the number of the item that this
    // import made (0 when it failed). The job is written under the archive lock.
    std::uint32_t ImportFile(const std::string& path, bool removeSource, bool importDuplicates, bool analyze);
    // Writes one import job per path under the archive lock and processes the jobs once; the items made, by path
    // (0 for a path that was not imported).
    std::vector<std::uint32_t> ImportFiles(const std::vector<std::string>& paths, bool importDuplicates,
                                           bool removeSource, bool analyze);
    // An import job that any instance may run (the recording's files are then always copied).
    static bool RequestImport(const std::string& archive, const std::string& path, bool importDuplicates,
                              bool removeSource, bool analyze);
    // Writes one import job file; its path, or empty when it could not be written.
    static std::string CreateImportJobFile(const std::string& archive, const std::string& owner,
                                           const std::string& path, bool importDuplicates, bool removeSource,
                                           bool analyze);
    void ImportRecordJob(const SJobFile& job);
    // Raises "The file <path> is a duplicate of ECG at item <n>" when an item has the recording's subject id, start
    // time, length and subject name; false when the recording cannot be opened.
    bool CheckDuplicate(const std::string& path);

    // An identity for one run of a program that imports from the command line. Such a run holds the archive lock
    // for as long as it has job files, so job files of a run seen by another process under the lock were left by a
    // run that was killed; they are taken over like files that nobody owns (and so never move a recording).
    static std::string NewRunInstanceId();
    static bool IsRunInstance(const std::string& id);

    // ---- Settings of the window
    void SetLauncher(const CProgramLauncher* launcher) { m_pLauncher = launcher; }
    void SetUseSessionFile(bool use) { m_bUseSessionFile = use; }
    void SetJobRunner(JobRunner runner) { m_JobRunner = std::move(runner); }
    void SetLockWaiter(LockWaiter waiter) { m_LockWaiter = std::move(waiter); }
    void SetDemographicsEditor(DemographicsEditor editor) { m_DemographicsEditor = std::move(editor); }
    const std::string& GetFolder() const { return m_DBFolderPath; }
    const std::string& GetInstanceId() const { return m_InstanceID; }

private:
    std::string SessionFilePath() const;
    // The list as the session file (or, without one, the item folders) holds it now, with the problems of its items
    // (and, with refreshOutdated, outdated items read again: see CheckListedItems).
    void RefreshList(bool refreshOutdated = false);
    void ReconcileWithFolders();
    // Reads the item folder of that name: true with the item when it is whole; false for a free folder, one that an
    // import is filling, and a damaged one, which is noted with its problem.
    bool ReadFolderItem(const std::string& name, CQuorvelDBItem& item);
    // The listed items whose recording is missing get their problem. With refreshOutdated (under the archive lock),
    // items whose recording's session was saved after their item file (an analysis whose CaseKeeper was killed
    // before it read the result, a session saved elsewhere) are first read again from the recording.
    void CheckListedItems(bool refreshOutdated);
    // The items that imports are filling now (or that a killed import left), from the options folder.
    void FindImportsInProgress();
    // Under the archive lock: the item folders of imports that a killed process left unfinished are emptied and
    // their import requests put back, so that they run again.
    void RecoverInterruptedImports();
    // Saves the session only when this instance changed the list since it was last read or written, so that an
    // older list never replaces what other instances saved meanwhile.
    void SaveSessionIfChanged();
    void MarkChanged() { m_bChanged = true; }
    // Takes the archive lock (it nests), waiting through the lock waiter while another process holds it; false,
    // with the reason kept and reported, when it cannot be taken, and false, reported, when the user stopped
    // waiting (nothing is then done, and the archive stays as changeable as it was).
    bool TakeLock();
    void RunJobs(const std::vector<CArchiveJob>& jobs);
    CArchiveJob MakeJob(const std::string& name, std::uint32_t number, std::function<void()> work);
    void RemoveLeftovers();
    std::uint32_t ChooseImportItem();
    // Asks twice when told to, writes a job file of the prefix for every item and processes the jobs.
    bool RequestForItems(const std::vector<std::uint32_t>& numbers, const char* prefix, bool confirm,
                         const char* firstQuestion, const char* secondQuestion);

    std::string m_InstanceID;
    std::string m_DBFolderPath;
    std::vector<CQuorvelDBItem> m_Items;
    std::uint32_t m_CurrentItem = 0;
    std::int32_t m_SortColumn = 0;
    bool m_bSortAscending = true;
    bool m_bShowProgress;
    bool m_bUseSessionFile = false;
    CJobResults m_JobResults;
    const CProgramLauncher* m_pLauncher = nullptr;
    CQuorvelDBItem m_NoItem;
    std::vector<CQuorvelDBItem> m_DamagedItems;
    std::map<std::uint32_t, std::string> m_Problems;
    std::set<std::uint32_t> m_ImportsInProgress;
    JobRunner m_JobRunner;
    LockWaiter m_LockWaiter;
    DemographicsEditor m_DemographicsEditor;
    CArchiveLock m_Lock;
    std::string m_ReadOnlyReason;
    bool m_bUpdatingAll = false;
    bool m_bChanged = false;
    int m_iProcessingDepth = 0;
    // The item each import job of the current processing made, by job file.
    std::map<std::string, std::uint32_t> m_ImportedItems;
    // The import job files this process wrote and has not run yet: only these may move a recording.
    std::set<std::string> m_WrittenJobs;
};

} // namespace Velt::CaseKeeper

// The archive's jobs: collecting and claiming job files, running them, and the jobs themselves.
#include "casekeeper/core/ItemCells.h"
#include "casekeeper/core/ProgramLauncher.h"
#include "casekeeper/core/QuorvelDatabase.h"

#include "aecg/FdaDateTime.h"
#include "model/Holter.h"
#include "model/editing/ResetEditing.h"
#include "platform/os/UserPrompt.h"
#include "session/SessionFile.h"
#include "session/SessionRecord.h"
#include "vcore/VeltGuid.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace Velt::CaseKeeper {

namespace fs = std::filesystem;

namespace {

const char* const kDeletedFolderPrefix = ".deleted-";
const char* const kJobTemporaryPrefix = ".job-";

std::string NumberedText(const char* format, std::uint32_t number) {
    std::string text = format;
    text.replace(text.find("%d"), 2, std::to_string(number));
    return text;
}

// A cell of the tab-separated export: tabs and line breaks inside a datum would split its row.
std::string CsvField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// An exclusive claim on a recording's file for as long as it lives: a program that has the recording open holds a
// shared claim on it (the main program does), so the exclusive one fails while it is open.
class CRecordingClaim {
public:
    explicit CRecordingClaim(const std::string& path) : m_iHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_iHandle >= 0 && ::flock(m_iHandle, LOCK_EX | LOCK_NB) != 0)
            m_bHeldElsewhere = errno == EWOULDBLOCK;
    }
    ~CRecordingClaim() {
        if (m_iHandle >= 0)
            ::close(m_iHandle);
    }
    CRecordingClaim(const CRecordingClaim&) = delete;
    CRecordingClaim& operator=(const CRecordingClaim&) = delete;
    bool IsHeldElsewhere() const { return m_bHeldElsewhere; }

private:
    int m_iHandle;
    bool m_bHeldElsewhere = false;
};

bool AskTwice(const char* first, const char* second) {
    const unsigned type = Platform::MB_YESNO | Platform::MB_ICONWARNING;
    return Platform::MessageBox(first, {}, type) == Platform::IDYES &&
           Platform::MessageBox(second, {}, type) == Platform::IDYES;
}

} // namespace

std::string CQuorvelDatabase::GetJobFilePath(const std::string& prefix, std::uint32_t number) const {
    return (fs::path(GetOptionsFolder()) / (prefix + std::to_string(number))).string();
}

void CQuorvelDatabase::DeleteJobFile(const std::string& prefix, std::uint32_t number) const {
    std::error_code ignored;
    fs::remove(GetJobFilePath(prefix, number), ignored);
}

bool CQuorvelDatabase::CreateJobFile(const std::string& prefix, std::uint32_t number) {
    return WriteNewJobFile(GetJobFilePath(prefix, number), JobFileText({{"id", m_InstanceID}}));
}

std::vector<SJobFile> CQuorvelDatabase::CollectJobFiles(const std::string& prefix, bool numbered) {
    std::vector<SJobFile> owned;
    for (const std::string& name : ListJobFiles(GetOptionsFolder(), prefix, numbered)) {
        SJobFile job;
        job.path = (fs::path(GetOptionsFolder()) / name).string();
        const std::optional<std::string> text = ReadJobFileExclusively(job.path);
        if (!text)
            continue; // gone, or held by another process: the next processing looks again
        try {
            job.members = ParseJobFile(*text);
        } catch (const std::exception& e) {
            // One unreadable file must not hold up every other job of the archive.
            m_JobResults.Add(0, CJobResults::kError, "Unable to read the job file " + name + ": " + e.what());
            continue;
        }
        std::string& id = job.members["id"];
        job.bWrittenHere = m_WrittenJobs.count(job.path) > 0;
        // A run of the command-line import holds the archive lock for as long as it has job files: one of its files
        // seen under the lock belongs to a run that was killed, and is taken over like a file nobody owns.
        const bool orphaned = id != m_InstanceID && IsRunInstance(id) && m_Lock.IsHeld();
        if (id.empty() || orphaned) {
            id = m_InstanceID;
            std::vector<std::pair<std::string, std::string>> members(job.members.begin(), job.members.end());
            try {
                Session::ReplaceFileContents(job.path, JobFileText(members));
            } catch (const std::exception&) {
                continue;
            }
        }
        if (id == m_InstanceID)
            owned.push_back(std::move(job));
    }
    return owned;
}

CArchiveJob CQuorvelDatabase::MakeJob(const std::string& name, std::uint32_t number, std::function<void()> work) {
    // A job reports its own failure; nothing it raises may end the processing or the program.
    return {name, [this, number, work = std::move(work)] {
                try {
                    work();
                } catch (const std::exception& e) {
                    m_JobResults.Add(number, CJobResults::kError, e.what());
                } catch (...) {
                    m_JobResults.Add(number, CJobResults::kError, "Unknown error");
                }
            }};
}

void CQuorvelDatabase::AddJobs(std::vector<CArchiveJob>& jobs, const std::string& prefix) {
    const bool numbered = prefix != kImportPrefix;
    for (SJobFile& file : CollectJobFiles(prefix, numbered)) {
        if (!numbered) {
            m_CurrentItem = 0;
            jobs.push_back(MakeJob("Importing new record", 0, [this, file] { ImportRecordJob(file); }));
            continue;
        }
        const std::string digits = fs::path(file.path).filename().string().substr(prefix.size());
        const std::string path = file.path;
        std::uint32_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error != std::errc() || end != digits.data() + digits.size())
            continue;
        m_CurrentItem = n;
        // A job whose file went meanwhile (its item was deleted earlier in the same processing) has nothing to do.
        const auto unlessGone = [path](std::function<void()> work) {
            return [path, work = std::move(work)] {
                std::error_code ignored;
                if (fs::exists(path, ignored))
                    work();
            };
        };
        if (prefix == kUpdatePrefix)
            jobs.push_back(
                MakeJob(NumberedText("Updating item %d", n), n, unlessGone([this, n] { UpdateItemJob(n); })));
        else if (prefix == kReloadPrefix)
            jobs.push_back(MakeJob(NumberedText("Loading item %d", n), n, unlessGone([this, n] { ReloadItemJob(n); })));
        else if (prefix == kDeletePrefix)
            jobs.push_back(
                MakeJob(NumberedText("Deleting item %d", n), n, unlessGone([this, n] { DeleteItemJob(n); })));
        else if (prefix == kAnalyzePrefix)
            jobs.push_back(
                MakeJob(NumberedText("Analyzing item %d", n), n, unlessGone([this, n] { AnalyzeItemJob(n); })));
    }
}

void CQuorvelDatabase::RemoveLeftovers() {
    // Folders of deletions and temporary files of job writers that a killed process left behind (a replaced file's
    // temporary file is "<file>.<12 hex digits>.saving").
    const auto now = fs::file_time_type::clock::now();
    std::error_code error;
    for (fs::directory_iterator entry(GetOptionsFolder(), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (name.rfind(kDeletedFolderPrefix, 0) == 0)
            fs::remove_all(entry->path(), ignored);
        else if (std::string_view(name).ends_with(Session::kSaveFileSuffix) &&
                 name.size() > Session::kSaveFileSuffix.size() + 13)
            Session::RemoveStaleSaveFiles(
                (fs::path(GetOptionsFolder()) / name.substr(0, name.size() - Session::kSaveFileSuffix.size() - 13))
                    .string());
        else if (name.rfind(kJobTemporaryPrefix, 0) == 0 &&
                 now - fs::last_write_time(entry->path(), ignored) > std::chrono::minutes(10))
            fs::remove(entry->path(), ignored);
    }
}

void CQuorvelDatabase::RecoverInterruptedImports() {
    std::vector<fs::path> markers;
    std::error_code error;
    for (fs::directory_iterator entry(GetOptionsFolder(), error), end; !error && entry != end; entry.increment(error))
        if (ParseImportMarkerName(entry->path().filename().string()))
            markers.push_back(entry->path());
    for (const fs::path& path : markers) {
        const auto [number, requestName] = *ParseImportMarkerName(path.filename().string());
        const std::string folder = ItemFolderPath(m_DBFolderPath, number);
        EmptyFolder(folder);
        std::error_code ignored;
        fs::remove(folder, ignored);
        // Only once the folder is gone does the request go back, so a kill meanwhile loses nothing.
        const fs::path request = fs::path(GetOptionsFolder()) / requestName;
        if (!IsPlainFileName(requestName) || fs::exists(request, ignored) ||
            (fs::rename(path, request, ignored), ignored))
            fs::remove(path, ignored);
    }
}

void CQuorvelDatabase::RunJobs(const std::vector<CArchiveJob>& jobs) {
    if (m_bShowProgress && m_JobRunner) {
        m_JobRunner(jobs);
        return;
    }
    for (const CArchiveJob& job : jobs)
        job.Work();
}

bool CQuorvelDatabase::TakeLock() {
    if (!IsValid())
        throw std::runtime_error("Invalid database");
    bool taken = true;
    try {
        if (!m_Lock.AcquireIfFree(GetOptionsFolder())) {
            // Another CaseKeeper runs jobs on this archive: this one waits until it is done, and the window says so
            // meanwhile instead of standing still.
            std::exception_ptr failure;
            const auto tryTake = [&]() -> bool {
                try {
                    return m_Lock.AcquireIfFree(GetOptionsFolder());
                } catch (...) {
                    failure = std::current_exception();
                    return true;
                }
            };
            if (m_LockWaiter)
                taken = m_LockWaiter(tryTake);
            else
                m_Lock.Acquire(GetOptionsFolder());
            if (failure)
                std::rethrow_exception(failure);
        }
    } catch (const std::exception& e) {
        // This user may not change the archive: it is listed as it is, and nothing is run.
        m_ReadOnlyReason = e.what();
        m_JobResults.Clear();
        m_JobResults.Add(0, CJobResults::kError, m_DBFolderPath + " is read-only, no job was run: " + e.what());
        return false;
    }
    if (!taken) {
        m_JobResults.Clear();
        m_JobResults.Add(0, CJobResults::kError,
                         "Nothing was done: " + m_DBFolderPath +
                             " was in use by another CaseKeeper, and the wait for it was stopped");
        return false;
    }
    m_ReadOnlyReason.clear();
    return true;
}

void CQuorvelDatabase::ProcessJobs() {
    if (!IsValid())
        throw std::runtime_error("Invalid database");
    Platform::CWaitCursorScope wait;
    if (!TakeLock()) {
        if (m_iProcessingDepth == 0)
            RefreshList();
        return;
    }
    const CHeldLock release(m_Lock);
    struct SDepth {
        int& depth;
        explicit SDepth(int& d) : depth(d) { ++depth; }
        ~SDepth() { --depth; }
    } depth(m_iProcessingDepth);
    m_JobResults.Clear();
    if (m_iProcessingDepth == 1) {
        m_ImportedItems.clear();
        RecoverInterruptedImports();
        // What other instances saved while this one waited for the lock becomes this one's list.
        RefreshList(true);
        RemoveLeftovers();
    }
    // A refresh of every item processes the jobs once more; a marker that cannot be removed is not looked at again
    // in that inner processing.
    if (!m_bUpdatingAll) {
        const std::vector<SJobFile> force = CollectJobFiles(kForceUpdatePrefix, false);
        if (!force.empty()) {
            for (const SJobFile& file : force) {
                std::error_code ignored;
                fs::remove(file.path, ignored);
            }
            m_bUpdatingAll = true;
            try {
                UpdateAll(true);
            } catch (...) {
                m_bUpdatingAll = false;
                throw;
            }
            m_bUpdatingAll = false;
            return;
        }
    }
    std::vector<CArchiveJob> jobs;
    for (const char* prefix : {kUpdatePrefix, kReloadPrefix, kDeletePrefix, kAnalyzePrefix, kImportPrefix})
        AddJobs(jobs, prefix);
    const std::vector<SJobFile> csv = CollectJobFiles(kPrintCsvPrefix, false);
    if (!csv.empty()) {
        const std::string path = (fs::path(GetOptionsFolder()) / kCsvFileName).string();
        jobs.push_back(MakeJob("Exporting CSV File", 0, [this, path] { ExportCSV(path); }));
        for (const SJobFile& file : csv) {
            std::error_code ignored;
            fs::remove(file.path, ignored);
        }
    }
    RunJobs(jobs);
    SaveSession();
}

void CQuorvelDatabase::UpdateItemJob(std::uint32_t number) {
    CQuorvelDBItem& item = GetItem(number);
    if (!item.m_bValid) {
        DeleteJobFile(kUpdatePrefix, number);
        return;
    }
    if (RefreshFromRecording(item)) {
        DeleteJobFile(kUpdatePrefix, number);
        MarkChanged();
        SaveSession();
    }
}

void CQuorvelDatabase::ReloadItemJob(std::uint32_t number) {
    CQuorvelDBItem& item = GetItem(number);
    if (item.m_bValid) {
        ReloadItem(item);
        MarkChanged();
    }
    DeleteJobFile(kReloadPrefix, number);
    SaveSession();
}

void CQuorvelDatabase::DeleteItemJob(std::uint32_t number) {
    const auto isNumber = [number](const CQuorvelDBItem& item) { return std::uint32_t(item.m_DBItemIndex) == number; };
    const auto found = std::find_if(m_Items.begin(), m_Items.end(), isNumber);
    const auto damaged = std::find_if(m_DamagedItems.begin(), m_DamagedItems.end(), isNumber);
    if (found != m_Items.end() || damaged != m_DamagedItems.end()) {
        const CQuorvelDBItem& item = found != m_Items.end() ? *found : *damaged;
        const fs::path folder = item.m_DBItemFolderPath;
        const std::string record =
            IsPlainFileName(item.m_DBItem_ECGFileName) ? (folder / item.m_DBItem_ECGFileName).string() : "";
        // The claim is held until the folder is gone, so the main program cannot open the recording meanwhile.
        const CRecordingClaim claim(record);
        // The folder leaves the archive in one step; what is removed afterwards is no longer an item, so a failure
        // or a kill in the middle never leaves an item listed with part of its files.
        const fs::path trash = fs::path(GetOptionsFolder()) / (kDeletedFolderPrefix + std::to_string(number) + "-" +
                                                               Core::CVeltGuid().ToString(false));
        std::error_code error;
        if (!claim.IsHeldElsewhere())
            fs::rename(folder, trash, error);
        if (claim.IsHeldElsewhere() || (error && fs::exists(folder))) {
            m_JobResults.Add(
                number, CJobResults::kError,
                NumberedText("Unable to delete item %d because it seems to be open by another program", number) + ": " +
                    (claim.IsHeldElsewhere() ? record : folder.string() + ": " + error.message()));
        } else {
            std::error_code ignored;
            fs::remove_all(trash, ignored);
            m_JobResults.Add(number, CJobResults::kSuccess, "Deleted");
            if (found != m_Items.end())
                m_Items.erase(found);
            else
                m_DamagedItems.erase(damaged);
            m_Problems.erase(number);
            // Requests still pending for the item would otherwise run on a later item of the same number.
            for (const char* prefix : {kUpdatePrefix, kReloadPrefix, kAnalyzePrefix})
                DeleteJobFile(prefix, number);
            MarkChanged();
        }
    }
    DeleteJobFile(kDeletePrefix, number);
    SaveSession();
}

bool CQuorvelDatabase::AnalyzeItemJob(std::uint32_t number) {
    const std::string notAnalyzed = NumberedText("NOT ANALYZED item [%d]: ", number);
    if (!m_pLauncher) {
        m_JobResults.Add(number, CJobResults::kError, "Unable to find Qenda");
        return false;
    }
    const CQuorvelDBItem& item = GetItem(number);
    long long seconds = 0;
    try {
        if (!item.m_bValid)
            throw std::runtime_error("not valid");
        const Aecg::CFdaDateTime start(item.m_RecordStartTime.c_str()), end(item.m_RecordEndTime.c_str());
        seconds = (end.GetTime() - start.GetTime()).total_seconds();
    } catch (const std::exception&) {
        // A request for an item that is gone is reported once, not at every processing.
        DeleteJobFile(kAnalyzePrefix, number);
        const std::string problem = GetItemProblem(number);
        m_JobResults.Add(number, CJobResults::kError,
                         notAnalyzed + "Item is invalid: " +
                             (item.m_bValid      ? "its start or end time cannot be read"
                              : !problem.empty() ? problem
                                                 : "no item has this number"));
        return false;
    }
    const std::string record = GetRecordPath(item);
    std::error_code error;
    if (!fs::exists(record, error)) {
        // Nothing can be analysed until the recording is back; the list shows it missing.
        DeleteJobFile(kAnalyzePrefix, number);
        m_JobResults.Add(number, CJobResults::kError, notAnalyzed + "the recording " + record + " is missing");
        return false;
    }
    const std::vector<std::string> command = seconds <= kLongAnalysisSeconds
                                                 ? m_pLauncher->GetAnalysisCommandLine(record)
                                                 : m_pLauncher->GetLongAnalysisCommandLine(record);
    const SLaunchResult result = m_pLauncher->Run(command);
    const bool analysed = result.exitCode == 1;
    if (!result.bStarted) {
        m_JobResults.Add(number, CJobResults::kError,
                         "Unable to find Qenda: " + m_pLauncher->GetProgram().string() + ": " + result.error);
    } else if (analysed) {
        m_JobResults.Add(number, CJobResults::kSuccess, NumberedText("ANALYZED item [%d]", number));
        DeleteJobFile(kAnalyzePrefix, number);
    } else {
        m_JobResults.Add(number, CJobResults::kError,
                         notAnalyzed + "Error running analysis of " + record + ": " + DescribeEnd(result));
    }
    UpdateItemJob(number);
    SaveSession();
    return analysed;
}

bool CQuorvelDatabase::RequestForItems(const std::vector<std::uint32_t>& numbers, const char* prefix, bool confirm,
                                       const char* firstQuestion, const char* secondQuestion) {
    if (confirm && !AskTwice(firstQuestion, secondQuestion))
        return false;
    // Requests are written under the lock, so none is left behind for later when the archive cannot be changed.
    if (!TakeLock())
        return true;
    const CHeldLock release(m_Lock);
    for (std::uint32_t number : numbers)
        CreateJobFile(prefix, number);
    ProcessJobs();
    return true;
}

bool CQuorvelDatabase::DeleteRecords(const std::vector<std::uint32_t>& numbers, bool confirm) {
    return RequestForItems(numbers, kDeletePrefix, confirm,
                           "You are attempting to delete recording/s.\r\nThe recordings will be lost and cannot be "
                           "restored.\r\nAre you sure you want to proceed?",
                           "Do you confirm to delete selected recordings?");
}

bool CQuorvelDatabase::AnalyzeRecords(const std::vector<std::uint32_t>& numbers, bool confirm) {
    return RequestForItems(numbers, kAnalyzePrefix, confirm,
                           "You are attempting to analyze recording/s.\r\nThe previuous analyses will be lost and "
                           "cannot be restored.\r\nAre you sure you want to proceed?",
                           "Do you confirm to analyze selected recordings?");
}

bool CQuorvelDatabase::ResetEditing(std::uint32_t number) {
    const CQuorvelDBItem& item = GetItem(number);
    if (!item.m_bValid)
        throw std::runtime_error("Invalid Item");
    const bool reset = Editing::ConfirmAndResetEditing(GetRecordPath(item));
    UpdateItemJob(number);
    return reset;
}

void CQuorvelDatabase::EditDemographics(std::uint32_t number, const std::string& okText,
                                        const std::string& cancelText) {
    const CQuorvelDBItem& item = GetItem(number);
    if (!item.m_bValid)
        throw std::runtime_error("Invalid Item");
    const std::string path = GetRecordPath(item);
    std::string status;
    std::string failure;
    bool sessionRefused = false;
    std::unique_ptr<CHolter> recording = OpenRecordingWithSession(path, &status, &sessionRefused, &failure);
    // A recording that cannot be opened, or whose session cannot be read (it would be replaced by one holding only
    // the demographics), is not shown; the user is told why.
    if (!recording)
        throw std::runtime_error("The demographics of item " + std::to_string(number) + " cannot be shown: " + failure);
    if (sessionRefused)
        throw std::runtime_error("The demographics of item " + std::to_string(number) +
                                 " cannot be changed: the session of " + path + " cannot be read");
    try {
        if (!m_DemographicsEditor || !recording->GetAnnotatedECG())
            return;
        if (m_DemographicsEditor(*recording->GetAnnotatedECG(), okText, cancelText))
            SaveRecordingSession(path, recording.get(), status);
        recording.reset();
        UpdateItemJob(number);
    } catch (const std::exception& e) {
        throw std::runtime_error("The demographics of " + path + " were not saved: " + e.what());
    }
}

std::string CQuorvelDatabase::GetCSVLine(const CQuorvelDBItem& item, bool header) const {
    std::string text;
    if (header) {
        text += "FileName\t";
        for (std::int32_t id = 0; id < kItemDataCount; ++id)
            text += GetItemDataLabel(id) + "\t";
        text += "\r\n";
    }
    text += CsvField(item.m_DBItem_ECGFileName) + "\t";
    for (std::int32_t id = 0; id < kItemDataCount; ++id)
        text += CsvField(GetItemDataText(item, id, false)) + "\t";
    return text + "\r\n";
}

void CQuorvelDatabase::ExportCSV(const std::string& path) {
    if (!IsValid())
        throw std::runtime_error("Invalid database");
    std::string text;
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        text += GetCSVLine(m_Items[i], i == 0);
    Session::ReplaceFileContents(path, text);
}

void CQuorvelDatabase::OpenRecords(std::uint32_t number, const std::vector<std::uint32_t>& following) {
    const CQuorvelDBItem& item = GetItem(number);
    if (!item.m_bValid || IsFolderEmpty(item))
        throw std::runtime_error("Invalid Item");
    if (!m_pLauncher)
        throw std::runtime_error("Invalid Quorvel Command Line");
    const std::string record = GetRecordPath(item);
    std::error_code error;
    if (!fs::exists(record, error))
        throw std::runtime_error("Invalid Item: the recording " + record + " is missing");
    RequestUpdate(number);
    std::vector<std::string> paths;
    for (std::uint32_t next : following) {
        const CQuorvelDBItem& other = GetItem(next);
        if (!other.m_bValid || IsFolderEmpty(other) || !IsPlainFileName(other.m_DBItem_ECGFileName) ||
            !fs::exists(GetRecordPath(other), error))
            continue;
        RequestUpdate(next);
        paths.push_back(GetRecordPath(other));
    }
    const SLaunchResult started = m_pLauncher->Start(m_pLauncher->GetOpenCommandLine(record, paths));
    if (!started.bStarted)
        throw std::runtime_error("Unable to start Qenda: " + started.error);
}

} // namespace Velt::CaseKeeper

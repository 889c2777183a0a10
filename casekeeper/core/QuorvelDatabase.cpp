#include "casekeeper/core/QuorvelDatabase.h"

#include "casekeeper/core/ItemCells.h"
#include "session/SessionFile.h"
#include "vcore/Serializer.h"
#include "vcore/VeltGuid.h"

#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Velt::CaseKeeper {

namespace fs = std::filesystem;

namespace {

const char* const kInvalidDatabase = "Invalid database";

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names in natural order: runs of digits compare by their value, so "data_2" comes before "data_10", and letters
// without regard to case; names that differ only there keep their byte order.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i] >= '0' && a[i] <= '9', digitB = b[j] >= '0' && b[j] <= '9';
        if (digitA && digitB) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && a[endA] >= '0' && a[endA] <= '9')
                ++endA;
            while (endB < b.size() && b[endB] >= '0' && b[endB] <= '9')
                ++endB;
            std::string_view runA(a.data() + i, endA - i), runB(b.data() + j, endB - j);
            while (runA.size() > 1 && runA.front() == '0')
                runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0')
                runB.remove_prefix(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (LowerAscii(a[i]) != LowerAscii(b[j]))
            return static_cast<unsigned char>(LowerAscii(a[i])) < static_cast<unsigned char>(LowerAscii(b[j]));
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

} // namespace

CQuorvelDatabase::CQuorvelDatabase(std::string instanceId, bool showProgress)
    : m_InstanceID(std::move(instanceId)), m_bShowProgress(showProgress) {
    // An empty identity would make every unowned job file this instance's and every claimed one everybody's.
    if (m_InstanceID.empty())
        m_InstanceID = Core::CVeltGuid().ToString(false);
}

CQuorvelDatabase::~CQuorvelDatabase() {
    try {
        SaveSessionIfChanged();
    } catch (...) {
        // A destructor may not throw; the list kept beside the items is made again from their folders at the next
        // open, so nothing is lost with it.
    }
}

bool CQuorvelDatabase::IsValid() const {
    std::error_code error;
    return !m_DBFolderPath.empty() && fs::is_directory(m_DBFolderPath, error) &&
           fs::is_directory(GetOptionsFolder(), error);
}

std::string CQuorvelDatabase::GetOptionsFolder() const {
    return (fs::path(m_DBFolderPath) / kOptionsFolderName).string();
}

std::string CQuorvelDatabase::SessionFilePath() const {
    return (fs::path(GetOptionsFolder()) / kSessionFileName).string();
}

void CQuorvelDatabase::CreateDB(const std::string& path) {
    std::error_code error;
    if (fs::exists(path, error) && !fs::is_directory(path, error))
        throw std::runtime_error("CQuorvelDatabase::CreateDB - Specified path is a file, not a folder");
    if (fs::is_directory(path, error)) {
        if (fs::directory_iterator(path) != fs::directory_iterator())
            throw std::runtime_error("CQuorvelDatabase::CreateDB - Folder is not empty.");
        fs::create_directory(fs::path(path) / kOptionsFolderName);
        return;
    }
    try {
        if (!fs::create_directory(path) || !fs::create_directory(fs::path(path) / kOptionsFolderName))
            throw std::runtime_error("not created");
    } catch (const std::exception&) {
        throw std::runtime_error("CQuorvelDatabase::CreateDB - Problem in creating folder and struct");
    }
}

void CQuorvelDatabase::EnsureDB(const std::string& path) {
    const auto isArchive = [&] {
        std::error_code error;
        return fs::is_directory(fs::path(path) / kOptionsFolderName, error);
    };
    // Another process may be between making the folder and its options folder: a few tries settle it.
    for (int attempt = 0;; ++attempt) {
        if (isArchive())
            return;
        try {
            CreateDB(path);
            return;
        } catch (const std::exception&) {
            if (isArchive())
                return;
            if (attempt == 4)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool CQuorvelDatabase::Open(const std::string& path, bool processJobs) {
    if (IsValid())
        SaveSessionIfChanged();
    m_DBFolderPath = path;
    m_Items.clear();
    m_CurrentItem = 0;
    m_bChanged = false;
    if (!IsValid())
        return false;
    // The processing reads the list itself, once it holds the archive lock.
    if (processJobs)
        ProcessJobs();
    else
        RefreshList();
    return true;
}

void CQuorvelDatabase::Reopen(bool processJobs) {
    if (!IsValid())
        throw std::runtime_error(kInvalidDatabase);
    if (processJobs)
        ProcessJobs();
    else
        RefreshList();
}

void CQuorvelDatabase::RefreshList(bool refreshOutdated) {
    m_bChanged = false;
    FindImportsInProgress();
    if (!LoadSession())
        RebuildFromFolders();
    CheckListedItems(refreshOutdated);
}

void CQuorvelDatabase::FindImportsInProgress() {
    m_ImportsInProgress.clear();
    std::error_code error;
    for (fs::directory_iterator entry(GetOptionsFolder(), error), end; !error && entry != end; entry.increment(error))
        if (const auto marker = ParseImportMarkerName(entry->path().filename().string()))
            m_ImportsInProgress.insert(marker->first);
}

bool CQuorvelDatabase::ReadFolderItem(const std::string& name, CQuorvelDBItem& item) {
    // A folder that an import is filling is no item yet, whatever it holds.
    if (const auto number = ItemNumberOfFolderName(name); number && m_ImportsInProgress.count(*number))
        return false;
    const std::string folder = (fs::path(m_DBFolderPath) / name).string();
    item = ReadItem(folder);
    // The folder's name gives the number: an item folder copied or renamed in the archive keeps its place.
    item.ReadIndexFromFolder();
    if (item.m_bValid && !IsFolderEmpty(item))
        return true;
    if (IsFolderEmpty(item))
        return false;
    const auto number = std::uint32_t(item.m_DBItemIndex);
    if (std::none_of(m_DamagedItems.begin(), m_DamagedItems.end(),
                     [&](const CQuorvelDBItem& damaged) { return std::uint32_t(damaged.m_DBItemIndex) == number; })) {
        CQuorvelDBItem damaged;
        damaged.m_DBItemFolderPath = folder;
        damaged.m_DBItemIndex = item.m_DBItemIndex;
        damaged.m_bValid = false;
        m_Problems[number] = DescribeItemProblem(item);
        m_DamagedItems.push_back(std::move(damaged));
    }
    return false;
}

void CQuorvelDatabase::CheckListedItems(bool refreshOutdated) {
    // One look at each item's files, relative to the archive folder, so that a large archive still opens at once.
    const int archive = ::open(m_DBFolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (archive < 0)
        return;
    struct stat recording {};
    struct stat session {};
    struct stat itemFile {};
    for (CQuorvelDBItem& item : m_Items) {
        if (!item.m_bValid || !IsPlainFileName(item.m_DBItem_ECGFileName))
            continue;
        const auto number = std::uint32_t(item.m_DBItemIndex);
        const std::string folder = kItemFolderPrefix + std::to_string(number) + "/";
        const std::string record = folder + item.m_DBItem_ECGFileName;
        if (::fstatat(archive, record.c_str(), &recording, 0) != 0) {
            m_Problems[number] = MissingRecordingProblem(item.m_DBItem_ECGFileName);
            continue;
        }
        if (!refreshOutdated || ::fstatat(archive, Session::SessionPathFor(record).c_str(), &session, 0) != 0)
            continue;
        const bool outdated = ::fstatat(archive, (folder + kItemFileName).c_str(), &itemFile, 0) != 0 ||
                              std::pair(session.st_mtim.tv_sec, session.st_mtim.tv_nsec) >
                                  std::pair(itemFile.st_mtim.tv_sec, itemFile.st_mtim.tv_nsec);
        if (outdated && RefreshFromRecording(item))
            MarkChanged();
    }
    ::close(archive);
}

std::string CQuorvelDatabase::GetItemProblem(std::uint32_t number) const {
    const auto found = m_Problems.find(number);
    return found == m_Problems.end() ? std::string() : found->second;
}

bool CQuorvelDatabase::LoadSession() {
    m_Items.clear();
    m_DamagedItems.clear();
    m_Problems.clear();
    if (!m_bUseSessionFile)
        return false;
    const std::string path = SessionFilePath();
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    std::vector<CQuorvelDBItem> items;
    try {
        Core::CDeserializer<2> reader(path);
        reader.Deserialize(items, "Items");
    } catch (const std::exception&) {
        return false;
    }
    // Every item read whole comes back valid; one that is not, or a number met twice, means the file is damaged.
    std::set<std::int32_t> numbers;
    for (CQuorvelDBItem& item : items) {
        if (!item.m_bValid || !numbers.insert(item.m_DBItemIndex).second)
            return false;
        SetFolderInArchive(item, m_DBFolderPath);
        // An item whose import failed is stored without a recording; it stays in the list, not valid.
        if (!IsPlainFileName(item.m_DBItem_ECGFileName))
            item.m_bValid = false;
    }
    m_Items = std::move(items);
    ReconcileWithFolders();
    return true;
}

void CQuorvelDatabase::ReconcileWithFolders() {
    // The session file is a cache of the item folders: a process that ended between changing a folder and saving
    // the file leaves it behind the folders. Items whose folder is gone leave the list; complete items that the
    // file does not know join it.
    std::map<std::uint32_t, std::string> folders;
    std::error_code error;
    for (fs::directory_iterator entry(m_DBFolderPath, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const std::optional<std::uint32_t> number = ItemNumberOfFolderName(name))
            folders.emplace(*number, name);
    }
    if (std::erase_if(m_Items, [&](const CQuorvelDBItem& item) {
            const auto number = std::uint32_t(item.m_DBItemIndex);
            return folders.erase(number) == 0 || m_ImportsInProgress.count(number) > 0;
        }) > 0)
        MarkChanged();
    for (const auto& [number, name] : folders) {
        try {
            CQuorvelDBItem item;
            if (ReadFolderItem(name, item)) {
                m_Items.push_back(std::move(item));
                MarkChanged();
            }
        } catch (const std::exception&) {
            // A folder whose item cannot be read at all is left out of the list and left as it is on disk; the next
            // refresh tries it again.
        }
    }
}

void CQuorvelDatabase::SaveSession() {
    if (!m_bUseSessionFile)
        return;
    if (!IsValid())
        throw std::runtime_error(kInvalidDatabase);
    // Another CaseKeeper running jobs on this archive saves its own, newer list; this one is then not written.
    if (!m_Lock.TryAcquire(GetOptionsFolder()))
        return;
    try {
        Core::CSerializer<2> writer(SessionFilePath());
        writer.Serialize(m_Items, "Items");
        writer.Close();
        m_bChanged = false;
    } catch (const std::exception&) {
        // The session file is a cache of the item folders: the next Open rebuilds the list from them.
    }
    m_Lock.Release();
}

void CQuorvelDatabase::SaveSessionIfChanged() {
    if (m_bChanged && IsValid())
        SaveSession();
}

bool CQuorvelDatabase::RebuildFromFolders() {
    m_Items.clear();
    m_DamagedItems.clear();
    m_Problems.clear();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(m_DBFolderPath, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);
    std::set<std::int32_t> numbers;
    for (const std::string& name : names) {
        try {
            CQuorvelDBItem item;
            if (ReadFolderItem(name, item) && numbers.insert(item.m_DBItemIndex).second)
                m_Items.push_back(std::move(item));
        } catch (const std::exception&) {
            // Not an item folder.
        }
    }
    return true;
}

bool CQuorvelDatabase::HasItemsToUpdate() const {
    if (!IsValid())
        throw std::runtime_error(kInvalidDatabase);
    return std::any_of(m_Items.begin(), m_Items.end(), [](const CQuorvelDBItem& item) { return item.m_bOutdated; });
}

void CQuorvelDatabase::UpdateAll(bool force) {
    if (!IsValid())
        throw std::runtime_error(kInvalidDatabase);
    for (const CQuorvelDBItem& item : m_Items)
        if (force || item.m_bOutdated)
            RequestUpdate(std::uint32_t(item.m_DBItemIndex));
    ProcessJobs();
    SaveSession();
}

CQuorvelDBItem& CQuorvelDatabase::GetItem(std::uint32_t number) {
    for (CQuorvelDBItem& item : m_Items)
        if (std::uint32_t(item.m_DBItemIndex) == number)
            return item;
    m_NoItem = CQuorvelDBItem();
    return m_NoItem;
}

const CQuorvelDBItem& CQuorvelDatabase::GetItemAt(std::size_t position) const {
    if (position >= m_Items.size())
        throw std::runtime_error("itemPos Out of boundary.");
    return m_Items[position];
}

void CQuorvelDatabase::SortItems(bool ascending, std::int32_t column) {
    m_bSortAscending = ascending;
    m_SortColumn = column;
    SortItemList(m_Items, column, ascending);
}

} // namespace Velt::CaseKeeper

/*
 * Builds the path of the settings folder, brings its content into line with the running version
 * and clears away leftovers. MakeConfigurationPath yields the path; SettleConfigurationFolder
 * makes the folder where it is missing, compares Ver.txt and, on a mismatch, purges and writes it
 * anew. CRunFolderLock marks a run's own folder as in use, and RemoveStaleRunFolders goes by that
 * lock and the folder's age. The lock has to be taken after settling, because a whole purge
 * deletes the lock file too.
 */
#include "app/ConfigurationFolder.h"

#include "platform/os/Paths.h"
#include "vcore/VeltGuid.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Quorvel {

const char* const kKeptConfigurationFiles[5] = {"ShortcutKeys.txt", "DrawingOptions.txt", "PredefinedReportStrings.txt",
                                                "PatientList.txt", "QuorvelOptions.txt"};
const char* const kPurgedConfigurationFiles[3] = {"Kernel.txt", "MainFrame.txt", "Ver.txt"};

std::string GetUserProfilePath(const std::string& subPath) {
    fs::path base;
    const std::string xdg = Velt::Platform::GetEnvironment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over like an unset one, since it would make the folder
    // depend on the current directory.
    if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const fs::path home = Velt::Platform::HomeFolder();
        base = home.empty() ? Velt::Platform::ExecutableFolder() : home / ".config";
    }
    // Without a sub-path the base is returned as it is and is not created.
    if (subPath.empty())
        return base.string();
    const fs::path joined = base / subPath;
    std::error_code error;
    fs::create_directories(joined, error);
    if (error)
        throw std::runtime_error(joined.string() + ": " + error.message());
    return joined.string();
}

std::string NormalizeConfigurationPath(std::string path) {
    boost::replace_all(path, "\\", "/");
    // One pass is not enough for longer runs of slashes: it turns "////" into "//", and the next
    // pass makes that "/".
    while (path.find("//") != std::string::npos)
        boost::replace_all(path, "//", "/");
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string MakeConfigurationPath(const std::string& givenFolder, bool folderGiven, const std::string& application,
                                  bool perRun) {
    if (folderGiven) {
        // An empty name (a script's empty variable) would make the root folder the configuration folder.
        if (givenFolder.empty())
            throw std::runtime_error("named by --configFolder: the name is empty");
        return NormalizeConfigurationPath(givenFolder + "/");
    }
    std::string relative = "Velt/" + application + "/";
    // An application called "My App" gives "Velt/My_App/".
    std::replace(relative.begin(), relative.end(), ' ', '_');
    std::string path = GetUserProfilePath(relative) + "/";
    // The folders up to here exist by now; the per-run folder is merely named, not made.
    if (perRun)
        path += Velt::Core::CVeltGuid().ToString(true) + "/";
    return NormalizeConfigurationPath(path);
}

// Without testWrite the folder just has to exist. With it a probe file is created and deleted
// again, which fails for a missing folder too.
bool CheckFolderAccess(const std::string& folder, bool testWrite) {
    std::error_code error;
    if (!testWrite)
        return fs::is_directory(folder, error);
    // A name of our own for the probe, so that no file of the user is ever overwritten or deleted.
    std::random_device random;
    const fs::path probe =
        fs::path(folder) / (".write-probe-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out)
            return false;
    }
    fs::remove(probe, error);
    return true;
}

bool EnsureFolderExists(const std::string& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return CheckFolderAccess(folder, true);
    // Makes a single level: a missing parent folder ends in false.
    if (!fs::create_directory(folder, error) || error)
        return false;
    return CheckFolderAccess(folder, true);
}

bool RemoveFolder(const std::string& folder, bool evenIfNotEmpty) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    if (!evenIfNotEmpty) {
        // Looks through all levels, so a tree of empty sub-folders still goes, while one file deep
        // down keeps the whole of it.
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file(error))
                return false;
    }
    const auto removed = fs::remove_all(folder, error);
    return !error && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

void RemoveAllBut(const std::string& folder, const std::string& keptName) {
    std::error_code error;
    // Gathered first and deleted afterwards: whether a directory iterator still shows entries
    // removed during the walk is unspecified.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename() != keptName)
            doomed.push_back(entry.path());
    for (const fs::path& path : doomed)
        fs::remove_all(path, error);
}

void PurgeConfigurationFolder(const std::string& folder, bool wholly) {
    std::error_code error;
    if (wholly) {
        std::vector<fs::path> doomed;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            // symlink_status looks at the link itself, so a link to a folder counts as a file
            // here: the link is deleted and its target stays.
            if (!fs::is_directory(entry.symlink_status(error)) &&
                std::find(std::begin(kKeptConfigurationFiles), std::end(kKeptConfigurationFiles), name) ==
                    std::end(kKeptConfigurationFiles))
                doomed.push_back(entry.path());
        }
        for (const fs::path& file : doomed)
            fs::remove(file, error);
        return;
    }
    for (const char* name : kPurgedConfigurationFiles) {
        const fs::path file = fs::path(folder) / name;
        // A link with one of these names is not a regular file by symlink_status and is left
        // alone.
        if (fs::is_regular_file(fs::symlink_status(file, error)))
            fs::remove(file, error);
    }
}

bool SettleConfigurationFolder(const std::string& folder, const std::string& versionText, bool ownFolder) {
    // The result does not decide: an existing folder that fails the write probe still passes the
    // test below and goes on.
    EnsureFolderExists(folder);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    const fs::path versionFile = fs::path(folder) / "Ver.txt";
    const bool versioned = fs::is_regular_file(versionFile, error);
    if (versioned) {
        std::ifstream in(versionFile, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compared byte for byte: with versionText "5.1", a file holding "5.1" and a line end
        // counts as another version.
        if (content == versionText)
            return true;
    }
    // A folder named on the command line that holds no version file may be any folder of the user's: only the
    // program's own files go from it.
    PurgeConfigurationFolder(folder, ownFolder || versioned);
    // Written after the purge, which deletes Ver.txt. A run that ends between the two leaves no
    // version file, so the next start purges again.
    std::ofstream out(versionFile, std::ios::binary | std::ios::trunc);
    out << versionText;
    return true;
}

namespace {

constexpr const char* kRunLockName = ".run.lock";

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as a per-run folder is named.
bool IsRunFolderName(const std::string& name) {
    // Two braces, 32 hex digits and 4 dashes make 38 characters.
    if (name.size() != 38 || name.front() != '{' || name.back() != '}')
        return false;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        // With the brace at 0, the groups of 8, 4, 4, 4 and 12 digits put the dashes here: digits
        // fill 1 to 8, a dash stands at 9, digits fill 10 to 13, and so on.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

bool IsStaleRunFolder(const fs::path& folder) {
    std::error_code error;
    const auto changed = fs::last_write_time(folder, error);
    if (error)
        return false;
    const auto age = fs::file_time_type::clock::now() - changed;
    // A change time in the future gives a negative age, which keeps the folder as well.
    if (age < std::chrono::minutes(1))
        return false;
    const fs::path lock = folder / kRunLockName;
    const int handle = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Without a lock file that can be opened the age decides: a folder 23 hours old stays, one 25
    // hours old goes. O_NOFOLLOW makes a link of that name end up here too.
    if (handle < 0)
        return age > std::chrono::hours(24);
    // A lock that nobody holds belongs to a run that is gone; the lock taken here goes with the folder.
    const bool stale = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    ::close(handle);
    return stale;
}

} // namespace

CRunFolderLock::CRunFolderLock(const std::string& folder) {
    // Made under another name and locked before it takes its own, so that no start-up ever sees it unlocked.
    const fs::path lock = fs::path(folder) / kRunLockName;
    const fs::path making = fs::path(folder) / (std::string(kRunLockName) + "." + std::to_string(::getpid()));
    // The process id keeps this name apart from that of another live process. O_CLOEXEC keeps a
    // program started from this one from holding the lock on after the run has ended.
    m_iHandle = ::open(making.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_iHandle < 0)
        return;
    std::error_code error;
    // The lock belongs to the open file, not to its name, so it survives the rename. The comma
    // expression renames first and then tests error; if either step fails, IsHeld is false.
    if (::flock(m_iHandle, LOCK_EX | LOCK_NB) != 0 || (fs::rename(making, lock, error), error)) {
        ::close(m_iHandle);
        fs::remove(making, error);
        m_iHandle = -1;
    }
}

// Closing frees the lock, as the system does for a killed process. The lock file itself stays, and
// finding it unlocked is what tells IsStaleRunFolder that the run is gone.
CRunFolderLock::~CRunFolderLock() {
    if (m_iHandle >= 0)
        ::close(m_iHandle);
}

void RemoveStaleRunFolders(const std::string& defaultFolder) noexcept {
    try {
        std::error_code error;
        // increment sets error anew, so a folder that could not be removed does not end the walk.
        // If the default folder cannot be opened, the loop is not entered.
        for (fs::directory_iterator it(defaultFolder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_directory(error) || it->is_symlink(error) || !IsRunFolderName(it->path().filename().string()))
                continue;
            if (IsStaleRunFolder(it->path()))
                fs::remove_all(it->path(), error);
        }
    } catch (...) {
        // Clearing up after killed runs never stops a start-up.
    }
}

} // namespace Quorvel

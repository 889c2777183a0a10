#pragma once
// The per-user configuration folder of the main program: where it is, making sure it exists, and clearing out the
// settings of another program version while keeping the user's own choices.

#include <string>

namespace Quorvel {

// Files a purge keeps: the user's choices, valid across versions.
extern const char* const kKeptConfigurationFiles[5];
// Files the program (and its framework) write there whose layout depends on the version: what a purge of a folder
// that may be another's deletes.
extern const char* const kPurgedConfigurationFiles[3];

// The user's configuration directory ($XDG_CONFIG_HOME, else ~/.config; the executable's folder when neither can be
// found), joined with subPath whose missing folders are created. Raises std::runtime_error with the path and the
// file system's message for a file-system error.
std::string GetUserProfilePath(const std::string& subPath);

// The configuration path for a run: the given folder, or the default "Velt/<application>/" under the user's
// configuration directory, with a per-run "{GUID}/" below it when perRun is set. Separators are "/", no "//", and
// the path ends with "/". An empty given folder raises std::runtime_error.
std::string MakeConfigurationPath(const std::string& givenFolder, bool folderGiven, const std::string& application,
                                  bool perRun);
std::string NormalizeConfigurationPath(std::string path);

bool CheckFolderAccess(const std::string& folder, bool testWrite);
bool EnsureFolderExists(const std::string& folder);
// Removes the folder and its content; without evenIfNotEmpty a folder holding files is kept. True when something was
// removed.
bool RemoveFolder(const std::string& folder, bool evenIfNotEmpty);
// Removes everything in the folder but the one file of that name.
void RemoveAllBut(const std::string& folder, const std::string& keptName);
// Wholly: deletes every file of the folder but the kept ones; otherwise only the program's version-dependent files.
// Sub-folders and their content stay.
void PurgeConfigurationFolder(const std::string& folder, bool wholly);
// Makes sure the folder exists; when its Ver.txt is not exactly versionText, purges it and writes Ver.txt anew. The
// purge is whole for the program's own folder (ownFolder: the default one or a run's) and for a folder with the
// version file of another version; a named folder without one keeps all but the program's version-dependent files.
// False, doing nothing more, when the folder does not exist and cannot be made.
bool SettleConfigurationFolder(const std::string& folder, const std::string& versionText, bool ownFolder = false);

// Marks a batch run's own configuration folder as in use for as long as the object lives: a lock file in it, locked
// by this process, so that no other program's start-up takes the folder for the leftover of a killed run.
class CRunFolderLock {
public:
    explicit CRunFolderLock(const std::string& folder);
    ~CRunFolderLock();
    CRunFolderLock(const CRunFolderLock&) = delete;
    CRunFolderLock& operator=(const CRunFolderLock&) = delete;
    bool IsHeld() const { return m_iHandle >= 0; }

private:
    int m_iHandle = -1;
};

// Removes the per-run folders ("{GUID}") below the default configuration folder that runs killed before their end
// left behind: those whose lock no live process holds, and those of runs that never locked one once they are a day
// old. A folder changed within the last minute is always kept (its run may be starting). Nothing is reported.
void RemoveStaleRunFolders(const std::string& defaultFolder) noexcept;

} // namespace Quorvel

#pragma once
// File-system chores: the program's own file and folder, path checks, removal without failure, natural order of
// names, and searching a folder tree for files whose names match a regular expression.

#include <boost/regex.hpp>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace Velt {

// What the search knows of one entry. Times are nanoseconds since the epoch; where the file system keeps no
// creation time, the last status change stands in for it.
struct CFindData {
    bool bDirectory = false;
    std::int64_t creationTime = 0;
    std::int64_t lastAccessTime = 0;
    std::int64_t lastWriteTime = 0;
    std::uint64_t size = 0;
    std::string name;
};

struct CFileSearchEntry {
    std::string path; // the searched folder, "/", and the entry's name
    CFindData data;
};

using FileSearchList = std::list<CFileSearchEntry>;

enum FileSortOrder : int {
    FSO_NONE = 0,
    FSO_PATH_ASCENDING = 1,
    FSO_PATH_DESCENDING = 2,
    FSO_WRITE_TIME_ASCENDING = 3,
    FSO_WRITE_TIME_DESCENDING = 4,
    FSO_CREATION_TIME_ASCENDING = 5,
    FSO_CREATION_TIME_DESCENDING = 6,
};

// The full path of a loaded shared library by its file name, or of the executable when the name is null.
void GetModuleFilePath(const char* moduleName, std::string& out);
// The folder of that file.
void GetExecutableFolder(const char* moduleName, std::string& out);

// Returns when the path names an existing file (or folder, when allowed); throws std::runtime_error otherwise.
void CheckFilePath(const std::string& path, bool allowDirectory);
bool IsValidFilePath(const std::string& path, bool allowDirectory);
// Removes a file; false only when the removal fails (a missing file counts as removed).
bool RemoveFileNoThrow(const std::string& path);

// Natural order: digit runs compare by value, letters ignoring case; "file2" before "file10".
bool NaturalLess(const std::string& a, const std::string& b);

// Appends the entries of the folder (depth first; a sub-folder's contents follow its own entry). Files are kept
// when the pattern matches the whole name; folders are kept when includeFolders is set. Folders that cannot be
// listed contribute nothing, and a folder reached twice through links is searched once.
void FindFiles(const std::string& folder, FileSearchList& out, bool includeFolders, bool recurse,
               const boost::regex& pattern);
void FindFilesSorted(const std::string& folder, FileSearchList& out, bool includeFolders, bool recurse,
                     const boost::regex& pattern, int order);
// Clears out, then fills it with the paths of the matching files (never folders).
void FindFilePaths(const std::string& folder, std::vector<std::filesystem::path>& out, bool recurse,
                   const boost::regex& pattern, int order);

} // namespace Velt

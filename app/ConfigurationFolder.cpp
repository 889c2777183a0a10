#include "app/ConfigurationFolder.h"

#include "platform/os/Paths.h"
#include "vcore/VeltGuid.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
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
    if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const fs::path home = Velt::Platform::HomeFolder();
        base = home.empty() ? Velt::Platform::ExecutableFolder() : home / ".config";
    }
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
    while (path.find("//") != std::string::npos)
        boost::replace_all(path, "//", "/");
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string MakeConfigurationPath(const std::string& givenFolder, bool folderGiven, const std::string& application,
                                  bool perRun) {
    if (folderGiven)
        return NormalizeConfigurationPath(givenFolder + "/");
    std::string relative = "Velt/" + application + "/";
    std::replace(relative.begin(), relative.end(), ' ', '_');
    std::string path = GetUserProfilePath(relative) + "/";
    if (perRun)
        path += Velt::Core::CVeltGuid().ToString(true) + "/";
    return NormalizeConfigurationPath(path);
}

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
    if (!fs::create_directory(folder, error) || error)
        return false;
    return CheckFolderAccess(folder, true);
}

bool RemoveFolder(const std::string& folder, bool evenIfNotEmpty) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    if (!evenIfNotEmpty) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file(error))
                return false;
    }
    const auto removed = fs::remove_all(folder, error);
    return !error && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

void RemoveAllBut(const std::string& folder, const std::string& keptName) {
    std::error_code error;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename() != keptName)
            doomed.push_back(entry.path());
    for (const fs::path& path : doomed)
        fs::remove_all(path, error);
}

void PurgeConfigurationFolder(const std::string& folder) {
    std::error_code error;
    for (const char* name : kPurgedConfigurationFiles) {
        const fs::path file = fs::path(folder) / name;
        if (fs::is_regular_file(fs::symlink_status(file, error)))
            fs::remove(file, error);
    }
}

bool SettleConfigurationFolder(const std::string& folder, const std::string& versionText) {
    EnsureFolderExists(folder);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    const fs::path versionFile = fs::path(folder) / "Ver.txt";
    if (fs::is_regular_file(versionFile, error)) {
        std::ifstream in(versionFile, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content == versionText)
            return true;
    }
    PurgeConfigurationFolder(folder);
    std::ofstream out(versionFile, std::ios::binary | std::ios::trunc);
    out << versionText;
    return true;
}

} // namespace Quorvel

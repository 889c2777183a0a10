/*
 * Tries out the configuration folder's life on real files: forming its path, purging it when the
 * version changes, probing access and clearing away run folders left behind. The fixture gives
 * each test an empty temporary folder and deletes it afterwards. SettleConfigurationFolder
 * compares Ver.txt with the given version text, deletes older files if they differ, and records
 * the new version. RemoveStaleRunFolders judges a run's folder by its name, its lock and its age.
 */
#include "app/ConfigurationFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process number in the folder name keeps test processes that run side by side apart. SetUp
// clears the folder before creating it, as an earlier process with the same number may have left
// files there.
class ConfigurationFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = fs::temp_directory_path() / ("quorvel-config-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }
    // Binary mode keeps line ends as they are, which the Ver.txt checks depend on. A missing file
    // reads as an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path m_Folder;
};

TEST_F(ConfigurationFolderTest, PathsUseForwardSlashesAndOneFinalSlash) {
    // The work is done on the text alone: backslashes turn into slashes, double ones shrink to
    // one, and a final one is added only if lacking. "/tmp/a\" therefore ends in one slash, not
    // two.
    for (const auto& [given, expected] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\cfg\\dir", "C:/cfg/dir/"}, {"/tmp//a/", "/tmp/a/"}, {"/tmp/a\\", "/tmp/a/"}})
        EXPECT_EQ(Quorvel::MakeConfigurationPath(given, true, "Qenda", false), expected) << given;
}

TEST_F(ConfigurationFolderTest, DefaultFolderLiesUnderXdgConfigHomeAndPerRunFoldersDiffer) {
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; later the pointer
    // is tested only for null.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", m_Folder.c_str(), 1);
    const std::string windowed = Quorvel::MakeConfigurationPath("", false, "My App", false);
    // The last argument asks for a folder of this run's own, below the windowed one and with a
    // name that starts with a brace.
    const std::string run1 = Quorvel::MakeConfigurationPath("", false, "My App", true);
    const std::string run2 = Quorvel::MakeConfigurationPath("", false, "My App", true);
    // The environment belongs to the whole process, so it is put back before the checks. A
    // variable that was not set is removed, since an empty one is not the same thing.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // The space in the program name becomes an underscore: "My App" gives "My_App".
    EXPECT_EQ(windowed, m_Folder.generic_string() + "/Velt/My_App/");
    EXPECT_TRUE(fs::is_directory(windowed));
    EXPECT_EQ(run1.rfind(windowed + "{", 0), 0u) << run1;
    EXPECT_NE(run1, run2);
}

TEST_F(ConfigurationFolderTest, PurgeDeletesOnlyTheProgramsOwnVersionedFiles) {
    // Each file holds its own name, so a later read shows that it is still there and still
    // unchanged.
    for (const char* name :
         {"Kernel.txt", "MainFrame.txt", "QuorvelOptions.txt", "DrawingOptions.txt", "ShortcutKeys.txt",
          "PatientList.txt", "PredefinedReportStrings.txt", "thesis.docx", "test.txt"})
        std::ofstream(m_Folder / name) << name;
    fs::create_directories(m_Folder / "sub");
    std::ofstream(m_Folder / "sub" / "Kernel.txt") << "x";
    // The folder has no Ver.txt and is not declared the program's own, so it may be a folder with
    // the user's documents in it. Only Kernel.txt and MainFrame.txt go; unknown files stay.
    Quorvel::SettleConfigurationFolder(m_Folder.string(), "Qenda v3.2.0");
    EXPECT_FALSE(fs::exists(m_Folder / "Kernel.txt"));
    EXPECT_FALSE(fs::exists(m_Folder / "MainFrame.txt"));
    for (const char* name : {"QuorvelOptions.txt", "DrawingOptions.txt", "ShortcutKeys.txt", "PatientList.txt",
                             "PredefinedReportStrings.txt", "thesis.docx", "test.txt"})
        EXPECT_EQ(Read(m_Folder / name), name) << name;
    // The purge does not descend: a file with a purged name survives in a sub-folder.
    EXPECT_TRUE(fs::exists(m_Folder / "sub" / "Kernel.txt"));
    EXPECT_EQ(Read(m_Folder / "Ver.txt"), "Qenda v3.2.0");
}

// The program's own folder, or any folder with another version's Ver.txt, keeps only the user's choices (and its
// sub-folders): every other file of the older version goes.
TEST_F(ConfigurationFolderTest, PurgeOfAConfigurationFolderKeepsOnlyTheUsersChoices) {
    const char* kept[] = {"QuorvelOptions.txt", "DrawingOptions.txt", "ShortcutKeys.txt", "PatientList.txt",
                          "PredefinedReportStrings.txt"};
    // Either sign is enough for the full purge: the own flag without a Ver.txt, or a differing
    // Ver.txt without the flag.
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "the program's own folder" : "a folder of another version");
        // The first round leaves its kept files and a current Ver.txt behind, so the second has to
        // start from an empty folder.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "sub");
        std::ofstream(m_Folder / "sub" / "Layout.bin") << "x";
        if (!own)
            std::ofstream(m_Folder / "Ver.txt", std::ios::binary) << "Qenda v3.1.0";
        for (const char* name : kept)
            std::ofstream(m_Folder / name) << name;
        for (const char* name : {"Kernel.txt", "MainFrame.txt", "Layout.bin", "ReportOptions.ini", ".hidden"})
            std::ofstream(m_Folder / name) << name;
        ASSERT_TRUE(Quorvel::SettleConfigurationFolder(m_Folder.string(), "Qenda v3.2.0", own));
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            names.insert(entry.path().filename().string());
        std::set<std::string> expected(std::begin(kept), std::end(kept));
        // Ver.txt is expected in both rounds because settling the folder writes it, even where
        // there was none.
        expected.insert({"Ver.txt", "sub"});
        EXPECT_EQ(names, expected);
        for (const char* name : kept)
            EXPECT_EQ(Read(m_Folder / name), name) << name;
        EXPECT_TRUE(fs::exists(m_Folder / "sub" / "Layout.bin"));
        EXPECT_EQ(Read(m_Folder / "Ver.txt"), "Qenda v3.2.0");
    }
}

TEST_F(ConfigurationFolderTest, VersionFileDecidesWhetherToPurge) {
    std::ofstream(m_Folder / "Ver.txt", std::ios::binary) << "Qenda v3.2.0";
    std::ofstream(m_Folder / "Kernel.txt") << "kept";
    // Ver.txt matches the version exactly, so nothing is purged.
    Quorvel::SettleConfigurationFolder(m_Folder.string(), "Qenda v3.2.0");
    EXPECT_TRUE(fs::exists(m_Folder / "Kernel.txt"));
    // A trailing line end counts as another version.
    std::ofstream(m_Folder / "Ver.txt", std::ios::binary) << "Qenda v3.2.0\n";
    Quorvel::SettleConfigurationFolder(m_Folder.string(), "Qenda v3.2.0");
    EXPECT_FALSE(fs::exists(m_Folder / "Kernel.txt"));
    // The rewritten file has no line end, so the next start finds a match and does not purge
    // again.
    EXPECT_EQ(Read(m_Folder / "Ver.txt"), "Qenda v3.2.0");
}

TEST_F(ConfigurationFolderTest, AccessProbeNeverTouchesTheUsersFiles) {
    std::ofstream(m_Folder / "test.txt") << "mine";
    EXPECT_TRUE(Quorvel::CheckFolderAccess(m_Folder.string(), true));
    EXPECT_EQ(Read(m_Folder / "test.txt"), "mine");
    // One entry, the user's test.txt, shows that the probe leaves no file of its own behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(Quorvel::EnsureFolderExists((m_Folder / "new").string()));
    EXPECT_TRUE(Quorvel::RemoveFolder((m_Folder / "new").string(), true));
    // With false as second argument, a folder that still holds a file is not removed.
    EXPECT_FALSE(Quorvel::RemoveFolder(m_Folder.string(), false));
}

} // namespace

// The folders that killed batch runs left below the default folder go at start-up; the folder of a run that is still
// working, one that may be starting, and everything that is not a run's folder stay.
TEST_F(ConfigurationFolderTest, StaleRunFoldersAreRemovedAndLiveOnesKept) {
    // Builds a run's folder, with a lock file that nobody holds if asked for, and returns its
    // path.
    const auto folder = [&](const char* name, bool lockFile) {
        fs::create_directories(m_Folder / name);
        std::ofstream(m_Folder / name / "QuorvelOptions.txt") << "options";
        if (lockFile)
            std::ofstream(m_Folder / name / ".run.lock").close();
        return (m_Folder / name).string();
    };
    const char* killed = "{11111111-2222-3333-4444-555555555555}";
    const char* live = "{AAAAAAAA-2222-3333-4444-555555555555}";
    const char* starting = "{BBBBBBBB-2222-3333-4444-555555555555}";
    const char* olderVersion = "{CCCCCCCC-2222-3333-4444-555555555555}";
    const char* recentOlderVersion = "{DDDDDDDD-2222-3333-4444-555555555555}";
    folder(killed, true);
    // The lock lasts until the end of the test, so it is held while the stale folders are removed.
    // It also creates .run.lock itself, as the helper was told not to.
    const Quorvel::CRunFolderLock lock(folder(live, false));
    ASSERT_TRUE(lock.IsHeld());
    // The lock file is not held, but the folder is fresh: a run may have created it and not yet
    // taken the lock.
    folder(starting, true);
    folder(olderVersion, false);
    folder(recentOlderVersion, false);
    folder("Reports", false);
    std::ofstream(m_Folder / "{EEEEEEEE-2222-3333-4444-555555555555}") << "a file, not a run's folder";
    const auto now = fs::file_time_type::clock::now();
    // The times are set after all files are written, because adding an entry renews a folder's
    // time. One hour is old enough for the killed run's folder to go, while the held lock saves
    // the live one and its name saves "Reports".
    for (const char* name : {killed, live, "Reports"})
        fs::last_write_time(m_Folder / name, now - std::chrono::hours(1));
    // Without a lock file only age can decide, and the limit is longer: 25 hours is removed, 2
    // hours is kept.
    fs::last_write_time(m_Folder / olderVersion, now - std::chrono::hours(25));
    fs::last_write_time(m_Folder / recentOlderVersion, now - std::chrono::hours(2));

    Quorvel::RemoveStaleRunFolders(m_Folder.string());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_Folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{live, starting, recentOlderVersion, "Reports",
                                           "{EEEEEEEE-2222-3333-4444-555555555555}"}));
    EXPECT_TRUE(fs::exists(m_Folder / live / ".run.lock"));
}

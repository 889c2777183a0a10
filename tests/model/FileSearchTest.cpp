/*
 * Checks the file helpers against real files: natural name order, searching and sorting, path
 * checks, removal, exclusive opening and finding the executable. The FileTree fixture builds a
 * small temporary tree for each test and deletes it afterwards, so a test may add links, remove
 * files or change write times without affecting the next. The process id in the folder name keeps
 * parallel runs apart.
 */
#include "model/FileSearch.h"
#include "model/ExclusiveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

using namespace Velt;
namespace fs = std::filesystem;

TEST(NaturalLess, OrdersDigitRunsByValueAndLettersIgnoringCase) {
    std::vector<std::string> names = {"a10", "B1", "a2", "file10", "file2", "File1"};
    // NaturalLess returns true for equal names too, as the two empty strings below show. std::sort
    // needs a strict order, so equality is ruled out by also asking the other way round.
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return NaturalLess(a, b) && !NaturalLess(b, a); });
    EXPECT_EQ(names, (std::vector<std::string>{"a2", "a10", "B1", "File1", "file2", "file10"}));
    EXPECT_TRUE(NaturalLess("", ""));
    EXPECT_TRUE(NaturalLess("", "x"));
    EXPECT_FALSE(NaturalLess("x", ""));
    EXPECT_TRUE(NaturalLess("9", "a"));
    // Leading zeros do not count: 007 and 7 are equal runs, so the letters after them decide.
    EXPECT_TRUE(NaturalLess("007a", "7b"));
    EXPECT_FALSE(NaturalLess("007b", "7a"));
    // Digit runs longer than any integer still compare by value.
    EXPECT_TRUE(NaturalLess("x99999999999999999999", "x100000000000000000000"));
}

class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("velt_model_files_" + std::to_string(::getpid()));
        // Files left by an aborted run with the same process id would show up in the searches.
        fs::remove_all(root);
        fs::create_directories(root / "sub" / "deeper");
        for (const char* f : {"b10.txt", "b2.txt", "skip.dat", "sub/a1.txt", "sub/deeper/z.txt"})
            std::ofstream(root / f) << f;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FileTree, FindsMatchingFilesSortedByPath) {
    std::vector<fs::path> paths;
    FindFilePaths(root.string(), paths, true, boost::regex(".*\\.txt"), FSO_PATH_ASCENDING);
    std::vector<std::string> rel;
    for (auto& p : paths)
        rel.push_back(fs::relative(p, root).string());
    EXPECT_EQ(rel, (std::vector<std::string>{"b2.txt", "b10.txt", "sub/a1.txt", "sub/deeper/z.txt"}));

    // A search replaces the vector's content: four paths before, now the three files of the top
    // folder, without sub itself.
    FindFilePaths(root.string(), paths, false, boost::regex("^.*$"), FSO_PATH_DESCENDING);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths.front().filename(), "skip.dat");
    // The pattern must match the whole name.
    FindFilePaths(root.string(), paths, true, boost::regex("b"), FSO_NONE);
    EXPECT_TRUE(paths.empty());
}

TEST_F(FileTree, FolderContentsFollowTheFolderEntryAndLoopsEnd) {
    // The link leads back to the root, so a search that followed it blindly would list the tree
    // again and again; the limit of 20 entries catches that.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    FileSearchList list;
    FindFiles(root.string(), list, true, true, boost::regex(".*\\.txt"));
    auto pos = [&](const std::string& rel) {
        const std::string full = root.string() + "/" + rel;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.path == full; });
        return it == list.end() ? -1 : int(std::distance(list.begin(), it));
    };
    // pos gives -1 for a missing entry, so sub must be shown to exist first, or the next
    // comparison would hold for the wrong reason.
    ASSERT_GE(pos("sub"), 0);
    EXPECT_EQ(pos("sub/a1.txt") > pos("sub"), true);
    EXPECT_GT(pos("sub/deeper/z.txt"), pos("sub/deeper"));
    EXPECT_EQ(pos("missing"), -1);
    EXPECT_LT(list.size(), 20u);
    FileSearchList none;
    FindFiles((root / "nothing").string(), none, true, true, boost::regex(".*"));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileTree, PathChecksAndRemoval) {
    EXPECT_NO_THROW(CheckFilePath((root / "b2.txt").string(), false));
    EXPECT_NO_THROW(CheckFilePath((root / "sub").string(), true));
    try {
        CheckFilePath((root / "sub").string(), false);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Path '" + (root / "sub").string() + "' is a directory.");
    }
    try {
        CheckFilePath((root / "none").string(), false);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "File '" + (root / "none").string() + "' not found.");
    }
    EXPECT_FALSE(IsValidFilePath((root / "none").string(), true));
    // A file that is already gone counts as removed.
    EXPECT_TRUE(RemoveFileNoThrow((root / "none").string()));
    EXPECT_TRUE(RemoveFileNoThrow((root / "b2.txt").string()));
    EXPECT_FALSE(fs::exists(root / "b2.txt"));
    EXPECT_FALSE(RemoveFileNoThrow((root / "sub").string())); // a folder that is not empty
}

TEST_F(FileTree, ExclusiveOpenWaitsForTheHolder) {
    const std::string path = (root / "b10.txt").string();
    CExclusiveFile holder(path, 1, 0);
    ASSERT_TRUE(holder.Open(CExclusiveFile::ReadWrite));
    EXPECT_TRUE(holder.Open(CExclusiveFile::Read)); // served by the open handle
    CExclusiveFile other(path, 3, 1);
    EXPECT_FALSE(other.Open(CExclusiveFile::Read));
    EXPECT_EQ(other.GetHandle(), -1);
    holder.Close();
    EXPECT_TRUE(other.Open(CExclusiveFile::Read));
    // other now holds a handle for reading, which cannot serve a write, while holder's read-write
    // handle could serve a read.
    EXPECT_FALSE(other.Open(CExclusiveFile::Write));
    CExclusiveFile missing((root / "none").string(), 2, 1);
    // A held file makes Open return false, but a missing one throws, so callers must handle both.
    EXPECT_THROW(missing.Open(CExclusiveFile::Read), std::runtime_error);
}

TEST(ModulePath, ExecutableAndItsFolder) {
    std::string exe, folder;
    GetModuleFilePath(nullptr, exe);
    GetExecutableFolder(nullptr, folder);
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_EQ(fs::path(exe).parent_path().string(), folder);
    EXPECT_THROW(GetModuleFilePath("no_such_library_velt.so", exe), std::runtime_error);
}

TEST_F(FileTree, SortsByWriteTime) {
    const auto now = fs::file_time_type::clock::now();
    // Files made moments apart may carry nearly equal times, so the order is set by hand: b10,
    // skip, b2 from oldest to newest.
    fs::last_write_time(root / "b10.txt", now - std::chrono::hours(3));
    fs::last_write_time(root / "b2.txt", now - std::chrono::hours(1));
    fs::last_write_time(root / "skip.dat", now - std::chrono::hours(2));
    std::vector<fs::path> paths;
    FindFilePaths(root.string(), paths, false, boost::regex(".*"), FSO_WRITE_TIME_ASCENDING);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].filename(), "b10.txt");
    EXPECT_EQ(paths[2].filename(), "b2.txt");
    FindFilePaths(root.string(), paths, false, boost::regex(".*"), FSO_WRITE_TIME_DESCENDING);
    EXPECT_EQ(paths[0].filename(), "b2.txt");
    // Folders are entries of their own when asked for, and never matched against the pattern.
    FileSearchList entries;
    FindFilesSorted(root.string(), entries, true, false, boost::regex("nothing"), FSO_PATH_ASCENDING);
    // Just sub: this search does not descend to sub/deeper, and no file is called nothing.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.front().data.bDirectory);
}

// The archive folder and its session file: creating, validity, rebuilding from the item folders, and a session
// file that is saved whole and refused, without loss, when it is damaged.
#include "tests/casekeeper/core/ArchiveFixture.h"

#include "casekeeper/core/ItemCells.h"

#include <gmock/gmock.h>

#include <fstream>

using ::testing::ElementsAre;

namespace Velt::CaseKeeper::Test {

namespace {

class ArchiveFolderTest : public CArchiveTest {
protected:
    // An archive of three imported recordings, with the session file on.
    void ImportThree(CQuorvelDatabase& database) {
        database.SetUseSessionFile(true);
        OpenWithRecordings(database, 3);
    }
    std::string SessionFile() const { return (fs::path(Options()) / kSessionFileName).string(); }
};

TEST_F(ArchiveFolderTest, CreatesOnlyInAFreePlace) {
    const fs::path empty = m_Folder.Path() / "empty";
    fs::create_directory(empty);
    CQuorvelDatabase::CreateDB(empty.string());
    EXPECT_TRUE(fs::is_directory(empty / "options"));

    const fs::path hidden = m_Folder.Path() / "hidden";
    fs::create_directory(hidden);
    std::ofstream(hidden / ".keep") << "";
    const fs::path file = m_Folder.Path() / "file";
    std::ofstream(file) << "";
    const struct {
        fs::path path;
        const char* error;
    } refused[] = {
        {hidden, "CQuorvelDatabase::CreateDB - Folder is not empty."},
        {file, "CQuorvelDatabase::CreateDB - Specified path is a file, not a folder"},
        {m_Folder.Path() / "missing" / "deeper", "CQuorvelDatabase::CreateDB - Problem in creating folder and struct"},
    };
    for (const auto& c : refused) {
        try {
            CQuorvelDatabase::CreateDB(c.path.string());
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    EXPECT_FALSE(fs::exists(hidden / "options"));
}

TEST_F(ArchiveFolderTest, RebuildsFromItemFoldersInNaturalOrderAndSkipsOthers) {
    CQuorvelDatabase importer("instance-A", false);
    OpenWithRecordings(importer, 3);
    const fs::path archive(m_Archive);
    fs::rename(archive / "data_1", archive / "data_10");
    fs::rename(archive / "data_2", archive / "DATA_7");
    fs::create_directory(archive / "data_abc");
    std::ofstream(archive / "data_abc" / "data.velt") << "";

    CQuorvelDatabase database("instance-B", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    EXPECT_THAT(Numbers(database), ElementsAre(3u, 7u, 10u));
    EXPECT_TRUE(database.GetItem(10).m_bValid);

    // Not an archive without its options folder, even with item folders.
    fs::remove_all(archive / "options");
    EXPECT_FALSE(database.Open(m_Archive, false));
    EXPECT_TRUE(database.GetItems().empty());
}

TEST_F(ArchiveFolderTest, SessionFileKeepsTheListAndFollowsAMovedArchive) {
    {
        CQuorvelDatabase database("instance-A", false);
        ImportThree(database);
        database.SortItems(false, kItemNumber);
        database.SaveSession();
    }
    ASSERT_TRUE(fs::exists(SessionFile()));
    // The order 3, 2, 1 can only come from the session file (a rebuild gives 1, 2, 3); the archive has moved.
    const fs::path moved = m_Folder.Path() / "moved";
    fs::rename(m_Archive, moved);
    CQuorvelDatabase database("instance-B", false);
    database.SetUseSessionFile(true);
    ASSERT_TRUE(database.Open(moved.string(), false));
    EXPECT_THAT(Numbers(database), ElementsAre(3u, 2u, 1u));
    EXPECT_EQ(database.GetItem(2).m_DBItemFolderPath, (moved / "data_2").string());
    EXPECT_EQ(GetRecordPath(database.GetItem(2)), (moved / "data_2" / "r2.ecg").string());
}

TEST_F(ArchiveFolderTest, ADamagedSessionFileIsRefusedAndTheListRebuilt) {
    {
        CQuorvelDatabase database("instance-A", false);
        ImportThree(database);
    }
    std::string bytes;
    {
        std::ifstream in(SessionFile(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 200u);
    const struct {
        const char* what;
        std::string content;
    } damaged[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"cut in the header", bytes.substr(0, 20)},
        {"another format", "22 serialization::archive 18 0 0 3"},
        {"empty", ""},
    };
    for (const auto& c : damaged) {
        std::ofstream(SessionFile(), std::ios::binary | std::ios::trunc) << c.content;
        CQuorvelDatabase database("instance-B", false);
        database.SetUseSessionFile(true);
        EXPECT_FALSE(database.LoadSession()) << c.what;
        ASSERT_TRUE(database.Open(m_Archive, false)) << c.what;
        EXPECT_THAT(Numbers(database), ElementsAre(1u, 2u, 3u)) << c.what;
        EXPECT_TRUE(database.GetItem(3).m_bValid) << c.what;
    }
}

TEST_F(ArchiveFolderTest, AStoredFileNameThatLeavesItsFolderMakesTheItemInvalid) {
    CQuorvelDatabase database("instance-A", false);
    ImportThree(database);
    // A shared archive is outside input: an item file may name any path.
    CQuorvelDBItem item = database.GetItem(2);
    item.m_DBItem_ECGFileName = "../../outside.ecg";
    ASSERT_TRUE(item.Save());
    CQuorvelDatabase other("instance-B", false);
    ASSERT_TRUE(other.Open(m_Archive, false));
    EXPECT_THAT(Numbers(other), ElementsAre(1u, 3u));
    EXPECT_THROW(GetRecordPath(item), std::runtime_error);
}

TEST_F(ArchiveFolderTest, UnknownItemsAndPositions) {
    CQuorvelDatabase database("instance-A", false);
    ImportThree(database);
    CQuorvelDBItem& none = database.GetItem(42);
    EXPECT_FALSE(none.m_bValid);
    none.m_SubjectID = "changed";
    EXPECT_TRUE(database.GetItem(43).m_SubjectID.empty());
    EXPECT_EQ(database.GetItemAt(2).m_DBItemIndex, 3);
    try {
        database.GetItemAt(3);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "itemPos Out of boundary.");
    }
}

} // namespace

} // namespace Velt::CaseKeeper::Test

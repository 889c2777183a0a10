// Importing recordings into a temporary archive: items and folders, duplicates, failures, moves, numbering.
#include "tests/casekeeper/core/ArchiveFixture.h"

#include "casekeeper/core/ItemCells.h"
#include "vcore/TextJoin.h"

#include <gmock/gmock.h>

#include <fstream>

using ::testing::ElementsAre;

namespace Velt::CaseKeeper::Test {

namespace {

class ImportTest : public CArchiveTest {};

TEST_F(ImportTest, ImportsThreeRecordingsIntoTheirOwnItemFolders) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, true));
    EXPECT_EQ(database.ImportFile(Recording("a.ecg", {"S-1", "Ada", "Smith", 8}), false, false, false), 1u);
    EXPECT_EQ(database.ImportFile(Recording("b.ecg", {"S-2", "Bob", "Jones", 9}), false, false, false), 2u);
    EXPECT_EQ(database.ImportFile(Recording("c.ecg", {"S-3", "", "Lee", 10, 30}), false, false, false), 3u);

    ASSERT_THAT(Numbers(database), ElementsAre(1u, 2u, 3u));
    const CQuorvelDBItem& third = database.GetItem(3);
    EXPECT_TRUE(third.m_bValid);
    EXPECT_EQ(third.m_DBItem_ECGFileName, "c.ecg");
    EXPECT_EQ(GetItemDataText(third, kItemSubjectName, false), "Lee");
    EXPECT_EQ(GetItemDataText(third, kItemSubjectId, false), "S-3");
    EXPECT_EQ(third.m_LengthInMillSec, 30000);
    EXPECT_EQ(GetItemDataText(third, kItemLength, false), "30s ");
    for (const char* file : {"data_1/a.ecg", "data_1/data.velt", "data_2/b.ecg", "data_3/c.ecg", "data_3/data.velt"})
        EXPECT_TRUE(Exists(file)) << file;
    // Copies: the sources stay where they were.
    EXPECT_TRUE(fs::exists(m_Sources / "a.ecg"));
    EXPECT_THAT(Details(database), ElementsAre("OK IMPORTED: " + (m_Sources / "c.ecg").string()));

    // Another instance finds the same items in the folders.
    CQuorvelDatabase other("instance-B", false);
    ASSERT_TRUE(other.Open(m_Archive, false));
    EXPECT_THAT(Numbers(other), ElementsAre(1u, 2u, 3u));
}

TEST_F(ImportTest, ARecordingCutShortIsImportedWithWhatTheReaderFoundInItsResult) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, true));
    // The header gives 30 s; the file ends after 2 s of samples (a copy broken off, say).
    const std::string path = Recording("cut.ecg", {"S-1", "Ada", "Smith", 8, 30});
    const auto full = fs::file_size(path);
    const auto samples = std::uintmax_t(30) * 100 * sizeof(std::int16_t);
    fs::resize_file(path, full - samples + std::uintmax_t(2) * 100 * sizeof(std::int16_t));

    ASSERT_EQ(database.ImportFile(path, false, false, false), 1u);
    EXPECT_EQ(database.GetItem(1).m_LengthInMillSec, 2000);
    EXPECT_THAT(Details(database),
                ElementsAre("OK IMPORTED: " + path +
                            " (The file holds 200 of the 3000 samples per lead its header gives: the recording is "
                            "cut short)"));
}

TEST_F(ImportTest, RefusesADuplicateUnlessToldOtherwise) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    const std::string first = Recording("a.ecg");
    ASSERT_EQ(database.ImportFile(first, false, false, false), 1u);
    const std::string again = Recording("copy.ecg");

    EXPECT_EQ(database.ImportFile(again, false, false, false), 0u);
    EXPECT_THAT(Details(database), ElementsAre("ERROR The file " + again + " is a duplicate of ECG at item 1"));
    EXPECT_THAT(Numbers(database), ElementsAre(1u));
    EXPECT_FALSE(Exists("data_2"));

    EXPECT_EQ(database.ImportFile(again, false, true, false), 2u);
    // Another subject at the same time is no duplicate.
    EXPECT_EQ(database.ImportFile(Recording("other.ecg", {"S-9"}), false, false, false), 3u);
}

TEST_F(ImportTest, AFailedImportLeavesAnEmptyItemThatTheNextImportTakes) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    ASSERT_EQ(database.ImportFile(Recording("a.ecg"), false, false, false), 1u);
    const fs::path bad = m_Sources / "bad.ecg";
    std::ofstream(bad) << "not a recording";

    EXPECT_EQ(database.ImportFile(bad.string(), false, false, false), 0u);
    // The message names the recording and why no item came of it.
    EXPECT_THAT(Details(database),
                ElementsAre("ERROR " + bad.string() + ": Unable to import record: Unsupported file: " + bad.string()));
    EXPECT_TRUE(fs::is_empty(fs::path(m_Archive) / "data_2"));
    EXPECT_TRUE(fs::exists(bad));

    EXPECT_EQ(database.ImportFile(Recording("b.ecg", {"S-2"}), false, false, false), 2u);
    EXPECT_TRUE(Exists("data_2/b.ecg"));
}

TEST_F(ImportTest, MovesTheRecordingWithItsSessionOnlyOnceTheItemIsComplete) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    const std::string recording = Recording("moved.ecg");
    std::ofstream(m_Sources / "moved.ovra") << "session bytes";

    ASSERT_EQ(database.ImportFile(recording, true, false, false), 1u);
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_FALSE(fs::exists(m_Sources / "moved.ovra"));
    EXPECT_TRUE(Exists("data_1/moved.ecg"));
    EXPECT_TRUE(Exists("data_1/moved.ovra"));
}

TEST_F(ImportTest, AnImportNobodyOwnedNeverMovesTheRecording) {
    const std::string recording = Recording("dropped.ecg");
    ASSERT_TRUE(CQuorvelDatabase::RequestImport(m_Archive, recording, false, true, false));
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, true));
    EXPECT_THAT(Numbers(database), ElementsAre(1u));
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(Exists("data_1/dropped.ecg"));
}

TEST_F(ImportTest, NumbersNewItemsAboveTheHighestAndPastFoldersInUse) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(database.ImportFile(Recording(Velt::Core::Join({"r", std::to_string(i), ".ecg"}),
                                                {Velt::Core::Join({"S-", std::to_string(i)})}),
                                      false, false, false),
                  0u);
    database.DeleteRecords({3}, false);
    fs::create_directory(fs::path(m_Archive) / "data_4");
    fs::create_directory(fs::path(m_Archive) / "data_5");
    std::ofstream(fs::path(m_Archive) / "data_5" / "stray") << "kept";

    // Highest is 2: 3 is free again; then 4 (empty, taken), then 6 (5 holds a file).
    EXPECT_EQ(database.ImportFile(Recording("n3.ecg", {"N-3"}), false, false, false), 3u);
    EXPECT_EQ(database.ImportFile(Recording("n4.ecg", {"N-4"}), false, false, false), 4u);
    EXPECT_EQ(database.ImportFile(Recording("n6.ecg", {"N-6"}), false, false, false), 6u);
    EXPECT_TRUE(Exists("data_5/stray"));
}

TEST_F(ImportTest, ImportFileReturnsItsOwnItemWhenOtherImportsRunInTheSamePass) {
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, false));
    const std::string mine = Recording("mine.ecg", {"MINE"});
    // Written by another program; its name sorts after the one ImportFile writes only by chance, so both orders
    // are tried.
    for (const char* name : {"ToImport_~late", "ToImport_!early"}) {
        const std::string other = Recording(std::string(name).substr(10) + ".ecg", {name});
        std::ofstream(fs::path(Options()) / name) << "{\"path\": \"" << other << "\"}";
    }
    EXPECT_EQ(database.ImportFile(mine, false, false, false), 2u);
    EXPECT_EQ(database.GetItem(2).m_SubjectID, "MINE");
    EXPECT_EQ(database.GetItems().size(), 3u);
}

TEST_F(ImportTest, AnImportFileWithoutPathOrNotJsonIsReportedAndOthersRun) {
    std::ofstream(fs::path(Options()) / "ToImport_nopath") << "{\"duplicate\": \"true\"}";
    std::ofstream(fs::path(Options()) / "ToImport_broken") << "{ not json";
    const std::string good = Recording("good.ecg");
    ASSERT_TRUE(CQuorvelDatabase::RequestImport(m_Archive, good, false, false, false));
    // The temporary file of a claim that a killed process left is no import.
    std::ofstream(fs::path(Options()) / "ToImport_0LEFT.0123456789ab.saving")
        << "{\"path\": \"" << Recording("left.ecg", {"LEFT"}) << "\"}";
    CQuorvelDatabase database("instance-A", false);
    ASSERT_TRUE(database.Open(m_Archive, true));

    EXPECT_THAT(Numbers(database), ElementsAre(1u));
    const std::vector<std::string> details = Details(database);
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].rfind("ERROR Unable to read the job file ToImport_broken", 0), 0u) << details[0];
    EXPECT_EQ(details[1], "OK IMPORTED: " + good);
    EXPECT_EQ(details[2], "ERROR Unable to import record: invalid ECG path in the request " +
                              (fs::path(Options()) / "ToImport_nopath").string());
    // The unreadable file stays for a person to look at; the one without path is gone.
    EXPECT_TRUE(fs::exists(fs::path(Options()) / "ToImport_broken"));
    EXPECT_FALSE(fs::exists(fs::path(Options()) / "ToImport_nopath"));
}

} // namespace

} // namespace Velt::CaseKeeper::Test

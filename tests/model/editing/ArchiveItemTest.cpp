/*
 * Checks how an archive item is filled from a recording, saved in its numbered folder and read
 * back. The folder name supplies the item's index, and that index names the marker files in the
 * neighbouring options folder. A successful update writes the item, removes the Update marker and
 * leaves a Reload marker; a failed one leaves no Reload marker. The index therefore has to be set
 * before the update.
 */
#include "model/editing/ArchiveItem.h"
#include "model/editing/HolterStatus.h"
#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::AnnotationSpecification;

namespace {

// Gives a test its own tree with data_17 and options side by side; the process id keeps test
// processes that run at the same time apart.
class ArchiveItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("velt-archive-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data_17");
        std::filesystem::create_directories(root / "options");
        folder = (root / "data_17").string();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::string folder;
};

} // namespace

TEST_F(ArchiveItemTest, FilledItemRoundTripsAndLeavesAReloadMarker) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // Nine normal beats and one V beat, 160 samples or 800 ms apart.
    for (int i = 0; i < 10; ++i) {
        auto beat = set.AddAnnotationOfType(i == 4 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(100.0 + 160 * i);
    }
    auto noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
    noise->SetStart(200 * 60);
    noise->SetEnd(200 * 96); // 36 s, 1 % of the hour
    auto open = set.AddAnnotationOfType(AT_AFIB);
    open->SetStart(5000); // no end: counted, no length

    CHolterStatus status;
    status.SetBeatDetection("MERLO v1.5.0", "Quorvel");
    // An update request is waiting when the item is saved; the save must take it away and put a
    // Reload marker in its place.
    std::ofstream(root / "options" / "Update_17") << "";

    CQuorvelDBItem item;
    item.m_DBItemFolderPath = folder;
    // Takes 17 from the folder name data_17. The folder holds no item file yet, and the call
    // succeeds all the same.
    ASSERT_TRUE(item.ReadIndexFromFolder());
    item.m_DBItem_ECGFileName = "rec01.ecg";
    ASSERT_TRUE(item.UpdateFromRecording(recording, status.ToString()));
    EXPECT_EQ(item.m_LengthInMillSec, 3600000);
    EXPECT_EQ(item.m_iBeatsN, 9);
    EXPECT_EQ(item.m_iBeatsV, 1);
    EXPECT_EQ(item.m_iBeatsS, 0);
    EXPECT_EQ(item.m_iNumberOfNoises, 1);
    EXPECT_EQ(item.m_NoiseLengthInMillSec, 36000);
    EXPECT_FLOAT_EQ(item.m_fNoisePercent, 1.0f);
    EXPECT_EQ(item.m_sECGStatusEx, "BD  ");
    EXPECT_FALSE(std::filesystem::exists(root / "options" / "Update_17"));
    EXPECT_TRUE(std::filesystem::exists(root / "options" / "Reload_17"));

    // Built from the folder alone, so the values below have gone through the file and are not left
    // over in memory.
    const CQuorvelDBItem read(folder);
    EXPECT_TRUE(read.m_bValid);
    EXPECT_FALSE(read.m_bOutdated);
    EXPECT_EQ(read.m_DBItemIndex, 17);
    EXPECT_EQ(read.m_DBItem_ECGFileName, "rec01.ecg");
    EXPECT_EQ(read.m_RecordStartTime, item.m_RecordStartTime);
    EXPECT_EQ(read.m_iBeatsV, 1);
    EXPECT_EQ(read.m_sECGStatusExLong, item.m_sECGStatusExLong);
    EXPECT_FLOAT_EQ(read.m_fNoisePercent, 1.0f);
}

// Lengths in samples whose milliseconds floating point holds a hair low (812 samples at 200 Hz are 4059.999... ms):
// the item's atrial and noise lengths are those of the samples, summed in whole numbers here.
TEST_F(ArchiveItemTest, LengthsAreThoseOfTheSamples) {
    Velt::Testing::CTestRecording recording(200, 200 * 3600);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    for (int i = 0; i < 10; ++i)
        set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(100.0 + 160 * i);
    // At 200 Hz these are 4060, 4015 and 8030 ms, together 16105. Cutting a length held slightly
    // low to whole milliseconds would lose 1 ms.
    const int afSamples[] = {812, 803, 1606};
    double at = 10000;
    long long afMs = 0;
    for (int samples : afSamples) {
        auto af = set.AddAnnotationOfType(AT_AFIB);
        af->SetStart(at);
        af->SetEnd(at + samples);
        at += 20000;
        afMs += samples * 1000LL / 200;
    }
    auto noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
    noise->SetStart(200000);
    noise->SetEnd(200000 + 3205);

    CQuorvelDBItem item;
    item.m_DBItemFolderPath = folder;
    ASSERT_TRUE(item.ReadIndexFromFolder());
    // A status text that cannot be read as a status line does not stop the item from being filled.
    ASSERT_TRUE(item.FillFromRecording(recording, "not a status line"));
    EXPECT_EQ(item.m_iAtrialTachy, 3);
    EXPECT_EQ(item.m_AtrialTachyLengthInMillSec, afMs);
    // 3205 samples at 200 Hz are 16025 ms.
    EXPECT_EQ(item.m_NoiseLengthInMillSec, 3205 * 1000 / 200);
}

TEST_F(ArchiveItemTest, FailedSaveWritesNoReloadMarker) {
    Velt::Testing::CTestRecording recording(200, 2000);
    CQuorvelDBItem item;
    item.m_DBItemFolderPath = (root / "data_18").string(); // the folder does not exist
    // The index is set by hand, so the failure comes from the folder that is not there and not
    // from an unknown index.
    item.m_DBItemIndex = 18;
    EXPECT_FALSE(item.UpdateFromRecording(recording, "not a status line"));
    EXPECT_FALSE(std::filesystem::exists(root / "options" / "Reload_18"));
}

TEST_F(ArchiveItemTest, FoldersAndOlderItemFiles) {
    // A folder without a number in its name is refused, while a numbered folder without an item
    // file gives an invalid item that knows its index and has -1 for counts not known.
    EXPECT_THROW(CQuorvelDBItem((root / "options").string()), std::runtime_error);
    const CQuorvelDBItem empty(folder); // no item file yet
    EXPECT_FALSE(empty.m_bValid);
    EXPECT_EQ(empty.m_DBItemIndex, 17);
    EXPECT_EQ(empty.m_iBeatsN, -1);

    // An older file with a length of 0: the length is then taken from the times, 10:00:00.000 to
    // 11:00:00.500, which is 3600500 ms. Counts the file does not give stay at -1.
    std::ofstream(root / "data_17" / "data.velt")
        << R"({"Globals":{"RecordFileName":"old.ecg"},"RecordInfo":{"StartTime":"20240115100000.000",)"
        << R"("EndTime":"20240115110000.500","Length":"0","LeadsNumber":"3"},"AdditionalInfo":{"BeatsN":"42"}})";
    const CQuorvelDBItem old(folder);
    EXPECT_TRUE(old.m_bValid);
    EXPECT_TRUE(old.m_bOutdated);
    EXPECT_EQ(old.m_DBItem_ECGFileName, "old.ecg");
    EXPECT_EQ(old.m_LengthInMillSec, 3600500);
    EXPECT_EQ(old.m_nLeads, 3);
    EXPECT_EQ(old.m_iBeatsN, 42);
    EXPECT_EQ(old.m_iBeatsV, -1);
    EXPECT_EQ(CQuorvelDBItem::MakeMarkerPath("/a/options", "ToImport_", 5), "/a/options/ToImport_5");
}

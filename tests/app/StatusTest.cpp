#include "app/HolterStatus.h"
#include "app/QuorvelApp.h"
#include "app/QuorvelOptions.h"
#include "app/SessionStore.h"

#include <gtest/gtest.h>

namespace {

using Quorvel::CHolterStatus;

TEST(StatusTest, TextRoundTripKeepsStateFlagsAndTexts) {
    CHolterStatus status;
    status.SetState(CHolterStatus::CONFIRMED);
    status.SetFlag(CHolterStatus::kMultidayAnalysis, true);
    status.SetText(CHolterStatus::kOptionsText, "[OPTIONS]\nuseVbeatsForHR=1\n");
    CHolterStatus read;
    ASSERT_TRUE(read.FromString(status.ToString()));
    EXPECT_EQ(read, status);
    EXPECT_FALSE(read.FromString("garbage"));
    EXPECT_EQ(read, status);
}

TEST(StatusTest, OptionsTextCarriesTheHrSetting) {
    Quorvel::Options::CDataEditingOptions options;
    options.bExcludeVBeatsFromHRComputation = 1;
    CHolterStatus status;
    status.SetDataEditingOptionsText(options);
    EXPECT_EQ(status.GetText(CHolterStatus::kOptionsText), "[OPTIONS]\nuseVbeatsForHR=1\n");
    Quorvel::Options::CDataEditingOptions loaded;
    status.ApplyDataEditingOptions(loaded);
    EXPECT_EQ(loaded.bExcludeVBeatsFromHRComputationFromSession, 1);
    EXPECT_EQ(loaded.bExcludeVBeatsFromHRComputation, 0); // differs from the user's setting
}

TEST(StatusTest, ConfirmedStatusIgnoresEditsAndKeepsItsFlag) {
    CHolterStatus status;
    status.RecordChange("Editor", "Qenda v3.2.0");
    EXPECT_TRUE(status.IsModified());
    status.ClearModified();
    EXPECT_FALSE(status.IsModified());
    status.SetState(CHolterStatus::CONFIRMED);
    status.RecordChange("Editor", "Qenda v3.2.0");
    EXPECT_FALSE(status.IsModified());
}

TEST(StatusTest, SessionPathReplacesTheExtension) {
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec.ecg"), "/data/rec.ovra");
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec"), "/data/rec.ovra");
}

} // namespace

namespace {

TEST(OpenFilterTest, FormatOpenedLastComesFirstWhateverTheCase) {
    const std::list<std::string> names{"ISHNE", "Packed"};
    const std::list<std::string> extensions{"ecg", "vlt"};
    EXPECT_EQ(Quorvel::BuildOpenFilter(names, extensions, ""),
              "ISHNE Files (*.ecg)|*.ecg|Packed Files (*.vlt)|*.vlt|All Files (*.*)|*.*||");
    EXPECT_EQ(Quorvel::BuildOpenFilter(names, extensions, ".VLT"),
              "Packed Files (*.vlt)|*.vlt|ISHNE Files (*.ecg)|*.ecg|All Files (*.*)|*.*||");
    EXPECT_EQ(Quorvel::BuildOpenFilter({}, {}, ".ecg"), "All Files (*.*)|*.*||");
}

} // namespace

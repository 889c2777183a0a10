// Beat edits keep the recording's own beat families current, through the families adaptor the editing context
// takes by default.

#include "model/editing/FamiliesGroupEditing.h"
#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace Velt::Editing::Testing {
namespace {

class FamiliesGroupEditingTest : public EditingFixture {
protected:
    // Beats about 160 samples apart, in families of 1000 samples by start.
    FamiliesGroupEditingTest() {
        BuildBeats(60);
        CFamilyGroupProperties properties;
        properties.m_eFamilyType = ECGFT_TIME;
        properties.m_fBinDimension = 1000;
        properties.m_pHolter = &recording;
        properties.m_strName = "By time";
        group = CFamiliesGroupList(recording.GetFamiliesGroups()).AddGroup(properties);
        group->AddBeatsBelow(&recording.GetAnnotationSet());
    }
    int BeatsInFamily(double key) const {
        const CBeatsFamily* family = group->GetFamily(key);
        return family ? family->GetBeatCount() : 0;
    }

    CFamiliesGroup* group = nullptr;
};

TEST_F(FamiliesGroupEditingTest, DeletingAndReinsertingBeatsUpdatesTheRecordingsFamilies) {
    std::vector<Position> first;
    for (const Position& beat : TopLevelBeats(0, 60))
        if ((*beat)->GetStart() < 1000)
            first.push_back(beat);
    const int inFirst = BeatsInFamily(0);
    const int inSecond = BeatsInFamily(1000);
    ASSERT_EQ(inFirst, int(first.size()));
    ASSERT_GT(inSecond, 0);
    const std::size_t families = group->GetFamilyCount();

    CDataEditing deletion(&recording, nullptr, &options);
    deletion.SetEngine(&engine);
    deletion.SetJobRunner(&runner);
    ASSERT_TRUE(deletion.DeleteBeats(first));
    // The emptied family is gone; its state before the edit is in the record, with the group's name.
    EXPECT_EQ(group->GetFamily(0), nullptr);
    EXPECT_EQ(group->GetFamilyCount(), families - 1);
    EXPECT_EQ(BeatsInFamily(1000), inSecond);
    ASSERT_EQ(deletion.m_vFamilies.size(), 1u);
    EXPECT_EQ(deletion.m_vFamilies[0].m_sGroup, "By time");
    EXPECT_EQ(deletion.m_vFamilies[0].m_dKey, 0);
    const auto* before = std::any_cast<CBeatsFamily>(&deletion.m_vFamilies[0].m_Family);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetBeatCount(), inFirst);

    // Undoing the deletion puts the beats back into a family of the same key; a family the insertion creates was
    // not there before it and is not recorded.
    CDataEditing insertion(&recording, nullptr, &options);
    insertion.SetEngine(&engine);
    insertion.SetJobRunner(&runner);
    ASSERT_TRUE(insertion.InsertBeats(deletion.m_vDeleted));
    EXPECT_EQ(BeatsInFamily(0), inFirst);
    EXPECT_EQ(group->GetFamilyCount(), families);
    EXPECT_TRUE(insertion.m_vFamilies.empty());
}

TEST_F(FamiliesGroupEditingTest, GroupsSetExplicitlyReplaceTheRecordingsOwn) {
    const int inFirst = BeatsInFamily(0);
    CDataEditing editing(&recording, nullptr, &options);
    editing.SetJobRunner(&runner);
    editing.SetFamiliesGroups({});
    ASSERT_TRUE(editing.DeleteBeats(TopLevelBeats(0, 1)));
    EXPECT_EQ(BeatsInFamily(0), inFirst);
    EXPECT_TRUE(editing.m_vFamilies.empty());
}

TEST_F(FamiliesGroupEditingTest, AdaptorReportsACopyOfTheFamilyInItsCurrentState) {
    CFamiliesGroupEditing adaptor(*group);
    const Position beat = TopLevelBeats(0, 1).front();
    std::optional<CFamilyRecord> record = adaptor.FindFamilyOfBeat(beat);
    ASSERT_TRUE(record.has_value());
    adaptor.RemoveBeat(beat, true);
    // The copy keeps the state it had when it was taken.
    EXPECT_EQ(std::any_cast<CBeatsFamily&>(record->m_Family).GetBeatCount(), BeatsInFamily(0) + 1);
    EXPECT_FALSE(adaptor.FindFamilyOfBeat(recording.GetAnnotationSet().end()).has_value());
    adaptor.AddBeat(beat);
    EXPECT_EQ(std::any_cast<CBeatsFamily&>(record->m_Family).GetBeatCount(), BeatsInFamily(0));
}

} // namespace
} // namespace Velt::Editing::Testing

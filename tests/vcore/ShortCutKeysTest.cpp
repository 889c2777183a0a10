// The shortcut table: a combination belongs to one feature at a time, and only letters, digits and function keys end
// a combination.

#include "vcore/ShortCutKeys.h"

#include <gtest/gtest.h>

using Velt::Core::CShortCutKeys;

namespace {

TEST(ShortCutKeysTest, ACombinationBelongsToOneFeatureAtATime) {
    CShortCutKeys keys;
    keys.AddFeature("SaveSession", 17, 'S', "Save session", "Main");
    keys.AddFeature("NextPage", 0, 'N', "Next page", "Editor");
    keys.AddFeature("NextPage", 0, 'N', "Next page", "Main");
    EXPECT_EQ(keys.GetAvailableGroups(), (std::set<std::string>{"Editor", "Main"}));
    EXPECT_FALSE(keys.UpdateFeatureKeys("NextPage", 17, 'S')); // the save command's
    EXPECT_EQ(keys.GetFeatureFullLabel("NextPage"), "N");
    EXPECT_TRUE(keys.UpdateFeatureKeys("NextPage", 16, 'S')); // Shift+S is free
    EXPECT_EQ(keys.GetFeatureFullLabel("NextPage"), "Shift+S");
    EXPECT_TRUE(keys.UpdateFeatureKeys("SaveSession", 17, 'S')); // its own combination again
    EXPECT_FALSE(keys.UpdateFeatureKeys("Unknown", 0, 'Q'));
    EXPECT_EQ(keys.OnKeyDown('S', Velt::Core::kShiftFlag), "NextPage");
    keys.RestoreDefaultKeys();
    EXPECT_EQ(keys.GetFeatureFullLabel("NextPage"), "N");
}

TEST(ShortCutKeysTest, KeysThatEndACombination) {
    for (int key : std::initializer_list<int>{'A', 'Z', '0', '9', 112, 135})
        EXPECT_TRUE(CShortCutKeys::IsValidChar(key)) << key;
    for (int key : std::initializer_list<int>{13, 27, 32, 16, 17, 18, 136, 'a'})
        EXPECT_FALSE(CShortCutKeys::IsValidChar(key)) << key;
    for (int key : {16, 17, 18})
        EXPECT_TRUE(CShortCutKeys::IsControlFlag(key));
    EXPECT_FALSE(CShortCutKeys::IsControlFlag('A'));
}

} // namespace

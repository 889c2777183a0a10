// The shortcut table: a combination belongs to one feature at a time, only letters, digits and function keys end
// a combination, and every key is named as the keyboard names it.

#include "vcore/ShortCutKeys.h"

#include <gtest/gtest.h>

#include <utility>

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

// The navigation and editing keys the pages' features use by default are named, not numbered.
TEST(ShortCutKeysTest, EveryKeyHasItsName) {
    const std::pair<int, const char*> names[] = {
        {39, "Right"}, {37, "Left"},  {38, "Up"},       {40, "Down"},      {33, "Page Up"}, {34, "Page Down"},
        {36, "Home"},  {35, "End"},   {45, "Insert"},   {46, "Delete"},    {9, "Tab"},      {32, "Space"},
        {13, "Enter"}, {27, "Esc"},   {8, "Backspace"}, {'Q', "Q"},        {'7', "7"},      {116, "F5"},
        {135, "F24"},  {96, "Num 0"}, {111, "Num /"},   {144, "Num Lock"}, {186, ";"},      {220, "\\"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(Velt::Core::KeyName(code), name) << code;
    EXPECT_EQ(Velt::Core::KeyName(0), "");
    EXPECT_EQ(Velt::Core::KeyName(7), "");

    CShortCutKeys keys;
    keys.AddFeature("MoveBeatRight_10", 16, 39, "Adjust detection position to the right", "Strip Editor");
    keys.AddFeature("ReviewSelectStripForPrinting", 17, 45, "Review selected strips for printing", "Strip Editor");
    keys.AddFeature("ScrollToNextLine", 16, 34, "Scroll to next line", "Strip Editor");
    EXPECT_EQ(keys.GetFeatureFullLabel("MoveBeatRight_10"), "Shift+Right");
    EXPECT_EQ(keys.GetFeatureFullLabel("ReviewSelectStripForPrinting"), "Ctrl+Insert");
    EXPECT_EQ(keys.GetFeatureFullLabel("ScrollToNextLine"), "Shift+Page Down");
}

} // namespace

/*
 * Checks a string holder in which holding nothing and holding an empty string read alike, but are
 * told apart by IsHeld and by whether Append returns null.
 */
#include "model/StringHolder.h"

#include <gtest/gtest.h>

using Velt::Model::CStringHolder;

TEST(StringHolder, NothingHeldAndEmptyTextAreDifferentStates) {
    CStringHolder h;
    EXPECT_STREQ(h.CStr(), "");
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_EQ(h.Append(std::string()), nullptr);
    EXPECT_FALSE(h.IsHeld());
    EXPECT_TRUE(h.Equals(""));

    h.Store("");
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_NE(h.Append(""), nullptr); // now the held (empty) string is returned
    EXPECT_TRUE(h.Equals(""));
}

TEST(StringHolder, SetStringAssignAndClear) {
    CStringHolder h;
    h.SetString("abc");
    EXPECT_TRUE(h.Equals("abc"));
    h.SetString("");
    EXPECT_FALSE(h.IsHeld());

    CStringHolder other;
    // The source holds nothing, yet assigning from it leaves h holding an empty string, whereas
    // SetString with empty text lets go of the string.
    h.Assign(other);
    EXPECT_TRUE(h.IsHeld());
    EXPECT_TRUE(h.IsEmpty());
    h.Clear();
    h.Clear();
    EXPECT_FALSE(h.IsHeld());

    h.Append("x");
    h.Append(std::string("yz"));
    CStringHolder copy(h);
    h.Clear();
    EXPECT_EQ(copy.GetString(), "xyz");
}

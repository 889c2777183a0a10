/*
 * Checks the text forms of a GUID, with and without braces, against its fields, and that new
 * objects get new values.
 */
#include "vcore/VeltGuid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using Velt::Core::CVeltGuid;

namespace {
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX in upper-case hexadecimal.
bool IsBareGuidText(const std::string& t) {
    if (t.size() != 36)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        // The dashes follow groups of 8, 4, 4 and 4 digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !(std::isdigit((unsigned char)t[i]) || (t[i] >= 'A' && t[i] <= 'F')))
            return false;
    }
    return true;
}
} // namespace

TEST(VeltGuid, TextHasUpperCaseHexShapeWithAndWithoutBraces) {
    CVeltGuid guid;
    EXPECT_TRUE(guid.GetText().size() == 38 && guid.GetText().front() == '{' && guid.GetText().back() == '}');
    // Copied here because the ToString(false) call below replaces the text that GetText() returns.
    const std::string withBraces = guid.GetText();
    const std::string plain = guid.ToString(false);
    EXPECT_TRUE(IsBareGuidText(plain)) << plain;
    EXPECT_EQ(guid.GetText(), plain); // the last text form is remembered
    EXPECT_EQ(withBraces, "{" + plain + "}");
    EXPECT_EQ(guid.ToString(true), withBraces); // the value never changes
}

TEST(VeltGuid, FormatsFieldsInDocumentedOrder) {
    Velt::Core::GUID g;
    g.Data1 = 0x5799F794;
    g.Data2 = 0xFF30;
    g.Data3 = 0x48e6;
    // The first two bytes form the fourth group, 8E2F, and the other six the last one.
    const unsigned char tail[8] = {0x8E, 0x2F, 0x23, 0x9F, 0x2C, 0x7D, 0x6D, 0xAF};
    std::copy(tail, tail + 8, g.Data4);
    CVeltGuid guid(g);
    EXPECT_EQ(guid.ToString(true), "{5799F794-FF30-48E6-8E2F-239F2C7D6DAF}");
}

TEST(VeltGuid, NewValuesDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(CVeltGuid().ToString(false));
    // A set drops duplicates, so 200 entries mean that no two of the values were equal.
    EXPECT_EQ(seen.size(), 200u);
}

/*
 * Checks the lookup of the graphics texts by number in the language currently set for the process.
 * Tests switch the language with SetGlobalLanguage and then read texts with LoadGraphicsString,
 * which returns a fixed marker for a number the table lacks. The fixture puts language 9 back
 * after each test, which the first test relies on because it reads the language before setting
 * one.
 */
#include "graphics/dialogs/VGraphicsStringTable.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Velt::Graphics;

namespace {

// Restores English after each test: the language is one setting of the whole process.
class VGraphicsStringTableTest : public ::testing::Test {
protected:
    void TearDown() override { SetGlobalLanguage(9); }
};

} // namespace

TEST_F(VGraphicsStringTableTest, EnglishUntilAnotherLanguageIsSetAndAgainAfterwards) {
    EXPECT_EQ(GetGlobalLanguage(), 9);
    EXPECT_EQ(LoadGraphicsString(851), "Starting Pos: %.2f sec");
    SetGlobalLanguage(20);
    EXPECT_EQ(GetGlobalLanguage(), 20);
    EXPECT_EQ(LoadGraphicsString(851), "Startposisjon:%.2f sek.");
    SetGlobalLanguage(9);
    EXPECT_EQ(LoadGraphicsString(851), "Starting Pos: %.2f sec");
}

TEST_F(VGraphicsStringTableTest, EveryLanguageHoldsTheSameIdsAndKeepsTheStartFormat) {
    struct SCase {
        unsigned short language;
        const char* settings;
        const char* longLeads;
    };
    const SCase cases[] = {{9, "Settings Dialog", "long leads"},
                           {6, "Opsætning", "lange afl."},
                           {11, "Asetukset", "long leads"},
                           {20, "Alternativer", "long leads"},
                           {29, "Inställningar", "long leads"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.language);
        SetGlobalLanguage(c.language);
        EXPECT_EQ(LoadGraphicsString(459), c.settings);
        EXPECT_EQ(LoadGraphicsString(853), c.longLeads);
        // Both ranges include their ends. The marker must not appear for any number in them,
        // whichever language is set.
        for (unsigned id = 413; id <= 460; ++id)
            EXPECT_NE(LoadGraphicsString(id), "$$NOT_FOUND$$") << id;
        for (unsigned id = 844; id <= 853; ++id)
            EXPECT_NE(LoadGraphicsString(id), "$$NOT_FOUND$$") << id;
        // 500 lies between the two ranges and 412 just below the first, so both must give the
        // marker.
        EXPECT_EQ(LoadGraphicsString(500), "$$NOT_FOUND$$");
        EXPECT_EQ(LoadGraphicsString(412), "$$NOT_FOUND$$");
        // The container formats the start into whatever the table gives: one %.2f, nothing else.
        char text[100];
        // The text is used as the format itself, so it must hold exactly one conversion that takes
        // a double. A second one would read an argument that was not passed.
        std::snprintf(text, sizeof text, LoadGraphicsString(851).c_str(), 12.5);
        EXPECT_NE(std::string(text).find("12.50"), std::string::npos) << text;
        // Also catches a doubled percent sign, which would print as a single one.
        EXPECT_EQ(std::string(text).find('%'), std::string::npos) << text;
    }
}

TEST_F(VGraphicsStringTableTest, TextOnlyEnglishHasComesInEnglishAndUnknownLanguagesGetEnglish) {
    // Language 6 has its own text for 459, so the fall back to English works text by text, not
    // only for a whole language.
    SetGlobalLanguage(6);
    EXPECT_EQ(LoadGraphicsString(415), "Toggle Singleline/Multiline visualization");
    EXPECT_EQ(LoadGraphicsString(455), "Numeric annotation");
    SetGlobalLanguage(16); // a language the table has no texts for
    EXPECT_EQ(LoadGraphicsString(417), "Time Caliper");
}

/*
 * Checks how a table picks a text: the selected language is asked first, then the default one, and
 * a number found in neither throws.
 */
#include "vcore/TranslationTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Velt::Core::CLanguageTable;
using Velt::Core::CTranslationTable;

namespace {

// Language 16 has no text 2, so asking for it has to fall back to language 9.
class CTwoLanguages : public CLanguageTable {
public:
    CTwoLanguages() {
        DefaultLanguage(9)[1] = "one";
        DefaultLanguage(9)[2] = "two";
        Language(16)[1] = "uno";
    }
};

} // namespace

TEST(TranslationTableTest, TextsComeInTheSelectedLanguageElseInTheDefaultOne) {
    CTwoLanguages table;
    EXPECT_EQ(table.GetString(1), "one");
    table.SetLanguage(16);
    EXPECT_EQ(table.GetString(1), "uno");
    EXPECT_EQ(table.GetString(2), "two");
    table.SetLanguage(12); // a language without texts
    EXPECT_EQ(table.GetString(1), "one");
    EXPECT_THROW(table.GetString(3), std::out_of_range);
}

TEST(TranslationTableTest, SetStringAddsTextsAndCopiesKeepThem) {
    CTranslationTable table(9);
    table.SetString(9, 1000, "Part");
    table.SetString(16, 1000, "Parte");
    // Only the copy is asked below, so it must carry the texts of both languages and the default.
    const CTranslationTable copy = table;
    EXPECT_EQ(copy.GetString(16, 1000), "Parte");
    EXPECT_EQ(copy.GetString(12, 1000), "Part");
    EXPECT_TRUE(copy.HasLanguage(16));
    EXPECT_FALSE(copy.HasLanguage(12));
}

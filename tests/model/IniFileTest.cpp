#include "model/IniFile.h"

#include "tests/support/TempFolder.h"

#include <boost/property_tree/ini_parser.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velt;

TEST(IniFile, SectionsKeepFileOrderAndMissingKeysAreEmpty) {
    TestSupport::CTempFolder folder("velt-ini");
    const std::string path = folder.AddFile("a.ini", "; comment\n[B]\nz = 1\na=x=y\n[A]\nk=v\n");
    const CIniFile ini(path);
    EXPECT_TRUE(ini.HasSection("B"));
    EXPECT_FALSE(ini.HasSection("C"));
    EXPECT_FALSE(ini.HasSection("b")); // names compare exactly
    EXPECT_EQ(ini.GetSectionLines("B"), (std::vector<std::string>{"z=1", "a=x=y"}));
    EXPECT_TRUE(ini.GetSectionLines("C").empty());
    EXPECT_EQ(ini.GetValue("k", "A"), "v");
    EXPECT_EQ(GetIniString("k", ini.GetTree(), "A"), "v");
    EXPECT_EQ(GetIniString("missing", ini.GetTree(), "A"), "");
    EXPECT_EQ(GetIniString("k", ini.GetTree(), "missing"), "");
    EXPECT_EQ(ini.GetValue("K", "A"), "");

    // The reader's own error, which is also a run-time error, for a file that cannot be read or parsed.
    EXPECT_THROW(CIniFile(folder.File("missing.ini")), boost::property_tree::ini_parser_error);
    EXPECT_THROW(CIniFile(folder.AddFile("bad.ini", "[A]\nk=1\n[A]\nk=2\n")), std::runtime_error);
}

TEST(IniFile, TextParsesAndWritesBackOrLeavesTheTreeAsItWas) {
    boost::property_tree::ptree tree;
    ASSERT_TRUE(ParseIniText("[OPTIONS]\nuseVbeatsForHR = 1\n", tree));
    EXPECT_EQ(GetIniString("useVbeatsForHR", tree, "OPTIONS"), "1");
    EXPECT_FALSE(ParseIniText("[OPTIONS\nx", tree));
    EXPECT_EQ(GetIniString("useVbeatsForHR", tree, "OPTIONS"), "1");

    tree.put(IniKeyPath("Section", "key"), "2");
    std::string text = "unchanged";
    WriteIniText(tree, text);
    EXPECT_EQ(text, "[OPTIONS]\nuseVbeatsForHR=1\n[Section]\nkey=2\n");
    tree.put("Too.deep.path", "3");
    text = "unchanged";
    WriteIniText(tree, text);
    EXPECT_EQ(text, "unchanged");
}

TEST(IniFile, SplitsALineAtTheFirstSeparator) {
    std::string before, after;
    EXPECT_TRUE(SplitAtSeparator("a=x=y", "=", true, before, after));
    EXPECT_EQ(before + "|" + after, "a|x=y");
    EXPECT_TRUE(SplitAtSeparator("a=x=y", "=", false, before, after));
    EXPECT_EQ(before + "|" + after, "a|=x=y");
    EXPECT_FALSE(SplitAtSeparator("ax", "=", true, before, after));
    EXPECT_EQ(before + after, "");
}

/*
 * Checks how the program reads its command line, prints its help and reads a list of next files.
 * The early pass works on the words alone and reports just the start-up values, putting up with
 * mistakes elsewhere. The full pass needs an option description that BuildOptionsDescription has
 * filled beforehand, and throws on words that description does not cover. The help tests print the
 * visible half of the same description and take the text apart again with HelpDescription.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using Quorvel::ParseEarlyCommandLine;

TEST(CommandLineTest, EarlyPassReadsStartUpValuesAndIgnoresUnknownOptions) {
    // The short -h means hide here, not help. The words --analyzeRhythm and --input with its value
    // are unknown to this pass and must not stop it from reading the ones around them.
    const auto early = ParseEarlyCommandLine(
        {"--analyzeRhythm", "-h", "--patList", "--logger", "--configFolder", "/tmp/cfg", "--input", "x.ecg"});
    EXPECT_TRUE(early.hide);
    EXPECT_TRUE(early.patList);
    EXPECT_TRUE(early.logger);
    EXPECT_TRUE(early.configFolderGiven);
    // The folder comes back in its normal form with a final slash, so "/tmp/cfg" is read as
    // "/tmp/cfg/".
    EXPECT_EQ(early.configFolder, "/tmp/cfg/");
}

TEST(CommandLineTest, EarlyPassReadsTheStartUpOptionsOfALineWithAMistakeElsewhere) {
    // Another option's value missing: the start-up options still count; the configuration folder's own value
    // missing: no folder is given. An empty name stays empty.
    const struct {
        std::vector<std::string> words;
        bool hide;
        // Null means that no folder is given, while "" means that one is given with an empty name;
        // the two differ in configFolderGiven, not in the folder text.
        const char* configFolder;
    } cases[] = {
        {{"--hide", "--input"}, true, nullptr},
        {{"-h", "--configFolder", "/tmp/cfg", "--input", "a.ecg", "--analysisThreads"}, true, "/tmp/cfg/"},
        {{"--configFolder=/tmp/cfg", "--cutSegment"}, false, "/tmp/cfg/"},
        {{"--hide", "--configFolder"}, true, nullptr},
        {{"--hide", "--configFolder=", "--input="}, true, ""},
        {{"--configFolder", "/tmp/cfg", "-h", "--input="}, true, "/tmp/cfg/"},
        {{}, false, nullptr},
    };
    for (const auto& c : cases) {
        const auto early = ParseEarlyCommandLine(c.words);
        // The last word labels a failing case. The empty line needs its own branch because back()
        // on an empty vector is undefined.
        const std::string line = c.words.empty() ? "" : c.words.back();
        EXPECT_EQ(early.hide, c.hide) << line;
        EXPECT_EQ(early.configFolderGiven, c.configFolder != nullptr) << line;
        // A null marker is turned into "" before the comparison, so a line that gives no folder
        // must also leave configFolder empty.
        EXPECT_EQ(early.configFolder, c.configFolder ? c.configFolder : "") << line;
    }
}

TEST(CommandLineTest, FullPassRefusesUndeclaredOptionsAndKeepsListValuesInOrder) {
    namespace po = boost::program_options;
    po::options_description visible(Quorvel::UsageCaption(), 80), complete(80);
    // No module callback and false for the merging group: this is why --analyzeRhythm and --merge
    // count as undeclared in the next two checks.
    Quorvel::BuildOptionsDescription(complete, visible, {}, false);
    EXPECT_THROW(Quorvel::ParseFullCommandLine({"--merge", "a"}, complete), po::error);
    EXPECT_THROW(Quorvel::ParseFullCommandLine({"--analyzeRhythm"}, complete), po::error);
    // A word that belongs to no option is never dropped in silence.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"rec.ecg"}, {"--hide", "rec.ecg"}, {"--saveSession", "rec.ecg", "--hide"}}) {
        try {
            Quorvel::ParseFullCommandLine(words, complete);
            ADD_FAILURE() << "accepted a bare file name";
        } catch (const po::error& e) {
            // The message has to name the stray word in quotes, so that the user sees which one
            // was refused, wherever it stood on the line.
            EXPECT_NE(std::string(e.what()).find("'rec.ecg'"), std::string::npos) << e.what();
        }
    }
    const auto map =
        Quorvel::ParseFullCommandLine({"-p", "b", "--plugins", "a", "-i", "in.ecg", "--unconfirm"}, complete);
    // Values given by the short and the long form gather in one list in command line order: b
    // comes before a, so nothing sorts them.
    EXPECT_EQ(map["plugins"].as<std::vector<std::string>>(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(map["input"].as<std::string>(), "in.ecg");
    EXPECT_EQ(map.count("unconfirm"), 1u);
}

TEST(CommandLineTest, ModuleGroupsAndMergingGroupJoinTheDescription) {
    namespace po = boost::program_options;
    po::options_description visible(Quorvel::UsageCaption(), 80), complete(80);
    // The callback adds its group to the description it is handed. Boost stores a copy of an added
    // group, so the local one may end with the callback.
    Quorvel::BuildOptionsDescription(
        complete, visible,
        [](po::options_description& description) {
            po::options_description group("Rhythm options");
            group.add_options()("analyzeRhythm", "Run the rhythm analysis");
            description.add(group);
        },
        true);
    // The same two options that the full pass refuses without the callback and the true flag are
    // accepted here.
    const auto map = Quorvel::ParseFullCommandLine({"--analyzeRhythm", "--merge", "a", "--merge", "b"}, complete);
    EXPECT_EQ(map.count("analyzeRhythm"), 1u);
    EXPECT_EQ(map["merge"].as<std::vector<std::string>>().size(), 2u);
    std::ostringstream text;
    text << visible;
    // A search from the end that may start only at position 0 is a prefix test: the usage text has
    // to open the output.
    EXPECT_EQ(text.str().rfind("\nUsage: Qenda.exe [Options]\n\nAvailable Options", 0), 0u);
    EXPECT_LT(text.str().find("Rhythm options"), text.str().find("Plugins options"));
    EXPECT_LT(text.str().find("Help Options"), text.str().find("Merging options"));
}

// The text an option's help shows in its description column, its lines joined by spaces; empty when it is not there.
std::string HelpDescription(const std::string& help, const std::string& head, std::size_t column) {
    // The help is read line by line: a matching option row switches collecting on, and the lines
    // below it are joined until something else begins.
    std::istringstream lines(help);
    std::string joined;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        const bool starts = line.rfind("  -", 0) == 0;
        // The description ends at the next option, at a blank line or at a caption in the first
        // column. This test stands before the match below, so the matching row does not end its
        // own description.
        if (inside && (starts || line.empty() || line[0] != ' '))
            break;
        // The space after the head stops a short name from matching a longer one that begins with
        // it.
        if (starts && line.rfind("  " + head + " ", 0) == 0)
            inside = true;
        // A line that ends before or at the description column has no text to give; skipping it
        // also avoids a stray joining space.
        if (inside && line.size() > column)
            joined += (joined.empty() ? "" : " ") + line.substr(column);
    }
    return joined;
}

TEST(CommandLineTest, HelpBreaksDescriptionsOnlyBetweenWords) {
    namespace po = boost::program_options;
    const std::string longWord(60, 'x');
    const struct {
        const char* name;
        std::string description;
    } cases[] = {
        // A word longer than half the column, late on a line.
        {"cutSegment", "Segment to be cut (multiple values allowed). Format must be "
                       "SegmentName:Datetimestart:Datetimeend.\nDatetimestart and Datetimeend must be as "
                       "YYYYMMDDhhmmss."},
        // A word longer than the whole column stands alone.
        {"folder", "Path such as " + longWord + " or another one"},
        {"short", "One line"},
    };
    po::options_description visible(Quorvel::UsageCaption(), 80), complete(80);
    Quorvel::BuildOptionsDescription(
        complete, visible,
        [&](po::options_description& description) {
            po::options_description group("Tricky options", 80);
            for (const auto& c : cases)
                group.add_options()(c.name, po::value<std::string>(), c.description.c_str());
            description.add(group);
        },
        false);
    std::ostringstream printed;
    Quorvel::PrintHelp(printed, visible);
    const std::string help = printed.str();
    std::ostringstream boostText;
    boostText << visible;
    // Boost's own output splits "Datetimeend" after "Datetimee" here. Without that split the
    // checks below could pass without showing that PrintHelp prevents it, so the test stops at
    // this point.
    ASSERT_NE(boostText.str().find("Datetimee\n"), std::string::npos) << "the layout no longer shows the fault";

    const std::size_t column = visible.get_option_column_width();
    for (const auto& c : cases) {
        // HelpDescription joins lines with a space, so a line break inside the description has to
        // become a space as well before the two can be equal.
        std::string expected = c.description;
        std::replace(expected.begin(), expected.end(), '\n', ' ');
        EXPECT_EQ(HelpDescription(help, std::string("--") + c.name + " arg", column), expected) << help;
    }
    // The space at the end is part of the expected text, as neither the printing nor the joining
    // may trim it.
    EXPECT_EQ(HelpDescription(help, "-i [ --input ] arg", column), "Path to input record ");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const bool alone = line.find(longWord) != std::string::npos; // a word longer than the column
        // Lines hold at most 79 characters; only the line with the 60-letter word may run over,
        // since that word cannot be broken.
        EXPECT_TRUE(alone || line.size() < 80u) << line;
    }
    // The captions and the order of the groups stay those of the description.
    EXPECT_EQ(help.rfind("\nUsage: Qenda.exe [Options]\n\nAvailable Options:\n\nInput options:\n", 0), 0u) << help;
    EXPECT_LT(help.find("\nTricky options:\n"), help.find("\nPlugins options:\n"));
    EXPECT_NE(help.find("\nHelp Options:\n"), std::string::npos);
}

TEST(CommandLineTest, NextFilesListKeepsEmptyLines) {
    const auto path = std::filesystem::temp_directory_path() / ("next-files-" + std::to_string(::getpid()));
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // read. The carriage return is dropped from "a.ecg", the blank line becomes an empty entry,
    // and the last line end adds no fourth one.
    std::ofstream(path) << "a.ecg\r\n\nb.ecg\n";
    EXPECT_EQ(Quorvel::ReadNextFilesList(path.string()), (std::vector<std::string>{"a.ecg", "", "b.ecg"}));
    std::filesystem::remove(path);
    // A list file that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(Quorvel::ReadNextFilesList(path.string()).empty());
}

} // namespace

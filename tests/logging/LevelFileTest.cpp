/*
 * Checks how a log level is read from a small text file and how the program's log file handler is
 * set up from it. The text is first parsed directly, then through a file, and both must agree. The
 * last test puts a level file beside the log and expects the handler to take its level from there.
 */
#include "logging/LevelFile.h"

#include "logging/FileLogHandler.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

TEST(LevelFile, ReadsTheFirstLineByAtoiRules) {
    // Leading blanks and a plus sign are skipped and reading stops at the first character that is
    // no digit. Numbers above the range, even those too large for an int, give OFF; negative ones
    // and text without a number give ALL. "\n5" gives ALL because its first line is empty.
    const struct {
        const char* text;
        LogLevel level;
    } cases[] = {{"0", ALL},       {"5", INFO}, {"5 and more", INFO}, {"  7\n2", SEVERE},
                 {"8", OFF},       {"9", OFF},  {"12", OFF},          {"99999999999999999999", OFF},
                 {"letters", ALL}, {"", ALL},   {"-3", ALL},          {"\n5", ALL},
                 {"+6", WARNING},  {"3x", FINE}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLevelText(c.text), c.level) << '"' << c.text << '"';
        CTempFolder folder;
        WriteFile(folder / kLevelFileName, c.text);
        // WARNING is passed to show that an existing file decides alone: an empty one still gives
        // ALL.
        EXPECT_EQ(ReadLevelFile(folder / kLevelFileName, WARNING), c.level) << '"' << c.text << '"';
    }
}

TEST(LevelFile, MissingFileIsCreatedHoldingZero) {
    CTempFolder folder;
    EXPECT_EQ(ReadLevelFile(folder / kLevelFileName), ALL);
    EXPECT_EQ(ReadFile(folder / kLevelFileName), "0");
}

TEST(LevelFile, ProgramFileHandlerUsesTheFileLevelAndTheLargeLimit) {
    CTempFolder folder;
    WriteFile(folder / kLevelFileName, "6");
    // Starts at a value other than the expected one, so the check below proves it was written.
    LogLevel level = ALL;
    CLogHandler* handler = CreateProgramFileHandler(folder.Path(), "Logging.txt", &level);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(level, WARNING);
    EXPECT_EQ(handler->GetLevel(), WARNING);
    int maxLength = 0;
    handler->GetProperty("MaxLength", maxLength);
    EXPECT_EQ(maxLength, 10485760);
    EXPECT_EQ(ReadFile(folder / "Logging.txt"), CFileLogHandler::kHeader);

    std::string error;
    std::filesystem::create_directory(folder / "Taken.txt");
    // A directory already has the log's name, so opening fails. The caller gets null and the
    // reason in error, not an exception.
    EXPECT_EQ(CreateProgramFileHandler(folder.Path(), "Taken.txt", nullptr, &error), nullptr);
    EXPECT_EQ(error, "Cannot create log: " + (folder / "Taken.txt").string() + " is a directory");
}

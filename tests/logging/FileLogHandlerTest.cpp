/*
 * Checks the file log handler by writing real files in a temporary folder and comparing their
 * text. Records go through a logger to its handlers, which drop those below their own level and
 * write the rest. The early tests fix the layout of a file and what opening it again adds. The
 * later ones set small size limits to see a single file trimmed to its newer part, or numbered
 * files taken in turn. The last ones cover paths that cannot be opened and the flush setting.
 */
#include "logging/FileLogHandler.h"

#include "logging/Logger.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

namespace {

// With singleFile true one file is trimmed at maxLength bytes; with false the handler goes on to
// another numbered file.
CPropertyMap Limits(bool singleFile, int maxLength) {
    CPropertyMap properties;
    properties.SetProperty("UseSingleFile", singleFile);
    properties.SetProperty("MaxLength", maxLength);
    return properties;
}

// Builds the record by hand instead of calling Log, so that its time, source name and line are
// fixed and the written text can be compared whole. The handlers' levels still apply, as the
// record passes through the logger.
void PublishAt(CLogger& logger, LogLevel level, const std::string& message, std::uint16_t milliseconds) {
    CLogRecord record(level, logger, message, "src/Caller.cpp", 17);
    record.SetTime(FixedTime(milliseconds));
    logger.Publish(record);
}

// Lines "line 000001 ...", each 40 bytes with its line feed.
std::string NumberedLines(std::size_t bytes) {
    // Whole lines are added until the text is long enough, then it is cut to the exact size, so
    // the last line may be partial. For 200 bytes, five lines give 195, a sixth is added and only
    // its first 5 bytes stay.
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "line %06d abcdefghijklmnopqrstuvwxyz\n", i);
        text += line;
    }
    text.resize(bytes);
    return text;
}

} // namespace

TEST(FileLogHandler, FileOfTwoLoggersMatchesTheExpectedText) {
    CUtcScope utc;
    CTempFolder folder;
    const std::string path = (folder / "Logging.txt").string();
    CFileLogHandler shared(FINE, path);
    CFileLogHandler infoOnly(INFO, (folder / "Info.txt").string());
    CLogger framework("Framework Logger"), kernel("PluginSystem");
    framework.AddHandler(&shared);
    kernel.AddHandler(&shared);
    kernel.AddHandler(&infoOnly);

    // Sequence numbers are counted by each handler for what it writes. The shared handler numbers
    // its three records 0, 1 and 2 across both loggers, and the dropped FINEST record uses up
    // none. The INFO handler drops the FINE record, so the SEVERE one is number 0 there and 2 in
    // the shared file.
    PublishAt(framework, INFO, "Started", 5);
    PublishAt(kernel, FINE, "Loaded 'IshneReader.so'", 45);
    PublishAt(framework, FINEST, "not written", 46);
    PublishAt(kernel, SEVERE, "a|b", 999);

    const std::string ids = std::to_string(static_cast<std::uint32_t>(gettid())) + "|" + std::to_string(getpid());
    // Header and records each begin with a line feed and none ends with one, so the file opens
    // with an empty line. The bar in the message "a|b" is written as it is.
    const std::string expected =
        std::string("\nLOGGER NAME | LEVEL | TIME | SEQUENCE NUMBER | SOURCE FILE | SOURCE FILE LINE | THREAD ID | "
                    "PROCESS ID | MESSAGE") +
        "\nFramework Logger|INFO|14/03/2011 10:22:33.005|0|src/Caller.cpp|17|" + ids + "|Started" +
        "\nPluginSystem|FINE|14/03/2011 10:22:33.045|1|src/Caller.cpp|17|" + ids + "|Loaded 'IshneReader.so'" +
        "\nPluginSystem|SEVERE|14/03/2011 10:22:33.999|2|src/Caller.cpp|17|" + ids + "|a|b";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(ReadFile(folder / "Info.txt"), std::string(CFileLogHandler::kHeader) +
                                                 "\nPluginSystem|SEVERE|14/03/2011 10:22:33.999|0|src/Caller.cpp|17|" +
                                                 ids + "|a|b");
}

TEST(FileLogHandler, ReopeningAppendsAHeaderPerRun) {
    CTempFolder folder;
    const std::string path = (folder / "runs.txt").string();
    { CFileLogHandler first(ALL, path); }
    { CFileLogHandler second(ALL, path); }
    // No record is written in either run, so the two headers stand back to back; the second run
    // keeps what the first left.
    EXPECT_EQ(ReadFile(path), std::string(CFileLogHandler::kHeader) + CFileLogHandler::kHeader);
}

TEST(FileLogHandler, LargeSingleFileKeepsItsNewerHalfFromAWholeLine) {
    CTempFolder folder;
    const auto path = folder / "big.txt";
    const std::string old = NumberedLines(1500000);
    WriteFile(path, old);
    CFileLogHandler handler(ALL, path.string());

    const std::string text = ReadFile(path);
    const std::string lead = std::string(CFileLogHandler::kHeader) + "\n";
    ASSERT_EQ(text.compare(0, lead.size(), lead), 0);
    const std::string kept = text.substr(lead.size());
    // 524288 is half of 1048576. The old text ends in a partial line of 21 bytes, and 13442 whole
    // lines of 39 bytes fit before it, so 524259 bytes are kept, starting at byte 975741.
    ASSERT_LE(kept.size(), 524288u);
    const std::size_t start = old.size() - kept.size();
    EXPECT_EQ(old.compare(start, std::string::npos, kept), 0) << "kept text is not the end of the old file";
    EXPECT_EQ(old[start - 1], '\n') << "kept text starts inside a line";
    EXPECT_GT(start, 750000u);
    // The line before would not have fitted.
    const std::size_t previousLine = old.rfind('\n', start - 2) + 1;
    // One more line would make 524298 bytes, over the half. This shows that the handler keeps as
    // many whole lines as fit, not just some shorter tail.
    EXPECT_GT(old.size() - previousLine, 524288u);
}

TEST(FileLogHandler, TrimsOnlyAboveTheLimit) {
    // A file of exactly the limit is left whole and gets its header at the end. One byte more and
    // it is rewritten: header first, a line feed, then at most 500 bytes of old text, half the
    // limit.
    for (const std::size_t size : {1000u, 1001u}) {
        CTempFolder folder;
        const auto path = folder / "limit.txt";
        const std::string old = NumberedLines(size);
        WriteFile(path, old);
        CFileLogHandler handler(ALL, path.string(), Limits(true, 1000));
        const std::string text = ReadFile(path);
        if (size == 1000) {
            EXPECT_EQ(text, old + CFileLogHandler::kHeader);
        } else {
            EXPECT_EQ(text.rfind(CFileLogHandler::kHeader, 0), 0u);
            EXPECT_LE(text.size(), std::string(CFileLogHandler::kHeader).size() + 1 + 500);
        }
    }
}

TEST(FileLogHandler, PassingTheLimitWritesANewHeaderBeforeTheRecord) {
    CUtcScope utc;
    CTempFolder folder;
    const auto path = folder / "run.txt";
    CFileLogHandler handler(ALL, path.string(), Limits(true, 150));
    CLogger logger("L");
    logger.AddHandler(&handler);
    // The header takes 113 bytes, so header and first record together already pass the limit of
    // 150 when the second record comes.
    PublishAt(logger, INFO, "first", 1);
    PublishAt(logger, INFO, "second", 2);
    const std::string text = ReadFile(path);
    const std::string header = CFileLogHandler::kHeader;
    ASSERT_EQ(text.rfind(header + "\nL|INFO|14/03/2011 10:22:33.001|0|", 0), 0u) << text;
    EXPECT_NE(text.find("|first\nL|INFO|14/03/2011 10:22:33.002|1|"), std::string::npos) << text;
    // The search starts at 1 to step over the header at the start: the file must hold just that
    // one, with both records after it.
    EXPECT_EQ(text.find(header, 1), std::string::npos);
}

TEST(FileLogHandler, NumberedFilesMoveOnAtTheLimitAndReturnToFreedNumbers) {
    CTempFolder folder;
    const auto base = folder / "app.txt";
    // A file that has reached the limit counts as full, so 200 bytes under a limit of 200 send the
    // handler on to number 1.
    WriteFile(folder / "app.0.txt", NumberedLines(200));
    CFileLogHandler handler(ALL, base.string(), Limits(false, 200));
    EXPECT_EQ(handler.GetCurrentFileName(), (folder / "app.1.txt").string());
    EXPECT_EQ(ReadFile(folder / "app.1.txt"), CFileLogHandler::kHeader);

    std::filesystem::remove(folder / "app.0.txt");
    CLogger logger("L");
    logger.AddHandler(&handler);
    // The header and one record of over 100 bytes exceed 200, so a move is due within a few
    // records. It must look from 0 again and find the freed number, not go on to 2. The bound of 4
    // ends the loop if the handler never gets there.
    for (int i = 0; i < 4 && handler.GetCurrentFileName() != (folder / "app.0.txt").string(); ++i) {
        logger.Log(INFO, "a.cpp", 1, "a record long enough to pass the limit of two hundred bytes soon");
    }
    EXPECT_EQ(handler.GetCurrentFileName(), (folder / "app.0.txt").string());
    EXPECT_EQ(ReadFile(folder / "app.0.txt").rfind(CFileLogHandler::kHeader, 0), 0u);
}

TEST(FileLogHandler, NumberedFileNames) {
    CTempFolder folder;
    // The number goes before the last extension only, or at the end of a name that has none.
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {{(folder / "app.txt").string(), (folder / "app.0.txt").string()},
                 {(folder / "app").string(), (folder / "app.0").string()},
                 {(folder / "a.b.log").string(), (folder / "a.b.0.log").string()},
                 {"relative-velt-test.txt", "relative-velt-test.0.txt"}};
    for (const auto& c : cases) {
        // NextLogFileName writes its answer over the path it is given, so each case works on a
        // copy.
        std::string path = c.path;
        EXPECT_TRUE(NextLogFileName(path, 100));
        EXPECT_EQ(path, c.expected);
    }
    // A limit of 0 makes every existing file full.
    WriteFile(folder / "z.0.txt", "");
    // Even the empty z.0.txt is full, as its size of 0 reaches the limit of 0; the first number
    // without a file is 2.
    WriteFile(folder / "z.1.txt", "x");
    std::string path = (folder / "z.txt").string();
    EXPECT_TRUE(NextLogFileName(path, 0));
    EXPECT_EQ(path, (folder / "z.2.txt").string());
}

TEST(FileLogHandler, RefusesDirectoriesAndEmptyPaths) {
    CTempFolder folder;
    try {
        CFileLogHandler handler(ALL, folder.Path().string());
        FAIL();
    } catch (const CLogHandler::LogCreationError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create log: " + folder.Path().string() + " is a directory");
    }
    try {
        CFileLogHandler handler(ALL, "");
        FAIL();
    } catch (const CLogHandler::LogCreationError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot create log: Cannot understand path '' \t", 0), 0u);
    }
    // The handler does not create a missing parent folder.
    EXPECT_THROW(CFileLogHandler(ALL, (folder / "missing" / "x.txt").string()), CLogHandler::LogCreationError);
}

TEST(FileLogHandler, FlushSettingIsReadAtEachRecord) {
    CTempFolder folder;
    const auto path = folder / "flush.txt";
    CFileLogHandler handler(ALL, path.string());
    CLogger logger("L");
    logger.AddHandler(&handler);
    // Turned off, the short record stays in the buffer and a reader of the file does not see it
    // yet. Turning it on works on the open handler, without making a new one.
    handler.SetProperty("Flush", false);
    logger.Log(INFO, "a.cpp", 1, "buffered");
    EXPECT_EQ(ReadFile(path).find("buffered"), std::string::npos);
    handler.SetProperty("Flush", true);
    logger.Log(INFO, "a.cpp", 1, "flushed");
    EXPECT_NE(ReadFile(path).find("flushed"), std::string::npos);
}

/*
 * Tests the handlers that write records as text to a standard stream or to the debugger output.
 * What they write is caught in one of three ways: by swapping the stream's buffer, by overriding
 * the method that writes a line, or by a capture object on the shared debugger output. Captures
 * work by scope, so they are made before the handler publishes and read before they end. Records
 * that are compared as text get a fixed time in UTC, or are formatted again after publishing.
 */
#include "logging/DebuggerLogHandler.h"
#include "logging/StreamLogHandler.h"

#include "logging/Logger.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

namespace {

// Sends a standard stream into a string for the life of the object.
class CStreamCapture {
public:
    // rdbuf() installs the new buffer and returns the previous one, so one initializer does both.
    // It relies on m_Text being declared before m_Old, as members are built in that order.
    explicit CStreamCapture(std::ostream& stream) : m_Stream(stream), m_Old(stream.rdbuf(m_Text.rdbuf())) {}
    // The old buffer has to go back before m_Text is destroyed, or the standard stream would keep
    // pointing at a buffer that is gone.
    ~CStreamCapture() { m_Stream.rdbuf(m_Old); }
    std::string Text() const { return m_Text.str(); }

private:
    std::ostream& m_Stream;
    std::ostringstream m_Text;
    std::streambuf* m_Old;
};

// Keeps the lines in memory by replacing only the last step of publishing, so the level check and
// the formatting are still those of the base class.
class CCapturingDebuggerHandler : public CDebuggerLogHandler {
public:
    using CDebuggerLogHandler::CDebuggerLogHandler;
    std::vector<std::string> lines;

protected:
    void WriteDebugString(const std::string& text, LogLevel) override { lines.push_back(text); }
};

} // namespace

TEST(StreamLogHandler, ChoosesTheStreamByItsName) {
    // The names pin down the matching: case does not matter in stdout, a longer name such as
    // ERRORS is accepted, and a name with both out and err gives standard output. Out by itself is
    // refused.
    const struct {
        const char* name;
        std::ostream* stream;
    } cases[] = {{"stdout", &std::cout},      {"STDOUT", &std::cout}, {"stderr", &std::cerr}, {"ERRORS", &std::cerr},
                 {"out and err", &std::cout}, {"Out", nullptr},       {"console", nullptr}};
    for (const auto& c : cases) {
        if (c.stream == nullptr) {
            try {
                CStreamLogHandler handler(ALL, c.name);
                FAIL() << c.name;
            } catch (const CLogHandler::LogCreationError& error) {
                EXPECT_EQ(std::string(error.what()),
                          std::string("Cannot create log: Output stream ") + c.name + " is not valid");
            }
        } else {
            CStreamLogHandler handler(ALL, c.name);
            EXPECT_EQ(&handler.GetStream(), c.stream) << c.name;
        }
    }
}

TEST(StreamLogHandler, WritesTheTextFormOfAcceptedRecords) {
    CUtcScope utc;
    CStreamCapture capture(std::cout);
    CStreamLogHandler handler(INFO, "stdout");
    // Stays below the handler's level. It must leave no text and use up no number, which is why
    // the next record still gets 0.
    CLogRecord low(FINE, "L", "hidden", "a.cpp", 1);
    handler.Publish(low);
    CLogRecord record(INFO, "L", "shown", "a.cpp", 2);
    record.SetTime(FixedTime(45));
    handler.Publish(record);
    EXPECT_EQ(capture.Text(), record.ToString());
    EXPECT_EQ(record.GetSequenceNumber(), 0u);
}

TEST(DebuggerLogHandler, WritesFiveLinesWithTheTimeEndingInADot) {
    CUtcScope utc;
    CCapturingDebuggerHandler handler(ALL, "Quorvel");
    CLogRecord record(WARNING, "Framework Logger", "Nothing to load", "src/Comm.cpp", 88);
    record.SetTime(FixedTime(45));
    handler.Publish(record);
    ASSERT_EQ(handler.lines.size(), 5u);
    EXPECT_EQ(handler.lines[0], "Quorvel (Logger name: Framework Logger)\n");
    EXPECT_EQ(handler.lines[1], "Level: WARNING Time 14/03/2011 10:22:33.\n");
    // The 45 milliseconds of the record are not written; the text stops at the dot.
    EXPECT_EQ(handler.lines[2], "Sequence: 0, from src/Comm.cpp:88\n");
    EXPECT_EQ(handler.lines[3], "Process ID: " + std::to_string(getpid()) +
                                    "  -  Thread ID: " + std::to_string(record.GetThreadId()) + "\n");
    EXPECT_EQ(handler.lines[4], "Message: Nothing to load\n");
}

TEST(DebuggerLogHandler, SystemLogOutputNeverFails) {
    // Standard error is not a terminal under the test runner, so this goes to the system log.
    CDebuggerLogHandler handler(ALL, "Quorvel tests");
    CLogger logger("L");
    logger.AddHandler(&handler);
    EXPECT_TRUE(logger.Log(FINEST, "a.cpp", 1, "debugger output from the logging tests"));
    EXPECT_EQ(logger.GetPublishFailureCount(), 0u);
}

TEST(DebuggerOutput, WritesTextsAsTheyStandToTheNewestCapture) {
    CDebugOutputCapture outer;
    OutputDebugString("first\n");
    {
        CDebugOutputCapture inner;
        // Only the newest capture receives this text, without an added line feed. When the inner
        // one ends, output goes to the outer one again, whose text therefore lacks these lines.
        OutputDebugString("two lines\nwithout a line feed", WARNING);
        EXPECT_EQ(inner.Text(), "two lines\nwithout a line feed");
    }
    OutputDebugString("");
    OutputDebugString("last\n", SEVERE);
    EXPECT_EQ(outer.Text(), "first\nlast\n");
}

TEST(DebuggerOutput, CarriesTheLinesOfTheDebuggerHandler) {
    CUtcScope utc;
    CDebugOutputCapture capture;
    CDebuggerLogHandler handler(ALL, "Quorvel");
    CLogRecord record(INFO, "L", "through the shared output", "a.cpp", 3);
    record.SetTime(FixedTime(45));
    handler.Publish(record);
    std::string expected;
    // Formatted after Publish, when the record already carries its sequence number, so the lines
    // match those that were written.
    for (const std::string& line : handler.FormatRecord(record))
        expected += line;
    EXPECT_EQ(capture.Text(), expected);
}

TEST(DebuggerOutput, TheSystemLogTakesOneEntryPerLineWithoutItsLineFeed) {
    using Entries = std::vector<std::string>;
    EXPECT_EQ(SystemLogEntries("one line\n"), (Entries{"one line"}));
    // The blank line in the middle is kept as an empty entry, and the last line counts although no
    // line feed ends it.
    EXPECT_EQ(SystemLogEntries("first\nsecond\n\nfourth"), (Entries{"first", "second", "", "fourth"}));
    // A lone line feed ends one empty line and gives one entry, while a text without characters
    // gives none.
    EXPECT_EQ(SystemLogEntries("\n"), (Entries{""}));
    EXPECT_TRUE(SystemLogEntries("").empty());
    // The five lines of a record become five entries.
    CDebuggerLogHandler handler(ALL, "Quorvel");
    CLogRecord record(INFO, "L", "message", "a.cpp", 3);
    std::string text;
    for (const std::string& line : handler.FormatRecord(record))
        text += line;
    EXPECT_EQ(SystemLogEntries(text).size(), 5u);
}

// The detector's log: each message goes to its logger under the fixed source name and, with a line feed, to the
// debugger output; a message too long for the buffer is replaced by its format text.

#include "analysis/detector/BeatDetectorLogger.h"

#include "logging/DebuggerLogHandler.h"
#include "logging/LogHandler.h"
#include "logging/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;

namespace {

class CRecordingHandler : public Logging::CLogHandler {
public:
    CRecordingHandler() : CLogHandler(Logging::ALL) {}
    void Publish(Logging::CLogRecord& record) override { records.push_back(record); }
    std::vector<Logging::CLogRecord> records;
};

} // namespace

TEST(BeatDetectorLogger, SendsEachMessageToTheLoggerAndTheDebuggerOutput) {
    const std::string longest(252 - 2, 'a'); // with "x " in front: exactly 252 characters
    const struct {
        std::string value;
        std::string message;
        int line;
    } cases[] = {{"fits", "x fits", 21}, {longest, "x " + longest, 21}, {longest + "b", "x %s", 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.size());
        CRecordingHandler handler;
        BeatDetectorLogger log;
        log.GetLogger()->AddHandler(&handler);
        Logging::CDebugOutputCapture debugger;
        log.Log(6, "READING", "x %s", c.value.c_str());
        ASSERT_EQ(handler.records.size(), 1u);
        EXPECT_EQ(handler.records[0].GetMessage(), c.message);
        EXPECT_EQ(handler.records[0].GetSourceFile(), "VELTBeatDetectorStructs");
        EXPECT_EQ(handler.records[0].GetLine(), c.line);
        EXPECT_EQ(handler.records[0].GetLevel(), Logging::WARNING);
        EXPECT_EQ(debugger.Text(), c.message + "\n") << "the category tag is written nowhere";
    }
}

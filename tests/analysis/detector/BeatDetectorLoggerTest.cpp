// The detector's log: each message goes to its logger under the fixed source name and, with a line feed, to the
// debugger output; a message too long for the buffer is replaced by its format text.

#include "analysis/detector/BeatDetectorLogger.h"
#include "analysis/detector/VeltBeatDetector.h"

#include "logging/DebuggerLogHandler.h"
#include "logging/LogHandler.h"
#include "logging/Logger.h"
#include "model/ECGAnnotationSet.h"
#include "tests/analysis/detector/SyntheticRecording.h"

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

// Each minute read from a recording is logged with the times of its first and last sample, to the microsecond where
// they have a fraction, the same on the thread that reads ahead as on the analysis' own.
TEST(BeatDetectorLogger, LogsTheTimesOfEachMinuteRead) {
    TestSupport::SSyntheticHolterOptions options;
    options.leads = 2;
    options.durationSeconds = 4 * 60;
    TestSupport::CSyntheticRecording recording(options);
    const auto start =
        boost::posix_time::ptime(boost::gregorian::date(2024, 1, 15), boost::posix_time::time_duration(23, 58, 30) +
                                                                          boost::posix_time::microseconds(250000));
    recording.SetStartTime(start);
    recording.SetEndTime(start + boost::posix_time::minutes(4));
    Logging::CDebugOutputCapture debugger;
    Sordel::CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&recording, &out, nullptr));
    const std::string text = debugger.Text();
    for (const char* line : {"Reading Minute 1: from 2024-Jan-15 23:58:30.250000 to 2024-Jan-15 23:59:30.250000\n",
                             "Reading Minute 2: from 2024-Jan-15 23:59:30.250000 to 2024-Jan-16 00:00:30.250000\n",
                             "Reading Minute 3: from 2024-Jan-16 00:00:30.250000 to 2024-Jan-16 00:01:30.250000\n",
                             "Reading Minute 4: from 2024-Jan-16 00:01:30.250000 to 2024-Jan-16 00:02:30.250000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

#pragma once
// The logging part of the beat detector: printf-style messages of at most 252 characters, sent to the detector's
// logger under the fixed source name and to the debugger output. A message that would be longer is replaced by its
// format text, so nothing is ever cut in the middle of a value.

#include "logging/Logger.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Sordel {

// A message kept back by a detector that logs into a list (see DeferTo).
struct SDeferredLogMessage {
    int level;
    int line; // the source line the record names
    std::string text;
};

class BeatDetectorLogger {
public:
    BeatDetectorLogger();
    virtual ~BeatDetectorLogger();
    BeatDetectorLogger(const BeatDetectorLogger&) = delete;
    BeatDetectorLogger& operator=(const BeatDetectorLogger&) = delete;

    // The category tag is only for the caller's eyes; it is not written anywhere.
    void Log(int level, const char* category, const char* format, ...) __attribute__((format(printf, 4, 5)));
    Logging::CLogger* GetLogger() const { return m_pLogger.get(); }
    // While a list is given, messages are kept in it instead of being sent, so that a detector working on a thread
    // of its own can have its messages sent later, in the order its caller chooses; null sends them again.
    void DeferTo(std::vector<SDeferredLogMessage>* messages) { m_pDeferred = messages; }
    // Sends kept messages as Log sends its own.
    void Replay(const std::vector<SDeferredLogMessage>& messages);
    // Takes in messages kept by another logger as if they were logged here now: kept in this one's list while it
    // defers, else sent.
    void Pass(const std::vector<SDeferredLogMessage>& messages);

private:
    void Send(int level, int line, const char* text);

    char m_szBuffer[256] = {};
    std::vector<SDeferredLogMessage>* m_pDeferred = nullptr;
    std::unique_ptr<Logging::CLogger> m_pLogger;
};

} // namespace Velt::Sordel

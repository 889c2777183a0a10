#pragma once
// The logging part of the beat detector: printf-style messages of at most 252 characters, sent to the detector's
// logger under the fixed source name and to the debugger output. A message that would be longer is replaced by its
// format text, so nothing is ever cut in the middle of a value.

#include "logging/Logger.h"

#include <cstdarg>
#include <memory>

namespace Velt::Sordel {

class BeatDetectorLogger {
public:
    BeatDetectorLogger();
    virtual ~BeatDetectorLogger();
    BeatDetectorLogger(const BeatDetectorLogger&) = delete;
    BeatDetectorLogger& operator=(const BeatDetectorLogger&) = delete;

    // The category tag is only for the caller's eyes; it is not written anywhere.
    void Log(int level, const char* category, const char* format, ...) __attribute__((format(printf, 4, 5)));
    Logging::CLogger* GetLogger() const { return m_pLogger.get(); }

private:
    char m_szBuffer[256] = {};
    std::unique_ptr<Logging::CLogger> m_pLogger;
};

} // namespace Velt::Sordel

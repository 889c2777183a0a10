/*
 * Formats each message into one member buffer, then sends it to the logger and the debugger output
 * or, while a list is set, keeps it there with its level and line number. Buffer and list pointer
 * have no lock, so threads logging at the same time need a logger each.
 */
#include "analysis/detector/BeatDetectorLogger.h"

#include "logging/DebuggerLogHandler.h"

#include <cstdio>
#include <string>

namespace Velt::Sordel {

BeatDetectorLogger::BeatDetectorLogger() : m_pLogger(std::make_unique<Logging::CLogger>("BeatDetector")) {}

BeatDetectorLogger::~BeatDetectorLogger() = default;

void BeatDetectorLogger::Log(int level, const char* /*category*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is the full length even when the text was cut, and negative on an error: a
    // 300-character message gives 300 and fails the test below.
    const int length = std::vsnprintf(m_szBuffer, sizeof(m_szBuffer), format, args);
    va_end(args);
    // A message that does not fit is replaced by its format text, so no value is ever cut in the middle.
    const bool fits = length >= 0 && length <= 252;
    const char* text = fits ? m_szBuffer : format;
    const int line = fits ? 21 : 26;
    // The kept message copies the text, so the next call may overwrite the buffer.
    if (m_pDeferred)
        m_pDeferred->push_back({level, line, text});
    else
        Send(level, line, text);
}

// Sends at once even while a list is set, unlike Pass.
void BeatDetectorLogger::Replay(const std::vector<SDeferredLogMessage>& messages) {
    for (const SDeferredLogMessage& message : messages)
        Send(message.level, message.line, message.text.c_str());
}

// The messages must not be this logger's own list, since a vector cannot insert its own range.
void BeatDetectorLogger::Pass(const std::vector<SDeferredLogMessage>& messages) {
    if (m_pDeferred)
        m_pDeferred->insert(m_pDeferred->end(), messages.begin(), messages.end());
    else
        Replay(messages);
}

void BeatDetectorLogger::Send(int level, int line, const char* text) {
    const auto logLevel = static_cast<Logging::LogLevel>(level);
    m_pLogger->Log(logLevel, "VELTBeatDetectorStructs", line, text);
    Logging::OutputDebugString(std::string(text) + "\n", logLevel);
}

} // namespace Velt::Sordel

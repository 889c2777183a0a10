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
    const int length = std::vsnprintf(m_szBuffer, sizeof(m_szBuffer), format, args);
    va_end(args);
    const auto logLevel = static_cast<Logging::LogLevel>(level);
    // A message that does not fit is replaced by its format text, so no value is ever cut in the middle.
    const bool fits = length >= 0 && length <= 252;
    const char* text = fits ? m_szBuffer : format;
    m_pLogger->Log(logLevel, "VELTBeatDetectorStructs", fits ? 21 : 26, text);
    Logging::OutputDebugString(std::string(text) + "\n", logLevel);
}

} // namespace Velt::Sordel

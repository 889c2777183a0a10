#include "analysis/detector/BeatDetectorLogger.h"

#include <cstdio>

namespace Velt::Sordel {

BeatDetectorLogger::BeatDetectorLogger() : m_pLogger(std::make_unique<Logging::CLogger>("BeatDetector")) {}

BeatDetectorLogger::~BeatDetectorLogger() = default;

void BeatDetectorLogger::Log(int level, const char* /*category*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(m_szBuffer, sizeof(m_szBuffer), format, args);
    va_end(args);
    const auto logLevel = static_cast<Logging::LogLevel>(level);
    if (length < 0 || length > 252)
        m_pLogger->Log(logLevel, "VELTBeatDetectorStructs", 26, format);
    else
        m_pLogger->Log(logLevel, "VELTBeatDetectorStructs", 21, m_szBuffer);
}

} // namespace Velt::Sordel

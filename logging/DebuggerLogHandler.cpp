#include "logging/DebuggerLogHandler.h"

#include <cstdio>
#include <syslog.h>
#include <unistd.h>

namespace Velt::Logging {

namespace {

int SyslogPriority(LogLevel level) {
    switch (level) {
    case SEVERE:
        return LOG_ERR;
    case WARNING:
        return LOG_WARNING;
    case INFO:
    case CONFIG:
        return LOG_INFO;
    default:
        return LOG_DEBUG;
    }
}

template <typename... Args> std::string Format(const char* pattern, Args... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

} // namespace

CDebuggerLogHandler::CDebuggerLogHandler(const LogLevel& level, const std::string& name)
    : CLogHandler(level), m_Name(name), m_bToTerminal(::isatty(STDERR_FILENO) == 1) {}

CDebuggerLogHandler::CDebuggerLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_Name(name), m_bToTerminal(::isatty(STDERR_FILENO) == 1) {}

std::vector<std::string> CDebuggerLogHandler::FormatRecord(const CLogRecord& record) const {
    const std::string time = FormatLogTime(record.GetTime(), "%d/%m/%Y %H:%M:%S.", false);
    return {Format("%s (Logger name: %s)\n", m_Name.c_str(), record.GetLoggerName().c_str()),
            Format("Level: %s Time %s\n", LevelName(record.GetLevel()), time.c_str()),
            Format("Sequence: %u, from %s:%d\n", record.GetSequenceNumber(), record.GetSourceFile().c_str(),
                   record.GetLine()),
            Format("Process ID: %u  -  Thread ID: %u\n", record.GetProcessId(), record.GetThreadId()),
            Format("Message: %s\n", record.GetMessage().c_str())};
}

void CDebuggerLogHandler::Publish(CLogRecord& record) {
    std::lock_guard lock(m_PublishMutex);
    if (!Accept(record)) {
        return;
    }
    for (const std::string& line : FormatRecord(record)) {
        WriteDebugString(line, record.GetLevel());
    }
}

void CDebuggerLogHandler::WriteDebugString(const std::string& text, LogLevel level) {
    if (m_bToTerminal) {
        std::fputs(text.c_str(), stderr);
        return;
    }
    std::string line = text;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    ::syslog(SyslogPriority(level), "%s", line.c_str());
}

} // namespace Velt::Logging

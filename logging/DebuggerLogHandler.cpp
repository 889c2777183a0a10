#include "logging/DebuggerLogHandler.h"

#include <cstdio>
#include <mutex>
#include <sys/stat.h>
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

// Guards the capture chain and keeps the texts of concurrent writers whole.
std::mutex& OutputMutex() {
    static std::mutex mutex;
    return mutex;
}

CDebugOutputCapture* g_pCapture = nullptr;

// Whether the system log has its socket: without it every entry would try to connect, fail and be dropped, a few
// system calls each, and a day's analysis writes some two thousand entries. Looked at once a run.
bool HasSystemLog() {
    static const bool has = [] {
        struct stat status {};
        return ::stat(_PATH_LOG, &status) == 0 && S_ISSOCK(status.st_mode);
    }();
    return has;
}

} // namespace

void OutputDebugString(const std::string& text, LogLevel level) {
    std::lock_guard lock(OutputMutex());
    if (g_pCapture) {
        g_pCapture->m_Text += text;
        return;
    }
    if (::isatty(STDERR_FILENO) == 1) {
        std::fputs(text.c_str(), stderr);
        return;
    }
    if (!HasSystemLog())
        return;
    for (const std::string& entry : SystemLogEntries(text))
        ::syslog(SyslogPriority(level), "%s", entry.c_str());
}

std::vector<std::string> SystemLogEntries(const std::string& text) {
    // The system log takes one entry per line; the line feeds themselves are not part of an entry.
    std::vector<std::string> entries;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos)
            to = text.size();
        entries.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return entries;
}

CDebugOutputCapture::CDebugOutputCapture() {
    std::lock_guard lock(OutputMutex());
    m_pPrevious = g_pCapture;
    g_pCapture = this;
}

CDebugOutputCapture::~CDebugOutputCapture() {
    std::lock_guard lock(OutputMutex());
    // Captures end in the reverse order of their start; one that ends out of order is unlinked where it stands.
    for (CDebugOutputCapture** link = &g_pCapture; *link; link = &(*link)->m_pPrevious) {
        if (*link == this) {
            *link = m_pPrevious;
            break;
        }
    }
}

std::string CDebugOutputCapture::Text() const {
    std::lock_guard lock(OutputMutex());
    return m_Text;
}

CDebuggerLogHandler::CDebuggerLogHandler(const LogLevel& level, const std::string& name)
    : CLogHandler(level), m_Name(name) {}

CDebuggerLogHandler::CDebuggerLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_Name(name) {}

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
    OutputDebugString(text, level);
}

} // namespace Velt::Logging

/*
 * Stamps, stores and prints log records. The constructor takes the current time, thread and
 * process, shortens the source name and checks the level last, so a bad level throws out of the
 * constructor. ToString joins the nine values with '|' for handlers that write text, while
 * LogColumnTexts returns them as separate cells for lists. Both print the time through
 * FormatLogTime, with different date patterns.
 */
#include "logging/LogRecord.h"

#include "logging/Logger.h"

#include <ctime>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace Velt::Logging {

namespace {

// Indexed directly by the LogLevel value, so order and length must follow the enum: INFO = 5 picks
// the sixth entry.
constexpr const char* kLevelNames[] = {"ALL", "FINEST", "FINER", "FINE", "CONFIG", "INFO", "WARNING", "SEVERE", "OFF"};

// Takes the kernel's thread id through the raw system call, so the number matches what system
// tools show for the thread.
std::uint32_t CurrentThreadId() {
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

// What comes before the source tree in the names the compiler gives __FILE__: an absolute path, or a path relative
// to the build folder when the compiler cache rewrote it. Every file of one build shares it, so this file's own name
// tells it.
const std::string& SourceTreePrefix() {
    static const std::string prefix = [] {
        const std::string self = __FILE__;
        const std::string inTree = "logging/LogRecord.cpp";
        // For /src/app/logging/LogRecord.cpp the prefix becomes /src/app/. A name with another
        // ending gives an empty prefix, and SourceNameInTree then returns names as given.
        if (self.size() < inTree.size() || self.compare(self.size() - inTree.size(), inTree.size(), inTree) != 0)
            return std::string();
        return self.substr(0, self.size() - inTree.size());
    }();
    return prefix;
}

// A source name as the records show it: relative to the source tree when it lies in it, otherwise as given.
std::string SourceNameInTree(const std::string& file) {
    const std::string& prefix = SourceTreePrefix();
    // With the prefix /src/app/, /src/app/net/Link.cpp becomes net/Link.cpp. The size test keeps a
    // name equal to the prefix from turning into an empty one.
    if (!prefix.empty() && file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0)
        return file.substr(prefix.size());
    return file;
}

} // namespace

const char* LevelName(LogLevel level) {
    // An enum variable can hold a cast value such as 9, which would read past the table without
    // this test.
    if (level < ALL || level > OFF) {
        return "UNKNOWN";
    }
    return kLevelNames[level];
}

SLogTime CurrentLogTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SLogTime time;
    time.seconds = now.tv_sec;
    // Cuts off rather than rounds: 999,999,999 ns gives 999, so the value stays within 0 to 999.
    time.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    const std::time_t seconds = now.tv_sec;
    std::tm local{};
    if (::localtime_r(&seconds, &local) != nullptr) {
        // tm_gmtoff counts seconds east of UTC, hence the sign change: UTC+1 has 3600 and gives
        // -60.
        time.timezoneMinutesWest = static_cast<std::int16_t>(-local.tm_gmtoff / 60);
        time.dstFlag = static_cast<std::int16_t>(local.tm_isdst);
    }
    return time;
}

std::string FormatLogTime(const SLogTime& time, const char* pattern, bool withMilliseconds) {
    const std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::tm local{};
    char buffer[1024] = {};
    // If the conversion fails, the buffer stays zeroed and the text is the milliseconds alone, or
    // empty without them.
    if (::localtime_r(&seconds, &local) != nullptr) {
        std::strftime(buffer, sizeof buffer, pattern, &local);
    }
    std::string text(buffer);
    if (withMilliseconds) {
        char millis[8];
        // The modulo keeps three digits: 45 gives 045, and 1234 gives 234. The dot before them
        // comes from the caller's pattern.
        std::snprintf(millis, sizeof millis, "%03u", static_cast<unsigned>(time.milliseconds % 1000));
        text += millis;
    }
    return text;
}

CLogRecord::CLogRecord(const LogLevel& level, const CLogger& logger, const std::string& message,
                       const std::string& sourceFile, int line)
    : CLogRecord(level, logger.GetName(), message, sourceFile, line) {}

CLogRecord::CLogRecord(const LogLevel& level, const std::string& loggerName, const std::string& message,
                       const std::string& sourceFile, int line)
    : m_Level(level), m_LoggerName(loggerName), m_Message(message), m_Time(CurrentLogTime()),
      m_SourceFile(SourceNameInTree(sourceFile)), m_Line(line), m_ThreadId(CurrentThreadId()),
      m_ProcessId(static_cast<std::uint32_t>(::getpid())) {
    // Written as a range, so values outside the enum, such as -1 or 9, are refused too.
    if (level <= ALL || level >= OFF) {
        throw std::runtime_error("LogRecord level can't be OFF or ALL");
    }
}

CLogRecord& CLogRecord::SetSequenceNumber(unsigned value) {
    m_SequenceNumber = value;
    return *this;
}

CLogRecord& CLogRecord::SetTime(const SLogTime& time) {
    m_Time = time;
    return *this;
}

const char* CLogRecord::ToString() {
    // Each record's text starts a new line; nothing in the message is escaped.
    m_Text.clear();
    // The 96 covers the parts of bounded size: a newline, 8 separators, 7 characters of level, 23
    // of time and four numbers of up to 10 digits make 79.
    m_Text.reserve(96 + m_LoggerName.size() + m_SourceFile.size() + m_Message.size());
    m_Text += '\n';
    m_Text += m_LoggerName;
    m_Text += '|';
    m_Text += LevelName(m_Level);
    m_Text += '|';
    m_Text += FormatLogTime(m_Time, "%d/%m/%Y %H:%M:%S.");
    m_Text += '|';
    m_Text += std::to_string(m_SequenceNumber);
    m_Text += '|';
    m_Text += m_SourceFile;
    m_Text += '|';
    m_Text += std::to_string(static_cast<unsigned>(m_Line));
    m_Text += '|';
    m_Text += std::to_string(m_ThreadId);
    m_Text += '|';
    m_Text += std::to_string(m_ProcessId);
    m_Text += '|';
    // The message comes last, so a '|' inside it cannot shift the fields before it.
    m_Text += m_Message;
    return m_Text.c_str();
}

const std::array<const char*, kLogColumnCount>& LogColumnTitles() {
    static const std::array<const char*, kLogColumnCount> titles = {"Logger name",     "Level",       "Time",
                                                                    "Sequence number", "Source file", "Source line",
                                                                    "Thread ID",       "Process ID",  "Message"};
    return titles;
}

std::array<std::string, kLogColumnCount> LogColumnTexts(const CLogRecord& record) {
    // The order must match LogColumnTitles, since a title and its text are tied only by their
    // index.
    return {record.GetLoggerName(),
            LevelName(record.GetLevel()),
            FormatLogTime(record.GetTime(), "%Y/%m/%d %H:%M:%S."),
            std::to_string(record.GetSequenceNumber()),
            record.GetSourceFile(),
            std::to_string(static_cast<unsigned>(record.GetLine())),
            std::to_string(record.GetThreadId()),
            std::to_string(record.GetProcessId()),
            record.GetMessage()};
}

} // namespace Velt::Logging

#pragma once
// One log record: what a logger makes of one logging call, handed to every handler of the logger.

#include "logging/LogLevel.h"

#include <array>
#include <cstdint>
#include <string>

namespace Velt::Logging {

class CLogger;

// Creation time of a record: seconds since 1970-01-01 00:00 UTC, milliseconds, the local time-zone offset in
// minutes west of UTC and the daylight-saving flag of that moment.
struct SLogTime {
    std::int64_t seconds = 0;
    std::uint16_t milliseconds = 0;
    std::int16_t timezoneMinutesWest = 0;
    std::int16_t dstFlag = 0;
};

class CLogRecord {
public:
    // Throws std::runtime_error "LogRecord level can't be OFF or ALL" for those two levels.
    CLogRecord(const LogLevel& level, const CLogger& logger, const std::string& message, const std::string& sourceFile,
               int line);
    // The same without a logger object; used where a record is rebuilt or made for tests.
    CLogRecord(const LogLevel& level, const std::string& loggerName, const std::string& message,
               const std::string& sourceFile, int line);

    CLogRecord& SetSequenceNumber(unsigned value);
    // Replaces the creation time (records replayed from elsewhere, and tests that need a fixed clock).
    CLogRecord& SetTime(const SLogTime& time);

    // Builds the text form into the record and returns it; valid until the record changes or is destroyed.
    const char* ToString();

    LogLevel GetLevel() const { return m_Level; }
    const std::string& GetLoggerName() const { return m_LoggerName; }
    const std::string& GetMessage() const { return m_Message; }
    const SLogTime& GetTime() const { return m_Time; }
    std::uint32_t GetSequenceNumber() const { return m_SequenceNumber; }
    const std::string& GetSourceFile() const { return m_SourceFile; }
    int GetLine() const { return m_Line; }
    std::uint32_t GetThreadId() const { return m_ThreadId; }
    std::uint32_t GetProcessId() const { return m_ProcessId; }

private:
    LogLevel m_Level;
    std::string m_LoggerName;
    std::string m_Message;
    std::string m_Text;
    SLogTime m_Time;
    std::uint32_t m_SequenceNumber = 0;
    std::string m_SourceFile;
    int m_Line;
    std::uint32_t m_ThreadId;
    std::uint32_t m_ProcessId;
};

// The current time as a record stores it.
SLogTime CurrentLogTime();

// The local time of a record formatted with a strftime pattern and followed by its milliseconds as three digits
// (".045" reads as 45 ms; an unpadded ".45" would read as 450 ms).
std::string FormatLogTime(const SLogTime& time, const char* pattern, bool withMilliseconds = true);

// Titles and texts of the nine columns of a list of records (logger name, level, time, sequence number, source
// file, source line, thread id, process id, message), shared by the list handlers and the log page.
constexpr std::size_t kLogColumnCount = 9;
const std::array<const char*, kLogColumnCount>& LogColumnTitles();
std::array<std::string, kLogColumnCount> LogColumnTexts(const CLogRecord& record);

} // namespace Velt::Logging

#pragma once
// Writes each record as five lines of debugger output: to standard error when it is a terminal, otherwise to the
// system log (one entry per line).

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <string>
#include <vector>

namespace Velt::Logging {

// Writes a text to the debugger output as it stands (the caller adds any line feed): to standard error when it is a
// terminal, otherwise to the system log, one entry per line at the priority of the level. Never fails.
void OutputDebugString(const std::string& text, LogLevel level = INFO);
// The system-log entries a text becomes: one per line, without the line feeds; a final line feed ends the last line
// and starts no entry of its own.
std::vector<std::string> SystemLogEntries(const std::string& text);

// While alive, takes every text written to the debugger output (by OutputDebugString and by the debugger handler)
// instead of standard error or the system log, so that a test can read what was written. Captures nest: the newest
// one takes the output.
class CDebugOutputCapture {
public:
    CDebugOutputCapture();
    ~CDebugOutputCapture();
    CDebugOutputCapture(const CDebugOutputCapture&) = delete;
    CDebugOutputCapture& operator=(const CDebugOutputCapture&) = delete;

    // Everything written so far, in order.
    std::string Text() const;

private:
    friend void OutputDebugString(const std::string& text, LogLevel level);
    CDebugOutputCapture* m_pPrevious;
    std::string m_Text;
};

class CDebuggerLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CDebuggerLogHandler>;

    CDebuggerLogHandler(const LogLevel& level, const std::string& name);
    CDebuggerLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties);

    void Publish(CLogRecord& record) override;

    // The five debugger-output lines of a record, each ending with a line feed.
    std::vector<std::string> FormatRecord(const CLogRecord& record) const;

protected:
    // Writes one line of debugger output (OutputDebugString); the level chooses the system log's priority.
    virtual void WriteDebugString(const std::string& text, LogLevel level);

private:
    std::string m_Name;
};

} // namespace Velt::Logging

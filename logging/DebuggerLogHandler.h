#pragma once
// Writes each record as five lines of debugger output: to standard error when it is a terminal, otherwise to the
// system log (one entry per line).

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <string>
#include <vector>

namespace Velt::Logging {

class CDebuggerLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CDebuggerLogHandler>;

    CDebuggerLogHandler(const LogLevel& level, const std::string& name);
    CDebuggerLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties);

    void Publish(CLogRecord& record) override;

    // The five debugger-output lines of a record, each ending with a line feed.
    std::vector<std::string> FormatRecord(const CLogRecord& record) const;

protected:
    // Writes one line of debugger output; the level chooses the system log's priority.
    virtual void WriteDebugString(const std::string& text, LogLevel level);

private:
    std::string m_Name;
    bool m_bToTerminal;
};

} // namespace Velt::Logging

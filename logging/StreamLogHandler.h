#pragma once
// Writes the text form of records to the process's standard output or standard error, chosen by the handler's
// name: a name containing "out" or "OUT" means standard output, else one containing "err" or "ERR" standard error.

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <ostream>
#include <string>

namespace Velt::Logging {

class CStreamLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CStreamLogHandler>;

    CStreamLogHandler(const LogLevel& level, const std::string& name);
    CStreamLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties);

    void Publish(CLogRecord& record) override;

    // The stream the handler writes to (std::cout or std::cerr).
    std::ostream& GetStream() const { return *m_Output; }

private:
    // Chooses the output stream; throws LogCreationError "Output stream <name> is not valid".
    void AttachStream();

    std::string m_StreamName;
    std::ostream* m_Output = nullptr;
};

} // namespace Velt::Logging

/*
 * Writes record texts to std::cout or std::cerr. Both constructors pick the stream from the name
 * or throw, so Publish can use the pointer without a null test.
 */
#include "logging/StreamLogHandler.h"

#include <iostream>

namespace Velt::Logging {

CStreamLogHandler::CStreamLogHandler(const LogLevel& level, const std::string& name)
    : CLogHandler(level), m_StreamName(name) {
    AttachStream();
}

CStreamLogHandler::CStreamLogHandler(const LogLevel& level, const std::string& name, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_StreamName(name) {
    AttachStream();
}

void CStreamLogHandler::AttachStream() {
    // A process here always has its standard streams; only the choice between them is left.
    if (m_StreamName.find("out") != std::string::npos || m_StreamName.find("OUT") != std::string::npos) {
        // Tested first, so a name with both "out" and "err" goes to standard output. Only
        // all-lower or all-upper case matches: "Out" alone fits neither test.
        m_Output = &std::cout;
    } else if (m_StreamName.find("err") != std::string::npos || m_StreamName.find("ERR") != std::string::npos) {
        m_Output = &std::cerr;
    } else {
        throw LogCreationError("Output stream " + m_StreamName + " is not valid");
    }
}

void CStreamLogHandler::Publish(CLogRecord& record) {
    std::lock_guard lock(m_PublishMutex);
    if (!Accept(record)) {
        return;
    }
    *m_Output << record.ToString();
}

} // namespace Velt::Logging

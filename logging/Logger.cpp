/*
 * Fans each record out to the handlers attached to a logger. Log builds the record and passes it
 * to Publish, which walks a copy of the handler list and turns a handler's exception into a count
 * and a stored text. The list and the error text have separate locks, and the logger holds neither
 * while a handler runs.
 */
#include "logging/Logger.h"

#include "logging/LogHandler.h"

#include <algorithm>

namespace Velt::Logging {

CLogger::CLogger(const std::string& name) : m_Name(name) {}

CLogger::~CLogger() = default;

int CLogger::AddHandler(CLogHandler* handler) {
    if (handler == nullptr) {
        return -1;
    }
    // One exclusive lock spans search and insertion, so two threads adding the same handler get
    // the same index and it is attached once.
    std::unique_lock lock(m_HandlersMutex);
    const auto it = std::find(m_Handlers.begin(), m_Handlers.end(), handler);
    if (it != m_Handlers.end()) {
        return static_cast<int>(it - m_Handlers.begin());
    }
    m_Handlers.push_back(handler);
    return static_cast<int>(m_Handlers.size()) - 1;
}

void CLogger::SetEnabled(const bool& enabled) {
    m_bEnabled.store(enabled);
}

std::vector<CLogHandler*> CLogger::GetHandlers() const {
    std::shared_lock lock(m_HandlersMutex);
    return m_Handlers;
}

bool CLogger::Log(const LogLevel& level, const std::string& sourceFile, int line, const std::string& message) {
    if (!IsEnabled()) {
        return false;
    }
    // Built outside the try block in Publish, so the exception for a level of ALL or OFF reaches
    // the caller.
    CLogRecord record(level, *this, message, sourceFile, line);
    Publish(record);
    return true;
}

bool CLogger::Publish(CLogRecord& record) {
    if (!IsEnabled()) {
        return false;
    }
    // A copy of the list, so that a handler may log or another thread may add handlers meanwhile.
    for (CLogHandler* handler : GetHandlers()) {
        try {
            handler->Publish(record);
        } catch (const std::exception& error) {
            NoteFailure(error.what());
        } catch (...) {
            NoteFailure("unknown error in a log handler");
        }
    }
    return true;
}

std::string CLogger::GetLastPublishError() const {
    std::lock_guard lock(m_ErrorMutex);
    return m_LastPublishError;
}

void CLogger::NoteFailure(const std::string& text) {
    // Counted before the text is stored, so a reader may briefly see the new count with the
    // previous text.
    m_PublishFailures.fetch_add(1);
    std::lock_guard lock(m_ErrorMutex);
    m_LastPublishError = text;
}

} // namespace Velt::Logging

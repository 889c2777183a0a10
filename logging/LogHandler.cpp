/*
 * Provides what handlers share: the level test, sequence numbers and locked access to properties.
 * The properties have a mutex of their own, so a handler can read a setting while it holds the
 * publish mutex.
 */
#include "logging/LogHandler.h"

namespace Velt::Logging {

CLogHandler::CLogHandler(const LogLevel& level) : m_Level(level) {}

CLogHandler::CLogHandler(const LogLevel& level, const CPropertyMap& properties)
    : m_Level(level), m_Properties(properties) {}

CLogHandler::~CLogHandler() = default;

// The caller must already hold m_PropertiesMutex; locking it again here would deadlock, as it is
// not recursive.
template <typename T> void CLogHandler::ReadLocked(const char* name, T& out) const {
    m_Properties.CopyProperty(name, out);
}

// ReadOptional in the header calls this template from other source files, so each type it is used
// with needs an instantiation here.
template void CLogHandler::ReadLocked<bool>(const char*, bool&) const;
template void CLogHandler::ReadLocked<int>(const char*, int&) const;

void CLogHandler::GetProperty(const char* name, bool& out) const {
    std::lock_guard lock(m_PropertiesMutex);
    ReadLocked(name, out);
}

void CLogHandler::GetProperty(const char* name, int& out) const {
    std::lock_guard lock(m_PropertiesMutex);
    ReadLocked(name, out);
}

bool CLogHandler::HasProperty(const char* name) const {
    std::lock_guard lock(m_PropertiesMutex);
    return m_Properties.HasProperty(name);
}

CPropertyMap CLogHandler::GetProperties() const {
    std::lock_guard lock(m_PropertiesMutex);
    return m_Properties;
}

bool CLogHandler::Accept(CLogRecord& record) {
    if (m_Level == OFF || record.GetLevel() < m_Level) {
        return false;
    }
    // fetch_add returns the old value, so the first accepted record gets 0. Refused records use no
    // number.
    record.SetSequenceNumber(m_SequenceCounter.fetch_add(1));
    return true;
}

} // namespace Velt::Logging

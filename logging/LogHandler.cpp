#include "logging/LogHandler.h"

namespace Velt::Logging {

CLogHandler::CLogHandler(const LogLevel& level) : m_Level(level) {}

CLogHandler::CLogHandler(const LogLevel& level, const CPropertyMap& properties) : m_Level(level) {
    m_Properties.Merge(properties);
}

CLogHandler::~CLogHandler() = default;

namespace {
template <typename T> const char* TypeName();
template <> const char* TypeName<bool>() {
    return "bool";
}
template <> const char* TypeName<int>() {
    return "int";
}
} // namespace

template <typename T> void CLogHandler::ReadLocked(const char* name, T& out) const {
    const T* value = m_Properties.GetProperty<T>(name);
    if (value == nullptr) {
        throw std::runtime_error("Cannot cast property " + std::string(name) + " to requested type: " + TypeName<T>());
    }
    out = *value;
}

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
    record.SetSequenceNumber(m_SequenceCounter.fetch_add(1));
    return true;
}

} // namespace Velt::Logging

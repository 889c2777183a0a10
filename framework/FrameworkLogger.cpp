#include "framework/FrameworkLogger.h"

namespace Velt::Framework {

CFrameworkLogger::CFrameworkLogger(std::string name) : m_sName(std::move(name)) {}

int CFrameworkLogger::AddSink(Sink sink) {
    std::lock_guard lock(m_Mutex);
    m_Sinks.push_back(std::move(sink));
    return static_cast<int>(m_Sinks.size()) - 1;
}

void CFrameworkLogger::RemoveSink(int index) {
    std::lock_guard lock(m_Mutex);
    if (index >= 0 && index < static_cast<int>(m_Sinks.size()))
        m_Sinks[static_cast<size_t>(index)] = nullptr;
}

bool CFrameworkLogger::Log(int level, const std::string& sourceFile, int line, const std::string& message) {
    if (!m_bEnabled)
        return false;
    const CFrameworkLogRecord record{level, m_sName, sourceFile, line, message};
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(m_Mutex);
        sinks = m_Sinks;
    }
    for (const Sink& sink : sinks)
        if (sink)
            sink(record);
    return true;
}

} // namespace Velt::Framework

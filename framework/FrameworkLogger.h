#pragma once
// The framework's logger: a named logger that turns a call into a record (level, source file and line, text) and
// hands it to every attached sink. It mirrors the call shape of the logging library's logger, so that the manager
// can switch to it without touching its callers.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Velt::Framework {

// Levels with the values of the logging library.
enum FrameworkLogLevel : int {
    LOG_FINEST = 1,
    LOG_FINER = 2,
    LOG_FINE = 3,
    LOG_CONFIG = 4,
    LOG_INFO = 5,
    LOG_WARNING = 6,
    LOG_SEVERE = 7
};

struct CFrameworkLogRecord {
    int level = LOG_FINER;
    std::string logger;
    std::string sourceFile;
    int line = 0;
    std::string message;
};

class CFrameworkLogger {
public:
    using Sink = std::function<void(const CFrameworkLogRecord&)>;

    explicit CFrameworkLogger(std::string name);
    CFrameworkLogger(const CFrameworkLogger&) = delete;
    CFrameworkLogger& operator=(const CFrameworkLogger&) = delete;

    const std::string& GetName() const { return m_sName; }
    // Attaches a sink; returns its index, used to detach it again.
    int AddSink(Sink sink);
    void RemoveSink(int index);
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }

    // Hands one record to every sink; false when the logger is disabled.
    bool Log(int level, const std::string& sourceFile, int line, const std::string& message);

private:
    std::string m_sName;
    bool m_bEnabled = true;
    std::mutex m_Mutex;
    std::vector<Sink> m_Sinks;
};

} // namespace Velt::Framework

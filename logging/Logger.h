#pragma once
// A named logger: turns each logging call into one record and hands it to every handler attached to it. Handlers
// are not owned (the handler owner list keeps them until the program ends). A handler that fails never makes a
// logging call fail: its exception is caught here, counted and kept as the logger's last publish error, and the
// record still goes to the handlers after it.

#include "logging/LogLevel.h"
#include "logging/LogRecord.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Velt::Logging {

class CLogHandler;

class CLogger {
public:
    explicit CLogger(const std::string& name);
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // -1 for null; the index of a handler already attached; otherwise the new index.
    int AddHandler(CLogHandler* handler);
    void SetEnabled(const bool& enabled);
    bool IsEnabled() const { return m_bEnabled.load(); }
    const std::string& GetName() const { return m_Name; }
    std::vector<CLogHandler*> GetHandlers() const;

    // False (and no record) when the logger is disabled; otherwise makes a record and publishes it. A record level
    // of ALL or OFF throws "LogRecord level can't be OFF or ALL".
    bool Log(const LogLevel& level, const std::string& sourceFile, int line, const std::string& message);
    // Hands the record to every handler in the order they were added; false when disabled.
    bool Publish(CLogRecord& record);

    // How many handler calls have failed on this logger, and the text of the last failure.
    std::uint64_t GetPublishFailureCount() const { return m_PublishFailures.load(); }
    std::string GetLastPublishError() const;

private:
    void NoteFailure(const std::string& text);

    std::string m_Name;
    std::atomic<bool> m_bEnabled{true};
    mutable std::shared_mutex m_HandlersMutex;
    std::vector<CLogHandler*> m_Handlers;
    std::atomic<std::uint64_t> m_PublishFailures{0};
    mutable std::mutex m_ErrorMutex;
    std::string m_LastPublishError;
};

} // namespace Velt::Logging

// Logs through a logger pointer with the source file and line of the call site.
#define VELT_LOG(logger, level, message) (logger)->Log((level), __FILE__, __LINE__, (message))

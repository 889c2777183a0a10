#pragma once
// The base of every log handler: a level filter, a running sequence number and the handler's own configuration.
// Handlers may be called from several threads at once; each handler serialises its own output.

#include "logging/LogLevel.h"
#include "logging/LogRecord.h"
#include "vcore/PropertyMap.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Velt::Logging {

// The handlers' configuration: named values of any type.
using CPropertyMap = Velt::Core::CPropertyMap;

class CLogHandler {
public:
    class LogCreationError : public std::runtime_error {
    public:
        explicit LogCreationError(const std::string& reason) : std::runtime_error("Cannot create log: " + reason) {}
    };
    class LogPublishError : public std::runtime_error {
    public:
        explicit LogPublishError(const std::string& reason) : std::runtime_error("Cannot publish message: " + reason) {}
    };

    explicit CLogHandler(const LogLevel& level);
    CLogHandler(const LogLevel& level, const CPropertyMap& properties);
    virtual ~CLogHandler();
    CLogHandler(const CLogHandler&) = delete;
    CLogHandler& operator=(const CLogHandler&) = delete;

    virtual void Publish(CLogRecord& record) = 0;

    LogLevel GetLevel() const { return m_Level; }

    // Copies a value out of the handler's map. A missing name throws "Property %s is not available"; a value of
    // another type throws "Cannot cast property %s to requested type: %s".
    void GetProperty(const char* name, bool& out) const;
    void GetProperty(const char* name, int& out) const;

    // Changes to the configuration take effect the next time the handler reads the key.
    template <typename T> void SetProperty(const char* name, const T& value) {
        std::lock_guard lock(m_PropertiesMutex);
        m_Properties.SetProperty(name, value);
    }
    bool HasProperty(const char* name) const;
    // A copy of the handler's configuration.
    CPropertyMap GetProperties() const;

protected:
    // The common start of every publish: false when the handler's level refuses the record; otherwise stamps the
    // handler's next sequence number into the record and returns true.
    bool Accept(CLogRecord& record);
    // Sets a value unless the name is present already (the defaults a handler type adds).
    template <typename T> void AddDefault(const char* name, const T& value) {
        std::lock_guard lock(m_PropertiesMutex);
        if (!m_Properties.HasProperty(name)) {
            m_Properties.SetProperty(name, value);
        }
    }
    template <typename T> bool ReadOptional(const char* name, T& out) const {
        std::lock_guard lock(m_PropertiesMutex);
        if (!m_Properties.HasProperty(name)) {
            return false;
        }
        ReadLocked(name, out);
        return true;
    }

    // Held for the whole of a publish by handlers whose output is not thread-safe by itself.
    std::mutex m_PublishMutex;

private:
    template <typename T> void ReadLocked(const char* name, T& out) const;

    const LogLevel m_Level;
    std::atomic<std::uint32_t> m_SequenceCounter{0};
    mutable std::mutex m_PropertiesMutex;
    CPropertyMap m_Properties;
};

} // namespace Velt::Logging

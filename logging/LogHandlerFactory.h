#pragma once
// Handlers are made by type name through factories kept in one process-wide registry. Every handler made this way
// joins the handler owner list and lives until the program ends, so loggers can hold plain pointers to it.

#include "logging/LogHandler.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velt::Logging {

class CLogHandlerFactory {
public:
    class BadLogHandlerCreation : public std::logic_error {
    public:
        explicit BadLogHandlerCreation(const std::string& typeName)
            : std::logic_error("Cannot create type  " + typeName) {}
    };

    // The registry: type name (case-sensitive) to factory.
    class CRegistry {
    public:
        // Adds or replaces the factory of a type name.
        void Register(const std::string& typeName, std::unique_ptr<CLogHandlerFactory> factory);
        bool IsRegistered(const std::string& typeName) const;
        std::vector<std::string> GetTypeNames() const;
        // Runs the factory of a type name; throws BadLogHandlerCreation when there is none.
        std::unique_ptr<CLogHandler> Create(const std::string& typeName, const LogLevel& level, const std::string& name,
                                            const CPropertyMap& properties) const;

    private:
        mutable std::mutex m_Mutex;
        std::map<std::string, std::unique_ptr<CLogHandlerFactory>> m_Factories;
    };

    virtual ~CLogHandlerFactory() = default;
    virtual std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name,
                                                const CPropertyMap& properties) = 0;
    virtual std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name) = 0;

    // The process-wide registry; the stream, file, debugger, socket and GELF factories are in it from the start
    // (the window and list-box factories join when the window library registers them).
    static CRegistry& Registry();

    // Makes a handler of a registered type, puts it in the owner list and returns it. Errors of the handler's
    // constructor pass through unchanged and nothing is kept.
    static CLogHandler* CreateLogHandler(const std::string& typeName, const LogLevel& level, std::string name,
                                         const CPropertyMap& properties);
};

// The factory of a handler type whose constructors take (level, name) and (level, name, properties).
template <typename Handler> class CLogHandlerFactoryOf : public CLogHandlerFactory {
public:
    std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name,
                                        const CPropertyMap& properties) override {
        return std::make_unique<Handler>(level, name, properties);
    }
    std::unique_ptr<CLogHandler> Create(const LogLevel& level, std::string name) override {
        return std::make_unique<Handler>(level, name);
    }
};

// How many handlers the owner list holds.
std::size_t OwnedLogHandlerCount();

} // namespace Velt::Logging

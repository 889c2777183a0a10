/*
 * Creates log handlers by type name and keeps them alive. CreateLogHandler looks up the factory in
 * the registry, runs it and stores the result in the owner list before handing out a plain
 * pointer. Registry and owner list are each built at first use and have separate mutexes, neither
 * of which is held while a handler is constructed.
 */
#include "logging/LogHandlerFactory.h"

#include "logging/DebuggerLogHandler.h"
#include "logging/FileLogHandler.h"
#include "logging/GelfLogHandler.h"
#include "logging/SocketLogHandler.h"
#include "logging/StreamLogHandler.h"

namespace Velt::Logging {

namespace {

struct SOwnerList {
    std::mutex mutex;
    std::vector<std::shared_ptr<CLogHandler>> handlers;
};

// A local static is initialised once, at the first call, even when several threads arrive
// together.
SOwnerList& OwnerList() {
    static SOwnerList list;
    return list;
}

} // namespace

void CLogHandlerFactory::CRegistry::Register(const std::string& typeName, std::unique_ptr<CLogHandlerFactory> factory) {
    std::lock_guard lock(m_Mutex);
    m_Factories[typeName] = std::move(factory);
}

bool CLogHandlerFactory::CRegistry::IsRegistered(const std::string& typeName) const {
    std::lock_guard lock(m_Mutex);
    return m_Factories.count(typeName) != 0;
}

std::vector<std::string> CLogHandlerFactory::CRegistry::GetTypeNames() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted.
    for (const auto& entry : m_Factories) {
        names.push_back(entry.first);
    }
    return names;
}

std::unique_ptr<CLogHandler> CLogHandlerFactory::CRegistry::Create(const std::string& typeName, const LogLevel& level,
                                                                   const std::string& name,
                                                                   const CPropertyMap& properties) const {
    // Only the lookup happens under the lock. A handler's constructor may take time, for instance
    // to open a file, and would otherwise block every other use of the registry.
    CLogHandlerFactory* factory = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        const auto it = m_Factories.find(typeName);
        if (it == m_Factories.end()) {
            throw BadLogHandlerCreation(typeName);
        }
        factory = it->second.get();
    }
    // Factories are never removed while the program runs, so the factory outlives the lock.
    return factory->Create(level, name, properties);
}

CLogHandlerFactory::CRegistry& CLogHandlerFactory::Registry() {
    // The pointer's initialiser runs once and other threads wait for it, so nobody sees the
    // registry before all five built-in types are in it.
    static CRegistry* registry = [] {
        // Built at the first request, whatever the order of static initialisation; destroyed at program end.
        static CRegistry instance;
        instance.Register("Stream", std::make_unique<CStreamLogHandler::Factory>());
        instance.Register("File", std::make_unique<CFileLogHandler::Factory>());
        instance.Register("Debugger", std::make_unique<CDebuggerLogHandler::Factory>());
        instance.Register("Socket", std::make_unique<CSocketLogHandler::Factory>());
        instance.Register("Gelf", std::make_unique<CGelfLogHandler::Factory>());
        return &instance;
    }();
    return *registry;
}

CLogHandler* CLogHandlerFactory::CreateLogHandler(const std::string& typeName, const LogLevel& level, std::string name,
                                                  const CPropertyMap& properties) {
    // The handler is made before the owner list is touched, so an exception from its constructor
    // leaves the list as it was.
    std::shared_ptr<CLogHandler> handler = Registry().Create(typeName, level, name, properties);
    if (!handler) {
        throw BadLogHandlerCreation(typeName);
    }
    SOwnerList& owners = OwnerList();
    std::lock_guard lock(owners.mutex);
    // The list's shared pointer keeps the handler alive after the local one goes. Callers must not
    // delete the pointer they receive.
    owners.handlers.push_back(handler);
    return handler.get();
}

// Counts handlers made through CreateLogHandler; one taken directly from the registry's Create
// belongs to its caller and does not appear here.
std::size_t OwnedLogHandlerCount() {
    SOwnerList& owners = OwnerList();
    std::lock_guard lock(owners.mutex);
    return owners.handlers.size();
}

} // namespace Velt::Logging

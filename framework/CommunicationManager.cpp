#include "framework/CommunicationManager.h"

#include "framework/CommandModule.h"
#include "framework/ModuleLoader.h"

#include <exception>
#include <future>
#include <memory>

namespace Velt::Framework {

// Mutes a module for the length of one delivery; its outbound flag is on again afterwards, also when the handler
// throws.
class CCommunicationManager::CMutedWhileHandling {
public:
    explicit CMutedWhileHandling(CModule* module) : m_pModule(module) { m_pModule->m_bOutBoundCommunication = false; }
    ~CMutedWhileHandling() { m_pModule->m_bOutBoundCommunication = true; }
    CMutedWhileHandling(const CMutedWhileHandling&) = delete;
    CMutedWhileHandling& operator=(const CMutedWhileHandling&) = delete;

private:
    CModule* m_pModule;
};

CCommunicationManager::CCommunicationManager(std::string loggerName)
    : m_Logger(std::move(loggerName)), m_OwnerThread(std::this_thread::get_id()) {}

CCommunicationManager::~CCommunicationManager() {
    while (!m_Registry.empty()) {
        auto it = m_Registry.begin();
        CModule* module = it->second;
        m_Registry.erase(it);
        module->m_pCommMngr = nullptr;
        try {
            module->OnUnregister();
        } catch (...) {
            // A destructor must not throw; the module is gone from the registry either way.
        }
    }
}

void CCommunicationManager::RegisterModule(CModule* module) {
    if (!module)
        return;
    m_Logger.Log(Velt::Logging::FINER, __FILE__, __LINE__, "Registering " + module->m_sName);
    if (m_Registry.count(module->m_sName))
        return;
    m_Logger.Log(Velt::Logging::FINER, __FILE__, __LINE__, module->m_sName + " registered");
    m_Registry.emplace(module->m_sName, module);
    module->m_pCommMngr = this;
    module->OnRegister();
}

void CCommunicationManager::UnRegisterModule(const char* name, bool callOnUnregister) {
    auto it = m_Registry.find(name ? name : "");
    if (it == m_Registry.end())
        return;
    CModule* module = it->second;
    module->m_pCommMngr = nullptr;
    m_Registry.erase(it);
    if (callOnUnregister)
        module->OnUnregister();
}

void CCommunicationManager::UnRegisterModule(CModule* module, bool callOnUnregister) {
    if (module)
        UnRegisterModule(module->Name(), callOnUnregister);
}

bool CCommunicationManager::IsModuleRegistered(const char* name) const {
    return m_Registry.count(name ? name : "") != 0;
}

void CCommunicationManager::GetRegisteredModules(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& entry : m_Registry)
        names.push_back(entry.first);
}

void CCommunicationManager::ForgetModule(CModule* module) {
    auto it = m_Registry.find(module->m_sName);
    if (it != m_Registry.end() && it->second == module) {
        module->m_pCommMngr = nullptr;
        m_Registry.erase(it);
    }
}

CModule* CCommunicationManager::FindModule(const std::string& name) const {
    auto it = m_Registry.find(name);
    return it == m_Registry.end() ? nullptr : it->second;
}

void CCommunicationManager::LoadDllModule(const char* library) {
    const std::string name = library ? library : "";
    try {
        std::string error;
        CObject* object = LoadExternalObject(library, &error);
        if (!object)
            throw std::runtime_error(error);
        auto* module = dynamic_cast<CModule*>(object);
        if (!module)
            throw std::runtime_error("The main object of " + name + " is not a module");
        RegisterModule(module);
    } catch (const std::exception& e) {
        m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__, "Module library " + name + " skipped: " + e.what());
    } catch (...) {
        m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                     "Module library " + name + " skipped: unknown exception");
    }
}

void CCommunicationManager::LoadDllMultiModule(const char* library) {
    const std::string name = library ? library : "";
    CDllMultiModule* modules = nullptr;
    try {
        std::string error;
        CObject* object = LoadExternalObject(library, &error);
        if (!object)
            throw std::runtime_error(error);
        modules = dynamic_cast<CDllMultiModule*>(object);
        if (!modules)
            throw std::runtime_error("The main object of " + name + " is not an array of modules");
    } catch (const std::exception& e) {
        m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__, "Module library " + name + " skipped: " + e.what());
        return;
    } catch (...) {
        m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                     "Module library " + name + " skipped: unknown exception");
        return;
    }
    for (int i = 0; i < modules->GetSize(); ++i) {
        try {
            RegisterModule(modules->GetAt(i));
        } catch (const std::exception& e) {
            m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                         "Module of " + name + " not registered: " + e.what());
        } catch (...) {
            m_Logger.Log(Velt::Logging::WARNING, __FILE__, __LINE__, "Module of " + name + " not registered");
        }
    }
}

void CCommunicationManager::SendNullData(std::string sender, MESSAGE_PRIORITY priority, unsigned int uiDataId,
                                         std::string receiver) {
    boost::any payload;
    Communicate(std::move(sender), MM_SEND_DATA, priority, uiDataId, payload, std::move(receiver));
}

void CCommunicationManager::AskToSendData(std::string sender, MESSAGE_PRIORITY priority, unsigned int uiDataId,
                                          std::string receiver) {
    boost::any payload;
    Communicate(std::move(sender), MM_ASK_TO_SEND_DATA, priority, uiDataId, payload, std::move(receiver));
}

void CCommunicationManager::SetMessagePoster(MessagePoster poster) {
    m_Poster = std::move(poster);
}

void CCommunicationManager::Communicate(std::string sender, MODULES_MESSAGE kind, MESSAGE_PRIORITY priority,
                                        unsigned int uiDataId, boost::any& data, std::string receiver) {
    if (std::this_thread::get_id() != m_OwnerThread) {
        CommunicateFromWorker(std::move(sender), kind, priority, uiDataId, data, std::move(receiver));
        return;
    }
    CModule* senderModule = FindModule(sender);
    if (!senderModule || !senderModule->m_bOutBoundCommunication)
        return;

    CMessage message(kind, sender, receiver);
    switch (kind) {
    case MM_SEND_DATA:
        message.m_uiDataId = uiDataId;
        message.m_Data = data;
        break;
    case MM_ASK_DATA:
        message.m_uiDataId = uiDataId;
        message.m_Data = data;
        if (receiver == ALL_MODULES)
            throw std::runtime_error("ALL_MODULES is not allowed as receiver of MM_ASK_DATA message");
        if (!FindModule(receiver))
            throw std::runtime_error("Receiver not found");
        if (priority == MP_POSTPONED)
            throw std::runtime_error("MP_POSTPONED priority is not allowed with MM_ASK_DATA message");
        break;
    case MM_ASK_TO_SEND_DATA:
        message.m_uiDataId = uiDataId;
        break;
    default:
        throw std::runtime_error("MM_NOMESSAGE is not allowed to be sent!");
    }

    switch (priority) {
    case MP_IMMEDIATE:
        m_Messages.push_back(std::move(message));
        if (m_iDepth == 0)
            HandleMessages();
        else
            HandleLastMessage();
        break;
    case MP_POSTPONED:
        m_Messages.insert(m_Messages.begin(), std::move(message));
        if (m_iDepth == 0)
            HandleMessages();
        break;
    default:
        break;
    }
}

void CCommunicationManager::CommunicateFromWorker(std::string sender, MODULES_MESSAGE kind, MESSAGE_PRIORITY priority,
                                                  unsigned int uiDataId, boost::any& data, std::string receiver) {
    if (!m_Poster)
        throw std::runtime_error("A module message was sent from a worker thread while no user-interface thread "
                                 "handles messages");
    // The worker waits until the user-interface thread has handled the message: the payload may point at the
    // worker's own objects, and an answer is written through it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> handled = done->get_future();
    m_Poster([this, done, sender = std::move(sender), kind, priority, uiDataId, &data,
              receiver = std::move(receiver)]() mutable {
        try {
            Communicate(std::move(sender), kind, priority, uiDataId, data, std::move(receiver));
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    handled.get();
}

void CCommunicationManager::HandleMessages() {
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_iDepth);
    while (!m_Messages.empty())
        HandleLastMessage();
}

void CCommunicationManager::HandleLastMessage() {
    if (m_Messages.empty())
        return;
    const CMessage message = std::move(m_Messages.back());
    m_Messages.pop_back();

    std::vector<std::pair<std::string, CModule*>> receivers;
    if (message.m_sReceiver == ALL_MODULES) {
        receivers.assign(m_Registry.begin(), m_Registry.end());
    } else if (CModule* module = FindModule(message.m_sReceiver)) {
        receivers.emplace_back(message.m_sReceiver, module);
    }

    // Every receiver of a broadcast is served even when one of them fails, so that an announcement of changed data
    // never reaches only part of the program; the first failure then goes back to the sender.
    std::exception_ptr firstFailure;
    for (const auto& [name, module] : receivers) {
        if (name == message.m_sSender)
            continue;
        // A handler may have unregistered or deleted a module of the snapshot.
        if (FindModule(name) != module)
            continue;
        try {
            Deliver(message, name, module);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

void CCommunicationManager::Deliver(const CMessage& message, const std::string& receiverName, CModule* receiver) {
    const CMutedWhileHandling muted(receiver);
    boost::any payload = message.m_Data;
    switch (message.m_Kind) {
    case MM_SEND_DATA:
        receiver->ReceiveData(message.m_sSender.c_str(), message.m_uiDataId, payload);
        break;
    case MM_ASK_DATA:
        receiver->ProvideData(message.m_sSender.c_str(), message.m_uiDataId, payload);
        break;
    case MM_ASK_TO_SEND_DATA: {
        boost::any answer;
        receiver->ProvideData(message.m_sSender.c_str(), message.m_uiDataId, answer);
        CModule* asker = FindModule(message.m_sSender);
        if (!answer.empty() && asker) {
            const CMutedWhileHandling askerMuted(asker);
            asker->ReceiveData(receiverName.c_str(), message.m_uiDataId, answer);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace Velt::Framework

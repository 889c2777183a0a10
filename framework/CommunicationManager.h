#pragma once
// The hub through which modules meet: the registry of modules by name, the stack of messages between them, the
// loading of module libraries, the framework's logger and the objects the program shares with modules by name.
//
// Messages are handled on the user-interface thread, the thread that created the manager. A message sent from any
// other thread is posted to that thread through the installed poster and the sender waits until it was handled, so
// pointers in the payload and answers written through them stay valid exactly as for a sender on that thread.

#include "framework/Message.h"
#include "framework/Module.h"
#include "framework/SharedObjects.h"
#include "logging/Logger.h"
#include "vcore/PropertyMap.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace Velt::Framework {

class CCommunicationManager : public Velt::Core::CPropertyMap {
public:
    // Runs a call on the user-interface thread, later, from its event loop.
    using MessagePoster = std::function<void(std::function<void()>)>;

    explicit CCommunicationManager(std::string loggerName = "Framework Logger");
    // Unregisters every module still registered (OnUnregister runs); modules are not deleted.
    ~CCommunicationManager() override;
    CCommunicationManager(const CCommunicationManager&) = delete;
    CCommunicationManager& operator=(const CCommunicationManager&) = delete;

    void RegisterModule(CModule* module);
    void UnRegisterModule(const char* name, bool callOnUnregister = true);
    void UnRegisterModule(CModule* module, bool callOnUnregister = true);
    bool IsModuleRegistered(const char* name) const;
    void GetRegisteredModules(std::vector<std::string>& names) const;

    // Create the main object of a module library (a module, or an array of modules) and register it. A library that
    // is missing or fails is skipped with a log record; these never fail towards the caller.
    void LoadDllModule(const char* library);
    void LoadDllMultiModule(const char* library);

    void SendNullData(std::string sender, MESSAGE_PRIORITY priority, unsigned int uiDataId, std::string receiver);
    void AskToSendData(std::string sender, MESSAGE_PRIORITY priority, unsigned int uiDataId, std::string receiver);
    template <class T>
    void SendData(std::string sender, MESSAGE_PRIORITY priority, unsigned int uiDataId, const T& data,
                  std::string receiver) {
        boost::any payload(data);
        Communicate(std::move(sender), MM_SEND_DATA, priority, uiDataId, payload, std::move(receiver));
    }
    template <class T> void AskData(std::string sender, unsigned int uiDataId, T* out, std::string receiver) {
        boost::any payload(out);
        Communicate(std::move(sender), MM_ASK_DATA, MP_IMMEDIATE, uiDataId, payload, std::move(receiver));
    }

    // The shared objects (framework/SharedObjects.h), each read and written with the type its key names.
    // Publishing replaces (and destroys) an earlier value of the name.
    template <class T> void PublishSharedObject(const CSharedKey<T>& key, const std::type_identity_t<T>& value) {
        SetProperty(key.Name(), value);
    }
    // Copies the published value into out; "Property <name> is not available" when the name was never published,
    // "Cannot cast property <name> to requested type: <reason>" when it holds another type (out then keeps its
    // value).
    template <class T> void GetSharedObject(const CSharedKey<T>& key, T& out) const { CopyProperty(key.Name(), out); }
    // The published value; nothing when the name is not published or holds another type.
    template <class T> std::optional<T> FindSharedObject(const CSharedKey<T>& key) const {
        T value{};
        if (!TryCopyProperty(key.Name(), value))
            return std::nullopt;
        return value;
    }

    Velt::Logging::CLogger* GetLogger() { return &m_Logger; }

    // Number of message loops running (0 outside any handling).
    int GetDepth() const { return m_iDepth; }

    // Installed by the user interface so that worker threads can send; without a poster a send from another thread
    // than the manager's is refused with an error.
    void SetMessagePoster(MessagePoster poster);
    // Makes the calling thread the one on which messages are handled.
    void SetOwnerThread() { m_OwnerThread = std::this_thread::get_id(); }

    void Communicate(std::string sender, MODULES_MESSAGE kind, MESSAGE_PRIORITY priority, unsigned int uiDataId,
                     boost::any& data, std::string receiver);

private:
    friend class CModule;
    class CMutedWhileHandling;

    void CommunicateFromWorker(std::string sender, MODULES_MESSAGE kind, MESSAGE_PRIORITY priority,
                               unsigned int uiDataId, boost::any& data, std::string receiver);
    void HandleMessages();
    void HandleLastMessage();
    void Deliver(const CMessage& message, const std::string& receiverName, CModule* receiver);
    CModule* FindModule(const std::string& name) const;
    void ForgetModule(CModule* module);

    int m_iDepth = 0;
    std::map<std::string, CModule*> m_Registry;
    std::vector<CMessage> m_Messages;
    Velt::Logging::CLogger m_Logger;
    std::thread::id m_OwnerThread;
    MessagePoster m_Poster;
};

template <class T>
void CModule::SendData(unsigned int uiDataId, const T& data, std::string receiver, MESSAGE_PRIORITY priority) {
    if (m_pCommMngr)
        m_pCommMngr->SendData(m_sName, priority, uiDataId, data, std::move(receiver));
}

template <class T> void CModule::AskData(unsigned int uiDataId, T* out, std::string receiver) {
    if (m_pCommMngr)
        m_pCommMngr->AskData(m_sName, uiDataId, out, std::move(receiver));
}

template <class T>
void CModule::SendDataNow(unsigned int uiDataId, const T& data, std::string receiver, MESSAGE_PRIORITY priority) {
    const COutBoundOn on(*this);
    SendData(uiDataId, data, std::move(receiver), priority);
}

template <class T> T CModule::AskRegisteredModule(unsigned int uiDataId, const char* receiver) {
    T answer{};
    if (!m_pCommMngr || !m_pCommMngr->IsModuleRegistered(receiver))
        return answer;
    const COutBoundOn on(*this);
    AskData(uiDataId, &answer, receiver);
    return answer;
}

template <class T> void CModule::GetSharedObject(const char* name, T& out) {
    if (m_pCommMngr)
        m_pCommMngr->CopyProperty(name, out);
}

template <class T> void CModule::GetSharedObject(const CSharedKey<T>& key, T& out) {
    if (m_pCommMngr)
        m_pCommMngr->GetSharedObject(key, out);
}

} // namespace Velt::Framework

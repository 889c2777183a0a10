#pragma once
// A module: a named unit of the program that exchanges data with other modules only through the communication
// manager it is registered with.

#include "framework/Message.h"

#include <boost/any.hpp>

#include <stdexcept>
#include <string>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::Framework {

class CCommunicationManager;
template <class T> class CSharedKey;

// Names of 100 characters or more are cut to this length.
inline constexpr std::size_t kMaxModuleNameLength = 99;

class CModule {
public:
    CModule(const char* name, std::string buildConf = {});
    CModule(const CModule& other);
    CModule& operator=(const CModule& other);
    // A module destroyed while registered leaves the registry without its OnUnregister being called.
    virtual ~CModule();

    virtual void OnRegister() = 0;
    virtual void OnUnregister() = 0;
    virtual void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) = 0;
    virtual void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) = 0;

    const char* Name() const { return m_sName.c_str(); }
    const char* BuildConf() const { return m_sBuildConf.c_str(); }

protected:
    CCommunicationManager* CommMngr() const { return m_pCommMngr; }
    // The manager's logger; null while the module is not registered.
    Velt::Logging::CLogger* GetLogger() const;
    // Logs as a warning, with its reason, an error the module goes on past: "<what>: <reason>". Nothing while the
    // module is not registered.
    void LogError(const char* file, int line, const std::string& what, const std::exception& error) const;

    void EnableOutBoundCommunication() { m_bOutBoundCommunication = true; }
    void DisableOutBoundCommunication() { m_bOutBoundCommunication = false; }
    bool OutBoundCommunication() const { return m_bOutBoundCommunication; }
    // Turns the outbound communication on for its lifetime and puts back the state it found, also when what runs
    // meanwhile throws (a page that keeps its sends off while it handles other modules' messages still answers a
    // user's action).
    class COutBoundOn {
    public:
        explicit COutBoundOn(CModule& module) : m_Module(module), m_bWasOn(module.m_bOutBoundCommunication) {
            module.m_bOutBoundCommunication = true;
        }
        ~COutBoundOn() { m_Module.m_bOutBoundCommunication = m_bWasOn; }
        COutBoundOn(const COutBoundOn&) = delete;
        COutBoundOn& operator=(const COutBoundOn&) = delete;

    private:
        CModule& m_Module;
        bool m_bWasOn;
    };

    // Each of these does nothing while the module has no manager.
    void SendNullData(unsigned int uiDataId, std::string receiver = ALL_MODULES,
                      MESSAGE_PRIORITY priority = MP_IMMEDIATE);
    void AskToSendData(unsigned int uiDataId, std::string receiver, MESSAGE_PRIORITY priority = MP_IMMEDIATE);
    template <class T>
    void SendData(unsigned int uiDataId, const T& data, std::string receiver = ALL_MODULES,
                  MESSAGE_PRIORITY priority = MP_IMMEDIATE);
    // The provider writes the answer through out before the call returns.
    template <class T> void AskData(unsigned int uiDataId, T* out, std::string receiver);
    // A copy of what the named module answers, asked with the outbound communication on for the question only; a
    // default-made value when that module is not registered. An error of the answering module passes to the caller
    // (a recording whose status cannot be read must not be taken for an unconfirmed one).
    template <class T> T AskRegisteredModule(unsigned int uiDataId, const char* receiver);
    // Whether ST analysis is available, as the optional ST module answers: false when that module is absent or its
    // answer fails. The family review and the family analyzer take it: without it they make no ST measures, and the
    // review drops an edited family's ST measures.
    bool AskSTAnalysisFlag();
    // Send with the outbound communication on for this message only, whatever its state.
    void SendNullDataNow(unsigned int uiDataId, std::string receiver = ALL_MODULES,
                         MESSAGE_PRIORITY priority = MP_IMMEDIATE);
    template <class T>
    void SendDataNow(unsigned int uiDataId, const T& data, std::string receiver = ALL_MODULES,
                     MESSAGE_PRIORITY priority = MP_IMMEDIATE);
    // Copies the object the program published under name into out.
    template <class T> void GetSharedObject(const char* name, T& out);
    template <class T> void GetSharedObject(const CSharedKey<T>& key, T& out);

private:
    friend class CCommunicationManager;

    std::string m_sName;
    std::string m_sBuildConf;
    CCommunicationManager* m_pCommMngr = nullptr;
    bool m_bOutBoundCommunication = true;
};

// out = the value held by data; another type throws "Cannot cast data to requested type: <reason>".
template <class T> void CastData(const boost::any& data, T& out) {
    try {
        out = boost::any_cast<T>(data);
    } catch (const boost::bad_any_cast& e) {
        throw std::runtime_error(std::string("Cannot cast data to requested type: ") + e.what());
    }
}

} // namespace Velt::Framework

// The send templates need the manager's definition.
#include "framework/CommunicationManager.h"

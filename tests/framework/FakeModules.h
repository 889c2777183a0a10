/*
 * Test doubles for module messaging: a log handler that copies the text of accepted records, and a
 * module that turns each callback into one journal line before running an optional script. Both
 * hold plain pointers to vectors owned by the test, so those vectors must outlive them.
 */
#pragma once
// Modules for the framework tests: each records what it receives in a shared journal and can run a scripted
// action from inside its handlers.

#include "framework/CommandModule.h"
#include "framework/CommunicationManager.h"
#include "logging/LogHandler.h"

#include <functional>
#include <string>
#include <vector>

namespace Velt::Framework::Testing {

// Keeps the text of every record it receives.
class CCollectingHandler : public Velt::Logging::CLogHandler {
public:
    explicit CCollectingHandler(std::vector<std::string>* texts) : CLogHandler(Velt::Logging::ALL), m_pTexts(texts) {}
    void Publish(Velt::Logging::CLogRecord& record) override {
        if (Accept(record))
            m_pTexts->push_back(record.GetMessage());
    }

private:
    std::vector<std::string>* m_pTexts;
};

class CRecordingModule : public CModule {
public:
    using Action = std::function<void(CRecordingModule& self, const char* sender, unsigned id, boost::any& data)>;

    // A null journal is allowed: Note then writes nothing, and the module serves only as a named
    // sender or as a carrier for its scripts.
    CRecordingModule(const char* name, std::vector<std::string>* journal) : CModule(name), m_pJournal(journal) {}

    void OnRegister() override { Note("register"); }
    void OnUnregister() override { Note("unregister"); }
    // The line is written before the script runs, so whatever the script sets off is journalled
    // after the message that caused it.
    void ReceiveData(const char* sender, unsigned id, boost::any& data) override {
        Note("recv " + std::to_string(id) + " from " + sender);
        if (m_OnReceive)
            m_OnReceive(*this, sender, id, data);
    }
    void ProvideData(const char* requester, unsigned id, boost::any& data) override {
        Note("provide " + std::to_string(id) + " to " + requester);
        if (m_OnProvide)
            m_OnProvide(*this, requester, id, data);
    }

    // The protected operations, open to the tests.
    using CModule::AskData;
    using CModule::AskToSendData;
    using CModule::CommMngr;
    using CModule::DisableOutBoundCommunication;
    using CModule::EnableOutBoundCommunication;
    using CModule::GetLogger;
    using CModule::GetSharedObject;
    using CModule::OutBoundCommunication;
    using CModule::SendData;
    using CModule::SendNullData;

    Action m_OnReceive;
    Action m_OnProvide;

private:
    // Puts the module's name in front so that several modules can share one journal, as in
    // "Listener: recv 200 from Tester".
    void Note(const std::string& what) {
        if (m_pJournal)
            m_pJournal->push_back(std::string(Name()) + ": " + what);
    }
    std::vector<std::string>* m_pJournal;
};

} // namespace Velt::Framework::Testing

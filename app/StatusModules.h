#pragma once
// The module that holds the open recording's review status, and the command that confirms a recording or takes the
// confirmation back.

#include "framework/CommandModule.h"
#include "model/editing/HolterStatus.h"

namespace Velt {
class CHolter;
}

namespace Quorvel {

class CHolterStatusModule : public Velt::Framework::CModule {
public:
    CHolterStatusModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    const Velt::Editing::CHolterStatus& Status() const { return m_Status; }

private:
    void RecordChange(const std::string& sender, const boost::any& data);

    Velt::Editing::CHolterStatus m_Status;
};

class CConfirmStatusModule : public Velt::Framework::CCommandModule {
public:
    CConfirmStatusModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

private:
    Velt::CHolter* m_pRecording = nullptr;
};

} // namespace Quorvel

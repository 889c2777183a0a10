#include "app/StatusModules.h"

#include "app/ProductInfo.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"

#include <boost/program_options/variables_map.hpp>

namespace Quorvel {

using Velt::Framework::CastData;

CHolterStatusModule::CHolterStatusModule() : CModule(kStatusModuleName) {}

void CHolterStatusModule::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        m_Status.Reset();
        break;
    case kDataEdited: {
        std::string version;
        if (CommMngr() && CommMngr()->HasProperty("QuorvelNameVersion"))
            CommMngr()->CopyProperty("QuorvelNameVersion", version);
        m_Status.RecordChange(sender ? sender : "", version);
        break;
    }
    case kDataStatus: {
        CHolterStatus* status = nullptr;
        CastData(data, status);
        if (!status)
            break;
        m_Status = *status;
        // The main frame shows the status; it receives a copy of its own.
        CHolterStatus copy = m_Status;
        EnableOutBoundCommunication();
        SendData(kDataStatus, &copy, kMainFrameModuleName);
        DisableOutBoundCommunication();
        break;
    }
    case kDataCommandLine: {
        boost::program_options::variables_map* map = nullptr;
        CastData(data, map);
        if (map && map->count("unconfirm") && m_Status.IsConfirmed())
            m_Status.SetState(CHolterStatus::UNCONFIRMED);
        break;
    }
    default:
        break;
    }
}

void CHolterStatusModule::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != kDataStatus)
        return;
    CHolterStatus* out = nullptr;
    CastData(data, out);
    if (out)
        *out = m_Status;
}

CConfirmStatusModule::CConfirmStatusModule() : CCommandModule("ConfirmStatus") {
    m_sMenuName = "File";
    m_iMenuPosition = 0;
    m_sMenuItemName = "Confirm Record";
    m_iMenuItemPosition = -2;
    m_bMenuItemSeparatorBefore = true;
}

void CConfirmStatusModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        CastData(data, m_pRecording);
}

void CConfirmStatusModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    if (!m_pRecording) {
        pCmdUI->Enable(false);
        return;
    }
    CHolterStatus status;
    AskData(kDataStatus, &status, kStatusModuleName);
    pCmdUI->SetText(status.IsConfirmed() ? "Uncomfirm Record" : "Confirm Record");
    pCmdUI->Enable(true);
}

void CConfirmStatusModule::Execute() {
    using namespace Velt::Platform;
    if (!m_pRecording)
        return;
    CHolterStatus status;
    AskData(kDataStatus, &status, kStatusModuleName);
    std::string text;
    if (status.IsConfirmed()) {
        status.SetState(CHolterStatus::UNCONFIRMED);
        text = "The recording has been UN-confirmed.";
    } else if (status.IsModified()) {
        MessageBox("Some editing has been performed since the last saving.\r\nSave current session or Undo the "
                   "modifications before confirming the Record.",
                   {}, MB_OK | MB_ICONERROR);
        return;
    } else {
        status.SetState(CHolterStatus::CONFIRMED);
        text = "The recording has been confirmed.\r\nModifications are no longer allowed";
    }
    MessageBox(text, {}, MB_OK | MB_ICONINFORMATION);
    SendData(kDataStatus, &status, kStatusModuleName);
    SendData(kDataShortcutFeature, std::string("SaveSession"), kAppModuleName);
    SendNullData(kDataOptionsChanged);
}

} // namespace Quorvel

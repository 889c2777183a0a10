#include "modules/displaymodifiers/DisplayModifiers.h"

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "logging/Logger.h"
#include "model/Holter.h"
#include "modules/displaymodifiers/ChunkModifiers.h"
#include "modules/displaymodifiers/DlgLeadInversion.h"
#include "platform/os/UserPrompt.h"

namespace Velt::DisplayModifiers {

using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

CDisplayModifierModule::CDisplayModifierModule(const char* name, const char* item, int itemPosition,
                                               const char* separatorTitle, bool active)
    : CCommandModule(name), m_bActive(active) {
    m_sMenuName = "Display";
    m_iMenuPosition = 2;
    m_sMenuItemName = item;
    m_iMenuItemPosition = itemPosition;
    m_bMenuItemSeparatorBefore = separatorTitle != nullptr;
    if (separatorTitle)
        m_sMenuItemSeparatorString = separatorTitle;
}

void CDisplayModifierModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        OnRecordingClosed();
        break;
    case kDataRecording: {
        CHolter* recording = nullptr;
        Velt::Framework::CastData(data, recording);
        m_pRecording = recording;
        OnRecordingOpened();
        break;
    }
    case kDataModifierState: {
        bool on = false;
        Velt::Framework::CastData(data, on);
        if (on)
            Activate();
        else
            Deactivate();
        break;
    }
    default:
        break;
    }
}

void CDisplayModifierModule::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != kDataModifierState)
        return;
    bool* state = nullptr;
    Velt::Framework::CastData(data, state);
    if (state)
        *state = m_bActive;
}

void CDisplayModifierModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    // Switched on or off also before a recording is open; it connects when one arrives.
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_bActive ? 1 : 0);
}

void CDisplayModifierModule::OnRecordingClosed() {
    m_pRecording = nullptr;
    // The state stays: a modifier that was on is on again for the next recording.
    m_Connection.disconnect();
}

void CDisplayModifierModule::OnRecordingOpened() {
    if (m_bActive)
        Activate();
}

void CDisplayModifierModule::Connect() {
    if (!m_pRecording || m_Connection.connected())
        return;
    m_Connection = m_pRecording->m_Modifiers.connect([this](CHolterECG* chunk) {
        if (chunk)
            Modify(*chunk);
    });
}

void CDisplayModifierModule::Activate() {
    m_bActive = true;
    Connect();
    AnnounceChange();
}

void CDisplayModifierModule::Deactivate() {
    m_bActive = false;
    m_Connection.disconnect();
    AnnounceChange();
}

void CDisplayModifierModule::Execute() {
    Velt::Platform::CWaitCursorScope wait;
    if (m_bActive)
        Deactivate();
    else
        Activate();
}

void CDisplayModifierModule::AnnounceChange() {
    // Also while the module handles a message, when the framework holds its sending back.
    SendNullDataNow(kDataModifiersChanged);
}

CVerticalShiftModule::CVerticalShiftModule()
    : CDisplayModifierModule(Names::kVerticalShiftModuleName, "Correct Vertical Shift (CVS)", 2, nullptr, true) {}

void CVerticalShiftModule::Modify(CHolterECG& chunk) {
    if (auto* logger = GetLogger())
        logger->Log(Velt::Logging::FINER, __FILE__, __LINE__, "DoVerticalShift");
    CorrectVerticalShift(chunk);
}

CLPFilterModule::CLPFilterModule()
    : CDisplayModifierModule(Names::kLowPassModuleName, "Low Pass Filter (LPF)", 1, nullptr, false) {}

void CLPFilterModule::Modify(CHolterECG& chunk) {
    ApplyLowPassFilter(chunk);
}

CLeadInversionModule::CLeadInversionModule()
    : CDisplayModifierModule(Names::kLeadInversionModuleName, "Invert Leads (INL)", 0, "ECG Modifiers", false),
      m_pLeads(&m_OwnLeads) {}

void CLeadInversionModule::OnRegister() {
    // The program shares the lead list with the pages; without it the module keeps a list of its own.
    std::vector<LEAD_INVERSION_NODE>* shared = nullptr;
    try {
        GetSharedObject(Shared::kLeadsIndexInversion, shared);
    } catch (const std::exception&) {
        shared = nullptr;
    }
    m_pLeads = shared ? shared : &m_OwnLeads;
    m_pLeads->clear();
}

void CLeadInversionModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pRecording != nullptr);
    pCmdUI->SetCheck(m_bActive ? 1 : 0);
}

void CLeadInversionModule::Execute() {
    if (!m_pRecording)
        return;
    CDlgLeadInversion dialog(*m_pLeads);
    if (dialog.DoModal() != Velt::Platform::IDOK)
        return;
    bool any = false;
    for (const auto& node : *m_pLeads)
        any = any || node.bInverted;
    if (any)
        Activate();
    else
        Deactivate();
}

void CLeadInversionModule::TakeMarks() {
    std::vector<int> channels;
    for (const auto& node : *m_pLeads)
        if (node.bInverted)
            channels.push_back(node.iChannelIndex);
    std::lock_guard lock(m_Mutex);
    m_InvertedChannels = std::move(channels);
}

void CLeadInversionModule::Activate() {
    TakeMarks();
    // Announced also when it was on already, so that a changed choice of leads is drawn.
    CDisplayModifierModule::Activate();
}

void CLeadInversionModule::Modify(CHolterECG& chunk) {
    std::vector<int> channels;
    {
        std::lock_guard lock(m_Mutex);
        channels = m_InvertedChannels;
    }
    InvertLeads(chunk, channels);
}

void CLeadInversionModule::OnRecordingClosed() {
    CDisplayModifierModule::OnRecordingClosed();
    m_pLeads->clear();
    if (m_bActive)
        Deactivate();
}

void CLeadInversionModule::OnRecordingOpened() {
    if (!m_pRecording)
        return;
    // One node per channel of the recording, none inverted; the state is not changed here.
    m_pLeads->clear();
    CHolterECGPtr head = m_pRecording->GetECG(0u, 100u, false);
    if (!head)
        return;
    for (std::size_t i = 0; i < head->size(); ++i)
        if (const auto& channel = (*head)[i])
            m_pLeads->push_back({int(i), channel->GetLeadID(), false});
}

CDisplayModifiers::CDisplayModifiers() {
    Add(&m_LeadInversion);
    Add(&m_LowPass);
    Add(&m_VerticalShift);
}

CDisplayModifiers::~CDisplayModifiers() {
    RemoveAll();
}

} // namespace Velt::DisplayModifiers

#include "modules/recordingeditor/RecordingEditor.h"

#include "modules/recordingeditor/LeadOperations.h"

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "vcore/Serializer.h"

#include <boost/program_options.hpp>

#include <iostream>

namespace po = boost::program_options;

namespace Velt::RecordingEditor {

using namespace Velt::Framework::DataIds;
using namespace LeadSpecification;
namespace Shared = Velt::Framework::SharedObjects;

CCommandTemplate::CCommandTemplate(const char* moduleName, const SSwitch& item)
    : CCommandModule(moduleName), m_sSwitchName(item.name) {
    m_sMenuName = kMenuName;
    m_iMenuPosition = -2;
    m_sMenuItemName = item.description;
    m_iMenuItemPosition = -1;
    m_bMenuItemSeparatorBefore = false;
}

CCommandTemplate::~CCommandTemplate() {
    // The recording must never call the operation of a command that is gone.
    m_Connection.disconnect();
}

void CCommandTemplate::OnRegister() {
    std::string folder;
    GetSharedObject(Shared::kConfigurationPath, folder);
    m_sStateFilePath = folder + Name() + ".txt";
    try {
        Velt::Core::CDeserializer<1> file(m_sStateFilePath);
        file.Deserialize(*this, "CCommandTemplate");
    } catch (...) {
        // A missing or damaged state file leaves the command as it was made: off.
    }
}

void CCommandTemplate::OnUnregister() {
    m_Connection.disconnect();
    m_pRecording = nullptr;
    if (m_sStateFilePath.empty())
        return;
    try {
        Velt::Core::CSerializer<1> file(m_sStateFilePath);
        file.Serialize(*this, "CCommandTemplate");
        file.Close();
    } catch (...) {
        // Not saved: the next run starts with the state saved before.
    }
}

void CCommandTemplate::Connect() {
    if (!m_pRecording || m_Connection.connected())
        return;
    m_Connection = m_pRecording->m_Modifiers.connect([this](CHolterECG* chunk) {
        if (m_Active)
            ModifyECG(chunk);
    });
}

void CCommandTemplate::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        m_pRecording = nullptr;
        m_Connection.disconnect();
        break;
    case kDataRecording:
        m_Connection.disconnect();
        Velt::Framework::CastData(data, m_pRecording);
        if (m_Active)
            Connect();
        break;
    case kDataCommandLine: {
        po::variables_map* values = nullptr;
        Velt::Framework::CastData(data, values);
        if (!values || !values->count(m_sSwitchName))
            break;
        m_Active = true;
        Connect();
        std::cout << m_sMenuItemName << " activated" << std::endl;
        break;
    }
    default:
        break;
    }
}

void CCommandTemplate::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataCommandLine) {
        po::options_description* description = nullptr;
        Velt::Framework::CastData(data, description);
        // The first command asked hands out the switches of all five, once per option list.
        if (!description || description->find_nothrow(kSwitches[0].name, false))
            return;
        po::options_description group(std::string(kMenuName) + " options", 80);
        for (const SSwitch& item : kSwitches)
            group.add_options()(item.name, item.description);
        description->add(group);
    } else if (uiDataId == kDataModifierState) {
        bool* state = nullptr;
        Velt::Framework::CastData(data, state);
        if (state)
            *state = m_Active;
    }
}

void CCommandTemplate::Execute() {
    Velt::Platform::CWaitCursorScope wait;
    if (m_Active) {
        m_Active = false;
        m_Connection.disconnect();
    } else {
        m_Active = true;
        Connect();
    }
    SendNullData(kDataModifiersChanged);
}

void CCommandTemplate::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_Active ? 1 : 0);
}

// The per-chunk operations show no wait cursor: they run on whichever thread reads, often not the window's.

CRemove4Leads::CRemove4Leads() : CCommandTemplate("03A_Remove4Leads", kSwitches[1]) {}

void CRemove4Leads::ModifyECG(CHolterECG* chunk) {
    if (chunk)
        RemoveLeads(*chunk, {LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF});
}

CRemove3Leads::CRemove3Leads() : CCommandTemplate("03B_Remove3Leads", kSwitches[0]) {}

void CRemove3Leads::ModifyECG(CHolterECG* chunk) {
    if (chunk)
        RemoveLeads(*chunk, {LEAD_AVR, LEAD_AVL, LEAD_AVF});
}

CReconstructLeads::CReconstructLeads() : CCommandTemplate("03D_ReconstructLeads", kSwitches[2]) {}

void CReconstructLeads::ModifyECG(CHolterECG* chunk) {
    if (!chunk || !IsActive())
        return;
    try {
        for (LeadCode target : {LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF})
            ReconstructLimbLead(*chunk, target, false);
    } catch (...) {
        // The first lead that cannot be built ends the others; the chunk goes on as it is.
    }
}

CReconstructCxLeads::CReconstructCxLeads() : CCommandTemplate("03E_ReconstructLeads", kSwitches[4]) {}

void CReconstructCxLeads::ModifyECG(CHolterECG* chunk) {
    if (!chunk || !IsActive())
        return;
    try {
        for (LeadCode target : {LEAD_CL, LEAD_CR, LEAD_CF})
            ReconstructCxLead(*chunk, target, false);
    } catch (...) {
        // As for the limb leads.
    }
}

CFlatRemover::CFlatRemover() : CCommandTemplate("03F_FlatRemover", kSwitches[3]) {}

void CFlatRemover::ModifyECG(CHolterECG* chunk) {
    if (!chunk)
        return;
    for (const CDataChannelPtr& channel : *chunk)
        if (channel)
            RemoveFlatSegments(*channel);
}

CArrayModules::CArrayModules() {
    Add(&m_Remove3);
    Add(&m_Remove4);
    Add(&m_Limb);
    Add(&m_Flat);
    Add(&m_Chest);
}

CArrayModules::~CArrayModules() {
    RemoveAll();
}

} // namespace Velt::RecordingEditor

VELT_EXPORT_MODULE_CLASS(Velt::RecordingEditor::CArrayModules)

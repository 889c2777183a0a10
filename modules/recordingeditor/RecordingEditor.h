#pragma once
// The RecordingEditor module library: five switches of the menu "Lead Modifier" that change every chunk of signal the
// open recording hands out with modifiers applied: take out III, aVR, aVL, aVF (or aVR, aVL, aVF), add the missing
// limb leads, add the missing CL, CR, CF leads, and hide lead-fail stretches. The recording itself never changes.
// Each switch keeps its state in "<configuration folder><module name>.txt" across runs and has a command-line switch.

#include "framework/CommandModule.h"

#include <boost/serialization/nvp.hpp>
#include <boost/signals2/connection.hpp>

#include <atomic>
#include <string>

namespace Velt {
class CHolter;
class CHolterECG;
} // namespace Velt

namespace Velt::RecordingEditor {

// The command-line switches of the five commands with their descriptions, in the order the option list shows them.
struct SSwitch {
    const char* name;
    const char* description;
};
inline constexpr SSwitch kSwitches[] = {{"remove3Leads", "Remove leads aVR, aVL, aVF"},
                                        {"remove4Leads", "Remove leads III, aVR, aVL, aVF"},
                                        {"reconstructLimbLeads", "Reconstruct limb leads"},
                                        {"hideLeadFail", "Hide Lead Fail segments"},
                                        {"reconstructCxLeads", "Reconstruct CL, CR, CF leads"}};
inline constexpr const char* kMenuName = "Lead Modifier";

class CCommandTemplate : public Velt::Framework::CCommandModule {
public:
    ~CCommandTemplate() override;

    // Reads the state file; a missing or damaged file leaves the command off.
    void OnRegister() override;
    // Writes the state file and lets go of the recording.
    void OnUnregister() override;
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    // Switches the command over and tells the pages to fetch their signal again.
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    // Changes one chunk; runs on whichever thread fetches it. A null chunk is left alone.
    virtual void ModifyECG(CHolterECG* chunk) = 0;

    bool IsActive() const { return m_Active; }
    bool IsConnected() const { return m_Connection.connected(); }
    const std::string& GetStateFilePath() const { return m_sStateFilePath; }
    const std::string& GetSwitchName() const { return m_sSwitchName; }

protected:
    CCommandTemplate(const char* moduleName, const SSwitch& item);

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned) {
        bool active = m_Active;
        archive& boost::serialization::make_nvp("m_Active", active);
        m_Active = active;
    }

    // Connects the operation behind the modifiers already connected, once: a second connection would apply it twice.
    void Connect();

    std::string m_sStateFilePath;
    std::string m_sSwitchName;
    CHolter* m_pRecording = nullptr;
    std::atomic<bool> m_Active{false};
    boost::signals2::connection m_Connection;
};

class CRemove4Leads : public CCommandTemplate {
public:
    CRemove4Leads();
    void ModifyECG(CHolterECG* chunk) override;
};

class CRemove3Leads : public CCommandTemplate {
public:
    CRemove3Leads();
    void ModifyECG(CHolterECG* chunk) override;
};

class CReconstructLeads : public CCommandTemplate {
public:
    CReconstructLeads();
    void ModifyECG(CHolterECG* chunk) override;
};

class CReconstructCxLeads : public CCommandTemplate {
public:
    CReconstructCxLeads();
    void ModifyECG(CHolterECG* chunk) override;
};

class CFlatRemover : public CCommandTemplate {
public:
    CFlatRemover();
    void ModifyECG(CHolterECG* chunk) override;
};

// The library's commands in the order the menu lists them.
class CArrayModules : public Velt::Framework::CMultiCommandModule {
public:
    CArrayModules();
    ~CArrayModules() override;

private:
    CRemove3Leads m_Remove3;
    CRemove4Leads m_Remove4;
    CReconstructLeads m_Limb;
    CFlatRemover m_Flat;
    CReconstructCxLeads m_Chest;
};

} // namespace Velt::RecordingEditor

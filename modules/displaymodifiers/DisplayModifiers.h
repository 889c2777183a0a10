#pragma once
// The display modifiers of the menu "Display": the vertical shift correction, the display low-pass filter and the
// lead inversion. A modifier that is on connects to the open recording's modifier signal, so that every chunk a page
// fetches with modifiers is changed on its way to the page; the recording's own samples never change. Other modules
// switch a modifier with data id -1 and a bool and ask its state with a bool*; every change is announced with data id
// 12 so that the views fetch and draw again and the main frame shows the states in its status bar.

#include "framework/CommandModule.h"
#include "model/LeadInversion.h"

#include <boost/signals2/connection.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace Velt {
class CHolter;
class CHolterECG;
} // namespace Velt

namespace Velt::DisplayModifiers {

class CDisplayModifierModule : public Velt::Framework::CCommandModule {
public:
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    // Data id -1 with a bool*: the active state, also without a recording.
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    bool IsActive() const { return m_bActive; }
    bool IsConnected() const { return m_Connection.connected(); }
    virtual void Activate();
    void Deactivate();
    // Switches the modifier over, under the wait cursor.
    void Execute() override;

protected:
    CDisplayModifierModule(const char* name, const char* item, int itemPosition, const char* separatorTitle,
                           bool active);
    // Changes one chunk; runs on whichever thread fetches it.
    virtual void Modify(CHolterECG& chunk) = 0;
    virtual void OnRecordingClosed();
    virtual void OnRecordingOpened();
    void Connect();
    // Data id 12 to every module.
    void AnnounceChange();

    CHolter* m_pRecording = nullptr;
    bool m_bActive = false;
    boost::signals2::connection m_Connection;
};

// "Correct Vertical Shift (CVS)": on at start.
class CVerticalShiftModule : public CDisplayModifierModule {
public:
    CVerticalShiftModule();

protected:
    void Modify(CHolterECG& chunk) override;
};

// "Low Pass Filter (LPF)": the zero-phase 30 Hz low-pass.
class CLPFilterModule : public CDisplayModifierModule {
public:
    CLPFilterModule();

protected:
    void Modify(CHolterECG& chunk) override;
};

// "Invert Leads (INL)": the leads marked in the program's shared lead list ("LeadsIndexInversion", one node per
// lead of the open recording) are shown inverted. The list is refilled for each recording; inversion never carries
// over to the next one.
class CLeadInversionModule : public CDisplayModifierModule {
public:
    CLeadInversionModule();
    void OnRegister() override;
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    // Takes the marks of the lead list as they are now.
    void Activate() override;

protected:
    void Modify(CHolterECG& chunk) override;
    void OnRecordingClosed() override;
    void OnRecordingOpened() override;

private:
    void TakeMarks();

    std::vector<LEAD_INVERSION_NODE>* m_pLeads = nullptr;
    std::vector<LEAD_INVERSION_NODE> m_OwnLeads;
    // The channel positions the slot inverts, copied from the lead list on the user-interface thread.
    std::mutex m_Mutex;
    std::vector<int> m_InvertedChannels;
};

// The library's modules, in the order the menu lists them.
class CDisplayModifiers : public Velt::Framework::CMultiCommandModule {
public:
    CDisplayModifiers();
    ~CDisplayModifiers() override;

private:
    CLeadInversionModule m_LeadInversion;
    CLPFilterModule m_LowPass;
    CVerticalShiftModule m_VerticalShift;
};

} // namespace Velt::DisplayModifiers

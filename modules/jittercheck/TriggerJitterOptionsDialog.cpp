#include "modules/jittercheck/TriggerJitterOptionsDialog.h"

#include "model/HolterECG.h"
#include "platform/os/UserPrompt.h"

namespace Velt::JitterCheck {

CTriggerJitterOptionsDialog::CTriggerJitterOptionsDialog(Jitter::CTriggerJitterOptions& options, CHolter* recording,
                                                         Velt::Platform::CWnd* parent)
    : CDialog(IDD, parent), m_Options(options), m_pRecording(recording) {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(230, 150);
    SetDialogCaption("Trigger Jitter Options");
    for (std::size_t i = 0; i < m_Flags.size(); ++i)
        m_Flags[i] = (options.GetChnlMask() >> i) & 1;
    MapCommand(IDC_USE_ALL, [this] { Relabel(); });
    MapCommand(IDC_USE_FOLLOWING, [this] { Relabel(); });
    for (int i = 0; i < 12; ++i)
        MapCommand(Velt::Platform::UINT(IDC_CHANNEL_1 + i),
                   [this, i] { m_Flags[std::size_t(i)] = ChannelBox(i).GetCheck() ? 1 : 0; });
}

void CTriggerJitterOptionsDialog::BuildDialog() {
    using namespace Velt::Platform;
    CreateControl(m_Group, "Leads to be used for trigger jitter", BS_GROUPBOX, 7, 7, 216, 116, IDC_STATIC);
    CreateControl(m_UseAll, "Use all leads", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 20, 90, 10, IDC_USE_ALL);
    CreateControl(m_UseFollowing, "Use following leads", BS_AUTORADIOBUTTON, 110, 20, 100, 10, IDC_USE_FOLLOWING);
    for (int i = 0; i < 12; ++i) {
        m_Channels.emplace_back();
        CreateControl(m_Channels.back(), "Channel " + std::to_string(i + 1),
                      BS_AUTOCHECKBOX | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), 14 + (i / 6) * 105, 36 + (i % 6) * 14,
                      100, 10, Velt::Platform::UINT(IDC_CHANNEL_1 + i));
    }
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 118, 129, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 129, 50, 14, IDCANCEL);
}

bool CTriggerJitterOptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    (m_Options.GetUseAllLeads() ? m_UseAll : m_UseFollowing).SetCheck(1);
    m_LeadNames.clear();
    if (m_pRecording) {
        // The recording's first samples tell its channels.
        if (CHolterECGPtr chunk = m_pRecording->GetChunck(0, 10))
            for (const CDataChannelPtr& channel : *chunk)
                m_LeadNames.push_back(channel ? channel->GetLeadID().GetLabel() : std::string());
    }
    Relabel();
    return true;
}

void CTriggerJitterOptionsDialog::Relabel() {
    const bool following = m_UseFollowing.GetCheck() != 0;
    for (int i = 0; i < 12; ++i) {
        std::string text = "Channel " + std::to_string(i + 1);
        const bool present = !m_pRecording || std::size_t(i) < m_LeadNames.size();
        if (m_pRecording && present)
            text += " ( " + m_LeadNames[std::size_t(i)] + " )";
        ChannelBox(i).SetWindowText(text);
        ChannelBox(i).EnableWindow(following && present);
        ChannelBox(i).SetCheck(m_Flags[std::size_t(i)]);
    }
}

void CTriggerJitterOptionsDialog::OnOK() {
    for (int i = 0; i < 12; ++i)
        m_Flags[std::size_t(i)] = ChannelBox(i).GetCheck() ? 1 : 0;
    const bool following = m_UseFollowing.GetCheck() != 0;
    bool any = false;
    for (int f : m_Flags)
        any = any || f;
    if (following && !any) {
        Velt::Platform::MessageBox("No selected channels.\nPlease select at least one channel.", {},
                                   Velt::Platform::MB_OK);
        return;
    }
    m_Options.SetUseAllLeads(following ? 0 : 1);
    if (following) {
        int mask = 0;
        for (std::size_t i = 0; i < m_Flags.size(); ++i)
            mask |= m_Flags[i] << i;
        m_Options.SetChnlMask(mask);
    }
    CDialog::OnOK();
}

} // namespace Velt::JitterCheck

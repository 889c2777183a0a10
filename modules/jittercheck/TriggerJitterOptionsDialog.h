#pragma once
// The lead selection of the trigger-jitter correction: "Use all leads", or the ticked channels of the twelve (each
// named with its lead when a recording is open; channels the recording lacks cannot be ticked).

#include "analysis/jitter/TriggerJitter.h"
#include "analysis/jitter/TriggerJitterOptions.h"

#include "model/Holter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <deque>
#include <string>
#include <vector>

namespace Velt::JitterCheck {

class CTriggerJitterOptionsDialog : public Velt::Platform::CDialog {
public:
    enum { IDD = 6050, IDC_USE_ALL = 6053, IDC_USE_FOLLOWING = 6054, IDC_CHANNEL_1 = 6021 };

    CTriggerJitterOptionsDialog(Jitter::CTriggerJitterOptions& options, CHolter* recording,
                                Velt::Platform::CWnd* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    Velt::Platform::CButton& ChannelBox(int i) { return m_Channels[std::size_t(i)]; }

protected:
    void BuildDialog() override;

private:
    void Relabel();

    Jitter::CTriggerJitterOptions& m_Options;
    CHolter* m_pRecording;
    std::vector<std::string> m_LeadNames; // of the recording's channels
    Jitter::ChannelFlags m_Flags{};
    Velt::Platform::CButton m_Group, m_UseAll, m_UseFollowing, m_Ok, m_Cancel;
    std::deque<Velt::Platform::CButton> m_Channels;
};

} // namespace Velt::JitterCheck

#pragma once
// The JitterCheck module library: the "Trigger Jitter" menu with "Run Trigger Jitter" (every beat's detection point
// moved to the peak of its QRS complex) and "Trigger Jitter Options" (the leads the correction uses), and the
// command-line options "triggerJitter" and "TJSetting". The settings live in JitterCheckOptions.ini.

#include "analysis/jitter/TriggerJitter.h"
#include "analysis/jitter/TriggerJitterOptions.h"

#include "framework/CommandModule.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <atomic>
#include <deque>
#include <iosfwd>
#include <string>

namespace Velt::JitterCheck {

// The settings file in the configuration folder (which ends with a separator).
std::string SettingsPathIn(const std::string& configurationFolder);
// The twelve channel flags the options select.
Jitter::ChannelFlags ChannelFlagsOf(const Jitter::CTriggerJitterOptions& options);

class CJitterCheck : public Velt::Framework::CCommandModule {
public:
    CJitterCheck();
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    // Corrects the recording's beats and sends the change; false, with the reason reported, when it could not.
    bool Run(bool interactive, std::ostream& out);
    void SetProgress(int percent) { m_iProgress = percent; }
    int GetProgress() const { return m_iProgress; }
    bool IsRecordConfirmed();

private:
    Jitter::CTriggerJitterOptions m_Options;
    std::string m_sSettingsPath;
    CHolter* m_pRecording = nullptr;
    std::atomic<int> m_iProgress{0};
    std::string m_sPendingMessage;
};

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

class CTriggerJitterOptionsModule : public Velt::Framework::CCommandModule {
public:
    CTriggerJitterOptionsModule();
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void Execute() override;

private:
    std::string m_sSettingsPath;
    CHolter* m_pRecording = nullptr;
};

class CArrayModules : public Velt::Framework::CMultiCommandModule {
public:
    CArrayModules();
    ~CArrayModules() override;

private:
    CJitterCheck m_Run;
    CTriggerJitterOptionsModule m_Options;
};

} // namespace Velt::JitterCheck

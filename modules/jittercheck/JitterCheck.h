#pragma once
// The JitterCheck module library: the "Trigger Jitter" menu with "Run Trigger Jitter" (every beat's detection point
// moved to the peak of its QRS complex) and "Trigger Jitter Options" (the leads the correction uses), and the
// command-line options "triggerJitter" and "TJSetting". The settings live in JitterCheckOptions.ini.

#include "analysis/jitter/TriggerJitter.h"
#include "analysis/jitter/TriggerJitterOptions.h"

#include "framework/CommandModule.h"
#include "model/JobProgress.h"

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
    void SetProgress(int percent) { m_Progress.SetProgress(float(percent)); }
    int GetProgress() const { return m_Progress.GetProgress(); }
    bool IsRecordConfirmed();

private:
    Jitter::CTriggerJitterOptions m_Options;
    std::string m_sSettingsPath;
    CHolter* m_pRecording = nullptr;
    // Written by the correction on the worker thread, read by the progress window.
    CJobProgress m_Progress;
    std::string m_sPendingMessage;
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

#include "modules/jittercheck/JitterCheck.h"

#include "modules/jittercheck/TriggerJitterOptionsDialog.h"

#include "analysis/BaseOptions.h"
#include "framework/CommandLineRun.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/Holter.h"
#include "model/HolterECG.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "model/editing/RRAnnotations.h"
#include "platform/os/UserPrompt.h"
#include "session/SessionFile.h"

#include <boost/program_options.hpp>

#include <iostream>

namespace po = boost::program_options;

namespace Velt::JitterCheck {

using namespace Velt::Framework::DataIds;
using namespace Velt::AnnotationSpecification;
using Velt::Framework::ModuleNames::kStatusModuleName;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

const Velt::Framework::SCommandLineRun kCommandLine{"Trigger Jitter options",
                                                    "triggerJitter",
                                                    "Run Trigger Jitter",
                                                    "TJSetting",
                                                    "[Optional] Path to TriggerJitter Setting INI file",
                                                    "Trigger Jitter",
                                                    "The trigger jitter was not performed"};

std::string ConfigurationPathOf(Velt::Framework::CCommunicationManager* manager) {
    std::string path;
    if (manager)
        manager->GetSharedObject(Shared::kConfigurationPath, path);
    return path;
}

bool HasBeats(CHolter* recording) {
    if (!recording)
        return false;
    // Asked of the set, which answers without unpacking the RR values a day-by-day analysis keeps packed.
    return recording->GetAnnotationSet().HasAnnotationOfMode(AM_BEAT);
}

} // namespace

std::string SettingsPathIn(const std::string& configurationFolder) {
    // One join for both modules, so that the run and the options command name the same file.
    if (configurationFolder.empty() || configurationFolder.back() == '/')
        return configurationFolder + "JitterCheckOptions.ini";
    return configurationFolder + "/JitterCheckOptions.ini";
}

Jitter::ChannelFlags ChannelFlagsOf(const Jitter::CTriggerJitterOptions& options) {
    const int mask = options.GetUseAllLeads() ? 0xFFFF : options.GetChnlMask();
    Jitter::ChannelFlags flags{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = (mask >> i) & 1;
    return flags;
}

CJitterCheck::CJitterCheck() : CCommandModule("13A_JitterCheck") {
    m_sMenuName = "Trigger Jitter";
    m_iMenuPosition = -2;
    m_sMenuItemName = "Run Trigger Jitter";
    m_iMenuItemPosition = 0;
    m_bMenuItemSeparatorBefore = false;
}

void CJitterCheck::OnRegister() {
    if (!CommMngr())
        return;
    m_sSettingsPath = SettingsPathIn(ConfigurationPathOf(CommMngr()));
    if (Sordel::SettingsFileCanBeRewritten(m_sSettingsPath)) {
        m_Options.LoadFromIniFile(m_sSettingsPath);
        m_Options.SaveToIniFile(m_sSettingsPath);
    }
}

bool CJitterCheck::IsRecordConfirmed() {
    return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).m_eStatus ==
           Velt::Editing::CONFIRMED;
}

void CJitterCheck::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear) {
        m_pRecording = nullptr;
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_pRecording);
    } else if (uiDataId == kDataCommandLineCheck) {
        Velt::Framework::CheckSettingsFileOption(kCommandLine.settingOption, data, [](const std::string& path) {
            Jitter::CTriggerJitterOptions scratch;
            return scratch.LoadNamedSettingsFile(path);
        });
    } else if (uiDataId == kDataCommandLine) {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        if (!map)
            return;
        EnableOutBoundCommunication();
        Velt::Framework::RunFromCommandLine(
            kCommandLine, *map, m_sSettingsPath,
            [this](const std::string& path) { return m_Options.LoadNamedSettingsFile(path); },
            [this](std::ostream& out) { return Run(false, out); });
    }
}

void CJitterCheck::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataCommandLine)
        Velt::Framework::AddCommandLineRunOptions(kCommandLine, data);
}

void CJitterCheck::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    bool enable = HasBeats(m_pRecording);
    try {
        enable = enable && !IsRecordConfirmed();
    } catch (const std::exception&) {
        enable = false;
    }
    pCmdUI->Enable(enable);
}

bool CJitterCheck::Run(bool interactive, std::ostream& out) {
    const auto report = [&](const std::string& text) {
        if (interactive)
            m_sPendingMessage = text;
        else
            out << text << std::endl;
    };
    if (!m_pRecording) {
        report("Unable to perform Trigger Jitter: no recording is open");
        return false;
    }
    // The menu is disabled without beats; a batch run asked for the correction, and moving nothing is not done.
    if (!HasBeats(m_pRecording)) {
        report("Unable to perform Trigger Jitter: the recording has no beats");
        return false;
    }
    try {
        // The menu is disabled for a confirmed record; the command line corrects it all the same, as a batch job
        // asked for it explicitly.
        if (interactive && IsRecordConfirmed()) {
            report("Unable to perform Trigger Jitter: the record is confirmed");
            return false;
        }
        Editing::CChangedDataDetails details;
        const std::string status =
            AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).ToString();
        Session::StoreFullState(details, *m_pRecording, status);
        m_Options.LoadFromIniFile(m_sSettingsPath);
        CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
        // A correction that stops half way gives the recording back as it was.
        Session::ChangeAllOrNothing(*m_pRecording, details, [&] {
            Jitter::ApplyTriggerJitter(*m_pRecording, set, ChannelFlagsOf(m_Options),
                                       [this](int percent) { SetProgress(percent); });
        });
        // The moved beats' intervals change with them.
        Editing::ComputeRRAnnotations(&set, int(m_pRecording->GetSampleRate()));
        SendData(kDataEdited, &details);
        return true;
    } catch (const std::runtime_error& e) {
        report(interactive ? std::string(e.what()) : "Unable to perform Trigger Jitter: " + std::string(e.what()));
    } catch (...) {
        report(interactive ? "Unable to perform Trigger Jitter: Unhandled expcetion"
                           : "Problem during Trigger Jitter: Unhandled exception");
    }
    return false;
}

void CJitterCheck::Execute() {
    if (!m_pRecording)
        return;
    Velt::Platform::CWaitCursorScope wait;
    SetProgress(0);
    m_sPendingMessage.clear();
    Velt::Graphics::CProgressDialog dialog("Trigger Jitter", Velt::Graphics::CProgressDialog::MOD_JOB_PROGRESS, false,
                                           500);
    dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob([this] { Run(true, std::cout); },
                                                              "Applying Trigger Jitter....", m_Progress));
    dialog.DoModal();
    if (!m_sPendingMessage.empty())
        Velt::Platform::MessageBox(m_sPendingMessage, {}, Velt::Platform::MB_OK);
}

// ---------------------------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------------------------

CTriggerJitterOptionsModule::CTriggerJitterOptionsModule() : CCommandModule("13B_TriggerJitterOptionsModule") {
    m_sMenuName = "Trigger Jitter";
    m_iMenuPosition = -2;
    m_sMenuItemName = "Trigger Jitter Options";
    m_iMenuItemPosition = 2;
    m_bMenuItemSeparatorBefore = false;
}

void CTriggerJitterOptionsModule::OnRegister() {
    if (!CommMngr())
        return;
    m_sSettingsPath = SettingsPathIn(ConfigurationPathOf(CommMngr()));
    Jitter::CTriggerJitterOptions scratch;
    if (Sordel::SettingsFileCanBeRewritten(m_sSettingsPath)) {
        scratch.LoadFromIniFile(m_sSettingsPath);
        scratch.SaveToIniFile(m_sSettingsPath);
    }
}

void CTriggerJitterOptionsModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        Velt::Framework::CastData(data, m_pRecording);
}

void CTriggerJitterOptionsModule::Execute() {
    Jitter::CTriggerJitterOptions options;
    Sordel::WarnOfUnusableSettingsFile(m_sSettingsPath);
    options.LoadFromIniFile(m_sSettingsPath);
    CTriggerJitterOptionsDialog dialog(options, m_pRecording);
    if (dialog.DoModal() != Velt::Platform::IDOK)
        return;
    if (!options.SaveToIniFile(m_sSettingsPath))
        Velt::Platform::MessageBox("The trigger jitter settings could not be written to " + m_sSettingsPath + ".", {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONWARNING);
}

CArrayModules::CArrayModules() {
    Add(&m_Run);
    Add(&m_Options);
}

CArrayModules::~CArrayModules() = default;

} // namespace Velt::JitterCheck

VELT_EXPORT_MODULE_CLASS(Velt::JitterCheck::CArrayModules)

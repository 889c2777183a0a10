#pragma once
// The ScanEngine module library: the "Run Multiday Detection" command, which analyses a recording longer than one
// day day by day (interactively under the progress dialog, or from the command line with "analyzeBeatLong"), and the
// two entries that open the settings of that analysis, kept in "ScanEngineOptions.ini" in the configuration folder.

#include "modules/scanengine/MultidayAnalysis.h"
#include "modules/scanengine/ScanEngineOptions.h"

#include "framework/CommandModule.h"
#include "model/editing/HolterStatus.h"

#include <iosfwd>
#include <string>

namespace Velt::ScanEngine {

class CScanEngine : public Velt::Framework::CCommandModule {
public:
    CScanEngine();
    ~CScanEngine() override;

    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    // The analysis job; batch mode writes its texts to out (and a failure also to standard error). True when the
    // analysis ran to its end.
    bool RunMultidayAnalysis(bool interactive, std::ostream& out);
    bool IsRecordConfirmed();
    CMultidayAnalysis& Analysis() { return m_Analysis; }
    CHolter* Recording() const { return m_pRecording; }

private:
    // A copy of the recording's status from the status module (that of a new recording without one).
    Velt::Editing::CHolterStatus AskStatus();

    CMultidayAnalysis m_Analysis;
    CHolter* m_pRecording = nullptr;
};

class CLongAnalysisOptionsModule : public Velt::Framework::CCommandModule {
public:
    explicit CLongAnalysisOptionsModule(const char* name = "Dummy");
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void Execute() override;
    const std::string& OptionsFile() const { return m_sOptionsFile; }

private:
    CHolter* m_pRecording = nullptr;
    std::string m_sOptionsFile;
};

class CArrayModules : public Velt::Framework::CMultiCommandModule {
public:
    CArrayModules();
    ~CArrayModules() override;

private:
    CScanEngine m_ScanEngine;
    CLongAnalysisOptionsModule m_Options;
    CLongAnalysisOptionsModule m_Options2;
};

} // namespace Velt::ScanEngine

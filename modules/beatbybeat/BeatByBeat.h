#pragma once
// The BeatByBeat module library: "Run Beat Measures" measures every beat family of the open recording (under the
// progress dialog, or from the command line with "runQT"), "Delete All Measures" removes them, the options command
// edits the option file and the two review commands open the families reviewer. The run module also offers the ST
// table and the ST plot to the report. The work itself is CBeatMeasures; the module gives it the communication
// manager.

#include "modules/beatbybeat/BeatByBeatCommands.h"
#include "modules/beatbybeat/BeatMeasures.h"
#include "modules/beatbybeat/STReport.h"

#include "graphics/holterreport/HolterReportTranslationTable.h"

#include "framework/CommandModule.h"
#include "framework/ItemToPrint.h"
#include "model/editing/HolterStatus.h"

#include <string>

namespace Velt::BeatByBeat {

class CBeatByBeat : public Velt::Framework::CCommandModule, public IBeatMeasuresHost {
public:
    CBeatByBeat();
    ~CBeatByBeat() override;

    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    CBeatMeasures& Measures() { return m_Measures; }
    // Whether the recording's status says beat measures were made.
    bool BeatToBeatDone();

    // IBeatMeasuresHost
    bool IsRecordConfirmed() override;
    std::string StatusText() override;
    bool AskBriselFlag() override;
    void SendEdited(Editing::CChangedDataDetails& details) override;
    Sordel::CQTAnalysisOptions* SharedOptions() override;
    void ShowMessage(const std::string& text) override;
    void LogWarning(const std::string& text, int line) override;

private:
    Editing::CHolterStatus AskStatus();
    // The report parts: those offered, the page count of one, and the drawing of one page.
    void OfferReportParts(std::vector<std::pair<std::string, int>>& parts);
    void CountReportPages(Velt::Framework::CItemToPrint& item);
    void DrawReportPage(Velt::Framework::CItemToPrint& item);

    CBeatMeasures m_Measures;
    TextTable m_STTable;
    std::vector<TextTable> m_STTablePages;
    Velt::Graphics::CHolterReportTranslationTable m_TranslationTable;
    // Messages of an interactive run, shown once its progress dialog has closed.
    std::string m_sPendingMessage;
};

class CBeatToBeatDeleteMeasuresModule : public Velt::Framework::CCommandModule {
public:
    explicit CBeatToBeatDeleteMeasuresModule(CBeatByBeat& run);
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

private:
    CBeatByBeat& m_Run;
};

class CArrayModules : public Velt::Framework::CMultiCommandModule {
public:
    CArrayModules();
    ~CArrayModules() override;

private:
    CBeatByBeat m_BeatByBeat;
    CBeatToBeatOptionsModule m_Options;
    CBeatToBeatOptionsModule m_OptionsInOptionsMenu;
    CBeatToBeatDeleteMeasuresModule m_DeleteMeasures;
    CBeatToBeatSelectUnmeasuredModule m_ReviewUnmeasured;
    CBeatToBeatReviewMeasures m_ReviewFamilies;
};

} // namespace Velt::BeatByBeat

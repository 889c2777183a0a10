#pragma once
// The ReportMaker module library: "Print Report" in the File menu writes the Holter report of the open recording,
// and the command-line options "printReport" and "ReportSetting" write it as a PDF file without a window.

#include "framework/CommandModule.h"
#include "modules/reportmaker/ReportDialogs.h"
#include "modules/reportmaker/ReportDocument.h"
#include "modules/reportmaker/ReportMakerOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Velt::ReportMaker {

class CReportMaker : public Velt::Framework::CCommandModule, public IReportPreview {
public:
    CReportMaker();
    ~CReportMaker() override;

    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    CReportMakerOptions& Options() { return m_Options; }
    const std::string& OptionsFilePath() const { return m_sOptionsFilePath; }

    // Loads the options, setting MultidayMode from the recording; false (options as loaded so far) on failure.
    bool LoadOptions(const std::string& path);
    bool SaveOptions(const std::string& path) { return SaveReportOptions(path, m_Options, m_ReportItems); }

    // The batch report of the command line; messages go to out. Returns true when a PDF was written or none was
    // asked for.
    bool PrintFromCommandLine(const std::string& pdfPath, const std::string& settingsPath, std::ostream& out);

    // A report document of the open recording with the current options and the selected items.
    CReportDocument MakeDocument();

    // Asks every module for the items it offers for the report, in the report's module order; false (after showing
    // the module's text) when a module stops the printing.
    bool CollectReportItems();
    // Asks each selected item's module for its page count.
    void CountPages();
    const std::vector<ReportItem>& ReportItems() const { return m_ReportItems; }

    // IReportPreview: the page count of the current options, and one page of the preview.
    int GetPageCount() override;
    void DrawPreviewPage(int page, Velt::Platform::CRect rect, Velt::Platform::CDC* dc, float s) override;

    // The analysis summary of the comment dialog, in English: left column, an empty line, right column.
    std::vector<std::string> BuildDialogAnalysisText();
    // Prints on a printer chosen in the print dialog; false (after the message) when printing failed.
    bool Print();
    // Writes the PDF; false (after the message) when it failed.
    bool SavePdf(const std::string& path);

private:
    SAnalysisState AskAnalysisState();
    bool IsRecordConfirmed();
    bool HasRRValues() const;
    void ShowMessage(const std::string& text);

    Velt::CHolter* m_pRecording = nullptr;
    CReportMakerOptions m_Options;
    std::vector<ReportItem> m_ReportItems;
    bool m_bBatchMode = false;
    std::string m_sOptionsFilePath;
    std::string m_sPredefinedStringsPath;
};

} // namespace Velt::ReportMaker

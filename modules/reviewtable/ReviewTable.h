#pragma once
// The table page ("Table"): the open recording as a table of RR and heart-rate statistics, rhythm events, beat
// counts and family measures, one row per time bin, then the Day, Night and T3 rows of every day and of all days,
// and the whole recording last. A click on a cell sends the beats or episodes behind it to the editor page; a right
// click on a selected rhythm cell offers to delete its episodes. The "Options" button and the command "Options" >
// "Table" edit the table's settings; "Export" and the command line ("exportTable", "tableSettings") write the table
// as CSV.

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "modules/reviewtable/TableData.h"
#include "modules/reviewtable/TableListCtrl.h"
#include "modules/reviewtable/TableViewOptions.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

#include <ostream>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}
namespace Velt::Framework {
struct CItemToPrint;
}

namespace Velt::ReviewTable {

class CReviewTable;

// "Options" > "Table": reads the option file, edits the page's current record and, after OK, writes the file and
// tells the page to rebuild.
class CTableOptionsModule : public Velt::Framework::CCommandModule {
public:
    CTableOptionsModule();
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI*) override {}

    void SetPage(CReviewTable* page) { m_pPage = page; }
    const std::string& OptionFilePath() const { return m_sOptionFile; }

private:
    std::string m_sOptionFile;
    CHolter* m_pRecording = nullptr;
    CReviewTable* m_pPage = nullptr;
};

class CReviewTable : public Velt::Framework::CGraphicModule {
public:
    static constexpr Velt::Platform::UINT kListId = 6001;
    static constexpr Velt::Platform::UINT kOptionsButtonId = 6009;
    static constexpr Velt::Platform::UINT kLeadComboId = 6037;
    static constexpr Velt::Platform::UINT kExportButtonId = 6045;

    CReviewTable();
    ~CReviewTable() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;

    int OnCreate() override;
    bool OnInitDialog() override;
    void OnPaint() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // The options: loaded from the option file into both records, the one that fits the recording made current.
    bool LoadOptions();
    bool SaveOptions();
    CTableReviewOptions& Options() { return m_Options; }
    CTableViewOptions& CurrentOptions() { return *m_pCurrentOptions; }
    bool IsMultiday() const { return m_bMultiday; }
    const std::string& OptionFilePath() const { return m_sConfigPath; }

    // Reads the recording again and fills the list; fills the list from the data already read.
    void RebuildData();
    void BuildTable();
    // After the options dialog ended with OK (from the button or the command): rebuilds as the changes need.
    void ApplyEditedOptions(const CTableViewOptions& before);
    void OnOptionsButton();
    void OnExport();
    // The report item "Beats and Rhythm Table": its page count and one page drawn into the request's bitmap.
    void CountReportPages(Velt::Framework::CItemToPrint& item);
    void DrawReportPage(Velt::Framework::CItemToPrint& item);
    // The command-line export: false (and why, on out) when nothing was written.
    bool ExportFromCommandLine(const std::string& csvPath, const std::string* settingsPath, std::ostream& out);

    // The cell actions as the list reports them.
    void OnCellClick(int row, int column);
    void OnCellRightClick(int row, int column, Velt::Platform::CPoint point);
    void ClearSelectedCell();
    void PaintCell(int row, int column);
    int SelectedRow() const { return m_iSelectedRow; }
    int SelectedColumn() const { return m_iSelectedColumn; }

    void UpdateControlsVisibility();
    // The lead combo shows when the table has measure columns to choose a lead for.
    bool LeadComboShown() const;
    void LayoutControls();

    CTableData& Data() { return m_Data; }
    CMyListCtrl& List() { return m_List; }
    Velt::Platform::CButton& OptionsButton() { return m_OptionsButton; }
    Velt::Platform::CButton& ExportButton() { return m_ExportButton; }
    Velt::Platform::CComboBox& LeadCombo() { return m_LeadCombo; }
    Velt::Platform::CPoint LegendOrigin() const { return {m_iLegendLeft, m_iLegendTop}; }

private:
    // The configuration folder and the shared measures, read once the page is registered.
    void ReadSharedSettings();
    bool AskMultiday();
    bool IsRecordConfirmed();
    void FillLeadCombo();
    void OnLeadChanged();
    void FillList();
    void ShowFoundAnnotations(const std::vector<CECGAnnotationPtr>& found, const std::string& page);
    void DeleteSelectedRhythms();
    void SelectCurrentOptions();
    // The families behind a measure cell in the family review dialog; its edits go to every module.
    void ReviewMeasureCell(int row, int column);

    CHolter* m_pRecording = nullptr;
    bool m_bRebuildNeeded = true;
    bool m_bMultiday = false;
    std::string m_sConfigPath;
    CTableReviewOptions m_Options;
    CTableViewOptions* m_pCurrentOptions = &m_Options.normalOptions;
    CTableData m_Data;
    CMyListCtrl m_List;
    Velt::Platform::CButton m_OptionsButton, m_ExportButton;
    Velt::Platform::CComboBox m_LeadCombo;
    Velt::Platform::CFont m_PageFont;
    int m_iLegendLeft = 0, m_iLegendTop = 0;
    int m_iSelectedRow = -1, m_iSelectedColumn = -1;
    // The cell whose annotations were last sent to the other pages, and its text then.
    int m_iNavigationRow = -1, m_iNavigationColumn = -1;
    std::string m_sNavigationText, m_sNavigationCaption;
    std::vector<CECGAnnotationPtr> m_NavigationAnnotations;
    std::vector<CPrintPage> m_PrintPages;
    CTableOptionsModule m_OptionsModule;
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::ReviewTable

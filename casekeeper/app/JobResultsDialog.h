#pragma once
// The window that shows the outcome of a run of archive jobs (imports, analyses, deletions): the totals, an
// information text and the table of outcomes, filtered to errors or successes and copied to the clipboard as
// tab-separated text. It works on its own copy of the results.

#include "casekeeper/core/JobResults.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

#include <string>

namespace Velt::CaseKeeper {

class CReportDialog : public Platform::CDialog {
public:
    enum : Platform::UINT {
        kTotalsId = 1012,
        kSuccessId = 1010,
        kFailedId = 1011,
        kInfoGroupId = 1016,
        kInfoId = 1004,
        kAllId = 1013,
        kOnlyErrorsId = 1014,
        kOnlySuccessId = 1015,
        kCopyId = 1018,
        kTableId = 1009
    };
    enum EFilter { kFilterAll = 0, kFilterErrors = 1, kFilterSuccess = 2 };

    CReportDialog(CJobResults results, std::string title, std::string information, Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(Platform::CDataExchange* dx) override;

    int GetFilter() const { return m_iFilter; }
    // The rows shown, as they would be copied: number, tab, status, tab, detail, CR LF per row.
    const std::string& GetClipboardText() const { return m_ClipboardText; }
    const CJobResults& GetResults() const { return m_Results; }
    Platform::CListCtrl& Table() { return m_Table; }
    // As the user choosing a filter button.
    void ChooseFilter(int filter);

protected:
    void BuildDialog() override;

private:
    void FillTable();
    // Grows the dialog, within the screen, until the information and the table show everything they hold.
    void FitToContent();
    // The Detail column's width in a table that wide: what the other columns and the scroll bar leave.
    int DetailRoom(int tableWidth);
    void OnFilterChanged();
    void OnCopy();

    CJobResults m_Results;
    std::string m_Title;
    std::string m_Information;
    Platform::CListCtrl m_Table;
    int m_iFilter = kFilterAll;
    std::string m_ClipboardText;
    Platform::CButton m_Ok;
    Platform::CButton m_Totals;
    Platform::CStatic m_Success;
    Platform::CStatic m_Failed;
    Platform::CButton m_InfoGroup;
    Platform::CEdit m_Info;
    Platform::CButton m_Details;
    Platform::CButton m_All;
    Platform::CButton m_OnlyErrors;
    Platform::CButton m_OnlySuccess;
    Platform::CButton m_Copy;
};

} // namespace Velt::CaseKeeper

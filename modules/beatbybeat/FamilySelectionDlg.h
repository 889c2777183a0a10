#pragma once
// The two small dialogs that start a review of beat families: "Review Families" asks the lead and, when analysis
// periods exist, the period; "Review Unmeasured Families" also asks which missing measures make a family count as
// unmeasured. Both write the choice into the calling command's selection record, which outlives them.

#include "analysis/QTAnalysisOptions.h"
#include "model/LeadID.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Velt::BeatByBeat {

// A review command's last choices, kept between its invocations.
struct CFamilyReviewSelection {
    std::map<int, bool> m_SelectedMeasureTypes; // annotation type -> ticked (unmeasured families only)
    int m_iSelectedLead = 0;                    // position in the lead list
    int m_iSelectedGroup = 0;                   // position in the period list
};

class CPeriodAndLeadDlg : public Velt::Platform::CDialog {
public:
    static constexpr int IDC_LEAD = 6050;
    static constexpr int IDC_PERIOD_TEXT = 6051;
    static constexpr int IDC_PERIOD = 6052;

    CPeriodAndLeadDlg(const Sordel::CQTAnalysisOptions& options, CFamilyReviewSelection* selection,
                      std::vector<CLeadID> leads, std::vector<std::string> periods,
                      Velt::Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;

protected:
    CPeriodAndLeadDlg(const char* templateName, const std::string& caption, int heightDlu,
                      const Sordel::CQTAnalysisOptions& options, CFamilyReviewSelection* selection,
                      std::vector<CLeadID> leads, std::vector<std::string> periods, Velt::Platform::CWnd* parent);
    void BuildDialog() override;
    // The lead and period lists and the OK and Cancel buttons, their tops from the given one.
    void BuildCommonControls(int top);
    void OnLeadChanged();
    void OnPeriodChanged();

    CFamilyReviewSelection* m_pSelection;
    Sordel::CQTAnalysisOptions m_Options;
    std::vector<CLeadID> m_Leads;
    std::vector<std::string> m_Periods;
    int m_iCommonTop = 7;
    int m_iHeightDlu;
    Velt::Platform::CComboBox m_LeadList;
    Velt::Platform::CComboBox m_PeriodList;
    std::deque<Velt::Platform::CButton> m_Buttons;
    std::deque<Velt::Platform::CStatic> m_Labels;
};

class CSelectUnmeasuredFamiliesDialog : public CPeriodAndLeadDlg {
public:
    static constexpr int IDC_MARKER_FIRST = 6034; // to 6049
    static constexpr int kMarkerBoxes = 16;

    CSelectUnmeasuredFamiliesDialog(const Sordel::CQTAnalysisOptions& options, CFamilyReviewSelection* selection,
                                    std::vector<CLeadID> leads, std::vector<std::string> periods,
                                    Velt::Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

protected:
    void BuildDialog() override;

private:
    std::map<int, int> m_BoxTypes; // check box id -> annotation type
};

} // namespace Velt::BeatByBeat

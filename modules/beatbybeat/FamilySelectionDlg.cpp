#include "modules/beatbybeat/FamilySelectionDlg.h"

#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"

namespace Velt::BeatByBeat {

using namespace Velt::Platform;

namespace {

constexpr int kWidthDlu = 220;
constexpr int kReviewHeightDlu = 78;
// Sixteen marker boxes in two columns of eight, above the lists.
constexpr int kMarkersTop = 18;
constexpr int kMarkerRow = 12;
constexpr int kUnmeasuredCommonTop = kMarkersTop + 8 * kMarkerRow + 10;
constexpr int kUnmeasuredHeightDlu = kUnmeasuredCommonTop + 71;

} // namespace

CPeriodAndLeadDlg::CPeriodAndLeadDlg(const Sordel::CQTAnalysisOptions& options, CFamilyReviewSelection* selection,
                                     std::vector<CLeadID> leads, std::vector<std::string> periods, CWnd* parent)
    : CPeriodAndLeadDlg("IDD_DIALOG_REVIEWFAMILIES", "Review Families", kReviewHeightDlu, options, selection,
                        std::move(leads), std::move(periods), parent) {}

CPeriodAndLeadDlg::CPeriodAndLeadDlg(const char* templateName, const std::string& caption, int heightDlu,
                                     const Sordel::CQTAnalysisOptions& options, CFamilyReviewSelection* selection,
                                     std::vector<CLeadID> leads, std::vector<std::string> periods, CWnd* parent)
    : CDialog(templateName, parent), m_pSelection(selection), m_Options(options), m_Leads(std::move(leads)),
      m_Periods(std::move(periods)), m_iHeightDlu(heightDlu) {
    SetDialogCaption(caption);
    SetDialogSize(kWidthDlu, heightDlu);
    SetDialogFont("MS Shell Dlg", 8);
    MapNotify(IDC_LEAD, CBN_SELCHANGE, [this] { OnLeadChanged(); });
    MapNotify(IDC_PERIOD, CBN_SELCHANGE, [this] { OnPeriodChanged(); });
}

void CPeriodAndLeadDlg::BuildDialog() {
    BuildCommonControls(7);
}

void CPeriodAndLeadDlg::BuildCommonControls(int top) {
    m_iCommonTop = top;
    CreateControl(m_Labels.emplace_back(), "Lead:", SS_LEFT, 10, top + 2, 36, 8, IDC_STATIC);
    CreateControl(m_LeadList, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, top, 160, 12, IDC_LEAD);
    CreateControl(m_Labels.emplace_back(), "Period:", SS_LEFT, 10, top + 20, 36, 8, IDC_PERIOD_TEXT);
    CreateControl(m_PeriodList, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, top + 18, 160, 12, IDC_PERIOD);
    CreateControl(m_Buttons.emplace_back(), "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kWidthDlu - 116, m_iHeightDlu - 21, 50,
                  14, IDOK);
    CreateControl(m_Buttons.emplace_back(), "Cancel", BS_PUSHBUTTON | WS_TABSTOP, kWidthDlu - 60, m_iHeightDlu - 21, 50,
                  14, IDCANCEL);
}

bool CPeriodAndLeadDlg::OnInitDialog() {
    const bool periods = !m_Periods.empty();
    GetDlgItem(IDC_PERIOD_TEXT)->ShowWindow(periods ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_PERIOD)->ShowWindow(periods ? SW_SHOW : SW_HIDE);
    if (m_pSelection->m_iSelectedGroup < 0 || m_pSelection->m_iSelectedGroup >= static_cast<int>(m_Periods.size()))
        m_pSelection->m_iSelectedGroup = 0;
    m_PeriodList.ResetContent();
    for (const std::string& period : m_Periods)
        m_PeriodList.AddString(period);
    m_PeriodList.SetCurSel(m_pSelection->m_iSelectedGroup);
    m_LeadList.ResetContent();
    for (const CLeadID& lead : m_Leads)
        m_LeadList.AddString(lead.GetLabel());
    // An index outside the list leaves no lead selected.
    m_LeadList.SetCurSel(m_pSelection->m_iSelectedLead);
    return true;
}

void CPeriodAndLeadDlg::OnLeadChanged() {
    m_pSelection->m_iSelectedLead = m_LeadList.GetCurSel();
}

void CPeriodAndLeadDlg::OnPeriodChanged() {
    m_pSelection->m_iSelectedGroup = m_PeriodList.GetCurSel();
}

CSelectUnmeasuredFamiliesDialog::CSelectUnmeasuredFamiliesDialog(const Sordel::CQTAnalysisOptions& options,
                                                                 CFamilyReviewSelection* selection,
                                                                 std::vector<CLeadID> leads,
                                                                 std::vector<std::string> periods, CWnd* parent)
    : CPeriodAndLeadDlg("IDD_DIALOG_SELECTUNMEASURED", "Review Unmeasured Families", kUnmeasuredHeightDlu, options,
                        selection, std::move(leads), std::move(periods), parent) {}

void CSelectUnmeasuredFamiliesDialog::BuildDialog() {
    CreateControl(m_Buttons.emplace_back(), "Select families having missing:", BS_GROUPBOX, 7, 5, kWidthDlu - 14,
                  kMarkersTop + 8 * kMarkerRow - 2, IDC_STATIC);
    for (int i = 0; i < kMarkerBoxes; ++i) {
        CreateControl(m_Buttons.emplace_back(), "", BS_AUTOCHECKBOX | WS_TABSTOP, 14 + 102 * (i / 8),
                      kMarkersTop + kMarkerRow * (i % 8), 98, 10, static_cast<UINT>(IDC_MARKER_FIRST + i));
        GetDlgItem(IDC_MARKER_FIRST + i)->ShowWindow(SW_HIDE);
    }
    BuildCommonControls(kUnmeasuredCommonTop);
}

bool CSelectUnmeasuredFamiliesDialog::OnInitDialog() {
    if (m_pSelection->m_SelectedMeasureTypes.size() > std::size_t(kMarkerBoxes))
        Velt::Platform::MessageBox("The number of given markers is greater than available checkboxes!!\nPlease "
                                   "contact your supplier.",
                                   {}, MB_OK);
    CPeriodAndLeadDlg::OnInitDialog();
    m_BoxTypes.clear();
    int box = IDC_MARKER_FIRST;
    for (const auto& [type, ticked] : m_pSelection->m_SelectedMeasureTypes) {
        if (box >= IDC_MARKER_FIRST + kMarkerBoxes)
            break;
        SetDlgItemText(box, AnnotationSpecification::GetAnnotationTypeLabel(static_cast<unsigned>(type)));
        CheckDlgButton(box, ticked ? BST_CHECKED : BST_UNCHECKED);
        GetDlgItem(box)->ShowWindow(SW_SHOW);
        m_BoxTypes[box] = type;
        ++box;
    }
    return true;
}

void CSelectUnmeasuredFamiliesDialog::OnOK() {
    for (const auto& [box, type] : m_BoxTypes)
        m_pSelection->m_SelectedMeasureTypes[type] = IsDlgButtonChecked(box) == BST_CHECKED;
    CPeriodAndLeadDlg::OnOK();
}

} // namespace Velt::BeatByBeat

/*
 * Edits the settings of the strip editor or the continuous viewer: RR display, centring, review
 * modes and the context view's scale and leads. OnInitDialog loads working copies of the values,
 * DoDataExchange moves them between those copies and the controls, and OnOK writes them to the
 * caller. The RR boxes and the lead list bypass the exchange and are read directly. The caller's
 * values are written only after the range checks and the lead check have passed, so a refused OK
 * changes none of them.
 */
#include "modules/stripeditor/DlgSQEOptions.h"

#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"

namespace Velt::StripEditor {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

CDlgSQEOptions::CDlgSQEOptions(CEditableECGView::LabelTypes& infoToDisplay, int& centring, int& contextShown,
                               int& reviewMode, int& mimic, Graphics::CECGDrawOptions& context, const CECG* ecg,
                               bool viewerMode, CWnd* parent)
    : CDialog("DLGSQEOPTIONS", parent), m_InfoToDisplay(infoToDisplay), m_iCentring(centring),
      m_iContextShown(contextShown), m_iReviewMode(reviewMode), m_iMimic(mimic), m_Context(context), m_pECG(ecg),
      m_bViewerMode(viewerMode) {}

void CDlgSQEOptions::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(298, 276);
    // The page title, with a doubled ampersand shown as one.
    SetDialogCaption(std::string(m_bViewerMode ? "Continuous ECG Viewer" : "Strip Editor") + " Settings");
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    CreateControl(m_RRGroup, "RR visualization", BS_GROUPBOX, 7, 7, 284, 34, 0xFFFF);
    CreateControl(m_DisplayRR, "Display RR [ms]", check, 15, 21, 120, 10, IDC_DISPLAY_RR);
    CreateControl(m_DisplayRRp, "Display RRp", check, 150, 21, 120, 10, IDC_DISPLAY_RRP);
    CreateControl(m_ItemGroup, "Current Item", BS_GROUPBOX, 7, 46, 284, 44, 0xFFFF);
    // WS_GROUP opens the radio group here and the one on the Review Modes box closes it, so the
    // two buttons exclude each other and DDX_Radio counts these two only: 0 for centring, 1 for
    // not centring.
    CreateControl(m_AlwaysCenter, "Always center the current item", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 60,
                  200, 10, IDC_ALWAYS_CENTER);
    CreateControl(m_DoNotCenter, "Do not center the current item", BS_AUTORADIOBUTTON, 15, 74, 200, 10,
                  IDC_DO_NOT_CENTER);
    CreateControl(m_ReviewGroup, "Review Modes", BS_GROUPBOX | WS_GROUP, 7, 95, 284, 44, 0xFFFF);
    // The doubled ampersand shows as a single one; a lone one would mark a shortcut letter.
    CreateControl(m_Review, "Enable Rhythm Annotations && Beats Review Mode", check, 15, 109, 260, 10, IDC_REVIEW_MODE);
    CreateControl(m_Mimic, "Mimic Template Layout", check, 15, 123, 200, 10, IDC_MIMIC);
    CreateControl(m_ContextGroup, "Context View", BS_GROUPBOX, 7, 144, 284, 106, 0xFFFF);
    CreateControl(m_ContextView, "Enable/Disable Context View", check, 15, 158, 140, 10, IDC_CONTEXT_VIEW);
    CreateControl(m_SecondsLabel, "# of seconds [5-1800]", SS_LEFT, 15, 177, 85, 8, 0xFFFF);
    CreateControl(m_Seconds, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 102, 175, 45, 13, IDC_SECONDS);
    CreateControl(m_MVoltsLabel, "# of mvolts [1-10]", SS_LEFT, 15, 196, 85, 8, 0xFFFF);
    CreateControl(m_MVolts, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 102, 194, 45, 13, IDC_MVOLTS);
    CreateControl(m_LeadsLabel, "Leads to visualize:", SS_LEFT, 160, 158, 120, 8, 0xFFFF);
    CreateControl(m_Leads, "", LVS_REPORT | WS_BORDER | WS_TABSTOP, 160, 170, 124, 74, IDC_LEADS);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 187, 255, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 241, 255, 50, 14, IDCANCEL);
}

bool CDlgSQEOptions::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const auto& [type, shown] : m_InfoToDisplay) {
        if (type == AT_RR_VALUE)
            m_DisplayRR.SetCheck(shown ? 1 : 0);
        else if (type == AT_RRp_VALUE)
            m_DisplayRRp.SetCheck(shown ? 1 : 0);
    }
    // The RRp box is hidden and disabled but has been loaded above, so OnOK writes back the value
    // it came with.
    m_DisplayRRp.ShowWindow(SW_HIDE);
    m_DisplayRRp.EnableWindow(FALSE);

    m_Leads.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_Leads.InsertColumn(0, "Lead", LVCFMT_CENTER, 100);
    m_Leads.InsertColumn(1, "Sel.", LVCFMT_CENTER, 30);
    const std::vector<CLeadID>& order = m_Context.ViewOptions.LeadsOrderSingleLine;
    if (m_pECG) {
        for (std::size_t c = 0; c < m_pECG->size(); ++c) {
            const CLeadID& lead = (*m_pECG)[c]->GetLeadID();
            const int row = m_Leads.InsertItem(int(c), lead.GetLabel());
            // The row keeps its channel's index, from which OnOK gets the lead again. A row starts
            // checked when its lead is in the context view's present order.
            m_Leads.SetItemData(row, c);
            m_Leads.SetCheck(row, std::find(order.begin(), order.end(), lead) != order.end() ? TRUE : FALSE);
        }
    }
    m_iCentringValue = m_iCentring;
    m_iContextValue = m_iContextShown;
    m_iReviewValue = m_iReviewMode;
    m_iMimicValue = m_iMimic;
    m_dSeconds = m_Context.ViewOptions.SecondsPerLead;
    m_dMVolts = m_Context.ViewOptions.MilliVoltsPerLead;
    // Fills the controls from the copies above. It must come before EnableContextControls, which
    // reads the state of the context check box from the control.
    UpdateData(FALSE);
    EnableContextControls();
    return true;
}

// Runs in both directions: towards the controls on opening, and back from them with the range
// checks on OK.
void CDlgSQEOptions::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, IDC_ALWAYS_CENTER, m_iCentringValue);
    DDX_Check(dx, IDC_CONTEXT_VIEW, m_iContextValue);
    DDX_Check(dx, IDC_REVIEW_MODE, m_iReviewValue);
    DDX_Check(dx, IDC_MIMIC, m_iMimicValue);
    DDX_Text(dx, IDC_SECONDS, m_dSeconds);
    // The limits are checked on the whole part and only when saving: 7.5 s is tested as 7 and kept
    // as 7.5, while 4.9 s is tested as 4 and refused.
    if (dx->m_bSaveAndValidate)
        DDV_MinMaxInt(dx, int(m_dSeconds), 5, 1800);
    DDX_Text(dx, IDC_MVOLTS, m_dMVolts);
    if (dx->m_bSaveAndValidate)
        DDV_MinMaxInt(dx, int(m_dMVolts), 1, 10);
}

// Only greys the controls: their contents stay, and OnOK still reads and checks them with the
// context view off.
void CDlgSQEOptions::EnableContextControls() {
    const BOOL enable = m_ContextView.GetCheck() == 1 ? TRUE : FALSE;
    m_Leads.EnableWindow(enable);
    m_Seconds.EnableWindow(enable);
    m_MVolts.EnableWindow(enable);
}

BOOL CDlgSQEOptions::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_CONTEXT_VIEW && HIWORD(wParam) == BN_CLICKED) {
        EnableContextControls();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgSQEOptions::OnOK() {
    // A value out of range makes this fail, and the dialog stays open with the caller's values
    // untouched.
    if (!UpdateData(TRUE))
        return;
    // Collected in row order, which is the ECG's channel order, whatever order the settings held
    // before.
    std::vector<CLeadID> leads;
    for (int row = 0; row < m_Leads.GetItemCount(); ++row)
        if (m_Leads.GetCheck(row) && m_pECG)
            leads.push_back((*m_pECG)[m_Leads.GetItemData(row)]->GetLeadID());
    if (leads.empty()) {
        // Nothing is written while the dialog stays open: Cancel after this leaves the caller's values as they were.
        MessageBox(kNoLeads, "", MB_OK);
        return;
    }
    // Updates entries that exist already; a type absent from the caller's list is not added.
    for (auto& [type, shown] : m_InfoToDisplay) {
        if (type == AT_RR_VALUE)
            shown = m_DisplayRR.GetCheck() == 1;
        else if (type == AT_RRp_VALUE)
            shown = m_DisplayRRp.GetCheck() == 1;
    }
    m_iCentring = m_iCentringValue;
    m_iContextShown = m_iContextValue;
    m_iReviewMode = m_iReviewValue;
    m_iMimic = m_iMimicValue;
    m_Context.ViewOptions.SecondsPerLead = float(m_dSeconds);
    m_Context.ViewOptions.MilliVoltsPerLead = float(m_dMVolts);
    m_Context.ViewOptions.LeadsOrderSingleLine = leads;
    // Kept equal to the number of chosen leads, so that the context view has one strip for each.
    m_Context.ViewOptions.LeadPerColumn = int(leads.size());
    CDialog::OnOK();
}

} // namespace Velt::StripEditor

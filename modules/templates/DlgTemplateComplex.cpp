#include "modules/templates/DlgTemplateComplex.h"

#include "model/Holter.h"
#include "platform/os/UserPrompt.h"

namespace Velt::TemplateView {

using namespace Velt::Platform;

CDlgTemplateComplex::CDlgTemplateComplex(int* complexType, CHolter* recording, int templateMask, LeadPairs* leads,
                                         CWnd* parent)
    : CDialog("IDD_DIALOG_TMP_LENGTH", parent), m_pComplexType(complexType), m_pLeads(leads), m_pRecording(recording) {
    for (int i = 0; i < kLeads; ++i)
        m_TemplateLeadFlags.push_back((templateMask >> i) & 1);
}

void CDlgTemplateComplex::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(352, 127);
    SetDialogCaption("Template visualization options");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 106, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 183, 106, 50, 14, IDCANCEL);
    CreateControl(m_ComplexGroup, "Select the wave complex to visualize", BS_GROUPBOX, 7, 7, 135, 95, 0xFFFF);
    const char* names[] = {"Visualize PQRST waves", "Visualize PQRS waves", "Visualize QRS waves",
                           "Visualize QRST waves"};
    for (int k = 0; k < 4; ++k)
        CreateControl(m_Radios[std::size_t(k)], names[k], BS_AUTORADIOBUTTON | WS_TABSTOP | (k == 0 ? WS_GROUP : 0), 17,
                      22 + 18 * k, 116, 20, IDC_RADIO_PQRST + unsigned(k));
    CreateControl(m_LeadGroup, "Select the leads to visualize", BS_GROUPBOX | WS_GROUP, 146, 7, 197, 95, 0xFFFF);
    for (int i = 0; i < kLeads; ++i)
        CreateControl(m_LeadChecks[std::size_t(i)], "Check1", BS_AUTOCHECKBOX | WS_TABSTOP, i < 6 ? 154 : 255,
                      16 + 14 * (i % 6), 87, 13, IDC_CHECK_FIRST_LEAD + unsigned(i));
}

bool CDlgTemplateComplex::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pRecording) {
        try {
            m_pLeadECG = m_pRecording->GetChunck(0, 10); // its leads; the annotations are not needed
        } catch (const std::exception&) {
            m_pLeadECG.reset();
        }
    }
    // Without the recording's leads nothing can be chosen: the boxes keep their texts and stay off.
    for (int i = 0; i < kLeads; ++i) {
        m_LeadCheck[std::size_t(i)] = 0;
        if (!m_pLeadECG) {
            m_LeadChecks[std::size_t(i)].EnableWindow(FALSE);
            continue;
        }
        const bool present = std::size_t(i) < m_pLeadECG->size();
        if (present) {
            m_LeadChecks[std::size_t(i)].SetWindowText("Lead " + (*m_pLeadECG)[std::size_t(i)]->GetLeadID().GetLabel());
            if (m_pLeads)
                for (const auto& [lead, channel] : *m_pLeads)
                    if (lead == i)
                        m_LeadCheck[std::size_t(i)] = 1;
        } else {
            m_LeadChecks[std::size_t(i)].SetWindowText("");
        }
        m_LeadChecks[std::size_t(i)].EnableWindow(present && m_TemplateLeadFlags[std::size_t(i)] ? TRUE : FALSE);
    }
    UpdateData(FALSE);
    return true;
}

void CDlgTemplateComplex::DoDataExchange(CDataExchange* dx) {
    int dummy = 0;
    DDX_Radio(dx, IDC_RADIO_PQRST, m_pComplexType ? *m_pComplexType : dummy);
    for (int i = 0; i < kLeads; ++i)
        DDX_Check(dx, int(IDC_CHECK_FIRST_LEAD) + i, m_LeadCheck[std::size_t(i)]);
}

void CDlgTemplateComplex::OnOK() {
    if (!UpdateData(TRUE))
        return;
    LeadPairs chosen;
    int channel = -1;
    for (int i = 0; i < kLeads; ++i) {
        if (m_TemplateLeadFlags[std::size_t(i)])
            ++channel;
        // A lead templates are not computed on has no channel to draw, whatever its box says.
        if (m_LeadCheck[std::size_t(i)] && m_TemplateLeadFlags[std::size_t(i)] && m_pLeadECG &&
            std::size_t(i) < m_pLeadECG->size())
            chosen.emplace_back(i, channel);
    }
    if (chosen.empty()) {
        MessageBox("Please select at least one lead.", {}, MB_OK);
        return;
    }
    if (m_pLeads)
        *m_pLeads = chosen;
    CDialog::OnOK();
}

} // namespace Velt::TemplateView

/*
 * Shows the caller's string in an edit box and writes the edited text back when OK is pressed. The
 * string is held by reference, so it must outlive the dialog.
 */
#include "graphics/dialogs/InputDlg.h"

namespace Velt::Graphics {

using namespace Velt::Platform;

CInputDlg::CInputDlg(std::string& value, std::string prompt, CWnd* parent)
    : CDialog("INPUTDLG", parent), m_Value(value), m_PromptText(std::move(prompt)) {
    // kOkId is 500 rather than IDOK, so the button needs a handler of its own.
    MapCommand(kOkId, [this] { OnButtonOK(); });
}

void CInputDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(186, 73);
    SetDialogCaption("Input");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 129, 52, 50, 14, kOkId);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 7, 52, 50, 14, IDCANCEL);
    CreateControl(m_Edit, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 26, 23, 125, 18, kEditId);
    CreateControl(m_Prompt, "", SS_LEFT, 25, 10, 109, 9, kPromptId);
}

void CInputDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kEditId, m_Edit);
    DDX_Control(dx, kPromptId, m_Prompt);
}

bool CInputDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Edit.SetWindowText(m_Value);
    m_Prompt.SetWindowText(m_PromptText);
    SetWindowText(m_Title);
    m_Edit.SetFocus();
    return true;
}

void CInputDlg::OnButtonOK() {
    // The one write to the caller's string, made before EndDialog while the edit box still exists.
    m_Value = m_Edit.GetWindowText();
    EndDialog(IDOK);
}

} // namespace Velt::Graphics

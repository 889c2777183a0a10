/*
 * Lets the user tick the annotation types to print and, in a separate check box, the template
 * strips. OnInitDialog copies the options into the controls and OnOK copies them back, so edits
 * live in the controls alone until then. The options are reached through a plain pointer that is
 * not checked for null and must outlive the dialog.
 */
#include "modules/stripeditor/DlgAutomaticStrips.h"

namespace Velt::StripEditor {

using namespace Velt::Platform;

CDlgAutoStripSelection::CDlgAutoStripSelection(CAutomaticStripsOptions* options, CWnd* parent)
    : CDialog("IDD_DIALOG_AUTOSTRIP_OPTIONS", parent), m_pOptions(options) {}

void CDlgAutoStripSelection::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(234, 288);
    SetDialogCaption("Automatic Strips Selection");
    CreateControl(m_RhythmsGroup, "Rhythm Annotations To Print", BS_GROUPBOX, 7, 7, 220, 210, 0xFFFF);
    CreateControl(m_Rhythms, "", LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 14, 20, 206, 190, IDC_RHYTHMS);
    CreateControl(m_TemplatesGroup, "Additional Template To Print", BS_GROUPBOX, 7, 224, 220, 34, 0xFFFF);
    CreateControl(m_VTemplates, "V templates strips", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 238, 150, 10, IDC_V_TEMPLATES);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 123, 266, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 177, 266, 50, 14, IDCANCEL);
}

bool CDlgAutoStripSelection::OnInitDialog() {
    CDialog::OnInitDialog();
    // The check box of a row stands in its "Printed" column's place: the list's check boxes lead each row.
    m_Rhythms.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_Rhythms.InsertColumn(0, "Annotations", LVCFMT_LEFT, 220);
    m_Rhythms.InsertColumn(1, "Printed", LVCFMT_CENTER, 60);
    int row = 0;
    for (const auto& [type, printed] : m_pOptions->m_RhythmsToPrint) {
        m_Rhythms.InsertItem(row, GetAnnotationTypeLabel(type));
        // The row carries its annotation type as item data, so OnOK can find the matching entry by
        // type and does not depend on the row number.
        m_Rhythms.SetItemData(row, std::uintptr_t(type));
        m_Rhythms.SetCheck(row, printed ? TRUE : FALSE);
        ++row;
    }
    m_VTemplates.SetCheck(m_pOptions->m_bPrintVTemplates ? 1 : 0);
    return true;
}

void CDlgAutoStripSelection::OnOK() {
    for (int row = 0; row < m_Rhythms.GetItemCount(); ++row) {
        const auto type = AnnotationSpecification::ANNOTATION_TYPE(m_Rhythms.GetItemData(row));
        // The lookup uses find and not the index operator, so a type that has meanwhile left the
        // options is skipped and never added as a new entry.
        const auto entry = m_pOptions->m_RhythmsToPrint.find(type);
        if (entry != m_pOptions->m_RhythmsToPrint.end())
            entry->second = m_Rhythms.GetCheck(row) != FALSE;
    }
    m_pOptions->m_bPrintVTemplates = m_VTemplates.GetCheck() == 1;
    CDialog::OnOK();
}

} // namespace Velt::StripEditor

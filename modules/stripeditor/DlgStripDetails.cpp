/*
 * Edits one strip's comment, layout and length. Opening loads the controls from the strip and
 * disables the layouts that its length or the recording's leads do not allow. A new length leaves
 * through a signal instead of being written here, and the start time is read again afterwards
 * because the listener may have moved the strip. Comment and layout reach the strip on OK. The
 * strip must stay valid while the dialog is open.
 */
#include "modules/stripeditor/DlgStripDetails.h"

#include "model/Holter.h"
#include "platform/ui/WinMessages.h"

#include <cmath>
#include <cstdio>

namespace Velt::StripEditor {

using namespace Velt::Platform;

CDlgLabel::CDlgLabel(CStripToPrint* strip, CHolter* recording, CWnd* parent)
    : CDialog("IDD_DIALOG_LABEL", parent), m_pStrip(strip), m_pRecording(recording) {
    MapNotify(IDC_LENGTH, CBN_SELCHANGE, [this] { OnLengthChanged(); });
}

void CDlgLabel::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(263, 115);
    SetDialogCaption("Strip Details");
    CreateControl(m_CommentGroup, "Insert a comment for selected strip", BS_GROUPBOX, 7, 7, 160, 70, 0xFFFF);
    CreateControl(m_Comment, "", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, 14, 20, 146,
                  50, IDC_COMMENT);
    CreateControl(m_LayoutGroup, "Type Of Printing", BS_GROUPBOX, 174, 7, 82, 58, 0xFFFF);
    CreateControl(m_ThreeLeads, "3 Leads", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 181, 20, 70, 10,
                  IDC_THREE_LEADS);
    CreateControl(m_TwelveLeads, "Full 12 Leads", BS_AUTORADIOBUTTON, 181, 34, 70, 10, IDC_TWELVE_LEADS);
    CreateControl(m_Miniature, "Miniature", BS_AUTORADIOBUTTON, 181, 48, 70, 10, IDC_MINIATURE);
    CreateControl(m_LengthLabel, "Selection length: ", SS_LEFT, 7, 84, 72, 10, 0xFFFF);
    CreateControl(m_Length, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 80, 82, 44, 12, IDC_LENGTH);
    CreateControl(m_StartTime, "", SS_LEFT, 7, 100, 140, 10, IDC_START_TIME);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 152, 94, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 206, 94, 50, 14, IDCANCEL);
}

bool CDlgLabel::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Lengths.clear();
    // Six choices from 7 to 42 seconds. The map is sorted by length and the list is filled in the
    // same order, so position n means the same length in both, which the lookups by position rely
    // on.
    for (int seconds = 7; seconds <= 42; seconds += 7) {
        char text[16];
        std::snprintf(text, sizeof text, "%ds", seconds);
        m_Lengths[seconds] = text;
        m_Length.AddString(text);
    }
    // A strip of another length leaves the list without a choice.
    const int length = int(std::trunc(m_pStrip->m_fLength));
    const auto found = m_Lengths.find(length);
    m_Length.SetCurSel(found == m_Lengths.end() ? -1 : int(std::distance(m_Lengths.begin(), found)));
    if (m_pStrip->m_fLength < 14.0f)
        m_Miniature.EnableWindow(FALSE);
    int channels = 0;
    if (m_pRecording) {
        try {
            if (CHolterECGPtr first = m_pRecording->GetECG(0, 10, false))
                channels = int(first->size());
        } catch (const std::runtime_error&) {
            // A recording whose first seconds cannot be read offers no twelve-lead layout; the strip's other
            // settings stay available.
        }
    }
    if (channels <= 3)
        m_TwelveLeads.EnableWindow(FALSE);
    const int layout = m_pStrip->m_nLayout;
    // A strip stored with twelve leads falls back to three leads when the recording has no more
    // than three, so the disabled button is not the one checked.
    if (layout == kLayoutTwelveLeads && channels > 3)
        m_TwelveLeads.SetCheck(1);
    else if (layout == kLayoutMiniature)
        m_Miniature.SetCheck(1);
    else
        m_ThreeLeads.SetCheck(1);
    m_Comment.SetWindowText(m_pStrip->GetLabel(kStripEnglish));
    ShowStartTime();
    return true;
}

void CDlgLabel::ShowStartTime() {
    m_StartTime.SetWindowText("Starting at: " + m_pStrip->m_sStartTime);
}

void CDlgLabel::OnLengthChanged() {
    const int index = m_Length.GetCurSel();
    if (index < 0 || index >= int(m_Lengths.size()))
        return;
    const int length = std::next(m_Lengths.begin(), index)->first;
    const bool wasEnabled = m_Miniature.IsWindowEnabled();
    const bool miniatureChecked = m_Miniature.GetCheck() == 1;
    m_Miniature.EnableWindow(length > 13 ? TRUE : FALSE);
    // Of the offered lengths, 21 seconds and more switch to Miniature, 7 seconds switches from
    // Miniature back to 3 Leads, and 14 seconds keeps the choice.
    if (length > 20 && !miniatureChecked) {
        m_ThreeLeads.SetCheck(0);
        m_TwelveLeads.SetCheck(0);
        m_Miniature.SetCheck(1);
    } else if (wasEnabled && length <= 13 && miniatureChecked) {
        m_ThreeLeads.SetCheck(1);
        m_TwelveLeads.SetCheck(0);
        m_Miniature.SetCheck(0);
    }
    // Picking the current length again sends no signal. The signal must come before the start time
    // is shown, or the text would be that of the old position.
    if (m_pStrip->m_fLength != float(length))
        m_sigLengthChanged(length);
    ShowStartTime();
}

void CDlgLabel::OnOK() {
    std::string comment = m_Comment.GetWindowText();
    // An emptied box is stored as one space, so SetLabel gets a text that is not empty.
    if (comment.empty())
        comment = ' ';
    m_pStrip->SetLabel(comment);
    // With neither of the first two buttons checked the strip becomes a miniature.
    if (m_ThreeLeads.GetCheck() == 1)
        m_pStrip->m_nLayout = kLayoutThreeLeads;
    else if (m_TwelveLeads.GetCheck() == 1)
        m_pStrip->m_nLayout = kLayoutTwelveLeads;
    else
        m_pStrip->m_nLayout = kLayoutMiniature;
    CDialog::OnOK();
}

} // namespace Velt::StripEditor

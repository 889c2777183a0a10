/*
 * Asks for the name and extent of an analysis segment and hands both back through the caller's
 * references. Opening fills the duration list and computes a first segment. Each new choice in the
 * list computes it again from the caller's original positions, so choices do not build on one
 * another. OK copies out the segment computed last, once the name has been accepted.
 */
#include "modules/stripeditor/DlgSegmentDetails.h"

#include "model/Holter.h"
#include "platform/os/UserPrompt.h"

namespace Velt::StripEditor {

using namespace Velt::Platform;

CDlgSegmentDetails::CDlgSegmentDetails(CHolter* recording, std::string& name, double& first, double& second,
                                       CWnd* parent)
    : CDialog("DLGSEGMENTCREATION", parent), m_pRecording(recording), m_sName(name), m_dFirst(first),
      m_dSecond(second) {}

void CDlgSegmentDetails::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(186, 101);
    SetDialogCaption("Detailed Analysis segment");
    CreateControl(m_NameLabel, "Name:", SS_LEFT, 7, 9, 40, 8, 0xFFFF);
    CreateControl(m_NameBox, "", ES_AUTOHSCROLL | WS_TABSTOP, 50, 7, 129, 14, IDC_NAME);
    CreateControl(m_DurationLabel, "Duration:", SS_LEFT, 7, 28, 40, 8, 0xFFFF);
    CreateControl(m_Duration, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 26, 129, 13, IDC_DURATION);
    CreateControl(m_Times, "", ES_MULTILINE | ES_READONLY, 7, 45, 172, 28, IDC_TIMES);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 75, 80, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 129, 80, 50, 14, IDCANCEL);
}

bool CDlgSegmentDetails::OnInitDialog() {
    CDialog::OnInitDialog();
    m_NameBox.SetWindowText(m_sName);
    for (const std::string& item : SegmentDurations())
        m_Duration.AddString(item);
    // A single marked position opens the list at its default entry. With two positions their span
    // is the duration, so the list is disabled and shows no choice.
    const bool onsetOnly = SamePosition(m_dFirst, m_dSecond);
    m_Duration.EnableWindow(onsetOnly ? TRUE : FALSE);
    m_Duration.SetCurSel(onsetOnly ? kDefaultSegmentDuration : -1);
    ComputeAndShow();
    return true;
}

void CDlgSegmentDetails::ComputeAndShow() {
    if (!m_pRecording)
        return;
    const int selected = m_Duration.GetCurSel();
    // No choice (-1) counts as 0 hours, as when both ends were marked.
    const int hours = selected < 0 ? 0 : DurationHours(m_Duration.GetLBText(selected));
    m_Segment = ComputeSegment(m_dFirst, m_dSecond, hours, m_pRecording->GetSampleRate(),
                               double(m_pRecording->GetSamplesPerLead()));
    m_Times.SetWindowText(SegmentTimesText(*m_pRecording, m_Segment));
}

BOOL CDlgSegmentDetails::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word is the control and the high word its notification; other commands go on to the
    // base class.
    if (LOWORD(wParam) == IDC_DURATION && HIWORD(wParam) == CBN_SELCHANGE) {
        ComputeAndShow();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgSegmentDetails::OnOK() {
    // Nothing reaches the caller until the name has passed both checks.
    const std::string name = m_NameBox.GetWindowText();
    if (!IsPortableSegmentName(name)) {
        Platform::MessageBox(kInvalidSegmentName, "", MB_OK);
        return;
    }
    // Without a recording there are no protocol events to compare with, so only the first check
    // applies.
    if (m_pRecording && IsProtocolEventName(*m_pRecording, name)) {
        Platform::MessageBox(kUsedSegmentName, "", MB_OK);
        return;
    }
    m_dFirst = m_Segment.m_dStart;
    m_dSecond = m_Segment.m_dEnd;
    m_sName = name;
    CDialog::OnOK();
}

} // namespace Velt::StripEditor

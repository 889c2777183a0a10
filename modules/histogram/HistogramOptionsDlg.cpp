/*
 * Builds the histogram options dialog in code and moves values between its controls and the page's
 * options record. The record is held by reference, so it must outlive the dialog, and accepted
 * values need no copying back. Control ids double as array positions, which ties BuildDialog, Edit
 * and DoDataExchange to the same numbering.
 */
#include "modules/histogram/HistogramOptionsDlg.h"

namespace Velt::HistoView {

using namespace Velt::Platform;

CHistogramOptionsDlg::CHistogramOptionsDlg(CHistogramOptions& options, CWnd* parent)
    : CDialog(IDD, parent), m_Options(options) {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(161, 161);
    SetDialogCaption("Histograms Options");
}

CEdit& CHistogramOptionsDlg::Edit(unsigned id) {
    // Works because the six edit ids are consecutive, RR first: kDRRMin is 6010, which gives index
    // 3. The radio button ids lie outside the array and must not be passed.
    return m_Edits[id - kRRMin];
}

void CHistogramOptionsDlg::BuildDialog() {
    CreateControl(m_RRGroup, "RR Options", BS_GROUPBOX, 9, 15, 67, 72, IDC_STATIC);
    CreateControl(m_DRRGroup, "DRR Options", BS_GROUPBOX, 82, 15, 67, 72, IDC_STATIC);
    const char* names[] = {"Min", "Max", "Bin"};
    const int rrRows[] = {30, 44, 58}, drrRows[] = {31, 45, 58}, rrEdits[] = {31, 44, 58};
    for (int i = 0; i < 3; ++i) {
        CreateControl(m_Labels[i], names[i], SS_LEFT, 14, rrRows[i], 14, 9, IDC_STATIC);
        CreateControl(m_Labels[3 + i], names[i], SS_LEFT, 85, drrRows[i], 14, 9, IDC_STATIC);
        CreateControl(m_Edits[i], "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 29, rrEdits[i], 31, 12, kRRMin + i);
        CreateControl(m_Edits[3 + i], "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 103, drrRows[i], 31, 12,
                      kDRRMin + i);
    }
    CreateControl(m_SortGroup, "Sorting Mode", BS_GROUPBOX, 10, 90, 140, 47, IDC_STATIC);
    // WS_GROUP here and on the OK button encloses the three radio buttons as one group; their
    // order supplies the sortType number.
    CreateControl(m_Time, "Time", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 19, 101, 40, 9, kTime);
    CreateControl(m_Shortest, "Shortest First", BS_AUTORADIOBUTTON, 19, 112, 54, 9, kShortest);
    CreateControl(m_Longest, "Longest First", BS_AUTORADIOBUTTON, 19, 123, 53, 9, kLongest);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 140, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 81, 140, 50, 14, IDCANCEL);
}

bool CHistogramOptionsDlg::OnInitDialog() {
    return CDialog::OnInitDialog();
}

void CHistogramOptionsDlg::DoDataExchange(CDataExchange* dx) {
    // Each value goes into the record as soon as it is read and checked.
    DDX_Text(dx, kRRMin, m_Options.RRMin);
    DDV_MinMaxInt(dx, m_Options.RRMin, 150, 2000);
    DDX_Text(dx, kRRMax, m_Options.RRMax);
    // The lower limit uses the RRMin read just above, so the minimum has to be exchanged first:
    // 500 allows 501 to 3000.
    DDV_MinMaxInt(dx, m_Options.RRMax, m_Options.RRMin + 1, 3000);
    DDX_Text(dx, kRRBin, m_Options.RRBin);
    DDV_MinMaxInt(dx, m_Options.RRBin, 10, 500);
    DDX_Text(dx, kDRRMin, m_Options.DRRMin);
    DDV_MinMaxFloat(dx, float(m_Options.DRRMin), 0.0f, 0.5f);
    DDX_Text(dx, kDRRMax, m_Options.DRRMax);
    // The fixed limits of DRRMin and DRRMax cannot cross, so neither check refers to the other
    // value.
    DDV_MinMaxFloat(dx, float(m_Options.DRRMax), 1.5f, 10.0f);
    DDX_Text(dx, kDRRBin, m_Options.DRRBin);
    DDV_MinMaxFloat(dx, float(m_Options.DRRBin), 0.01f, 1.0f);
    // Button positions 0, 1 and 2 are the sortType values CollectBeatsInRange tests: time,
    // shortest first, longest first.
    DDX_Radio(dx, kTime, m_Options.sortType);
}

} // namespace Velt::HistoView

#include "modules/scanengine/RhythmOptionsPropertyPage.h"

#include <cmath>
#include <cstdlib>

namespace Velt::Sordel {

using namespace Velt::Platform;

namespace {

constexpr int kWidthDlu = 225;
constexpr int kHeightDlu = 241;
constexpr DWORD kNumber = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// value x scale with its fraction dropped. The small allowance keeps a value typed in decimals on the whole number
// it names: 2.3 s is 2300 ms, although 2.3 x 1000 is a hair below 2300 in binary.
std::int32_t Truncated(double value, double scale) {
    const double scaled = value * scale;
    return static_cast<std::int32_t>(std::trunc(scaled + (scaled >= 0 ? 1e-6 : -1e-6)));
}

struct SLabel {
    const char* text;
    int x, y, cx, cy;
};

// The texts and frames of the page, as they stand around the fields.
constexpr SLabel kLabels[] = {
    {"RRp Window:", 13, 14, 43, 9},
    {"Threshold:", 13, 42, 56, 12},
    {"bpm", 97, 42, 19, 8},
    {"Minimum Length", 121, 39, 30, 16},
    {"s", 189, 44, 8, 8},
    {"Ventricular Threshold:", 13, 82, 56, 16},
    {"bpm", 97, 86, 19, 8},
    {"Supra Ventricular Threshold:", 13, 101, 56, 17},
    {"bpm", 96, 106, 19, 8},
    {"Minimum Length:", 130, 76, 55, 10},
    {"s", 182, 92, 8, 8},
    {"beats", 167, 107, 23, 10},
    {"Prolonged RR Thr (RR/RRp ratio):", 13, 133, 83, 18},
    {"%", 128, 137, 19, 8},
    {"Pause Threshold:", 13, 154, 56, 12},
    // "ms" takes more than eight units in every face; there is room on its right.
    {"ms", 140, 154, 12, 8},
    {"Premature Index:", 14, 178, 67, 11},
    {"%", 97, 177, 19, 8},
    {"Minimum Atrial Fibrillation Length:", 14, 198, 109, 9},
    {"s", 156, 199, 8, 9},
};
constexpr SLabel kGroups[] = {
    {"Bradycardia", 7, 30, 211, 30},
    {"Tachycardia", 7, 64, 211, 63},
    {"S beats detection", 7, 165, 211, 26},
};

struct SField {
    int id;
    DWORD style;
    int x, y, cx, cy;
};

constexpr SField kFields[] = {
    {CRhythmOptionsPropertyPage::IDC_BRADY_THRESHOLD, kNumber, 70, 40, 21, 13},
    {CRhythmOptionsPropertyPage::IDC_BRADY_LENGTH, kEdit, 151, 42, 34, 13},
    {CRhythmOptionsPropertyPage::IDC_VENTRICULAR_THRESHOLD, kNumber, 70, 84, 21, 13},
    {CRhythmOptionsPropertyPage::IDC_SUPRA_THRESHOLD, kNumber, 70, 104, 21, 13},
    {CRhythmOptionsPropertyPage::IDC_TACHY_LENGTH, kEdit, 145, 89, 34, 13},
    {CRhythmOptionsPropertyPage::IDC_TACHY_BEATS, kNumber, 146, 104, 18, 13},
    {CRhythmOptionsPropertyPage::IDC_PROLONGED_RR, kNumber, 103, 135, 21, 13},
    {CRhythmOptionsPropertyPage::IDC_PAUSE_THRESHOLD, kEdit, 103, 152, 34, 13},
    {CRhythmOptionsPropertyPage::IDC_PREMATURE_INDEX, kNumber, 73, 175, 21, 13},
    {CRhythmOptionsPropertyPage::IDC_AFIB_LENGTH, kEdit, 124, 196, 29, 13},
};

} // namespace

CRhythmOptionsPropertyPage::CRhythmOptionsPropertyPage(const CVELTRhythmAnalysisOptions& options, bool readOnly,
                                                       bool supraDetectionOff)
    : CPropertyPage("IDD_PROPPAGE_ARRHYTHMIAOPTIONS"), m_bReadOnly(readOnly), m_bSupraDetectionOff(supraDetectionOff) {
    m_Options = options;
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Rhythm Analysis Settings";
    SetDialogSize(kWidthDlu, kHeightDlu);
    SetDialogFont("MS Shell Dlg", 8);
    MapCommand(IDC_RESET, [this] { OnReset(); });
    MapCommand(IDC_LENGTH_AS_TIME, [this] { OnLengthAsTime(); });
    MapCommand(IDC_LENGTH_IN_BEATS, [this] { OnLengthInBeats(); });
}

void CRhythmOptionsPropertyPage::BuildDialog() {
    for (const SLabel& group : kGroups)
        CreateControl(m_Buttons.emplace_back(), group.text, BS_GROUPBOX, group.x, group.y, group.cx, group.cy,
                      IDC_STATIC);
    for (const SLabel& label : kLabels)
        CreateControl(m_Labels.emplace_back(), label.text, SS_LEFT, label.x, label.y, label.cx, label.cy, IDC_STATIC);
    // The closed list is one line high; the opened one takes the room it needs.
    CreateControl(m_RRpWindow, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 63, 12, 31, 12, IDC_RRP_WINDOW);
    for (const SField& field : kFields)
        CreateControl(m_Edits.emplace_back(), "", field.style, field.x, field.y, field.cx, field.cy,
                      static_cast<UINT>(field.id));
    // Bare buttons: the fields beside them say what they choose.
    CreateControl(m_Buttons.emplace_back(), "", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 133, 92, 8, 8,
                  IDC_LENGTH_AS_TIME);
    CreateControl(m_Buttons.emplace_back(), "", BS_AUTORADIOBUTTON | WS_TABSTOP, 133, 106, 8, 8, IDC_LENGTH_IN_BEATS);
    CreateControl(m_Buttons.emplace_back(), "Detect S Beats", BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 125, 178, 67,
                  8, IDC_DETECT_S_BEATS);
    CreateControl(m_Buttons.emplace_back(), "Reset to defaults", BS_PUSHBUTTON | WS_TABSTOP, 146, 219, 72, 15,
                  IDC_RESET);
}

void CRhythmOptionsPropertyPage::DoDataExchange(CDataExchange* dx) {
    DDX_CBString(dx, IDC_RRP_WINDOW, m_sRRpWindow);
    DDX_Text(dx, IDC_BRADY_THRESHOLD, m_iBradyThreshold);
    DDV_MinMaxInt(dx, m_iBradyThreshold, 1, 90);
    DDX_Text(dx, IDC_PAUSE_THRESHOLD, m_iPauseThreshold);
    DDV_MinMaxInt(dx, m_iPauseThreshold, 1000, 20000);
    DDX_Text(dx, IDC_VENTRICULAR_THRESHOLD, m_iVentricularThreshold);
    DDV_MinMaxInt(dx, m_iVentricularThreshold, 1, 500);
    DDX_Text(dx, IDC_SUPRA_THRESHOLD, m_iSupraThreshold);
    DDV_MinMaxInt(dx, m_iSupraThreshold, 1, 500);
    DDX_Text(dx, IDC_TACHY_LENGTH, m_dTachyLength);
    DDV_MinMaxDouble(dx, m_dTachyLength, 1.0, 50.0);
    DDX_Text(dx, IDC_BRADY_LENGTH, m_dBradyLength);
    DDV_MinMaxDouble(dx, m_dBradyLength, 1.0, 50.0);
    DDX_Text(dx, IDC_PREMATURE_INDEX, m_iPrematureIndex);
    DDV_MinMaxInt(dx, m_iPrematureIndex, 10, 90);
    DDX_Text(dx, IDC_PROLONGED_RR, m_iProlongedRR);
    DDV_MinMaxInt(dx, m_iProlongedRR, 10, 1000);
    DDX_Text(dx, IDC_AFIB_LENGTH, m_dAfibLength);
    // Only the whole seconds count.
    DDV_MinMaxDouble(dx, std::trunc(m_dAfibLength), 0, 3600);
    DDX_Text(dx, IDC_TACHY_BEATS, m_iTachyBeats);
}

bool CRhythmOptionsPropertyPage::OnInitDialog() {
    if (m_RRpWindow.GetCount() == 0)
        for (const char* size : {"4", "8", "12", "16"})
            m_RRpWindow.AddString(size);
    m_sRRpWindow = std::to_string(m_Options.GetRRpWindowSize());
    m_iBradyThreshold = m_Options.GetBradyThreshold();
    m_dBradyLength = m_Options.GetBradyDuration() / 1000.0;
    m_iProlongedRR = m_Options.GetProlongedRRInterval();
    m_iPrematureIndex = m_Options.GetPrematureIndex();
    m_iVentricularThreshold = m_Options.GetVentricularTachyThreshold();
    m_iSupraThreshold = m_Options.GetSupraVentricularTachyThreshold();
    m_dTachyLength = m_Options.GetTachyDuration() / 1000.0;
    m_iPauseThreshold = m_Options.GetPauseThreshold();
    m_dAfibLength = m_Options.GetAfibDuration();
    m_iTachyBeats = m_Options.GetTachyDurationBeats();
    CheckDlgButton(IDC_DETECT_S_BEATS, m_Options.GetDetectSBeats() != 0 ? BST_CHECKED : BST_UNCHECKED);

    const bool inBeats = m_Options.GetTachyMinDurationType() != 0;
    CheckDlgButton(IDC_LENGTH_AS_TIME, inBeats ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_LENGTH_IN_BEATS, inBeats ? BST_CHECKED : BST_UNCHECKED);
    EnableControls({IDC_TACHY_BEATS}, inBeats);
    EnableControls({IDC_TACHY_LENGTH}, !inBeats);

    if (m_bReadOnly) {
        EnableControls({IDC_RRP_WINDOW, IDC_BRADY_THRESHOLD, IDC_PAUSE_THRESHOLD, IDC_VENTRICULAR_THRESHOLD,
                        IDC_SUPRA_THRESHOLD, IDC_TACHY_LENGTH, IDC_BRADY_LENGTH, IDC_PREMATURE_INDEX, IDC_PROLONGED_RR,
                        IDC_RESET, IDC_DETECT_S_BEATS, IDC_AFIB_LENGTH, IDC_LENGTH_IN_BEATS, IDC_LENGTH_AS_TIME,
                        IDC_TACHY_BEATS},
                       false);
    } else if (m_bSupraDetectionOff) {
        EnableControls({IDC_RRP_WINDOW, IDC_BRADY_THRESHOLD, IDC_SUPRA_THRESHOLD, IDC_BRADY_LENGTH, IDC_PREMATURE_INDEX,
                        IDC_PROLONGED_RR, IDC_DETECT_S_BEATS},
                       false);
    }
    UpdateData(FALSE);
    return true;
}

void CRhythmOptionsPropertyPage::EnableControls(const std::vector<int>& ids, bool enable) {
    for (int id : ids)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable ? TRUE : FALSE);
}

// The radio buttons form their own group: clicking one clears the other.
void CRhythmOptionsPropertyPage::OnLengthAsTime() {
    EnableControls({IDC_TACHY_BEATS}, false);
    EnableControls({IDC_TACHY_LENGTH}, true);
}

void CRhythmOptionsPropertyPage::OnLengthInBeats() {
    EnableControls({IDC_TACHY_BEATS}, true);
    EnableControls({IDC_TACHY_LENGTH}, false);
}

void CRhythmOptionsPropertyPage::OnOK() {
    if (!UpdateData(TRUE))
        return;
    m_Options.SetRRpWindowSize(std::atoi(m_sRRpWindow.c_str()));
    m_Options.SetBradyThreshold(m_iBradyThreshold);
    m_Options.SetBradyDuration(Truncated(m_dBradyLength, 1000));
    m_Options.SetProlongedRRInterval(m_iProlongedRR);
    m_Options.SetPrematureIndex(m_iPrematureIndex);
    m_Options.SetVentricularTachyThreshold(m_iVentricularThreshold);
    m_Options.SetSupraVentricularTachyThreshold(m_iSupraThreshold);
    m_Options.SetTachyDuration(Truncated(m_dTachyLength, 1000));
    m_Options.SetPauseThreshold(m_iPauseThreshold);
    m_Options.SetAfibDuration(Truncated(m_dAfibLength, 1));
    m_Options.SetTachyMinDurationType(IsDlgButtonChecked(IDC_LENGTH_IN_BEATS) == BST_CHECKED ? 1 : 0);
    m_Options.SetTachyDurationBeats(m_iTachyBeats);
    CPropertyPage::OnOK();
}

void CRhythmOptionsPropertyPage::OnReset() {
    m_Options.ResetDefaults();
    if (m_bSupraDetectionOff)
        m_Options.SetDetectSBeats(0);
    OnInitDialog();
}

} // namespace Velt::Sordel

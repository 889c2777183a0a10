#include "modules/reviewtable/TableOptionsDlg.h"

#include "platform/os/UserPrompt.h"

#include <boost/lexical_cast.hpp>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velt::ReviewTable {

using namespace Velt::Platform;
namespace pt = boost::posix_time;

namespace {

using IdKeys = std::pair<UINT, std::vector<const char*>>;

// The column boxes and the keys each sets, in the order OK stores them.
const std::vector<IdKeys>& GroupBoxes() {
    static const std::vector<IdKeys> boxes{
        {CTableOptionsDlg::IDC_RR, {"RR Average", "RR Max", "RR Min"}},
        {CTableOptionsDlg::IDC_HR, {"HR Average", "HR Max", "HR Min"}},
        {CTableOptionsDlg::IDC_ATRIAL, {"ATachy", "AFlutter", "AFib"}},
        {CTableOptionsDlg::IDC_VENTRICULAR, {"Torsade de Pointes", "VFib", "VFlutter"}},
        {CTableOptionsDlg::IDC_BRADY, {"Prolonged RR Intervals", "Pauses", "Brady"}},
        {CTableOptionsDlg::IDC_SVPB, {"SV Run", "SV Couplet", "SVPB Isolated", "SV Tachy"}},
        {CTableOptionsDlg::IDC_VPB, {"V Run", "V Couplet", "V Isolated", "V Tachy"}},
        {CTableOptionsDlg::IDC_ST, {"ST Elev", "ST Depr"}},
        {CTableOptionsDlg::IDC_N, {"N Beats"}},
        {CTableOptionsDlg::IDC_V, {"V Beats"}},
        {CTableOptionsDlg::IDC_S, {"S Beats"}},
        {CTableOptionsDlg::IDC_PACE, {"P Beats"}},
        {CTableOptionsDlg::IDC_CALIB, {"C Beats"}},
        {CTableOptionsDlg::IDC_FUSION, {"F Beats"}},
        {CTableOptionsDlg::IDC_UNKNOWN, {"U Beats"}},
        {CTableOptionsDlg::IDC_VESC, {"E Beats"}},
        {CTableOptionsDlg::IDC_BBB, {"B Beats"}}};
    return boxes;
}

// The pair boxes, hidden: they show their keys and always store them hidden.
const std::vector<std::pair<UINT, const char*>>& PairBoxes() {
    static const std::vector<std::pair<UINT, const char*>> boxes{
        {CTableOptionsDlg::IDC_NN, "NN"}, {CTableOptionsDlg::IDC_NS, "NS/SN"}, {CTableOptionsDlg::IDC_NV, "NV/VN"},
        {CTableOptionsDlg::IDC_SS, "SS"}, {CTableOptionsDlg::IDC_VV, "VV"},    {CTableOptionsDlg::IDC_NON_X, "non X"},
        {CTableOptionsDlg::IDC_X, "X"}};
    return boxes;
}

// The key a group box is filled from.
const char* InitialKey(UINT id) {
    switch (id) {
    case CTableOptionsDlg::IDC_RR:
        return "RR Min";
    case CTableOptionsDlg::IDC_HR:
        return "HR Min";
    case CTableOptionsDlg::IDC_ATRIAL:
        return "AFib";
    case CTableOptionsDlg::IDC_VENTRICULAR:
        return "VFib";
    case CTableOptionsDlg::IDC_BRADY:
        return "Brady";
    case CTableOptionsDlg::IDC_SVPB:
        return "SV Tachy";
    case CTableOptionsDlg::IDC_VPB:
        return "V Tachy";
    case CTableOptionsDlg::IDC_ST:
        return "ST Depr";
    default:
        return nullptr;
    }
}

const char* const kBinTexts[] = {"10m", "15m", "20m", "30m", "60m", "90m", "120m", "180m", "5h", "12h", "24h"};

std::tm ClockOf(const pt::time_duration& duration) {
    std::tm time{};
    time.tm_year = 90;
    time.tm_mon = 0;
    time.tm_mday = 1;
    time.tm_hour = int(duration.hours());
    time.tm_min = int(duration.minutes());
    time.tm_sec = int(duration.seconds());
    return time;
}

pt::time_duration DurationOf(const std::tm& time) {
    return pt::time_duration(time.tm_hour, time.tm_min, time.tm_sec);
}

// A whole unsigned decimal number of at most 59; false otherwise.
bool ReadInitialPart(const std::string& text, int& value) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value <= 59;
}

} // namespace

CTableOptionsDlg::CTableOptionsDlg(CTableViewOptions& options, bool multiday, CWnd* parent)
    : CDialog(IDD, parent), m_Options(options), m_bMultiday(multiday) {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(307, 269);
    SetDialogCaption("Table Options");
    MapCommand(IDC_T3, [this] { OnT3Clicked(); });
    MapCommand(IDC_RECORDING_START, [this] { OnDayChangeClicked(false); });
    MapCommand(IDC_CUSTOM_DAY_CHANGE, [this] { OnDayChangeClicked(true); });
}

void CTableOptionsDlg::BuildDialog() {
    const auto button = [this](const std::string& text, DWORD style, int x, int y, int cx, int cy, UINT id) {
        m_Buttons.emplace_back();
        CreateControl(m_Buttons.back(), text, style, x, y, cx, cy, id);
        return &m_Buttons.back();
    };
    const auto label = [this](const std::string& text, int x, int y, int cx) {
        m_Labels.emplace_back();
        CreateControl(m_Labels.back(), text, SS_LEFT, x, y, cx, 8, IDC_STATIC);
    };
    const auto picker = [this](int x, int y, UINT id) {
        m_Pickers.emplace_back();
        CreateControl(m_Pickers.back(), "", DTS_TIMEFORMAT | DTS_UPDOWN | DTS_RIGHTALIGN | WS_TABSTOP, x, y, 45, 12,
                      id);
    };
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    button("Select Columns", BS_GROUPBOX, 7, 7, 282, 142, IDC_STATIC);
    button("Rhythm & Beat", BS_GROUPBOX, 22, 20, 159, 112, IDC_STATIC);
    button("", BS_GROUPBOX, 27, 30, 150, 23, IDC_STATIC);
    button("RR", check, 30, 39, 30, 10, IDC_RR);
    button("HR", check, 69, 39, 30, 10, IDC_HR);
    button("StDev", check, 131, 39, 40, 10, IDC_STDEV);
    button("ms", BS_AUTORADIOBUTTON | WS_DISABLED, 77, 47, 21, 8, IDC_MS)->ShowWindow(SW_HIDE);
    button("bpm", BS_AUTORADIOBUTTON | WS_DISABLED, 100, 47, 23, 8, IDC_BPM)->ShowWindow(SW_HIDE);
    button("Atrial Fibrilaltion/A Flutter/A Tachy", check, 30, 59, 145, 10, IDC_ATRIAL);
    button("V Fibrillation/V Flutter/TdP", check, 30, 70, 125, 10, IDC_VENTRICULAR);
    button("Brady/Pause/Prolonged RR", check, 30, 81, 115, 10, IDC_BRADY);
    button("", BS_GROUPBOX, 27, 90, 150, 37, IDC_STATIC);
    button("SVPB Arrhythmias", check, 30, 99, 80, 10, IDC_SVPB);
    button("Bg/Tg", check, 120, 105, 40, 11, IDC_BGTG);
    button("VPB Arrhythmias", check, 30, 110, 80, 10, IDC_VPB);
    button("Analyzed Time", check, 30, 135, 70, 10, IDC_ANALYZED);
    button("Label", BS_GROUPBOX, 185, 20, 98, 112, IDC_STATIC);
    button("N", check, 192, 31, 30, 10, IDC_N);
    button("V", check, 192, 42, 30, 10, IDC_V);
    button("S", check, 192, 53, 30, 10, IDC_S);
    button("Pace", check, 192, 64, 36, 10, IDC_PACE);
    button("Calib", check, 192, 75, 36, 10, IDC_CALIB);
    button("Fusion", check, 233, 31, 45, 10, IDC_FUSION);
    button("Unknown", check, 233, 42, 48, 10, IDC_UNKNOWN);
    button("Vesc", check, 233, 53, 40, 10, IDC_VESC);
    button("BBB", check, 233, 64, 40, 10, IDC_BBB);
    for (const auto& [id, key] : PairBoxes())
        button(key, check, 233, 86, 40, 10, id)->ShowWindow(SW_HIDE);
    button("ST Episodes", check, 233, 135, 51, 10, IDC_ST)->ShowWindow(SW_HIDE);
    button("Row Options", BS_GROUPBOX, 7, 150, 282, 35, IDC_STATIC);
    label("Time Bins:", 12, 166, 40);
    CreateControl(m_Bins, "", CBS_DROPDOWNLIST | WS_TABSTOP, 54, 164, 40, 14, IDC_BINS);
    label("Minutes", 98, 166, 40);
    label("Initial time (mm:ss)", 150, 166, 72);
    CreateControl(m_Minutes, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 224, 164, 16, 12, IDC_MINUTES);
    label(":", 243, 166, 6);
    CreateControl(m_Seconds, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 251, 164, 16, 12, IDC_SECONDS);
    button("Day/Night Options", BS_GROUPBOX, 7, 186, 283, 56, IDC_STATIC);
    label("Day:", 12, 200, 28);
    label("from", 40, 200, 16);
    picker(58, 198, IDC_DAY_FROM);
    label("to", 106, 200, 10);
    picker(118, 198, IDC_DAY_TO);
    label("Night:", 12, 213, 28);
    label("from", 40, 213, 16);
    picker(58, 211, IDC_NIGHT_FROM);
    label("to", 106, 213, 10);
    picker(118, 211, IDC_NIGHT_TO);
    button("T3:", check, 10, 226, 28, 10, IDC_T3);
    label("from", 40, 226, 16);
    picker(58, 224, IDC_T3_FROM);
    label("to", 106, 226, 10);
    picker(118, 224, IDC_T3_TO);
    button("Day change time", BS_GROUPBOX, 169, 195, 117, 42, IDC_STATIC);
    button("Recording start time", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 175, 208, 107, 10, IDC_RECORDING_START);
    button("", BS_AUTORADIOBUTTON, 175, 221, 10, 10, IDC_CUSTOM_DAY_CHANGE);
    picker(189, 220, IDC_DAY_CHANGE);
    button("OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 96, 248, 50, 14, IDOK);
    button("Cancel", BS_PUSHBUTTON | WS_TABSTOP, 161, 248, 50, 14, IDCANCEL);
}

CButton& CTableOptionsDlg::Check(UINT id) {
    for (CButton& b : m_Buttons)
        if (b.GetDlgCtrlID() == id)
            return b;
    throw std::out_of_range("no button " + std::to_string(id));
}

CDateTimeCtrl& CTableOptionsDlg::Picker(UINT id) {
    for (CDateTimeCtrl& p : m_Pickers)
        if (p.GetDlgCtrlID() == id)
            return p;
    throw std::out_of_range("no picker " + std::to_string(id));
}

int CTableOptionsDlg::ParseBinText(const std::string& text) {
    if (const std::size_t m = text.find('m'); m != std::string::npos)
        return int(boost::lexical_cast<unsigned>(text.substr(0, m)));
    if (const std::size_t h = text.find('h'); h != std::string::npos)
        return int(boost::lexical_cast<unsigned>(text.substr(0, h))) * 60;
    return -1;
}

int CTableOptionsDlg::FindBinIndex(int minutes) const {
    for (int i = 0; i < m_Bins.GetCount(); ++i) {
        try {
            if (ParseBinText(m_Bins.GetLBText(i)) == minutes)
                return i;
        } catch (const boost::bad_lexical_cast&) {
            // A bin text without its number of minutes or hours matches no bin.
        }
    }
    return 4;
}

bool CTableOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (UINT id = IDC_NN; id <= IDC_VENTRICULAR; ++id)
        if (CWnd* control = GetDlgItem(int(id)))
            control->EnableWindow(!m_bMultiday);
    for (const auto& [id, keys] : GroupBoxes()) {
        const char* key = InitialKey(id);
        Check(id).SetCheck(m_Options.Column(key ? key : keys.front()) ? 1 : 0);
    }
    for (const auto& [id, key] : PairBoxes())
        Check(id).SetCheck(m_Options.Column(key) ? 1 : 0);
    Check(IDC_STDEV).SetCheck(m_Options.showStDev);
    Check(IDC_BGTG).SetCheck(m_Options.showBgTg);
    Check(IDC_ANALYZED).SetCheck(m_Options.showAnalizedTime);
    m_Bins.ResetContent();
    if (m_bMultiday) {
        m_Bins.AddString("24h");
        m_Bins.SetCurSel(0);
    } else {
        for (const char* text : kBinTexts)
            m_Bins.AddString(text);
        m_Bins.SetCurSel(FindBinIndex(m_Options.timeBin));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d", m_Options.binInitialMinutes);
    m_Minutes.SetWindowText(text);
    std::snprintf(text, sizeof text, "%02d", m_Options.binInitialSeconds);
    m_Seconds.SetWindowText(text);
    Picker(IDC_DAY_FROM).SetTime(ClockOf(m_Options.DayTimeStart));
    Picker(IDC_DAY_TO).SetTime(ClockOf(m_Options.DayTimeEnd));
    Picker(IDC_NIGHT_FROM).SetTime(ClockOf(m_Options.NightTimeStart));
    Picker(IDC_NIGHT_TO).SetTime(ClockOf(m_Options.NightTimeEnd));
    Picker(IDC_T3_FROM).SetTime(ClockOf(m_Options.CustomTimeStart));
    Picker(IDC_T3_TO).SetTime(ClockOf(m_Options.CustomTimeEnd));
    Picker(IDC_DAY_CHANGE).SetTime(ClockOf(m_Options.CustomDayChangeTime));
    for (CDateTimeCtrl& p : m_Pickers)
        p.SetFormat("HH:mm:ss");
    Check(IDC_T3).SetCheck(m_Options.enableCustomPeriod);
    OnT3Clicked();
    Check(IDC_RECORDING_START).SetCheck(!m_Options.useCustomDayChangeTime);
    Check(IDC_CUSTOM_DAY_CHANGE).SetCheck(m_Options.useCustomDayChangeTime);
    Picker(IDC_DAY_CHANGE).EnableWindow(m_Options.useCustomDayChangeTime);
    return true;
}

void CTableOptionsDlg::OnT3Clicked() {
    const bool on = Check(IDC_T3).GetCheck() != 0;
    Picker(IDC_T3_FROM).EnableWindow(on);
    Picker(IDC_T3_TO).EnableWindow(on);
}

void CTableOptionsDlg::OnDayChangeClicked(bool custom) {
    Check(custom ? IDC_RECORDING_START : IDC_CUSTOM_DAY_CHANGE).SetCheck(0);
    Check(custom ? IDC_CUSTOM_DAY_CHANGE : IDC_RECORDING_START).SetCheck(1);
    Picker(IDC_DAY_CHANGE).EnableWindow(custom);
}

bool CTableOptionsDlg::StoreControls(CTableViewOptions& record) {
    const auto checked = [this](UINT id) { return Check(id).GetCheck() != 0; };
    record.showStDev = checked(IDC_STDEV);
    record.showBgTg = checked(IDC_BGTG);
    bool any = false;
    for (const auto& [id, keys] : GroupBoxes()) {
        any = any || checked(id);
        for (const char* key : keys)
            record.columnVis[key] = checked(id);
    }
    record.columnVis["RR StDev"] = checked(IDC_RR) && record.showStDev;
    record.columnVis["HR StDev"] = checked(IDC_HR) && record.showStDev;
    for (const char* key : {"V Tg", "V Bg"})
        record.columnVis[key] = checked(IDC_VPB) && record.showBgTg;
    for (const char* key : {"SV Tg", "SV Bg"})
        record.columnVis[key] = checked(IDC_SVPB) && record.showBgTg;
    for (const auto& [id, key] : PairBoxes())
        record.columnVis[key] = false;
    if (!any) {
        MessageBox("Please select at least one item", {}, MB_OK);
        return false;
    }
    record.showAnalizedTime = checked(IDC_ANALYZED);
    if (!m_bMultiday) {
        const int minutes = m_Bins.GetCurSel() >= 0 ? ParseBinText(m_Bins.GetLBText(m_Bins.GetCurSel())) : -1;
        if (IsValidTimeBin(minutes))
            record.timeBin = minutes;
    }
    int m = 0, s = 0;
    if (!ReadInitialPart(m_Minutes.GetWindowText(), m) || !ReadInitialPart(m_Seconds.GetWindowText(), s)) {
        MessageBox("Invalid initial time!!", {}, MB_OK);
        return false;
    }
    record.binInitialMinutes = m;
    record.binInitialSeconds = s;
    record.DayTimeStart = DurationOf(Picker(IDC_DAY_FROM).GetTime());
    record.DayTimeEnd = DurationOf(Picker(IDC_DAY_TO).GetTime());
    record.NightTimeStart = DurationOf(Picker(IDC_NIGHT_FROM).GetTime());
    record.NightTimeEnd = DurationOf(Picker(IDC_NIGHT_TO).GetTime());
    record.enableCustomPeriod = checked(IDC_T3);
    if (record.enableCustomPeriod) {
        record.CustomTimeStart = DurationOf(Picker(IDC_T3_FROM).GetTime());
        record.CustomTimeEnd = DurationOf(Picker(IDC_T3_TO).GetTime());
        if (record.CustomTimeStart == record.CustomTimeEnd) {
            MessageBox("Invalid T3! Start and end cannot be equal.", {}, MB_OK);
            return false;
        }
    }
    record.useCustomDayChangeTime = checked(IDC_CUSTOM_DAY_CHANGE);
    if (record.useCustomDayChangeTime)
        record.CustomDayChangeTime = DurationOf(Picker(IDC_DAY_CHANGE).GetTime());
    if (m_bMultiday)
        record.SetLongDefaults();
    return true;
}

void CTableOptionsDlg::OnOK() {
    // The record changes only when every check passes, so a refused OK followed by Cancel leaves it as it was.
    CTableViewOptions edited = m_Options;
    if (!StoreControls(edited))
        return;
    m_Options = edited;
    CDialog::OnOK();
}

} // namespace Velt::ReviewTable

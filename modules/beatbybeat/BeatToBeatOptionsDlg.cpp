#include "modules/beatbybeat/BeatToBeatOptionsDlg.h"

#include "model/Holter.h"
#include "model/HolterECG.h"
#include "platform/os/UserPrompt.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <ctime>

namespace Velt::BeatByBeat {

using namespace Velt::Platform;
using Dlg = CBeatToBeatOptionsDlg;
namespace pt = boost::posix_time;

namespace {

constexpr int kWidthDlu = 300;
constexpr int kHeightDlu = 258;
constexpr int kLeads = 12;
constexpr DWORD kNumber = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

void Message(const std::string& text) {
    Velt::Platform::MessageBox(text, {}, MB_OK);
}

} // namespace

CBeatToBeatOptionsDlg::CBeatToBeatOptionsDlg(const Sordel::CQTAnalysisOptions& options, Velt::CHolter* recording,
                                             bool stSettings, bool readOnly)
    : CPropertyPage("IDD_PROPPAGE_B2BOPTIONS"), m_Options(options), m_pRecording(recording), m_bSTSettings(stSettings),
      m_bReadOnly(readOnly) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Beats Measure Options";
    SetDialogSize(kWidthDlu, kHeightDlu);
    SetDialogFont("MS Shell Dlg", 8);
    for (int i = 0; i < kLeads; ++i) {
        m_LeadFlags[std::size_t(i)] = (m_Options.GetChnlMask() >> i) & 1;
        MapCommand(static_cast<UINT>(IDC_LEAD_FIRST + i), [this, i] { OnLeadClicked(i); });
    }
    MapCommand(IDC_FAMILIES, [this] {
        m_iFamilies = 1;
        Enable(IDC_TIME_BIN, !m_bReadOnly);
    });
    MapCommand(IDC_ALL_BEATS, [this] {
        m_iFamilies = 0;
        Enable(IDC_TIME_BIN, false);
    });
    for (int id : {IDC_ENTIRE_RECORDING, IDC_PERIODS, PeriodCheck(0), PeriodCheck(1), PeriodCheck(2)})
        MapCommand(static_cast<UINT>(id), [this] { RefreshPeriodControls(); });
    MapCommand(IDC_MEASURE_VM, [this] { OnMeasureVM(); });
    MapCommand(IDC_RESET, [this] { OnReset(); });
}

void CBeatToBeatOptionsDlg::BuildDialog() {
    CreateControl(m_Buttons.emplace_back(), "Leads to be measured", BS_GROUPBOX, 7, 7, 286, 64, IDC_STATIC);
    for (int i = 0; i < kLeads; ++i)
        CreateControl(m_Buttons.emplace_back(), "Channel " + std::to_string(i + 1), BS_AUTOCHECKBOX | WS_TABSTOP,
                      14 + 93 * (i / 4), 19 + 12 * (i % 4), 88, 10, static_cast<UINT>(IDC_LEAD_FIRST + i));
    CreateControl(m_Buttons.emplace_back(), "Measure also VM", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 78, 80, 10,
                  IDC_MEASURE_VM);
    CreateControl(m_Buttons.emplace_back(), "Compute VM using ALL leads", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
                  107, 78, 150, 10, IDC_VM_ALL_LEADS);
    CreateControl(m_Buttons.emplace_back(), "Compute VM using measured leads", BS_AUTORADIOBUTTON | WS_TABSTOP, 107, 90,
                  150, 10, IDC_VM_MEASURED_LEADS);
    CreateControl(m_Buttons.emplace_back(),
                  "Measure Beat Families.  Time Bin:", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 107, 128, 10,
                  IDC_FAMILIES);
    CreateControl(m_Edits.emplace_back(), "", kNumber, 144, 105, 30, 13, IDC_TIME_BIN);
    CreateControl(m_Labels.emplace_back(), "s", SS_LEFT, 178, 107, 10, 8, IDC_STATIC);
    CreateControl(m_Buttons.emplace_back(), "Measure all beats", BS_AUTORADIOBUTTON | WS_DISABLED | WS_TABSTOP, 200,
                  107, 90, 10, IDC_ALL_BEATS);
    GetDlgItem(IDC_ALL_BEATS)->ShowWindow(SW_HIDE);

    CreateControl(m_Buttons.emplace_back(), "ST Analysis Settings", BS_GROUPBOX, 7, 124, 286, 46, IDC_ST_GROUP);
    CreateControl(m_Labels.emplace_back(), "Starting elevation point: Qon+", SS_LEFT, 14, 138, 104, 8,
                  IDC_ST_TEXT_FIRST);
    CreateControl(m_Edits.emplace_back(), "", kNumber, 120, 136, 28, 13, IDC_ST_START);
    CreateControl(m_Labels.emplace_back(), "ms", SS_LEFT, 151, 138, 12, 8, IDC_ST_TEXT_FIRST + 1);
    CreateControl(m_Labels.emplace_back(), "# of elevations:", SS_LEFT, 172, 138, 60, 8, IDC_ST_TEXT_FIRST + 2);
    CreateControl(m_Edits.emplace_back(), "", kNumber, 236, 136, 28, 13, IDC_ST_COUNT);
    CreateControl(m_Labels.emplace_back(), "Distance between elevations:", SS_LEFT, 14, 154, 104, 8,
                  IDC_ST_TEXT_FIRST + 3);
    CreateControl(m_Edits.emplace_back(), "", kNumber, 120, 152, 28, 13, IDC_ST_DISTANCE);
    CreateControl(m_Labels.emplace_back(), "ms", SS_LEFT, 151, 154, 12, 8, IDC_ST_TEXT_FIRST + 4);

    CreateControl(m_Buttons.emplace_back(), "Analyze Entire Recording", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14,
                  178, 110, 10, IDC_ENTIRE_RECORDING);
    CreateControl(m_Buttons.emplace_back(), "Select Analysis Periods", BS_AUTORADIOBUTTON | WS_TABSTOP, 132, 178, 110,
                  10, IDC_PERIODS);
    for (int i = 0; i < 3; ++i) {
        const int y = 194 + 15 * i;
        CreateControl(m_Buttons.emplace_back(), "Period " + std::to_string(i + 1), BS_AUTOCHECKBOX | WS_TABSTOP, 14, y,
                      42, 10, static_cast<UINT>(PeriodCheck(i)));
        CreateControl(m_Pickers.emplace_back(), "", DTS_RIGHTALIGN | WS_TABSTOP, 58, y - 2, 62, 13,
                      static_cast<UINT>(PeriodStartDate(i)));
        CreateControl(m_Pickers.emplace_back(), "", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP, 122, y - 2, 50, 13,
                      static_cast<UINT>(PeriodStartTime(i)));
        CreateControl(m_Pickers.emplace_back(), "", DTS_RIGHTALIGN | WS_TABSTOP, 180, y - 2, 62, 13,
                      static_cast<UINT>(PeriodEndDate(i)));
        CreateControl(m_Pickers.emplace_back(), "", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP, 244, y - 2, 50, 13,
                      static_cast<UINT>(PeriodEndTime(i)));
    }
    CreateControl(m_Buttons.emplace_back(), "Reset to defaults", BS_PUSHBUTTON | WS_TABSTOP, 221, 238, 72, 15,
                  IDC_RESET);
}

void CBeatToBeatOptionsDlg::DoDataExchange(CDataExchange* dx) {
    for (int i = 0; i < kLeads; ++i)
        DDX_Check(dx, IDC_LEAD_FIRST + i, m_LeadChecks[std::size_t(i)]);
    DDX_Check(dx, IDC_MEASURE_VM, m_iVM);
    DDX_Text(dx, IDC_TIME_BIN, m_iTimeBin);
    DDX_Text(dx, IDC_ST_START, m_iSTStart);
    DDX_Text(dx, IDC_ST_COUNT, m_iSTCount);
    DDX_Text(dx, IDC_ST_DISTANCE, m_iSTDistance);
}

void CBeatToBeatOptionsDlg::Enable(int id, bool enable) {
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable ? TRUE : FALSE);
}

void CBeatToBeatOptionsDlg::Show(int id, bool show) {
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CBeatToBeatOptionsDlg::Checked(int id) const {
    return IsDlgButtonChecked(id) == BST_CHECKED;
}

std::vector<std::string> CBeatToBeatOptionsDlg::RecordingLeads() const {
    std::vector<std::string> leads;
    if (!m_pRecording)
        return leads;
    try {
        if (CHolterECGPtr chunk = m_pRecording->GetChunck(0, 10))
            for (std::size_t i = 0; i < chunk->size(); ++i)
                leads.push_back((*chunk)[i]->GetLeadID().GetLabel());
    } catch (const std::exception&) {
        leads.clear(); // taken as no recording
    }
    return leads;
}

pt::ptime CBeatToBeatOptionsDlg::PickedTime(int dateId, int timeId) const {
    const auto* datePicker = dynamic_cast<const CDateTimeCtrl*>(GetDlgItem(dateId));
    const auto* timePicker = dynamic_cast<const CDateTimeCtrl*>(GetDlgItem(timeId));
    if (!datePicker || !timePicker)
        return pt::not_a_date_time;
    std::tm date = datePicker->GetTime();
    const std::tm clock = timePicker->GetTime();
    date.tm_hour = clock.tm_hour;
    date.tm_min = clock.tm_min;
    date.tm_sec = clock.tm_sec;
    try {
        return pt::ptime_from_tm(date);
    } catch (const std::exception&) {
        return pt::not_a_date_time;
    }
}

void CBeatToBeatOptionsDlg::SetPicked(int dateId, int timeId, const pt::ptime& time) {
    if (time.is_special())
        return;
    const std::tm parts = pt::to_tm(time); // whole seconds
    if (auto* picker = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(dateId)))
        picker->SetTime(parts);
    if (auto* picker = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(timeId))) {
        picker->SetTime(parts);
        picker->SetFormat("HH:mm:ss");
    }
}

bool CBeatToBeatOptionsDlg::OnInitDialog() {
    m_iTimeBin = m_Options.GetTimeBinDimension();
    m_iFamilies = m_Options.GetAnalyzeFamilies();
    m_iSTStart = m_Options.GetStartSTEPWindow();
    m_iSTCount = m_Options.GetNrOfElevationPoints();
    m_iSTDistance = m_Options.GetElevationPointsInterval();
    const bool anyPeriod = m_Options.Period1.IsValid() || m_Options.Period2.IsValid() || m_Options.Period3.IsValid();
    m_iEntireRecording = anyPeriod ? 0 : 1;

    const int vm = m_Options.GetAnalyzeVM();
    m_iVM = vm != 0 ? 1 : 0;
    CheckDlgButton(IDC_VM_MEASURED_LEADS, vm == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VM_ALL_LEADS, vm == 2 ? BST_CHECKED : BST_UNCHECKED);
    Enable(IDC_VM_ALL_LEADS, m_iVM != 0 && !m_bReadOnly);
    Enable(IDC_VM_MEASURED_LEADS, m_iVM != 0 && !m_bReadOnly);
    Enable(IDC_MEASURE_VM, !m_bReadOnly);
    Enable(IDC_RESET, !m_bReadOnly);
    Enable(IDC_FAMILIES, !m_bReadOnly);
    Enable(IDC_TIME_BIN, !m_bReadOnly && m_iFamilies != 0);

    for (int id = IDC_ST_START; id <= IDC_ST_TEXT_FIRST + 4; ++id)
        Show(id, m_bSTSettings);
    for (int id : {IDC_ST_START, IDC_ST_COUNT, IDC_ST_DISTANCE})
        Enable(id, !m_bReadOnly);

    // Families are always measured by time bin.
    CheckDlgButton(IDC_FAMILIES, BST_CHECKED);
    CheckDlgButton(IDC_ALL_BEATS, BST_UNCHECKED);

    const std::vector<std::string> leads = RecordingLeads();
    const bool recording = m_pRecording && !leads.empty();
    for (int i = 0; i < kLeads; ++i) {
        std::string caption = "Channel " + std::to_string(i + 1);
        bool enable = !m_bReadOnly;
        if (recording) {
            if (std::size_t(i) < leads.size())
                caption += " ( " + leads[std::size_t(i)] + " )";
            else
                enable = false;
        }
        SetDlgItemText(IDC_LEAD_FIRST + i, caption);
        Enable(IDC_LEAD_FIRST + i, enable);
        m_LeadChecks[std::size_t(i)] = m_LeadFlags[std::size_t(i)];
    }

    CheckDlgButton(IDC_ENTIRE_RECORDING, m_iEntireRecording ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PERIODS, m_iEntireRecording ? BST_UNCHECKED : BST_CHECKED);
    Enable(IDC_ENTIRE_RECORDING, !m_bReadOnly);
    Enable(IDC_PERIODS, !m_bReadOnly);

    if (recording) {
        if (!anyPeriod)
            for (int i = 0; i < 3; ++i)
                m_Options.GetPeriod(i).ResetDefaults();
        for (int i = 0; i < 3; ++i) {
            const Sordel::CQTAnalysisPeriod& period = m_Options.GetPeriod(i);
            const bool valid = period.IsValid();
            SetPicked(PeriodStartDate(i), PeriodStartTime(i),
                      valid ? period.GetStartTime() : m_pRecording->GetStartTime());
            SetPicked(PeriodEndDate(i), PeriodEndTime(i), valid ? period.GetEndTime() : m_pRecording->GetEndTime());
            CheckDlgButton(PeriodCheck(i), valid ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    RefreshPeriodControls();
    UpdateData(FALSE);
    return true;
}

void CBeatToBeatOptionsDlg::RefreshPeriodControls() {
    m_iEntireRecording = Checked(IDC_ENTIRE_RECORDING) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        const bool open = !m_iEntireRecording && !m_bReadOnly;
        const bool pickers = open && Checked(PeriodCheck(i));
        for (int id : {PeriodStartDate(i), PeriodStartTime(i), PeriodEndDate(i), PeriodEndTime(i)})
            Enable(id, pickers);
        Enable(PeriodCheck(i), open);
    }
}

void CBeatToBeatOptionsDlg::OnLeadClicked(int index) {
    UpdateData(TRUE);
    m_LeadFlags[std::size_t(index)] = m_LeadChecks[std::size_t(index)];
}

void CBeatToBeatOptionsDlg::OnMeasureVM() {
    const bool on = Checked(IDC_MEASURE_VM);
    Enable(IDC_VM_ALL_LEADS, on);
    Enable(IDC_VM_MEASURED_LEADS, on);
    if (on && !Checked(IDC_VM_ALL_LEADS) && !Checked(IDC_VM_MEASURED_LEADS)) {
        CheckDlgButton(IDC_VM_ALL_LEADS, BST_CHECKED);
        CheckDlgButton(IDC_VM_MEASURED_LEADS, BST_UNCHECKED);
    }
}

bool CBeatToBeatOptionsDlg::OnKillActive() {
    if (!UpdateData(TRUE))
        return false;
    // The entered values as options, checked by the rules every run of the beat measures keeps.
    Sordel::CQTAnalysisOptions entered = m_Options;
    int mask = 0, checked = 0;
    for (int i = 0; i < kLeads; ++i)
        if (m_LeadChecks[std::size_t(i)]) {
            mask |= 1 << i;
            ++checked;
        }
    entered.SetChnlMask(mask);
    entered.SetTimeBinDimension(m_iTimeBin);
    entered.SetStartSTEPWindow(m_iSTStart);
    entered.SetNrOfElevationPoints(m_iSTCount);
    entered.SetElevationPointsInterval(m_iSTDistance);
    if (mask == 0) {
        Message(Sordel::CheckBeatMeasureOptions(entered, false));
        return false;
    }
    const std::size_t channels = RecordingLeads().size();
    if (Checked(IDC_MEASURE_VM) &&
        ((m_pRecording && channels > 0 && channels < 2) || (checked < 2 && Checked(IDC_VM_MEASURED_LEADS)))) {
        Message("VM cannot be computed using a single lead.\nSelect one or more additional leads or unselect VM "
                "computation.");
        return false;
    }
    m_iFamilies = Checked(IDC_FAMILIES) ? 1 : 0;
    if (m_iFamilies == 0)
        entered.SetTimeBinDimension(30); // no time bin to check
    if (const std::string broken = Sordel::CheckBeatMeasureOptions(entered, m_bSTSettings); !broken.empty()) {
        Message(broken);
        return false;
    }
    if (!m_pRecording || Checked(IDC_ENTIRE_RECORDING))
        return true;
    const pt::ptime start = m_pRecording->GetStartTime(), end = m_pRecording->GetEndTime();
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!Checked(PeriodCheck(i)))
            continue;
        any = true;
        const pt::ptime from = PickedTime(PeriodStartDate(i), PeriodStartTime(i));
        const pt::ptime to = PickedTime(PeriodEndDate(i), PeriodEndTime(i));
        if (from.is_special() || to.is_special() || to < from || from >= end || to <= start) {
            Message("Invalid Period " + std::to_string(i + 1) + "!!");
            return false;
        }
    }
    if (!any) {
        Message("No analysis period selected!!");
        return false;
    }
    return true;
}

void CBeatToBeatOptionsDlg::OnOK() {
    UpdateData(TRUE);
    int mask = 0;
    for (int i = 0; i < kLeads; ++i) {
        m_LeadFlags[std::size_t(i)] = m_LeadChecks[std::size_t(i)] ? 1 : 0;
        if (m_LeadFlags[std::size_t(i)])
            mask |= 1 << i;
    }
    m_Options.SetChnlMask(mask);
    m_iFamilies = Checked(IDC_FAMILIES) ? 1 : 0;
    m_Options.SetAnalyzeFamilies(m_iFamilies);
    if (m_iFamilies)
        m_Options.SetTimeBinDimension(m_iTimeBin);
    m_Options.SetAnalyzeST(m_bSTSettings ? 1 : 0);
    m_Options.SetAnalyzeVM(!Checked(IDC_MEASURE_VM) ? 0 : Checked(IDC_VM_ALL_LEADS) ? 2 : 1);
    if (m_bSTSettings) {
        m_Options.SetStartSTEPWindow(m_iSTStart);
        m_Options.SetNrOfElevationPoints(m_iSTCount);
        m_Options.SetElevationPointsInterval(m_iSTDistance);
    }
    if (m_pRecording) {
        const pt::ptime start = m_pRecording->GetStartTime(), end = m_pRecording->GetEndTime();
        for (int i = 0; i < 3; ++i) {
            Sordel::CQTAnalysisPeriod& period = m_Options.GetPeriod(i);
            if (!Checked(PeriodCheck(i)) || Checked(IDC_ENTIRE_RECORDING)) {
                period.ResetDefaults();
                continue;
            }
            period.SetStartTime(std::max(PickedTime(PeriodStartDate(i), PeriodStartTime(i)), start));
            period.SetEndTime(std::min(PickedTime(PeriodEndDate(i), PeriodEndTime(i)), end));
        }
    }
}

void CBeatToBeatOptionsDlg::OnReset() {
    m_Options.ResetDefaults();
    m_Options.SetAnalyzeST(m_bSTSettings ? 1 : 0);
    for (int i = 0; i < kLeads; ++i)
        m_LeadFlags[std::size_t(i)] = (m_Options.GetChnlMask() >> i) & 1;
    OnInitDialog();
}

} // namespace Velt::BeatByBeat

#pragma once
// The property page "Beats Measure Options": the leads to measure (up to twelve), the vector-magnitude lead and the
// leads it is computed from, the families' time bin, the ST elevation points and the analysis periods. It edits its
// own copy of the options; a read-only page shows the options a run used. Leaving the page checks what was entered
// (the first rule broken is said in a message box and keeps the page); OK writes the page into the copy, with the
// periods clipped to the open recording.

#include "analysis/QTAnalysisOptions.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::BeatByBeat {

class CBeatToBeatOptionsDlg : public Velt::Platform::CPropertyPage {
public:
    static constexpr int IDC_LEAD_FIRST = 1021; // to 1032
    static constexpr int IDC_RESET = 1033;
    static constexpr int IDC_FAMILIES = 6022;
    static constexpr int IDC_ALL_BEATS = 6023;
    static constexpr int IDC_TIME_BIN = 6024;
    static constexpr int IDC_ST_START = 6025;
    static constexpr int IDC_ST_COUNT = 6026;
    static constexpr int IDC_ST_DISTANCE = 6027;
    static constexpr int IDC_ST_GROUP = 6028;
    static constexpr int IDC_ST_TEXT_FIRST = 6029; // to 6033
    static constexpr int IDC_ENTIRE_RECORDING = 6053;
    static constexpr int IDC_PERIODS = 6054;
    static constexpr int IDC_MEASURE_VM = 6070;
    static constexpr int IDC_VM_ALL_LEADS = 6072;
    static constexpr int IDC_VM_MEASURED_LEADS = 6073;
    // Per period i (0 to 2): its check box, start date and time, end date and time.
    static constexpr int PeriodCheck(int i) { return 6059 + 5 * i; }
    static constexpr int PeriodStartDate(int i) { return 6055 + 5 * i; }
    static constexpr int PeriodStartTime(int i) { return 6056 + 5 * i; }
    static constexpr int PeriodEndDate(int i) { return 6057 + 5 * i; }
    static constexpr int PeriodEndTime(int i) { return 6058 + 5 * i; }

    // recording: the open one or null (it gives the lead names, its time span and channel count). stSettings: the ST
    // settings are shown and written.
    CBeatToBeatOptionsDlg(const Sordel::CQTAnalysisOptions& options, Velt::CHolter* recording, bool stSettings,
                          bool readOnly);

    bool OnInitDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnReset() override;

    // The page's options, all keys and the three periods.
    void GetOptions(Sordel::CQTAnalysisOptions& out) const { out = m_Options; }
    const Sordel::CQTAnalysisOptions& Options() const { return m_Options; }

protected:
    void BuildDialog() override;

private:
    void OnLeadClicked(int index);
    void OnMeasureVM();
    void RefreshPeriodControls();
    void Enable(int id, bool enable);
    void Show(int id, bool show);
    bool Checked(int id) const;
    // The recording's channels from its first samples; none when it cannot be read.
    std::vector<std::string> RecordingLeads() const;
    boost::posix_time::ptime PickedTime(int dateId, int timeId) const;
    void SetPicked(int dateId, int timeId, const boost::posix_time::ptime& time);

    Sordel::CQTAnalysisOptions m_Options;
    Velt::CHolter* m_pRecording;
    bool m_bSTSettings;
    bool m_bReadOnly;
    std::array<int, 12> m_LeadChecks{};
    std::array<int, 12> m_LeadFlags{};
    int m_iVM = 0;
    int m_iFamilies = 1;
    int m_iTimeBin = 30;
    int m_iSTStart = 0;
    int m_iSTCount = 0;
    int m_iSTDistance = 0;
    int m_iEntireRecording = 1;

    std::deque<Velt::Platform::CButton> m_Buttons;
    std::deque<Velt::Platform::CStatic> m_Labels;
    std::deque<Velt::Platform::CEdit> m_Edits;
    std::deque<Velt::Platform::CDateTimeCtrl> m_Pickers;
};

} // namespace Velt::BeatByBeat

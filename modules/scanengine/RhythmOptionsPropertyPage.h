#pragma once
// The property page of the rhythm analysis settings: the RR reference window, bradycardia and tachycardia
// thresholds and minimum lengths, pause and prolonged-RR thresholds, the premature index and the shortest atrial
// fibrillation. It edits its own copy of the options; a read-only page shows the settings an analysis used, and a
// page for an analysis that does not look for supraventricular beats disables what only serves that search.

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "platform/ui/PropertySheet.h"

#include <deque>
#include <string>
#include <vector>

namespace Velt::Sordel {

class CRhythmOptionsPropertyPage : public Velt::Platform::CPropertyPage {
public:
    // Control ids.
    static constexpr int IDC_RRP_WINDOW = 1002;
    static constexpr int IDC_BRADY_THRESHOLD = 1003;
    static constexpr int IDC_PAUSE_THRESHOLD = 1004;
    static constexpr int IDC_VENTRICULAR_THRESHOLD = 1005;
    static constexpr int IDC_SUPRA_THRESHOLD = 1006;
    static constexpr int IDC_TACHY_LENGTH = 1007;
    static constexpr int IDC_BRADY_LENGTH = 1008;
    static constexpr int IDC_PREMATURE_INDEX = 1009;
    static constexpr int IDC_PROLONGED_RR = 1010;
    static constexpr int IDC_TACHY_BEATS = 1011;
    static constexpr int IDC_RESET = 1033;
    static constexpr int IDC_DETECT_S_BEATS = 1034;
    static constexpr int IDC_AFIB_LENGTH = 1042;
    static constexpr int IDC_LENGTH_AS_TIME = 1043;
    static constexpr int IDC_LENGTH_IN_BEATS = 1044;

    CRhythmOptionsPropertyPage(const CVELTRhythmAnalysisOptions& options, bool readOnly, bool supraDetectionOff);

    bool OnInitDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    void OnOK() override;
    void OnReset() override;

    void GetOptions(CVELTRhythmAnalysisOptions& out) const { out = m_Options; }
    const CVELTRhythmAnalysisOptions& Options() const { return m_Options; }

protected:
    void BuildDialog() override;

private:
    void OnLengthAsTime();
    void OnLengthInBeats();
    void EnableControls(const std::vector<int>& ids, bool enable);

    Velt::Platform::CComboBox m_RRpWindow;
    std::deque<Velt::Platform::CEdit> m_Edits;
    std::deque<Velt::Platform::CStatic> m_Labels;
    std::deque<Velt::Platform::CButton> m_Buttons;

    std::string m_sRRpWindow;
    int m_iBradyThreshold = 0;
    double m_dBradyLength = 0; // s
    int m_iProlongedRR = 0;    // percent of RRp
    int m_iPrematureIndex = 0; // percent
    int m_iVentricularThreshold = 0;
    int m_iSupraThreshold = 0;
    double m_dTachyLength = 0; // s
    int m_iTachyBeats = 0;
    int m_iPauseThreshold = 0; // ms
    double m_dAfibLength = 0;  // s
    CVELTRhythmAnalysisOptions m_Options;
    bool m_bReadOnly;
    bool m_bSupraDetectionOff;
};

} // namespace Velt::Sordel

#pragma once
// The property page of the beat detector's settings: the minutes to analyse (a range slider in tens of minutes),
// the noise detector sensitivity, automatic merging of templates and the leads to use. The same page, in template
// mode, sets the leads of template generation. The page edits its own copy of the options; whoever shows it takes
// the copy back with GetOptions after the sheet closed with OK.

#include "modules/scanengine/RangeSlider.h"

#include "analysis/VeltBeatDetectorOptions.h"
#include "platform/ui/PropertySheet.h"

#include <array>
#include <string>
#include <utility>

namespace Velt {
class CHolterBase;
}

namespace Velt::Sordel {

class CPPageBeatDetectionsOptions : public Velt::Platform::CPropertyPage {
public:
    static constexpr int kLeadCount = 12;
    static constexpr int kMaxDetectionLeads = 8;
    static constexpr float kMaxMinuteCount = 279360.0f;

    // Control ids.
    static constexpr int IDC_RANGE_SLIDER = 1016;
    static constexpr int IDC_AUTO_MERGE = 1018;
    static constexpr int IDC_SELECTION_TEXT = 1020;
    static constexpr int IDC_FIRST_LEAD = 1021;
    static constexpr int IDC_RESET = 1033;
    static constexpr int IDC_ADVANCED = 1034;
    static constexpr int IDC_LOW_SENSITIVITY = 1036;
    static constexpr int IDC_RANGE_TITLE = 1039;
    static constexpr int IDC_DETECTION_LEADS_ONLY = 1040; // template mode, hidden
    static constexpr int IDC_ALL_LEADS = 1041;            // template mode, hidden

    // recording may be null (unlabelled lead boxes); minuteCount is what the slider spans.
    CPPageBeatDetectionsOptions(CVeltBeatDetectorOptions options, Velt::CHolterBase* recording, bool readOnly,
                                bool templateMode, int minuteCount, bool multidayMode);

    bool OnInitDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnReset() override;

    // The edited options, with the custom noise-detector set-up.
    void GetOptions(CVeltBeatDetectorOptions& out) const { out = m_Options; }
    const CVeltBeatDetectorOptions& Options() const { return m_Options; }
    CRangeSlider& Slider() { return m_Slider; }
    float MinuteCount() const { return m_fMinuteCount; }
    // The keys that differ from their defaults, one "key: value" line each (the always-written keys left out).
    std::string AdvancedText() const;

protected:
    void BuildDialog() override;

private:
    void BuildDetectionLayout();
    void BuildTemplateLayout();
    void OnLeadCheck(Velt::Platform::UINT id);
    void OnAdvanced();
    void UpdateRangeTexts();
    void SetLeadFlagsFromMask(int mask);
    int LeadMask() const;

    CRangeSlider m_Slider;
    Velt::Platform::CButton m_RangeTitle;
    Velt::Platform::CStatic m_SelectionText;
    Velt::Platform::CButton m_SensitivityGroup;
    std::array<Velt::Platform::CButton, 3> m_Sensitivity;
    Velt::Platform::CButton m_TemplatesGroup;
    Velt::Platform::CButton m_AutoMergeBox;
    Velt::Platform::CButton m_LeadsGroup;
    std::array<Velt::Platform::CButton, kLeadCount> m_LeadBoxes;
    Velt::Platform::CButton m_AdvancedButton;
    Velt::Platform::CButton m_ResetButton;
    std::array<Velt::Platform::CButton, 2> m_LeadChoice;

    // Each lead box with the check value it exchanges.
    std::array<std::pair<int*, int>, kLeadCount> m_LeadTable;
    CVeltBeatDetectorOptions m_Options;
    std::array<int, kLeadCount> m_LeadFlags{};
    Velt::CHolterBase* m_pRecording;
    bool m_bReadOnly;
    bool m_bTemplateMode;
    bool m_bMultidayMode;
    float m_fMinuteCount;
    int m_iSensitivity = 0;
    int m_iAutoMerge = 0;
};

} // namespace Velt::Sordel

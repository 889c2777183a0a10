#include "modules/scanengine/PPageBeatDetectionsOptions.h"

#include "model/HolterBase.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velt::Sordel {

using namespace Velt::Platform;

namespace {

constexpr const char* kDetectionTemplate = "IDD_PROPPAGE_BEATDETECTOROPTIONS";
constexpr const char* kTemplateTemplate = "IDD_PROPPAGE_TEMPLATESGENERATOROPTIONS";
constexpr int kSensitivityCount = 3;
constexpr int kReadLeadSamples = 10;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// Minutes from the slider's tens of minutes, truncated; the small allowance keeps steps of 0.1 that add up to a
// hair below a whole minute (0.1 + 0.1 + ... in binary) on that minute.
std::int32_t MinutesOf(double tensOfMinutes) {
    return static_cast<std::int32_t>(std::floor(tensOfMinutes * 10 + 1e-6));
}

std::string Format(const char* format, double a, double b, double c) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

void Hide(CWnd& control) {
    control.ShowWindow(SW_HIDE);
    control.EnableWindow(FALSE);
}

} // namespace

CPPageBeatDetectionsOptions::CPPageBeatDetectionsOptions(CVeltBeatDetectorOptions options, Velt::CHolterBase* recording,
                                                         bool readOnly, bool templateMode, int minuteCount,
                                                         bool multidayMode)
    : CPropertyPage(templateMode ? kTemplateTemplate : kDetectionTemplate), m_Options(std::move(options)),
      m_pRecording(recording), m_bReadOnly(readOnly), m_bTemplateMode(templateMode), m_bMultidayMode(multidayMode),
      m_fMinuteCount(std::clamp(static_cast<float>(minuteCount), 0.0f, kMaxMinuteCount)) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = templateMode ? "Templates Generation Settings" : "Beat Detection Settings";
    SetDialogSize(284, templateMode ? 158 : 247);
    for (int i = 0; i < kLeadCount; ++i)
        m_LeadTable[static_cast<std::size_t>(i)] = {&m_LeadFlags[static_cast<std::size_t>(i)], IDC_FIRST_LEAD + i};
    SetLeadFlagsFromMask(templateMode ? m_Options.GetChnlMaskTemplates() : m_Options.GetChnlMask());

    MapCommandRange(IDC_FIRST_LEAD, IDC_FIRST_LEAD + kLeadCount - 1, [this](UINT id) { OnLeadCheck(id); });
    MapCommand(IDC_RESET, [this] { OnReset(); });
    MapCommand(IDC_ADVANCED, [this] { OnAdvanced(); });
    MapMessage(CRangeSlider::RangeChangedMessage(), [this](WPARAM, LPARAM) {
        UpdateRangeTexts();
        return LRESULT(0);
    });
}

void CPPageBeatDetectionsOptions::BuildDialog() {
    if (m_bTemplateMode)
        BuildTemplateLayout();
    else
        BuildDetectionLayout();
}

void CPPageBeatDetectionsOptions::BuildDetectionLayout() {
    CreateControl(m_RangeTitle, "Select start and end minute for analisys", BS_GROUPBOX, 7, 7, 270, 58,
                  IDC_RANGE_TITLE);
    CreateControl(m_SelectionText, "", SS_LEFT, 14, 20, 256, 10, IDC_SELECTION_TEXT);
    m_Slider.Create(WS_VISIBLE | WS_TABSTOP, DialogRect(14, 34, 256, 20), this, IDC_RANGE_SLIDER);
    CreateControl(m_SensitivityGroup, "Noise Detector Sensitivity", BS_GROUPBOX, 7, 70, 113, 60, IDC_STATIC);
    const char* names[kSensitivityCount] = {"Low Sensitivity", "Medium Sensitivity", "High Sensitivity"};
    for (int i = 0; i < kSensitivityCount; ++i)
        CreateControl(m_Sensitivity[static_cast<std::size_t>(i)], names[i], kRadio | (i == 0 ? WS_GROUP : 0), 14,
                      84 + 14 * i, 100, 10, static_cast<UINT>(IDC_LOW_SENSITIVITY + i));
    CreateControl(m_TemplatesGroup, "Templates", BS_GROUPBOX, 124, 70, 153, 60, IDC_STATIC);
    CreateControl(m_AutoMergeBox, "Enable Auto Merging Of Templates", kCheck, 130, 92, 145, 12, IDC_AUTO_MERGE);
    CreateControl(m_LeadsGroup, "Leads to be used for detection", BS_GROUPBOX, 7, 135, 270, 84, IDC_STATIC);
    for (int i = 0; i < kLeadCount; ++i)
        CreateControl(m_LeadBoxes[static_cast<std::size_t>(i)], "", kCheck, i < 6 ? 14 : 144, 148 + 11 * (i % 6), 124,
                      10, static_cast<UINT>(IDC_FIRST_LEAD + i));
    CreateControl(m_AdvancedButton, "Review Advanced Features", kPush, 7, 225, 110, 15, IDC_ADVANCED);
    CreateControl(m_ResetButton, "Reset to defaults", kPush, 205, 225, 72, 15, IDC_RESET);
}

void CPPageBeatDetectionsOptions::BuildTemplateLayout() {
    // Template generation has no range and no sensitivity: their controls are there, hidden and disabled.
    CreateControl(m_RangeTitle, "Select start and end minute for analisys", BS_GROUPBOX, 7, 7, 270, 58,
                  IDC_RANGE_TITLE);
    CreateControl(m_SelectionText, "", SS_LEFT, 14, 20, 256, 10, IDC_SELECTION_TEXT);
    m_Slider.Create(WS_VISIBLE, DialogRect(14, 34, 256, 20), this, IDC_RANGE_SLIDER);
    CreateControl(m_SensitivityGroup, "Noise Detector Sensitivity", BS_GROUPBOX, 7, 70, 133, 60, IDC_STATIC);
    const char* names[kSensitivityCount] = {"Low Sensitivity", "Standard Sensitivity", "High Sensitivity"};
    for (int i = 0; i < kSensitivityCount; ++i)
        CreateControl(m_Sensitivity[static_cast<std::size_t>(i)], names[i], kRadio | (i == 0 ? WS_GROUP : 0), 14,
                      84 + 14 * i, 100, 10, static_cast<UINT>(IDC_LOW_SENSITIVITY + i));
    for (CWnd* control : std::initializer_list<CWnd*>{&m_RangeTitle, &m_SelectionText, &m_Slider, &m_SensitivityGroup,
                                                      &m_Sensitivity[0], &m_Sensitivity[1], &m_Sensitivity[2]})
        Hide(*control);
    CreateControl(m_TemplatesGroup, "Templates", BS_GROUPBOX, 7, 7, 270, 28, IDC_STATIC);
    CreateControl(m_AutoMergeBox, "Enable Auto Merging Of Templates", kCheck, 14, 18, 200, 12, IDC_AUTO_MERGE);
    CreateControl(m_LeadsGroup, "Leads to be used for generation", BS_GROUPBOX, 7, 40, 270, 84, IDC_STATIC);
    for (int i = 0; i < kLeadCount; ++i)
        CreateControl(m_LeadBoxes[static_cast<std::size_t>(i)], "", kCheck, i < 6 ? 14 : 144, 53 + 11 * (i % 6), 124,
                      10, static_cast<UINT>(IDC_FIRST_LEAD + i));
    CreateControl(m_AdvancedButton, "Review Advanced Features", kPush, 7, 134, 110, 15, IDC_ADVANCED);
    CreateControl(m_ResetButton, "Reset to defaults", kPush, 205, 134, 72, 15, IDC_RESET);
    // A choice of leads the page does not offer: hidden, and a group of its own so that it never touches the
    // sensitivity buttons.
    CreateControl(m_LeadChoice[0], "Use only detection leads", kRadio | WS_GROUP, 144, 18, 120, 10,
                  IDC_DETECTION_LEADS_ONLY);
    CreateControl(m_LeadChoice[1], "Use all leads", kRadio, 144, 28, 120, 10, IDC_ALL_LEADS);
    for (CButton& radio : m_LeadChoice)
        radio.ShowWindow(SW_HIDE);
}

void CPPageBeatDetectionsOptions::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_RANGE_SLIDER, m_Slider);
    int sensitivity = m_iSensitivity;
    DDX_Radio(dx, IDC_LOW_SENSITIVITY, sensitivity);
    // A custom sensitivity (set in the settings file) has no button; reading the page must not lose it.
    if (sensitivity >= 0)
        m_iSensitivity = sensitivity;
    DDX_Check(dx, IDC_AUTO_MERGE, m_iAutoMerge);
    for (auto& [flag, id] : m_LeadTable)
        DDX_Check(dx, id, *flag);
}

bool CPPageBeatDetectionsOptions::OnInitDialog() {
    const bool rangeShown = !m_bTemplateMode && !m_bMultidayMode;
    m_Slider.SetRange(0, m_fMinuteCount / 10);
    m_Slider.SetPosition(m_Options.GetStartMinute() / 10.0, m_Options.GetEndMinute() / 10.0);
    m_Slider.EnableWindow(rangeShown && !m_bReadOnly);
    m_RangeTitle.EnableWindow(rangeShown);
    m_SelectionText.EnableWindow(rangeShown);
    UpdateRangeTexts();

    m_iSensitivity = m_Options.GetNoiseDetectorSensitivity();
    for (CButton& radio : m_Sensitivity)
        radio.EnableWindow(!m_bReadOnly && !m_bTemplateMode);
    m_iAutoMerge = m_Options.GetAutoMerge() != 0 ? 1 : 0;
    m_AutoMergeBox.EnableWindow(!m_bReadOnly && !m_bMultidayMode);
    m_AdvancedButton.ShowWindow(AdvancedText().empty() ? SW_HIDE : SW_SHOW);
    m_ResetButton.EnableWindow(!m_bReadOnly);

    // Lead names come from the first samples of the recording (without their annotations, which are not needed);
    // without them the boxes carry numbers only.
    CHolterECGPtr chunk;
    if (m_pRecording) {
        try {
            chunk = m_pRecording->GetChunck(0, kReadLeadSamples);
        } catch (const std::exception&) {
            chunk.reset();
        }
    }
    for (int i = 0; i < kLeadCount; ++i) {
        std::string text = "Channel " + std::to_string(i + 1);
        if (chunk && static_cast<std::size_t>(i) < chunk->size())
            if (const auto* lead = chunk->GetLead(static_cast<unsigned>(i)))
                text += " ( " + lead->GetLeadID().GetLabel() + " )";
        CButton& box = m_LeadBoxes[static_cast<std::size_t>(i)];
        box.SetWindowText(text);
        box.EnableWindow(!m_bReadOnly);
    }
    return CPropertyPage::OnInitDialog();
}

void CPPageBeatDetectionsOptions::UpdateRangeTexts() {
    if (!m_SelectionText.IsWindow())
        return;
    m_RangeTitle.SetWindowText(
        Format("Select start and end minutes for analisys ( from %.0f to %.0f minutes [%.0f days] )", 0, m_fMinuteCount,
               m_fMinuteCount / 1440));
    const double left = m_Slider.GetLeft() * 10;
    const double right = m_Slider.GetRight() * 10;
    m_SelectionText.SetWindowText(
        Format("Current selection is from %.0f to %.0f minutes.[%.3f days]", left, right, right / 1440));
}

std::string CPPageBeatDetectionsOptions::AdvancedText() const {
    std::string text;
    m_Options.ToText(text, CVeltBeatDetectorOptions(), true);
    return text;
}

void CPPageBeatDetectionsOptions::OnLeadCheck(UINT id) {
    const std::size_t index = id - IDC_FIRST_LEAD;
    if (index >= m_LeadFlags.size())
        return;
    UpdateData(TRUE);
    int others = 0;
    for (std::size_t i = 0; i < m_LeadFlags.size(); ++i)
        others += (i != index && m_LeadFlags[i]) ? 1 : 0;
    if (m_LeadFlags[index] && !m_bTemplateMode && others >= kMaxDetectionLeads) {
        char text[128];
        std::snprintf(text, sizeof text, "Cannot select more than %d channels for analisys.", kMaxDetectionLeads);
        MessageBox(text);
        m_LeadFlags[index] = 0;
        m_LeadBoxes[index].SetCheck(BST_UNCHECKED);
    }
}

void CPPageBeatDetectionsOptions::OnAdvanced() {
    MessageBox(AdvancedText(), {}, MB_OK | MB_ICONINFORMATION);
}

bool CPPageBeatDetectionsOptions::OnKillActive() {
    if (!CPropertyPage::OnKillActive())
        return false;
    // A page that only shows settings cannot change its leads, so it never holds the sheet on them.
    if (!m_bReadOnly && LeadMask() == 0) {
        MessageBox("No selected channels.\nPlease select at least one channel.");
        return false;
    }
    return true;
}

void CPPageBeatDetectionsOptions::OnOK() {
    if (!UpdateData(TRUE))
        return;
    m_Options.SetStartMinute(MinutesOf(m_Slider.GetLeft()));
    m_Options.SetEndMinute(MinutesOf(m_Slider.GetRight()));
    m_Options.SetNoiseDetectorSensitivity(m_iSensitivity);
    m_Options.SetAutoMerge(m_iAutoMerge);
    const int mask = LeadMask();
    if (!m_bTemplateMode)
        m_Options.SetChnlMask(mask);
    m_Options.SetChnlMaskTemplates(mask);
    CPropertyPage::OnOK();
}

void CPPageBeatDetectionsOptions::OnReset() {
    m_Options.ResetDefaults();
    SetLeadFlagsFromMask(m_Options.GetChnlMask());
    if (m_bMultidayMode)
        m_Options.SetAutoMerge(0);
    OnInitDialog();
}

void CPPageBeatDetectionsOptions::SetLeadFlagsFromMask(int mask) {
    for (std::size_t i = 0; i < m_LeadFlags.size(); ++i)
        m_LeadFlags[i] = (mask >> i) & 1;
}

int CPPageBeatDetectionsOptions::LeadMask() const {
    int mask = 0;
    for (std::size_t i = 0; i < m_LeadFlags.size(); ++i)
        if (m_LeadFlags[i])
            mask |= 1 << i;
    return mask;
}

} // namespace Velt::Sordel

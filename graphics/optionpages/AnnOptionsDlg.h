#pragma once
// The "Annotation Options" page: for each annotation mode (the measurement group) and each annotation type of that
// mode the colours of its calipers, region and label, which of them are drawn, whether its category is drawn and
// whether it shows at all; and the colour of the selected measurement. The page edits a working copy of the
// caller's CAnnModesOptions and writes it, with the selected-measurement colour, only when the sheet applies.

#include "graphics/controls/ColorPickerCtrl.h"
#include "graphics/options/AnnModesOptions.h"
#include "vcore/VeltColorref.h"
#include "vcore/ui/MultiLingualPropertyPage.h"

namespace Velt::Graphics {

// The name of a mode in the group list ("Beat annotation"); "Undefined" beyond 15.
const char* AnnotationModeDisplayName(unsigned mode);

class CAnnOptionsDlg : public Velt::Core::CMultiLingualPropertyPage {
public:
    static constexpr Velt::Platform::UINT kModeId = 220;
    static constexpr Velt::Platform::UINT kModeCaliperColourId = 233;
    static constexpr Velt::Platform::UINT kModeRegionColourId = 234;
    static constexpr Velt::Platform::UINT kModeLabelColourId = 235;
    static constexpr Velt::Platform::UINT kModeCalipersId = 225;
    static constexpr Velt::Platform::UINT kModeRegionId = 226;
    static constexpr Velt::Platform::UINT kModeLabelId = 227;
    static constexpr Velt::Platform::UINT kModeCategoryId = 231;
    static constexpr Velt::Platform::UINT kModeEnabledId = 238;
    static constexpr Velt::Platform::UINT kTypeId = 221;
    static constexpr Velt::Platform::UINT kTypeCaliperColourId = 246;
    static constexpr Velt::Platform::UINT kTypeRegionColourId = 248;
    static constexpr Velt::Platform::UINT kTypeLabelColourId = 239;
    static constexpr Velt::Platform::UINT kTypeCalipersId = 236;
    static constexpr Velt::Platform::UINT kTypeRegionId = 240;
    static constexpr Velt::Platform::UINT kTypeLabelId = 244;
    static constexpr Velt::Platform::UINT kTypeCategoryId = 245;
    static constexpr Velt::Platform::UINT kTypeEnabledId = 243;
    static constexpr Velt::Platform::UINT kSelectedColourId = 228;
    static constexpr Velt::Platform::UINT kModeRegionLabelId = 504;
    static constexpr Velt::Platform::UINT kTypeRegionLabelId = 520;

    // Both are the caller's and must outlive the page.
    CAnnOptionsDlg(CAnnModesOptions& options, Velt::Core::CVeltColorref& selectedColour);

    bool OnInitDialog() override;
    bool OnApply() override;

    Velt::Platform::CComboBox& ModeList() { return m_Mode; }
    Velt::Platform::CComboBox& TypeList() { return m_Type; }
    COXColorPickerButton& ColourButton(Velt::Platform::UINT id);
    const CAnnModesOptions& WorkingCopy() const { return m_Working; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    // One side of the page: the mode's or the type's controls.
    struct SSide {
        Velt::Platform::UINT list, caliper, region, label, checks[5], regionLabel; // checks: calipers, region,
                                                                                   // label, category, enabled
    };
    static const SSide kModeSide, kTypeSide;

    void OnModifyMode();
    void OnModifyType();
    void OnModifyCheck(const SSide& side);
    void OnColour(const SSide& side);
    void OnSelectedColour();
    void PopulateTypes();
    void EnableSide(const SSide& side, bool enable);
    void ShowItem(int show, Velt::Platform::UINT id);
    // The options the side's list selects in the working copy; null without a selection or options.
    CAnnOptions* Selected(const SSide& side);
    // Shows the options on the side's buttons and checks.
    void ShowOptions(const SSide& side, const CAnnOptions* options);
    int* Checks(const SSide& side) { return &side == &kModeSide ? m_ModeChecks : m_TypeChecks; }

    CAnnModesOptions& m_Options;
    CAnnModesOptions m_Working;
    Velt::Core::CVeltColorref& m_SelectedColour;
    Velt::Core::CVeltColorref m_Colour;
    COXColorPickerButton m_Buttons[7];
    Velt::Platform::CComboBox m_Mode, m_Type;
    Velt::Platform::CButton m_Checks[10];
    Velt::Platform::CButton m_Groups[6];
    Velt::Platform::CStatic m_Labels[10];
    int m_ModeChecks[5] = {};
    int m_TypeChecks[5] = {};
};

} // namespace Velt::Graphics

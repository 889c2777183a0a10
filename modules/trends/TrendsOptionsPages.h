#pragma once
// The two pages of the "Trends Options" sheet that edit the trends page's settings: "Advanced" (scrolling window,
// context view, the RR average) and "Colors" (normal points, other points, selection background). Each shows the
// live record when first displayed and writes into it only when the sheet is applied.

#include "graphics/controls/ColorPickerCtrl.h"
#include "modules/trends/TrendsGraphOpt.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

namespace Velt::Trends {

using Velt::Platform::UINT;

class CPlotOptionsPPage : public Velt::Platform::CPropertyPage {
public:
    static constexpr UINT kScrollTimeId = 6027, kMinutesId = 6045, kContextId = 6050, kShowAverageId = 6046;
    static constexpr UINT kAverageColourId = 6047, kAverageWindowId = 6049;

    explicit CPlotOptionsPPage(CTrendsGraphOpt* options);

    bool OnInitDialog() override;
    bool OnKillActive() override;
    bool OnApply() override;
    Velt::Graphics::COXColorPickerButton& AverageColour() { return m_AverageColour; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnShowAverage();

    CTrendsGraphOpt* m_pOptions;
    CTrendsGraphOpt m_Working;
    Velt::Graphics::COXColorPickerButton m_AverageColour;
    Velt::Platform::CButton m_ScrollTime, m_Context, m_ShowAverage;
    Velt::Platform::CEdit m_Minutes, m_Window;
    Velt::Platform::CStatic m_Labels[3];
};

class CTrendsColorsPPage : public Velt::Platform::CPropertyPage {
public:
    static constexpr UINT kNormalId = 222, kVId = 223, kSelectionId = 233, kDefaultId = 6043;

    explicit CTrendsColorsPPage(CTrendsGraphOpt* options);

    bool OnInitDialog() override;
    bool OnApply() override;
    Velt::Graphics::COXColorPickerButton& NormalButton() { return m_Normal; }
    Velt::Graphics::COXColorPickerButton& VButton() { return m_V; }
    Velt::Graphics::COXColorPickerButton& SelectionButton() { return m_Selection; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnDefault();
    void ShowWorkingColours();

    CTrendsGraphOpt* m_pOptions;
    CTrendsGraphOpt m_Working;
    Velt::Graphics::COXColorPickerButton m_Normal, m_V, m_Selection;
    Velt::Platform::CButton m_Default;
    Velt::Platform::CStatic m_Labels[3];
};

} // namespace Velt::Trends

#pragma once
// The "Signal options" page: the trace's colour, pen width (1 to 16), style (continuous or samples) and sample-label
// position (0 to 1000 in steps of 10), over a CSignalOptions the owner passes in and which the page writes only when
// the sheet applies. The two numbers change only through their arrows.

#include "graphics/controls/ColorPickerCtrl.h"
#include "graphics/options/SignalOptions.h"
#include "vcore/ui/MultiLingualPropertyPage.h"

namespace Velt::Graphics {

class CSignalOptionsDlg : public Velt::Core::CMultiLingualPropertyPage {
public:
    static constexpr Velt::Platform::UINT kColourId = 212;
    static constexpr Velt::Platform::UINT kStyleId = 215;
    static constexpr Velt::Platform::UINT kWidthId = 214;
    static constexpr Velt::Platform::UINT kWidthSpinId = 219;
    static constexpr Velt::Platform::UINT kSamplesId = 217;
    static constexpr Velt::Platform::UINT kSamplesSpinId = 218;

    // The options are the caller's and must outlive the page; the flag is kept for callers that pass it.
    CSignalOptionsDlg(CSignalOptions& options, bool flag);

    bool OnInitDialog() override;
    bool OnApply() override;

    COXColorPickerButton& ColourButton() { return m_Colour; }
    Velt::Platform::CSpinButtonCtrl& WidthSpin() { return m_WidthSpin; }
    Velt::Platform::CSpinButtonCtrl& SamplesSpin() { return m_SamplesSpin; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    // Moves an up-down control by its step and shows its position in its edit.
    void Step(Velt::Platform::CSpinButtonCtrl& spin, Velt::Platform::UINT editId, int step);

    CSignalOptions& m_Options;
    bool m_bFlag;
    COXColorPickerButton m_Colour;
    Velt::Platform::CComboBox m_Style;
    Velt::Platform::CEdit m_Width, m_Samples;
    Velt::Platform::CSpinButtonCtrl m_WidthSpin, m_SamplesSpin;
    Velt::Platform::CButton m_Groups[2];
    Velt::Platform::CStatic m_Labels[3];
};

} // namespace Velt::Graphics

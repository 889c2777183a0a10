#pragma once
// The "Grid Options" page: the ECG paper grid's colour, its resolution (one of three paper-like presets, or custom
// intervals of the thick and thin lines along time and voltage) and the emphasis of every other thick line, over a
// CGridOptions the owner passes in and which the page writes only when the sheet applies. A thick interval must be a
// multiple of its thin one: choosing a pair that does not divide moves the other list to the first item that fits,
// with a message, and the sheet refuses to apply a pair that still does not divide.

#include "graphics/controls/ColorPickerCtrl.h"
#include "graphics/options/GridOptions.h"
#include "graphics/options/ViewOptions.h"
#include "vcore/ui/MultiLingualPropertyPage.h"

#include <string>

namespace Velt::Graphics {

class CGridOptionsDlg : public Velt::Core::CMultiLingualPropertyPage {
public:
    static constexpr Velt::Platform::UINT kColourId = 202;
    static constexpr Velt::Platform::UINT kPreset25Id = 506;
    static constexpr Velt::Platform::UINT kPreset50x20Id = 507;
    static constexpr Velt::Platform::UINT kPreset50x10Id = 509;
    static constexpr Velt::Platform::UINT kCustomId = 510;
    static constexpr Velt::Platform::UINT kXThickId = 211;
    static constexpr Velt::Platform::UINT kXThinId = 213;
    static constexpr Velt::Platform::UINT kYThickId = 208;
    static constexpr Velt::Platform::UINT kYThinId = 209;
    static constexpr Velt::Platform::UINT kEmphasizedId = 518;
    static constexpr Velt::Platform::UINT kDrawGridId = 207;
    static constexpr Velt::Platform::UINT kScrollGridId = 216;

    // The options are the caller's and must outlive the page; the view options and the flag are kept for callers
    // that pass them and change nothing.
    CGridOptionsDlg(CGridOptions& grid, CViewOptions& view, bool flag);

    bool OnInitDialog() override;
    bool OnApply() override;

    COXColorPickerButton& ColourButton() { return m_Colour; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnRadioStyle();
    // A list of the pair closed: moves the other list of the pair to an item that fits, with the message.
    void OnPairChosen(Velt::Platform::UINT thickId, Velt::Platform::UINT thinId, bool thickChosen);
    void EnableCombos(bool enable);
    // The four texts as numbers; false when one is not a whole number.
    bool ReadIntervals(int values[4]) const;

    CGridOptions& m_Grid;
    CViewOptions& m_View;
    bool m_bFlag;
    COXColorPickerButton m_Colour;
    Velt::Platform::CComboBox m_Combos[4];
    Velt::Platform::CButton m_Radios[4];
    Velt::Platform::CButton m_Checks[3];
    Velt::Platform::CButton m_Groups[5];
    Velt::Platform::CStatic m_Labels[4];
    std::string m_Texts[4]; // X thick, X thin, Y thick, Y thin
    int m_iDrawGrid = 0;
    int m_iEmphasized = 0;
    int m_iStyle = -1;
};

} // namespace Velt::Graphics

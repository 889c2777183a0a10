#pragma once
// The colour picker: a drop-down button that shows a colour as a band under its content and, when clicked, drops a
// popup grid of colour swatches below it (48 built-in colours in 4 rows of 12); "More Colors..." opens the colour
// chooser. The parent learns of a choice from the button's BN_CLICKED, which follows the pick, and reads the colour
// with GetColor. A torn-off popup (when a caller allows the strip) changes the colour with each choice and tells
// the button's parent with WM_POPUPBAR_FLOATPICK.
//
// 0xFFFFFFFF is no colour (the band stays empty); 0xFF000000 given to SetColor or SetSelectedColor stands for the
// popup's default colour.

#include "graphics/controls/BitmapButton.h"
#include "graphics/controls/PopupBarCtrl.h"

#include <vector>

namespace Velt::Platform {
class CDataExchange;
}

namespace Velt::Graphics {

inline constexpr COLORREF kNoColour = 0xFFFFFFFF;
inline constexpr COLORREF kDefaultColour = 0xFF000000;

class COXColorPickerCtrl : public COXPopupBarCtrl {
public:
    COXColorPickerCtrl(UINT colours = 48, UINT rows = 4, COLORREF defaultColour = kNoColour,
                       CSize buttonSize = {22, 22}, const std::string& defaultText = "Default",
                       const std::string& customText = "More Colors...");

    void SetSelectedColor(COLORREF colour);
    COLORREF GetSelectedColor() const { return GetSelectedData(); }
    void SetDefaultColor(COLORREF colour) { SetDefaultData(colour); }
    COLORREF GetDefaultColor() const { return GetDefaultData(); }
    // Replaces the built-in colours by shades towards a colour (the popup's buttons take them at their first pick).
    void UseShadedColor(COLORREF towards, int amount);
    const std::vector<COLORREF>& GetDefaultColorTable() const { return m_arrDefaultColors; }
    // From the display's palette: none on a true-colour display, so 0 entries and nothing changes.
    UINT PopulateColorTable(UINT start, BOOL systemPalette);
    // Appends colours to the button data table.
    UINT PopulateColorTable(const COLORREF* colours, UINT count);
    static BOOL BuildCustomPalette(const std::vector<COLORREF>& colours, std::vector<COLORREF>& palette);
    const std::vector<COLORREF>& GetPalette() const { return m_palette; }

    BOOL Pick(UINT alignment = ID_POPUPBAR_ALIGNBOTTOM, const Velt::Platform::RECT* reference = nullptr,
              CSize offset = CSize(0, 0)) override;
    void DrawButton(CDC* dc, UINT button) override;
    void DrawDefaultButton(CDC* dc) override;
    BOOL OnCustomButton() override;

private:
    std::vector<COLORREF> m_arrDefaultColors;
    std::vector<COLORREF> m_palette;
};

class COXColorPickerButton : public COXBitmapButton {
public:
    COXColorPickerButton(UINT colours = 48, UINT rows = 4, COLORREF defaultColour = kNoColour,
                         CSize buttonSize = {22, 18}, const std::string& defaultText = "Default",
                         const std::string& customText = "More Colors...");

    static const CPoint m_ptColorBandOffset;

    void SetColor(COLORREF colour, BOOL redraw = TRUE);
    COLORREF GetColor() const { return m_clrColor; }
    void SetDefaultColor(COLORREF colour) { m_colorPicker.SetDefaultColor(colour); }
    COLORREF GetDefaultColor() const { return m_colorPicker.GetDefaultColor(); }
    void SetColorBandHeight(int height) { m_nColorBandHeight = height; }
    int GetColorBandHeight() const { return m_nColorBandHeight; }
    COXColorPickerCtrl& GetColorPickerCtrl() { return m_colorPicker; }
    // Where the band is drawn in an item rectangle.
    CRect ColorBandRect(const CRect& item);

    CSize GetReservedSpace() override;
    CRect ArrowRect(const CRect& item, const CRect& layout) const override;
    void DrawDecoration(CDC* dc, UINT state, const CRect& item) override;
    void OnDropDown() override;
    virtual void DrawColorBand(CDC* dc, UINT state, CRect band);
    int OnCreate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nColorBandHeight = 5;
    COLORREF m_clrColor = kNoColour;
    COXColorPickerCtrl m_colorPicker;
};

// Exchanges the colour of the colour picker button with that id: saving reads it, loading sets it (with redraw).
void DDX_ColorPicker(Velt::Platform::CDataExchange* dx, int id, COLORREF& colour);

} // namespace Velt::Graphics

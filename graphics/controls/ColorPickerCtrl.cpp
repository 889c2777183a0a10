/*
 * Implements a popup grid of colour swatches and the button that drops it. The popup keeps its
 * colours in m_arrData, filled at the first Pick, and hands the chosen one back as its selected
 * data. The button holds its own copy in m_clrColor: OnDropDown passes that to the popup and reads
 * the choice back, while a floating popup reports through WM_POPUPBAR_FLOATPICK instead. The
 * band's height feeds the reserved space, the arrow and the band rectangle alike, so these three
 * have to change together.
 */
#include "graphics/controls/ColorPickerCtrl.h"

#include "platform/ui/ColorDialog.h"
#include "vcore/VeltColorref.h"

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// The built-in colours, four rows of twelve.
const COLORREF kBuiltInColours[48] = {
    RGB(0, 0, 0),       RGB(165, 42, 42),   RGB(0, 64, 64),     RGB(0, 85, 0),      RGB(0, 0, 94),
    RGB(0, 0, 139),     RGB(75, 0, 130),    RGB(40, 40, 40),    RGB(139, 0, 0),     RGB(255, 104, 32),
    RGB(139, 139, 0),   RGB(0, 147, 0),     RGB(56, 142, 142),  RGB(0, 0, 255),     RGB(123, 123, 192),
    RGB(102, 102, 102), RGB(255, 0, 0),     RGB(255, 173, 91),  RGB(50, 205, 50),   RGB(60, 179, 113),
    RGB(127, 255, 212), RGB(125, 158, 192), RGB(128, 0, 128),   RGB(127, 127, 127), RGB(255, 192, 203),
    RGB(255, 215, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(64, 224, 208),  RGB(192, 255, 255),
    RGB(72, 0, 72),     RGB(192, 192, 192), RGB(255, 228, 225), RGB(210, 180, 140), RGB(255, 255, 224),
    RGB(152, 251, 152), RGB(175, 238, 238), RGB(104, 131, 139), RGB(230, 230, 250), RGB(255, 255, 255),
    RGB(160, 160, 160), RGB(130, 130, 130), RGB(128, 255, 255), RGB(74, 255, 74),   RGB(215, 215, 215),
    RGB(0, 255, 255),   RGB(96, 96, 96),    RGB(64, 64, 64)};

// OnCreate gives these flags to the popup it creates; a popup that already has its window keeps
// the style it was created with.
constexpr DWORD kButtonPopupStyle = POPUPBAR_NODEFAULT | POPUPBAR_NOTEAROFF;

} // namespace

// ---- the popup ----

COXColorPickerCtrl::COXColorPickerCtrl(UINT colours, UINT rows, COLORREF defaultColour, CSize buttonSize,
                                       const std::string& defaultText, const std::string& customText)
    : COXPopupBarCtrl(colours, rows, defaultColour, buttonSize, defaultText, customText),
      m_arrDefaultColors(std::begin(kBuiltInColours), std::end(kBuiltInColours)) {}

void COXColorPickerCtrl::SetSelectedColor(COLORREF colour) {
    SetSelectedData(colour == kDefaultColour ? GetDefaultColor() : colour);
}

// Shades the table in place, so a second call shades the already shaded colours again.
void COXColorPickerCtrl::UseShadedColor(COLORREF towards, int amount) {
    for (COLORREF& colour : m_arrDefaultColors)
        colour = Velt::Core::ShadeColor(colour, towards, amount);
}

UINT COXColorPickerCtrl::PopulateColorTable(UINT, BOOL) {
    // True-colour displays have no palette to take colours from.
    return 0;
}

// Extends a copy of the button table and stores it back whole. Colours added before the first Pick
// leave m_arrData non-empty, so Pick then skips the built-in colours and only pads.
UINT COXColorPickerCtrl::PopulateColorTable(const COLORREF* colours, UINT count) {
    std::vector<DWORD> table = GetButtonDataTable();
    table.insert(table.end(), colours, colours + count);
    m_arrData = std::move(table);
    return count;
}

BOOL COXColorPickerCtrl::BuildCustomPalette(const std::vector<COLORREF>& colours, std::vector<COLORREF>& palette) {
    // Takes at most the first 256 colours: 300 give a palette of 256, 48 give 48, and none gives
    // an empty palette.
    palette.assign(colours.begin(),
                   colours.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(colours.size(), 256)));
    return TRUE;
}

BOOL COXColorPickerCtrl::Pick(UINT alignment, const RECT* reference, CSize offset) {
    if (m_arrData.empty())
        m_arrData.assign(m_arrDefaultColors.begin(), m_arrDefaultColors.end());
    // Buttons beyond the table get 0, which is black: 60 buttons over the 48 built-in colours end
    // in 12 black ones. A longer table is not cut.
    if (m_arrData.size() < m_nButtons)
        m_arrData.resize(m_nButtons, 0);
    BuildCustomPalette(m_arrData, m_palette);
    return COXPopupBarCtrl::Pick(alignment, reference, offset);
}

void COXColorPickerCtrl::DrawButton(CDC* dc, UINT button) {
    // Index 0 belongs to the default button, so the swatch at position 0 is drawn as index 1. The
    // at() call throws for a button without a rectangle.
    const CRect swatch = DrawFramedInterior(dc, m_arrButtonRect.at(button), button + 1);
    if (button < m_arrData.size())
        dc->FillSolidRect(&swatch, m_arrData[button] & 0x00FFFFFF);
}

void COXColorPickerCtrl::DrawDefaultButton(CDC* dc) {
    CRect rc = DrawFramedInterior(dc, m_rectDefaultButton, 0);
    // With no default colour there is no swatch, and the text gets the whole interior.
    if (GetDefaultColor() != kNoColour) {
        // A square swatch of the default colour at the left, the text beside it.
        CRect swatch(rc.left, rc.top, rc.left + rc.Height(), rc.bottom);
        swatch.DeflateRect(1, 1);
        CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
        dc->FrameRect(&swatch, &shadow);
        swatch.DeflateRect(1, 1);
        dc->FillSolidRect(&swatch, GetDefaultColor() & 0x00FFFFFF);
        rc.left += swatch.Width();
    }
    DrawButtonText(dc, m_sDefaultText, rc);
}

BOOL COXColorPickerCtrl::OnCustomButton() {
    // Capture held by the popup would keep mouse input from the modal dialog, so it is given up
    // first.
    if (GetCapture() == this)
        ReleaseCapture();
    // The mask drops the marker byte: kNoColour becomes 0x00FFFFFF, so the dialog then starts on
    // white.
    CColorDialog dialog(GetSelectedColor() & 0x00FFFFFF, CC_FULLOPEN | CC_ANYCOLOR, m_pParentWnd);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The custom button's index follows the swatches, 49 in a popup of 48. This is reached only
    // after OK; a cancelled dialog leaves the selection as it was.
    OnChangeSelectedIndex(m_nButtons + 1);
    SetSelectedData(dialog.GetColor());
    return TRUE;
}

// ---- the button ----

const CPoint COXColorPickerButton::m_ptColorBandOffset(-5, -2);

COXColorPickerButton::COXColorPickerButton(UINT colours, UINT rows, COLORREF defaultColour, CSize buttonSize,
                                           const std::string& defaultText, const std::string& customText)
    : m_colorPicker(colours, rows, defaultColour, buttonSize, defaultText, customText) {
    SetStyleEx(BBSX_DROPDOWN, FALSE);
}

int COXColorPickerButton::OnCreate() {
    // The popup's window is created before the base class finishes the button; if that fails, -1
    // reports that the button could not be created.
    if (!m_colorPicker.IsWindow() && !m_colorPicker.Create(this, kButtonPopupStyle))
        return -1;
    return COXBitmapButton::OnCreate();
}

void COXColorPickerButton::SetColor(COLORREF colour, BOOL redraw) {
    // The default is looked up now, so a later SetDefaultColor does not change a colour already
    // set this way.
    m_clrColor = colour == kDefaultColour ? GetDefaultColor() : colour;
    if (redraw && IsWindow())
        Invalidate();
}

CSize COXColorPickerButton::GetReservedSpace() {
    CSize reserved = COXBitmapButton::GetReservedSpace();
    // The offset's y is negative, so subtracting it adds room: a band 5 high with offset -2
    // reserves 5 + 2 = 7 pixels. Height 0 turns the band off and reserves nothing.
    if (m_nColorBandHeight != 0)
        reserved.cy += m_nColorBandHeight - m_ptColorBandOffset.y;
    return reserved;
}

CRect COXColorPickerButton::ColorBandRect(const CRect& item) {
    const CSize reserved = GetReservedSpace();
    const CRect content(item.left, item.top, item.right - reserved.cx, item.bottom - reserved.cy);
    CRect button, image, text;
    DistributeSpace(0, content, button, image, text);
    // A button with neither image nor text has nothing to put a band under, so the band takes the
    // item's full height, less the width reserved at the right.
    if (image.IsRectEmpty() && text.IsRectEmpty()) {
        CRect band(item.left, item.top, content.right, item.bottom);
        band.InflateRect(m_ptImageOffset.x, m_ptImageOffset.y);
        return band;
    }
    const int top = content.bottom + m_ptTextOffset.x + 3;
    // The offset's x of -5 moves both ends inwards: content from 0 to 60 gives a band from 5 to
    // 55.
    return CRect(content.left - m_ptColorBandOffset.x, top, content.right + m_ptColorBandOffset.x,
                 top + m_nColorBandHeight);
}

CRect COXColorPickerButton::ArrowRect(const CRect& item, const CRect& layout) const {
    // As tall as on a plain button: down to the content's bottom plus the room kept for the band.
    CRect arrow = COXBitmapButton::ArrowRect(item, layout);
    if (m_nColorBandHeight != 0)
        arrow.bottom += m_nColorBandHeight - m_ptColorBandOffset.y;
    return arrow;
}

void COXColorPickerButton::DrawDecoration(CDC* dc, UINT state, const CRect& item) {
    if (m_nColorBandHeight != 0)
        DrawColorBand(dc, state, ColorBandRect(item));
}

void COXColorPickerButton::DrawColorBand(CDC* dc, UINT state, CRect band) {
    // The band shifts with the content while the button is pressed or checked.
    if (IsChecked() || (state & ODS_SELECTED))
        band.OffsetRect(m_ptPressedDownOffset);
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&band, &shadow);
    band.DeflateRect(1, 1);
    // The frame is already drawn, so a disabled button or one without a colour still shows an
    // empty band.
    if (m_clrColor != kNoColour && !(state & ODS_DISABLED))
        dc->FillSolidRect(&band, m_clrColor & 0x00FFFFFF);
}

void COXColorPickerButton::OnDropDown() {
    m_colorPicker.SetSelectedColor(m_clrColor == kDefaultColour ? GetDefaultColor() : m_clrColor);
    const UINT alignment = (m_dwStyleEx & BBSX_ARROW_RIGHT) ? ID_POPUPBAR_ALIGNRIGHT : ID_POPUPBAR_ALIGNBOTTOM;
    // The colour changes only when Pick reports a choice; a popup closed without one leaves
    // m_clrColor alone.
    if (m_colorPicker.Pick(alignment, nullptr, CSize(0, 0))) {
        m_clrColor = m_colorPicker.GetSelectedColor();
        Invalidate();
    }
}

LRESULT COXColorPickerButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_POPUPBAR_FLOATPICK) {
        // lParam names the sending popup, and a message from another popup is swallowed without
        // effect. The colour is set before the parent is told, so its GetColor call already
        // returns the new one, and the parent gets the button, not the popup, as sender.
        if (lParam == reinterpret_cast<LPARAM>(&m_colorPicker)) {
            SetColor(m_colorPicker.GetSelectedColor(), TRUE);
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_POPUPBAR_FLOATPICK, 0, reinterpret_cast<LPARAM>(this));
        }
        return 0;
    }
    return COXBitmapButton::WindowProc(message, wParam, lParam);
}

void DDX_ColorPicker(CDataExchange* dx, int id, COLORREF& colour) {
    // When the id is missing or names another kind of control, neither the button nor the variable
    // changes.
    auto* button = dynamic_cast<COXColorPickerButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!button)
        return;
    if (dx->m_bSaveAndValidate)
        colour = button->GetColor();
    else
        button->SetColor(colour, TRUE);
}

} // namespace Velt::Graphics

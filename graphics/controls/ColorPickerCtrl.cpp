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

void COXColorPickerCtrl::UseShadedColor(COLORREF towards, int amount) {
    for (COLORREF& colour : m_arrDefaultColors)
        colour = Velt::Core::ShadeColor(colour, towards, amount);
}

UINT COXColorPickerCtrl::PopulateColorTable(UINT, BOOL) {
    // True-colour displays have no palette to take colours from.
    return 0;
}

UINT COXColorPickerCtrl::PopulateColorTable(const COLORREF* colours, UINT count) {
    std::vector<DWORD> table = GetButtonDataTable();
    table.insert(table.end(), colours, colours + count);
    m_arrData = std::move(table);
    return count;
}

BOOL COXColorPickerCtrl::BuildCustomPalette(const std::vector<COLORREF>& colours, std::vector<COLORREF>& palette) {
    palette.assign(colours.begin(),
                   colours.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(colours.size(), 256)));
    return TRUE;
}

BOOL COXColorPickerCtrl::Pick(UINT alignment, const RECT* reference, CSize offset) {
    if (m_arrData.empty())
        m_arrData.assign(m_arrDefaultColors.begin(), m_arrDefaultColors.end());
    if (m_arrData.size() < m_nButtons)
        m_arrData.resize(m_nButtons, 0);
    BuildCustomPalette(m_arrData, m_palette);
    return COXPopupBarCtrl::Pick(alignment, reference, offset);
}

void COXColorPickerCtrl::DrawButton(CDC* dc, UINT button) {
    CRect rc = m_arrButtonRect.at(button);
    DrawFrameRect(dc, rc, button + 1);
    rc.DeflateRect(2, 2);
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&rc, &shadow);
    rc.DeflateRect(1, 1);
    if (button < m_arrData.size())
        dc->FillSolidRect(&rc, m_arrData[button] & 0x00FFFFFF);
}

void COXColorPickerCtrl::DrawDefaultButton(CDC* dc) {
    CRect rc = m_rectDefaultButton;
    DrawFrameRect(dc, rc, 0);
    rc.DeflateRect(2, 2);
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&rc, &shadow);
    rc.DeflateRect(1, 1);
    if (GetDefaultColor() != kNoColour) {
        CRect swatch(rc.left, rc.top, rc.left + rc.Height(), rc.bottom);
        swatch.DeflateRect(1, 1);
        dc->FrameRect(&swatch, &shadow);
        swatch.DeflateRect(1, 1);
        dc->FillSolidRect(&swatch, GetDefaultColor() & 0x00FFFFFF);
        rc.left += swatch.Width();
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(m_sDefaultText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

BOOL COXColorPickerCtrl::OnCustomButton() {
    if (GetCapture() == this)
        ReleaseCapture();
    CColorDialog dialog(GetSelectedColor() & 0x00FFFFFF, CC_FULLOPEN | CC_ANYCOLOR, m_pParentWnd);
    if (dialog.DoModal() != IDOK)
        return FALSE;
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
    if (!m_colorPicker.IsWindow() && !m_colorPicker.Create(this, kButtonPopupStyle))
        return -1;
    return COXBitmapButton::OnCreate();
}

void COXColorPickerButton::SetColor(COLORREF colour, BOOL redraw) {
    m_clrColor = colour == kDefaultColour ? GetDefaultColor() : colour;
    if (redraw && IsWindow())
        Invalidate();
}

CSize COXColorPickerButton::GetReservedSpace() {
    CSize reserved = COXBitmapButton::GetReservedSpace();
    if (m_nColorBandHeight != 0)
        reserved.cy += m_nColorBandHeight - m_ptColorBandOffset.y;
    return reserved;
}

CRect COXColorPickerButton::ColorBandRect(const CRect& item) {
    const CSize reserved = GetReservedSpace();
    const CRect content(item.left, item.top, item.right - reserved.cx, item.bottom - reserved.cy);
    CRect button, image, text;
    DistributeSpace(0, content, button, image, text);
    if (image.IsRectEmpty() && text.IsRectEmpty()) {
        CRect band(item.left, item.top, content.right, item.bottom);
        band.InflateRect(m_ptImageOffset.x, m_ptImageOffset.y);
        return band;
    }
    const int top = content.bottom + m_ptTextOffset.x + 3;
    return CRect(content.left - m_ptColorBandOffset.x, top, content.right + m_ptColorBandOffset.x,
                 top + m_nColorBandHeight);
}

void COXColorPickerButton::DrawItem(DRAWITEMSTRUCT* item) {
    CRect rc = item->rcItem;
    const CPoint origin = rc.TopLeft();
    rc.OffsetRect(-origin.x, -origin.y);
    if (rc.IsRectEmpty() || !item->pDC)
        return;
    CImageDC mem(rc.Width(), rc.Height(), m_defaultButtonColor);
    mem.SelectObject(GetTextFont());
    UINT state = item->itemState;
    if (IsWindowEnabled())
        state &= ~ODS_DISABLED;
    else
        state |= ODS_DISABLED;
    const CSize reserved = GetReservedSpace();
    const CRect content(rc.left, rc.top, rc.right - reserved.cx, rc.bottom - reserved.cy);
    CRect button, image, text;
    DistributeSpace(state, content, button, image, text);
    DrawButton(&mem, state, rc);
    DrawImage(&mem, state, &m_imageList, image);
    DrawText(&mem, state, GetText(), text);
    if (HasDropDownArrow()) {
        const int extra = m_nColorBandHeight != 0 ? m_nColorBandHeight - m_ptColorBandOffset.y : 0;
        const CRect arrow(content.right, rc.top - m_ptArrowOffset.y, content.right + m_nArrowWidth,
                          content.bottom + extra + m_ptArrowOffset.y);
        DrawDropDownArrow(&mem, state, arrow);
    }
    if (m_nColorBandHeight != 0)
        DrawColorBand(&mem, state, ColorBandRect(rc));
    if (state & ODS_FOCUS)
        DrawFocusRectangle(&mem, state, rc, image);
    item->pDC->BitBlt(origin.x, origin.y, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
}

void COXColorPickerButton::DrawColorBand(CDC* dc, UINT state, CRect band) {
    if (IsChecked() || (state & ODS_SELECTED))
        band.OffsetRect(m_ptPressedDownOffset);
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    dc->FrameRect(&band, &shadow);
    band.DeflateRect(1, 1);
    if (m_clrColor != kNoColour && !(state & ODS_DISABLED))
        dc->FillSolidRect(&band, m_clrColor & 0x00FFFFFF);
}

void COXColorPickerButton::OnDropDown() {
    m_colorPicker.SetSelectedColor(m_clrColor == kDefaultColour ? GetDefaultColor() : m_clrColor);
    const UINT alignment = (m_dwStyleEx & BBSX_ARROW_RIGHT) ? ID_POPUPBAR_ALIGNRIGHT : ID_POPUPBAR_ALIGNBOTTOM;
    if (m_colorPicker.Pick(alignment, nullptr, CSize(0, 0))) {
        m_clrColor = m_colorPicker.GetSelectedColor();
        Invalidate();
    }
}

LRESULT COXColorPickerButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_POPUPBAR_FLOATPICK) {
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
    auto* button = dynamic_cast<COXColorPickerButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!button)
        return;
    if (dx->m_bSaveAndValidate)
        colour = button->GetColor();
    else
        button->SetColor(colour, TRUE);
}

} // namespace Velt::Graphics

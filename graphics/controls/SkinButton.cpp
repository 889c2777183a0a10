/*
 * Draws and runs a button whose look is taken from images. Mouse, key and focus handlers change
 * flags for pressed, pushed look, hover and checked, then request a redraw; OnPaint derives an
 * owner-draw state, DrawItem picks the image and DrawBitmap lays it out. The kind of button is
 * fixed when the widget is created, and SetCheck depends on it. Checking a radio button posts
 * WM_RADIOINFO to the others of its group, which uncheck themselves in WindowProc.
 */
#include "graphics/controls/SkinButton.h"

#include "graphics/controls/BitmapButton.h"
#include "graphics/controls/ControlDrawing.h"
#include "platform/gdi/QtConvert.h"
#include "platform/ui/PaintDC.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

QImage Load(const std::string& path) {
    // An empty path or an unreadable file gives a null image, which the drawing code treats as
    // absent.
    return path.empty() ? QImage() : QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

} // namespace

CxSkinButton::CxSkinButton() : m_textColor(GetSysColor(COLOR_BTNTEXT)) {}

QWidget* CxSkinButton::CreateWidget(QWidget* parent) {
    // The kind follows the button type: check boxes and radio buttons, automatic or not, keep a checked state.
    switch (m_dwStyle & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        m_nButtonKind = kCheckBox;
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        m_nButtonKind = kRadioButton;
        break;
    default:
        m_nButtonKind = kPushButton;
        break;
    }
    // The plain widget has no check state of its own, so m_bChecked holds it. Until this has run,
    // the kind is push button and SetCheck leaves the button unchecked.
    return new QWidget(parent);
}

void CxSkinButton::SetWindowText(const std::string& text) {
    m_Caption = text;
    if (Widget()) {
        Widget()->setAccessibleName(QString::fromStdString(text));
        Invalidate();
    }
}

QRegion CxSkinButton::CreateRgnFromBitmap(const QImage& mask, COLORREF transparent) {
    QRegion region;
    if (mask.isNull())
        return region;
    // COLORREF and QRgb order their channels differently, hence the conversion; the alpha byte is
    // left out of the comparison.
    const QRgb clear = ToQColor(transparent).rgb() & 0x00FFFFFF;
    for (int y = 0; y < mask.height(); ++y) {
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && (mask.pixel(x, y) & 0x00FFFFFF) == clear)
                ++x;
            // In a row of two transparent, three solid and one transparent pixel, start is 2 and x
            // stops at 5, which adds a strip 3 wide. The transparent end then leaves x equal to
            // start and adds nothing.
            const int start = x;
            while (x < mask.width() && (mask.pixel(x, y) & 0x00FFFFFF) != clear)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

void CxSkinButton::SetSkin(const SSkin& skin, short drawMode, short border, short margin) {
    m_bmpNormal = Load(skin.normal);
    m_bmpDown = Load(skin.down);
    m_bmpOver = Load(skin.over);
    m_bmpFocus = Load(skin.focus);
    m_bmpDisabled = Load(skin.disabled.empty() ? skin.normal : skin.disabled);
    m_bmpMask = QImage();
    m_nDrawMode = std::clamp<short>(drawMode, 0, 2);
    m_nBorder = border;
    m_nFocusInset = margin > 0 ? margin : 0;
    if (!skin.mask.empty()) {
        m_bmpMask = Load(skin.mask);
        m_hShapeRgn = CreateRgnFromBitmap(m_bmpMask, RGB(255, 255, 255));
        // The window takes the shape only if it already exists, so a masked skin has to be set
        // after creation. An all-white mask gives an empty region, which is not applied.
        if (!m_hShapeRgn.isEmpty() && Widget()) {
            Widget()->setMask(m_hShapeRgn);
            // Unscaled images are drawn at their own size, so the window is fitted to the mask.
            if (m_nDrawMode == 0)
                SetWindowPos(nullptr, 0, 0, m_bmpMask.width(), m_bmpMask.height(), SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    if (IsWindow())
        Invalidate();
}

void CxSkinButton::SetToolTipText(const std::string& text) {
    m_toolTip.AddTool(this, text);
    m_toolTip.Activate(TRUE);
    m_bHasToolTip = true;
}

std::string CxSkinButton::GetToolTipText() const {
    return m_toolTip.GetText(const_cast<CxSkinButton*>(this));
}

void CxSkinButton::SetToolTipColor(COLORREF text, COLORREF background) {
    if (!m_bHasToolTip || !Widget())
        return;
    const auto name = [](COLORREF c) { return ToQColor(c).name(); };
    Widget()->setStyleSheet(
        QStringLiteral("QToolTip { color: %1; background-color: %2; }").arg(name(text), name(background)));
}

void CxSkinButton::SetCheck(int check) {
    // Any nonzero value counts as checked, so the third state of a three-state box is stored as
    // plain checked.
    m_bChecked = m_nButtonKind != kPushButton && check != 0;
    // The messages are posted, so a button checked before still reports itself as checked until it
    // has handled its own.
    if (m_bChecked && m_nButtonKind == kRadioButton)
        for (CButton* other : RadioGroupOf(*this))
            if (other != this)
                other->PostMessage(WM_RADIOINFO);
    if (IsWindow())
        Invalidate();
}

LRESULT CxSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RADIOINFO) {
        if (m_bChecked) {
            m_bChecked = false;
            Invalidate();
        }
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

// ---- drawing ----

void CxSkinButton::DrawBitmap(CDC* dc, const QImage& bitmap, const CRect& rect, int mode) {
    QPainter* painter = dc->Painter();
    if (!painter || bitmap.isNull())
        return;
    const int W = rect.Width(), H = rect.Height(), bw = bitmap.width(), bh = bitmap.height();
    const int lx = m_szStretchLimit.cx, ly = m_szStretchLimit.cy;
    const int sw = lx ? lx : bw;
    // Tiles are cropped at the right and bottom: in a target 100 wide starting at 0, the fourth
    // 32-pixel tile begins at 96 and shows 4 columns. This mode does not use the mask image.
    if (mode == 2) {
        for (int y = rect.top; y < rect.bottom; y += bh)
            for (int x = rect.left; x < rect.right; x += bw)
                painter->drawImage(QPoint(x, y), bitmap,
                                   QRect(0, 0, std::min(bw, rect.right - x), std::min(bh, rect.bottom - y)));
        return;
    }
    // Stretched: the source part left of the limit column over the whole width, then the rest of the image
    // unstretched at the right edge.
    const auto place = [&](QPainter& q, const QImage& source, const QPoint& at) {
        // With an image 30 wide, a column limit of 10 and a target 100 wide, columns 0 to 9 are
        // stretched over the full width, then columns 10 to 29 cover the right end from 100 + 10 -
        // 30 = 80.
        if (mode == 1) {
            q.drawImage(QRect(at.x(), at.y(), W, H), source, QRect(0, ly, sw, bh - ly));
            q.drawImage(QPoint(at.x() + W + lx - bw, at.y()), source, QRect(lx, 0, bw - lx, bh));
        } else {
            q.drawImage(at, source);
        }
    };
    if (m_bmpMask.isNull() || !dc->Image()) {
        place(*painter, bitmap, QPoint(rect.left, rect.top));
        return;
    }
    // Through the mask: the pixels under its white part keep what was there.
    QImage picture = dc->Image()->copy(ToQRect(rect)).convertToFormat(QImage::Format_RGB32);
    QImage laidOut(W, H, QImage::Format_RGB32), maskOut(W, H, QImage::Format_RGB32);
    laidOut.fill(Qt::black);
    // White means outside, so places the mask does not reach keep the background.
    maskOut.fill(Qt::white);
    {
        QPainter q(&laidOut);
        place(q, bitmap, QPoint(0, 0));
    }
    {
        QPainter q(&maskOut);
        // place takes its measures from bitmap, so the mask needs the same size as the image to
        // line up with it.
        place(q, m_bmpMask, QPoint(0, 0));
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((maskOut.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                picture.setPixel(x, y, laidOut.pixel(x, y));
    painter->drawImage(QPoint(rect.left, rect.top), picture);
}

void CxSkinButton::DrawItem(CDC* dc, UINT state, const CRect& item) {
    CRect caption = item;
    caption.DeflateRect(m_nFocusInset + 2, 0);
    dc->SetBkMode(TRANSPARENT);
    const auto face = [&](const QImage& bitmap) {
        if (bitmap.isNull())
            dc->FillSolidRect(&item, GetSysColor(COLOR_BTNFACE));
        else
            DrawBitmap(dc, bitmap, item, m_nDrawMode);
    };
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (state & ODS_DISABLED) {
        face(m_bmpDisabled);
        if (m_nBorder) {
            CRect edge = item;
            dc->DrawEdge(&edge, EDGE_RAISED, BF_RECT);
        }
        // Drawing the text twice gives an embossed look: the light copy first, then the grey one a
        // pixel up and to the left.
        CRect light = caption;
        if (m_bChecked)
            light.OffsetRect(1, 1);
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(m_Caption, &light, format);
        light.OffsetRect(-1, -1);
        dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        dc->DrawText(m_Caption, &light, format);
        return;
    }
    if ((state & ODS_SELECTED) || m_bChecked) {
        face(m_bmpDown);
        caption.OffsetRect(1, 1);
        if (m_nBorder) {
            CRect edge = item;
            dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
        }
    } else {
        // Hover wins over focus, and both need a normal image: without one the plain face colour
        // is used even if their images were loaded.
        if (m_bmpNormal.isNull())
            face(QImage());
        else if (m_bMouseInside && !m_bmpOver.isNull())
            face(m_bmpOver);
        else if ((state & ODS_FOCUS) && !m_bmpFocus.isNull())
            face(m_bmpFocus);
        else
            face(m_bmpNormal);
        if (m_nBorder) {
            CRect edge = item;
            dc->DrawEdge(&edge, EDGE_RAISED, BF_RECT);
        }
    }
    if ((state & ODS_FOCUS) && m_nFocusInset > 0) {
        CRect focus = item;
        focus.DeflateRect(m_nFocusInset, m_nFocusInset);
        dc->DrawFocusRect(&focus);
    }
    dc->SetTextColor(m_textColor);
    dc->DrawText(m_Caption, &caption, format);
}

void CxSkinButton::OnPaint() {
    CPaintDC dc(this);
    UINT state = 0;
    // While the pointer is dragged off a held button, it is drawn as not pressed.
    if (m_bPressed && m_bPushedLook)
        state |= ODS_SELECTED;
    if (Widget()->hasFocus())
        state |= ODS_FOCUS;
    if (!IsWindowEnabled())
        state |= ODS_DISABLED;
    const LOGFONT lf = WindowLogFont(*this);
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    DrawItem(&dc, state, GetClientRect());
}

// ---- mouse and keys ----

void CxSkinButton::ToggleByUser() {
    // A click only ever switches a radio button on; it goes off when another of its group is
    // checked.
    if (m_nButtonKind == kCheckBox)
        SetCheck(m_bChecked ? BST_UNCHECKED : BST_CHECKED);
    else if (m_nButtonKind == kRadioButton)
        SetCheck(BST_CHECKED);
}

void CxSkinButton::OnLButtonDown(UINT, CPoint) {
    m_bMouseInside = false;
    m_bPressed = true;
    m_bPushedLook = true;
    SetFocus();
    SetCapture();
    Invalidate();
}

void CxSkinButton::OnLButtonUp(UINT, CPoint point) {
    // With a mask, a release over a cut-off corner is no click, even though it lies within the
    // client rectangle.
    const bool inside =
        m_hShapeRgn.isEmpty() ? GetClientRect().PtInRect(point) != 0 : m_hShapeRgn.contains(QPoint(point.x, point.y));
    const bool clicked = m_bPressed && inside;
    if (clicked)
        ToggleByUser();
    m_bPressed = false;
    m_bPushedLook = false;
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate();
    // The parent is told last, when the check state and the pressed flags are already up to date.
    if (clicked)
        NotifyParent(BN_CLICKED);
}

void CxSkinButton::OnLButtonDblClk(UINT flags, CPoint point) {
    // The second press of a quick double click arrives here; treating it as a press makes both
    // clicks count.
    OnLButtonDown(flags, point);
}

void CxSkinButton::OnMouseMove(UINT, CPoint point) {
    if (m_bPressed) {
        // While pressed, only the pushed look follows the pointer, so leaving and coming back
        // before the release still gives a click.
        const bool inside = GetClientRect().PtInRect(point) != 0;
        if (inside != m_bPushedLook) {
            m_bPushedLook = inside;
            Invalidate();
        }
        return;
    }
    // The first move after OnMouseLeave counts as entering; later moves cause no redraw.
    if (!m_bMouseInside) {
        m_bMouseInside = true;
        Invalidate();
    }
}

void CxSkinButton::OnMouseLeave() {
    m_bMouseInside = false;
    Invalidate();
}

void CxSkinButton::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar != VK_SPACE)
        return;
    ToggleByUser();
    NotifyParent(BN_CLICKED);
}

void CxSkinButton::OnKillFocus(CWnd*) {
    // Losing the focus during a press abandons it: with m_bPressed cleared, the later release is
    // no click.
    if (GetCapture() == this) {
        ReleaseCapture();
        m_bPressed = false;
    }
    if (IsWindow())
        Invalidate();
}

void CxSkinButton::OnSetFocus(CWnd*) {
    Invalidate();
}

} // namespace Velt::Graphics

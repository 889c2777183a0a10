/*
 * Paints a slider in colours derived from one primary colour, replacing Qt's own painting.
 * PreTranslateEvent catches the paint event and has DrawControl build the picture in an off-screen
 * image. DrawControl plays the part of a native trackbar: it calls OnReflectedCustomDraw for each
 * drawing stage and uses the returned flags to decide whether the default drawing runs and whether
 * a second call follows. The thumb, channel shading and end marks are drawn from those calls,
 * using brushes that the colour setters rebuild.
 */
#include "graphics/controls/CustomDrawSliderCtrl.h"

#include "graphics/controls/ControlDrawing.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/QtConvert.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <functional>

namespace Velt::Graphics {

using namespace Velt::Platform;

CCustomDrawSliderCtrl::CCustomDrawSliderCtrl(COLORREF primary) {
    SetPrimaryColor(primary);
}

QWidget* CCustomDrawSliderCtrl::CreateWidget(QWidget* parent) {
    return CSliderCtrl::CreateWidget(parent);
}

// Derives the whole colour set by lightness. A primary of lightness 128 gives 255 for the
// highlight, 75 for the channel shadow, 44 for the outline and 1 for the signs. It overwrites an
// earlier SetHiliteColor, so a custom highlight has to be set afterwards.
void CCustomDrawSliderCtrl::SetPrimaryColor(COLORREF colour) {
    m_primaryColor = colour;
    m_hiliteColor = ColorAdjustLuma(colour, 500);
    m_channelShadowColor = ColorAdjustLuma(colour, -210);
    m_shadowColor = ColorAdjustLuma(colour, -333);
    m_signColor = ColorAdjustLuma(colour, -500);
    m_thumbBrush.DeleteObject();
    m_thumbBrush.CreateSolidBrush(colour);
    // Both colours have to be up to date here because the checker mixes them. Without the pattern
    // a pressed thumb is filled with the primary colour, like a released one, until SetHiliteColor
    // supplies another.
    RebuildPressedBrush(m_primaryColor);
    if (Widget())
        Widget()->update();
}

void CCustomDrawSliderCtrl::SetHiliteColor(COLORREF colour) {
    m_hiliteColor = colour;
    RebuildPressedBrush(m_hiliteColor);
    if (Widget())
        Widget()->update();
}

// The argument matters only when the pattern is off; the checker takes its two colours from the
// members.
void CCustomDrawSliderCtrl::RebuildPressedBrush(COLORREF solid) {
    m_pressedThumbBrush.DeleteObject();
    if (!m_bDrawPattern) {
        m_pressedThumbBrush.CreateSolidBrush(solid);
        return;
    }
    // The 8x8 checker of rows 0x55 and 0xAA: set bits in the highlight colour, the others in the primary colour.
    CBitmap checker;
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int row = (y % 2 == 0) ? 0x55 : 0xAA;
            // The leftmost pixel is the highest bit: 0x55 starts with a clear bit and 0xAA with a
            // set one, so neighbouring rows are shifted by one pixel.
            const bool set = (row >> (7 - x)) & 1;
            image.setPixel(x, y, ToQColor(set ? m_hiliteColor : m_primaryColor).rgb());
        }
    checker.Attach(image);
    m_pressedThumbBrush.CreatePatternBrush(&checker);
}

void CCustomDrawSliderCtrl::PartRects(CRect& channel, CRect& thumb) const {
    auto* slider = qobject_cast<QSlider*>(Widget());
    const CRect client = GetClientRect();
    // Without a QSlider there is no geometry to ask for, and both parts come back empty.
    if (!slider) {
        channel = thumb = CRect();
        return;
    }
    // The option is filled by hand from the live slider because QSlider's own function for it is
    // protected. The style derives the thumb's place from range, position and direction, so a
    // value left out here would put the drawn thumb away from where the mouse finds it.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown =
        slider->orientation() == Qt::Vertical ? !slider->invertedAppearance() : slider->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    const QStyle* style = slider->style();
    const CRect groove = FromQRect(style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider));
    thumb = FromQRect(style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider));
    // A thin channel along the groove, from the thumb's first to its last possible centre.
    const CPoint c = thumb.CenterPoint();
    // The channel is 4 pixels thick around the thumb's centre line and stops 2 short of each
    // groove end: a groove from 0 to 100 with the thumb centred at y = 12 gives (2, 10) to (98,
    // 14).
    if (slider->orientation() == Qt::Horizontal)
        channel = CRect(groove.left + 2, c.y - 2, groove.right - 2, c.y + 2);
    else
        channel = CRect(c.x - 2, groove.top + 2, c.x + 2, groove.bottom - 2);
    channel.IntersectRect(CRect(channel), client);
}

// Places two 7 by 7 squares, one pixel in from the edges, on the side away from the ticks. In a
// horizontal client 100 wide, minus spans 1 to 8 and plus 92 to 99; a vertical slider has minus at
// the top.
void CCustomDrawSliderCtrl::EndMarks(CRect& minus, CRect& plus) const {
    const CRect client = GetClientRect();
    const int W = client.Width(), H = client.Height();
    const DWORD style = GetStyle();
    // Orientation has to be tested first, since TBS_TOP and TBS_LEFT are the same bit in the
    // Windows headers.
    if (!(style & TBS_VERT)) {
        if (style & TBS_TOP) {
            minus = CRect(1, H - 8, 8, H - 1);
            plus = CRect(W - 8, H - 8, W - 1, H - 1);
        } else {
            minus = CRect(1, 1, 8, 8);
            plus = CRect(W - 8, 1, W - 1, 8);
        }
    } else if (style & TBS_LEFT) {
        minus = CRect(W - 8, 1, W - 1, 8);
        plus = CRect(W - 8, H - 8, W - 1, H - 1);
    } else {
        minus = CRect(1, 1, 8, 8);
        plus = CRect(1, H - 8, 8, H - 1);
    }
}

void CCustomDrawSliderCtrl::DrawThumb(CDC& dc, const CRect& rc, UINT state) {
    const int saved = dc.SaveDC();
    CPen pen(PS_SOLID, 1, m_shadowColor);
    dc.SelectObject(&pen);
    if (state != 0) {
        // Ties the checker to the thumb, so that it travels along instead of the thumb sliding
        // over a fixed pattern. A thumb with right 43 and top 5 puts the origin at (3, 5).
        dc.SetBrushOrg(rc.right % 8, rc.top % 8);
        dc.SetBkColor(m_primaryColor);
        dc.SetTextColor(m_hiliteColor);
        dc.SelectObject(&m_pressedThumbBrush);
    } else {
        dc.SelectObject(&m_thumbBrush);
    }
    if (m_bDrawDiamond) {
        // A rectangle with each corner cut by 2 pixels. Right and bottom lie just outside the
        // thumb, hence the extra -1: for (0, 0) to (11, 21) the points run between 0 and 10 across
        // and 0 and 20 down.
        const POINT octagon[8] = {{rc.left + 2, rc.top},         {rc.left, rc.top + 2},
                                  {rc.left, rc.bottom - 3},      {rc.left + 2, rc.bottom - 1},
                                  {rc.right - 3, rc.bottom - 1}, {rc.right - 1, rc.bottom - 3},
                                  {rc.right - 1, rc.top + 2},    {rc.right - 3, rc.top}};
        dc.Polygon(octagon, 8);
    } else {
        dc.Ellipse(&rc);
    }
    dc.RestoreDC(saved);
}

void CCustomDrawSliderCtrl::DrawEndMarks(CDC& dc) {
    const CRect client = GetClientRect();
    CRect minus, plus;
    EndMarks(minus, plus);
    const int saved = dc.SaveDC();
    // The face-coloured outline covers the focus rectangle that DrawControl drew earlier along the
    // same edge. The hollow brush keeps the rest of the picture intact.
    if (!m_bDrawRectFocus) {
        CPen face(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
        dc.SelectObject(&face);
        dc.SelectStockObject(HOLLOW_BRUSH);
        dc.Rectangle(&client);
    }
    CPen sign(PS_SOLID, 1, m_signColor);
    dc.SelectObject(&sign);
    dc.SelectStockObject(WHITE_BRUSH);
    // The inset leaves a margin around the signs: a square from 1 to 8 shrinks to 2 to 7, with its
    // centre line at 4.
    minus.DeflateRect(1, 1);
    plus.DeflateRect(1, 1);
    const CPoint mc = minus.CenterPoint(), pc = plus.CenterPoint();
    dc.MoveTo(minus.left, mc.y);
    dc.LineTo(minus.right, mc.y);
    dc.MoveTo(plus.left, pc.y);
    dc.LineTo(plus.right, pc.y);
    dc.MoveTo(pc.x, plus.top);
    dc.LineTo(pc.x, plus.bottom);
    if (!m_text.empty()) {
        LOGFONT lf;
        CFont::FromStock(SYSTEM_FONT)->GetLogFont(&lf);
        lf.lfHeight = -11;
        lf.lfWidth = 0;
        lf.lfWeight = 400;
        SetFaceName(lf, "Arial");
        CFont font;
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        const CSize extent = dc.GetTextExtent(m_text);
        // The text is centred across the client and starts 13 pixels above its bottom, whatever
        // the orientation.
        dc.TextOut(client.CenterPoint().x - extent.cx / 2, client.bottom - 13, m_text);
    }
    dc.RestoreDC(saved);
}

LRESULT CCustomDrawSliderCtrl::OnReflectedCustomDraw(NMCUSTOMDRAW* draw) {
    switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
        // Without these two flags DrawControl would skip the calls for the parts and the final one
        // that adds the end marks.
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT:
        if (draw->dwItemSpec == TBCD_THUMB) {
            DrawThumb(*draw->hdc, draw->rc, draw->uItemState);
            return CDRF_SKIPDEFAULT;
        }
        // The channel keeps its default sunken edge and asks to be called again once that is
        // drawn; the ticks are left to the default entirely.
        return draw->dwItemSpec == TBCD_CHANNEL ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    case CDDS_ITEMPOSTPAINT:
        if (draw->dwItemSpec == TBCD_CHANNEL) {
            CRect rc = draw->rc;
            // One pixel in, the shading lands inside the sunken edge instead of over it.
            rc.DeflateRect(1, 1);
            draw->hdc->Draw3dRect(&rc, m_channelShadowColor, m_primaryColor);
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    case CDDS_POSTPAINT:
        DrawEndMarks(*draw->hdc);
        return CDRF_SKIPDEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

void CCustomDrawSliderCtrl::DrawControl(CDC& dc, bool thumbPressed) {
    const CRect client = GetClientRect();
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (Widget() && Widget()->hasFocus()) {
        CRect focus = client;
        dc.DrawFocusRect(&focus);
    }
    CRect channel, thumb;
    PartRects(channel, thumb);
    NMCUSTOMDRAW draw;
    draw.hdc = &dc;
    draw.rc = client;
    draw.dwDrawStage = CDDS_PREPAINT;
    const LRESULT wants = OnReflectedCustomDraw(&draw);
    // Runs one part through the protocol: ask first, draw the default unless told to skip it, then
    // call again if that was requested. The same draw structure is reused, so part, rectangle,
    // state and stage are set afresh each time.
    const auto item = [&](UINT_PTR part, const CRect& rc, UINT state, const std::function<void()>& byDefault) {
        draw.dwItemSpec = part;
        draw.rc = rc;
        draw.uItemState = state;
        draw.dwDrawStage = CDDS_ITEMPREPAINT;
        const LRESULT result = (wants & CDRF_NOTIFYITEMDRAW) ? OnReflectedCustomDraw(&draw) : CDRF_DODEFAULT;
        if (!(result & CDRF_SKIPDEFAULT))
            byDefault();
        if (result & CDRF_NOTIFYPOSTPAINT) {
            draw.dwDrawStage = CDDS_ITEMPOSTPAINT;
            OnReflectedCustomDraw(&draw);
        }
    };
    item(TBCD_TICS, client, 0, [&] {
        if (GetStyle() & TBS_NOTICKS)
            return;
        // Ticks at both ends of the range, on the tick side.
        const bool horizontal = !(GetStyle() & TBS_VERT);
        const bool before = (GetStyle() & TBS_TOP) != 0;
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        const int saved = dc.SaveDC();
        dc.SelectObject(&pen);
        // With a channel from 2 to 98 the ticks stand at x = 4 and x = 95.
        for (const int at : {channel.left + 2, channel.right - 3}) {
            if (!horizontal)
                break;
            const int y = before ? thumb.top - 4 : thumb.bottom + 1;
            dc.MoveTo(at, y);
            dc.LineTo(at, y + 3);
        }
        dc.RestoreDC(saved);
    });
    item(TBCD_CHANNEL, channel, 0, [&] {
        CRect edge = channel;
        dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    });
    // The thumb comes last so that it covers the channel. It has no default drawing; the picture
    // comes from DrawThumb alone.
    item(TBCD_THUMB, thumb, thumbPressed ? CDIS_SELECTED : 0, [] {});
    if (wants & CDRF_NOTIFYPOSTPAINT) {
        draw.dwDrawStage = CDDS_POSTPAINT;
        draw.rc = client;
        OnReflectedCustomDraw(&draw);
    }
}

bool CCustomDrawSliderCtrl::PreTranslateEvent(QEvent* event) {
    // Returning false leaves the event to the widget, so dragging, keys and focus still work as in
    // a plain slider.
    if (event->type() != QEvent::Paint)
        return false;
    auto* slider = qobject_cast<QSlider*>(Widget());
    if (!slider)
        return false;
    const CRect client = GetClientRect();
    // At least one pixel each way, because an image of zero width or height cannot be painted on.
    CImageDC image(std::max(client.Width(), 1), std::max(client.Height(), 1));
    DrawControl(image, slider->isSliderDown());
    // Drawing into the image ends before the image is copied to the widget.
    image.DeleteDC();
    QPainter painter(slider);
    painter.drawImage(0, 0, image.Picture());
    // Reports the event as handled, which keeps the slider's own painting from covering the
    // picture.
    return true;
}

} // namespace Velt::Graphics

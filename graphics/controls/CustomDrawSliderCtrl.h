#pragma once
// A trackbar that draws its own thumb and channel in colours derived from one primary colour (a lighter highlight,
// darker shadows), marks its low end with a minus and its high end with a plus sign, and can show a caption at its
// bottom. It is drawn in the stages of a custom-drawn control (OnReflectedCustomDraw answers each stage), so that
// the look of each part can be checked on its own. The slider itself (mouse, keys, positions and the parent's
// OnHScroll/OnVScroll) is the platform's.

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/Brush.h"
#include "platform/ui/Controls.h"

#include <string>

namespace Velt::Graphics {

inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_LEFT = 0x0004;
// Custom-draw stages, parts and answers.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_PREERASE = 0x00000003;
inline constexpr DWORD CDDS_POSTERASE = 0x00000004;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr UINT_PTR TBCD_TICS = 1;
inline constexpr UINT_PTR TBCD_THUMB = 2;
inline constexpr UINT_PTR TBCD_CHANNEL = 3;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr UINT CDIS_SELECTED = 0x0001;

struct NMCUSTOMDRAW {
    DWORD dwDrawStage = 0;
    CDC* hdc = nullptr;
    CRect rc;
    UINT_PTR dwItemSpec = 0;
    UINT uItemState = 0;
};

class CCustomDrawSliderCtrl : public Velt::Platform::CSliderCtrl {
public:
    CCustomDrawSliderCtrl() : CCustomDrawSliderCtrl(RGB(0, 255, 0)) {}
    explicit CCustomDrawSliderCtrl(COLORREF primary);

    void SetPrimaryColor(COLORREF colour);
    void SetHiliteColor(COLORREF colour);
    COLORREF GetPrimaryColor() const { return m_primaryColor; }
    COLORREF GetShadowColor() const { return m_shadowColor; }
    COLORREF GetHiliteColor() const { return m_hiliteColor; }
    COLORREF GetChannelShadowColor() const { return m_channelShadowColor; }
    COLORREF GetSignColor() const { return m_signColor; }
    void SetText(const std::string& text) { m_text = text; }
    void DrawRectFocus(bool draw) { m_bDrawRectFocus = draw; }
    void DrawDiamond(bool draw) { m_bDrawDiamond = draw; }
    // Takes effect at the next colour call.
    void DrawPattern(bool draw) { m_bDrawPattern = draw; }
    // The fill of a pressed thumb: the checker of primary and highlight, or a solid colour.
    const Velt::Platform::CBrush& PressedThumbBrush() const { return m_pressedThumbBrush; }

    LRESULT OnReflectedCustomDraw(NMCUSTOMDRAW* draw);
    // Draws the whole control into a context, stage by stage (thumb drawn pressed when asked).
    void DrawControl(CDC& dc, bool thumbPressed);
    // The minus and plus squares for the control's orientation and tick side.
    void EndMarks(CRect& minus, CRect& plus) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PreTranslateEvent(QEvent* event) override;

private:
    void RebuildPressedBrush(COLORREF solid);
    void DrawThumb(CDC& dc, const CRect& rc, UINT state);
    void DrawEndMarks(CDC& dc);
    void PartRects(CRect& channel, CRect& thumb) const;

    bool m_bDrawRectFocus = true;
    bool m_bDrawDiamond = true;
    bool m_bDrawPattern = true;
    std::string m_text;
    COLORREF m_primaryColor = 0;
    COLORREF m_shadowColor = 0;
    COLORREF m_hiliteColor = 0;
    COLORREF m_channelShadowColor = 0;
    COLORREF m_signColor = 0;
    Velt::Platform::CBrush m_thumbBrush;
    Velt::Platform::CBrush m_pressedThumbBrush;
};

} // namespace Velt::Graphics

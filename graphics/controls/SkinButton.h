#pragma once
// A button whose look comes from images: one each for the normal, pressed, mouse-over, disabled and focused state,
// and an optional mask image whose white pixels lie outside the button (the window takes the mask's shape). It is
// a push button, a check box or a radio button by the style it is created with, keeps its own checked state (a
// checked radio button unchecks the other skinned radio buttons of its group), draws its caption centred over the
// image and carries a plain tooltip. Images come from image files or Qt resources of our own.

#include "graphics/controls/ControlTypes.h"
#include "platform/ui/Controls.h"

#include <QImage>
#include <QRegion>
#include <string>

namespace Velt::Graphics {

// Posted to the other radio buttons of a group when one is checked.
inline constexpr UINT WM_RADIOINFO = 0x0500;

struct SSkin {
    std::string normal = {};
    std::string down = {};
    std::string over = {};
    std::string disabled = {}; // empty: the normal image
    std::string focus = {};
    std::string mask = {};
};

class CxSkinButton : public Velt::Platform::CButton {
public:
    enum EKind { kPushButton = 0, kCheckBox = 2, kRadioButton = 4 };

    // drawMode: 0 unscaled, 1 stretched, 2 tiled (limited to that range); border: draw a 3-D edge; margin: inset of
    // the focus rectangle and the caption (none when not positive).
    void SetSkin(const SSkin& skin, short drawMode = 1, short border = 1, short margin = 4);
    void SetStretchLimit(CSize limit) { m_szStretchLimit = limit; }
    COLORREF SetTextColor(COLORREF colour) { return std::exchange(m_textColor, colour); }
    void SetToolTipText(const std::string& text);
    std::string GetToolTipText() const;
    // The colours of the tooltip, once SetToolTipText made it.
    void SetToolTipColor(COLORREF text, COLORREF background);

    int GetCheck() const { return m_bChecked ? Velt::Platform::BST_CHECKED : Velt::Platform::BST_UNCHECKED; }
    // BM_SETCHECK: a push button stays unchecked; a radio button being checked unchecks its group.
    void SetCheck(int check);
    int GetKind() const { return m_nButtonKind; }
    short GetDrawMode() const { return m_nDrawMode; }
    short GetFocusInset() const { return m_nFocusInset; }
    bool IsPressed() const { return m_bPressed && m_bPushedLook; }
    bool IsMouseInside() const { return m_bMouseInside; }

    // The shape of a mask: each run of pixels in a row that differ from the transparent colour.
    static QRegion CreateRgnFromBitmap(const QImage& mask, COLORREF transparent);
    const QRegion& ShapeRegion() const { return m_hShapeRgn; }
    // Draws an image into the rectangle in the given mode, through the mask when there is one.
    void DrawBitmap(CDC* dc, const QImage& bitmap, const CRect& rect, int mode);
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override { return m_Caption; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnKeyDown(UINT nChar, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnSetFocus(CWnd* oldWnd) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the button as in the given owner-draw state.
    void DrawItem(CDC* dc, UINT state, const CRect& item);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return true; }

private:
    void ToggleByUser();

    bool m_bChecked = false;
    int m_nButtonKind = kPushButton;
    bool m_bMouseInside = false;
    bool m_bPressed = false;
    bool m_bPushedLook = false;
    Velt::Platform::CToolTipCtrl m_toolTip;
    bool m_bHasToolTip = false;
    QImage m_bmpNormal, m_bmpDown, m_bmpDisabled, m_bmpMask, m_bmpOver, m_bmpFocus;
    short m_nFocusInset = 0;
    COLORREF m_textColor;
    QRegion m_hShapeRgn;
    int m_nBorder = 0;
    short m_nDrawMode = 1;
    CSize m_szStretchLimit{0, 0};
    std::string m_Caption;

public:
    CxSkinButton();
};

} // namespace Velt::Graphics

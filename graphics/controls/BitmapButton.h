#pragma once
// An owner-drawn push button with an image and a caption, each placed by the button's alignment styles, in one of
// three looks: the 3-D push button, the track look (flat until the mouse is over it) and the hyper look (no frame,
// the parent's background shows through, hand cursors). Extended styles make it a drop-down button (an arrow at the
// right, BBN_DROPDOWN on a click) or a two- or three-state toggle button (BBN_TOGGLE); the parent receives these
// notifications before BN_CLICKED, and handling one (MapNotify) keeps the button's own hook from running. A
// pseudo-disable mode makes it look and act disabled while its window stays enabled (so its tooltip still works).
//
// The window text holds the caption, a line feed and the tooltip text. Images come from image files or Qt
// resources of our own: the image, a gray copy (the track look at rest, the indeterminate state) and an embossed
// disabled copy are made once when it is loaded; an animated image can play while the mouse is over the button.
// The whole button is composed off-screen and copied in one step.

#include "graphics/controls/ControlTypes.h"
#include "graphics/controls/ToolTipCtrl.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/Controls.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMovie;

namespace Velt::Platform {
class CDataExchange;
}

namespace Velt::Graphics {

// Extended styles and states.
inline constexpr DWORD BBSX_DROPDOWN = 0x1;
inline constexpr DWORD BBSX_TOGGLE = 0x2;
inline constexpr DWORD BBSX_ARROW_RIGHT = 0x10000;
inline constexpr DWORD BBSX_NO_ARROW = 0x20000;
inline constexpr DWORD BBSX_THREE_STATE = 0x40000;
inline constexpr DWORD BBST_CHECKED = 0x1;
inline constexpr DWORD BBST_INDETERMINATE = 0x2;
// Notifications to the parent (MapNotify with the button's id).
inline constexpr UINT BBN_DROPDOWN = 0x8066;
inline constexpr UINT BBN_TOGGLE = 0x8067;
// The message the button posts itself to look at the mouse again after a click or key.
inline constexpr UINT WM_CHECKTRACKLOOK = 0x8065;

// Button alignment and owner-draw styles.
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;

// Owner-draw item states.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr int BST_PUSHED = 0x0004;

// What an owner-drawn control draws: the context, the state and the rectangle.
struct DRAWITEMSTRUCT {
    CDC* pDC = nullptr;
    UINT itemState = 0;
    CRect rcItem;
};

// A playing animation in place of the images (an animated image file or resource).
class CAnimateCtrl {
public:
    ~CAnimateCtrl();
    bool Create(CWnd* parent, const CRect& rect);
    bool IsWindow() const { return m_pLabel != nullptr; }
    bool Open(const std::string& path);
    void Close();
    bool Play(bool repeat);
    void DestroyWindow();
    bool IsPlaying() const;
    CSize GetFrameSize() const;
    void MoveTo(CPoint topLeft);

private:
    QLabel* m_pLabel = nullptr;
    std::unique_ptr<QMovie> m_pMovie;
};

class COXBitmapButton : public Velt::Platform::CButton {
public:
    COXBitmapButton();
    ~COXBitmapButton() override;

    static constexpr int m_nNormalImageIndex = 0;
    static constexpr int m_nInactiveImageIndex = 1;
    static constexpr int m_nDisabledImageIndex = 2;
    // The button face colour every button fills its flat look with.
    static COLORREF m_defaultButtonColor;

    // ---- images (image files or ":/..." resources of our own) ----
    BOOL LoadBitmap(const std::string& path, BOOL resize = FALSE, COLORREF mask = Velt::Platform::CLR_NONE);
    BOOL LoadIcon(const std::string& path, BOOL resize = FALSE, UINT cx = 0, UINT cy = 0);
    BOOL LoadInactiveBitmap(const std::string& path);
    BOOL LoadDisabledBitmap(const std::string& path);
    BOOL LoadInactiveIcon(const std::string& path, UINT cx = 0, UINT cy = 0);
    BOOL LoadDisabledIcon(const std::string& path, UINT cx = 0, UINT cy = 0);
    BOOL LoadAvi(const std::string& path, BOOL resize = FALSE);
    BOOL RemoveImage(BOOL resize = FALSE);
    // The colour table of the last loaded image of at most 256 colours; empty for deeper ones.
    const std::vector<COLORREF>& GetPalette() const { return m_palette; }
    // Gray copy of an image of at most 256 colours: each table entry becomes a level of gray (0, 128, 192 or 255)
    // unless it is the transparent colour; false (no copy) for deeper images.
    static BOOL MakeGray(QImage& image, COLORREF transparent);
    // The colour table of an image of at most 256 colours; false and empty for deeper ones.
    static BOOL GetImagePalette(const QImage& image, std::vector<COLORREF>& palette);
    const Velt::Platform::CImageList& GetImageList() const { return m_imageList; }
    CSize GetImageSize() const;

    // ---- looks and layout ----
    BOOL SetTrackLook(BOOL track);
    BOOL GetTrackLook() const { return m_bTrackLook; }
    BOOL SetHyperLook(BOOL hyper);
    BOOL GetHyperLook() const { return m_bHyperLook; }
    BOOL AdjustBackground();
    BOOL RegrabBackground();
    void SetHorizontalAlignment(DWORD alignment);
    void SetVerticalAlignment(DWORD alignment);
    DWORD GetHorizontalAlignment() const;
    DWORD GetVerticalAlignment() const;
    void SetImageOffset(CPoint p) { m_ptImageOffset = p; }
    CPoint GetImageOffset() const { return m_ptImageOffset; }
    void SetTextOffset(CPoint p) { m_ptTextOffset = p; }
    CPoint GetTextOffset() const { return m_ptTextOffset; }
    void SetOuterFocusOffset(CPoint p) { m_ptOuterFocusOffset = p; }
    CPoint GetOuterFocusOffset() const { return m_ptOuterFocusOffset; }
    void SetInnerFocusOffset(CPoint p) { m_ptInnerFocusOffset = p; }
    CPoint GetInnerFocusOffset() const { return m_ptInnerFocusOffset; }
    void SetHyperFocusSize(CSize s) { m_szHyperFocusSize = s; }
    CSize GetHyperFocusSize() const { return m_szHyperFocusSize; }
    void SetPressedDownOffset(CPoint p) { m_ptPressedDownOffset = p; }
    CPoint GetPressedDownOffset() const { return m_ptPressedDownOffset; }
    void SetCheckedOffset(CPoint p) { m_ptCheckedOffset = p; }
    CPoint GetCheckedOffset() const { return m_ptCheckedOffset; }
    void SetHyperOffset(CPoint p) { m_ptHyperOffset = p; }
    CPoint GetHyperOffset() const { return m_ptHyperOffset; }
    void SetArrowOffset(CPoint p) { m_ptArrowOffset = p; }
    CPoint GetArrowOffset() const { return m_ptArrowOffset; }
    void SetDrawDropdownSeparator(BOOL draw) { m_bDrawDropdownSeparator = draw; }
    BOOL IsDrawingDropdownSeparator() const { return m_bDrawDropdownSeparator; }
    CSize GetButtonSize() const;
    virtual CSize GetReservedSpace();
    virtual CSize GetFitButtonSize();
    virtual void SizeToContent();
    CSize GetTextSize(BOOL compact);

    // ---- styles and states ----
    void SetStyleEx(DWORD style, BOOL redraw = TRUE);
    DWORD GetStyleEx() const { return m_dwStyleEx; }
    void SetStateEx(DWORD state, BOOL redraw = TRUE);
    DWORD GetStateEx() const { return m_dwStateEx; }
    BOOL IsDropDownButton() const { return (m_dwStyleEx & BBSX_DROPDOWN) != 0; }
    BOOL IsToggleButton() const { return (m_dwStyleEx & BBSX_TOGGLE) != 0; }
    BOOL HasDropDownArrow() const { return IsDropDownButton() && !(m_dwStyleEx & BBSX_NO_ARROW); }
    BOOL IsChecked() const { return (m_dwStateEx & BBST_CHECKED) != 0; }
    BOOL IsIndeterminate() const { return (m_dwStateEx & BBST_INDETERMINATE) != 0; }
    // The pushed state of the button (the mouse or Space is down on it).
    int GetState() const { return m_bPushed ? BST_PUSHED : 0; }
    BOOL IsMouseOver() const { return m_bMouseOver; }
    // An animation is loaded and playing.
    bool IsClipPlaying() const { return m_bClipPlaying && m_clipCtrl.IsPlaying(); }

    // ---- text, tooltip, font, colour ----
    void SetText(const std::string& text);
    std::string GetText() const;
    void SetToolTipText(const std::string& text);
    std::string GetToolTipText() const;
    BOOL SetToolTip(BOOL on);
    BOOL GetToolTip() const { return m_toolTip.IsWindow(); }
    COXToolTipCtrl& ToolTip() { return m_toolTip; }
    void SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_textColor; }
    void SetTextFont(Velt::Platform::CFont* font);
    Velt::Platform::CFont* GetTextFont();
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override { return m_WindowText; }
    static std::string GetSubString(const std::string& text, int n, char delimiter);
    static std::string RemoveAmpersand(const std::string& text);

    // ---- cursors and enabling ----
    BOOL SetDefaultCursor(UINT id);
    UINT GetDefaultCursor() const { return m_nDefaultCursorID; }
    BOOL SetDisabledCursor(UINT id);
    UINT GetDisabledCursor() const { return m_nDisabledCursorID; }
    BOOL SetPseudoDisableMode(BOOL on);
    BOOL GetPseudoDisableMode() const { return m_bPseudoDisableMode; }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;

    // As the user clicking the button with the mouse (press and release inside it).
    void Click();

    // ---- drawing ----
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    virtual void DistributeSpace(UINT state, CRect client, CRect& button, CRect& image, CRect& text);
    virtual void DrawButton(CDC* dc, UINT state, CRect button);
    virtual void DrawImage(CDC* dc, UINT state, Velt::Platform::CImageList* images, CRect image);
    virtual void DrawText(CDC* dc, UINT state, const std::string& caption, CRect text);
    virtual void DrawFocusRectangle(CDC* dc, UINT state, CRect button, CRect image);
    virtual int GetDropDownArrowWidth();
    virtual void DrawDropDownArrow(CDC* dc, UINT state, CRect arrow);
    virtual void OnDropDown() {}
    virtual void OnToggle() {}
    virtual BOOL OnClicked();
    // The item state the window is in now (pushed, focus, disabled).
    UINT CurrentItemState() const;
    // The arrow rectangle of a layout rectangle (item rectangle less the reserved space).
    virtual CRect ArrowRect(const CRect& item, const CRect& layout) const;
    // What a derived button draws over the parts before the focus marks.
    virtual void DrawDecoration(CDC*, UINT /*state*/, const CRect& /*item*/) {}

    // ---- handlers ----
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT nChar, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return true; }
    bool PreTranslateEvent(QEvent* event) override;
    BOOL Toggle();
    void CheckTrackLook(CPoint screen);
    void PostCheckTrackLook();
    // Sends a notification to the parent; true when the parent handled it.
    bool NotifyParentHandled(UINT code);
    void ApplyCursor();

    Velt::Platform::CImageList m_imageList;
    std::vector<COLORREF> m_palette;
    CAnimateCtrl m_clipCtrl;
    BOOL m_bClipPlaying = FALSE;
    COLORREF m_textColor = 0;
    Velt::Platform::CFont m_textFont;
    COXToolTipCtrl m_toolTip;
    BOOL m_bTrackLook = FALSE;
    BOOL m_bMouseOver = FALSE;
    BOOL m_bLeftButtonDown = FALSE;
    BOOL m_bHyperLook = FALSE;
    QImage m_parentBackground;
    BOOL m_bBackgroundValid = FALSE;
    UINT m_nDefaultCursorID = 0;
    UINT m_nDisabledCursorID = 0;
    BOOL m_bPseudoDisableMode = FALSE;
    BOOL m_bPseudoEnabled = FALSE;
    BOOL m_bDisabledOnEntry = FALSE;
    BOOL m_bDrawDropdownSeparator = TRUE;
    CPoint m_ptImageOffset{-5, -5};
    CPoint m_ptTextOffset{-7, -6};
    CPoint m_ptOuterFocusOffset{0, 0};
    CPoint m_ptInnerFocusOffset{-4, -4};
    CSize m_szHyperFocusSize{7, 6};
    CPoint m_ptPressedDownOffset{2, 2};
    CPoint m_ptCheckedOffset{1, 1};
    CPoint m_ptHyperOffset{-1, -1};
    CPoint m_ptArrowOffset{-2, -5};
    DWORD m_dwStyleEx = 0;
    int m_nArrowWidth;
    DWORD m_dwStateEx = 0;
    bool m_bPushed = false;
    bool m_bSpaceDown = false;
    std::string m_WindowText;
    CPoint m_LastMouseScreen{-100000, -100000};

private:
    BOOL ReplaceSlot(int slot, const QImage& image);
    BOOL AppendLoaded(const QImage& image, COLORREF mask, BOOL resize);
    void AfterImageLoad(BOOL resize);
    static QImage DisabledImage(const QImage& image, CSize size);
};

// Exchanges a toggle button's state: saving gives -1 for a button that is no toggle button, 2 when indeterminate,
// 1 when checked, 0 when not; loading 1 checks it, 2 makes it indeterminate, anything else clears both (and is
// itself set to 0).
void DDX_Toggle(Velt::Platform::CDataExchange* dx, int id, int& value);

} // namespace Velt::Graphics

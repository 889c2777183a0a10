#pragma once
// A small popup window with a grid of owner-drawn buttons, each bound to one 32-bit value, from which the user picks
// one with the mouse or the keyboard (arrows, Tab, Enter, Space, Escape). Above the grid it can show a "default"
// button (the default value) and a thin tear-off strip; below it a "custom" button whose meaning a derived class
// gives (OnCustomButton). Pick opens it modally beside a reference rectangle and returns when a value was chosen or
// the bar was dismissed (a click outside it, Escape); the click that dismissed it goes on to the window under it.
//
// Dragging the tear-off strip out of the bar ends the pick and lets the user drag the bar's outline; where the
// button is released the bar reappears as a floating tool window with a caption, which stays open and posts
// WM_POPUPBAR_FLOATPICK to its parent for each choice, until it is closed or the next Pick makes it a popup again.
//
// The pick and the drag are modal loops of their own: a test answers them with a popup answerer (ModalAnswerer.h),
// which sends the bar the user's input while it shows.

#include "graphics/controls/ControlTypes.h"
#include "graphics/controls/ToolTipCtrl.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Wnd.h"

#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QRubberBand;

namespace Velt::Graphics {

// Style bits: a set bit switches the feature off.
inline constexpr DWORD POPUPBAR_NOTOOLTIP = 0x01;
inline constexpr DWORD POPUPBAR_NODEFAULT = 0x02;
inline constexpr DWORD POPUPBAR_NOCUSTOM = 0x04;
inline constexpr DWORD POPUPBAR_NOFLAT = 0x08;
inline constexpr DWORD POPUPBAR_NOTEAROFF = 0x10;
// Posted by a floating bar to its parent for each choice: wParam 0, lParam the bar (COXPopupBarCtrl*).
inline constexpr UINT WM_POPUPBAR_FLOATPICK = 0x8096;
// Placement of the bar against its reference rectangle.
enum EPopupAlignment {
    ID_POPUPBAR_ALIGNLEFT = 0,
    ID_POPUPBAR_ALIGNRIGHT = 1,
    ID_POPUPBAR_ALIGNTOP = 2,
    ID_POPUPBAR_ALIGNBOTTOM = 3,
    ID_POPUPBAR_ALIGNLEFTBOTTOM = 4,
    ID_POPUPBAR_ALIGNRIGHTBOTTOM = 5,
    ID_POPUPBAR_ALIGNTOPRIGHT = 6,
    ID_POPUPBAR_ALIGNBOTTOMRIGHT = 7,
};

struct ButtonToolTipTable {
    DWORD dwData;
    const char* pszToolTip;
};

class COXPopupBarCtrl : public CWnd {
public:
    static const UINT m_nOkMessage;
    static const UINT m_nCancelMessage;
    static const UINT m_nCustomButtonPicked;
    static const UINT m_nTearoffMessage;
    // The element index of no element.
    static constexpr UINT kNoIndex = 0xFFFFFFFF;

    COXPopupBarCtrl(UINT buttons = 20, UINT rows = 4, DWORD defaultData = 0xFFFFFFFF, CSize buttonSize = {22, 18},
                    const std::string& defaultText = "Default", const std::string& customText = "More Colors...");
    ~COXPopupBarCtrl() override;

    using CWnd::Create;
    // background: the colour of the bar (CLR_NONE: the button face); the first bar made keeps its colour for all.
    BOOL Create(CWnd* parent, DWORD style = 0, COLORREF background = Velt::Platform::CLR_NONE);
    // Alignment against the reference rectangle (screen coordinates; null: the parent's window rectangle), moved by
    // the offset. TRUE when a value was chosen (GetSelectedData).
    virtual BOOL Pick(UINT alignment = ID_POPUPBAR_ALIGNBOTTOM, const Velt::Platform::RECT* reference = nullptr,
                      CSize offset = CSize(0, 0));

    BOOL SetButtonDataTable(const DWORD* data, UINT count);
    BOOL SetButtonDataTable(const std::vector<DWORD>& data) {
        return SetButtonDataTable(data.data(), static_cast<UINT>(data.size()));
    }
    const std::vector<DWORD>& GetButtonDataTable() const { return m_arrData; }
    void SetNumButtons(UINT n);
    UINT GetNumButtons() const { return m_nButtons; }
    void SetNumRows(UINT n);
    UINT GetNumRows() const { return m_nRows; }
    UINT GetNumColumns() const { return m_nRows ? (m_nButtons + m_nRows - 1) / m_nRows : m_nButtons; }
    void SetSelectedData(DWORD data) { m_dwSelected = data; }
    DWORD GetSelectedData() const { return m_dwSelected; }
    void SetDefaultData(DWORD data) { m_dwDefault = data; }
    DWORD GetDefaultData() const { return m_dwDefault; }
    void SetButtonSize(CSize size) { m_sizeButton = size; }
    CSize GetButtonSize() const { return m_sizeButton; }
    void SetDefaultButtonText(const std::string& t) { m_sDefaultText = t; }
    const std::string& GetDefaultButtonText() const { return m_sDefaultText; }
    void SetCustomButtonText(const std::string& t) { m_sCustomText = t; }
    const std::string& GetCustomButtonText() const { return m_sCustomText; }
    void SetTearoffText(const std::string& t) { m_sTearoffText = t; }
    const std::string& GetTearoffText() const { return m_sTearoffText; }
    void SetCaptionText(const std::string& t) { m_sCaption = t; }
    const std::string& GetCaptionText() const { return m_sCaption; }
    void SetPopupBarStyle(DWORD style) { m_dwStyleBar = style; }
    DWORD GetPopupBarStyle() const { return m_dwStyleBar; }
    BOOL IsToolTip() const { return !(m_dwStyleBar & POPUPBAR_NOTOOLTIP); }
    BOOL IsDefaultButton() const { return !(m_dwStyleBar & POPUPBAR_NODEFAULT); }
    BOOL IsCustomButton() const { return !(m_dwStyleBar & POPUPBAR_NOCUSTOM); }
    BOOL IsFlat() const { return !(m_dwStyleBar & POPUPBAR_NOFLAT); }
    BOOL IsTearOff() const { return !(m_dwStyleBar & POPUPBAR_NOTEAROFF) && !m_bFloating; }
    BOOL IsFloating() const { return m_bFloating; }
    BOOL SetToolTipTextTable(const ButtonToolTipTable* table, UINT count);
    BOOL SetToolTipTextTable(const std::map<DWORD, std::string>& table);
    const std::map<DWORD, std::string>& GetToolTipTextTable() const { return m_mapToolTips; }
    BOOL SetTextFont(Velt::Platform::CFont* font);
    Velt::Platform::CFont* GetTextFont() { return m_font.GetSafeHandle() ? &m_font : nullptr; }

    // Element indices: 0 the default button, 1..N the data buttons, N + 1 the custom button, kNoIndex none.
    UINT GetFirstButtonIndex() const { return IsDefaultButton() ? 0 : 1; }
    UINT GetLastButtonIndex() const { return IsCustomButton() ? m_nButtons + 1 : m_nButtons; }
    UINT GetCurrentIndex() const { return m_nCurrentIndex; }
    UINT GetSelectedIndex() const { return m_nSelectedIndex; }
    UINT GetIndexFromPoint(CPoint client) const;
    UINT GetIndexFromData(DWORD data) const;
    // The layout (client coordinates of the bar; the window rectangle holds the window's size).
    void CalcWindowSize();
    BOOL AdjustWindowPosition(UINT alignment, const Velt::Platform::RECT* reference, CSize offset);
    const CRect& WindowRect() const { return m_rectWindow; }
    const CRect& DefaultButtonRect() const { return m_rectDefaultButton; }
    const CRect& CustomButtonRect() const { return m_rectCustomButton; }
    const CRect& TearoffRect() const { return m_rectTearoff; }
    const std::vector<CRect>& ButtonRects() const { return m_arrButtonRect; }
    // The point of the widget where the bar's client area starts (inside its frame while it is a popup).
    CPoint ClientOrigin() const;
    // While the outline of a torn-off bar is dragged.
    bool IsTracking() const { return m_bTracking; }
    const CRect& TrackRect() const { return m_rectTrack; }
    COXToolTipCtrl& ToolTip() { return m_toolTip; }

    // Drawing operations a derived bar replaces.
    virtual void DrawBackground(CDC* dc);
    virtual void DrawButton(CDC* dc, UINT button);
    virtual void DrawTearoffBar(CDC* dc);
    virtual void DrawDefaultButton(CDC* dc);
    virtual void DrawCustomButton(CDC* dc);
    virtual void DrawFrameRect(CDC* dc, CRect& rect, UINT index);
    // The element's frame, then a one-pixel shadow frame two pixels inside it; returns what lies within.
    CRect DrawFramedInterior(CDC* dc, CRect rect, UINT index);
    // A button's text, centred on one line and shortened with an ellipsis when it does not fit.
    void DrawButtonText(CDC* dc, const std::string& text, CRect rect);
    virtual void OnMouseButtonDown(CPoint client);
    virtual void OnMouseButtonUp(CPoint client);
    virtual BOOL OnCustomButton() { return FALSE; }
    virtual void OnChangeCurrentIndex(UINT index);
    virtual void OnChangeSelectedIndex(UINT index);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT nChar, UINT repeat, UINT flags) override;
    // Escape closes the bar, not a dialog below it.
    UINT OnGetDlgCode() override { return Velt::Platform::DLGC_WANTALLKEYS; }
    void OnSysKeyDown(UINT nChar);
    void OnSysKeyUp(UINT nChar);
    void OnTimer(UINT_PTR id) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnCaptureChanged(CWnd* wnd) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PreTranslateEvent(QEvent* event) override;
    void RedrawElement(UINT index);
    CRect ElementRect(UINT index) const;
    // The font the bar's texts are drawn in.
    Velt::Platform::CFont& Font();
    void SendNotification(UINT message);
    COLORREF Background() const;

    std::vector<DWORD> m_arrData;
    UINT m_nButtons;
    UINT m_nRows;
    DWORD m_dwStyleBar = 0;
    std::map<DWORD, std::string> m_mapToolTips;
    COXToolTipCtrl m_toolTip;
    DWORD m_dwSelected = 0xFFFFFFFF;
    DWORD m_dwDefault;
    CSize m_sizeButton;
    std::string m_sDefaultText;
    std::string m_sCustomText;
    std::string m_sTearoffText = "Drag to make this menu float";
    std::string m_sCaption = "Floating bar";
    Velt::Platform::CFont m_font;
    CWnd* m_pParentWnd = nullptr;
    bool m_bMouseTracking = true;
    CPoint m_ptLastMouse{-1, -1};
    CRect m_rectBarMargins{4, 2, 4, 2};
    CRect m_rectButtonMargins{0, 0, 0, 0};
    CRect m_rectDefaultMargins{0, 0, 0, 2};
    CRect m_rectCustomMargins{0, 2, 0, 0};
    CRect m_rectTearoffMargins{2, -1, 2, 2};
    UINT m_nSelectedIndex = kNoIndex;
    UINT m_nCurrentIndex = kNoIndex;
    CRect m_rectWindow;
    CRect m_rectDefaultButton;
    CRect m_rectCustomButton;
    CRect m_rectTearoff;
    std::vector<CRect> m_arrButtonRect;
    bool m_bPressed = false;
    bool m_bTearoffArmed = false;
    bool m_bFloating = false;
    int m_nResult = 0;

private:
    bool PopulateToolTip();
    void Choose();
    void EndLoop(int result);
    void RunLoop(const char* what);
    void PassOnDismissingClick();
    BOOL ConvertToTearOff();
    BOOL TrackBar();
    void MoveTrackBar(CPoint screen);
    void EndTrackBar();
    BOOL Recreate();
    CPoint ToClient(CPoint widgetPoint) const;

    QEventLoop* m_pLoop = nullptr;
    bool m_bLastWasClick = false;
    CPoint m_ptDismissClick;
    CPoint m_ptCursor; // screen position of the last mouse message
    bool m_bTracking = false;
    bool m_bTrackResult = false;
    CRect m_rectTrack;
    CPoint m_ptTrackLast;
    QPointer<QRubberBand> m_pOutline;
    bool m_bInPick = false;
};

} // namespace Velt::Graphics

#pragma once
// A tooltip window of the library's own: per tool its own colours, width and margins, several lines, and an
// optional extended text that the user opens and closes by clicking the tip. The owner window registers tools (a
// window and a rectangle of it, with an id and a text) and relays the messages of its windows to RelayEvent; the tip
// then shows the tool's text after the initial delay, 20 pixels below the cursor, stays while the cursor rests on
// the tool (up to the auto-pop time) or on the tip, and goes on any click or key.
//
// A text of the form "short\rlong" has an extended part: the tip first shows "short" with an arrow pointing right;
// a click shows "long" with the arrow pointing left, at the same place. A callback tool (LPSTR_TEXTCALLBACK) asks
// its owner for the text each time with WM_NOTIFY (TTN_NEEDTEXT, an NMTTDISPINFO record, the tool id as wParam).

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

// The text pointer of a tool whose owner supplies the text when it is needed.
inline const char* const LPSTR_TEXTCALLBACK = reinterpret_cast<const char*>(~std::uintptr_t{0});
// The colour that stands for the system's tooltip colours.
inline constexpr COLORREF kSystemTipColour = 0xFF000000;
inline constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
inline constexpr int TTDT_AUTOPOP = 2;
inline constexpr int TTDT_INITIAL = 3;

// The record a callback tool's owner fills: a text pointer, or the 80-character buffer.
struct NMTTDISPINFO {
    Velt::Platform::NMHDR hdr;
    const char* lpszText = nullptr;
    char szText[80] = {};
    void* hinst = nullptr;
    UINT uFlags = 0;
};

// A tool as callers pass and read it.
struct OXTOOLINFO {
    UINT cbSize = 60;
    UINT uFlags = 0;
    CWnd* hwnd = nullptr;
    UINT_PTR uId = 0;
    CRect rect;
    void* hinst = nullptr;
    const char* lpszText = nullptr; // LPSTR_TEXTCALLBACK for a callback tool
    LPARAM lParam = 0;
    int nWidth = 0;
    COLORREF clrTextColor = kSystemTipColour;
    COLORREF clrBackColor = kSystemTipColour;
};

class COXToolTipInfo {
public:
    COXToolTipInfo() = default;
    COXToolTipInfo& operator=(const OXTOOLINFO& info);

    UINT nFlags = 0;
    CWnd* pWnd = nullptr;
    UINT_PTR nIDTool = 0;
    CRect rectBounds;    // in the owner's client coordinates
    int nTextSource = 0; // -1: asked from the owner each time
    std::string strText;
    int nWidth = 0;
    COLORREF clrTextColor = kSystemTipColour;
    COLORREF clrBackColor = kSystemTipColour;
    LPARAM lParam = 0;
};

class COXToolTipCtrl : public CWnd {
public:
    COXToolTipCtrl();
    ~COXToolTipCtrl() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    // rect in the tool window's client coordinates, null for the whole window.
    BOOL AddTool(CWnd* wnd, const char* text, const Velt::Platform::RECT* rect = nullptr, UINT_PTR id = 0);
    BOOL AddTool(CWnd* wnd, const std::string& text, const Velt::Platform::RECT* rect = nullptr, UINT_PTR id = 0) {
        return AddTool(wnd, text.c_str(), rect, id);
    }
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    BOOL UpdateToolRect(CWnd* wnd, const Velt::Platform::RECT* rect, UINT_PTR id = 0);
    void RelayEvent(const Velt::Platform::MSG* msg);
    // point in the owner's client coordinates.
    BOOL HitTest(CWnd* wnd, CPoint point, OXTOOLINFO* info) const;
    BOOL GetToolInfo(OXTOOLINFO& info, CWnd* wnd, UINT_PTR id = 0) const;
    void SetToolInfo(const OXTOOLINFO* info);
    void GetText(std::string& text, CWnd* wnd, UINT_PTR id = 0);
    int GetToolCount() const { return static_cast<int>(m_arrTools.size()); }

    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const { return m_nMaxWidth; }
    void SetTipBkColor(COLORREF colour);
    COLORREF GetTipBkColor() const { return m_crBackColor; }
    void SetTipTextColor(COLORREF colour);
    COLORREF GetTipTextColor() const { return m_crTextColor; }
    void SetDelayTime(int kind, int ms);
    void SetDelayTime(int ms) { SetDelayTime(TTDT_INITIAL, ms); }
    int GetDelayTime(int kind) const;
    void SetMargin(const CRect& margins) { m_rectMargin = margins; }
    CRect GetMargin() const { return m_rectMargin; }
    void Activate(BOOL active) { m_bActive = active != 0; }
    BOOL IsVisible() const { return IsWindowVisible(); }
    void Pop();
    BOOL SetLogFont(const Velt::Platform::LOGFONT* lf, BOOL redraw = TRUE);

    // What the tip shows now (empty while hidden), whether it is expanded, and the tool it is for.
    const std::string& ShownText() const { return m_strShown; }
    bool IsExpanded() const { return m_bExpanded; }
    const COXToolTipInfo* CurrentTool() const { return m_pCurrentToolTip; }
    bool HasExtendedText() const { return m_bHasExtendedText; }
    static const char* const m_szArrowSpace;

    virtual CRect CalculateInfoBoxRect(CPoint point, COXToolTipInfo* tool, CRect bounds) const;
    virtual CRect GetBoundsRect(const std::string& text, int width) const;

    void OnPaint() override;
    BOOL OnEraseBkgnd(Velt::Platform::CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnDestroy() override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    COXToolTipInfo* GetToolInfoPtr(CWnd* wnd, UINT_PTR id) const;
    COXToolTipInfo* FindToolFromPoint(CPoint screen) const;
    CWnd* GetChildWindowFromPoint(CPoint screen) const;
    bool IsCursorInTool(COXToolTipInfo* tool) const;
    bool IsCursorInToolTip() const;
    CRect ToOwnerClient(CWnd* wnd, const Velt::Platform::RECT* rect) const;
    void StartNewTool(COXToolTipInfo* tool);
    void DisplayToolTip(CPoint point, bool expanded);
    void Hide();
    std::string GetTooltipText(COXToolTipInfo* tool);
    std::string DisplayText(const std::string& text) const;
    static Velt::Platform::LOGFONT SystemToolTipFont();

    CWnd* m_pParentWnd = nullptr;
    CRect m_rectMargin{2, 2, 3, 3};
    int m_nMaxWidth = 0;
    CPoint m_ptOffset{0, 20};
    Velt::Platform::CFont m_font;
    Velt::Platform::LOGFONT m_LogFont;
    UINT m_nFormat;
    bool m_bUsingSystemFont = true;
    COXToolTipInfo* m_pCurrentToolTip = nullptr;
    int m_nCheckInterval = 500;
    int m_nDisplayDelay = 5000;
    int m_nDisplayTime = 0;
    int m_nElapsedTime = 500;
    bool m_bActive = true;
    bool m_bTipCancelled = false;
    bool m_bHasExtendedText = false;
    bool m_bExpanded = false;
    COLORREF m_crBackColor = kSystemTipColour;
    COLORREF m_crTextColor = kSystemTipColour;
    std::string m_strShown;
    std::vector<std::unique_ptr<COXToolTipInfo>> m_arrTools;
};

} // namespace Velt::Graphics

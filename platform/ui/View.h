#pragma once
// Views: windows that draw their content in OnDraw through a prepared device context. CScrollView scrolls a
// content of a total size with the window's scroll bars (line, page, thumb and wheel), mapping the scroll position
// into the context's viewport origin, so OnDraw draws in content coordinates. CFormView hosts controls laid out in
// dialog units, with data exchange, inside a scrolling view.

#include "platform/ui/Wnd.h"

namespace Velt::Platform {

class CView : public CWnd {
public:
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnPrepareDC(CDC* /*dc*/) {}
    virtual void OnInitialUpdate() {}
    void OnPaint() override;
};

class CScrollView : public CView {
public:
    static inline const CSize sizeDefault{0, 0};

    // Total size of the content and the page and line steps in logical units (defaults: a tenth of the total for
    // the page, a tenth of the page for the line).
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
    CSize GetTotalSize() const { return m_Total; }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT position);
    void OnPrepareDC(CDC* dc) override;

    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

protected:
    void UpdateBars();

private:
    void Scroll(int bar, UINT code, UINT pos);
    int m_iMapMode = MM_TEXT;
    CSize m_Total;
    CSize m_Page;
    CSize m_Line;
    CSize m_LineDefault;
};

class CFormView : public CScrollView {
public:
    explicit CFormView(UINT templateId = 0) : m_nTemplateId(templateId) {}
    bool Create(const std::string& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0) override;
    UINT GetTemplateId() const { return m_nTemplateId; }
    void OnDraw(CDC* /*dc*/) override {}
    // Runs UpdateData(FALSE) for the first showing of the form.
    void OnInitialUpdate() override { UpdateData(FALSE); }

protected:
    // Creates the form's controls (the template's content) in dialog units.
    virtual void BuildForm() {}

private:
    UINT m_nTemplateId;
};

} // namespace Velt::Platform

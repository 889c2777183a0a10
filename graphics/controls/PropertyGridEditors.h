#pragma once
// The property grid's pop-up editors. Each lives while one value is edited and reports its result to its owner
// (the grid) with one message: the drop-down list PGM_LIST_CHOSEN with the chosen index, the edit line
// PGM_EDIT_ENDED with a pointer to its text (a std::string, valid during the call), the month calendar
// PGM_DATE_CHOSEN. The owner may close the editor while it handles that message; an editor touches nothing of its
// own after the message returned.

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/Font.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

#include <optional>
#include <string>
#include <vector>

namespace Velt::Graphics {

using Velt::Platform::CFont;
using Velt::Platform::COleDateTime;

// An owner-drawn list of choices shown below a cell; a click, Enter, or a release after dragging chooses.
class CPropertyGridCombo : public CWnd {
public:
    CPropertyGridCombo();
    // rect in the grid's client coordinates; the list becomes a child of the grid's parent, owned by the grid.
    BOOL Create(DWORD style, const CRect& rect, CWnd* grid, int id);
    using CWnd::Create;
    void AddString(const std::string& text) { m_choices.push_back(text); }
    void SetCurSel(int index) { m_nSelected = index; }
    int GetCurSel() const { return m_nSelected; }
    int GetCount() const { return static_cast<int>(m_choices.size()); }
    int GetLineHeight() const { return m_line_height; }
    void SetColors(COLORREF back, COLORREF text, COLORREF focus, COLORREF hilite);
    void SetListFont(CFont* font) { m_pFont = font; }
    // Takes its height from its rows and the keyboard focus.
    void Show();

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT repeat, UINT flags) override;
    // The open list takes Escape to close itself, not the dialog.
    UINT OnGetDlgCode() override { return Velt::Platform::DLGC_WANTALLKEYS; }
    void OnKillFocus(CWnd* newWnd) override;

private:
    int RowAt(CPoint point) const;
    std::vector<std::string> m_choices;
    int m_nSelected = -1;
    CFont* m_pFont = nullptr;
    int m_line_height = 16;
    bool m_bTracking = false;
    COLORREF m_clrBack, m_clrText, m_clrFocus, m_clrHilite;
};

// The edit line over a value cell. Enter, Tab or losing the focus report the text; Escape closes it without a
// report, so the value stays and no change is announced.
class CPropertyGridInPlaceEdit : public Velt::Platform::CEdit {
public:
    CPropertyGridInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, const std::string& initial);
    void SetColors(COLORREF back, COLORREF text);
    void EndEdit();
    void CancelEdit();
    void OnKillFocus(CWnd* newWnd) override;

protected:
    bool PreTranslateEvent(QEvent* event) override;

private:
    std::string m_strInitial;
    bool m_bEnded = false;
};

// A month calendar popped up below a date cell; picking a day (click or Enter) reports it, Escape or the focus
// moving elsewhere closes it.
class CPropertyGridMonthCalCtrl : public Velt::Platform::CMonthCalCtrl {
public:
    BOOL Create(const CRect& rect, CWnd* grid, const COleDateTime& date);
    using CWnd::Create;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PreTranslateEvent(QEvent* event) override;
    // A picked day goes to the grid.
    void OnSelect() override;
};

// The folder chooser of folder items, titled m_strTitle.
class CPropertyGridDirectoryPicker {
public:
    virtual ~CPropertyGridDirectoryPicker() = default;
    // True with the chosen folder in folder; false (folder unchanged) when the user cancelled.
    static bool PickDirectory(std::string& folder, CWnd* owner);
    static std::string m_strTitle;
};

} // namespace Velt::Graphics

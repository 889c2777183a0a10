#pragma once
// The property grid: named values in two columns (name | value), grouped into collapsible sections, each edited in
// place by an editor fitting its type: an edit line (strings, numbers), a drop-down list (choices, yes/no), a month
// calendar (dates), or a modal dialog (text, date and time, file, folder, colour, font). Each accepted change is
// sent to the grid's owner as PGM_ITEM_CHANGED with the item's id; changes made through the Set… calls send nothing.
//
// Typed numbers must parse whole as the item's type: other text is refused with a message and the value stays.
// One editor is open at a time; an editor that reports its result is released only after its handler returned.

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/Font.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

using Velt::Platform::CFont;
using Velt::Platform::COleDateTime;
using Velt::Platform::LOGFONT;

inline constexpr UINT PGM_ITEM_CHANGED = Velt::Platform::WM_USER + 486;
inline constexpr UINT PGM_LIST_CHOSEN = Velt::Platform::WM_USER + 487;
inline constexpr UINT PGM_EDIT_ENDED = Velt::Platform::WM_USER + 488;
inline constexpr UINT PGM_DATE_CHOSEN = Velt::Platform::WM_USER + 489;

class CPropertyGrid;

// A value type supplied by the caller (item type 0); the caller owns it.
class ICustomItem {
public:
    virtual ~ICustomItem() = default;
    virtual int QueryEditMode() = 0;
    virtual void DrawValue(CDC& dc, CRect rect, bool focused) = 0;
    virtual void ValidateChanges() {}
    virtual bool OnLButtonDown(CRect, CPoint) { return false; }
    virtual void OnMouseMove(CRect, CPoint) {}
    virtual void OnLButtonUp(CRect, CPoint) {}
    virtual std::string GetStringForInPlaceEdit() { return {}; }
    virtual bool OnItemEdited(const std::string&) { return false; }
    virtual void ShowDropDown(CRect) {}
    virtual bool OnEditItem() { return false; }

    CPropertyGrid* m_pGrid = nullptr;
};

class CPropertyGrid : public CWnd {
public:
    enum EItemType {
        PGIT_CUSTOM = 0,
        PGIT_STRING,
        PGIT_TEXT,
        PGIT_INTEGER,
        PGIT_DOUBLE,
        PGIT_COMBO,
        PGIT_BOOL,
        PGIT_DATE,
        PGIT_DATETIME,
        PGIT_FILE,
        PGIT_FOLDER,
        PGIT_COLOR,
        PGIT_FONT
    };
    enum EEditMode { PGEM_OWN = 0, PGEM_EDIT, PGEM_LIST, PGEM_DIALOG };
    enum EDisplayMode { PGDM_SECTIONS = 0, PGDM_SORTED, PGDM_FLAT };
    static constexpr unsigned kNone = static_cast<unsigned>(-1);

    struct CValues {
        bool undefined = false;
        int nValue = 0;
        double dValue = 0.0;
        std::string strValue;
        bool bValue = false;
        COleDateTime dtValue;
        COLORREF clrValue = 0;
        LOGFONT lfValue{};
    };

    class CItem {
    public:
        unsigned m_id = 0;
        bool m_editable = true;
        EItemType m_type = PGIT_STRING;
        std::string m_name;
        std::vector<std::string> m_options;
        CValues m_value;
        ICustomItem* m_pCustom = nullptr;
        CValues m_validated;
        CRect m_rcName;
        CRect m_rcValue;
        // The value as last drawn, and whether it had to be shortened to fit.
        std::string m_shown;
        bool m_shortened = false;

        bool IsModified() const;
        void ValidateChanges();
    };

    class CSection {
    public:
        unsigned m_id = 0;
        std::string m_title;
        bool m_collapsed = false;
        std::vector<CItem> m_items;
        CRect m_rcSign;
        CRect m_rcTitle;
    };

    CPropertyGrid();
    ~CPropertyGrid() override;

    // ---- appearance ----
    void SetShadeTitles(bool on);
    bool GetShadeTitles() const { return m_shade_titles; }
    void SetDrawLines(bool on);
    bool GetDrawLines() const { return m_draw_lines; }
    void SetDrawGutter(bool on);
    bool GetDrawGutter() const { return m_draw_gutter; }
    void SetFocusDisabled(bool on);
    bool GetFocusDisabled() const { return m_focus_disabled; }
    void SetBoldModified(bool on) { m_bold_modified = on; }
    bool GetBoldModified() const { return m_bold_modified; }
    void SetBoldEditables(bool on) { m_bold_editables = on; }
    bool GetBoldEditables() const { return m_bold_editables; }
    void SetGutterWidth(int width);
    int GetGutterWidth() const { return m_gutter_width; }
    // Widens the name column so that every item name shows whole; never narrows it.
    void FitGutterToNames();
    // Where item names start, from the left edge.
    static constexpr int kNameLeft = 18;
    void SetTextColor(COLORREF c);
    void SetTitleColor(COLORREF c);
    void SetBackColor(COLORREF c);
    void SetShadeColor(COLORREF c);
    void SetFocusColor(COLORREF c);
    void SetHiliteColor(COLORREF c);
    void SetEditableColor(COLORREF c);
    void SetDisabledColor(COLORREF c);
    CFont* GetFontNormal() { return &m_fntNormal; }
    CFont* GetFontBold() { return &m_fntBold; }
    int GetTextMargin() const { return 4; }
    void SetTrueFalseStrings(const std::string& t, const std::string& f);
    void SetOkCancelStrings(const std::string& ok, const std::string& cancel);
    void SetDateTimeStrings(const std::string& date, const std::string& time);
    void SetUndefinedString(const std::string& text) { m_strUndefined = text; }
    void SetEmptyString(const std::string& text) { m_strEmpty = text; }
    void SetTextSeparatorString(const std::string& text) { m_strSeparator = text; }
    void SetDisplayMode(EDisplayMode mode);
    EDisplayMode GetDisplayMode() const { return m_display_mode; }

    // ---- sections ----
    unsigned AddSection(const std::string& title, bool collapsed = false, unsigned before = kNone);
    bool RemoveSection(unsigned id);
    int GetNumSections() const { return static_cast<int>(m_sections.size()); }
    int GetSectionSize(unsigned id) const;
    bool IsSectionCollapsed(unsigned id) const;
    void ExpandSection(unsigned id, bool expand);
    void ExpandAll(bool expand);
    // Removes everything; ids start again at 0 and nothing keeps the focus.
    void ResetContents();

    // ---- items (kNone when the section does not exist or already has the name) ----
    unsigned AddCustomItem(unsigned section, const std::string& name, ICustomItem* custom, bool editable = true,
                           unsigned after = kNone);
    unsigned AddStringItem(unsigned section, const std::string& name, const std::string& value, bool editable = true,
                           unsigned after = kNone);
    unsigned AddTextItem(unsigned section, const std::string& name, const std::string& value, bool editable = true,
                         unsigned after = kNone);
    unsigned AddIntegerItem(unsigned section, const std::string& name, int value, const std::string& format = "",
                            bool editable = true, bool undefined = false, unsigned after = kNone);
    unsigned AddDoubleItem(unsigned section, const std::string& name, double value, const std::string& format = "",
                           bool editable = true, bool undefined = false, unsigned after = kNone);
    unsigned AddComboItem(unsigned section, const std::string& name, const std::vector<std::string>& choices, int index,
                          bool editable = true, bool undefined = false, unsigned after = kNone);
    unsigned AddBoolItem(unsigned section, const std::string& name, bool value, bool editable = true,
                         bool undefined = false, unsigned after = kNone);
    unsigned AddDateItem(unsigned section, const std::string& name, COleDateTime value, const std::string& format = "",
                         bool editable = true, bool undefined = false, unsigned after = kNone);
    unsigned AddDateTimeItem(unsigned section, const std::string& name, COleDateTime value,
                             const std::string& format = "", bool editable = true, bool undefined = false,
                             unsigned after = kNone);
    unsigned AddFileItem(unsigned section, const std::string& name, const std::string& path,
                         const std::string& filter = "", bool editable = true, unsigned after = kNone);
    unsigned AddFolderItem(unsigned section, const std::string& name, const std::string& folder,
                           const std::string& title = "", bool editable = true, unsigned after = kNone);
    unsigned AddColorItem(unsigned section, const std::string& name, COLORREF value, bool editable = true,
                          bool undefined = false, unsigned after = kNone);
    unsigned AddFontItem(unsigned section, const std::string& name, const LOGFONT& value, bool editable = true,
                         bool undefined = false, unsigned after = kNone);
    bool RemoveItem(unsigned id);

    bool GetItemValue(unsigned id, std::string& value) const;
    bool GetItemValue(unsigned id, int& value) const;
    bool GetItemValue(unsigned id, double& value) const;
    bool GetItemValue(unsigned id, bool& value) const;
    bool GetItemValue(unsigned id, COleDateTime& value) const;
    bool GetItemValue(unsigned id, COLORREF& value) const;
    bool GetItemValue(unsigned id, LOGFONT& value) const;
    bool SetItemValue(unsigned id, const std::string& value);
    bool SetItemValue(unsigned id, int value);
    bool SetItemValue(unsigned id, double value);
    bool SetItemValue(unsigned id, bool value);
    bool SetItemValue(unsigned id, const COleDateTime& value);
    bool SetItemValue(unsigned id, COLORREF value);
    bool SetItemValue(unsigned id, const LOGFONT& value);
    // Takes the current values as the ones the bold-modified look compares against.
    void ValidateChanges();

    unsigned GetFocusedItem() const { return m_focused_item; }
    unsigned GetFocusedSection() const { return m_focused_section; }
    void SetFocusedItem(unsigned id) { m_focused_item = id; }
    int GetRowHeight() const { return m_line_height; }
    // The open editor (edit line, drop-down list or calendar), or null.
    CWnd* GetEditor() const { return m_control.get(); }
    const CSection* FindSection(unsigned id) const;
    const CItem* FindItem(unsigned id) const;
    CSection* FindSection(unsigned id);
    CItem* FindItem(unsigned id);
    // The text an item shows in its value cell.
    std::string GetValueText(const CItem& item) const;
    bool IsScrollBarVisible() const { return m_scroll_bar_visible; }
    int GetScrollOffset() const;

    // ---- handlers ----
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    // Every row's value as drawn, by its name.
    void ProbeState(Velt::Platform::ProbeValues& values) const override;
    void OnKeyDown(UINT nChar, UINT repeat, UINT flags) override;
    void OnChar(UINT nChar, UINT repeat, UINT flags) override;
    // Escape ends an edit in progress; with none it is the dialog's.
    UINT OnGetDlgCode() override;

protected:
    void InitControl();
    void RecalcLayout();
    EEditMode GetEditMode(const CItem& item) const;
    void MoveForward(unsigned& section, unsigned& item) const;
    void FocusNextItem();
    void FocusPrevItem();
    void DrawItem(CDC& dc, int w, int x, int y, CItem& item);
    void EditFocusedItem();
    void DeleteEditControl();
    unsigned AddItem(unsigned section, EItemType type, const std::string& name, const void* value, bool editable,
                     bool undefined);
    void Repaint();

    LRESULT OnComboSelChanged(WPARAM index);
    LRESULT OnEditChanged(const std::string& text);
    LRESULT OnDateChanged();

private:
    std::vector<CItem*> ItemsInFocusOrder(std::vector<std::pair<unsigned, unsigned>>& positions) const;
    void ScrollToFocus();
    void ItemChanged(CItem& item);
    std::vector<CItem*> SortedItems();

    std::vector<CSection> m_sections;
    unsigned m_focused_section = kNone;
    unsigned m_focused_item = kNone;
    EDisplayMode m_display_mode = PGDM_SECTIONS;
    bool m_shade_titles = true;
    bool m_draw_lines = true;
    bool m_draw_gutter = true;
    bool m_focus_disabled = true;
    bool m_bold_modified = false;
    bool m_bold_editables = false;
    int m_gutter_width = 0;
    bool m_resizing_gutter = false;
    CPoint m_ptLast;
    CFont m_fntNormal;
    CFont m_fntBold;
    int m_line_height = 16;
    CRect m_rect_button;
    std::unique_ptr<CWnd> m_control;
    Velt::Platform::CToolTipCtrl m_tips;
    std::unique_ptr<CWnd> m_retired; // an editor closed while its own handler may still run
    bool m_button_pushed = false;
    bool m_button_depressed = false;
    bool m_value_clicked = false;
    bool m_custom_tracking = false;
    unsigned m_section_id = 0;
    unsigned m_item_id = 0;
    std::string m_strTrue = "True";
    std::string m_strFalse = "False";
    std::string m_strOk;
    std::string m_strCancel;
    std::string m_strDate = "Date";
    std::string m_strTime = "Time";
    std::string m_strUndefined;
    std::string m_strEmpty;
    std::string m_strSeparator = "\xC2\xB6"; // the pilcrow
    COLORREF m_clrText, m_clrTitle, m_clrBack, m_clrShade, m_clrFocus, m_clrHilite, m_clrEditable, m_clrDisabled;
    Velt::Platform::CScrollBar m_scrollbar;
    bool m_scroll_bar_visible = false;
};

} // namespace Velt::Graphics

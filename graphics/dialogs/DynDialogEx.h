#pragma once
// A dialog laid out at run time: the caller adds controls one by one (window class or control type, caption,
// styles, rectangle in dialog units, id, and a pointer to the variable or window object bound to the control), and
// DoModal builds the dialog in the dialog font, runs it and exchanges the bound values with the controls.
//
// What a control's data pointer designates: "EDIT" and "STATIC" a std::string; a radio button (BS_AUTORADIOBUTTON)
// its int index in its group and a check box (BS_AUTOCHECKBOX) an int state; "SCROLLBAR" and "msctls_trackbar32"
// an int position; "SysDateTimePick32" a COleDateTime (the time of day with DTS_TIMEFORMAT); "SysMonthCal32" a
// COleDateTime (its day); every other type a
// window object of the control's class, which becomes the control. Only the known control classes are made; a
// class name outside the table is refused ("Failed to create DlgItem."), never loaded from elsewhere.

#include "graphics/controls/ControlTypes.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

using Velt::Platform::CDataExchange;
using Velt::Platform::CDialog;
using Velt::Platform::INT_PTR;

enum DLGITEMTEMPLATECONTROLS {
    AUTOID = 0,
    BUTTON = 0x0080,
    EDITCONTROL,
    STATICTEXT,
    LISTBOX,
    HSCROLL,
    COMBOBOX,
    SPIN,
    PROGRESS,
    SLIDER,
    HOTKEY,
    LISTCTRL,
    TREECTRL,
    TABCTRL,
    ANIMATE,
    RICHEDIT,
    DATETIMEPICKER,
    MONTHCALENDER,
    IPADRESS,
    COMBOBOXEX
};

class CDynDialogItemEx {
public:
    // Fills the control's fields; an id of 0 takes the next automatic id (from 1024, shared by all dialogs).
    UINT InitDialogItem(DLGITEMTEMPLATECONTROLS type, DWORD style, DWORD exStyle, const CRect& rect,
                        const std::string& caption, UINT id, bool subclassed, void* data);
    UINT InitDialogItem(const std::string& className, DWORD style, DWORD exStyle, const CRect& rect,
                        const std::string& caption, UINT id, bool subclassed, void* data);
    const std::string& GetClassName() const { return m_ClassName; }
    DLGITEMTEMPLATECONTROLS GetControlType() const { return m_Type; }
    UINT GetControlID() const { return m_nID; }
    const CRect& GetRect() const { return m_Rect; }
    const std::string& GetCaption() const { return m_Caption; }
    bool IsDlgItemSubclassed() const { return m_bSubclassed; }
    bool IsDataMemberPointerToWnd() const;
    // Makes the control's window in the dialog; false when its class is not one the dialog can make.
    bool CreateEx(CWnd* dialog);
    void DoDataExchange(CDataExchange* dx);
    // The window of the control (the caller's window object or the dialog's own).
    CWnd* Window() const;

    static std::string GetClassNameByType(DLGITEMTEMPLATECONTROLS type);
    static DLGITEMTEMPLATECONTROLS GetClassTypeByName(const std::string& name);

private:
    std::string m_ClassName;
    DLGITEMTEMPLATECONTROLS m_Type = AUTOID;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    CRect m_Rect;
    std::string m_Caption;
    void* m_pData = nullptr;
    bool m_bSubclassed = false;
    std::unique_ptr<CWnd> m_pOwnWindow;
};

class CDynDialogEx : public CDialog {
public:
    explicit CDynDialogEx(CWnd* parent = nullptr);
    ~CDynDialogEx() override;

    void AddStyles(DWORD styles) { m_dwStyle |= styles; }
    void RemoveStyles(DWORD styles) { m_dwStyle &= ~styles; }
    // The dialog's font: its face and point size measure the dialog units.
    void SetFont(Velt::Platform::CFont* font) { m_pFont = font; }
    Velt::Platform::CFont* GetFont() const { return m_pFont; }
    void SetFontSize(int points) { m_iFontSize = points; }
    int GetFontSize() const { return m_iFontSize; }
    void SetUseSystemButtons(bool use) { m_bAddSystemButtons = use; }
    void SetWindowTitle(const char* title) { m_Title = title ? title : ""; }
    int GetNumberOfConrols() const { return static_cast<int>(m_Items.size()); }

    // Without a rectangle the control takes the next default row. Returns the control's id.
    virtual UINT AddDlgControl(const std::string& className, const char* caption, DWORD style, DWORD exStyle,
                               const CRect* rect = nullptr, void* data = nullptr, UINT id = 0);
    virtual UINT AddDlgControl(DLGITEMTEMPLATECONTROLS type, const char* caption, DWORD style, DWORD exStyle,
                               const CRect* rect = nullptr, void* data = nullptr, UINT id = 0);
    virtual UINT AddSubclassedDlgControl(const std::string& className, const char* caption, DWORD style, DWORD exStyle,
                                         const CRect* rect = nullptr, UINT id = 0);

    INT_PTR DoModal() override;
    bool OnInitDialog() override;
    // The dialog's extent in dialog units (grown by every control added).
    CRect GetDlgRect() const { return m_DlgRect; }
    const std::vector<std::unique_ptr<CDynDialogItemEx>>& Items() const { return m_Items; }

protected:
    void BuildDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    Velt::Platform::BOOL OnCommand(Velt::Platform::WPARAM wParam, Velt::Platform::LPARAM lParam) override;
    void AddSystemButtons();

private:
    UINT Add(std::unique_ptr<CDynDialogItemEx> item);
    CWnd* m_pParentWnd;
    std::string m_Title;
    Velt::Platform::CFont* m_pFont = nullptr;
    int m_iFontSize = 0;
    int m_iNextRow = 10;
    bool m_bAddSystemButtons = true;
    DWORD m_dwStyle;
    CRect m_DlgRect;
    std::vector<std::unique_ptr<CDynDialogItemEx>> m_Items;
};

// A ready-made list dialog: a sorted list (control 1600) filled with two sample entries; a double click on an entry
// shows it and closes the dialog with OK.
class CListDynDialogEx : public CDynDialogEx {
public:
    static constexpr UINT kListId = 1600;

    explicit CListDynDialogEx(CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    bool OnInitDialog() override;
    Velt::Platform::CListBox& ListBox() { return m_lstBox; }

protected:
    void OnDblclkList();

private:
    Velt::Platform::CListBox m_lstBox;
    bool m_bListAdded = false;
};

} // namespace Velt::Graphics

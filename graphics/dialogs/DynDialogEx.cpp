/*
 * Collects control descriptions in a list and turns them into windows when the dialog runs. The
 * add functions fill an item from a class name or type code, and Add stores it and widens the
 * dialog's extent; BuildDialog, OnInitDialog and DoDataExchange later walk that same list. An
 * item's type and button style decide how its untyped data pointer is read: as a window object
 * that becomes the control, or as a value copied to and from a control the item owns. A control
 * added after BuildDialog has run gets no window in that run.
 */
#include "graphics/dialogs/DynDialogEx.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/ListCtrl.h"

#include <atomic>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// Entry i belongs to type kFirstType + i, so the order must match the enum: SysDateTimePick32 at
// index 15 is 0x80 + 15 = 0x8F, which is DATETIMEPICKER. A new type needs its name at the same
// place here, and kLastType must follow if it comes last.
const char* const kClassNames[] = {"BUTTON",
                                   "EDIT",
                                   "STATIC",
                                   "LISTBOX",
                                   "SCROLLBAR",
                                   "COMBOBOX",
                                   "msctls_updown32",
                                   "msctls_progress32",
                                   "msctls_trackbar32",
                                   "msctls_hotkey32",
                                   "SysListView32",
                                   "SysTreeView32",
                                   "SysTabControl32",
                                   "SysAnimate32",
                                   "RICHEDIT",
                                   "SysDateTimePick32",
                                   "SysMonthCal32",
                                   "SysIPAddress32",
                                   "ComboBoxEx32"};
constexpr int kFirstType = BUTTON;
constexpr int kLastType = COMBOBOXEX;

// Atomic, so dialogs filled on different threads draw different ids. Callers who choose their own
// ids from 1024 up must keep clear of the numbers handed out here.
std::atomic<UINT> g_nextAutoId{1024};

// The window object of a control class; null for a class the dialog cannot make.
std::unique_ptr<CWnd> MakeControl(DLGITEMTEMPLATECONTROLS type) {
    switch (type) {
    case BUTTON:
        return std::make_unique<CButton>();
    case EDITCONTROL:
        return std::make_unique<CEdit>();
    case STATICTEXT:
        return std::make_unique<CStatic>();
    case LISTBOX:
        return std::make_unique<CListBox>();
    case HSCROLL:
        return std::make_unique<CScrollBar>();
    case COMBOBOX:
        return std::make_unique<CComboBox>();
    case SPIN:
        return std::make_unique<CSpinButtonCtrl>();
    case PROGRESS:
        return std::make_unique<CProgressCtrl>();
    case SLIDER:
        return std::make_unique<CSliderCtrl>();
    case HOTKEY:
        return std::make_unique<CHotKeyCtrl>();
    case LISTCTRL:
        return std::make_unique<CListCtrl>();
    case TREECTRL:
        return std::make_unique<CTreeCtrl>();
    case TABCTRL:
        return std::make_unique<CTabCtrl>();
    case ANIMATE:
        return std::make_unique<CAnimateCtrl>();
    case RICHEDIT:
        return std::make_unique<CRichEditCtrl>();
    case IPADRESS:
        return std::make_unique<CIPAddressCtrl>();
    case COMBOBOXEX:
        return std::make_unique<CComboBoxEx>();
    case DATETIMEPICKER:
        return std::make_unique<CDateTimeCtrl>();
    case MONTHCALENDER:
        return std::make_unique<CMonthCalCtrl>();
    default:
        return nullptr;
    }
}

} // namespace

// ---- one control ----

std::string CDynDialogItemEx::GetClassNameByType(DLGITEMTEMPLATECONTROLS type) {
    return type >= kFirstType && type <= kLastType ? kClassNames[type - kFirstType] : "";
}

// The comparison is exact, upper and lower case included: "Button" finds nothing and gives AUTOID,
// which CreateEx refuses.
DLGITEMTEMPLATECONTROLS CDynDialogItemEx::GetClassTypeByName(const std::string& name) {
    for (int t = kFirstType; t <= kLastType; ++t)
        if (name == kClassNames[t - kFirstType])
            return static_cast<DLGITEMTEMPLATECONTROLS>(t);
    return AUTOID;
}

UINT CDynDialogItemEx::InitDialogItem(DLGITEMTEMPLATECONTROLS type, DWORD style, DWORD exStyle, const CRect& rect,
                                      const std::string& caption, UINT id, bool subclassed, void* data) {
    m_Type = type;
    m_ClassName = GetClassNameByType(type);
    m_dwStyle = style;
    m_dwExStyle = exStyle;
    m_Rect = rect;
    m_Caption = caption;
    m_nID = id ? id : g_nextAutoId++;
    m_bSubclassed = subclassed;
    m_pData = data;
    return m_nID;
}

UINT CDynDialogItemEx::InitDialogItem(const std::string& className, DWORD style, DWORD exStyle, const CRect& rect,
                                      const std::string& caption, UINT id, bool subclassed, void* data) {
    const UINT result =
        InitDialogItem(GetClassTypeByName(className), style, exStyle, rect, caption, id, subclassed, data);
    // The other overload stored the table's name for the type, which does not exist for AUTOID.
    // Putting the caller's name back lets GetClassName report an unknown class as it was given.
    m_ClassName = className;
    return result;
}

// Tells how a data pointer is to be read, not whether one is set; the callers test m_pData
// themselves.
bool CDynDialogItemEx::IsDataMemberPointerToWnd() const {
    switch (m_Type) {
    case EDITCONTROL:
    case STATICTEXT:
    case HSCROLL:
    case SLIDER:
    case DATETIMEPICKER:
    case MONTHCALENDER:
        return false;
    case BUTTON: {
        // The low four bits of a button style hold its kind. Only the two automatic kinds bind to
        // an int; for other buttons the pointer is taken as a window object.
        const DWORD kind = m_dwStyle & 0x0F;
        return kind != BS_AUTORADIOBUTTON && kind != BS_AUTOCHECKBOX;
    }
    default:
        return true;
    }
}

// The pointer was stored as void, so the cast holds only if the bound object's CWnd part lies at
// the address the caller passed. Without a bound window the result is null until CreateEx has made
// one.
CWnd* CDynDialogItemEx::Window() const {
    if (m_pData && IsDataMemberPointerToWnd())
        return static_cast<CWnd*>(m_pData);
    return m_pOwnWindow.get();
}

bool CDynDialogItemEx::CreateEx(CWnd* dialog) {
    CWnd* target = nullptr;
    if (m_pData && IsDataMemberPointerToWnd()) {
        target = static_cast<CWnd*>(m_pData);
    } else {
        // A new object replaces the one from an earlier run, so a pointer to an item's own window
        // must not be kept across CreateEx.
        m_pOwnWindow = MakeControl(m_Type);
        target = m_pOwnWindow.get();
    }
    // AUTOID needs its own test: IsDataMemberPointerToWnd is true for it, so a window object bound
    // to an unknown class name would otherwise be created.
    if (!target || m_Type == AUTOID)
        return false;
    return dialog->CreateControl(*target, m_Caption, m_dwStyle & ~(WS_CHILD | WS_VISIBLE), m_Rect.left, m_Rect.top,
                                 m_Rect.Width(), m_Rect.Height(), m_nID);
}

void CDynDialogItemEx::DoDataExchange(CDataExchange* dx) {
    // Items bound to a window object stop here, because their pointer must not be read as an int,
    // a string or a date.
    if (!m_pData || m_Type < kFirstType || m_Type > kLastType || IsDataMemberPointerToWnd())
        return;
    const int id = static_cast<int>(m_nID);
    switch (m_Type) {
    case BUTTON:
        if ((m_dwStyle & 0x0F) == BS_AUTORADIOBUTTON)
            DDX_Radio(dx, id, *static_cast<int*>(m_pData));
        else
            DDX_Check(dx, id, *static_cast<int*>(m_pData));
        break;
    case EDITCONTROL:
    case STATICTEXT:
        DDX_Text(dx, id, *static_cast<std::string*>(m_pData));
        break;
    case HSCROLL:
        // m_pData is the int here, so Window() gives the item's own control; if that is null,
        // nothing is copied.
        if (auto* bar = dynamic_cast<CScrollBar*>(Window())) {
            int& pos = *static_cast<int*>(m_pData);
            // True means from the control into the variable, false the other way.
            if (dx->m_bSaveAndValidate)
                pos = bar->GetScrollPos();
            else
                bar->SetScrollPos(pos);
        }
        break;
    case SLIDER:
        if (auto* slider = dynamic_cast<CSliderCtrl*>(Window())) {
            int& pos = *static_cast<int*>(m_pData);
            if (dx->m_bSaveAndValidate)
                pos = slider->GetPos();
            else
                slider->SetPos(pos);
        }
        break;
    case DATETIMEPICKER:
        DDX_DateTimeCtrl(dx, id, *static_cast<COleDateTime*>(m_pData));
        break;
    case MONTHCALENDER:
        DDX_MonthCalCtrl(dx, id, *static_cast<COleDateTime*>(m_pData));
        break;
    default:
        break;
    }
}

// ---- the dialog ----

CDynDialogEx::CDynDialogEx(CWnd* parent)
    : CDialog(0U, parent), m_pParentWnd(parent), m_dwStyle(WS_VISIBLE | WS_CAPTION | WS_SYSMENU) {}

// An item frees only the window object it owns and leaves m_pData alone. CListDynDialogEx depends
// on that: its m_lstBox is already destroyed when this base destructor runs.
CDynDialogEx::~CDynDialogEx() {
    // The controls' windows go with the dialog's; the objects last to first.
    while (!m_Items.empty())
        m_Items.pop_back();
}

UINT CDynDialogEx::Add(std::unique_ptr<CDynDialogItemEx> item) {
    const CRect& r = item->GetRect();
    if (m_Items.empty() && m_DlgRect.IsRectNull()) {
        m_DlgRect = CRect(0, 0, 0, 0);
    }
    m_DlgRect.left = std::min(m_DlgRect.left, r.left);
    m_DlgRect.top = std::min(m_DlgRect.top, r.top);
    // The margin of 5 is added only when a control passes the current edge: from 0, a right edge
    // of 270 gives 275, and a later control ending at 272 leaves it at 275.
    if (r.right > m_DlgRect.right)
        m_DlgRect.right = r.right + 5;
    if (r.bottom > m_DlgRect.bottom)
        m_DlgRect.bottom = r.bottom + 5;
    // Read before the move, which leaves item null.
    const UINT id = item->GetControlID();
    m_Items.push_back(std::move(item));
    return id;
}

UINT CDynDialogEx::AddDlgControl(const std::string& className, const char* caption, DWORD style, DWORD exStyle,
                                 const CRect* rect, void* data, UINT id) {
    // m_iNextRow starts at 10, so a first control without a rectangle gets (10, 10, 270, 22) and
    // the next one starts at 22. The counter also advances for a control that brings its own
    // rectangle.
    const CRect r = rect ? *rect : CRect(10, m_iNextRow, 270, m_iNextRow + 12);
    m_iNextRow += 12;
    auto item = std::make_unique<CDynDialogItemEx>();
    item->InitDialogItem(className, style, exStyle, r, caption ? caption : "", id, false, data);
    return Add(std::move(item));
}

UINT CDynDialogEx::AddDlgControl(DLGITEMTEMPLATECONTROLS type, const char* caption, DWORD style, DWORD exStyle,
                                 const CRect* rect, void* data, UINT id) {
    // Shares the row counter with the overload above, but the default control ends at 120 instead
    // of 270.
    const CRect r = rect ? *rect : CRect(10, m_iNextRow, 120, m_iNextRow + 12);
    m_iNextRow += 12;
    auto item = std::make_unique<CDynDialogItemEx>();
    item->InitDialogItem(type, style, exStyle, r, caption ? caption : "", id, false, data);
    return Add(std::move(item));
}

UINT CDynDialogEx::AddSubclassedDlgControl(const std::string& className, const char* caption, DWORD style,
                                           DWORD exStyle, const CRect* rect, UINT id) {
    const CRect r = rect ? *rect : CRect(10, m_iNextRow, 270, m_iNextRow + 12);
    m_iNextRow += 12;
    auto item = std::make_unique<CDynDialogItemEx>();
    // With no data pointer the item makes its own window object; the flag is merely kept for
    // IsDlgItemSubclassed.
    item->InitDialogItem(className, style, exStyle, r, caption ? caption : "", id, true, nullptr);
    return Add(std::move(item));
}

void CDynDialogEx::AddSystemButtons() {
    // The buttons' row comes from the counter, not from the dialog's extent. After one default
    // control the counter is 22, so the buttons span 28 to 42 and Add moves the bottom edge to 47.
    m_iNextRow += 6;
    const CRect ok(10, m_iNextRow, 60, m_iNextRow + 14), cancel(65, m_iNextRow, 115, m_iNextRow + 14);
    AddDlgControl(BUTTON, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &ok, nullptr, IDOK);
    AddDlgControl(BUTTON, "Annuleren", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &cancel, nullptr, IDCANCEL);
}

INT_PTR CDynDialogEx::DoModal() {
    // Adding the buttons this late puts them after the rows the caller used, and lets
    // SetUseSystemButtons take effect up to this point.
    if (m_bAddSystemButtons) {
        AddSystemButtons();
        m_bAddSystemButtons = false; // a second run keeps one pair
    }
    return CDialog::DoModal();
}

void CDynDialogEx::BuildDialog() {
    // The dialog font: the one set, else the parent's; its point size (unless one was set) from its height.
    CFont* font = m_pFont ? m_pFont : (m_pParentWnd ? m_pParentWnd->GetFont() : nullptr);
    std::string face = "MS Sans Serif";
    int points = 8;
    if (font) {
        LOGFONT lf;
        font->GetLogFont(&lf);
        if (lf.lfFaceName[0])
            face = lf.lfFaceName;
        // A negative height is the character height in pixels. At 96 pixels per inch, -13 gives 13
        // * 72 / 96 = 9.75, which MulDiv rounds to 10. A height of 0 keeps the 8 points.
        if (lf.lfHeight < 0)
            points = MulDiv(-lf.lfHeight, 72, 96);
        else if (lf.lfHeight > 0)
            points = lf.lfHeight;
    }
    if (m_iFontSize > 0)
        points = m_iFontSize;
    SetDialogFont(face, points);
    SetDialogCaption(m_Title);
    // Only the far edges count, so the size is measured from the origin and a negative left or top
    // adds nothing.
    SetDialogSize(m_DlgRect.right, m_DlgRect.bottom);
    // A control that cannot be made is reported, and building goes on with the next one.
    for (auto& item : m_Items) {
        if (!item->CreateEx(this))
            MessageBox("Failed to create DlgItem.", {}, MB_OK | MB_ICONERROR);
    }
}

bool CDynDialogEx::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    // Items are tried in the order they were added, and one without a live window is passed over.
    // The base class's result is returned whether or not a control took the focus.
    for (auto& item : m_Items)
        if (CWnd* wnd = item->Window(); wnd && wnd->IsWindow() && (wnd->GetStyle() & WS_TABSTOP)) {
            wnd->SetFocus();
            break;
        }
    return result;
}

void CDynDialogEx::DoDataExchange(CDataExchange* dx) {
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
        (*it)->DoDataExchange(dx);
}

BOOL CDynDialogEx::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word is the control id, the high word the notification code. OK and cancel end here
    // and reach neither the parent nor the base class.
    const UINT id = LOWORD(wParam);
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    // Both parameters go on unchanged, so the parent also sees the notification code. SendMessage
    // returns after the parent has handled the command, and the base class gets it next.
    if (id != 0 && m_pParentWnd)
        m_pParentWnd->SendMessage(WM_COMMAND, wParam, lParam);
    return CDialog::OnCommand(wParam, lParam);
}

// ---- the list dialog ----

CListDynDialogEx::CListDynDialogEx(CWnd* parent) : CDynDialogEx(parent) {
    SetUseSystemButtons(false);
    // The list box reports double clicks only because DoModal gives it LBS_NOTIFY; the mapping and
    // that style belong together.
    MapNotify(kListId, LBN_DBLCLK, [this] { OnDblclkList(); });
}

INT_PTR CListDynDialogEx::DoModal() {
    if (!m_bListAdded) { // a second run keeps one list
        const CRect rect(7, 7, 150, 150);
        // A LISTBOX binds to a window object, so m_lstBox itself becomes the control and the
        // handlers can use it directly.
        AddDlgControl("LISTBOX", "ListboxText",
                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT,
                      WS_EX_CLIENTEDGE, &rect, &m_lstBox, kListId);
        m_bListAdded = true;
    }
    return CDynDialogEx::DoModal();
}

bool CListDynDialogEx::OnInitDialog() {
    // The base class goes first, since the strings need an existing list window.
    const bool result = CDynDialogEx::OnInitDialog();
    m_lstBox.AddString("First String");
    m_lstBox.AddString("Second String");
    return result;
}

void CListDynDialogEx::OnDblclkList() {
    // A negative index means nothing is selected, and the message is then empty. The text is read
    // before OnOK ends the dialog.
    const int selected = m_lstBox.GetCurSel();
    MessageBox(selected >= 0 ? m_lstBox.GetText(selected) : std::string(), {}, MB_OK);
    OnOK();
}

} // namespace Velt::Graphics

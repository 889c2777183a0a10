#pragma once
// The common controls as thin windows over Qt's widgets, with the calls and notifications the Windows-shaped code
// uses. A control tells its parent about user actions by WM_COMMAND with its id and a notification code in the high
// word (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK); sliders and scroll-bar controls call
// the parent's OnHScroll or OnVScroll. Changes made by calls (SetCurSel, SetCheck, SetWindowText) do not notify.
//
// Radio buttons are grouped as dialogs group them: a group runs from a control with WS_GROUP (or the parent's first
// control) up to the next control with WS_GROUP, in the order the controls were created. Clicking an automatic
// radio button checks it and clears the other radio buttons of its group only, and the arrow keys move (and check)
// within the group; SetCheck changes that one button.
// A static text (SS_LEFT, SS_CENTER, SS_RIGHT) whose frame is at least two lines high breaks its text between
// words; a one-line frame keeps the text on its line.

#include "platform/os/OleDateTime.h"
#include "platform/ui/Wnd.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace Velt::Platform {

// Control styles.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD BS_BITMAP = 0x0080;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD PBS_SMOOTH = 0x0001;
inline constexpr DWORD PBS_VERTICAL = 0x0004;
inline constexpr DWORD PBS_MARQUEE = 0x0008;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;
inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;
// Slider notification codes (passed to OnHScroll/OnVScroll).
inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

class CButton;

// The radio buttons of the group that starts at first (first itself when it is one), up to the next control with
// WS_GROUP.
std::vector<CButton*> RadioGroupFrom(CWnd& first);
// The radio buttons of the group that holds control.
std::vector<CButton*> RadioGroupOf(CWnd& control);

// Where a group box (a BS_GROUPBOX button) shows its title: on the top line of its frame, which runs through the
// middle of the title's height, one average character in from the left, as dialogs have always drawn it; the
// controls a template places inside the box stay clear of it.
QRect GroupBoxTitleRect(const QWidget& groupBox, const QString& title);

class CStatic : public CWnd {
public:
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    // As the user clicking it: the parent receives BN_CLICKED (nothing happens while it is disabled or hidden).
    void Click();
    bool IsRadioButton() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

class CEdit : public CWnd {
public:
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    void SetReadOnly(BOOL readOnly = TRUE);
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(const std::string& text);
    int GetLineCount() const;
    void SetLimitText(UINT max);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
    // Tells the parent that the edit lost the focus (EN_KILLFOCUS).
    void OnKillFocus(CWnd* newWnd) override;
};

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    void GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& text);
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    // As the user choosing an item: the parent receives CBN_SELCHANGE.
    void Choose(int index);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
    // WS_VSCROLL on a combo box scrolls its drop-down list, which Qt's list does when its entries need it.
    bool ScrollsItself() const override { return true; }
};

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    std::string GetText(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    std::vector<int> GetSelItems() const;
    int FindStringExact(int startAfter, const std::string& text) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int OffsetPos(int pos) { return SetPos(GetPos() + pos); }
    int SetStep(int step) { return std::exchange(m_iStep, step); }
    int StepIt() { return SetPos(GetPos() + m_iStep); }
    bool SetMarquee(BOOL on, UINT intervalMs);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }

private:
    int m_iStep = 10;
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    int SetPageSize(int size);
    int SetLineSize(int size);
    void ClearTics(BOOL redraw = FALSE);
    void SetTicFreq(int freq);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

class CScrollBar : public CWnd {
public:
    bool SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE);
    bool GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const { return m_Info.nPos; }
    int GetScrollLimit() const;
    void ShowScrollBar(BOOL show = TRUE);
    bool EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }

private:
    void Apply();
    void Action(int action);
    void Released();
    SCROLLINFO m_Info;
};

} // namespace Velt::Platform

namespace Velt::Platform {

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// An up-down control: two arrow buttons. A press tells the parent the step (MapNotify with UDN_DELTAPOS, then
// LastDelta) before the position moves; the parent may veto the move with SetVeto during that call.
class CSpinButtonCtrl : public CWnd {
public:
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    int SetPos32(int pos);
    int GetPos32() const { return m_iPos; }
    int LastDelta() const { return m_iLastDelta; }
    void SetVeto(bool veto) { m_bVeto = veto; }
    // As the user pressing the up (+1) or down (-1) arrow.
    void Press(int delta);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }

private:
    int m_iLower = 0;
    int m_iUpper = 100;
    int m_iPos = 0;
    int m_iLastDelta = 0;
    bool m_bVeto = false;
};

inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_RIGHTALIGN = 0x0020;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);

// A date and time picker (date, or time with DTS_TIMEFORMAT); values as local calendar times.
class CDateTimeCtrl : public CWnd {
public:
    bool SetTime(const std::tm& time);
    std::tm GetTime() const;
    // The display format in the picker's letters ("dd/MM/yyyy", "HH:mm:ss", "dd-MMM-yyyy HH:mm:ss"); false before
    // the window exists.
    bool SetFormat(const std::string& format);
    std::string GetFormat() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

inline constexpr UINT MCN_SELECT = static_cast<UINT>(-746);

// A month calendar with one selected day (the time of a value is not kept). Picking a day (a click, or Enter)
// calls OnSelect, which tells the parent with MCN_SELECT.
class CMonthCalCtrl : public CWnd {
public:
    // False, and the selection unchanged, for a value that is not a valid date.
    bool SetCurSel(const COleDateTime& date);
    COleDateTime GetCurSel() const;
    // As the user picking a day.
    void PickDay(const COleDateTime& date);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
    virtual void OnSelect() { NotifyParent(MCN_SELECT); }
};

// A hot-key field: the user presses a key with its modifiers and the field shows it ("Ctrl+Shift+F5"). The key is
// a virtual-key code, the modifiers HOTKEYF_ bits.
inline constexpr WORD HOTKEYF_SHIFT = 0x01;
inline constexpr WORD HOTKEYF_CONTROL = 0x02;
inline constexpr WORD HOTKEYF_ALT = 0x04;
class CHotKeyCtrl : public CWnd {
public:
    void SetHotKey(WORD virtualKey, WORD modifiers);
    // The key and its modifiers (0, 0 when none).
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

// An animation: shows the frames of an animated picture file (GIF, MNG) one after the other.
class CAnimateCtrl : public CWnd {
public:
    // False when the file holds no animation that can be read.
    bool Open(const std::string& file);
    bool Play(UINT from = 0, UINT to = static_cast<UINT>(-1), UINT repeat = static_cast<UINT>(-1));
    bool Stop();
    bool IsPlaying() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

// An edit field of several lines whose text may carry formatting; read and written as plain text here.
class CRichEditCtrl : public CWnd {
public:
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    void SetReadOnly(BOOL readOnly = TRUE);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

// Four fields of 0 to 255 for an IPv4 address; the address as one 32-bit number, the first field highest.
class CIPAddressCtrl : public CWnd {
public:
    void SetAddress(DWORD address);
    // The number of fields that are filled in (0 to 4), and the address with 0 for an empty field.
    int GetAddress(DWORD& address) const;
    void ClearAddress();
    BOOL IsBlank() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
};

// A combo box whose items may carry an image beside their text; without images it is a combo box.
class CComboBoxEx : public CComboBox {};

// Tooltips for the controls of a window: a text per tool window, shown by Qt when the mouse rests on it.
class CToolTipCtrl {
public:
    bool Create(CWnd* owner) { return owner != nullptr; }
    bool AddTool(CWnd* tool, const std::string& text);
    void UpdateTipText(const std::string& text, CWnd* tool);
    std::string GetText(CWnd* tool) const;
    void Activate(BOOL active);

private:
    bool m_bActive = true;
    std::map<CWnd*, std::string> m_Texts;
};

} // namespace Velt::Platform

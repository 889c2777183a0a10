#include "graphics/optionpages/DlgDemogEditDate.h"

#include "platform/os/UserPrompt.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>
#include <ctime>

using namespace Velt::Platform;

namespace {

// The decimal number of the characters [first, first + count) of the text; -1 when they are not all digits.
int NumberAt(const std::string& text, std::size_t first, std::size_t count) {
    if (first + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

CDlgDemogEditDate::CDlgDemogEditDate(DIALOG_TYPE type, std::string* value, const std::string& title, CWnd* parent)
    : CDialog("DEMOGEDITDATEDIALOG", parent), m_Type(type), m_pValue(value), m_Title(title) {}

void CDlgDemogEditDate::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(186, 62);
    SetDialogCaption("Dialog");
    CreateControl(m_LabelCtrl, "temp", SS_LEFT, 7, 7, 172, 10, kLabelId);
    // The picker is a date picker with a calendar, a time picker or a date-and-time picker by the kind of value; a
    // position needs room for its month name and time.
    DWORD pickerStyle = DTS_RIGHTALIGN | WS_TABSTOP;
    if (m_Type == DT_TIME)
        pickerStyle |= DTS_TIMEFORMAT | DTS_UPDOWN;
    const int pickerWidth = m_Type == DT_POSITION ? static_cast<int>(80 * 1.7) : 80;
    CreateControl(m_Picker, "", pickerStyle, 7, 20, pickerWidth, 14, kPickerId);
    CreateControl(m_Edit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 172, 14, kEditId);
    CreateControl(m_Choice, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 20, 100, 13, kChoiceId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 75, 41, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 129, 41, 50, 14, IDCANCEL);
    for (const char* item : {" ", "Male", "Female", "Undifferentiated"})
        m_Choice.AddString(item);
}

void CDlgDemogEditDate::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kPickerId, m_Picker);
    DDX_Control(dx, kEditId, m_Edit);
    DDX_Control(dx, kChoiceId, m_Choice);
    DDX_Text(dx, kLabelId, m_Label);
}

bool CDlgDemogEditDate::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_Title);
    const std::string value = m_pValue ? *m_pValue : std::string();
    const bool picker = m_Type == DT_DATE || m_Type == DT_TIME || m_Type == DT_POSITION;
    m_Picker.ShowWindow(picker ? SW_SHOW : SW_HIDE);
    m_Edit.ShowWindow(m_Type == DT_TEXT ? SW_SHOW : SW_HIDE);
    m_Choice.ShowWindow(m_Type == DT_CHOICE ? SW_SHOW : SW_HIDE);
    std::tm shown = Now();
    switch (m_Type) {
    case DT_DATE:
        m_Label = "Date format: dd/mm/yyyy";
        m_Picker.SetFormat("dd/MM/yyyy");
        if (!value.empty() && value.size() >= 4) {
            shown = std::tm{};
            shown.tm_mday = NumberAt(value, 0, 2);
            shown.tm_mon = NumberAt(value, 2, 2) - 1;
            shown.tm_year = NumberAt(value, value.size() - 4, 4) - 1900;
        }
        break;
    case DT_TIME:
        m_Label = "Time format: HH:mm:ss";
        if (!value.empty() && value.size() >= 2) {
            shown = std::tm{};
            shown.tm_year = 1899 - 1900, shown.tm_mon = 11, shown.tm_mday = 30;
            shown.tm_hour = NumberAt(value, 0, 2);
            shown.tm_min = NumberAt(value, 2, 2);
            shown.tm_sec = NumberAt(value, value.size() - 2, 2);
        }
        break;
    case DT_TEXT:
        m_Label = "Enter new value";
        m_Edit.SetWindowText(value);
        break;
    case DT_CHOICE:
        m_Label = "Select new value";
        if (m_Choice.SelectString(-1, value) == CB_ERR)
            m_Choice.SetCurSel(-1);
        break;
    case DT_POSITION:
        m_Label = "Insert new starting position:";
        m_Picker.SetFormat("dd-MMM-yyyy HH:mm:ss");
        if (!value.empty()) {
            try {
                Velt::Aecg::CFdaDateTime position;
                position.Decode(value.c_str(), "%d-%b-%Y %H:%M:%S");
                shown = boost::posix_time::to_tm(position.GetTime());
            } catch (const std::exception&) {
                // an unreadable position opens on the current time
            }
        }
        break;
    }
    if (picker)
        m_Picker.SetTime(shown); // a date or time the picker cannot hold leaves it as it was
    UpdateData(FALSE);
    return TRUE;
}

std::string CDlgDemogEditDate::FormatPicker(const char* format) const {
    std::tm value = m_Picker.GetTime();
    char text[64] = {};
    std::strftime(text, sizeof text, format, &value);
    return text;
}

void CDlgDemogEditDate::OnOK() {
    if (!UpdateData(TRUE))
        return;
    std::string result;
    switch (m_Type) {
    case DT_DATE:
        result = FormatPicker("%Y%m%d");
        break;
    case DT_TIME:
        result = FormatPicker("%H%M%S");
        break;
    case DT_TEXT:
        result = m_Edit.GetWindowText();
        break;
    case DT_CHOICE:
        result = m_Choice.GetCurSel() < 0 ? std::string() : m_Choice.GetLBText(m_Choice.GetCurSel());
        break;
    case DT_POSITION: {
        result = FormatPicker("%d-%b-%Y %H:%M:%S");
        Velt::Aecg::CFdaDateTime position;
        bool inside = false;
        try {
            position.Decode(result.c_str(), "%d-%b-%Y %H:%M:%S");
            inside = m_minPosition.IsSet() && m_maxPosition.IsSet() && position.GetTime() >= m_minPosition.GetTime() &&
                     position.GetTime() <= m_maxPosition.GetTime();
        } catch (const std::runtime_error&) {
            // A picker text that does not decode is no position: it is refused below like one out of range.
        }
        if (!inside) {
            // The caller's text keeps its value: Cancel after a refused position leaves it as it was.
            Velt::Platform::MessageBox("The selected position in time is not valid!", "", MB_OK);
            return;
        }
        break;
    }
    }
    if (m_pValue)
        *m_pValue = result;
    CDialog::OnOK();
}

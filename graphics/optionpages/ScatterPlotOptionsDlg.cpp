/*
 * Edits the limits of a scatter plot's two axes in a one-page sheet. EditScatterPlotAxes copies
 * the options into the page with Fill, runs the sheet and copies them back with Read only after
 * OK. In between, the limits are kept as text: numbers for Y, and for X either numbers or, on a
 * time axis, dates shown in pickers. OnKillActive checks them and turns the pickers back into
 * text. Binding keeps both axes on the same auto setting and limits.
 */
#include "graphics/optionpages/ScatterPlotOptionsDlg.h"

#include "platform/os/UserPrompt.h"

#include <charconv>
#include <cstdio>
#include <ctime>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// ReadUsDateTime reads the same field order, so a limit written with this format, such as
// "03/09/2024 14:05:00", can be read again when the page next opens.
constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";

// The whole text as a number, in the C conventions whatever the user's locale.
bool StrictFloat(const std::string& text, float& value) {
    // A decimal comma stops the conversion, so "1,5" is refused, as are a leading blank or plus
    // sign and trailing text.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// "%m/%d/%Y %H:%M:%S" read by its fields; false when the text does not hold a valid date and time.
bool ReadUsDateTime(const std::string& text, std::tm& time) {
    time = std::tm{};
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The final %c catches whatever follows the seconds: it would make the count seven, so exactly
    // six means that nothing is left over.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &month, &day, &year, &hour, &minute, &second, &tail) != 6)
        return false;
    time.tm_year = year - 1900, time.tm_mon = month - 1, time.tm_mday = day;
    time.tm_hour = hour, time.tm_min = minute, time.tm_sec = second;
    // timegm moves an impossible date to a real one, which gives it away: 02/30/2024 becomes March
    // 1, and day 1 differs from 30. Minute 60 would only move the hour and leave the date alone,
    // hence the separate limits.
    std::tm check = time;
    check.tm_isdst = -1;
    timegm(&check);
    return check.tm_mday == day && check.tm_mon == month - 1 && hour < 24 && minute < 60 && second < 60;
}

std::string FormatUsDateTime(std::tm time) {
    char text[64] = {};
    std::strftime(text, sizeof text, kTimeFormat, &time);
    return text;
}

// Counts both ends as UTC, so no daylight-saving change can disturb their comparison. The copy is
// needed because timegm alters the structure it is given.
std::time_t Seconds(std::tm time) {
    return timegm(&time);
}

} // namespace

CScatterPlotOptionsDlg::CScatterPlotOptionsDlg() : CPropertyPage("SCATTERPLOTOPTIONDIALOG") {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Axis";
    MapCommand(kAutoXId, [this] { OnBnClickedCheckAutofitX(); });
    MapCommand(kAutoYId, [this] { OnBnClickedCheckAutofitY(); });
    MapCommand(kBindId, [this] { OnBnClickedCheckBindAxix(); });
    // Each edit is paired with the same limit of the other axis, so that leaving it can copy its
    // text across while the axes are bound.
    MapNotify(kMinXId, EN_KILLFOCUS, [this] { OnEditKillFocus(m_MinX, m_MinY); });
    MapNotify(kMaxXId, EN_KILLFOCUS, [this] { OnEditKillFocus(m_MaxX, m_MaxY); });
    MapNotify(kMinYId, EN_KILLFOCUS, [this] { OnEditKillFocus(m_MinY, m_MinX); });
    MapNotify(kMaxYId, EN_KILLFOCUS, [this] { OnEditKillFocus(m_MaxY, m_MaxX); });
    MapNotify(kMinDateId, DTN_DATETIMECHANGE, [this] { OnPickerChanged(kMinDateId, kMinTimeId); });
    MapNotify(kMinTimeId, DTN_DATETIMECHANGE, [this] { OnPickerChanged(kMinTimeId, kMinDateId); });
    MapNotify(kMaxDateId, DTN_DATETIMECHANGE, [this] { OnPickerChanged(kMaxDateId, kMaxTimeId); });
    MapNotify(kMaxTimeId, DTN_DATETIMECHANGE, [this] { OnPickerChanged(kMaxTimeId, kMaxDateId); });
}

void CScatterPlotOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(240, 132);
    SetDialogCaption("Axis");
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    CreateControl(m_Groups[0], "X", BS_GROUPBOX, 7, 5, 226, 58, 0);
    CreateControl(m_Checks[0], "Auto", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 16, 60, 10, kAutoXId);
    CreateControl(m_Labels[0], "Min", SS_LEFT, 14, 32, 20, 8, 0);
    CreateControl(m_Edits[0], "", edit, 36, 30, 70, 13, kMinXId);
    // The pickers lie over the X edits, and OnInitDialog shows one set or the other. Even indexes
    // hold dates and odd ones times, minimum before maximum; OnInitDialog and OnKillActive count
    // on that order.
    CreateControl(m_Pickers[0], "", DTS_RIGHTALIGN | WS_TABSTOP, 36, 30, 72, 13, kMinDateId);
    CreateControl(m_Pickers[1], "", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP, 112, 30, 60, 13, kMinTimeId);
    CreateControl(m_Labels[1], "Max", SS_LEFT, 14, 47, 20, 8, 0);
    CreateControl(m_Edits[1], "", edit, 36, 45, 70, 13, kMaxXId);
    CreateControl(m_Pickers[2], "", DTS_RIGHTALIGN | WS_TABSTOP, 36, 45, 72, 13, kMaxDateId);
    CreateControl(m_Pickers[3], "", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP, 112, 45, 60, 13, kMaxTimeId);
    CreateControl(m_Groups[1], "Y", BS_GROUPBOX, 7, 66, 226, 44, 0);
    CreateControl(m_Checks[1], "Auto", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 77, 60, 10, kAutoYId);
    CreateControl(m_Labels[2], "Min", SS_LEFT, 14, 93, 20, 8, 0);
    CreateControl(m_Edits[2], "", edit, 36, 91, 70, 13, kMinYId);
    CreateControl(m_Labels[3], "Max", SS_LEFT, 114, 93, 20, 8, 0);
    CreateControl(m_Edits[3], "", edit, 136, 91, 70, 13, kMaxYId);
    CreateControl(m_Checks[2], "Bind Axis", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 116, 80, 10, kBindId);
}

// The pickers are not exchanged here. On a time axis the hidden X edits still are, so they must
// hold the same text as the members.
void CScatterPlotOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, kMinXId, m_MinX);
    DDX_Text(dx, kMaxXId, m_MaxX);
    DDX_Text(dx, kMinYId, m_MinY);
    DDX_Text(dx, kMaxYId, m_MaxY);
    DDX_Check(dx, kAutoXId, m_iAutoX);
    DDX_Check(dx, kAutoYId, m_iAutoY);
    DDX_Check(dx, kBindId, m_iBind);
}

void CScatterPlotOptionsDlg::EnableX(bool enable) {
    for (UINT id : {kMinXId, kMaxXId, kMinDateId, kMinTimeId, kMaxDateId, kMaxTimeId})
        GetDlgItem(static_cast<int>(id))->EnableWindow(enable);
}

bool CScatterPlotOptionsDlg::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    for (UINT id : {kMinXId, kMaxXId})
        GetDlgItem(static_cast<int>(id))->ShowWindow(m_bTimeX ? SW_HIDE : SW_SHOW);
    for (UINT id : {kMinDateId, kMinTimeId, kMaxDateId, kMaxTimeId})
        GetDlgItem(static_cast<int>(id))->ShowWindow(m_bTimeX ? SW_SHOW : SW_HIDE);
    GetDlgItem(kBindId)->ShowWindow(m_bBindingEnabled ? SW_SHOW : SW_HIDE);
    EnableX(!m_iAutoX);
    GetDlgItem(kMinYId)->EnableWindow(!m_iAutoY);
    GetDlgItem(kMaxYId)->EnableWindow(!m_iAutoY);
    if (m_bTimeX) {
        // Ties each limit's text to the indexes of its date and time pickers. Both get the full
        // value; text that cannot be read leaves them as they are.
        const struct {
            const std::string& text;
            int date, time;
        } ends[] = {{m_MinX, 0, 1}, {m_MaxX, 2, 3}};
        for (const auto& end : ends) {
            m_Pickers[end.date].SetFormat("MM/dd/yyyy");
            m_Pickers[end.time].SetFormat("HH:mm:ss");
            std::tm value{};
            if (ReadUsDateTime(end.text, value)) {
                m_Pickers[end.date].SetTime(value);
                m_Pickers[end.time].SetTime(value);
            }
        }
    }
    UpdateData(FALSE);
    return TRUE;
}

void CScatterPlotOptionsDlg::OnBnClickedCheckAutofitX() {
    UpdateData(TRUE);
    EnableX(!m_iAutoX);
    // The flag is copied and shown before the Y handler runs, because that handler begins by
    // reading the controls. It then finds both flags equal and does not call back, which ends the
    // mutual recursion.
    if (m_iBind && m_iAutoY != m_iAutoX) {
        m_iAutoY = m_iAutoX;
        UpdateData(FALSE);
        OnBnClickedCheckAutofitY();
    }
    // Switching to auto puts the saved limits straight into the edits; the members follow at the
    // next UpdateData(TRUE).
    if (!m_bTimeX && m_iAutoX) {
        SetDlgItemText(kMinXId, m_SavedMinX);
        SetDlgItemText(kMaxXId, m_SavedMaxX);
    }
}

void CScatterPlotOptionsDlg::OnBnClickedCheckAutofitY() {
    UpdateData(TRUE);
    GetDlgItem(kMinYId)->EnableWindow(!m_iAutoY);
    GetDlgItem(kMaxYId)->EnableWindow(!m_iAutoY);
    if (m_iBind && m_iAutoX != m_iAutoY) {
        m_iAutoX = m_iAutoY;
        UpdateData(FALSE);
        OnBnClickedCheckAutofitX();
    }
    if (m_iAutoY) {
        SetDlgItemText(kMinYId, m_SavedMinY);
        SetDlgItemText(kMaxYId, m_SavedMaxY);
    }
}

// Binding makes X follow Y, first in the auto setting and then in the limits. The limits come last
// because the X handler may put its own saved ones back into the edits.
void CScatterPlotOptionsDlg::OnBnClickedCheckBindAxix() {
    UpdateData(TRUE);
    if (!m_iBind)
        return;
    m_iAutoX = m_iAutoY;
    UpdateData(FALSE);
    OnBnClickedCheckAutofitX();
    OnBnClickedCheckAutofitY();
    // The handlers may have written saved limits into the edits only, so the members must be read
    // again before Y is copied to X.
    UpdateData(TRUE);
    m_MinX = m_MinY;
    m_MaxX = m_MaxY;
    UpdateData(FALSE);
}

// Both parameters refer to the page's own members, so the UpdateData call also refreshes the text
// that is then copied. Whether it is a number is not tested until OnKillActive.
void CScatterPlotOptionsDlg::OnEditKillFocus(std::string& text, std::string& other) {
    UpdateData(TRUE);
    if (!m_iBind)
        return;
    other = text;
    UpdateData(FALSE);
}

// Copies the whole value to the partner, so the date and time pickers of one limit agree and
// either can be read for both parts.
void CScatterPlotOptionsDlg::OnPickerChanged(UINT changed, UINT other) {
    auto* from = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(static_cast<int>(changed)));
    auto* to = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(static_cast<int>(other)));
    if (from && to)
        to->SetTime(from->GetTime());
}

// Returning false keeps the page active, so the sheet cannot close with OK on limits that fail. An
// axis on auto is not checked.
bool CScatterPlotOptionsDlg::OnKillActive() {
    UpdateData(TRUE);
    if (!m_iAutoX) {
        if (m_bTimeX) {
            // The time pickers are enough, as OnPickerChanged keeps the date in them current.
            // Equal ends are refused as well.
            const std::tm low = m_Pickers[1].GetTime(), high = m_Pickers[3].GetTime();
            if (Seconds(low) >= Seconds(high)) {
                Velt::Platform::MessageBox("Invalid time values!!", "", MB_OK);
                return false;
            }
            m_MinX = FormatUsDateTime(low);
            m_MaxX = FormatUsDateTime(high);
            // Without this the hidden edits would keep the old text, and a later UpdateData(TRUE)
            // would bring it back.
            UpdateData(FALSE);
        } else {
            float low = 0, high = 0;
            // Written as a negated "greater than" so that equal limits and NaN, which the number
            // reader accepts, are refused too.
            if (!StrictFloat(m_MinX, low) || !StrictFloat(m_MaxX, high) || !(high > low)) {
                Velt::Platform::MessageBox("Invalid X values!!", "", MB_OK);
                return false;
            }
        }
    }
    if (!m_iAutoY) {
        float low = 0, high = 0;
        if (!StrictFloat(m_MinY, low) || !StrictFloat(m_MaxY, high) || !(high > low)) {
            Velt::Platform::MessageBox("Invalid Y values!!", "", MB_OK);
            return false;
        }
    }
    return CPropertyPage::OnKillActive();
}

// Must run before the sheet opens, since OnInitDialog decides from these values what is shown and
// enabled.
void CScatterPlotOptionsDlg::Fill(const SScatterPlotAxisOptions& options) {
    AutoX(options.autoX);
    AutoY(options.autoY);
    BindAxis(options.bindAxis);
    IsTimeX(options.isTimeX);
    EnableBinding(options.enableBinding);
    minX(options.minX);
    maxX(options.maxX);
    minY(options.minY);
    maxY(options.maxY);
}

// The time-axis and enable-binding settings are input only, so they are not written back.
void CScatterPlotOptionsDlg::Read(SScatterPlotAxisOptions& options) const {
    options.autoX = m_iAutoX != 0;
    options.autoY = m_iAutoY != 0;
    options.bindAxis = m_iBind != 0;
    options.minX = m_MinX;
    options.maxX = m_MaxX;
    options.minY = m_MinY;
    options.maxY = m_MaxY;
}

// The options change only on OK. The page is a local object, so its values can still be read after
// its window has closed.
bool EditScatterPlotAxes(SScatterPlotAxisOptions& options, CWnd* owner) {
    CScatterPlotOptionsDlg page;
    page.Fill(options);
    CPropertySheet sheet("Plot Settings", owner);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&page);
    const bool ok = sheet.DoModal() == IDOK;
    sheet.RemovePage(&page);
    if (ok)
        page.Read(options);
    return ok;
}

namespace {
// Every scatter plot of the process opens this page.
[[maybe_unused]] const bool kInstalled = [] {
    // Runs during static initialization, so plots need no setup call; nothing reads the constant
    // itself.
    SetScatterPlotOptionsEditor(&EditScatterPlotAxes);
    return true;
}();
} // namespace

} // namespace Velt::Graphics

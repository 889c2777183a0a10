/*
 * Fills two property pages from a shared settings record and writes the edits back when the sheet
 * is applied. OnInitDialog copies the record behind m_pOptions into the page's own m_Working and
 * sets the controls from that copy; OnApply then reads the controls, not the copy, straight into
 * the record. The number edits are tested in OnKillActive, and OnApply parses them again without a
 * range check, so it depends on that earlier test.
 */
#include "modules/trends/TrendsOptionsPages.h"

#include "platform/os/UserPrompt.h"
#include "vcore/VeltColorref.h"

#include <charconv>

namespace Velt::Trends {

using namespace Velt::Platform;

namespace {

// The whole text as a decimal number.
bool WholeNumber(const std::string& text, int& value) {
    // from_chars accepts a leading minus but no plus sign or leading space, and it fails on a
    // number too large for int, so "+5", " 5" and "99999999999" are refused. Comparing result.ptr
    // with the end refuses trailing text: "12a" stops after 12. By then value already holds 12, so
    // a false result does not mean that value is unchanged.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Checks one edit: false (after telling the user) for a text that is not a number or one outside the range.
bool CheckNumber(const std::string& text, int low, int high, const char* name) {
    int value = 0;
    // A number that overflows int also ends here, so it gets this message and not the one naming
    // the range.
    if (!WholeNumber(text, value)) {
        MessageBox(std::string("Invalid '") + name + "' value!!", {}, MB_OK);
        return false;
    }
    // Both limits are allowed: with 10 and 600, the texts "10" and "600" pass while "9" and "601"
    // are refused.
    if (value < low || value > high) {
        MessageBox(std::string("Invalid '") + name + "': please insert a value between " + std::to_string(low) +
                       " and " + std::to_string(high) + ".",
                   {}, MB_OK);
        return false;
    }
    return true;
}

} // namespace

// ---- "Advanced" ----

CPlotOptionsPPage::CPlotOptionsPPage(CTrendsGraphOpt* options)
    : CPropertyPage("IDD_PROPPAGE_PLOT_OPTIONS"), m_pOptions(options) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Advanced";
    MapCommand(kShowAverageId, [this] { OnShowAverage(); });
}

void CPlotOptionsPPage::BuildDialog() {
    SetDialogFont("MS Sans Serif", 8);
    SetDialogSize(192, 94);
    SetDialogCaption("Advanced");
    CreateControl(m_ScrollTime, "Scroll Time Showing", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 90, 10, kScrollTimeId);
    // Without ES_NUMBER this edit takes letters and signs as well, which CheckNumber has to catch.
    CreateControl(m_Minutes, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 100, 5, 30, 13, kMinutesId);
    CreateControl(m_Labels[0], "Minutes", SS_LEFT, 134, 7, 40, 8, 0);
    CreateControl(m_Context, "Display context view", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 25, 120, 10, kContextId);
    CreateControl(m_ShowAverage, "Show RR average within Time-RR plot", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 45, 150, 10,
                  kShowAverageId);
    CreateControl(m_AverageColour, "", WS_TABSTOP, 160, 42, 26, 16, kAverageColourId);
    CreateControl(m_Labels[1], "Average Window", SS_LEFT, 17, 65, 60, 8, 0);
    CreateControl(m_Window, "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 63, 30, 13, kAverageWindowId);
    CreateControl(m_Labels[2], "sec", SS_LEFT, 114, 65, 20, 8, 0);
}

void CPlotOptionsPPage::DoDataExchange(CDataExchange* dx) {
    // Only the colour picker is bound here; the other controls' values are moved by hand in
    // OnInitDialog and OnApply.
    DDX_Control(dx, kAverageColourId, m_AverageColour);
}

bool CPlotOptionsPPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_Working.CopyFrom(*m_pOptions);
    m_ScrollTime.SetCheck(m_Working.ScrollTime);
    m_Minutes.SetWindowText(std::to_string(m_Working.MinutesToShow));
    m_Context.SetCheck(m_Working.DisplayContext);
    m_ShowAverage.SetCheck(m_Working.ShowRRAverage);
    m_AverageColour.SetColor(m_Working.RRAverageColor.GetSolidColor());
    m_Window.SetWindowText(std::to_string(m_Working.RRAverageWnd));
    // Set here as well because OnShowAverage runs only when the checkbox sends its command, which
    // SetCheck does not cause.
    m_Window.EnableWindow(m_Working.ShowRRAverage);
    return true;
}

void CPlotOptionsPPage::OnShowAverage() {
    m_Window.EnableWindow(m_ShowAverage.GetCheck() != 0);
}

bool CPlotOptionsPPage::OnKillActive() {
    // The second check runs only when the first passes, so the user sees one message at a time.
    // The window is tested even while the average is off and its edit disabled, because OnApply
    // stores it in either case.
    return CheckNumber(m_Minutes.GetWindowText(), kMinMinutesToShow, kMaxMinutesToShow, "scrolling minutes") &&
           CheckNumber(m_Window.GetWindowText(), kMinAverageWindow, kMaxAverageWindow, "average window");
}

bool CPlotOptionsPPage::OnApply() {
    // A page that was never displayed has no edits to store, and reading its controls would
    // overwrite good settings.
    if (!IsInitialised())
        return true;
    // Both start from the stored values, so a text without a leading number, such as an empty one,
    // keeps the old setting.
    int minutes = m_pOptions->MinutesToShow, window = m_pOptions->RRAverageWnd;
    WholeNumber(m_Minutes.GetWindowText(), minutes);
    WholeNumber(m_Window.GetWindowText(), window);
    m_pOptions->ScrollTime = m_ScrollTime.GetCheck() != 0;
    m_pOptions->MinutesToShow = minutes;
    m_pOptions->ShowRRAverage = m_ShowAverage.GetCheck() != 0;
    m_pOptions->RRAverageColor.SetSolidColor(m_AverageColour.GetColor());
    m_pOptions->DisplayContext = m_Context.GetCheck() != 0;
    m_pOptions->RRAverageWnd = window;
    return true;
}

// ---- "Colors" ----

CTrendsColorsPPage::CTrendsColorsPPage(CTrendsGraphOpt* options)
    : CPropertyPage("IDD_PROPPAGE_COLORS"), m_pOptions(options) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Colors";
    MapCommand(kDefaultId, [this] { OnDefault(); });
}

void CTrendsColorsPPage::BuildDialog() {
    SetDialogFont("MS Sans Serif", 8);
    SetDialogSize(192, 94);
    SetDialogCaption("Colors");
    CreateControl(m_Labels[0], "Normal", SS_LEFT, 10, 10, 50, 8, 0);
    CreateControl(m_Normal, "", WS_TABSTOP, 10, 22, 40, 16, kNormalId);
    CreateControl(m_Labels[1], "V/U", SS_LEFT, 70, 10, 50, 8, 0);
    CreateControl(m_V, "", WS_TABSTOP, 70, 22, 40, 16, kVId);
    CreateControl(m_Labels[2], "Selection", SS_LEFT, 130, 10, 50, 8, 0);
    CreateControl(m_Selection, "", WS_TABSTOP, 130, 22, 40, 16, kSelectionId);
    CreateControl(m_Default, "Default", BS_PUSHBUTTON | WS_TABSTOP, 10, 60, 50, 14, kDefaultId);
}

void CTrendsColorsPPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kNormalId, m_Normal);
    DDX_Control(dx, kVId, m_V);
    DDX_Control(dx, kSelectionId, m_Selection);
}

bool CTrendsColorsPPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_Working.CopyFrom(*m_pOptions);
    // This picker is given a shaded colour, unlike the other two, so it is switched to that mode
    // before ShowWorkingColours fills it.
    m_Selection.GetColorPickerCtrl().UseShadedColor(RGB(255, 255, 255), 40);
    ShowWorkingColours();
    return true;
}

void CTrendsColorsPPage::ShowWorkingColours() {
    m_Normal.SetColor(m_Working.NormalColor.GetSolidColor());
    m_V.SetColor(m_Working.VColor.GetSolidColor());
    m_Selection.SetColor(m_Working.SelectedBKColor.GetShadedColor());
}

void CTrendsColorsPPage::OnDefault() {
    // Only the page's copy and the buttons change; the live record keeps its colours until
    // OnApply. All three buttons are refilled, which drops any colour picked on them since the
    // page opened.
    m_Working.SetColorDefaults();
    ShowWorkingColours();
}

bool CTrendsColorsPPage::OnApply() {
    if (!IsInitialised())
        return true;
    Core::CVeltColorref& selection = m_pOptions->SelectedBKColor;
    // The shaded colour has to be stored first, because the solid one is computed from it together
    // with the background and opacity already in the live record. Storing only one of them would
    // leave the pair out of step.
    selection.m_ShadedColor = m_Selection.GetColor();
    selection.m_SolidColor =
        Core::SolidColor(selection.m_ShadedColor, selection.m_BackGroundColor, selection.m_Opacity);
    m_pOptions->VColor.SetSolidColor(m_V.GetColor());
    m_pOptions->NormalColor.SetSolidColor(m_Normal.GetColor());
    return true;
}

} // namespace Velt::Trends

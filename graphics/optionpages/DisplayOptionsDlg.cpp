#include "graphics/optionpages/DisplayOptionsDlg.h"

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/optionpages/OptionPageTexts.h"
#include "platform/os/UserPrompt.h"

#include <cstdio>
#include <utility>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// Texts by control id: Swedish, Norwegian, Finnish, Danish.
const SPageText kTexts[] = {
    {65534, "Visningsinställningar", "Vis alternativer", "Näyttö", "Aflæsningsvalg"},
    {527, "Kalibreringspuls", "Kalibreringspuls", "Kalibrointipulssi", "Kalibreringspuls"},
    {231, "Till EKG", "Til EKG", "EKG:n päälle", "Til EKG"},
    {235, "Från EKG", "Fra EKG", "EKG:n ulkop", "Fra EKG"},
    {528, "Visualiseringsinställningar", "Visningsalternativer", "Näyttöparametrit", "Fremvisningsparametre"},
    {529, "antal avledningar", "Antall avledninger", "Kytkentöjen määrä", "Antal afledninger"},
    {530, "antal sekunder", "Antall sekunder", "Kesto", "Antal sekunder"},
    {531, "antal mvolt", "Antall millivolt", "Amplitudi", "Antal millivolt"},
    {238, "Aktivera", "Aktivert", "Käytössä", "Aktiveret"},
    {533, "Överlagring", "Overlagte kurver", "Päällekkäiset käyrät", "Overlejring"},
    {534, "Visa organisation", "Visningsmåte", "Näytön yleisasetukset", "Aflæsningsorganisering"},
    {501, "Visa globala annoteringar även vid överlagring är avaktiverat",
     "Vis globale merknader, også når overlagte kurver er slått av",
     "Näytä globaali annotaatio myös kun päällekkäisyys on pois käytöstä",
     "Vis global annotation, også når overlejring er frakoblet"},
    {247, "Visa tidslinje", "Vis tidsakse", "Näytä aika", "Vis tidsakse"},
    {515, "Över EKG", "Over EKG", "EKG:n yllä", "Over EKG"},
    {516, "Under EKG", "Under EKG", "EKG:n alla", "Under EKG"},
    {535, "Tidslinje", "Tidsakse", "Aika", "Tidsakse"},
    {536, "Avledarnas ordning", "Visningsrekkefølge for leads", "Kytkentöjen näyttöjärjestys",
     "Visningsorden for leads"},
};

// The numbers are written with six decimals whatever the user's locale, and read back the same way.
std::string SixDecimals(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    std::string result = text;
    for (char& c : result)
        if (c == ',')
            c = '.';
    return result;
}

bool OnlyOf(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// The decimal value of a text of digits and at most one point.
bool ReadDecimal(const std::string& text, double& value) {
    if (!OnlyOf(text, "0123456789.") || text == "." || text.find('.') != text.rfind('.'))
        return false;
    value = 0;
    double scale = 0;
    for (char c : text) {
        if (c == '.') {
            scale = 1;
            continue;
        }
        if (scale > 0) {
            scale /= 10;
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return true;
}

} // namespace

CDisplayOptionsDlg::CDisplayOptionsDlg(CViewOptions& options)
    : CMultiLingualPropertyPage("DISPLAYOPTIONSDIALOG", "Display Options"), m_Options(options) {
    SetLanguage(GetGlobalLanguage());
    RegisterPageTexts(*this, kTexts);
    SetCaption();
    MapCommand(kTimelineId, [this] { OnClickTimeLine(); });
    MapNotify(kOrderSpinId, UDN_DELTAPOS, [this] { OnDeltaposSpinOrder(); });
}

void CDisplayOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Display Options");
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    const DWORD radio = BS_AUTORADIOBUTTON;
    CreateControl(m_Groups[0], "SuperImposition", BS_GROUPBOX, 7, 5, 266, 44, 533);
    CreateControl(m_Buttons[0], "Enabled", check | WS_GROUP, 14, 17, 120, 10, kSuperimposedId);
    CreateControl(m_Buttons[1], "Show global annotation also when superimposition is toggled off", check, 14, 31, 254,
                  10, kGlobalAnnotationsId);
    CreateControl(m_Groups[1], "Calibration Pulse", BS_GROUPBOX | WS_GROUP, 7, 52, 130, 40, 527);
    CreateControl(m_Buttons[2], "Into ECG", radio | WS_GROUP | WS_TABSTOP, 14, 66, 56, 10, kPulseIntoId);
    CreateControl(m_Buttons[3], "Out ECG", radio, 74, 66, 56, 10, kPulseOutId);
    CreateControl(m_Groups[2], "Timeline", BS_GROUPBOX | WS_GROUP, 143, 52, 130, 40, 535);
    CreateControl(m_Buttons[4], "Show timeline", check | WS_GROUP, 150, 63, 116, 10, kTimelineId);
    CreateControl(m_Buttons[5], "Above ECG", radio | WS_GROUP | WS_TABSTOP, 150, 77, 56, 10, kAboveId);
    CreateControl(m_Buttons[6], "Below ECG", radio, 210, 77, 56, 10, kBelowId);
    CreateControl(m_Groups[3], "Display organization", BS_GROUPBOX | WS_GROUP, 7, 95, 266, 104, 534);
    CreateControl(m_Groups[4], "Visualization parameters", BS_GROUPBOX, 14, 106, 124, 86, 528);
    const char* labels[] = {"# of Leads", "# of seconds", "# of millivolts"};
    const UINT labelIds[] = {529, 530, 531};
    const UINT editIds[] = {kLeadsId, kSecondsId, kMilliVoltsId};
    for (int i = 0; i < 3; ++i) {
        CreateControl(m_Labels[i], labels[i], SS_LEFT, 20, 122 + 22 * i, 62, 8, labelIds[i]);
        CreateControl(m_Edits[i], "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 84, 120 + 22 * i, 48, 13, editIds[i]);
    }
    CreateControl(m_Labels[3], "Leads visualization order", SS_LEFT, 146, 108, 120, 8, 536);
    CreateControl(m_List, "",
                  LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 146,
                  119, 100, 74, kOrderListId);
    CreateControl(m_Spin, "", UDS_ARROWKEYS, 250, 119, 12, 30, kOrderSpinId);
}

void CDisplayOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kOrderListId, m_List);
    DDX_Radio(dx, kPulseIntoId, m_iPulse);
    DDX_Radio(dx, kAboveId, m_iPosition);
    DDX_Check(dx, kSuperimposedId, m_iSuperimposed);
    DDX_Check(dx, kGlobalAnnotationsId, m_iGlobalAnnotations);
    DDX_Check(dx, kTimelineId, m_iTimeline);
    DDX_Text(dx, kLeadsId, m_Leads);
    DDX_Text(dx, kSecondsId, m_Seconds);
    DDX_Text(dx, kMilliVoltsId, m_MilliVolts);
}

bool CDisplayOptionsDlg::OnInitDialog() {
    CMultiLingualPropertyPage::OnInitDialog();
    m_iPulse = m_Options.CalPulseInside ? 0 : 1;
    m_iTimeline = m_Options.DisplayTimeline != 0;
    m_iPosition = m_Options.DisplayTimeline == 2 ? 1 : 0;
    GetDlgItem(kAboveId)->EnableWindow(m_iTimeline);
    GetDlgItem(kBelowId)->EnableWindow(m_iTimeline);
    m_iSuperimposed = m_Options.Superimposed;
    m_iGlobalAnnotations = m_Options.GblAnnOnSupImpOFF;
    m_Leads = std::to_string(m_Options.LeadPerColumn);
    m_Seconds = SixDecimals(m_Options.SecondsPerLead);
    m_MilliVolts = SixDecimals(m_Options.MilliVoltsPerLead);
    m_List.InsertColumn(0, "Col 1", LVCFMT_LEFT, 50);
    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The up-down control's own default range runs from 100 down to 0, so its up arrow moves a lead up.
    m_Spin.SetRange32(100, 0);
    m_iSelected = -1;
    m_Order = m_Options.LeadsOrderSingleLine;
    UpdateList();
    UpdateData(FALSE);
    return TRUE;
}

void CDisplayOptionsDlg::UpdateList() {
    m_List.DeleteAllItems();
    for (std::size_t i = 0; i < m_Order.size(); ++i) {
        const int item = m_List.InsertItem(static_cast<int>(i), "");
        m_List.SetItemText(item, 0, m_Order[i].GetLabel());
    }
    if (m_iSelected >= 0) {
        m_List.SetItemState(m_iSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_List.EnsureVisible(m_iSelected, FALSE);
    }
}

void CDisplayOptionsDlg::OnClickTimeLine() {
    UpdateData(TRUE);
    GetDlgItem(kAboveId)->EnableWindow(m_iTimeline);
    GetDlgItem(kBelowId)->EnableWindow(m_iTimeline);
}

void CDisplayOptionsDlg::OnDeltaposSpinOrder() {
    UpdateData(TRUE);
    const int selected = m_List.GetSelectedItem();
    const int delta = m_Spin.LastDelta();
    if (selected < 0 || delta == 0)
        return;
    const int target = delta > 0 ? selected + 1 : selected - 1;
    if (target < 0 || target >= static_cast<int>(m_Order.size()))
        return;
    std::swap(m_Order[static_cast<std::size_t>(selected)], m_Order[static_cast<std::size_t>(target)]);
    m_iSelected = target;
    UpdateList();
    UpdateData(FALSE);
}

bool CDisplayOptionsDlg::OnApply() {
    UpdateData(TRUE);
    m_Options.CalPulseInside = m_iPulse == 0;
    m_Options.DisplayTimeline = m_iTimeline ? m_iPosition + 1 : 0;
    m_Options.Superimposed = m_iSuperimposed != 0;
    m_Options.GblAnnOnSupImpOFF = m_iGlobalAnnotations != 0;
    int leads = 0;
    double seconds = 0, milliVolts = 0;
    const bool leadsValid =
        OnlyOf(m_Leads, "0123456789") && m_Leads.size() <= 6 && (leads = std::stoi(m_Leads)) >= 1 && leads <= 15;
    unsigned message = 0;
    if (!leadsValid)
        message = 427;
    else if (!ReadDecimal(m_Seconds, seconds) || seconds < 0.001 || seconds > 3600)
        message = 428;
    else if (!ReadDecimal(m_MilliVolts, milliVolts) || milliVolts < 0.001 || milliVolts > 30)
        message = 429;
    if (message != 0) {
        Velt::Platform::MessageBox(LoadGraphicsString(message), "", MB_OK);
        return false;
    }
    m_Options.LeadPerColumn = leads;
    m_Options.SecondsPerLead = static_cast<float>(seconds);
    m_Options.MilliVoltsPerLead = static_cast<float>(milliVolts);
    m_Options.LeadsOrderSingleLine = m_Order;
    return CMultiLingualPropertyPage::OnApply();
}

} // namespace Velt::Graphics

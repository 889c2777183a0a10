/*
 * Lets the user pick the paper grid's intervals by preset or by list and writes them to the
 * caller's grid on apply. Opening copies the grid into member values and from there into the
 * controls; each handler first pulls the controls back into the members with UpdateData(TRUE), and
 * those that change members push them out with UpdateData(FALSE). The four intervals travel in the
 * order X thick, X thin, Y thick, Y thin through the presets, the lists, the texts and the
 * controls, so a change of order has to be made in all of them.
 */
#include "graphics/optionpages/GridOptionsDlg.h"

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/optionpages/OptionPageTexts.h"
#include "platform/os/UserPrompt.h"

#include <charconv>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// Each id must match one that BuildDialog gives a control, apart from 65534 for the caption. The X
// and Y labels have ids of their own, which is why the thick and thin texts appear twice.
const SPageText kTexts[] = {
    {65534, "Gridinställningar", "Rutenettalternativ", "Ruudukko", "Gitterindstillinger"},
    {207, "Draw Grid", "Draw Grid", "Draw Grid", "Draw Grid"},
    {216, "Scroll Grid", "Scroll Grid", "Scroll Grid", "Scroll Grid"},
    {527, "Färg", "Farge", "Väri", "Farve"},
    {528, "Gridinställningar", "Rutenettalternativ", "Ruudukkoasetukset", "Gitterindstillinger"},
    {529, "Y (volt, mikrovolts)", "Y (spenning i mikrovolt)", "Y (jännite mV)", "Y (spænding i mikrovolt)"},
    {530, "X (tid i millisekunder)", "X (tid i millisekunder)", "X (aika millisekunteina)", "X (tid i millisekunder)"},
    {531, "Fet markering", "Tykke merker", "Paksu viiva", "Fede mærkeringe"},
    {534, "Fet markering", "Tykke merker", "Paksu viiva", "Fede mærkeringe"},
    // Thin marks are "tynne" in Norwegian; "Tykke" would name the thick ones.
    {533, "Tunn markering", "Tynne merker", "Ohut viiva", "Tynde mærkeringer"},
    {535, "Tunn markering", "Tynne merker", "Ohut viiva", "Tynde mærkeringer"},
    {506, "Upplösning 25 mm/s och 10 mm/mV ", "Vis 25 mm/s og 10 mm/mV ", "Näytä 25 mm/s ja 10 mm/mV ",
     "Opløsning 25 mm/s og 10 mm/mV "},
    {507, "Upplösning 50 mm/s och 20 mm/mV ", "Vis 50 mm/s og 20 mm/mV ", "Näytä 50 mm/s ja 20 mm/mV ",
     "Opløsning 50 mm/s og 20 mm/mV "},
    {509, "Upplösning 50 mm/s och 10 mm/mV ", "Vis 50 mm/s og 10 mm/mV ", "Näytä 50 mm/s ja 10 mm/mV ",
     "Opløsning 50 mm/s og 10 mm/mV "},
    {510, "Anpassad med följande parametrar",
     "Tilpass med følgende parametre:", "Käyttäjän mukauttama:", "Tilpas med følgende parametre:"},
    {536, "Upplösningsinställningar", "Oppløsningsalternativer", "Resoluutioasetukset", "Opløsningindstillinger"},
    {518, "Betona alternativ grid tjocka linjer", "Ekstra tykke rutenettlinjer",
     "Korosta joka toista paksua ruudukkoviivaa", "Ekstra fede gitterlinier"},
};

// The intervals of the three presets: X thick, X thin, Y thick, Y thin.
const int kPresets[3][4] = {{200, 40, 500, 100}, {100, 20, 250, 50}, {100, 20, 500, 100}};

// One list per interval, in the order of a preset row. Each preset value is an item of its list,
// so a preset can be shown as a selection; a new preset needs its values added here too.
const std::vector<const char*> kItems[4] = {{"100", "200", "250", "500", "1000"},
                                            {"20", "40", "50", "100", "200"},
                                            {"200", "250", "500", "1000"},
                                            {"20", "40", "50", "100", "200"}};

// The whole text as a decimal integer.
bool ReadInteger(const std::string& text, int& value) {
    // Text left over after the digits fails the test on the end pointer, so "200 " and "200x" are
    // refused. Empty text, text without a number and a number too large for int leave the value as
    // it was, which OnApply relies on.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

CGridOptionsDlg::CGridOptionsDlg(CGridOptions& grid, CViewOptions& view, bool flag)
    : CMultiLingualPropertyPage("GRIDOPTIONSDIALOG", "Grid Options"), m_Grid(grid), m_View(view), m_bFlag(flag) {
    SetLanguage(GetGlobalLanguage());
    RegisterPageTexts(*this, kTexts);
    SetCaption();
    for (UINT id : {kPreset25Id, kPreset50x20Id, kPreset50x10Id, kCustomId})
        MapCommand(id, [this] { OnRadioStyle(); });
    // The pair is checked whenever the user chooses an item, by the mouse or by the keys.
    for (UINT code : {CBN_CLOSEUP, CBN_SELCHANGE}) {
        // Both notifications can arrive for one choice. The first call makes the pair fit, so the
        // second finds nothing to correct and shows no further message.
        MapNotify(kXThickId, code, [this] { OnPairChosen(kXThickId, kXThinId, true); });
        MapNotify(kXThinId, code, [this] { OnPairChosen(kXThickId, kXThinId, false); });
        MapNotify(kYThickId, code, [this] { OnPairChosen(kYThickId, kYThinId, true); });
        MapNotify(kYThinId, code, [this] { OnPairChosen(kYThickId, kYThinId, false); });
    }
}

void CGridOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Grid Options");
    CreateControl(m_Groups[0], "Grid Options", BS_GROUPBOX, 7, 5, 266, 194, 528);
    CreateControl(m_Groups[1], "Color", BS_GROUPBOX, 14, 16, 70, 36, 527);
    CreateControl(m_Colour, "", WS_TABSTOP, 22, 28, 54, 16, kColourId);
    CreateControl(m_Checks[0], "Draw Grid", BS_AUTOCHECKBOX | WS_TABSTOP, 92, 20, 80, 10, kDrawGridId);
    CreateControl(m_Checks[1], "Scroll Grid", BS_AUTOCHECKBOX | WS_TABSTOP, 180, 20, 80, 10, kScrollGridId);
    // Both checks stay hidden, yet the draw-grid one still takes part in the data exchange and so
    // carries the grid's setting through to OnApply.
    m_Checks[0].ShowWindow(SW_HIDE);
    m_Checks[1].ShowWindow(SW_HIDE);
    CreateControl(m_Groups[2], "Resolution settings: ", BS_GROUPBOX, 14, 55, 252, 124, 536);
    const char* radios[] = {"Mimic 25 mm/s 10 mm/mV", "Mimic 50 mm/s 20 mm/mV", "Mimic 50 mm/s 10 mm/mV",
                            "Custom, with the following parameters:"};
    const UINT radioIds[] = {kPreset25Id, kPreset50x20Id, kPreset50x10Id, kCustomId};
    // WS_GROUP on the first button, and again on the X box that follows, makes these four one
    // group. DDX_Radio counts within it, so the creation order gives the style number: 0 to 2 are
    // the rows of kPresets and 3 is custom.
    for (int i = 0; i < 4; ++i)
        CreateControl(m_Radios[i], radios[i], BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0u), 22,
                      67 + 12 * i, 200, 10, radioIds[i]);
    CreateControl(m_Groups[3], "X (time, milliseconds)", BS_GROUPBOX | WS_GROUP, 22, 117, 118, 56, 530);
    CreateControl(m_Groups[4], "Y (voltage, microvolts)", BS_GROUPBOX, 144, 117, 116, 56, 529);
    const char* labels[] = {"Thick Marks", "Thin Marks", "Thick Marks", "Thin Marks"};
    const UINT labelIds[] = {531, 533, 534, 535};
    const UINT comboIds[] = {kXThickId, kXThinId, kYThickId, kYThinId};
    for (int i = 0; i < 4; ++i) {
        // The first two lists form the X column, the last two the Y column, thick above thin: i =
        // 2 is Y thick, with its label at x = 150 and its list at x = 202, y = 131.
        const int x = i < 2 ? 28 : 150, y = 131 + 20 * (i % 2);
        CreateControl(m_Labels[i], labels[i], SS_LEFT, x, y + 2, 50, 8, labelIds[i]);
        CreateControl(m_Combos[i], "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x + 52, y, 50, 13, comboIds[i]);
        for (const char* item : kItems[i])
            m_Combos[i].AddString(item);
    }
    CreateControl(m_Checks[2], "Emphasize alternate grid thick lines", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 184, 252, 10,
                  kEmphasizedId);
}

// The colour button is only attached here; its colour is set in OnInitDialog and read in OnApply.
void CGridOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kColourId, m_Colour);
    DDX_Check(dx, kDrawGridId, m_iDrawGrid);
    DDX_Check(dx, kEmphasizedId, m_iEmphasized);
    DDX_Radio(dx, kPreset25Id, m_iStyle);
    DDX_CBString(dx, kXThickId, m_Texts[0]);
    DDX_CBString(dx, kXThinId, m_Texts[1]);
    DDX_CBString(dx, kYThickId, m_Texts[2]);
    DDX_CBString(dx, kYThinId, m_Texts[3]);
}

void CGridOptionsDlg::EnableCombos(bool enable) {
    for (auto& combo : m_Combos)
        combo.EnableWindow(enable);
}

bool CGridOptionsDlg::OnInitDialog() {
    CMultiLingualPropertyPage::OnInitDialog();
    UpdateData(TRUE);
    m_iDrawGrid = m_Grid.bDrawGrid;
    m_iEmphasized = m_Grid.bEmphasizedGrid;
    const int intervals[4] = {m_Grid.GridXThick, m_Grid.GridXThin, m_Grid.GridYThick, m_Grid.GridYThin};
    // A paper grid selects the preset whose four intervals all agree: 200, 40, 500, 100 gives
    // style 0. If none agrees the style stays -1, no button is checked and OnApply keeps the
    // stored grid style.
    if (m_Grid.GridStyle == CGridOptions::GS_PAPER) {
        m_iStyle = -1;
        for (int p = 0; p < 3; ++p)
            if (std::equal(std::begin(intervals), std::end(intervals), kPresets[p]))
                m_iStyle = p;
        EnableCombos(false);
    } else {
        // A custom grid stays custom even if its intervals equal those of a preset.
        m_iStyle = 3;
        EnableCombos(true);
    }
    for (int i = 0; i < 4; ++i)
        m_Texts[i] = std::to_string(intervals[i]);
    m_Colour.SetColor(m_Grid.rgbGridColor);
    UpdateData(FALSE);
    return TRUE;
}

// A preset fills the four lists and locks them; the second one gives 100, 20, 250, 50. Custom just
// unlocks them, so the user starts from the values already there.
void CGridOptionsDlg::OnRadioStyle() {
    UpdateData(TRUE);
    if (m_iStyle >= 0 && m_iStyle < 3) {
        for (int i = 0; i < 4; ++i)
            m_Texts[i] = std::to_string(kPresets[m_iStyle][i]);
        EnableCombos(false);
    } else if (m_iStyle == 3) {
        EnableCombos(true);
    }
    UpdateData(FALSE);
}

// The list the user has just changed keeps its value and the other one gives way. With Y thick 250
// chosen over thin 100, the items 20 and 40 leave a rest of 10, so thin becomes 50. With X thin
// 200 chosen under thick 500, the first thick item that fits is 200.
void CGridOptionsDlg::OnPairChosen(UINT thickId, UINT thinId, bool thickChosen) {
    UpdateData(TRUE);
    CComboBox& thickList = *dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(thickId)));
    CComboBox& thinList = *dynamic_cast<CComboBox*>(GetDlgItem(static_cast<int>(thinId)));
    int thick = 0, thin = 0;
    // The test for a positive thin value must stand before the remainder, which would otherwise
    // divide by zero. A list without a selection does not read as a number and ends the check here
    // too.
    if (!ReadInteger(thickList.GetWindowText(), thick) || !ReadInteger(thinList.GetWindowText(), thin) || thin <= 0 ||
        thick % thin == 0)
        return;
    CComboBox& other = thickChosen ? thinList : thickList;
    for (int item = 0; item < other.GetCount(); ++item) {
        int value = 0;
        if (!ReadInteger(other.GetLBText(item), value) || value <= 0)
            continue;
        if (thickChosen ? thick % value == 0 : value % thin == 0) {
            other.SetCurSel(item);
            break;
        }
    }
    // Brings the texts in line with the list just moved before the message opens.
    UpdateData(TRUE);
    Velt::Platform::MessageBox(LoadGraphicsString(431), "", MB_OK);
}

bool CGridOptionsDlg::ReadIntervals(int values[4]) const {
    bool all = true;
    // ReadInteger stands before "&& all" so that it runs for each text; the other way round, the
    // first failure would leave the later intervals unread.
    for (int i = 0; i < 4; ++i)
        all = ReadInteger(m_Texts[i], values[i]) && all;
    return all;
}

// The pairs are checked before the first write to the grid, so a refusal leaves the caller's
// options as they were. Thick 500 with thin 40 leaves a rest of 20 and is refused.
bool CGridOptionsDlg::OnApply() {
    UpdateData(TRUE);
    int values[4] = {m_Grid.GridXThick, m_Grid.GridXThin, m_Grid.GridYThick, m_Grid.GridYThin};
    ReadIntervals(values); // a list without a choice keeps the caller's interval
    // A pair chosen without its check (the lists changed in code) is refused rather than stored: the grid's lines
    // are drawn from thin multiples of the thick interval.
    if (values[1] <= 0 || values[3] <= 0 || values[0] % values[1] != 0 || values[2] % values[3] != 0) {
        Velt::Platform::MessageBox(LoadGraphicsString(431), "", MB_OK);
        return false;
    }
    m_Grid.bDrawGrid = m_iDrawGrid != 0;
    m_Grid.GridXThick = values[0];
    m_Grid.GridXThin = values[1];
    m_Grid.GridYThick = values[2];
    m_Grid.GridYThin = values[3];
    m_Grid.rgbGridColor = m_Colour.GetColor();
    m_Grid.bEmphasizedGrid = m_iEmphasized != 0;
    // Style -1 means no button is checked, as when a paper grid matches no preset; its style is
    // then kept.
    if (m_iStyle >= 0)
        m_Grid.GridStyle = m_iStyle < 3 ? CGridOptions::GS_PAPER : CGridOptions::GS_CUSTOM;
    return CMultiLingualPropertyPage::OnApply();
}

} // namespace Velt::Graphics

/*
 * Edits the options of a signal trace through a colour button, a style list and two arrow controls
 * with read-only number fields. OnInitDialog copies the options into the controls, Step handles
 * the arrow presses, and OnApply copies the controls back. In between the values live in the
 * controls alone, so the caller's options do not change before the page is applied.
 */
#include "graphics/optionpages/SignalOptionsDlg.h"

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/optionpages/OptionPageTexts.h"

#include <algorithm>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// The numbers 527 to 531 are the control ids BuildDialog gives to the labels and group boxes, so
// an id changed there has to change here too.
const SPageText kTexts[] = {
    {65534, "Signalinställningar", "Signalalternativer", "Signaali", "Signalvalg"},
    {527, "Skärmbredd", "Skjermbredde", "Näyttöleveys", "Skærmbredde"},
    {528, "Visningsformat", "Visningsmåte", "Näyttötapa", "Visningsformat"},
    {529, "Position på skärmen för kurva", "Prøvevisning", "Näytteen sijainti", "Måleposition på skærm"},
    {530, "Signalfärg", "Signalfarge", "Signaalin väri", "Signalfarve"},
    {531, "Signalvisning", "Signalvisning", "Signaalin näyttö", "Signalaflæsning"},
};

} // namespace

CSignalOptionsDlg::CSignalOptionsDlg(CSignalOptions& options, bool flag)
    : CMultiLingualPropertyPage("SIGNALOPTIONSDIALOG", "Signal options"), m_Options(options), m_bFlag(flag) {
    SetLanguage(GetGlobalLanguage());
    RegisterPageTexts(*this, kTexts);
    SetCaption();
    MapNotify(kWidthSpinId, UDN_DELTAPOS, [this] { Step(m_WidthSpin, kWidthId, 1); });
    // The samples position moves by ten from the first press of an arrow.
    MapNotify(kSamplesSpinId, UDN_DELTAPOS, [this] { Step(m_SamplesSpin, kSamplesId, 10); });
}

void CSignalOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Signal options");
    CreateControl(m_Groups[0], "Signal Display", BS_GROUPBOX, 7, 5, 266, 110, 531);
    CreateControl(m_Groups[1], "Signal Color", BS_GROUPBOX, 14, 17, 100, 40, 530);
    CreateControl(m_Colour, "", WS_TABSTOP, 24, 30, 54, 16, kColourId);
    CreateControl(m_Labels[0], "Display Style", SS_LEFT, 124, 20, 90, 8, 528);
    CreateControl(m_Style, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 124, 30, 90, 13, kStyleId);
    CreateControl(m_Labels[1], "Display Width", SS_LEFT, 24, 66, 90, 8, 527);
    // The field only displays: Step and OnInitDialog write its text, and OnApply reads the arrow
    // control instead.
    CreateControl(m_Width, "", ES_READONLY | ES_NUMBER | WS_BORDER, 24, 76, 36, 13, kWidthId);
    CreateControl(m_WidthSpin, "", UDS_ARROWKEYS, 60, 76, 10, 13, kWidthSpinId);
    CreateControl(m_Labels[2], "Display Samples position", SS_LEFT, 124, 66, 140, 8, 529);
    CreateControl(m_Samples, "", ES_READONLY | ES_NUMBER | WS_BORDER, 124, 76, 36, 13, kSamplesId);
    CreateControl(m_SamplesSpin, "", UDS_ARROWKEYS, 160, 76, 10, 13, kSamplesSpinId);
}

// Ties the controls to their ids but moves no values, so the UpdateData calls in this page
// transfer no options; OnInitDialog and OnApply do that by hand.
void CSignalOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kColourId, m_Colour);
    DDX_Control(dx, kStyleId, m_Style);
    DDX_Control(dx, kWidthSpinId, m_WidthSpin);
    DDX_Control(dx, kSamplesSpinId, m_SamplesSpin);
}

void CSignalOptionsDlg::Step(CSpinButtonCtrl& spin, UINT editId, int step) {
    // The page moves the control itself, so that its step and its edit follow.
    spin.SetVeto(true);
    spin.SetPos32(spin.GetPos32() + spin.LastDelta() * step);
    // The position is read back from the control, so the field shows what the control accepted at
    // the end of its range. With step 10, position 20 and a delta of 1 the field shows 30.
    SetDlgItemText(static_cast<int>(editId), std::to_string(spin.GetPos32()));
}

bool CSignalOptionsDlg::OnInitDialog() {
    CMultiLingualPropertyPage::OnInitDialog();
    UpdateData(TRUE);
    // Ranges go before positions, since an up-down control fits a position to the range it has at
    // that moment.
    m_WidthSpin.SetRange32(1, 16);
    m_SamplesSpin.SetRange32(0, 1000);
    m_WidthSpin.SetPos32(static_cast<short>(m_Options.PenWidth));
    m_SamplesSpin.SetPos32(static_cast<short>(m_Options.WriteNumAfterNSample));
    SetDlgItemText(kWidthId, std::to_string(m_WidthSpin.GetPos32()));
    SetDlgItemText(kSamplesId, std::to_string(m_SamplesSpin.GetPos32()));
    m_Colour.SetColor(m_Options.rgbColor);
    m_Style.ResetContent();
    // The order matters: the index in this list is stored as SignalStyle, so the first text stands
    // for 0 and the second for 1.
    m_Style.AddString(LoadGraphicsString(444));
    m_Style.AddString(LoadGraphicsString(445));
    m_Style.SetCurSel(m_Options.SignalStyle);
    UpdateData(FALSE);
    return TRUE;
}

bool CSignalOptionsDlg::OnApply() {
    UpdateData(TRUE);
    m_Options.PenWidth = m_WidthSpin.GetPos32();
    m_Options.WriteNumAfterNSample = m_SamplesSpin.GetPos32();
    m_Options.rgbColor = m_Colour.GetColor();
    // Without a selection GetCurSel gives a negative number, and the style the options had is
    // kept. This happens when SignalStyle was neither 0 nor 1 on opening.
    if (m_Style.GetCurSel() >= 0)
        m_Options.SignalStyle = m_Style.GetCurSel();
    return CMultiLingualPropertyPage::OnApply();
}

} // namespace Velt::Graphics

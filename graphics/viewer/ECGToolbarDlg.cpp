/*
 * Runs a toolbar that edits the active ECG view options: lead layout, time and voltage scale,
 * shift, calipers and a row of buttons the host can extend. A choice in a combo is written into
 * the options, the combos are refilled through InvalidateComboBoxes, and the change is then
 * announced; a change made elsewhere enters at OnOptionsChanged and takes the same refill. The
 * m_Last values hold what the combos were last filled for, so unchanged combos can be left alone.
 * The m_Previous values hold the scale and layout last used in the standard and in the multiline
 * mode; SetConfigPath loads them and OnDestroy saves them. Placement is done by ReposButtons and
 * ReposSlider, which work from the real positions of the controls, so the order in which controls
 * are moved or hidden matters.
 */
#include "graphics/viewer/ECGToolbarDlg.h"

#include "aecg/AnnotatedECG.h"
#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/ecgreport/ReportOptions.h"
#include "graphics/ecgreport/ReportPrinting.h"
#include "graphics/viewer/ECGDrawing.h"
#include "graphics/viewer/ViewerIcons.h"
#include "model/Rounding.h"
#include "platform/gdi/Colour.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PrintDialog.h"
#include "vcore/Serializer.h"

#include <boost/serialization/version.hpp>

#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cstdio>
#include <iostream>

using namespace Velt::Platform;
namespace Text = Velt::Graphics::GraphicsText;

namespace Velt::Graphics {

namespace {

// The six remembered values as the state file holds them, in this order.
struct SToolbarState {
    // The members are references, so reading a file writes straight into the variables the struct
    // was built from. Values read before a failure therefore stay changed.
    int& leads12x1;
    int& leadsMultiline;
    float& seconds12x1;
    float& secondsMultiline;
    float& milliVolts12x1;
    float& milliVoltsMultiline;

    // One function serves reading and writing, so the order of the lines is the file format. A
    // class version above 0 is refused before any value is touched; LoadState catches the
    // exception and keeps what it had.
    template <class Archive> void serialize(Archive& archive, const unsigned version) {
        if (version > 0)
            throw std::runtime_error("the toolbar state file was written by a newer version");
        archive& boost::serialization::make_nvp("m_PreviousLeads12x1", leads12x1);
        archive& leadsMultiline;
        archive& boost::serialization::make_nvp("m_PreviousSecond12x1", seconds12x1);
        archive& boost::serialization::make_nvp("m_PreviousSecondsMultiline", secondsMultiline);
        archive& boost::serialization::make_nvp("m_PreviousMVolts12x1", milliVolts12x1);
        archive& boost::serialization::make_nvp("m_PreviousMVoltsMultiline", milliVoltsMultiline);
    }
};

// %g drops trailing zeros and keeps six significant digits, so 10.0f becomes "10" and 1.2f becomes
// "1.2" rather than 1.2000000477.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The item data is unsigned, but layouts are stored as negative numbers. Going through the signed
// type of the same width brings a stored -1 back as -1. Callers check for CB_ERR before they ask.
int ItemValue(const CComboBox& combo, int index) {
    return static_cast<int>(static_cast<std::intptr_t>(combo.GetItemData(index)));
}

// Scales are kept as whole thousandths because item data holds an integer: 2.5 is stored as 2500
// and read back by dividing by 1000. Finer digits are lost, so 1.2234 comes back as 1.223.
std::uintptr_t Thousandths(float value) {
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(Velt::RoundToInt(double(value) * 1000.0)));
}

// isHidden tells whether the control itself was hidden, not whether it can be seen now. A control
// that was shown counts as shown while the whole toolbar is hidden, so the layout does not change
// with the parent's visibility.
bool Shown(const CWnd& control) {
    return control.Widget() && !control.Widget()->isHidden();
}

// A child's rectangle in its parent's client coordinates.
CRect ChildRect(const CWnd& control) {
    // A control without a widget gives an empty rectangle, so layout code can ask before the
    // window exists.
    if (!control.Widget())
        return {};
    const QRect r = control.Widget()->geometry();
    // QRect::right() is left + width - 1, while CRect wants the edge just past the last pixel. For
    // left 10 and width 5 QRect says 14 and this gives 15, so Width() is again 5.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Moves the control and keeps its size.
void MoveTo(CWnd& control, int x, int y) {
    const CRect r = ChildRect(control);
    control.MoveWindow(x, y, r.Width(), r.Height());
}

// Widens the combo to show its widest item (a scale a grid preset gave, "1.223 mvolt"), never narrower than its
// own width; true when its width changed.
bool FitComboToItems(CComboBox& combo, int& ownWidth) {
    auto* box = qobject_cast<QComboBox*>(combo.Widget());
    if (!box)
        return false;
    const CRect r = ChildRect(combo);
    // The first width seen is kept as the lower limit. Taking the current width each time would
    // make a combo that was widened once its own minimum, and it could not shrink again.
    if (ownWidth <= 0)
        ownWidth = r.Width();
    int text = 0;
    for (int i = 0; i < box->count(); ++i)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The text width alone is not enough: the style adds its frame and the arrow, so it is asked
    // for the whole width.
    QStyleOptionComboBox option;
    option.initFrom(box);
    const int needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, 0), box).width();
    // Four pixels are spare. With an own width of 90, a needed 100 gives 104; once the long item
    // is gone and 80 is needed, the combo returns to 90.
    const int width = std::max(ownWidth, needed + 4);
    // An unchanged width returns false, which spares the caller a new layout of the whole row.
    if (width == r.Width())
        return false;
    combo.MoveWindow(r.left, r.top, width, r.Height());
    return true;
}

// A null icon clears the picture instead of being dereferenced. The icon size is fixed, so it
// stays the same when ReposButtons makes the buttons narrower.
void SetButtonIcon(CButton& button, const HICON& icon) {
    if (auto* widget = qobject_cast<QAbstractButton*>(button.Widget())) {
        widget->setIcon(icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon());
        widget->setIconSize(QSize(27, 24));
    }
}

} // namespace

// The options are held by reference and must outlive the toolbar. The last rhythm and speed modes
// start from the options as they are, so the first refill does not take them for a change.
CECGToolbarDlg::CECGToolbarDlg(CECGViewOptions& options)
    : m_Options(options), m_LastRhythmActive(options.bRhythmActive),
      m_LastSpeedMode(options.ActiveViewOptions()->bSpeedMode) {
    SetDialogFont("MS Shell Dlg", 8);
}

// The window is destroyed here, while the members still exist and a virtual call still reaches
// this class. From the base destructor OnDestroy of this class could no longer run, and the state
// would not be saved.
CECGToolbarDlg::~CECGToolbarDlg() {
    // The state file is written when the window goes, also when nobody destroyed it before.
    if (IsWindow())
        DestroyWindow();
    // The registration ends here, so the options never call a toolbar that is gone.
    m_Listener.Disconnect();
}

// ---- creation ----

bool CECGToolbarDlg::OnCreate(CWnd* parent) {
    // The window starts with no size; SetPos gives it one and lays the row out again.
    if (!Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, 0))
        return false;
    m_Listener = m_Options.ConnectForChanges([this](CHANGE_TYPE change) { OnOptionsChanged(change); });
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    if (!m_pToolTip->Create(this))
        return false;

    // The controls of the bar, in dialog units of its font; combos show one line.
    CreateControl(m_ComboLeads, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 29, 6, 75, 12, IDC_COMBO_LEADS);
    CreateControl(m_ComboSeconds, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 107, 6, 60, 12, IDC_COMBO_SECONDS);
    CreateControl(m_ComboMVolts, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 170, 6, 60, 12, IDC_COMBO_MVOLTS);
    // Each spin lies on the right end of its combo: 156 + 11 and 107 + 60 both end at 167, and 219
    // + 11 and 170 + 60 both at 230. ReposButtons relies on this overlap to find how much to
    // narrow the combo.
    CreateControl(m_SpinSeconds, "", UDS_ARROWKEYS, 156, 6, 11, 13, IDC_SPIN_SECONDS);
    CreateControl(m_SpinMVolts, "", UDS_ARROWKEYS, 219, 6, 11, 13, IDC_SPIN_MVOLTS);
    // The spins belong to speed mode and stay hidden until ReposButtons shows them there.
    m_SpinSeconds.ShowWindow(SW_HIDE);
    m_SpinMVolts.ShowWindow(SW_HIDE);
    CreateControl(m_SliderShift, "", TBS_BOTH | TBS_NOTICKS, 359, 6, 112, 12, IDC_SLIDER_SHIFT);
    CreateControl(m_HeaderInfo, "", ES_AUTOHSCROLL | ES_READONLY, 486, 3, 231, 20, IDC_HEADER_INFO);
    m_HeaderInfo.EnableWindow(FALSE);

    // The argument true says that the choice is to be read from the combo. The button that toggles
    // single and multiline passes false, since it has set the style itself.
    MapNotify(IDC_COMBO_LEADS, CBN_SELCHANGE, [this] { OnCbnSelchangeComboLeads(true); });
    MapNotify(IDC_COMBO_SECONDS, CBN_SELCHANGE, [this] { OnCbnSelchangeComboSeconds(); });
    MapNotify(IDC_COMBO_MVOLTS, CBN_SELCHANGE, [this] { OnCbnSelchangeComboMvolts(); });
    MapNotify(IDC_SPIN_SECONDS, UDN_DELTAPOS, [this] { OnDeltaposSpin(m_SpinSeconds, m_ComboSeconds, true); });
    MapNotify(IDC_SPIN_MVOLTS, UDN_DELTAPOS, [this] { OnDeltaposSpin(m_SpinMVolts, m_ComboMVolts, false); });
    MapUpdateCommandUI(IDC_COMBO_SECONDS, [this](CCmdUI* ui) { OnUpdateCbnSeconds(ui); });
    MapUpdateCommandUI(IDC_COMBO_MVOLTS, [this](CCmdUI* ui) { OnUpdateCbnMvolts(ui); });
    MapUpdateCommandUI(IDC_SLIDER_SHIFT, [this](CCmdUI* ui) { OnUpdateSlider(ui); });
    // One range handles every button, including those the host adds later; OnButtonCommand finds
    // the record by id. An id outside the range would get neither clicks nor updates.
    MapCommandRange(kFirstRoutedId, kLastRoutedId, [this](UINT id) { OnButtonCommand(id); });
    // Created without WS_VISIBLE: ReposButtons shows it when the row does not fit. It is not in
    // m_Buttons, so it has its own command handler and is not counted as part of the row.
    m_MoreButton.Create("\u00BB", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this, ID_MORE_BUTTONS);
    m_pToolTip->AddTool(&m_MoreButton, "More buttons");
    MapCommand(ID_MORE_BUTTONS, [this] { OnMoreButtons(); });
    MapUpdateCommandUIRange(kFirstRoutedId, kLastRoutedId, [this](CCmdUI* ui) { OnButtonCommandUpdate(ui); });

    // Adds one of the toolbar's own buttons at the end of the row, under a fixed id. The order of
    // the calls below is the order on screen.
    auto builtIn = [this](int icon, unsigned tip, void (CECGToolbarDlg::*click)(),
                          boost::function<void(CCmdUI*)> update, unsigned id) {
        AddButton(
            LoadViewerIcon(icon), LoadGraphicsString(tip), [this, click] { (this->*click)(); }, std::move(update), id,
            -1);
    };
    const CViewOptions& view = View();
    // The toggle needs both modes to switch between. Without it the combos move left into its
    // place, before the other buttons are lined up behind them.
    if (view.bOfferLeadCounts && view.bOfferMultilines)
        builtIn(
            kIconSingleMultiLine, Text::kToggleSingleMultiLine, &CECGToolbarDlg::OnClickSingleMultiLnButton,
            [this](CCmdUI* ui) { ui->SetCheck(CViewOptions::IsStyleMultiline(View().ViewStyle) ? 1 : 0); },
            ID_SINGLE_MULTI_LINE);
    else
        MoveComboToLeftMost();
    builtIn(
        kIconRepresentativeBeat, Text::kToggleRepresentativeBeat, &CECGToolbarDlg::OnClickViewMedianButton,
        [this](CCmdUI* ui) {
            // Without a median ECG there is no beat to switch to, so the button is greyed. It is
            // pressed while the rhythm is not the active view.
            ui->Enable(m_pMedianECG != nullptr);
            ui->SetCheck(m_Options.bRhythmActive ? 0 : 1);
        },
        ID_VIEW_MEDIAN);
    builtIn(
        kIconSuperimposition, Text::kToggleSuperimposition, &CECGToolbarDlg::OnClickViewOverlapButton,
        [this](CCmdUI* ui) {
            // The fixed layouts such as 3x4 do not offer superimposition, so the button is enabled
            // in the standard and multiline styles.
            ui->SetCheck(View().Superimposed ? 1 : 0);
            ui->Enable(CViewOptions::IsStyleStandard(View().ViewStyle) ||
                       CViewOptions::IsStyleMultiline(View().ViewStyle));
        },
        ID_VIEW_OVERLAP);
    builtIn(
        kIconAnnotations, Text::kToggleAnnotations, &CECGToolbarDlg::OnClickViewAnnotationsButton,
        [this](CCmdUI* ui) { ui->SetCheck(View().DisplayAnnotations ? 1 : 0); }, ID_ANNOTATIONS);
    builtIn(
        kIconTimeCaliper, Text::kTimeCaliper, &CECGToolbarDlg::OnClickButtonCaliperSeconds,
        [this](CCmdUI* ui) { ui->SetCheck((m_Options.CaliperFlags & 1) ? 1 : 0); }, ID_CALIPER_SECONDS);
    builtIn(
        kIconVoltageCaliper, Text::kVoltageCaliper, &CECGToolbarDlg::OnClickButtonCaliperMvolts,
        [this](CCmdUI* ui) { ui->SetCheck((m_Options.CaliperFlags & 2) ? 1 : 0); }, ID_CALIPER_MVOLTS);
    // Nothing to print before an ECG is shown.
    builtIn(
        kIconPrint, Text::kECGReport, &CECGToolbarDlg::OnPrintButton,
        [this](CCmdUI* ui) {
            // The buttons are automatic check boxes, which stay pressed after a click. An action
            // that has no on and off state therefore clears its check at each update.
            ui->SetCheck(0);
            ui->Enable(m_pECG != nullptr);
        },
        ID_PRINT);
    // The click only raises m_SettingsSignal; what opens is up to whoever is connected. The check
    // is cleared for the same reason as with printing.
    AddButton(
        LoadViewerIcon(kIconSettings), LoadGraphicsString(Text::kDisplayOptions), [this] { m_SettingsSignal(); },
        [](CCmdUI* ui) { ui->SetCheck(0); }, ID_SETTINGS, -1);

    m_SliderShift.DrawRectFocus(true);
    m_SliderShift.DrawPattern(false);
    m_SliderShift.SetPrimaryColor(RGB(160, 190, 230));
    m_SliderShift.SetHiliteColor(RGB(250, 200, 50));
    const bool horizontal = m_Options.bShowSecondECG;
    // With a second ECG the slider moves it sideways by -250 to 250, held as positions 0 to 500,
    // so a shift of -30 stands at 220. Otherwise it holds the vertical shift from 0 to 50
    // directly. ApplyShift does the reverse.
    m_SliderShift.SetRange(0, horizontal ? 500 : 50, FALSE);
    m_SliderShift.SetPos(horizontal ? View().HorizontalShift + 250 : View().VerticalShift);
    m_SliderShift.ClearTics(FALSE);
    m_SliderShift.SetText(LoadGraphicsString(horizontal ? Text::kHorizontalShift : Text::kVerticalShift));
    m_SliderShift.Invalidate();
    m_pToolTip->AddTool(&m_SliderShift,
                        LoadGraphicsString(horizontal ? Text::kModifyHorizontalShift : Text::kModifyVerticalShift));
    m_pToolTip->AddTool(&m_ComboLeads, LoadGraphicsString(Text::kModifyLeads));
    m_pToolTip->AddTool(&m_ComboSeconds, LoadGraphicsString(Text::kModifySeconds));
    m_pToolTip->AddTool(&m_ComboMVolts, LoadGraphicsString(Text::kModifyMilliVolts));
    m_pToolTip->Activate(TRUE);

    // The combos are empty until this first refill, which also sets the state of the buttons and
    // the slider. It comes last because it needs all controls to exist.
    InvalidateComboBoxes(CT_OPTIONS);
    return true;
}

// An empty path turns off both loading and saving. Loading does not change the view: the values
// are used at the next switch between the single and multiline modes.
void CECGToolbarDlg::SetConfigPath(std::string path) {
    m_ConfigPath = std::move(path);
    if (!m_ConfigPath.empty())
        LoadState();
}

void CECGToolbarDlg::LoadState() {
    // The style is an enum and cannot bind to int&, so it goes through a local and reaches the
    // member only after the check below. The other five values are read directly into their
    // members.
    int leadsMultiline = m_PreviousLeadsMultiline;
    SToolbarState state{m_PreviousLeads12x1,        leadsMultiline,       m_PreviousSecond12x1,
                        m_PreviousSecondsMultiline, m_PreviousMVolts12x1, m_PreviousMVoltsMultiline};
    try {
        Velt::Core::CDeserializer<1> reader(m_ConfigPath);
        reader.Deserialize(state, "CECGToolbarDlg");
    } catch (...) {
        // A missing or damaged file leaves the values it could not give.
    }
    // Values from outside are kept to what the toolbar itself would choose.
    m_PreviousLeads12x1 = std::clamp(m_PreviousLeads12x1, 1, 15);
    // A number that is not a multiline style is dropped and the style held before stays, since the
    // toggle would otherwise switch to a layout of another kind.
    if (CViewOptions::IsStyleMultiline(static_cast<VIEW_STYLE>(leadsMultiline)))
        m_PreviousLeadsMultiline = static_cast<VIEW_STYLE>(leadsMultiline);
    // -1 means that no scale is remembered, and the first switch then takes one from the lists.
    // The test is written as a negation so that NaN, which is not above 0, is also replaced.
    for (float* value :
         {&m_PreviousSecond12x1, &m_PreviousSecondsMultiline, &m_PreviousMVolts12x1, &m_PreviousMVoltsMultiline})
        if (!(*value > 0))
            *value = -1.0f;
}

// Writes the same six values in the same order as LoadState reads them. A standard exception is
// reported on the error stream and not passed on, because this runs while the window is being
// destroyed, possibly from the destructor.
void CECGToolbarDlg::SaveState() {
    int leadsMultiline = m_PreviousLeadsMultiline;
    SToolbarState state{m_PreviousLeads12x1,        leadsMultiline,       m_PreviousSecond12x1,
                        m_PreviousSecondsMultiline, m_PreviousMVolts12x1, m_PreviousMVoltsMultiline};
    try {
        Velt::Core::CSerializer<1> writer(m_ConfigPath);
        writer.Serialize(static_cast<const SToolbarState&>(state), "CECGToolbarDlg");
        writer.Close();
    } catch (const std::exception& e) {
        std::cerr << "ECG toolbar: the state file " << m_ConfigPath << " was not written: " << e.what() << '\n';
    }
}

void CECGToolbarDlg::OnDestroy() {
    m_HeaderFont.DeleteObject();
    if (!m_ConfigPath.empty())
        SaveState();
}

// The row is fitted to the width of the toolbar, so each new size needs a new layout after the
// move.
void CECGToolbarDlg::SetPos(CRect rect) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    ReposButtons();
}

// Stores the ECGs for later: OnPrintButton dereferences m_pECG, so the ECG must live until another
// call replaces it. Null is allowed and greys the print button or, for the median, the beat
// button. The update at the end makes that visible at once.
void CECGToolbarDlg::ShowWin(bool show, Velt::CECG* ecg, Velt::CMedianECG* median) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_pECG = ecg;
    m_pMedianECG = median;
    UpdateDlgControls(this, FALSE);
}

void CECGToolbarDlg::ShowHeaderInfo(bool show) {
    m_HeaderInfo.ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
}

// Starts from the system font and replaces the height, weight and face. Width 0 lets the font
// mapper choose a width that fits the height. The old font object is released before m_HeaderFont
// is used again, so repeated calls do not pile up fonts.
void CECGToolbarDlg::SetHeaderInfo(std::string text, COLORREF colour, int fontHeight) {
    LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
    lf.lfHeight = fontHeight;
    lf.lfWidth = 0;
    lf.lfWeight = 400;
    SetFaceName(lf, "Arial");
    m_HeaderFont.DeleteObject();
    m_HeaderFont.CreateFontIndirect(&lf);
    m_HeaderInfo.SetFont(&m_HeaderFont, TRUE);
    m_HeaderInfo.SetColor(GetSysColor(COLOR_MENU), GetSysColor(COLOR_MENU), colour);
    m_HeaderInfo.SetWindowText(text);
}

// When hiding, ReposButtons hides the combo and closes the gap. When showing, the refill does the
// work: it sees that the combo is hidden while the flag is set, and so fills and shows it even if
// no option changed.
void CECGToolbarDlg::ShowLeadsCombo(bool show) {
    m_bShowLeadsCombo = show;
    ReposButtons();
    InvalidateComboBoxes(CT_OPTIONS);
    CWnd::Invalidate(TRUE);
}

// Works as ShowLeadsCombo does; RefillSeconds compares the flag with the combo's real state to
// notice the change.
void CECGToolbarDlg::ShowSecondsCombo(bool show) {
    m_bShowSecondsCombo = show;
    ReposButtons();
    InvalidateComboBoxes(CT_OPTIONS);
    CWnd::Invalidate(TRUE);
}

void CECGToolbarDlg::ShowMVoltsCombo(bool show) {
    m_bShowMVoltsCombo = show;
    ReposButtons();
    InvalidateComboBoxes(CT_OPTIONS);
    CWnd::Invalidate(TRUE);
}

// ---- buttons ----

CECGToolbarButton* CECGToolbarDlg::FindButton(unsigned id) const {
    for (const auto& button : m_Buttons)
        if (button->m_ID == id)
            return button.get();
    return nullptr;
}

std::string CECGToolbarDlg::ToolTipOf(CWnd* control) const {
    return m_pToolTip ? m_pToolTip->GetText(control) : "";
}

// Gives a host button an id one above the highest in use, and at least kFirstHostButtonId.
// Deleting the button with the highest id frees that id for the next one added, so a host must
// forget the id of a button it deleted.
unsigned CECGToolbarDlg::AddButton(HICON icon, std::string toolTip, int position, boost::function<void()> onClick,
                                   boost::function<void(CCmdUI*)> onUpdate) {
    unsigned id = kFirstHostButtonId;
    for (const auto& button : m_Buttons)
        id = std::max(id, button->m_ID + 1);
    return AddButton(std::move(icon), std::move(toolTip), std::move(onClick), std::move(onUpdate), id, position);
}

unsigned CECGToolbarDlg::AddButton(HICON icon, std::string toolTip, boost::function<void()> onClick,
                                   boost::function<void(CCmdUI*)> onUpdate, unsigned id, int position) {
    // Any position outside the row means the end, as -1 does. With 8 buttons 0 to 8 are valid, and
    // 8 is the end as well. The position counts all of m_Buttons, the single and multiline toggle
    // included.
    if (position != -1 && (position < 0 || position > static_cast<int>(m_Buttons.size())))
        position = -1;
    // The record is held by pointer so that its button keeps its address when the vector grows or
    // shifts; the tooltip was given that address.
    auto record = std::make_unique<CECGToolbarButton>();
    record->m_ID = id;
    record->m_hIcon = std::move(icon);
    record->m_ToolTip = std::move(toolTip);
    record->m_OnClick = std::move(onClick);
    record->m_OnUpdate = std::move(onUpdate);
    record->m_Button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHLIKE | BS_ICON | BS_AUTOCHECKBOX, CRect(0, 0, 0, 0),
                            this, id);
    SetButtonIcon(record->m_Button, record->m_hIcon);
    if (m_pToolTip)
        m_pToolTip->AddTool(&record->m_Button, record->m_ToolTip);
    if (position == -1)
        m_Buttons.push_back(std::move(record));
    else
        m_Buttons.insert(m_Buttons.begin() + position, std::move(record));
    ReposButtons();
    return id;
}

// Erasing the record destroys its button window too, and the row closes up. An unknown id changes
// nothing and gives false.
bool CECGToolbarDlg::DeleteButton(unsigned id) {
    const auto it = std::find_if(m_Buttons.begin(), m_Buttons.end(), [id](const auto& b) { return b->m_ID == id; });
    if (it == m_Buttons.end())
        return false;
    m_Buttons.erase(it);
    ReposButtons();
    return true;
}

// Here a null icon is refused and nothing changes, while AddButton accepts a button without a
// picture. The new text goes to the record as well as to the tooltip, since the menu of
// OnMoreButtons reads the record.
bool CECGToolbarDlg::UpdateButton(unsigned id, HICON icon, std::string toolTip) {
    CECGToolbarButton* button = icon ? FindButton(id) : nullptr;
    if (!button)
        return false;
    button->m_hIcon = std::move(icon);
    button->m_ToolTip = std::move(toolTip);
    SetButtonIcon(button->m_Button, button->m_hIcon);
    if (m_pToolTip)
        m_pToolTip->UpdateTipText(button->m_ToolTip, &button->m_Button);
    return true;
}

void CECGToolbarDlg::UpdateDlgControls(CWnd*, int disableIfNoHandler) {
    // The toolbar's own map holds the handlers of its controls and, through the routed range, of every button.
    UpdateDialogControls(this, disableIfNoHandler);
}

// The remembered first leads belong to the ECG shown before; for a new one both modes begin at
// lead 0.
void CECGToolbarDlg::OnChangeECG() {
    m_FirstLead12x1 = m_FirstLeadMultiline = 0;
}

void CECGToolbarDlg::OnButtonCommand(unsigned id) {
    // A handler may delete its own button: call a copy.
    if (CECGToolbarButton* button = FindButton(id); button && button->m_OnClick) {
        const boost::function<void()> click = button->m_OnClick;
        click();
    }
}

void CECGToolbarDlg::OnButtonCommandUpdate(CCmdUI* cmdUI) {
    if (CECGToolbarButton* button = FindButton(cmdUI->m_nID); button && button->m_OnUpdate)
        button->m_OnUpdate(cmdUI);
}

void CECGToolbarDlg::OnMoreButtons() {
    CMenu menu;
    menu.CreatePopupMenu();
    // k numbers the buttons as ReposButtons does: the toggle is tested first, so it does not
    // advance the count. With 5 of 8 buttons shown, 0 to 4 are skipped and the last three go into
    // the menu.
    std::size_t k = 0;
    for (const auto& button : m_Buttons) {
        if (button->m_ID == ID_SINGLE_MULTI_LINE || k++ < m_iButtonsShown)
            continue;
        // The entry shows what the button would: its update handler says whether it is enabled and checked.
        CCmdUI state(button->m_ID);
        if (button->m_OnUpdate)
            button->m_OnUpdate(&state);
        menu.AppendMenu(MF_STRING | (state.IsEnabled() ? 0u : MF_GRAYED) | (state.GetCheck() ? MF_CHECKED : 0u),
                        button->m_ID, button->m_ToolTip);
    }
    CRect place;
    m_MoreButton.GetWindowRect(&place);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command, and 0 when
    // it is dismissed. The handler runs after the loop over m_Buttons has ended, so it may add or
    // delete buttons.
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN, place.right, place.bottom, this));
    if (chosen != 0)
        OnButtonCommand(chosen);
}

// ---- texts ----

std::string CECGToolbarDlg::GetStringLeads(int value) const {
    // Positive values are lead counts, negative ones are VIEW_STYLE layouts; both share one combo.
    // A value that is neither gives an empty text.
    if (value > 0)
        return std::to_string(value) + " " + LoadGraphicsString(value < 2 ? Text::kLead : Text::kLeads);
    const bool rhythm = m_Options.bRhythmActive;
    switch (value) {
    case VS_3X4:
        return "3x4";
    case VS_3X4_LONG:
        // The same layout shows something different in each view: a long lead with the rhythm, an
        // overlap with the beat. The text must therefore follow bRhythmActive, and the combo is
        // refilled when that changes.
        return rhythm ? "3x4 + " + LoadGraphicsString(Text::kLongLead) : "3x4 and overlap";
    case VS_6X2:
        return "6x2";
    case VS_6X2_LONG:
        return rhythm ? "6x2 + " + LoadGraphicsString(Text::kLongLead) : "6x2 and overlap";
    case VS_MULTILINE_1:
        return "Multilines (1 lead)";
    case VS_MULTILINE_2:
        return "Multilines (2 leads)";
    case VS_MULTILINE_3:
        return "Multilines (3 leads)";
    case VS_3X4_2LONG:
        return "3x4 + 2 " + LoadGraphicsString(Text::kLongLeads);
    case VS_6X2_2LONG:
        return "6x2 + 2 " + LoadGraphicsString(Text::kLongLeads);
    case VS_3X4_3LONG:
        return "3x4 + 3 " + LoadGraphicsString(Text::kLongLeads);
    case VS_6X2_3LONG:
        return "6x2 + 3 " + LoadGraphicsString(Text::kLongLeads);
    default:
        return {};
    }
}

std::string CECGToolbarDlg::GetStringSeconds(float value) {
    // No scale gives no text. In speed mode the value is a paper speed in mm/s; otherwise it is a
    // duration, with the singular below 2, so 1.2 takes the word for one second.
    if (value <= 0)
        return {};
    if (View().bSpeedMode)
        return Number(value) + " mm/s";
    return Number(value) + " " + LoadGraphicsString(value < 2 ? Text::kSecond : Text::kSeconds);
}

std::string CECGToolbarDlg::GetStringMVolts(float value) {
    if (View().bSpeedMode)
        return value <= 0 ? std::string() : Number(value) + " mm/mV";
    return Number(value) + " " + LoadGraphicsString(value < 2 ? Text::kMilliVolt : Text::kMilliVolts);
}

// ---- combos ----

void CECGToolbarDlg::OnOptionsChanged(CHANGE_TYPE change) {
    // The refill leaves its finding in m_bAdjusted. The handlers of the toolbar's own choices do
    // not look at it, because they announce the change themselves after refilling.
    InvalidateComboBoxes(change);
    // Somebody else chose a layout: the lead count and seconds the refill gave it are announced, so that the
    // windows told before the toolbar do not keep showing the old ones.
    if (m_bAdjusted)
        Announce(CT_OPTIONS);
}

// The kind of change is ignored: what needs refilling is found by comparing the options with the
// m_Last values. Besides filling the combos it can change the options, because a layout fixes its
// own lead count and seconds; whoever calls it must announce afterwards.
void CECGToolbarDlg::InvalidateComboBoxes(CHANGE_TYPE) {
    m_bAdjusted = false;
    if (!IsWindow())
        return;
    const Velt::Platform::CWaitCursorScope wait;
    CViewOptions& v = View();
    const bool rhythm = m_Options.bRhythmActive;
    const bool standard = CViewOptions::IsStyleStandard(v.ViewStyle);
    const bool multiline = CViewOptions::IsStyleMultiline(v.ViewStyle);

    bool styleChanged = false;
    // Refilling would drop and rebuild the list for nothing, so it is skipped when count, view,
    // style and visibility are all as they were.
    if (v.LeadPerColumn == m_LastLeadPerColumn && rhythm == m_LastRhythmActive && v.ViewStyle == m_LastViewStyle &&
        Shown(m_ComboLeads) == m_bShowLeadsCombo) {
        styleChanged = false;
    } else {
        m_ComboLeads.ResetContent();
        if (v.LeadsChoices.empty() || !m_bShowLeadsCombo) {
            m_ComboLeads.ShowWindow(SW_HIDE);
        } else {
            m_ComboLeads.ShowWindow(SW_SHOW);
            auto add = [this](int value, bool selected) {
                const int index = m_ComboLeads.AddString(GetStringLeads(value));
                m_ComboLeads.SetItemData(index, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value)));
                if (selected)
                    m_ComboLeads.SetCurSel(index);
            };
            auto addStyle = [&](bool offered, VIEW_STYLE style) {
                if (offered)
                    add(style, v.ViewStyle == style);
            };
            // Lead counts are offered except in multiline, and multilines except in standard, so
            // the combo lists what fits the current mode next to the fixed layouts. A count is
            // selected only in the standard style.
            if (v.bOfferLeadCounts && !multiline)
                for (int count : v.LeadsChoices)
                    add(count, standard && count == v.LeadPerColumn);
            addStyle(v.bOffer3X4, VS_3X4);
            addStyle(v.bOffer3X4Long, VS_3X4_LONG);
            // Two and three long leads need the rhythm; with the beat these entries are left out
            // even if the options offer them.
            addStyle(v.bOffer3X4TwoLong && rhythm, VS_3X4_2LONG);
            addStyle(v.bOffer3X4ThreeLong && rhythm, VS_3X4_3LONG);
            addStyle(v.bOffer6X2, VS_6X2);
            addStyle(v.bOffer6X2Long, VS_6X2_LONG);
            addStyle(v.bOffer6X2TwoLong && rhythm, VS_6X2_2LONG);
            addStyle(v.bOffer6X2ThreeLong && rhythm, VS_6X2_3LONG);
            if (v.bOfferMultilines && !standard)
                for (VIEW_STYLE style : {VS_MULTILINE_1, VS_MULTILINE_2, VS_MULTILINE_3})
                    add(style, v.ViewStyle == style);

            const int selected = m_ComboLeads.GetCurSel();
            const int value = selected == CB_ERR ? -1 : ItemValue(m_ComboLeads, selected);
            // Kept to tell afterwards whether the layout forced other values on the options.
            const int leadsBefore = v.LeadPerColumn;
            const float secondsBefore = v.SecondsPerLead;
            // Relies on the three multiline styles being consecutive and falling: VS_MULTILINE_1
            // gives 1, and VS_MULTILINE_3, two lower, gives 3 leads.
            if (value >= VS_MULTILINE_3 && value <= VS_MULTILINE_1) {
                v.LeadPerColumn = VS_MULTILINE_1 - value + 1;
            } else if (value >= VS_6X2_3LONG && value <= -1) {
                // A fixed layout shows 12 leads and sets its own time span, 10 seconds for the
                // rhythm and 1.2 for the beat. That is why OnUpdateCbnSeconds greys the seconds
                // there.
                v.LeadPerColumn = 12;
                v.SecondsPerLead = rhythm ? 10.0f : 1.2f;
            }
            m_bAdjusted = v.LeadPerColumn != leadsBefore || v.SecondsPerLead != secondsBefore;
            // Remembers the choice of the current mode so that the toggle can return to it. The
            // fixed layouts are not remembered.
            if (standard)
                m_PreviousLeads12x1 = v.LeadPerColumn;
            else if (multiline)
                m_PreviousLeadsMultiline = v.ViewStyle;
            m_LastLeadPerColumn = v.LeadPerColumn;
            m_LastRhythmActive = rhythm;
            // Must be computed before the next line overwrites the old style. RefillSeconds needs
            // it because its list depends on the style even when the seconds stay equal.
            styleChanged = m_LastViewStyle != v.ViewStyle;
            m_LastViewStyle = v.ViewStyle;
        }
    }
    RefillSeconds(styleChanged);
    RefillMVolts();
    // Set after both refills, since each compares it with the current mode to notice a switch.
    m_LastSpeedMode = v.bSpeedMode;
    // The buttons' checks and the slider follow every change at once, not only at the host's next update.
    UpdateDlgControls(this, FALSE);
}

// Fills either scale combo; the text function decides the unit. The value is stored beside each
// text in thousandths, so a selection is read back as a number and not parsed.
void CECGToolbarDlg::FillScaleCombo(CComboBox& combo, const std::vector<float>& values, float current, bool addCurrent,
                                    std::string (CECGToolbarDlg::*text)(float)) {
    combo.ShowWindow(SW_SHOW);
    auto add = [&](float value) {
        const int index = combo.AddString((this->*text)(value));
        combo.SetItemData(index, Thousandths(value));
        return index;
    };
    bool found = false;
    for (float value : values) {
        const int index = add(value);
        // An exact comparison is enough for a value picked from the list: 1.2f is stored as 1200,
        // and 1200 / 1000.0 as a float is 1.2f again. Of duplicates the first is selected.
        if (value == current && !found) {
            combo.SetCurSel(index);
            found = true;
        }
    }
    // The current value is shown even when its list does not hold it.
    if (!found && addCurrent)
        combo.SetCurSel(add(current));
}

void CECGToolbarDlg::RefillSeconds(bool styleChanged) {
    CViewOptions& v = View();
    auto fill = [this](const std::vector<float>& values, float current, bool addCurrent) {
        FillScaleCombo(m_ComboSeconds, values, current, addCurrent, &CECGToolbarDlg::GetStringSeconds);
    };
    // Speed mode refills each time without comparing. A current speed missing from its list is not
    // added, so the combo then shows no selection.
    if (v.bSpeedMode) {
        m_ComboSeconds.ResetContent();
        if (v.SecondsSpeedChoices.empty() || !m_bShowSecondsCombo)
            m_ComboSeconds.ShowWindow(SW_HIDE);
        else
            fill(v.SecondsSpeedChoices, v.SecondsSpeed, false);
        return;
    }
    // The speed mode is part of the test because the combo may still hold speeds: after leaving
    // that mode the seconds can be unchanged while the list is the wrong one.
    if (v.SecondsPerLead == m_LastSeconds && !styleChanged && Shown(m_ComboSeconds) == m_bShowSecondsCombo &&
        m_LastSpeedMode == v.bSpeedMode)
        return;
    m_ComboSeconds.ResetContent();
    if ((v.SecondsChoices.empty() && v.MultilineSecondsChoices.empty()) || !m_bShowSecondsCombo) {
        m_ComboSeconds.ShowWindow(SW_HIDE);
        return;
    }
    const bool multiline = CViewOptions::IsStyleMultiline(v.ViewStyle);
    fill(multiline ? v.MultilineSecondsChoices : v.SecondsChoices, v.SecondsPerLead, true);
    m_LastSeconds = v.SecondsPerLead;
    // Each mode keeps its own seconds, which OnCbnSelchangeComboLeads brings back on a switch. A
    // fixed layout does not overwrite either.
    if (CViewOptions::IsStyleStandard(v.ViewStyle))
        m_PreviousSecond12x1 = v.SecondsPerLead;
    else if (multiline)
        m_PreviousSecondsMultiline = v.SecondsPerLead;
}

void CECGToolbarDlg::RefillMVolts() {
    CViewOptions& v = View();
    auto fill = [this](const std::vector<float>& values, float current, bool addCurrent) {
        FillScaleCombo(m_ComboMVolts, values, current, addCurrent, &CECGToolbarDlg::GetStringMVolts);
    };
    // As for the seconds, speed mode has its own list and refills at every call, with no current
    // value added.
    if (v.bSpeedMode) {
        m_ComboMVolts.ResetContent();
        if (v.MVoltsSpeedChoices.empty() || !m_bShowMVoltsCombo)
            m_ComboMVolts.ShowWindow(SW_HIDE);
        else
            fill(v.MVoltsSpeedChoices, v.MVoltsSpeed, false);
        return;
    }
    // The style is not compared here, unlike for the seconds, because one list of millivolts
    // serves all styles.
    if (v.MilliVoltsPerLead == m_LastMVolts && Shown(m_ComboMVolts) == m_bShowMVoltsCombo &&
        m_LastSpeedMode == v.bSpeedMode)
        return;
    m_ComboMVolts.ResetContent();
    if (v.MilliVoltsChoices.empty() || !m_bShowMVoltsCombo) {
        m_ComboMVolts.ShowWindow(SW_HIDE);
        return;
    }
    fill(v.MilliVoltsChoices, v.MilliVoltsPerLead, true);
    m_LastMVolts = v.MilliVoltsPerLead;
    // The buttons beside move with the combo's right edge.
    if (FitComboToItems(m_ComboMVolts, m_iMVoltsOwnWidth))
        ReposButtons();
    if (CViewOptions::IsStyleStandard(v.ViewStyle))
        m_PreviousMVolts12x1 = v.MilliVoltsPerLead;
    else if (CViewOptions::IsStyleMultiline(v.ViewStyle))
        m_PreviousMVoltsMultiline = v.MilliVoltsPerLead;
}

// ---- choices ----

void CECGToolbarDlg::OnCbnSelchangeComboLeads(bool fromCombo) {
    CViewOptions& v = View();
    // The combo gives the new layout when the user chose there. Otherwise the caller has already
    // set the style, and only the scales, the refill and the announcement remain.
    if (fromCombo) {
        const int selected = m_ComboLeads.GetCurSel();
        if (selected == CB_ERR)
            return;
        const int value = ItemValue(m_ComboLeads, selected);
        v.FirstLead = 0;
        // A negative value is a layout and also returns to the start of the ECG; a positive one is
        // a lead count, which implies the standard style. Either way the view begins at the first
        // lead.
        if (value < 0) {
            v.SetECGStartMillisec(0);
            v.ViewStyle = static_cast<VIEW_STYLE>(value);
        } else if (value > 0) {
            v.LeadPerColumn = value;
            v.ViewStyle = VS_STANDARD;
        }
    }
    // m_LastViewStyle still holds the style before the choice, because the refill has not run yet.
    // The scales must be restored first: after InvalidateComboBoxes the two styles can be equal
    // and the switch would go unnoticed.
    if (v.ViewStyle != m_LastViewStyle) {
        // The scale last used in the new mode, or a value of its lists when there is none yet; a list too short
        // to give it leaves the scale as it is.
        auto restore = [](float& target, float remembered, const std::vector<float>& list, std::size_t entry) {
            // With 5 seconds remembered the target becomes 5; with -1 the list entry is taken.
            if (remembered > 0)
                target = remembered;
            else if (entry < list.size())
                target = list[entry];
        };
        if (CViewOptions::IsStyleMultiline(v.ViewStyle)) {
            restore(v.SecondsPerLead, m_PreviousSecondsMultiline, v.MultilineSecondsChoices, 0);
            // Multiline starts from the second millivolt entry, the standard style from the first.
            restore(v.MilliVoltsPerLead, m_PreviousMVoltsMultiline, v.MilliVoltsChoices, 1);
        } else if (CViewOptions::IsStyleStandard(v.ViewStyle)) {
            restore(v.SecondsPerLead, m_PreviousSecond12x1, v.SecondsChoices, 0);
            restore(v.MilliVoltsPerLead, m_PreviousMVolts12x1, v.MilliVoltsChoices, 0);
        }
    }
    // Announced last, because the refill can still change the lead count and seconds; listeners
    // then read the final values.
    InvalidateComboBoxes(CT_SCALE);
    m_Options.SetGridOptionsSquaredGridComputation(true);
    Announce(CT_SCALE);
}

void CECGToolbarDlg::OnCbnSelchangeComboSeconds() {
    const int selected = m_ComboSeconds.GetCurSel();
    if (selected == CB_ERR)
        return;
    const float value = static_cast<float>(ItemValue(m_ComboSeconds, selected) / 1000.0);
    CViewOptions& v = View();
    // In speed mode the number is a paper speed and goes to its own field, leaving the seconds per
    // lead as they were. The view also returns to the start of the ECG.
    if (v.bSpeedMode) {
        v.SetECGStartMillisec(0);
        v.SecondsSpeed = value;
    } else {
        v.SecondsPerLead = value;
    }
    InvalidateComboBoxes(CT_SCALE);
    m_Options.SetGridOptionsSquaredGridComputation(true);
    Announce(CT_SCALE);
}

void CECGToolbarDlg::OnCbnSelchangeComboMvolts() {
    const int selected = m_ComboMVolts.GetCurSel();
    if (selected == CB_ERR)
        return;
    const float value = static_cast<float>(ItemValue(m_ComboMVolts, selected) / 1000.0);
    CViewOptions& v = View();
    // The same combo serves both modes, so the value goes to the field of the mode in force.
    const bool speedMode = v.bSpeedMode;
    (speedMode ? v.MVoltsSpeed : v.MilliVoltsPerLead) = value;
    InvalidateComboBoxes(CT_SCALE);
    if (!speedMode)
        m_Options.SetGridOptionsSquaredGridComputation(false);
    Announce(CT_SCALE);
}

// Turns a step of the spin into a choice in its combo: a positive delta goes to the next entry, a
// negative one to the previous. At either end nothing happens. With no selection a positive step
// takes the first entry, if there is one.
void CECGToolbarDlg::OnDeltaposSpin(CSpinButtonCtrl& spin, CComboBox& combo, bool seconds) {
    const int delta = spin.LastDelta();
    const int current = combo.GetCurSel();
    int next = -1;
    if (current == CB_ERR)
        next = delta > 0 && combo.GetCount() > 0 ? 0 : -1;
    else if (delta < 0 && current > 0)
        next = current - 1;
    else if (delta > 0 && current + 1 < combo.GetCount())
        next = current + 1;
    if (next < 0)
        return;
    combo.SetCurSel(next);
    // The handler is called directly, because in Win32 SetCurSel does not send CBN_SELCHANGE.
    if (seconds)
        OnCbnSelchangeComboSeconds();
    else
        OnCbnSelchangeComboMvolts();
}

void CECGToolbarDlg::OnUpdateCbnSeconds(CCmdUI* cmdUI) {
    const CViewOptions& v = View();
    // In speed mode the enabled state is left untouched. Otherwise the seconds can be chosen in
    // the standard and multiline styles, since a fixed layout sets its own.
    if (v.bSpeedMode)
        return;
    cmdUI->Enable(CViewOptions::IsStyleStandard(v.ViewStyle) || CViewOptions::IsStyleMultiline(v.ViewStyle));
}

void CECGToolbarDlg::OnUpdateCbnMvolts(CCmdUI* cmdUI) {
    const CViewOptions& v = View();
    if (v.bSpeedMode)
        return;
    // Greyed when grid style 1 is active outside the standard style; in the standard style it
    // stays enabled with any grid.
    cmdUI->Enable(!(m_Options.ActiveGridOptions()->GridStyle == 1 && !CViewOptions::IsStyleStandard(v.ViewStyle)));
}

// ---- buttons ----

void CECGToolbarDlg::OnClickViewMedianButton() {
    // The flag is flipped before the refill, which reads it for the offered layouts, their texts
    // and the seconds of a fixed layout.
    m_Options.bRhythmActive = !m_Options.bRhythmActive;
    InvalidateComboBoxes(CT_OPTIONS);
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnClickViewOverlapButton() {
    View().Superimposed = !View().Superimposed;
    InvalidateComboBoxes(CT_OPTIONS);
    m_Options.SetGridOptionsSquaredGridComputation(true);
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnClickViewAnnotationsButton() {
    // No combo depends on the annotations, so the change is announced without a refill.
    View().DisplayAnnotations = !View().DisplayAnnotations;
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnClickButtonCaliperSeconds() {
    // The exclusive or flips the time bit and leaves the voltage bit alone: with both on, 3
    // becomes 2.
    m_Options.CaliperFlags ^= 1u;
    InvalidateComboBoxes(CT_OPTIONS);
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnClickButtonCaliperMvolts() {
    m_Options.CaliperFlags ^= 2u;
    InvalidateComboBoxes(CT_OPTIONS);
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnClickSingleMultiLnButton() {
    CViewOptions& v = View();
    VIEW_STYLE target;
    // Each mode remembers its own first lead: the one left is stored before the other is put back.
    // For the standard mode the lead count is restored too; for multiline the refill derives it
    // from the style as it fills the leads combo.
    if (CViewOptions::IsStyleMultiline(v.ViewStyle)) {
        m_FirstLeadMultiline = v.FirstLead;
        v.LeadPerColumn = m_PreviousLeads12x1;
        v.FirstLead = m_FirstLead12x1;
        target = VS_STANDARD;
    } else if (CViewOptions::IsStyleStandard(v.ViewStyle)) {
        m_FirstLead12x1 = v.FirstLead;
        v.FirstLead = m_FirstLeadMultiline;
        target = m_PreviousLeadsMultiline;
    } else {
        // A fixed layout belongs to neither mode, so the toggle does nothing there.
        return;
    }
    v.SetECGStartMillisec(0);
    v.ViewStyle = target;
    // The style is set but m_LastViewStyle is not, so this call sees the switch, restores the
    // scales of the new mode, refills the combos and announces. False keeps it from reading the
    // combo, which still lists the old mode.
    OnCbnSelchangeComboLeads(false);
}

void CECGToolbarDlg::OnPrintButton() {
    if (!m_pECG)
        return;
    CPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE);
    if (dialog.DoModal() != IDOK)
        return;
    // Set after the dialog has closed, so the user works in it with the normal cursor.
    const Velt::Platform::CWaitCursorScope wait;
    try {
        // One page laid out as the view shows the ECG, without demographics.
        CReportOptions report;
        report.AddPageCompatibleECGView(m_Options);
        Velt::Aecg::CAnnotatedECG document;
        PrintReport(*m_pECG, &document, report, dialog.Printer(), 0);
    } catch (const std::exception& e) {
        // A printer failure is told, and the program goes on.
        Velt::Platform::MessageBox(e.what(), LoadGraphicsString(Text::kECGReport), MB_OK | MB_ICONWARNING);
    }
}

// ---- slider ----

void CECGToolbarDlg::ApplyShift(int position) {
    // Reverses the offset given in OnCreate: position 250 is no horizontal shift and 0 is -250.
    // The vertical shift is the position itself.
    if (m_Options.bShowSecondECG)
        View().HorizontalShift = position - 250;
    else
        View().VerticalShift = position;
    Announce(CT_OPTIONS);
}

void CECGToolbarDlg::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    // Scroll messages of other bars are ignored.
    if (bar != &m_SliderShift)
        return;
    // The thumb codes carry the position in pos; for the line steps it is read from the slider
    // instead. Dragging applies each position as it comes, so the view follows the thumb.
    switch (code) {
    case TB_LINEUP:
    case TB_LINEDOWN:
        ApplyShift(m_SliderShift.GetPos());
        break;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
        ApplyShift(static_cast<int>(pos));
        break;
    default:
        break;
    }
}

void CECGToolbarDlg::OnUpdateSlider(CCmdUI*) {
    // The slider has something to shift when curves are superimposed or a second ECG is shown. The
    // layout follows each time, because the header text starts where the slider ends or, without
    // it, where the buttons end.
    const bool show = View().Superimposed || m_Options.bShowSecondECG;
    if (show != Shown(m_SliderShift))
        m_SliderShift.ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
    ReposSlider();
}

// ---- layout ----

void CECGToolbarDlg::ReposButtons() {
    if (!IsWindow())
        return;
    CViewOptions& v = View();
    // The toggle has a fixed place at the left edge, before the combos, and is left out of the row
    // computed below.
    if (CECGToolbarButton* single = FindButton(ID_SINGLE_MULTI_LINE)) {
        single->m_Button.MoveWindow(2, 2, 39, 36);
        single->m_Button.EnableWindow(v.bSingleMultiLineEnabled);
    }
    const bool leadsShown = !v.LeadsChoices.empty() && m_bShowLeadsCombo;
    const bool secondsShown = !v.SecondsChoices.empty() && !v.MultilineSecondsChoices.empty() && m_bShowSecondsCombo;
    const bool mVoltsShown = !v.MilliVoltsChoices.empty() && m_bShowMVoltsCombo;
    if (leadsShown)
        m_ComboLeads.EnableWindow(v.bLeadsComboEnabled);
    else
        HideControl(&m_ComboLeads);

    auto spinBeside = [&v](CComboBox& combo, CSpinButtonCtrl& spin, bool shown, int extra) {
        if (!shown)
            return;
        if (v.bSpeedMode) {
            const CRect comboRect = ChildRect(combo);
            const CRect spinRect = ChildRect(spin);
            CRect overlap;
            // Narrows the combo only while the spin is still hidden; otherwise every layout would
            // narrow it again. A combo 100 wide with a spin of 18 and extra 1 becomes 83, and the
            // spin fills the space made free.
            if (!Shown(spin) && overlap.IntersectRect(comboRect, spinRect)) {
                combo.MoveWindow(comboRect.left, comboRect.top, comboRect.Width() - spinRect.Width() + extra,
                                 comboRect.Height());
                spin.ShowWindow(SW_SHOW);
            }
            spin.EnableWindow(TRUE);
        } else if (Shown(spin)) {
            spin.EnableWindow(FALSE);
        }
    };
    // HideControl also pulls the controls to the right into the gap, so the seconds are dealt with
    // before the millivolts and before the row takes its start from them.
    if (!secondsShown) {
        HideControl(&m_ComboSeconds);
        HideControl(&m_SpinSeconds);
    }
    spinBeside(m_ComboSeconds, m_SpinSeconds, secondsShown, 1);
    if (!mVoltsShown) {
        HideControl(&m_ComboMVolts);
        HideControl(&m_SpinMVolts);
    }
    spinBeside(m_ComboMVolts, m_SpinMVolts, mVoltsShown, 0);

    // The row starts after the rightmost control, which is the spin in speed mode. Buttons begin
    // at edge + 3: behind a control ending at 260 that is 263. If the millivolts are hidden, the 3
    // is taken off first, so the row begins exactly at their left edge.
    const CRect anchor = ChildRect(v.bSpeedMode ? static_cast<CWnd&>(m_SpinMVolts) : m_ComboMVolts);
    const int edge = mVoltsShown ? anchor.right : anchor.left - 3;
    // Buttons 39 pixels wide, 41 apart; where the row would run past what shows of the toolbar (its parent may
    // show less than all of it), they close up, down to 28 pixels wide, so that every button stays in view.
    const int buttons = int(std::count_if(m_Buttons.begin(), m_Buttons.end(),
                                          [](const auto& b) { return b->m_ID != ID_SINGLE_MULTI_LINE; }));
    int right = GetClientRect().right;
    if (CWnd* parent = GetParent(); parent && parent->IsWindow()) {
        CRect mine;
        GetWindowRect(&mine);
        parent->ScreenToClient(&mine);
        right = std::min(right, int(parent->GetClientRect().right - mine.left));
    }
    // With edge 300, 10 buttons and right 643, a pitch of 41 would end at 713, so the pitch
    // becomes 340 / 10 = 34 and the buttons are 32 wide. The count is tested first, which also
    // prevents a division by zero.
    int pitch = kButtonPitch;
    if (buttons > 0 && edge + 3 + pitch * buttons > right)
        pitch = std::max(kNarrowestButton + 2, (right - edge - 3) / buttons);
    // Still too many: the row ends with a button whose menu offers the others.
    int shown = buttons;
    // One place is given up for the menu button. With edge 300, 10 buttons and right 553, the
    // pitch stops at 30 and 250 / 30 gives 8 places: 7 buttons and the menu button. In a very
    // narrow toolbar the count stops at 0.
    if (edge + 3 + pitch * buttons > right)
        shown = std::max(0, (right - edge - 3) / pitch - 1);
    int k = 0;
    for (const auto& button : m_Buttons) {
        if (button->m_ID == ID_SINGLE_MULTI_LINE)
            continue;
        button->m_Button.MoveWindow(edge + 3 + pitch * k, anchor.top - 8, pitch - 2, 36);
        button->m_Button.ShowWindow(k < shown ? SW_SHOW : SW_HIDE);
        ++k;
    }
    // OnMoreButtons uses this count to know where the menu has to take over.
    m_iButtonsShown = std::size_t(shown);
    if (shown < buttons) {
        m_MoreButton.MoveWindow(edge + 3 + pitch * shown, anchor.top - 8, pitch - 2, 36);
        m_MoreButton.ShowWindow(SW_SHOW);
    } else {
        m_MoreButton.ShowWindow(SW_HIDE);
    }
    ReposSlider();
}

void CECGToolbarDlg::ReposSlider() {
    if (!IsWindow())
        return;
    // Starts behind the last thing visible in the row: the menu button if it is shown, because the
    // buttons after it are hidden, else the last button, or the millivolts combo when there are no
    // buttons.
    const CRect anchor = Shown(m_MoreButton) ? ChildRect(m_MoreButton)
                         : m_Buttons.empty() ? ChildRect(m_ComboMVolts)
                                             : ChildRect(m_Buttons.back()->m_Button);
    const CRect client = GetClientRect();
    int left = anchor.right + 3;
    if (Shown(m_SliderShift)) {
        const CRect slider = ChildRect(m_SliderShift);
        m_SliderShift.MoveWindow(left, slider.top, slider.Width(), slider.Height());
        left = left + slider.Width() + 3;
    }
    // The header text takes the rest of the width less a margin of 3: from 700 in a client 800
    // wide it gets 97. The limit at 0 keeps the size from going negative when the slider already
    // reaches the edge.
    m_HeaderInfo.MoveWindow(left, client.top + 1, std::max(0, client.right - 3 - left),
                            std::max(0, client.Height() - 2));
}

void CECGToolbarDlg::HideControl(CWnd* control) {
    // The controls from left to right; the ones after the hidden control move. A control that is
    // not listed is ignored.
    CWnd* const order[] = {&m_ComboLeads, &m_ComboSeconds, &m_SpinSeconds, &m_ComboMVolts, &m_SpinMVolts};
    const auto it = std::find(std::begin(order), std::end(order), control);
    if (it == std::end(order))
        return;
    const CRect hidden = ChildRect(*control);
    control->ShowWindow(SW_HIDE);
    // The followers are lined up from the place that became free, each its own width plus 4
    // further on. After hiding a control at 50, a next one 100 wide goes to 50 and the one after
    // it to 154.
    int x = hidden.left;
    for (auto next = it + 1; next != std::end(order); ++next) {
        const CRect r = ChildRect(**next);
        (*next)->MoveWindow(x, hidden.top, r.Width(), r.Height());
        x += r.Width() + 4;
    }
}

void CECGToolbarDlg::MoveComboToLeftMost() {
    // The leads combo goes to x = 2, where the toggle would stand, and the others move by the same
    // distance. With the leads at 44 that is 42, so a combo at 160 goes to 118. Equal steps keep
    // each spin on the end of its combo.
    const int distance = ChildRect(m_ComboLeads).left - 2;
    for (CWnd* control :
         {static_cast<CWnd*>(&m_ComboLeads), static_cast<CWnd*>(&m_ComboSeconds), static_cast<CWnd*>(&m_SpinSeconds),
          static_cast<CWnd*>(&m_ComboMVolts), static_cast<CWnd*>(&m_SpinMVolts)}) {
        const CRect r = ChildRect(*control);
        MoveTo(*control, r.left - distance, r.top);
    }
    ReposButtons();
}

} // namespace Velt::Graphics

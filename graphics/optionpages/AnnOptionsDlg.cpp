/*
 * Builds and runs a property page with two matching halves, one for an annotation mode and one for
 * a type within that mode. An SSide holds the control ids of a half, so the same handlers serve
 * both. Choosing a mode shows its options and refills the type list, which in turn shows the
 * options of the first type. Ticks and colours go into m_Working as they change, and the
 * selected-measurement colour into m_Colour. OnApply is the step that writes to the caller's two
 * objects; until then they stay as they were.
 */
#include "graphics/optionpages/AnnOptionsDlg.h"

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/optionpages/OptionPageTexts.h"
#include "model/AnnotationTypes.h"

using namespace Velt::Platform;
using Velt::Core::CVeltColorref;
using Velt::Core::SolidColor;
namespace AS = Velt::AnnotationSpecification;

namespace Velt::Graphics {

namespace {

// Each row gives a control id and its text in Swedish, Norwegian, Finnish and Danish; the English
// text is the one passed in BuildDialog. Both halves of the page have their own ids, which is why
// most texts appear twice.
const SPageText kTexts[] = {
    {65534, "Annoteringsinställningar", "Merknadsvalg", "Annotaatiot", "Annotationsvalg"},
    {531, "typ av mätning", "Måletype", "Mittaustyyppi", "Måletype"},
    {528, "Mätfärg", "Fargevalg", "Mittauksen väri", "Farvevalg"},
    {532, "Mätfärg", "Fargevalg", "Mittauksen väri", "Farvevalg"},
    {230, "Mätningsvisning", "Måleavlesning", "Mittausten näyttö", "Måleaflæsning"},
    {232, "Mätningsvisning", "Måleavlesning", "Mittausten näyttö", "Måleaflæsning"},
    {225, "Markör", "Markør", "Kaliiperit", "EKG Målemarkører"},
    {236, "Markör", "Markør", "Kaliiperit", "EKG Målemarkører"},
    {226, "Område", "Område", "Alue", "Område"},
    {240, "Område", "Område", "Alue", "Område"},
    {504, "Område", "Område", "Alue", "Område"},
    {520, "Område", "Område", "Alue", "Område"},
    {227, "Etikett", "Etikett", "Nimiö", "Etiket"},
    {244, "Etikett", "Etikett", "Nimiö", "Etiket"},
    {229, "Kalibrera", "Kaliber", "Kaliiperit", "Kalibre"},
    {242, "Kalibrera", "Kaliber", "Kaliiperit", "Kalibre"},
    {529, "Mätningsinställningar", "Målingsalternativer", "Mittausasetukset", "Målingsvalg"},
    {530, "Utvalda mätningsinställningar", "Valgte målealternative", "Valittu mittausasetus",
     "Udvalgte målemuligheder"},
    {237, "Färg", "Farge", "Väri", "Farve"},
};

constexpr COLORREF kWhite = 0xFFFFFF;
// The popup of a shaded palette has neither a default nor a custom button, and cannot be torn off.
constexpr DWORD kShadedPopupStyle = POPUPBAR_NODEFAULT | POPUPBAR_NOCUSTOM | POPUPBAR_NOTEAROFF;
// Position i is the id of m_Buttons[i]. BuildDialog hands out the buttons in this same order (mode
// calipers, region, label, then the same for the type, then the selected colour), so a change in
// one place needs the same change in the other.
const UINT kButtonIds[7] = {233, 234, 235, 246, 248, 239, 228};

} // namespace

// The position in the array is the mode's number, so 2 gives "Beat annotation" and 14 "Alarm".
// Inserting a name in the middle would shift all those after it.
const char* AnnotationModeDisplayName(unsigned mode) {
    static const char* const names[] = {"Wave annotation",
                                        "Pacemaker waves annotation",
                                        "Beat annotation",
                                        "Noise annotation",
                                        "Rhythm annotation",
                                        "Amplitude annotation",
                                        "Tangent annotation",
                                        "Marker",
                                        "Level",
                                        "Numeric annotation",
                                        "Interpretation",
                                        "Container",
                                        "Time Period",
                                        "Beat annotation unused",
                                        "Alarm",
                                        "Unknown"};
    return mode < std::size(names) ? names[mode] : "Undefined";
}

// Checks() recognises this side by its address, so handlers must be given this object itself; a
// copy would be taken for the type side. The order within checks is fixed too, as ShowOptions and
// OnModifyCheck use the positions 0 to 4 directly.
const CAnnOptionsDlg::SSide CAnnOptionsDlg::kModeSide = {
    kModeId,
    kModeCaliperColourId,
    kModeRegionColourId,
    kModeLabelColourId,
    {kModeCalipersId, kModeRegionId, kModeLabelId, kModeCategoryId, kModeEnabledId},
    kModeRegionLabelId};
const CAnnOptionsDlg::SSide CAnnOptionsDlg::kTypeSide = {
    kTypeId,
    kTypeCaliperColourId,
    kTypeRegionColourId,
    kTypeLabelColourId,
    {kTypeCalipersId, kTypeRegionId, kTypeLabelId, kTypeCategoryId, kTypeEnabledId},
    kTypeRegionLabelId};

// The white m_Colour set here is a placeholder until OnInitDialog copies the caller's colour over
// it. The two references are kept, not copied, because OnApply writes through them.
CAnnOptionsDlg::CAnnOptionsDlg(CAnnModesOptions& options, CVeltColorref& selectedColour)
    : CMultiLingualPropertyPage("ANNOPTIONSDIALOG", "Annotation Options"), m_Options(options),
      m_SelectedColour(selectedColour), m_Colour(kWhite, kWhite, 40) {
    SetLanguage(GetGlobalLanguage());
    RegisterPageTexts(*this, kTexts);
    SetCaption();
    MapNotify(kModeId, CBN_SELCHANGE, [this] { OnModifyMode(); });
    MapNotify(kTypeId, CBN_SELCHANGE, [this] { OnModifyType(); });
    // One handler serves all five checks of a side, since it reads them all again whichever was
    // clicked. The sides are static, so the lambdas need to capture nothing but this.
    for (UINT id : kModeSide.checks)
        MapCommand(id, [this] { OnModifyCheck(kModeSide); });
    for (UINT id : kTypeSide.checks)
        MapCommand(id, [this] { OnModifyCheck(kTypeSide); });
    for (UINT id : {kModeSide.caliper, kModeSide.region, kModeSide.label})
        MapCommand(id, [this] { OnColour(kModeSide); });
    for (UINT id : {kTypeSide.caliper, kTypeSide.region, kTypeSide.label})
        MapCommand(id, [this] { OnColour(kTypeSide); });
    MapCommand(kSelectedColourId, [this] { OnSelectedColour(); });
}

// An id that is not in kButtonIds yields the selected-colour button, so a mistyped id shows up as
// a change to that button and not as an error.
COXColorPickerButton& CAnnOptionsDlg::ColourButton(UINT id) {
    for (int i = 0; i < 7; ++i)
        if (kButtonIds[i] == id)
            return m_Buttons[i];
    return m_Buttons[6];
}

// Creates the two halves from one loop, with row.top as the only vertical offset: the enabled
// check sits at y + 62, which is 74 for the mode and 150 for the type. The running indexes must
// stay within the member arrays; they use 10 checks, 7 buttons and 6 groups in all.
void CAnnOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Annotation Options");
    CreateControl(m_Groups[0], "Measurements Options", BS_GROUPBOX, 7, 3, 266, 158, 529);
    const struct {
        const SSide& side;
        int top;
        const char* listLabel;
        UINT listLabelId, colourGroup, displayGroup, caliperLabel, labelLabel;
        const char* enabledText;
    } rows[] = {
        {kModeSide, 12, "Measurement Group", 527, 528, 230, 229, 505, "Visualizes the measurements of this group."},
        {kTypeSide, 88, "Measurement Type", 531, 532, 232, 242, 506, "Visualizes the measurements of this type."}};
    // Group 0 is the frame around both halves and already exists, so counting starts at 1.
    int check = 0, label = 0, group = 1, button = 0;
    for (const auto& row : rows) {
        const int y = row.top;
        CreateControl(m_Labels[label++], row.listLabel, SS_LEFT, 14, y + 2, 70, 8, row.listLabelId);
        CreateControl(row.side.list == kModeId ? m_Mode : m_Type, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 86, y,
                      180, 13, row.side.list);
        CreateControl(m_Groups[group++], "Measurement Color", BS_GROUPBOX, 14, y + 16, 124, 44, row.colourGroup);
        const UINT colours[] = {row.side.caliper, row.side.region, row.side.label};
        const UINT colourLabels[] = {row.caliperLabel, row.side.regionLabel, row.labelLabel};
        const char* colourTexts[] = {"Calipers", "Region", "Label"};
        for (int i = 0; i < 3; ++i) {
            CreateControl(m_Labels[label++], colourTexts[i], SS_LEFT, 20 + 40 * i, y + 27, 36, 8, colourLabels[i]);
            CreateControl(m_Buttons[button++], "", WS_TABSTOP, 20 + 40 * i, y + 38, 36, 16, colours[i]);
        }
        CreateControl(m_Groups[group++], "Measurement Display", BS_GROUPBOX, 142, y + 16, 124, 44, row.displayGroup);
        const char* checkTexts[] = {"Calipers", "Region", "Label", "Category"};
        const int checkX[] = {148, 148, 148, 206}, checkY[] = {27, 38, 49, 27};
        for (int i = 0; i < 4; ++i)
            CreateControl(m_Checks[check++], checkTexts[i], BS_AUTOCHECKBOX | WS_TABSTOP, checkX[i], y + checkY[i], 56,
                          10, row.side.checks[i]);
        CreateControl(m_Checks[check++], row.enabledText, BS_AUTOCHECKBOX | WS_TABSTOP, 14, y + 62, 252, 10,
                      row.side.checks[4]);
    }
    // After two rounds the indexes stand at group 5, label 8 and button 6, the last button being
    // the one kButtonIds gives to the selected colour.
    CreateControl(m_Groups[group], "Selected Measurement Option", BS_GROUPBOX, 7, 164, 266, 36, 530);
    CreateControl(m_Labels[label], "Color", SS_LEFT, 14, 180, 30, 8, 237);
    CreateControl(m_Buttons[button], "", WS_TABSTOP, 46, 176, 40, 16, kSelectedColourId);
}

// Carries the ticks of both sides on every call, so an UpdateData made for one side also reads or
// writes the other's array.
void CAnnOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kModeId, m_Mode);
    DDX_Control(dx, kTypeId, m_Type);
    for (int i = 0; i < 5; ++i) {
        DDX_Check(dx, static_cast<int>(kModeSide.checks[i]), m_ModeChecks[i]);
        DDX_Check(dx, static_cast<int>(kTypeSide.checks[i]), m_TypeChecks[i]);
    }
}

bool CAnnOptionsDlg::OnInitDialog() {
    UpdateData(TRUE);
    CMultiLingualPropertyPage::OnInitDialog();
    // All edits start from fresh copies of the caller's objects. This has to come before the lists
    // are filled, because the loop below asks m_Working which modes have options.
    m_Working = m_Options;
    m_Colour = m_SelectedColour;
    m_Mode.ResetContent();
    // Modes without options are left out, so a list position need not equal the mode. If mode 3
    // had none, mode 4 would stand at position 3; the item data keeps the real number.
    for (unsigned mode = 0; mode <= 14; ++mode) {
        if (!m_Working.GetOptions(static_cast<AS::ANNOTATION_MODE>(mode)))
            continue;
        const int item = m_Mode.AddString(AnnotationModeDisplayName(mode));
        m_Mode.SetItemData(item, mode);
    }
    m_Mode.SetCurSel(0);
    // These three colours are shaded ones, a colour laid over a background; caliper and label
    // colours are plain and keep the picker's usual popup.
    for (UINT id : {kSelectedColourId, kModeRegionColourId, kTypeRegionColourId}) {
        COXColorPickerCtrl& picker = ColourButton(id).GetColorPickerCtrl();
        picker.SetPopupBarStyle(kShadedPopupStyle);
        picker.UseShadedColor(kWhite, 40);
    }
    ColourButton(kSelectedColourId).SetColor(m_Colour.GetShadedColor());
    // Called directly to fill both halves for the first mode, as it goes on to PopulateTypes and
    // OnModifyType.
    OnModifyMode();
    UpdateData(FALSE);
    return TRUE;
}

// Goes by the item data, not the list position, and returns a pointer into m_Working, so a change
// made through it is an edit of the working copy.
CAnnOptions* CAnnOptionsDlg::Selected(const SSide& side) {
    CComboBox& list = side.list == kModeId ? m_Mode : m_Type;
    const int item = list.GetCurSel();
    if (item < 0)
        return nullptr;
    const auto value = static_cast<unsigned>(list.GetItemData(item));
    return side.list == kModeId ? m_Working.GetOptions(static_cast<AS::ANNOTATION_MODE>(value))
                                : m_Working.GetOptions(static_cast<AS::ANNOTATION_TYPE>(value));
}

void CAnnOptionsDlg::ShowItem(int show, UINT id) {
    if (CWnd* item = GetDlgItem(static_cast<int>(id)))
        item->ShowWindow(show);
}

// With null options the colours and ticks stay as they are and the region controls are shown.
// Otherwise the ticks are put in the side's array first and reach the screen through
// UpdateData(FALSE).
void CAnnOptionsDlg::ShowOptions(const SSide& side, const CAnnOptions* options) {
    bool region = true;
    if (options) {
        ColourButton(side.caliper).SetColor(options->CaliperColor);
        ColourButton(side.region).SetColor(options->RegionColor.GetShadedColor());
        ColourButton(side.label).SetColor(options->LabelColor);
        int* checks = Checks(side);
        checks[0] = options->DisplayCaliper;
        checks[1] = options->DisplayRegion;
        checks[2] = options->DisplayLabel;
        checks[3] = options->DrawCategory;
        checks[4] = options->Enabled;
        EnableSide(side, options->Enabled);
        region = options->bHasRegion;
    }
    // Options without a region lose the button, its label and its check together, leaving no
    // control for something they do not have.
    for (UINT id : {side.region, side.regionLabel, side.checks[1]})
        ShowItem(region ? SW_SHOW : SW_HIDE, id);
    UpdateData(FALSE);
    for (UINT id : {side.caliper, side.region, side.label})
        ColourButton(id).Invalidate();
}

// The enabled check is left out on purpose of use: if it were greyed with the rest, a disabled
// mode or type could not be switched on again.
void CAnnOptionsDlg::EnableSide(const SSide& side, bool enable) {
    for (UINT id :
         {side.caliper, side.region, side.label, side.checks[0], side.checks[1], side.checks[2], side.checks[3]})
        GetDlgItem(static_cast<int>(id))->EnableWindow(enable);
}

void CAnnOptionsDlg::OnModifyMode() {
    // Reads the ticks of both sides first, because ShowOptions writes both arrays back to the
    // screen.
    UpdateData(TRUE);
    ShowOptions(kModeSide, Selected(kModeSide));
    const int item = m_Mode.GetCurSel();
    // No selection becomes -1, which matches no mode and so hides the category check.
    const auto mode = item < 0 ? -1 : static_cast<int>(m_Mode.GetItemData(item));
    ShowItem(mode == AS::AM_BEAT ? SW_SHOW : SW_HIDE, kModeCategoryId);
    PopulateTypes();
}

void CAnnOptionsDlg::PopulateTypes() {
    m_Type.ResetContent();
    const int modeItem = m_Mode.GetCurSel();
    if (modeItem >= 0) {
        const auto mode = static_cast<AS::ANNOTATION_MODE>(m_Mode.GetItemData(modeItem));
        // Tests each type number from 0 to 140 and keeps those that have options and belong to the
        // chosen mode. A type numbered above 140 would not be listed until this limit is raised.
        for (unsigned type = 0; type <= 140; ++type) {
            if (!m_Working.GetOptions(static_cast<AS::ANNOTATION_TYPE>(type)) || AS::GetAnnotationMode(type) != mode)
                continue;
            const int item = m_Type.AddString(AS::GetAnnotationTypeLabel(type));
            m_Type.SetItemData(item, type);
        }
    }
    const bool any = m_Type.GetCount() > 0;
    m_Type.EnableWindow(any);
    // Must run before OnModifyType, whose EnableSide call then greys the controls of a disabled
    // type again. In the other order they would all end up enabled.
    for (UINT id : {kTypeSide.caliper, kTypeSide.region, kTypeSide.label, kTypeSide.checks[0], kTypeSide.checks[1],
                    kTypeSide.checks[2], kTypeSide.checks[3], kTypeSide.checks[4]})
        GetDlgItem(static_cast<int>(id))->EnableWindow(any);
    if (any)
        m_Type.SetCurSel(0);
    OnModifyType();
}

void CAnnOptionsDlg::OnModifyType() {
    UpdateData(TRUE);
    const int item = m_Type.GetCurSel();
    // With an empty list the half keeps its last colours and ticks, which PopulateTypes has
    // already greyed.
    if (item < 0)
        return;
    ShowOptions(kTypeSide, Selected(kTypeSide));
    const auto type = static_cast<unsigned>(m_Type.GetItemData(item));
    ShowItem(AS::GetAnnotationMode(type) == AS::AM_BEAT ? SW_SHOW : SW_HIDE, kTypeCategoryId);
}

// Copies all five ticks into the selected options, then greys or frees the other controls of the
// side to match the enabled tick.
void CAnnOptionsDlg::OnModifyCheck(const SSide& side) {
    UpdateData(TRUE);
    CAnnOptions* options = Selected(side);
    if (!options)
        return;
    const int* checks = Checks(side);
    options->DisplayCaliper = checks[0] != 0;
    options->DisplayRegion = checks[1] != 0;
    options->DisplayLabel = checks[2] != 0;
    options->DrawCategory = checks[3] != 0;
    options->Enabled = checks[4] != 0;
    EnableSide(side, options->Enabled);
}

// Reads all three buttons of the side, as the handler is not told which one changed, and stores
// the result through SetOptions.
void CAnnOptionsDlg::OnColour(const SSide& side) {
    UpdateData(TRUE);
    CAnnOptions* selected = Selected(side);
    if (!selected)
        return;
    CAnnOptions options = *selected;
    options.CaliperColor = ColourButton(side.caliper).GetColor();
    const COLORREF shaded = ColourButton(side.region).GetColor();
    options.RegionColor.m_ShadedColor = shaded;
    // The solid colour is derived from the shaded one with the stored background and opacity, so
    // it has to be worked out again whenever the shaded colour changes.
    options.RegionColor.m_SolidColor =
        SolidColor(shaded, options.RegionColor.m_BackGroundColor, options.RegionColor.m_Opacity);
    options.LabelColor = ColourButton(side.label).GetColor();
    // A mode's colours do not reach the types of the mode, which keep their own.
    const int item = (side.list == kModeId ? m_Mode : m_Type).GetCurSel();
    const auto value = static_cast<unsigned>((side.list == kModeId ? m_Mode : m_Type).GetItemData(item));
    if (side.list == kModeId)
        m_Working.SetOptions(static_cast<AS::ANNOTATION_MODE>(value), options, false);
    else
        m_Working.SetOptions(static_cast<AS::ANNOTATION_TYPE>(value), options);
}

void CAnnOptionsDlg::OnSelectedColour() {
    UpdateData(TRUE);
    const COLORREF shaded = ColourButton(kSelectedColourId).GetColor();
    m_Colour.m_ShadedColor = shaded;
    m_Colour.m_SolidColor = SolidColor(shaded, m_Colour.m_BackGroundColor, m_Colour.m_Opacity);
}

// Writes the working copy and the selected colour to the caller before the base class does its
// part. The colour is read from the button again and blended with the caller's own background and
// opacity, which stay unchanged.
bool CAnnOptionsDlg::OnApply() {
    UpdateData(TRUE);
    m_Options = m_Working;
    const COLORREF shaded = ColourButton(kSelectedColourId).GetColor();
    m_SelectedColour.m_ShadedColor = shaded;
    m_SelectedColour.m_SolidColor = SolidColor(shaded, m_SelectedColour.m_BackGroundColor, m_SelectedColour.m_Opacity);
    return CMultiLingualPropertyPage::OnApply();
}

} // namespace Velt::Graphics

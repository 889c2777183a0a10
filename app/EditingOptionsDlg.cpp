/*
 * Shows two option dialogs that edit the caller's options in place. In both, BuildDialog creates
 * the fixed controls, OnInitDialog fills them from the referenced options, and OnOK reads the
 * controls back before it calls the base class. Nothing is written to the options before OnOK. The
 * annotation dialog also adds one row per entry of its rights during OnInitDialog and ties rows to
 * entries by position alone, so the entries must stay the same while it is open.
 */
#include "app/EditingOptionsDlg.h"

#include "model/AnnotationTypes.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace Quorvel {

using namespace Velt::Platform;

CAnnotationEditingDlg::CAnnotationEditingDlg(Options::AnnotationRights& rights, CWnd* parent)
    : CDialog("IDD_DIALOG_ANNOTATIONEDITING_OPTIONS", parent), m_Rights(rights) {}

CAnnotationEditingDlg::~CAnnotationEditingDlg() = default;

// Only the titles and buttons are made here, in a window with no room for rows; OnInitDialog
// lengthens it for each entry of the rights.
void CAnnotationEditingDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(228, 55);
    SetDialogCaption("Rhythm Annotations Editing Options");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 110, 34, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 171, 34, 50, 14, IDCANCEL);
    CreateControl(m_AnnotationTitle, "Annotation", SS_LEFT, 10, 8, 60, 8, kAnnotationTitleId);
    CreateControl(m_InsertableTitle, "Insertable", SS_LEFT, 114, 8, 40, 8, kInsertableTitleId);
    CreateControl(m_ErasableTitle, "Erasable", SS_LEFT, 173, 8, 40, 8, kErasableTitleId);
}

bool CAnnotationEditingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Window rectangles come in screen coordinates, while Create and MoveWindow place a child in
    // the dialog's client coordinates.
    auto clientRect = [this](CWnd& control) {
        CRect rect;
        control.GetWindowRect(&rect);
        ScreenToClient(&rect);
        return rect;
    };
    const CRect annotation = clientRect(m_AnnotationTitle);
    const CRect insertable = clientRect(m_InsertableTitle);
    const CRect erasable = clientRect(m_ErasableTitle);
    int row = 0;
    for (const auto& [type, rights] : m_Rights) {
        // A row is 15 high in a pitch of 20: with the title ending at 20, row 0 spans 40 to 55 and
        // row 1 spans 60 to 75.
        const int top = annotation.bottom + kRowPitch + kRowPitch * row;
        const int bottom = annotation.bottom + 35 + kRowPitch * row;
        // Three ids a row, for the label, the insertable box and the erasable box: 1162 to 1164
        // for row 0, 1165 to 1167 for row 1.
        const UINT id = kFirstRowId + 3 * static_cast<UINT>(row);
        const std::string label =
            type >= 100 && type <= 103 ? "AVB" : Velt::AnnotationSpecification::GetAnnotationTypeLabel(type);
        auto text = std::make_unique<CStatic>();
        text->Create(label, WS_CHILD | WS_VISIBLE, CRect(annotation.left + 1, top, insertable.left - 5, bottom), this,
                     id);
        auto makeBox = [&](const CRect& title, UINT boxId, bool checked) {
            auto box = std::make_unique<CButton>();
            // The box is 14 wide and centred under its title: a title from 100 to 140 gives a box
            // from 113 to 127.
            const int middle = (title.left + title.right) / 2;
            box->Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(middle - 7, top, middle + 7, bottom), this,
                        boxId);
            box->SetCheck(checked ? 1 : 0);
            return box;
        };
        m_Insertable.push_back(makeBox(insertable, id + 1, rights.first));
        m_Erasable.push_back(makeBox(erasable, id + 2, rights.second));
        m_Labels.push_back(std::move(text));
        // The window grows by one row, and the buttons move below it.
        CRect window;
        GetWindowRect(&window);
        MoveWindow(window.left, window.top, window.Width(), window.Height() + kRowPitch);
        for (CButton* button : {&m_Ok, &m_Cancel}) {
            const CRect place = clientRect(*button);
            button->MoveWindow(place.left, place.top + kRowPitch, place.Width(), place.Height());
        }
        ++row;
    }
    return true;
}

// Walks the rights in the same order as OnInitDialog did, so that row n's boxes belong to entry n;
// an entry added meanwhile would index past the boxes.
void CAnnotationEditingDlg::OnOK() {
    std::size_t row = 0;
    for (auto& entry : m_Rights) {
        // An indeterminate box counts as not checked.
        entry.second.first = m_Insertable[row]->GetCheck() == 1;
        entry.second.second = m_Erasable[row]->GetCheck() == 1;
        ++row;
    }
    CDialog::OnOK();
}

CEditingOptionsDlg::CEditingOptionsDlg(Options::CDataEditingOptions& options, CWnd* parent)
    : CDialog("IDD_DIALOG_DATAEDITING_OPTIONS", parent), m_Options(options) {}

CEditingOptionsDlg::~CEditingOptionsDlg() = default;

void CEditingOptionsDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(232, 159);
    SetDialogCaption("Data Editing Options");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 120, 138, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 175, 138, 50, 14, IDCANCEL);
    CreateControl(m_RhythmGroup, "Rhythm Annotaion Erasing", BS_GROUPBOX, 15, 15, 208, 44, 0xFFFF);
    // The index in m_Radios is the stored mode, not the place on screen: the first rhythm radio
    // shown is mode 2 and the last is mode 0.
    CreateControl(m_Radios[2], "Modify beats label related to the deleted rhythm", BS_AUTORADIOBUTTON | WS_GROUP, 25,
                  26, 190, 10, kRhythmRelabelBeats);
    CreateControl(m_Radios[1], "Add noise region on the deleted rhythm", BS_AUTORADIOBUTTON, 25, 36, 190, 10,
                  kRhythmAddNoise);
    CreateControl(m_Radios[0], "Delete rhythm without any additional action", BS_AUTORADIOBUTTON, 25, 46, 190, 10,
                  kRhythmDeleteOnly);
    CreateControl(m_HREventGroup, "HR Event Erasing", BS_GROUPBOX, 15, 60, 208, 35, 0xFFFF);
    // The HR event radios sit at 3 + mode, so index 4 is mode 1.
    CreateControl(m_Radios[4], "Add noise region on the deleted event", BS_AUTORADIOBUTTON | WS_GROUP, 25, 71, 190, 10,
                  kHREventAddNoise);
    CreateControl(m_Radios[3], "Delete event without any additional action", BS_AUTORADIOBUTTON, 25, 81, 190, 10,
                  kHREventDeleteOnly);
    CreateControl(m_HRGroup, "HR Computation", BS_GROUPBOX, 15, 97, 208, 30, 0xFFFF);
    CreateControl(m_ExcludeVBeats, "Do not use V beats during the computation of the HR", BS_AUTOCHECKBOX | WS_GROUP,
                  21, 111, 200, 10, kExcludeVBeats);
}

bool CEditingOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Each group box holds its own set of exclusive choices.
    auto* rhythm = new QButtonGroup(Widget());
    auto* hrEvent = new QButtonGroup(Widget());
    // Grouping comes before any check is set: ungrouped Qt radio buttons under one parent exclude
    // each other, so an HR event choice would clear the rhythm choice.
    for (int i = 0; i < 5; ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_Radios[i].Widget()))
            (i < 3 ? rhythm : hrEvent)->addButton(button);
    // A stored mode outside 0 to 2 leaves all three radios unchecked.
    for (int mode = 0; mode < 3; ++mode)
        m_Radios[mode].SetCheck(m_Options.m_iRhythmErasing == mode ? 1 : 0);
    for (int mode = 0; mode < 2; ++mode)
        m_Radios[3 + mode].SetCheck(m_Options.m_iHREventErasing == mode ? 1 : 0);
    m_ExcludeVBeats.SetCheck(m_Options.bExcludeVBeatsFromHRComputationFromSettings ? 1 : 0);
    return true;
}

// With no radio checked in a group, its stored mode stays as it was.
void CEditingOptionsDlg::OnOK() {
    for (int mode = 0; mode < 3; ++mode)
        if (m_Radios[mode].GetCheck() == 1) {
            m_Options.m_iRhythmErasing = mode;
            break;
        }
    for (int mode = 0; mode < 2; ++mode)
        if (m_Radios[3 + mode].GetCheck() == 1) {
            m_Options.m_iHREventErasing = mode;
            break;
        }
    m_Options.bExcludeVBeatsFromHRComputationFromSettings = m_ExcludeVBeats.GetCheck() == 1 ? 1 : 0;
    // m_bExcludeVBeats takes the new setting at once; bExcludeVBeatsFromHRComputation, which the
    // recording status writes out, is not changed here.
    m_Options.m_bExcludeVBeats = m_Options.bExcludeVBeatsFromHRComputationFromSettings;
    CDialog::OnOK();
}

} // namespace Quorvel

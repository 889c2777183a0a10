/*
 * Runs the page that shows a recording's beat templates in one grid per beat type and edits them.
 * ReceiveData is the entry for outside events: it takes or drops the recording, then RefreshGroups
 * fills the grids and LayoutAndPaint places the visible ones. Grid signals and shortcut keys lead
 * to the same edit methods, which empty the grids with DetachGrids, change the recording, announce
 * the change through SendChange and refill the grids with FinishEdit. The recording and its
 * templates are held as plain pointers, so they must be dropped as soon as the recording closes.
 */
#include "modules/templates/TemplateView.h"

#include "analysis/TemplateWaveformGenerator.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/ItemToPrint.h"
#include "framework/SharedObjects.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/options/AnnModesOptions.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/Holter.h"
#include "model/editing/HolterStatus.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "modules/stripeditor/StripEditing.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "session/SessionFile.h"
#include "vcore/ShortCutKeys.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace Velt::TemplateView {

using namespace Velt::Platform;
namespace AS = Velt::AnnotationSpecification;
namespace DataIds = Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

constexpr const char* kFeatureGroup = "Templates";
// Shared by OnRegister, which builds the feature names from it, and RelabelByLetter, which looks
// for it in an incoming name. The letter of the target type must stay the last character of the
// name.
constexpr const char* kRenameFeature = "RenameBeatTo_";

// The toolbar's pictures, drawn in code: a plus, a minus, two stacked grids, two cells joining, a gear, and the
// arrows of the toggle button.
enum class EIcon { AddRow, RemoveRow, Comparison, AutoMerge, Settings, Hide, Show };

// The two arrow pictures are scaled to the given width and height; the others use fixed
// coordinates meant for 24 by 24 and would be cut off in a smaller image.
Velt::Graphics::HICON MakeIcon(EIcon kind, int width = 24, int height = 24) {
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 70, 120);
    painter.setPen(QPen(ink, 2));
    switch (kind) {
    case EIcon::AddRow:
    case EIcon::RemoveRow:
        painter.drawRect(3, 3, 18, 8);
        painter.drawLine(6, 17, 18, 17);
        if (kind == EIcon::AddRow)
            painter.drawLine(12, 12, 12, 22);
        break;
    case EIcon::Comparison:
        painter.drawRect(3, 3, 18, 7);
        painter.drawRect(3, 14, 18, 7);
        break;
    case EIcon::AutoMerge:
        painter.drawRect(2, 4, 7, 9);
        painter.drawRect(15, 4, 7, 9);
        painter.drawLine(5, 14, 12, 20);
        painter.drawLine(19, 14, 12, 20);
        break;
    case EIcon::Settings:
        painter.drawEllipse(QPointF(12, 12), 6, 6);
        for (int k = 0; k < 8; ++k) {
            painter.save();
            painter.translate(12, 12);
            painter.rotate(45.0 * k);
            painter.drawLine(0, 7, 0, 10);
            painter.restore();
        }
        break;
    case EIcon::Hide:
    case EIcon::Show: {
        const bool up = kind == EIcon::Hide;
        painter.setPen(QPen(ink, 1.5));
        painter.drawLine(1, up ? height - 2 : 1, width / 2, up ? 1 : height - 2);
        painter.drawLine(width / 2, up ? 1 : height - 2, width - 1, up ? height - 2 : 1);
        break;
    }
    }
    return image;
}

// Beats of the templates, template by template, each template's beats in start order.
std::vector<Editing::Position> BeatsOf(const TemplateList& templates) {
    // Null templates are skipped. The list is not sorted across templates, so callers get beats in
    // time order within one template but not over the whole list.
    std::vector<Editing::Position> beats;
    for (const CTemplateECG* templ : templates)
        if (templ)
            beats.insert(beats.end(), templ->m_vBeats.begin(), templ->m_vBeats.end());
    return beats;
}

} // namespace

CTemplateViewOptionsModule::CTemplateViewOptionsModule() : CCommandModule("TemplatesOptionsModule") {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Templates";
    m_iMenuItemPosition = 10;
    m_bMenuItemSeparatorBefore = false;
}

// The page pointer is set once the page's window is built and cleared in the page's destructor;
// without a page the command does nothing.
void CTemplateViewOptionsModule::Execute() {
    if (m_pPage)
        m_pPage->EditSettings();
}

// This order has several uses: a type's position here is the offset of its check box command id,
// the order of boxes and grids on the page, and the priority when groups are checked automatically
// or a selection is looked up. Changing it changes all of these together.
const std::vector<ANNOTATION_TYPE>& CTemplateView::GroupOrder() {
    static const std::vector<ANNOTATION_TYPE> order = {
        AS::AT_BEAT_NORMAL, AS::AT_BEAT_PVC,  AS::AT_BEAT_ARTEFACT, AS::AT_BEAT_SPRVNT, AS::AT_BEAT_BBB,
        AS::AT_BEAT_PACE,   AS::AT_BEAT_VESC, AS::AT_BEAT_FUSION,   AS::AT_BEAT_CALIB,  AS::AT_BEAT_UNKNOWN};
    return order;
}

CTemplateView::CTemplateView()
    : CGraphicModule(Names::kTemplatesModuleName, "TemplateView"), m_Toolbar(m_Settings.Options) {
    m_Commands.Add(&m_OptionsModule);
    // The mapped range is wider than the number of groups; OnGroupCheck ignores an id beyond the
    // last one.
    MapCommandRange(kFirstGroupCheckId, kFirstGroupCheckId + 100, [this](UINT id) { OnGroupCheck(id); });
    MapCommand(kToggleButtonId, [this] { OnToggleToolbar(); });
}

CTemplateView::~CTemplateView() {
    // The options command keeps a pointer to the page, so it is cleared and the command taken off
    // the list while the page's members still exist.
    m_OptionsModule.SetPage(nullptr);
    m_Commands.RemoveAll();
}

CScrollViewTemplatesType* CTemplateView::Grid(ANNOTATION_TYPE type) const {
    const auto it = m_Groups.find(type);
    return it == m_Groups.end() ? nullptr : it->second.grid.get();
}

CButton* CTemplateView::GroupCheck(ANNOTATION_TYPE type) const {
    const auto it = m_Groups.find(type);
    return it == m_Groups.end() ? nullptr : it->second.check.get();
}

void CTemplateView::OnRegister() {
    auto* manager = CommMngr();
    if (!manager)
        return;
    m_pKeys = manager->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr);
    // Without the shared key map nothing is registered and m_RelabelTargets stays as it was, empty
    // on a first call, in which case RelabelByLetter finds no target type.
    if (!m_pKeys)
        return;
    m_RelabelTargets.clear();
    // The loop counts through the numeric values from AT_BEAT_UNKNOWN to AT_BEAT_FUSION, so it
    // relies on the beat types between them being consecutive.
    for (int type = int(AS::AT_BEAT_UNKNOWN); type <= int(AS::AT_BEAT_FUSION); ++type)
        m_RelabelTargets.push_back(ANNOTATION_TYPE(type));
    constexpr int ctrl = 17, shift = 16, alt = 18;
    m_pKeys->AddFeature("MoveBeat_Template", ctrl, 'M', "Adjust beats detection point of selected template",
                        kFeatureGroup);
    m_pKeys->AddFeature("MergeTmplates", 0, 'L', "Merge templates", kFeatureGroup);
    m_pKeys->AddFeature("ExplodeTemplates", shift, 'L', "Explode template", kFeatureGroup);
    m_pKeys->AddFeature("MoveBeatRight_1", 0, int(VK_RIGHT), "Adjust detection position to the right (by 1 sample)",
                        kFeatureGroup);
    m_pKeys->AddFeature("MoveBeatLeft_1", 0, int(VK_LEFT), "Adjust detection position to the left (by 1 sample)",
                        kFeatureGroup);
    m_pKeys->AddFeature("MoveBeatRight_10", shift, int(VK_RIGHT),
                        "Adjust detection position to the right (by 10 samples)", kFeatureGroup);
    m_pKeys->AddFeature("MoveBeatLeft_10", shift, int(VK_LEFT), "Adjust detection position to the left (by 10 samples)",
                        kFeatureGroup);
    // Each letter must be the label of a type in m_RelabelTargets, because the search result is
    // dereferenced without a test. The letter serves as both the key pressed with Alt and the end
    // of the name: "V" registers "TMP_RenameBeatTo_V", from which RelabelByLetter reads the "V"
    // back.
    for (const char* letter : {"U", "X", "N", "S", "C", "B", "P", "V", "E", "F"}) {
        const ANNOTATION_TYPE type =
            *std::find_if(m_RelabelTargets.begin(), m_RelabelTargets.end(), [letter](ANNOTATION_TYPE t) {
                return std::string(AS::GetAnnotationTypeLabel(unsigned(t))) == letter;
            });
        m_pKeys->AddFeature(std::string("TMP_") + kRenameFeature + letter, alt, letter[0],
                            std::string("Relabel selected template to ") + AS::GetBeatTypeName(unsigned(type)),
                            kFeatureGroup);
    }
    m_pKeys->AddFeature("TMPAddNoiseRegion", alt, 'A', "Add noise region around the beats of selected template",
                        kFeatureGroup);
    m_pKeys->AddFeature("TMPDeletebeats", alt, int(VK_DELETE), "Delete beats of selected template", kFeatureGroup);
}

// ---- window life ----

void CTemplateView::LoadSettings() {
    // A second window of the same page object keeps the settings already in memory; reading the
    // file again could replace choices made since the first load.
    if (m_bSettingsLoaded)
        return;
    m_bSettingsLoaded = true;
    // Without a configuration folder the page keeps its settings for the session only: no file is read or written
    // in whatever folder the process happens to run in.
    m_sOptionsPath.clear();
    if (auto* manager = CommMngr())
        if (std::string folder = manager->FindSharedObject(Shared::kConfigurationPath).value_or(std::string());
            !folder.empty())
            m_sOptionsPath = folder + (folder.back() == '/' ? "" : "/") + "TemplateView.txt";
    // Set before the file is read, so that it acts as a default and not as an override of what the
    // file brings.
    m_Settings.Options.RhythmViewOptions()->Superimposed = false;
    if (!m_sOptionsPath.empty())
        LoadTemplateViewSettings(m_sOptionsPath, m_Settings);
    // Comes after the file, so that the grid, signal and annotation options shared by the program
    // win over those saved with the page.
    ApplySharedDisplayOptions();
    PrepareCellOptions();
}

// The order matters: the settings are loaded first because the toolbar limits, the toggle button
// and the new grids read them. m_bWindowCreated is set after the controls exist, as the layout
// methods return at once without it and otherwise use the controls untested.
bool CTemplateView::OnInitDialog() {
    LoadSettings();
    m_Toolbar.OnCreate(this);
    // The cells take their leads and seconds from the template settings: only the millivolts are the user's.
    m_Toolbar.ShowLeadsCombo(false);
    m_Toolbar.ShowSecondsCombo(false);
    // With grid style 1 DrawTemplateCell works out the millivolts from the size of the cell, so a
    // choice by the user would have no effect and the box is hidden.
    m_Toolbar.ShowMVoltsCombo(m_Settings.Options.RhythmOptions.GridOptions.GridStyle != 1);
    for (unsigned id : {1025u, 1028u, 1029u, 1030u, 1031u, 1032u})
        m_Toolbar.DeleteButton(id);
    // The update handlers repeat the limits of OnAddRow and OnRemoveRow, 1 to 20 rows, so the
    // button is greyed where the method would refuse. A new limit has to be changed in both
    // places.
    m_Toolbar.AddButton(
        MakeIcon(EIcon::AddRow), "Add Row", -1, [this] { OnAddRow(); },
        [this](Velt::Platform::CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(m_Settings.RowsToDisplay < 20);
        });
    m_Toolbar.AddButton(
        MakeIcon(EIcon::RemoveRow), "Remove Row", -1, [this] { OnRemoveRow(); },
        [this](Velt::Platform::CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(m_Settings.RowsToDisplay > 1);
        });
    m_Toolbar.AddButton(
        MakeIcon(EIcon::Comparison), "Toggle on/off template types comparison", -1, [this] { OnToggleComparison(); },
        [this](Velt::Platform::CCmdUI* ui) { ui->SetCheck(m_Settings.ComparisonEnabled ? 1 : 0); });
    m_Toolbar.AddButton(
        MakeIcon(EIcon::AutoMerge), "Auto Merge Templates", -1, [this] { AutoMergeTemplates(); },
        [](Velt::Platform::CCmdUI* ui) { ui->SetCheck(0); });
    m_Toolbar.AddButton(
        MakeIcon(EIcon::Settings), "Edit Settings", -1, [this] { EditSettings(); },
        [](Velt::Platform::CCmdUI* ui) { ui->SetCheck(0); });

    m_ToggleButton.Create("", WS_CHILD | BS_PUSHLIKE | BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), this, kToggleButtonId);
    m_ToggleButton.ShowWindow(SW_HIDE);
    m_ToolTip.Create(this);
    m_ToolTip.AddTool(&m_ToggleButton, ToggleToolTip());
    m_ToolTip.Activate(TRUE);
    UpdateToggleButton();

    CreateGroupControls();
    m_OptionsModule.SetPage(this);
    m_bWindowCreated = true;
    LayoutToolbar();
    return true;
}

// The settings are written here and not at every change, so row count, complex type and toolbar
// state reach the file when the window closes. An empty path means there is no configuration
// folder, and then nothing is written. Clearing the flag afterwards keeps a late size or paint
// event away from the destroyed controls.
void CTemplateView::OnDestroy() {
    if (!m_sOptionsPath.empty())
        SaveTemplateViewSettings(m_sOptionsPath, m_Settings);
    ResetGroupControls(true);
    m_bWindowCreated = false;
}

void CTemplateView::OnSize(UINT, int, int) {
    // Size events can arrive while the window is still being built, before the grids and check
    // boxes that the layout dereferences exist.
    if (!m_bWindowCreated)
        return;
    LayoutToolbar();
    LayoutAndPaint();
}

void CTemplateView::OnPaint() {
    CPaintDC dc(this);
    if (!m_bWindowCreated)
        return;
    const CRect client = GetClientRect();
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // Two empty states are told apart: no templates at all, and templates whose groups are all
    // unchecked. The second message goes below the strip of check boxes, which stays free for the
    // user to pick a group.
    if (!m_pTemplates || m_pTemplates->empty()) {
        CFont* old = dc.SelectObject(&m_CheckFont);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 10, "No data to display.");
        dc.SelectObject(old);
        return;
    }
    if (CountCheckedGroups() == 0) {
        CRect band(m_DrawingArea.left, m_DrawingArea.top + 25, m_DrawingArea.right, m_DrawingArea.bottom);
        dc.FillSolidRect(&band, GetSysColor(COLOR_MENU));
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, m_DrawingArea.top + 30, "No Templates are selected");
    }
}

void CTemplateView::OnSetActive() {
    // ReceiveData ignores shortcut keys until this is set, and then also asks whether the page's
    // widget is visible.
    m_bActive = true;
}

// ---- options ----

void CTemplateView::ApplySharedDisplayOptions() {
    // An object that is not shared leaves the page's own option as it is, so the page also works
    // with none of them present.
    if (auto* manager = CommMngr()) {
        if (auto* grid = manager->FindSharedObject(Shared::kGridOptions).value_or(nullptr))
            m_Settings.Options.SetGridOptions(*grid);
        if (auto* signal = manager->FindSharedObject(Shared::kSignalOption).value_or(nullptr))
            m_Settings.Options.SetSignalOptions(*signal);
        if (auto* annotations = manager->FindSharedObject(Shared::kAnnOptions).value_or(nullptr))
            m_Settings.Options.SetAnnotationOptions(*annotations);
    }
    // The options just copied in can bring back a time line or hide the caliper, so the rules for
    // template cells have to be put on again after every such copy.
    PrepareCellOptions();
    // LoadSettings calls this before the toolbar has a window; OnInitDialog then sets the box
    // itself.
    if (m_Toolbar.IsWindow())
        m_Toolbar.ShowMVoltsCombo(m_Settings.Options.RhythmOptions.GridOptions.GridStyle != 1);
}

// Both option sets are prepared because DrawTemplateCell picks one of them by bRhythmActive.
void CTemplateView::PrepareCellOptions() {
    // Template cells show the beat mark with its caliper, no time line and none of the strip's decorations.
    for (Velt::Graphics::CECGDrawOptions* draw :
         {m_Settings.Options.RhythmECGDrawOptions(), m_Settings.Options.RepBeatECGDrawOptions()}) {
        if (Velt::Graphics::CAnnOptions* beats = draw->AnnOptions.GetOptions(AS::AM_BEAT)) {
            Velt::Graphics::CAnnOptions copy = *beats;
            copy.DisplayCaliper = true;
            draw->AnnOptions.SetOptions(AS::AM_BEAT, copy, true);
        }
        draw->ViewOptions.DisplayTimeline = 0;
        draw->ViewOptions.bShowDateTime = false;
    }
}

void CTemplateView::UpdateToggleButton() {
    if (auto* button = qobject_cast<QAbstractButton*>(m_ToggleButton.Widget())) {
        const auto icon = MakeIcon(m_Settings.HideToolbar ? EIcon::Show : EIcon::Hide, 10, 8);
        button->setIcon(QIcon(QPixmap::fromImage(*icon)));
        button->setIconSize(QSize(10, 8));
    }
    m_ToolTip.UpdateTipText(ToggleToolTip(), &m_ToggleButton);
}

std::string CTemplateView::ToggleToolTip() const {
    return m_Settings.HideToolbar ? "Show toolbar" : "Hide toolbar";
}

// ---- the recording ----

void CTemplateView::RebuildTemplateLeads() {
    // The list is cleared first, so any failure below leaves it empty. Each pair holds the lead's
    // index in the recording and its channel in the templates, which counts the masked leads
    // alone: mask 5 on a recording with three leads gives (0, 0) and (2, 1). Any choice made in
    // the settings dialog is replaced.
    m_TemplateLeads.clear();
    if (!m_pHolter)
        return;
    // Only the leads are looked at: a chunk without annotations, whose copying would first index the whole
    // recording's annotations (megabytes a recorded day).
    std::shared_ptr<CECG> ecg;
    try {
        ecg = m_pHolter->GetChunck(0, 10);
    } catch (const std::exception&) {
        return;
    }
    if (!ecg)
        return;
    const auto* options = DetectorOptions();
    // Without detector options mask 3 is assumed, that is the first two leads; EditSettings uses
    // the same fallback, and the two must agree.
    const int mask = options ? options->GetChnlMaskTemplates() : 3;
    int n = 0;
    // The bound of 32 keeps the shift within the bits of an int when a recording has more leads
    // than the mask can describe.
    for (int i = 0; i < int(ecg->size()) && i < 32; ++i)
        if (mask & (1 << i))
            m_TemplateLeads.emplace_back(i, n++);
}

Sordel::CVeltBeatDetectorOptions* CTemplateView::DetectorOptions() {
    // Null when there is no manager or nothing is shared under this id, so callers that read the
    // options need a fallback of their own.
    auto* manager = CommMngr();
    return manager ? manager->FindSharedObject(Shared::kBeatDetectorOptions).value_or(nullptr) : nullptr;
}

// Dispatches by data id. Payloads arrive untyped and CastData may throw, so each cast sits in its
// own try block and an unreadable payload ends in a log entry or is ignored, without passing the
// exception to the sender.
void CTemplateView::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case DataIds::kDataClear:
    case DataIds::kDataClosing:
        // The grids hold templates of the recording: they are emptied with it, so that no edit reaches them.
        m_pHolter = nullptr;
        m_pTemplates = nullptr;
        ResetGroupControls(false);
        if (uiDataId == DataIds::kDataClear)
            LayoutAndPaint();
        break;
    case DataIds::kDataRecording:
        try {
            // The grids are emptied before the new payload is even read, because they still hold
            // templates of the recording shown so far.
            ResetGroupControls(false);
            CHolter* recording = nullptr;
            Velt::Framework::CastData(data, recording);
            m_pHolter = recording;
            m_pTemplates = recording ? &recording->GetTemplates() : nullptr;
            RebuildTemplateLeads();
        } catch (const std::exception& e) {
            // A recording the page cannot take is not shown half: the page stays empty and says why in the log.
            m_pHolter = nullptr;
            m_pTemplates = nullptr;
            LogError(__FILE__, __LINE__, "The templates page cannot show the recording", e);
        }
        // Also runs after a failed cast: the template pointer is null then, so the refresh stops
        // after emptying the groups and the layout shows the empty page.
        RefreshGroups(true);
        LayoutAndPaint();
        break;
    case DataIds::kDataEdited:
        // With no templates left there are no cells to choose leads for, so the details of the
        // change are not examined.
        if (!m_pTemplates || m_pTemplates->empty()) {
            RefreshGroups(false);
            LayoutAndPaint();
            break;
        }
        try {
            Editing::CChangedDataDetails* changes = nullptr;
            Velt::Framework::CastData(data, changes);
            const std::string from = sender ? sender : "";
            // The leads are derived again just for snapshot changes from these two senders. Any
            // other edit keeps m_TemplateLeads, and with it the leads the user picked in the
            // settings dialog.
            if (changes && changes->m_bHasSnapshot && (from == "06A_QuickScan" || from == "09_TemplateBuilder"))
                RebuildTemplateLeads();
        } catch (const std::exception& e) {
            LogError(__FILE__, __LINE__, "The templates' leads were not rebuilt after the change", e);
        }
        RefreshGroups(false);
        LayoutAndPaint();
        break;
    case DataIds::kDataOptionsChanged:
        ApplySharedDisplayOptions();
        RefreshGroups(false);
        LayoutAndPaint();
        break;
    case DataIds::kDataAnnotationList: {
        // Runs before the sender is tested, so the visible selection is dropped for a list sent by
        // this page as well.
        for (const auto& [type, group] : m_Groups)
            if (group.grid)
                group.grid->ClearVisibleSelection();
        if (sender && std::string(sender) == Name())
            break;
        Velt::Framework::CAnnotationsVector* list = nullptr;
        bool readable = true;
        try {
            Velt::Framework::CastData(data, list);
        } catch (const std::exception&) {
            readable = false;
        }
        // An empty list comes before a run that replaces the annotations (the analysis modules send one of their
        // own kind): the grids let go of the templates until the run's change record arrives.
        if (!readable || (list && list->annotations.empty())) {
            // DetachGrids stores the current selection for the next refresh. Here those templates
            // are about to be replaced, so the stored pointers are thrown away straight after, or
            // RefreshGroups would try to select them.
            DetachGrids();
            m_KeptSelection.clear();
            break;
        }
        if (!list || !m_pTemplates || !list->annotations.front() || !list->annotations.front()->HasTemplate())
            break;
        // The list is matched to a template by the number on its first annotation. The template
        // gets selected only if the list holds the whole of it: the same number of beats, and
        // equal beats at each position. A list of 11 beats out of a template of 12 changes
        // nothing.
        CTemplateECG* templ = m_pTemplates->GetTemplate(list->annotations.front()->GetTemplateNumber());
        if (!templ || std::size_t(templ->m_nBeatCount) != list->annotations.size())
            break;
        for (std::size_t i = 0; i < list->annotations.size(); ++i)
            if (!list->annotations[i] || !(**templ->GetAnnotation(unsigned(i)) == *list->annotations[i]))
                return;
        SelectTemplateFromOutside(templ);
        break;
    }
    case DataIds::kDataShortcutFeature: {
        // Only the page in front takes the keys: a page whose tab is behind another is not shown.
        if (!m_bActive || !Widget() || !Widget()->isVisible())
            break;
        std::string feature;
        try {
            Velt::Framework::CastData(data, feature);
        } catch (const std::exception&) {
            break;
        }
        {
            const COutBoundOn on(*this);
            RunShortcutFeature(feature);
        }
        break;
    }
    case DataIds::kDataPrePrint: {
        Velt::Framework::CItemToPrint* item = nullptr;
        try {
            Velt::Framework::CastData(data, item);
            // The page answers for report items 0 to 9; another id belongs to someone else and is
            // left untouched.
            if (item && item->ItemId >= 0 && item->ItemId <= 9)
                DrawReportPage(*item);
        } catch (const std::exception& e) {
            LogError(__FILE__, __LINE__, "The templates' report page is left empty", e);
        }
        break;
    }
    default:
        break;
    }
}

// Answers two requests: the first appends the page's report items to the caller's list, the second
// prepares one item for printing. The payload is a pointer to the caller's object, filled in
// place, so nothing is returned.
void CTemplateView::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    try {
        if (uiDataId == DataIds::kDataPrePrint) {
            std::vector<std::pair<std::string, int>>* items = nullptr;
            Velt::Framework::CastData(data, items);
            if (items)
                for (auto& entry : ListReportItems())
                    items->push_back(std::move(entry));
        } else if (uiDataId == DataIds::kDataReportPageCount) {
            Velt::Framework::CItemToPrint* item = nullptr;
            Velt::Framework::CastData(data, item);
            if (item)
                PrepareReportItem(*item);
        }
    } catch (const std::exception&) {
        // another payload: not ours
    }
}

// ---- the groups ----

void CTemplateView::CreateGroupControls() {
    LOGFONT font = Velt::Graphics::SystemFontWith(12, FW_NORMAL, "Arial");
    // The font is released first because the controls are built again whenever the window is.
    m_CheckFont.DeleteObject();
    m_CheckFont.CreateFontIndirect(&font);
    // Static, so the numbering goes on when the controls are built again or a second page exists,
    // and no two grids get the same id: the first ten take 6051 to 6060, the next ten start at
    // 6061.
    static UINT nextGridId = 6051;
    const auto& order = GroupOrder();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const ANNOTATION_TYPE type = order[k];
        // Creates the map entry. Both members are filled in this loop, and the layout and check
        // box code dereferences them without a test, so an entry must not exist with one of them
        // missing.
        SGroup& group = m_Groups[type];
        group.grid = std::make_unique<CScrollViewTemplatesType>(&m_Settings.Options, m_Settings.ComplexType,
                                                                m_Settings.RowsToDisplay);
        group.grid->Create("", WS_CHILD | WS_BORDER, CRect(0, 0, 300, 300), this, nextGridId++);
        group.grid->ShowWindow(SW_HIDE);
        group.grid->OnInitialUpdate();
        group.grid->SetShortcutKeys(m_pKeys);
        CScrollViewTemplatesType& grid = *group.grid;
        grid.OnTemplateBeatsRequested.connect(
            [this](Velt::Framework::CAnnotationsVector* beats) { OnShowTemplateBeats(beats); });
        // The lists are taken by value. The edit that follows empties the grid that raised the
        // signal, and a reference into the grid's own selection would lose its contents halfway.
        grid.OnMergeRequested.connect([this](TemplateList list) { MergeTemplates(list); });
        grid.OnNoiseRegionRequested.connect([this](TemplateList list) { AddNoiseRegion(list); });
        grid.OnRelabelRequested.connect([this](TemplateList list, ANNOTATION_TYPE to) { RelabelTemplates(list, to); });
        grid.OnAdjustDetectionRequested.connect([this](CTemplateECG* templ) { AdjustDetectionPosition(templ); });
        grid.OnExplodeRequested.connect([this](CTemplateECG* templ) { ExplodeTemplate(templ); });
        grid.OnDeleteBeatsRequested.connect([this](TemplateList list) { DeleteTemplateBeats(list); });
        grid.OnGridClicked.connect([this](ANNOTATION_TYPE t) { ClearOtherSelections(t); });
        grid.OnGridRightClicked.connect([this](ANNOTATION_TYPE t) { ClearOtherSelections(t); });
        group.check = std::make_unique<CButton>();
        // The id carries the position in GroupOrder, which OnGroupCheck turns back into the type.
        group.check->Create(AS::GetAnnotationTypeLabel(unsigned(type)), WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 30, 30),
                            this, kFirstGroupCheckId + UINT(k));
        group.check->SetFont(&m_CheckFont);
        group.check->ShowWindow(SW_HIDE);
    }
}

void CTemplateView::LayoutToolbar() {
    // Works out the area left for the grids, so it must run before LayoutAndPaint whenever the
    // window size or the toolbar's visibility changes. The margin of 2 holds for the left, right
    // and bottom edges; the top is replaced by the toolbar's height, or by 0 when it is hidden.
    if (!m_bWindowCreated)
        return;
    CRect area = GetClientRect();
    area.DeflateRect(2, 2);
    m_Toolbar.SetPos(CRect(0, 0, area.Width(), m_Settings.HideToolbar ? 0 : kToolbarHeight));
    area.top = m_Settings.HideToolbar ? 0 : kToolbarHeight;
    m_DrawingArea = area;
}

int CTemplateView::CountCheckedGroups() const {
    int checked = 0;
    for (const auto& [type, group] : m_Groups)
        checked += group.check && group.check->GetCheck() ? 1 : 0;
    return checked;
}

// Brings the windows in line with the present state: with no templates, or no group that can be
// checked, everything is hidden and OnPaint writes a message; otherwise the checked grids share
// the drawing area from top to bottom. It may check a box itself, so the number of checked groups
// can differ after the call.
void CTemplateView::LayoutAndPaint() {
    if (!m_bWindowCreated)
        return;
    const bool any = m_pTemplates && !m_pTemplates->empty();
    m_ToggleButton.ShowWindow(any ? SW_SHOW : SW_HIDE);
    m_Toolbar.ShowHeaderInfo(false);
    const auto hideAll = [this] {
        for (auto& [type, group] : m_Groups) {
            group.check->ShowWindow(SW_HIDE);
            group.grid->ShowWindow(SW_HIDE);
        }
    };
    if (!any) {
        m_Toolbar.ShowWin(false, nullptr, nullptr);
        hideAll();
        Invalidate();
        return;
    }
    m_Toolbar.ShowWin(!m_Settings.HideToolbar, nullptr, nullptr);
    // The lead list can be empty when the recording's leads could not be read, so the count is
    // held at 1 or more.
    m_Settings.Options.RhythmViewOptions()->LeadPerColumn = std::max<int>(1, int(m_TemplateLeads.size()));
    // At least one group should be on view, so the first enabled box in group order is checked.
    // Boxes of groups without templates are disabled by RefreshGroups and therefore passed over.
    if (CountCheckedGroups() == 0)
        for (ANNOTATION_TYPE type : GroupOrder())
            if (m_Groups[type].check->IsWindowEnabled()) {
                m_Groups[type].check->SetCheck(1);
                break;
            }
    if (CountCheckedGroups() == 0) {
        m_Toolbar.ShowWin(false, nullptr, nullptr);
        hideAll();
        Invalidate();
        return;
    }
    const CRect area = m_DrawingArea;
    m_ToggleButton.MoveWindow(0, area.top, 20, 13);
    const int n = CountCheckedGroups();
    // The top 22 pixels are kept for the check boxes and the checked groups share the rest evenly:
    // an area 642 pixels high with two groups gives (642 - 22) / 2 = 310 each. The division is
    // safe from zero because the case of no checked group has returned above.
    const int h = (area.bottom - area.top - 22) / n;
    CRect box(-17, area.top + 2, 18, area.top + 22);
    // Starts one grid height too high, since the loop moves the rectangle down before using it.
    // With the area's top at 40 and a height of 310 it begins at -248, and the first checked grid
    // lands at 62.
    CRect gridRect(area.left, area.top + 22 - h, area.right, area.top + 22);
    for (ANNOTATION_TYPE type : GroupOrder()) {
        SGroup& group = m_Groups[type];
        // The box moves on just for groups that have templates, so the visible boxes stand side by
        // side without gaps: the first at 23, the second at 63, whatever types lie between them.
        if (group.grid->GetTemplateCount() > 0) {
            box.OffsetRect(40, 0);
            group.check->MoveWindow(&box);
            group.check->ShowWindow(SW_SHOW);
        } else {
            group.check->ShowWindow(SW_HIDE);
        }
        if (group.check->GetCheck()) {
            gridRect.OffsetRect(0, h);
            // The grids keep their own copies of these choices, so a change in the settings, leads
            // or row count takes effect here, at the next layout.
            group.grid->SetComplexType(m_Settings.ComplexType);
            group.grid->SetLeads(m_TemplateLeads);
            group.grid->SetRows(m_Settings.RowsToDisplay);
            group.grid->Resize(gridRect.left, gridRect.top, gridRect.right, gridRect.bottom);
            group.grid->ShowWindow(SW_SHOW);
            group.grid->Invalidate();
        } else {
            group.grid->ShowWindow(SW_HIDE);
        }
    }
    Invalidate();
}

// The box has already switched itself when this runs, so the code corrects the result where
// needed. Without comparison the boxes act like radio buttons; with it, up to two may be checked.
void CTemplateView::OnGroupCheck(unsigned id) {
    const int k = int(id) - int(kFirstGroupCheckId);
    if (k < 0 || k >= int(GroupOrder().size()))
        return;
    CButton& clicked = *m_Groups[GroupOrder()[std::size_t(k)]].check;
    if (!m_Settings.ComparisonEnabled) {
        for (auto& [type, group] : m_Groups)
            if (group.check.get() != &clicked)
                group.check->SetCheck(0);
        // A click on the one checked box has just cleared it. It is set again, so that the page
        // does not jump to another group or go blank.
        if (CountCheckedGroups() == 0)
            clicked.SetCheck(1);
    } else if (CountCheckedGroups() > 2) {
        // The count includes the box just clicked, so a third check gives 3 and is taken back,
        // leaving the earlier two as they were.
        MessageBox("Cannot select more than two template groups for comparison.", {}, MB_OK);
        clicked.SetCheck(0);
    }
    LayoutAndPaint();
}

void CTemplateView::OnToggleComparison() {
    m_Settings.ComparisonEnabled = !m_Settings.ComparisonEnabled;
    // Switching on fills up to two checked groups in group order, taking enabled boxes only; a
    // recording with templates of a single type stays at one. With two already checked there is
    // nothing to lay out again.
    if (m_Settings.ComparisonEnabled) {
        if (CountCheckedGroups() != 2) {
            for (ANNOTATION_TYPE type : GroupOrder()) {
                if (CountCheckedGroups() >= 2)
                    break;
                CButton& check = *m_Groups[type].check;
                if (check.IsWindowEnabled() && !check.GetCheck())
                    check.SetCheck(1);
            }
            LayoutAndPaint();
        }
    } else if (CountCheckedGroups() == 2) {
        // Switching off keeps the first checked group in group order, not the one the user checked
        // first.
        bool first = true;
        for (ANNOTATION_TYPE type : GroupOrder()) {
            CButton& check = *m_Groups[type].check;
            if (!check.GetCheck())
                continue;
            if (!first)
                check.SetCheck(0);
            first = false;
        }
        LayoutAndPaint();
    }
}

void CTemplateView::OnAddRow() {
    // Tested here as well as in the button's update handler, so the limit holds however the method
    // is reached.
    if (m_Settings.RowsToDisplay >= 20)
        return;
    ++m_Settings.RowsToDisplay;
    LayoutAndPaint();
}

void CTemplateView::OnRemoveRow() {
    if (m_Settings.RowsToDisplay <= 1)
        return;
    --m_Settings.RowsToDisplay;
    LayoutAndPaint();
}

void CTemplateView::OnToggleToolbar() {
    m_Settings.HideToolbar = !m_Settings.HideToolbar;
    UpdateToggleButton();
    LayoutToolbar();
    LayoutAndPaint();
}

// With destroy false the controls stay but lose their templates and checks, which is how the page
// lets go of a recording. With destroy true the windows are closed before the map is cleared,
// since clearing it deletes the objects that own them.
void CTemplateView::ResetGroupControls(bool destroy) {
    for (auto& [type, group] : m_Groups) {
        if (group.check && group.check->IsWindow())
            group.check->SetCheck(0);
        if (group.grid)
            group.grid->ClearTemplates();
        if (destroy) {
            if (group.grid && group.grid->IsWindow())
                group.grid->DestroyWindow();
            if (group.check && group.check->IsWindow())
                group.check->DestroyWindow();
        }
    }
    if (destroy)
        m_Groups.clear();
}

bool CTemplateView::IsEditingLocked() {
    // Every edit of the page (menus, keys, buttons) asks when it runs: the recording may have been confirmed since
    // the grids were filled.
    return CommMngr() && IsRecordConfirmed();
}

// Answers true without a manager, but RefreshGroups and IsEditingLocked test for the manager
// themselves, so neither depends on that answer. When the status query throws, the default status
// made below is the one compared.
bool CTemplateView::IsRecordConfirmed() {
    if (!CommMngr())
        return true;
    Editing::CHolterStatus status;
    try {
        status = AskRegisteredModule<Editing::CHolterStatus>(DataIds::kDataStatus, Names::kStatusModuleName);
    } catch (const std::exception& e) {
        LogError(__FILE__, __LINE__, "The recording's status is unknown; it is taken as not confirmed", e);
    }
    return status.m_eStatus == Editing::CONFIRMED;
}

// Refills the grids from the recording. With reset true, for a new recording, the first groups
// that have templates are checked; with false, after an edit or an option change, the checks and
// the selection from before are restored. It does not lay out the page: the caller follows it with
// LayoutAndPaint.
void CTemplateView::RefreshGroups(bool reset) {
    if (m_Groups.empty())
        return;
    // After an edit the grids were emptied: the selection they had then is the one to restore.
    const TemplateList selected = m_KeptSelection.empty() ? GetSelectedTemplates() : m_KeptSelection;
    m_KeptSelection.clear();
    // The checks have to be noted before ResetGroupControls, which clears them together with the
    // grids' templates.
    std::vector<ANNOTATION_TYPE> checked;
    for (ANNOTATION_TYPE type : GroupOrder())
        if (m_Groups[type].check->GetCheck())
            checked.push_back(type);
    ResetGroupControls(false);
    if (!m_pTemplates || m_pTemplates->empty())
        return;
    // One group is opened for a new recording, or two when comparison is on. Empty groups do not
    // count: if the first type has no templates, the second one in order is checked.
    const int m = m_Settings.ComparisonEnabled ? 2 : 1;
    int i = 0;
    const bool editing = CommMngr() && !IsRecordConfirmed();
    for (ANNOTATION_TYPE type : GroupOrder()) {
        SGroup& group = m_Groups[type];
        const TemplateList templates = m_pTemplates->GetTemplatesOfGroup(int(type));
        group.grid->SetTemplates(templates);
        // This decides what the grids offer at the time they are filled; the edit methods ask
        // again through IsEditingLocked when they run.
        group.grid->SetEditingAllowed(editing);
        if (reset && !templates.empty() && i < m) {
            group.check->SetCheck(1);
            ++i;
        } else {
            group.check->SetCheck(0);
        }
        group.check->EnableWindow(templates.empty() ? FALSE : TRUE);
    }
    if (reset)
        return;
    for (ANNOTATION_TYPE type : checked) {
        SGroup& group = m_Groups[type];
        // A group whose last template went with the edit is now disabled, so its earlier check is
        // not restored.
        if (!group.check->IsWindowEnabled())
            continue;
        group.check->SetCheck(1);
        for (CTemplateECG* templ : selected)
            group.grid->SelectTemplate(templ);
    }
}

// Returns the selection of the first grid in group order that has one. Selections in two grids are
// not joined, which is why a click in one grid clears the others through ClearOtherSelections.
TemplateList CTemplateView::GetSelectedTemplates() const {
    for (ANNOTATION_TYPE type : GroupOrder()) {
        const auto it = m_Groups.find(type);
        if (it == m_Groups.end() || !it->second.grid)
            continue;
        TemplateList selected = it->second.grid->GetSelectedTemplates();
        if (!selected.empty())
            return selected;
    }
    return {};
}

// Shows the template's group alone, even when comparison is on, as all other boxes are cleared
// first. The selection is made before the layout, which then shows the grid and repaints it.
void CTemplateView::SelectTemplateFromOutside(CTemplateECG* templ) {
    if (!templ || m_Groups.empty())
        return;
    for (auto& [type, group] : m_Groups) {
        group.grid->ClearVisibleSelection();
        group.check->SetCheck(0);
    }
    const auto it = m_Groups.find(ANNOTATION_TYPE(templ->m_nBeatType));
    if (it == m_Groups.end())
        return;
    it->second.check->SetCheck(1);
    it->second.grid->SelectTemplate(templ);
    LayoutAndPaint();
}

// The messages go out in a fixed order: the list of beats, then its first beat as the active one,
// then the request to show the strip editor, so that page has its data before it comes to the
// front. For a list of 12 beats the text ends in " ( 1 of 12 )". An empty list sends a null active
// annotation.
void CTemplateView::OnShowTemplateBeats(Velt::Framework::CAnnotationsVector* beats) {
    if (!beats || !CommMngr())
        return;
    SendData(DataIds::kDataAnnotationList, beats);
    Velt::Framework::CAnnotationActive active;
    active.annotation = beats->annotations.empty() ? nullptr : beats->annotations.front().get();
    active.text = beats->name + " ( 1 of " + std::to_string(beats->annotations.size()) + " )";
    SendData(DataIds::kDataActiveAnnotation, &active);
    SendData(DataIds::kDataShowPage, std::pair<std::string, std::list<std::string>>(Names::kStripEditorPageName, {}),
             Names::kMainFrameModuleName);
}

void CTemplateView::ClearOtherSelections(ANNOTATION_TYPE type) {
    for (auto& [groupType, group] : m_Groups)
        if (groupType != type && group.grid)
            group.grid->ClearVisibleSelection();
}

// ---- edits ----

void CTemplateView::SendChange(Editing::CChangedDataDetails& changes) {
    if (CommMngr())
        SendData(DataIds::kDataEdited, &changes);
}

void CTemplateView::DetachGrids() {
    // Long edits run on a worker thread under a progress window whose event loop repaints the page: the grids must
    // not draw templates the edit is changing or deleting. They are filled again when the edit has ended.
    m_KeptSelection = GetSelectedTemplates();
    // Must come after the selection is stored, because clearing a grid also ends its selection.
    for (auto& [type, group] : m_Groups)
        if (group.grid)
            group.grid->ClearTemplates();
}

// Every path that has called DetachGrids must end here, including one where the edit changed
// nothing; otherwise the grids stay empty and m_KeptSelection is carried over into a later
// refresh.
void CTemplateView::FinishEdit() {
    RefreshGroups(false);
    LayoutAndPaint();
}

namespace {

// The editing step of one template edit, over the shared options of the program.
struct SEditStep {
    // The editing object both performs the edit and serves as the change record given to
    // SendChange, so it has to live until the change has been sent. Without a manager it is built
    // with null options.
    SEditStep(CHolter* holter, Velt::Logging::CLogger* logger, Velt::Framework::CCommunicationManager* manager)
        : editing(holter, logger,
                  manager ? manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr) {}
    StripEditor::CDataEditing editing;
};

} // namespace

// The common pattern of the edits: check, detach the grids, edit, announce if something changed,
// refill. The list must not be a reference into a grid, because it is still read after the grids
// have been emptied.
void CTemplateView::RelabelTemplates(const TemplateList& templates, ANNOTATION_TYPE type) {
    if (templates.empty() || !m_pTemplates || !m_pHolter || IsEditingLocked())
        return;
    DetachGrids();
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    if (step.editing.ChangeBeatsType(BeatsOf(templates), type))
        SendChange(step.editing);
    FinishEdit();
}

void CTemplateView::MergeTemplates(const TemplateList& templates) {
    if (templates.empty() || !m_pTemplates || !m_pHolter || IsEditingLocked())
        return;
    DetachGrids();
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    Sordel::CTemplateWaveformGenerator generator(m_pHolter, DetectorOptions(), GetLogger());
    Sordel::CTemplateWaveformGenerator::ChangeList moved;
    // The generator reports the annotations it moved through the last argument. They are copied
    // into the editing step as pairs of new and previous annotation, so that receivers of the
    // change see both states; with nothing moved no change is sent.
    generator.MergeTemplates(templates, true, &moved);
    for (const Editing::CChangesObject& change : moved)
        step.editing.m_vMovedByTemplateMerge.emplace_back(change.m_Annotation, change.m_PreviousAnnotation);
    if (!moved.empty())
        SendChange(step.editing);
    FinishEdit();
}

void CTemplateView::ExplodeTemplate(CTemplateECG* templ) {
    if (!templ || !m_pTemplates || !m_pHolter || IsEditingLocked())
        return;
    // Both size checks come before DetachGrids, so a refusal or a "No" leaves the grids and the
    // selection as they were.
    if (templ->m_nBeatCount > kExplodeLimit) {
        MessageBox("The selected action (Explode Template) cannot be performed because the selected template  "
                   "contains more than " +
                       std::to_string(kExplodeLimit) + " beats.",
                   {}, MB_OK);
        return;
    }
    if (templ->m_nBeatCount > kExplodeQuestion &&
        MessageBox("The selected action (Explode Template) will generate " + std::to_string(templ->m_nBeatCount) +
                       " new templates and it could take some time.\nDo you want to proceed?",
                   {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DetachGrids();
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    Sordel::CTemplateWaveformGenerator generator(m_pHolter, DetectorOptions(), GetLogger());
    // New numbers above every number in use; the old template goes with its beats.
    int next = 0;
    // Template numbers in the map are not enough, since beats carry numbers too. With templates 0,
    // 3 and 7 and a beat marked 9, the new templates start at 10, so no new number meets one in
    // use.
    for (const auto& [number, entry] : *m_pTemplates)
        next = std::max(next, int(number) + 1);
    {
        // Only the annotations' template numbers are read: the beats' packed values stay so.
        const CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
        // The reader has to live as long as the loop, and its block ends before the explode step
        // starts to change the annotations.
        const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
        for (auto it = set.begin(); it != set.end(); ++it)
            if ((*it)->HasTemplate())
                next = std::max(next, (*it)->GetTemplateNumber() + 1);
    }
    // A template of one beat is already as small as it can be. The refill below still runs, since
    // the grids were emptied above.
    if (templ->m_vBeats.size() > 1) {
        Sordel::CTemplateWaveformGenerator::ChangeList moved;
        generator.ExplodeTemplate(templ, next, &moved);
        for (const Editing::CChangesObject& change : moved)
            step.editing.m_vMovedByTemplateMerge.emplace_back(change.m_Annotation, change.m_PreviousAnnotation);
        SendChange(step.editing);
    }
    FinishEdit();
}

std::optional<int> CTemplateView::ShowAdjustDialog(CTemplateECG& templ) {
    // A function set here takes the place of the dialog and supplies the shift directly; an empty
    // result means the same as a cancelled dialog.
    if (m_AdjustDialog)
        return m_AdjustDialog(templ);
    CECGAnnotationSet* set = templ.GetAnnotationSetCount() ? templ.GetAnnotationSet(0) : nullptr;
    if (!set)
        return std::nullopt;
    CECGAnnotationPtr mark = set->FindAnnotationOfType(AS::ANNOTATION_TYPE(templ.m_nBeatType));
    if (!mark)
        return std::nullopt;
    const double kept = mark->GetStart();
    // The dialog works on copies of the keys and options, so hiding the beat label for it does not
    // change how the page's cells look.
    Velt::Core::CShortCutKeys keys = m_pKeys ? *m_pKeys : Velt::Core::CShortCutKeys();
    Velt::Graphics::CECGViewOptions options = m_Settings.Options;
    options.RhythmECGDrawOptions()->AnnOptions.SetSecondaryLabel(AS::AM_BEAT, std::string(), true);
    StripEditor::CDlgBeatEditing dialog(&templ, mark.get(), options, keys, AS::AM_BEAT, true, nullptr, 0, 1, false,
                                        500);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    // The dialog moves the template's own mark. The difference is taken in whole samples and the
    // mark put back, so that the shift is applied once, by the editing step: a mark dragged from
    // 150 to 146 returns -4 and stands at 150 again.
    const int shift = int(mark->GetStart() - kept);
    mark->SetStart(kept);
    return shift;
}

void CTemplateView::AdjustDetectionPosition(CTemplateECG* templ) {
    if (!templ || !m_pTemplates || !m_pHolter || templ->m_vBeats.empty() || IsEditingLocked())
        return;
    // Runs with the grids still filled, because the recording is not changed yet; a cancelled
    // dialog therefore has nothing to restore.
    const std::optional<int> shift = ShowAdjustDialog(*templ);
    if (!shift)
        return;
    DetachGrids();
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    if (step.editing.ShiftTemplateBeats(templ, *shift))
        SendChange(step.editing);
    FinishEdit();
}

void CTemplateView::AddNoiseRegion(const TemplateList& templates) {
    if (templates.empty() || !m_pHolter || IsEditingLocked())
        return;
    DetachGrids();
    // The beats of all the templates go into one editing step, so the whole selection is announced
    // as a single change.
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    if (step.editing.CreateNoiseRegion(BeatsOf(templates)))
        SendChange(step.editing);
    FinishEdit();
}

void CTemplateView::DeleteTemplateBeats(const TemplateList& templates) {
    if (templates.empty() || !m_pHolter || IsEditingLocked())
        return;
    DetachGrids();
    SEditStep step(m_pHolter, GetLogger(), CommMngr());
    // The templates are read for their beats before the deletion starts and are not touched
    // afterwards, as they may not outlive their beats.
    if (step.editing.DeleteBeats(BeatsOf(templates)))
        SendChange(step.editing);
    FinishEdit();
}

void CTemplateView::AutoMergeTemplates() {
    if (!m_pHolter || IsEditingLocked())
        return;
    CWaitCursorScope wait;
    DetachGrids();
    // A private copy, so that switching automatic merging on for this run does not alter the
    // detector options shared with the rest of the program.
    Sordel::CVeltBeatDetectorOptions options;
    if (auto* shared = DetectorOptions())
        options = *shared;
    options.SetAutoMerge(1);
    Editing::CChangedDataDetails changes;
    Editing::CHolterStatus status;
    if (CommMngr()) {
        EnableOutBoundCommunication();
        try {
            status = AskRegisteredModule<Editing::CHolterStatus>(DataIds::kDataStatus, Names::kStatusModuleName);
        } catch (const std::exception& e) {
            LogError(__FILE__, __LINE__, "The recording's status is unknown; the undo step keeps an empty one", e);
        }
    }
    // The full state is stored before the merge begins; taken later, it would hold the merged
    // templates and could not serve as the state to go back to. The status goes in as text, from a
    // default status if the query failed.
    Velt::Session::StoreFullState(changes, *m_pHolter, status.ToString());
    Sordel::CTemplateWaveformGenerator generator(m_pHolter, &options, GetLogger());
    Velt::Graphics::CProgressDialog dialog("Merging Templates...please wait!",
                                           Velt::Graphics::CProgressDialog::MOD_JOB_PROGRESS, false, 500);
    // The job refers to the generator by reference, and the generator was given the address of the
    // local options. Both must outlive DoModal, which is why they are declared ahead of the
    // dialog.
    dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob([&generator] { generator.AutoMergeTemplates(); },
                                                              "Automerge Templates", generator,
                                                              [&generator] { return generator.GetStatusText(); }));
    dialog.DoModal();
    // Sent whether or not any templates were merged, since the job gives no result to test here.
    SendChange(changes);
    FinishEdit();
}

void CTemplateView::RelabelByLetter(const std::string& feature) {
    // Two kinds of feature name are accepted, the page's own and those containing "AddBeat_", so
    // the keys for adding a beat relabel the selected templates while this page is in front. Other
    // names are ignored here.
    if (feature.empty() ||
        (feature.find(kRenameFeature) == std::string::npos && feature.find("AddBeat_") == std::string::npos))
        return;
    const std::string letter(1, feature.back());
    const auto it = std::find_if(m_RelabelTargets.begin(), m_RelabelTargets.end(), [&letter](ANNOTATION_TYPE t) {
        return letter == AS::GetAnnotationTypeLabel(unsigned(t));
    });
    const TemplateList selected = GetSelectedTemplates();
    if (it != m_RelabelTargets.end() && !selected.empty())
        RelabelTemplates(selected, *it);
}

// The number of selected templates decides whether a feature runs: exactly one to adjust or
// explode, two or more to merge, one or more for the rest. The selection is a local copy, so it
// survives the emptying of the grids during the edit.
void CTemplateView::RunShortcutFeature(const std::string& feature) {
    const TemplateList selected = GetSelectedTemplates();
    if (feature == "MoveBeat_Template") {
        if (selected.size() == 1)
            AdjustDetectionPosition(selected.front());
    } else if (feature == "MergeTmplates") {
        if (selected.size() >= 2)
            MergeTemplates(selected);
    } else if (feature == "ExplodeTemplates") {
        if (selected.size() == 1)
            ExplodeTemplate(selected.front());
    } else if (feature == "TMPAddNoiseRegion") {
        if (!selected.empty())
            AddNoiseRegion(selected);
    } else if (feature == "TMPDeletebeats") {
        if (!selected.empty())
            DeleteTemplateBeats(selected);
    } else {
        RelabelByLetter(feature);
    }
}

// The dialog edits local copies, so Cancel leaves the page as it was. After OK the complex type
// goes through CheckedComplexType before it is stored, and the chosen leads stay in force until
// RebuildTemplateLeads next runs.
void CTemplateView::EditSettings() {
    int complexType = m_Settings.ComplexType;
    LeadPairs leads = m_TemplateLeads;
    const auto* options = DetectorOptions();
    CDlgTemplateComplex dialog(&complexType, m_pHolter, options ? options->GetChnlMaskTemplates() : 3, &leads, nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    m_Settings.ComplexType = CheckedComplexType(complexType);
    m_TemplateLeads = leads;
    LayoutAndPaint();
}

} // namespace Velt::TemplateView

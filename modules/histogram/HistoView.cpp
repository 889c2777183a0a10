/*
 * Turns the beats of a recording, or the measures stored per beat family, into histogram bins for
 * the graph, and passes the beats picked there on to the rest of the program. Incoming data mostly
 * just marks the beat list as outdated; the next paint reads the options, rebuilds the list and
 * then the bins, in that order. A choice in one of the lists skips the rebuild and computes the
 * bins again from the beats at hand. The drop-down positions double as indexes into the leads, the
 * label filters and the family groups, so lists and data must be filled in step. Edits run through
 * a separate editing object, and a successful one marks the list as outdated again and is
 * announced to the other modules.
 */
#include "modules/histogram/HistoView.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/controls/GraphicsIcons.h"
#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/HolterECG.h"
#include "model/editing/HolterStatus.h"
#include "modules/beatbybeat/FamiliesReviewer.h"
#include "modules/histogram/HistogramOptionsDlg.h"
#include "modules/stripeditor/StripEditing.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "vcore/VeltColorref.h"

#include <QImage>
#include <QPainter>

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <filesystem>
#include <list>
#include <optional>

namespace Velt::HistoView {

using namespace Velt::Platform;
using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;
namespace AS = Velt::AnnotationSpecification;

namespace {

constexpr const char* kOptionsFileName = "HistoView.txt";
// With an empty label this means that no lead is chosen.
constexpr int kAbsentLead = -9;
// Upper limit on the recorded channels that FillLeadList offers.
constexpr std::size_t kStandardLeads = 12;

// An empty folder gives the bare file name, which is a path relative to the working directory.
std::string OptionsPathIn(const std::string& folder) {
    return (std::filesystem::path(folder) / kOptionsFileName).string();
}

// The reset button's picture (16 x 16): three bars of a chart, the middle one selected, crossed out.
Velt::Graphics::HICON ResetSelectionIcon() {
    auto image = std::make_shared<QImage>(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the background must be cleared before drawing.
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(50, 50, 200));
    // The three bars share one base line at y = 15: 8 + 7, 6 + 9 and 3 + 12.
    painter.drawRect(1, 8, 4, 7);
    painter.drawRect(11, 6, 4, 9);
    painter.setBrush(QColor(99, 151, 208));
    painter.drawRect(6, 3, 4, 12);
    // Turned on only now, so that the bars keep sharp pixel edges and just the slanted lines are
    // smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    painter.drawLine(QPointF(3, 3), QPointF(13, 13));
    painter.drawLine(QPointF(13, 3), QPointF(3, 13));
    return image;
}

} // namespace

CHistogramOptionsModule::CHistogramOptionsModule() : CCommandModule("HistogramsOptions") {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Histograms";
    m_iMenuItemPosition = 9;
    m_bMenuItemSeparatorBefore = false;
}

void CHistogramOptionsModule::OnRegister() {
    if (auto* manager = CommMngr())
        m_sOptionsPath = OptionsPathIn(manager->FindSharedObject(Shared::kConfigurationPath).value_or(""));
}

// Works on the options file and not on the page's own copy: it loads the values afresh, lets the
// dialog change them and saves them. On cancel or a failed save the page is not told anything.
void CHistogramOptionsModule::Execute() {
    CHistogramOptions options;
    options.Load(m_sOptionsPath);
    CHistogramOptionsDlg dialog(options, nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    if (!options.Save(m_sOptionsPath))
        return;
    // The page re-reads its file and rebuilds at its next paint.
    Velt::Editing::CChangedDataDetails changed;
    // The record stays empty, which is enough here because the page's kDataEdited branch never
    // looks at the payload.
    SendDataNow(kDataEdited, &changed, CHistoView::kName);
}

CHistoView::CHistoView() : CGraphicModule(kName, "HistoView") {
    // The list is given the address of a member, which is why the destructor empties it again.
    m_Commands.Add(&m_OptionsModule);
    MapNotify(kVariableId, CBN_SELCHANGE, [this] { OnVariableChanged(); });
    MapNotify(kLabelFilterId, CBN_SELCHANGE, [this] { OnLabelFilterChanged(); });
    MapNotify(kLeadId, CBN_SELCHANGE, [this] { OnLeadChanged(); });
    MapNotify(kPeriodId, CBN_SELCHANGE, [this] { OnPeriodChanged(); });
    MapCommand(kOptionsId, [this] { OnOptions(); });
    MapCommand(kResetId, [this] { OnResetSelection(); });
    MapCommand(kToggleId, [this] { OnToggleButtons(); });
    m_Lead = CLeadID(LeadSpecification::LEAD_SPECIFICATION(kAbsentLead), std::string());
}

// Takes the address of m_OptionsModule out of the command list before the members are destroyed.
CHistoView::~CHistoView() {
    m_Commands.RemoveAll();
}

// Creates the controls hidden (no WS_VISIBLE) and mostly without a size; LayoutControls at the end
// gives them their places, and UpdateControlsVisibility later decides which are shown.
bool CHistoView::OnInitDialog() {
    const CRect none(0, 0, 0, 0);
    m_Graph.Create("", WS_CHILD, CRect(20, 20, 300, 300), this, kGraphId);
    m_Graph.SetOwner(this);
    m_VariableText.Create("Variable:", WS_CHILD, none, this, kVariableTextId);
    m_LabelFilterText.Create("Label filter:", WS_CHILD, none, this, kLabelFilterTextId);
    m_LeadText.Create("Lead:", WS_CHILD, none, this, kLeadTextId);
    m_PeriodText.Create("Period:", WS_CHILD, none, this, kPeriodTextId);
    m_LabelFilters.Create("", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kLabelFilterId);
    m_Variables.Create("", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kVariableId);
    m_LeadList.Create("", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kLeadId);
    m_Periods.Create("", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kPeriodId);
    m_OptionsButton.Create("Options", WS_CHILD | BS_PUSHBUTTON, none, this, kOptionsId);
    m_Reset.Create("", WS_CHILD | BS_PUSHBUTTON, none, this, kResetId);
    m_Toggle.Create("", WS_CHILD | BS_PUSHBUTTON, none, this, kToggleId);
    Velt::Graphics::SetButtonIcon(m_Reset, ResetSelectionIcon());
    if (m_ToolTips.Create(this)) {
        m_ToolTips.AddTool(&m_Reset, "Reset Selection");
        // This text is provisional, since the options are read further down;
        // UpdateControlsVisibility sets it again from the loaded value.
        m_ToolTips.AddTool(&m_Toggle, m_Options.hideButtons ? "Display Buttons" : "Hide Buttons");
        m_ToolTips.Activate(TRUE);
    }
    if (auto* manager = CommMngr()) {
        m_pFamiliesMeasures = manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr);
        m_sOptionsPath = OptionsPathIn(manager->FindSharedObject(Shared::kConfigurationPath).value_or(""));
    }
    // Has to follow the lines above, which set the path it reads from.
    LoadOptions();
    LOGFONT lf{};
    lf.lfHeight = 12;
    lf.lfWeight = FW_NORMAL;
    SetFaceName(lf, "Arial");
    m_Font.CreateFontIndirect(&lf);
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_Variables, &m_LabelFilters, &m_LeadList, &m_Periods, &m_VariableText,
                                      &m_LabelFilterText, &m_LeadText, &m_PeriodText, &m_OptionsButton})
        control->SetFont(&m_Font);
    // These three take the entries 0 to 2. RebuildBeatList relies on that when it removes
    // everything from entry 3 on.
    for (const char* variable : {"RR", "DRR", "DRR2"})
        m_Variables.AddString(variable);
    m_Variables.SetCurSel(0);
    // Added in catalogue order, because OnLabelFilterChanged uses the list position as an index
    // into the catalogue.
    for (const Velt::Trends::SLabelFilter& filter : Velt::Trends::LabelFilterCatalogue())
        m_LabelFilters.AddString(filter.text);
    m_LabelFilters.SetCurSel(0);
    LayoutControls();
    return true;
}

void CHistoView::OnDestroy() {
    SaveOptions();
}

// After a successful load the region colour shared by the program, if there is one, replaces the
// colour in the options.
bool CHistoView::LoadOptions() {
    const bool loaded = m_Options.Load(m_sOptionsPath);
    if (loaded)
        if (auto* manager = CommMngr())
            if (auto* colour = manager->FindSharedObject(Shared::kSelectedRegionColor).value_or(nullptr))
                m_Options.selectedRegionColor = colour->GetSolidColor();
    return loaded;
}

// Returns false without writing when no path was set, which is the case if no manager was there at
// creation.
bool CHistoView::SaveOptions() {
    return !m_sOptionsPath.empty() && m_Options.Save(m_sOptionsPath);
}

// Asks the status module at each call instead of keeping the answer, so an edit is checked against
// the state at that moment.
bool CHistoView::IsEditingLocked() {
    try {
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName).m_eStatus ==
               Velt::Editing::CONFIRMED;
    } catch (const std::exception&) {
        // A status that cannot be read locks the editing.
        return true;
    }
}

// Sets what the graph may offer; the edit methods below still test the lock themselves.
void CHistoView::UpdateEditable() {
    m_Graph.m_bEditable = m_pHolter && !IsEditingLocked();
}

void CHistoView::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        m_pHolter = nullptr;
        m_Graph.ClearSelection();
        m_Graph.m_bEditable = false;
        m_bNeedsRebuild = true;
        Invalidate();
        break;
    case kDataRecording: {
        CHolter* recording = nullptr;
        try {
            Velt::Framework::CastData(data, recording);
        } catch (const std::exception&) {
            return; // another payload: ignored
        }
        // Must come before the calls below, which all read m_pHolter.
        m_pHolter = recording;
        UpdateEditable();
        m_bNeedsRebuild = true;
        FillLeadList();
        FillPeriodList();
        Invalidate();
        break;
    }
    // Only marks the list as outdated. Several edits arriving before one paint therefore cost a
    // single rebuild.
    case kDataEdited:
        m_bNeedsRebuild = true;
        Invalidate();
        break;
    // New options change the bins but not the beats, so the histogram is computed again at once
    // without marking the beat list as outdated.
    case kDataOptionsChanged:
        if (auto* manager = CommMngr())
            if (auto* colour = manager->FindSharedObject(Shared::kSelectedRegionColor).value_or(nullptr))
                m_Options.selectedRegionColor = colour->GetSolidColor();
        UpdateEditable();
        ComputeHistogram();
        RefreshView();
        break;
    case kDataAnnotationList:
        m_Graph.ClearSelection();
        Invalidate();
        break;
    default:
        break;
    }
}

int CHistoView::GroupCount() const {
    return m_pHolter ? int(m_pHolter->GetFamiliesGroups().size()) : 0;
}

// Fills m_Leads and the drop-down in step, so that entry i of the list is m_Leads[i]. Without a
// recording or analysis options both end up empty.
void CHistoView::FillLeadList() {
    if (!m_LeadList.IsWindow())
        return;
    const int kept = m_LeadList.GetCurSel();
    m_LeadList.ResetContent();
    m_Leads.clear();
    auto* options = CommMngr() ? CommMngr()->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    if (m_pHolter && options) {
        const std::vector<int> flags = Velt::BeatToBeat::LeadFlagsFromMask(options->GetChnlMask());
        // A short excerpt is enough, as only the number of channels and their lead IDs are taken
        // from it.
        const CHolterECGPtr excerpt = m_pHolter->GetECG(0u, 10u, false);
        const std::size_t channels = excerpt ? excerpt->size() : 0;
        for (std::size_t i = 0; i < channels && i < kStandardLeads && i < flags.size(); ++i)
            if (flags[i]) {
                m_Leads.push_back((*excerpt)[i]->GetLeadID());
                m_LeadList.AddString(m_Leads.back().GetLabel());
            }
        // A value of 2 adds the vector magnitude whatever the number of channels, any other
        // non-zero value only with two or more. With one channel, 1 leaves it out and 2 puts it
        // in.
        if ((options->GetAnalyzeVM() && channels >= 2) || options->GetAnalyzeVM() == 2) {
            // The vector magnitude's measures are stored under the absent lead named "VM".
            m_Leads.push_back(CLeadID(LeadSpecification::LEAD_SPECIFICATION(kAbsentLead), "VM"));
            m_LeadList.AddString("VM");
        }
    }
    // The choice is kept by position, not by lead. If entry 4 was chosen and only three entries
    // remain, the first one is taken.
    m_LeadList.SetCurSel(kept >= 0 && kept < m_LeadList.GetCount() ? kept : 0);
}

// Lists the family groups only when there are at least two to choose from. With fewer the list is
// empty and m_iPeriod becomes 0, so the first group's measures are used.
void CHistoView::FillPeriodList() {
    if (!m_Periods.IsWindow())
        return;
    int kept = m_Periods.GetCurSel();
    m_Periods.ResetContent();
    if (GroupCount() >= 2)
        for (const auto& group : m_pHolter->GetFamiliesGroups())
            m_Periods.AddString(group->GetName());
    if (kept < 0 || kept >= m_Periods.GetCount())
        kept = 0;
    m_Periods.SetCurSel(kept);
    m_iPeriod = kept;
}

// Takes the beats from the recording again and brings the lead, period and variable lists in line
// with it. The outdated mark is cleared only at the very end, so an early return leaves it set and
// the next paint tries again.
void CHistoView::RebuildBeatList() {
    if (!m_pHolter)
        return;
    m_BeatList.Clear();
    m_Hidden.Forget();
    bool multiday = false;
    try {
        multiday = AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName)
                       .m_bMultidayAnalysis;
    } catch (const std::exception& e) {
        // Called while the page paints: the histogram is built as for a recording of one day.
        LogError(__FILE__, __LINE__, "The recording status could not be read", e);
    }
    // The beat list was cleared above and stays empty for such recordings.
    if (multiday || IsTooLongForRhythmAnalysis(m_pHolter))
        return;
    // The family entries are added again below; without this, each rebuild would append them once
    // more.
    while (m_Variables.GetCount() > 3)
        m_Variables.DeleteString(3);
    FillLeadList();
    FillPeriodList();
    m_BeatList.Build(*m_pHolter);
    // Filling the list may have moved the selection, so the lead is read back here to keep m_Lead
    // equal to what the list shows.
    const int lead = m_LeadList.GetCurSel();
    m_Lead = lead >= 0 && std::size_t(lead) < m_Leads.size()
                 ? m_Leads[std::size_t(lead)]
                 : CLeadID(LeadSpecification::LEAD_SPECIFICATION(kAbsentLead), std::string());
    // An empty period list has no selection; the negative index is raised to 0, the first group.
    m_iPeriod = std::max(m_Periods.GetCurSel(), 0);
    // Collected again at each rebuild, because CurrentMeasureID resolves the chosen variable
    // against these labels.
    m_MeasureLabels.clear();
    auto* qt = CommMngr() ? CommMngr()->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    if (m_pFamiliesMeasures && !m_pFamiliesMeasures->empty() && qt) {
        for (AS::ANNOTATION_TYPE type : Velt::BeatToBeat::GetIntervalMeasureTypes())
            m_MeasureLabels.push_back(AS::GetAnnotationTypeLabel(type));
        for (const auto& [label, unit] : qt->GetSTMeasureLabels())
            m_MeasureLabels.push_back(label);
        for (const auto& [label, unit] : Velt::Sordel::CQTAnalysisOptions::GetTWaveMeasureLabels())
            if (label == "T Area" || label == "T SymArea")
                m_MeasureLabels.push_back(label);
        for (const std::string& label : m_MeasureLabels)
            m_Variables.AddString(label + " (Fam)");
        // The first entry that begins with the variable, without regard to case.
        for (int i = 0; i < m_Variables.GetCount(); ++i) {
            const std::string text = m_Variables.GetLBText(i);
            if (text.size() >= m_sVariable.size() &&
                std::equal(m_sVariable.begin(), m_sVariable.end(), text.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                m_Variables.SetCurSel(i);
                break;
            }
        }
    } else if (IsFamilyMeasure()) {
        // The chosen family measure is no longer in the list, so the page falls back to the first
        // beat variable.
        m_Variables.SetCurSel(0);
        m_sVariable = "RR";
    }
    m_bNeedsRebuild = false;
}

// Gives the beats, first building the list again if it was given back while the page was hidden.
// Code that needs the beats themselves should come through here, as m_BeatList alone may be empty
// for that reason.
const CBeatList& CHistoView::Beats() const {
    if (m_Hidden.TakeAgain() && m_pHolter)
        m_BeatList.Build(*m_pHolter);
    return m_BeatList;
}

void CHistoView::OnShowWindow(BOOL show, UINT) {
    // A page behind another gives its beats back (some 11 MB for 96 hours) and takes them again when they are next
    // read, so that the pages a review went through do not all hold their per-beat data at once. The bars drawn stay.
    if (show || !m_Hidden.GiveBack(!m_BeatList.Empty(), m_bNeedsRebuild))
        return;
    m_BeatList = CBeatList();
}

// The measures of the chosen period, or null when there are none or the index is out of range, so
// callers must test the result. The pointer leads into the shared store and is not owned by the
// page.
CFamilyMeasuresManager* CHistoView::CurrentMeasures() const {
    if (!m_pFamiliesMeasures || m_iPeriod < 0 || std::size_t(m_iPeriod) >= m_pFamiliesMeasures->size())
        return nullptr;
    return &(*m_pFamiliesMeasures)[std::size_t(m_iPeriod)];
}

CAnnotationID CHistoView::CurrentMeasureID() const {
    return Velt::Trends::MeasureIdOf(m_sVariable, m_MeasureLabels);
}

// Fills the bins in one of two ways. For a family measure each family that has a value for the
// lead counts once, whatever its number of beats; for the other variables the beats that pass the
// label filter are counted.
void CHistoView::ComputeHistogram() {
    HistogramBins bins;
    if (IsFamilyMeasure()) {
        const CAnnotationID id = CurrentMeasureID();
        const auto [min, max] = Velt::Trends::DefaultMeasureLimits(Velt::Trends::StripFamilySuffix(m_sVariable));
        bins = BuildBins(m_sVariable, m_Options, {min, max});
        if (CFamilyMeasuresManager* store = CurrentMeasures())
            for (int i = 0; i < int(store->Tables().size()); ++i)
                if (store->IsMeasureAvailable(i, m_Lead, id))
                    AddValueToBins(store->GetMeasure(i, m_Lead, id), bins);
        // Has to wait until all values are in the bins.
        FormatBinCounts(bins);
    } else {
        bins = ComputeBeatHistogram(Beats(), m_sVariable, m_iLabelFilter, m_Options);
    }
    m_Graph.SetBins(bins);
}

// Reads the options file at each paint, which is how changes saved by the menu command reach the
// page. A change made to m_Options must therefore be saved before the next paint or it is lost.
void CHistoView::OnPaint() {
    CPaintDC dc(this);
    LoadOptions();
    if (m_bNeedsRebuild) {
        // The order matters: the histogram is computed from the beat list, and for family measures
        // from the lead and period set by the rebuild.
        RebuildBeatList();
        ComputeHistogram();
    }
    CFont* old = dc.SelectObject(&m_Font);
    if (Beats().Empty()) {
        UpdateControlsVisibility();
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 10, "No data to display.");
    } else if (m_pHolter) {
        // The graph is a window of its own: it is asked to paint, never painted from inside this paint, which Qt
        // refuses ("Recursive repaint detected").
        UpdateControlsVisibility();
        m_Graph.SetSelectionColor(m_Options.selectedRegionColor);
        m_Graph.Invalidate(FALSE);
    }
    // Puts the former font back before the device context ends, so that it does not keep a pointer
    // to m_Font.
    dc.SelectObject(old);
}

void CHistoView::RefreshView() {
    if (!m_pHolter)
        return;
    UpdateControlsVisibility();
    // Beats given back still count as data. The list is tested directly here, because Beats()
    // would build it again just to answer the question.
    if (!m_BeatList.Empty() || m_Hidden.GivenBack())
        m_Graph.SetSelectionColor(m_Options.selectedRegionColor);
    m_Graph.RedrawNow();
}

void CHistoView::UpdateControlsVisibility() {
    if (!m_Graph.IsWindow())
        return;
    // d: there are beats, held or given back; f: a family measure is chosen; h: the user hid the
    // controls; g: there are at least two family groups.
    const bool d = !m_BeatList.Empty() || m_Hidden.GivenBack(), f = IsFamilyMeasure(), h = m_Options.hideButtons,
               g = GroupCount() >= 2;
    auto show = [](CWnd& w, bool visible) { w.ShowWindow(visible ? SW_SHOW : SW_HIDE); };
    show(m_Graph, d);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_Variables, &m_VariableText, &m_OptionsButton, &m_Reset})
        show(*w, d && !h);
    // Label filter and lead list occupy the same place in the layout, so their conditions exclude
    // each other through f.
    show(m_LabelFilters, d && !f && !h);
    show(m_LabelFilterText, d && !f && !h);
    show(m_LeadList, d && f && !h);
    show(m_LeadText, d && f && !h);
    show(m_Periods, d && g && f && !h);
    show(m_PeriodText, d && g && f && !h);
    // Stays visible when the other controls are hidden, as it is the way to bring them back.
    show(m_Toggle, d);
    Velt::Graphics::SetButtonIcon(m_Toggle, Velt::Graphics::LoadGraphicsIcon(h ? Velt::Graphics::Icon::kIconShowButton
                                                                               : Velt::Graphics::Icon::kIconHideButton,
                                                                             10, 8));
    m_ToolTips.UpdateTipText(h ? "Display buttons" : "Hide buttons", &m_Toggle);
}

void CHistoView::OnSize(UINT, int, int) {
    LayoutControls();
    Invalidate();
}

// Places the controls in rows from left to right and gives the graph the rest. Once the controls
// are laid out, y is the bottom of the current row: a wrap adds to y, and each control is set at y
// minus an offset.
void CHistoView::LayoutControls() {
    if (!m_Graph.IsWindow())
        return;
    CRect client = GetClientRect();
    client.DeflateRect(2, 2);
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    m_Toggle.MoveWindow(L, T, 20, 13);
    int y = T + 10;
    if (!m_Options.hideButtons) {
        m_VariableText.MoveWindow(L + 5, T + 15, 70, 20);
        m_Variables.MoveWindow(L + 45, y, 120, 20);
        int x = 0;
        // With more than 300 pixels the second pair joins the variable's row: y = T + 35 puts its
        // list at T + 10, level with m_Variables. Otherwise it starts a row of its own with the
        // list at T + 35 and the text at L + 5.
        if (L + 300 < R) {
            y = T + 35;
            x = L + 155;
        } else {
            y = T + 60;
            x = L - 15;
        }
        // The filter and lead pairs overlap on purpose, as only one of them is shown at a time.
        m_LabelFilterText.MoveWindow(x + 20, y - 20, 70, 20);
        m_LeadText.MoveWindow(x + 20, y - 20, 70, 20);
        m_LabelFilters.MoveWindow(x + 70, y - 25, 70, 20);
        m_LeadList.MoveWindow(x + 45, y - 25, 100, 20);
        int c = x + 70;
        // Must agree with the condition under which UpdateControlsVisibility shows the period
        // list, or the row would have a gap or an overlap.
        if (GroupCount() >= 2 && IsFamilyMeasure()) {
            if (x + 280 < R) {
                x += 145;
            } else {
                y += 25;
                x = L;
            }
            m_PeriodText.MoveWindow(x + 10, y - 20, 70, 20);
            m_Periods.MoveWindow(x + 45, y - 25, 80, 20);
            c = x + 70;
        }
        // The button is 50 wide and would start at c + 80, so it ends at c + 130. With L = 2, R =
        // 898 and no period list, c is 227: the button goes to 307 and the reset button to 367,
        // all in the first row.
        if (c + 130 < R) {
            c += 80;
        } else {
            y += 35;
            c = L;
        }
        m_OptionsButton.MoveWindow(c, y - 30, 50, 30);
        // The same test for the reset button: 60 to the right plus its width of 25 makes 85.
        if (c + 85 < R) {
            c += 60;
        } else {
            y += 35;
            c = L;
        }
        m_Reset.MoveWindow(c, y - 25, 25, 25);
    }
    // In a very low window the rows can reach below the client area; the height is then 0 instead
    // of negative.
    m_Graph.MoveWindow(L, y, R - L, std::max(B - y, 0));
}

void CHistoView::OnVariableChanged() {
    const int index = m_Variables.GetCurSel();
    if (index >= 0)
        m_sVariable = m_Variables.GetLBText(index);
    ComputeHistogram();
    RefreshView();
    // Changing between beat and family variables can add or remove the period list, which moves
    // the buttons and the top of the graph.
    LayoutControls();
}

void CHistoView::OnLabelFilterChanged() {
    const int index = m_LabelFilters.GetCurSel();
    const auto& catalogue = Velt::Trends::LabelFilterCatalogue();
    // Compares the filter's code and not its position, and does nothing when the choice is
    // unchanged.
    if (index < 0 || std::size_t(index) >= catalogue.size() || catalogue[std::size_t(index)].code == m_iLabelFilter)
        return;
    m_iLabelFilter = catalogue[std::size_t(index)].code;
    ComputeHistogram();
    RefreshView();
}

void CHistoView::OnLeadChanged() {
    const int index = m_LeadList.GetCurSel();
    const CLeadID lead = index >= 0 && std::size_t(index) < m_Leads.size()
                             ? m_Leads[std::size_t(index)]
                             : CLeadID(LeadSpecification::LEAD_SPECIFICATION(kAbsentLead), std::string());
    // Two custom leads are the same lead when their labels differ only in case.
    const bool same = lead.GetSpec() == m_Lead.GetSpec() &&
                      (lead.GetSpec() != 38 || boost::iequals(lead.GetLabel(), m_Lead.GetLabel()));
    // Stored even when it counts as the same lead, so that m_Lead carries the label as the list
    // writes it.
    m_Lead = lead;
    if (same)
        return;
    ComputeHistogram();
    RefreshView();
}

void CHistoView::OnPeriodChanged() {
    const int index = m_Periods.GetCurSel();
    if (index == m_iPeriod)
        return;
    // An index of -1 is stored as it is; CurrentMeasures then returns null and no family is
    // counted.
    m_iPeriod = index;
    ComputeHistogram();
    RefreshView();
}

void CHistoView::OnOptions() {
    // The dialog works on m_Options itself, so this copy is needed to undo its changes on cancel.
    const CHistogramOptions kept = m_Options;
    CHistogramOptionsDlg dialog(m_Options, this);
    if (dialog.DoModal() == IDOK) {
        m_Options.Save(m_sOptionsPath);
        ComputeHistogram();
        RefreshView();
        return;
    }
    // Puts back the limits, bin widths and sort order only; the other options keep their present
    // values.
    m_Options.RRMin = kept.RRMin;
    m_Options.RRMax = kept.RRMax;
    m_Options.RRBin = kept.RRBin;
    m_Options.DRRMin = kept.DRRMin;
    m_Options.DRRMax = kept.DRRMax;
    m_Options.DRRBin = kept.DRRBin;
    m_Options.sortType = kept.sortType;
}

void CHistoView::OnToggleButtons() {
    m_Options.hideButtons = !m_Options.hideButtons;
    // Saved at once, because the next paint reads the file again and would otherwise bring the old
    // value back.
    SaveOptions();
    UpdateControlsVisibility();
    LayoutControls();
    RefreshView();
}

// Uses the same variable and label filter as the beat bars. It returns positions in the recording
// rather than the annotations, since that is what the edit methods below take.
std::vector<Position> CHistoView::CollectBeats(float low, float high) const {
    std::vector<Position> beats;
    for (const auto& [beat, value] :
         CollectBeatsInRange(Beats(), m_sVariable, m_iLabelFilter, m_Options.sortType, low, high))
        beats.push_back(beat);
    return beats;
}

// Sends the list first, then its first beat as the active one, and then asks the main frame for
// the strip page. The annotations must not be empty, as front() is read; both callers check this.
void CHistoView::SendSelection(const std::string& name,
                               const std::vector<std::shared_ptr<CECGAnnotation>>& annotations) {
    Velt::Framework::CAnnotationsVector list;
    list.name = name;
    list.annotations = annotations;
    SendDataNow(kDataAnnotationList, &list, Velt::Framework::ALL_MODULES);
    Velt::Framework::CAnnotationActive active;
    active.text = name + " ( 1 of " + std::to_string(annotations.size()) + " )";
    active.annotation = annotations.front().get();
    SendDataNow(kDataActiveAnnotation, &active, Velt::Framework::ALL_MODULES);
    SendDataNow(kDataShowPage, std::pair<std::string, std::list<std::string>>("Strip Editor", {}),
                Names::kMainFrameModuleName);
}

// Finds the families whose measure lies in the range. The period index selects both the measure
// store and the group, and table i of the store belongs to the family at position i of the group.
std::vector<CBeatsFamily*> CHistoView::CollectFamiliesInRange(float low, float high) {
    std::vector<CBeatsFamily*> families;
    CFamilyMeasuresManager* store = CurrentMeasures();
    if (!store || !m_pHolter || std::size_t(m_iPeriod) >= m_pHolter->GetFamiliesGroups().size())
        return families;
    const CFamiliesGroup& group = *m_pHolter->GetFamiliesGroups()[std::size_t(m_iPeriod)];
    const CAnnotationID id = CurrentMeasureID();
    for (int i = 0; i < int(store->Tables().size()); ++i)
        if (store->IsMeasureAvailable(i, m_Lead, id)) {
            const double value = store->GetMeasure(i, m_Lead, id);
            // The low bound belongs to the range and the high one does not: for 400 to 410, a
            // value of 410 is left out, so neighbouring ranges never share a family.
            if (low <= value && value < high)
                if (CBeatsFamily* family = group.GetFamilyByPos(unsigned(i)))
                    families.push_back(family);
        }
    return families;
}

void CHistoView::ReviewFamilies(float low, float high) {
    std::vector<CBeatsFamily*> families = CollectFamiliesInRange(low, high);
    if (families.empty())
        return;
    auto* manager = CommMngr();
    const Velt::Core::CShortCutKeys* keys =
        manager ? manager->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr) : nullptr;
    const Velt::Sordel::CQTAnalysisOptions* options =
        manager ? manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    // The index is valid here: CollectFamiliesInRange returns families only after checking the
    // recording and the period.
    const std::string group = m_pHolter->GetFamiliesGroups()[std::size_t(m_iPeriod)]->GetName();
    std::optional<Velt::Editing::CChangedDataDetails> changed = Velt::BeatByBeat::ReviewFamilies(
        keys, std::move(families), options ? *options : Velt::Sordel::CQTAnalysisOptions(), AskSTAnalysisFlag(), 0,
        m_Lead, IsEditingLocked(), [&group](int) { return group; }, this);
    // An empty result or one without families means nothing was edited, so no rebuild is asked for
    // and nobody is told.
    if (changed && !changed->m_vFamilies.empty()) {
        m_bNeedsRebuild = true;
        Velt::Editing::CChangedDataDetails* record = &*changed;
        SendDataNow(kDataEdited, record);
    }
    // Runs whether or not something changed, so the selection is gone after every review that was
    // opened.
    OnResetSelection();
    Invalidate();
}

// For a family measure the range opens the review of the families; for a beat variable it becomes
// an annotation list for the other modules. A range without beats resets the selection.
void CHistoView::ShowRange(float low, float high) {
    if (IsFamilyMeasure()) {
        ReviewFamilies(low, high);
        return;
    }
    std::vector<std::shared_ptr<CECGAnnotation>> annotations;
    for (const auto& [beat, value] :
         CollectBeatsInRange(Beats(), m_sVariable, m_iLabelFilter, m_Options.sortType, low, high))
        annotations.push_back(*beat);
    if (annotations.empty()) {
        OnResetSelection();
        return;
    }
    SendSelection(SelectionName(m_sVariable, low, high), annotations);
}

void CHistoView::ShowAllBeatsSorted(float low, float high) {
    Velt::Platform::CWaitCursorScope wait;
    std::vector<std::shared_ptr<CECGAnnotation>> annotations;
    for (const auto& [beat, value] :
         CollectBeatsInRange(Beats(), m_sVariable, m_iLabelFilter, m_Options.sortType, low, high))
        annotations.push_back(*beat);
    // Unlike ShowRange, leaves the current selection alone when there is nothing to show.
    if (annotations.empty())
        return;
    const std::string order = m_Options.sortType == 2 ? ", longest " : ", shortest ";
    SendSelection("All Beats" + order + m_sVariable + " first", annotations);
}

// Clears the selection in the graph and sends an empty annotation list to all modules, so that
// they do not keep the beats chosen before.
void CHistoView::OnResetSelection() {
    m_Graph.ClearSelection();
    m_Graph.RedrawNow();
    Velt::Framework::CAnnotationsVector empty;
    SendDataNow(kDataAnnotationList, &empty, Velt::Framework::ALL_MODULES);
}

// Follows every edit made here. Without a change it does nothing; otherwise it marks the beat list
// as outdated before telling the others, so that a paint caused by their reaction already
// rebuilds.
template <class Editing> void CHistoView::Announce(Editing& editing, bool changed) {
    if (!changed)
        return;
    m_bNeedsRebuild = true;
    // boost::any remembers the exact pointer type, so the editing object is sent as a pointer to
    // its base class, the type receivers of kDataEdited get elsewhere in this code.
    Velt::Editing::CChangedDataDetails* record = &editing;
    SendDataNow(kDataEdited, record, Velt::Framework::ALL_MODULES);
    Invalidate();
}

namespace {

// Without a manager the editing object is created with a null logger and null options.
Velt::StripEditor::CDataEditing MakeEditing(Velt::Framework::CCommunicationManager* manager, CHolter* recording) {
    Velt::Editing::CDataEditingOptions* options =
        manager ? manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    return Velt::StripEditor::CDataEditing(recording, manager ? manager->GetLogger() : nullptr, options);
}

} // namespace

// Changes only the beats that do not have the type yet, so choosing the label they already carry
// makes no edit and sends nothing.
void CHistoView::RelabelBeats(const std::vector<Position>& beats, int type) {
    std::vector<Position> change;
    for (const Position& beat : beats)
        if (int((*beat)->GetType()) != type)
            change.push_back(beat);
    // The lock is tested last because it asks another module, which is needless when there is
    // nothing to change.
    if (change.empty() || !m_pHolter || IsEditingLocked())
        return;
    Velt::Platform::CWaitCursorScope wait;
    auto editing = MakeEditing(CommMngr(), m_pHolter);
    Announce(editing, editing.ChangeBeatsType(change, AS::ANNOTATION_TYPE(type)));
}

void CHistoView::DeleteSelectedBeats(const std::vector<Position>& beats) {
    if (beats.empty() || !m_pHolter || IsEditingLocked())
        return;
    Velt::Platform::CWaitCursorScope wait;
    auto editing = MakeEditing(CommMngr(), m_pHolter);
    // Until the rebuild that Announce asks for, the beat list and the bars still describe the
    // beats just deleted.
    Announce(editing, editing.DeleteBeats(beats));
}

void CHistoView::AddNoiseRegionAroundBeats(const std::vector<Position>& beats) {
    if (beats.empty() || !m_pHolter || IsEditingLocked())
        return;
    Velt::Platform::CWaitCursorScope wait;
    auto editing = MakeEditing(CommMngr(), m_pHolter);
    // All beats go into a single call, so the whole selection is announced as one change.
    Announce(editing, editing.CreateNoiseRegion(beats));
}

} // namespace Velt::HistoView

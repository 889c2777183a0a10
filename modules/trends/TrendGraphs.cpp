#include "modules/trends/TrendGraphs.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "framework/CmdUI.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/controls/GraphicsIcons.h"
#include "graphics/optionpages/ScatterPlotOptionsDlg.h"
#include "model/AnnotationTypes.h"
#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/HolterECG.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "modules/beatbybeat/FamiliesReviewer.h"
#include "modules/stripeditor/StripEditing.h"
#include "modules/trends/TrendsOptionsPages.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/PropertySheet.h"
#include "vcore/VeltColorref.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

namespace Velt::Trends {

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace AnnotationSpecification;
namespace DataIds = Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

constexpr COLORREF kFamilyGrey = 7895160;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Places in dialog units (x, y, width, height) of the axis group and the Poincaré order: in one row beside X and Y,
// and, in a page too narrow for that row, with the order in a second row.
struct SDialogPlace {
    int x, y, cx, cy;
};
constexpr SDialogPlace kAxisGroupOneRow{8, 6, 204, 25}, kLagLabelOneRow{148, 13, 28, 17},
    kLagListOneRow{178, 16, 31, 13};
constexpr SDialogPlace kAxisGroupTwoRows{8, 6, 141, 39}, kLagLabelTwoRows{11, 32, 64, 9},
    kLagListTwoRows{79, 30, 31, 13};

long long RecordingLengthMs(const CHolter& holter) {
    return holter.GetSampleRate() ? static_cast<long long>(holter.GetSamplesPerLead()) * 1000 / holter.GetSampleRate()
                                  : 0;
}

} // namespace

// ---- options command ----

CTrendsOptionsModule::CTrendsOptionsModule() : CCommandModule("TrendsOptions") {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Trends";
    m_iMenuItemPosition = 7;
    m_bMenuItemSeparatorBefore = false;
}

void CTrendsOptionsModule::Execute() {
    if (m_pPage)
        m_pPage->OnOptions();
}

// ---- construction ----

CTrendGraphs::CTrendGraphs()
    : CGraphicModule("Trends", "TrendGraphs"), m_pOptions(std::make_unique<CTrendsGraphOpt>()) {
    SetTitle("Trends");
    m_Commands.Add(&m_OptionsModule);
    MapNotify(kXListId, CBN_SELCHANGE, [this] { OnXQuantityChange(); });
    MapNotify(kYListId, CBN_SELCHANGE, [this] { OnYQuantityChange(); });
    MapNotify(kLagListId, CBN_SELCHANGE, [this] { OnLagChange(); });
    MapNotify(kLabelFilterId, CBN_SELCHANGE, [this] { OnLabelFilterChange(); });
    MapNotify(kLeadListId, CBN_SELCHANGE, [this] { OnLeadChange(); });
    MapNotify(kPeriodListId, CBN_SELCHANGE, [this] { OnPeriodChange(); });
    MapCommand(kRectSelectionId, [this] { OnSelectionKind(true); });
    MapCommand(kFreeSelectionId, [this] { OnSelectionKind(false); });
    MapCommand(kFollowedById, [this] { SetPairBeat(1); });
    MapCommand(kPrecededById, [this] { SetPairBeat(2); });
    MapCommand(kResetSelectionId, [this] { OnResetSelection(); });
    MapCommand(kInvertSelectionId, [this] { OnInvertSelection(); });
    MapCommand(kOptionsId, [this] { OnOptions(); });
    MapCommand(kZoomId, [this] { OnToggleScrolling(); });
    MapCommand(kAverageId, [this] { OnToggleAverage(); });
    MapCommand(kHideBeatsId, [this] { OnToggleHideBeats(); });
    MapCommand(kHideButtonsId, [this] { OnToggleButtons(); });
}

CTrendGraphs::~CTrendGraphs() {
    m_Commands.RemoveAll();
}

CComboBox& CTrendGraphs::Combo(UINT id) {
    switch (id) {
    case kXListId:
        return m_XList;
    case kYListId:
        return m_YList;
    case kLagListId:
        return m_LagList;
    case kLabelFilterId:
        return m_LabelFilter;
    case kLeadListId:
        return m_LeadList;
    default:
        return m_PeriodList;
    }
}

CButton& CTrendGraphs::Button(UINT id) {
    CButton* buttons[] = {&m_RectSelection,  &m_FreeSelection,   &m_FollowedBy, &m_PrecededBy,
                          &m_ResetSelection, &m_InvertSelection, &m_Options,    &m_Zoom,
                          &m_Average,        &m_HideBeats,       &m_HideButtons};
    for (CButton* button : buttons)
        if (button->GetDlgCtrlID() == id)
            return *button;
    return m_Options;
}

int CTrendGraphs::OnCreate() {
    m_View.Create("", WS_CHILD, CRect(20, 20, 300, 300), this, kGraphId);
    m_View.MoveWindow(20, 20, 280, 280);
    m_View.SetOwnerPage(this);
    m_View.OnInitialUpdate();
    CreateControls();
    m_pTips = std::make_unique<CToolTipCtrl>();
    if (m_pTips->Create(this)) {
        const std::pair<CButton*, const char*> tips[] = {{&m_RectSelection, "Rectangular Selection"},
                                                         {&m_FreeSelection, "Free Selection"},
                                                         {&m_FollowedBy, "N beat followed by N beat"},
                                                         {&m_PrecededBy, "N beat preceded by N beat"},
                                                         {&m_ResetSelection, "Reset current selection"},
                                                         {&m_InvertSelection, "Invert current selection"},
                                                         {&m_Zoom, "Zoom"},
                                                         {&m_Average, "Display average trend"},
                                                         {&m_HideBeats, "Hide beats"},
                                                         {&m_HideButtons, "Hide buttons"}};
        for (const auto& [button, tip] : tips)
            m_pTips->AddTool(button, tip);
        m_pTips->Activate(TRUE);
    } else {
        m_pTips.reset();
    }
    return 0;
}

void CTrendGraphs::CreateControls() {
    SetDialogFont("MS Sans Serif", 8);
    const DWORD child = WS_CHILD;
    const auto rect = [this](const SDialogPlace& p) { return DialogRect(p.x, p.y, p.cx, p.cy); };
    m_AxisGroup.Create("Axis", child | BS_GROUPBOX, rect(kAxisGroupOneRow), this, kAxisGroupId);
    m_XLabel.Create("X:", child, DialogRect(11, 18, 8, 8), this, kXLabelId);
    m_XList.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP, DialogRect(20, 16, 44, 13), this, kXListId);
    m_YLabel.Create("Y:", child, DialogRect(69, 18, 8, 9), this, kYLabelId);
    m_YList.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP, DialogRect(79, 16, 66, 13), this, kYListId);
    m_LagLabel.Create("Poincaré order:", child, rect(kLagLabelOneRow), this, kLagLabelId);
    m_LagList.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED, rect(kLagListOneRow), this, kLagListId);
    m_FilterGroup.Create("Label Filter", child | BS_GROUPBOX, DialogRect(213, 6, 135, 25), this, kFilterGroupId);
    m_ShowLabel.Create("Show:", child, DialogRect(215, 18, 22, 9), this, kShowLabelId);
    m_LabelFilter.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP, DialogRect(238, 16, 49, 13), this, kLabelFilterId);
    m_LeadList.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP, DialogRect(217, 16, 80, 13), this, kLeadListId);
    m_PeriodList.Create("", child | CBS_DROPDOWNLIST | WS_TABSTOP, DialogRect(298, 16, 49, 13), this, kPeriodListId);
    for (const char* item : {"Time", "HR", "RR"})
        m_XList.AddString(item);
    for (const char* item : {"RR", "HR", "DRR", "DRR2"})
        m_YList.AddString(item);
    for (const char* item : {"-5", "-4", "-3", "-2", "-1", "1", "2", "3", "4", "5"})
        m_LagList.AddString(item);
    const CRect r(0, 0, 25, 25);
    // The two selection tools work as a pair of push-like switches: the page keeps one of them checked.
    const DWORD radio = child | BS_AUTOCHECKBOX | BS_PUSHLIKE;
    const DWORD check = child | BS_AUTOCHECKBOX | BS_PUSHLIKE;
    m_RectSelection.Create("[ ]", radio | WS_GROUP, r, this, kRectSelectionId);
    m_FreeSelection.Create("~", radio, r, this, kFreeSelectionId);
    m_FollowedBy.Create("N", child | BS_AUTORADIOBUTTON | WS_GROUP, r, this, kFollowedById);
    m_PrecededBy.Create("N", child | BS_AUTORADIOBUTTON, r, this, kPrecededById);
    m_ResetSelection.Create("x", child | BS_PUSHBUTTON | WS_GROUP, r, this, kResetSelectionId);
    m_InvertSelection.Create("!", child | BS_PUSHBUTTON | WS_GROUP, r, this, kInvertSelectionId);
    m_Options.Create("Options", child | BS_PUSHBUTTON, CRect(0, 0, 50, 30), this, kOptionsId);
    m_Zoom.Create("Z", check, r, this, kZoomId);
    m_Average.Create("A", check, r, this, kAverageId);
    m_HideBeats.Create("H", check, r, this, kHideBeatsId);
    m_HideButtons.Create("", check, CRect(0, 0, 20, 13), this, kHideButtonsId);
    using Velt::Graphics::EPageIcon;
    const std::pair<CButton*, EPageIcon> icons[] = {{&m_RectSelection, EPageIcon::RectangleSelection},
                                                    {&m_FreeSelection, EPageIcon::FreeSelection},
                                                    {&m_ResetSelection, EPageIcon::ResetSelection},
                                                    {&m_InvertSelection, EPageIcon::InvertSelection},
                                                    {&m_Zoom, EPageIcon::ZoomGraph},
                                                    {&m_Average, EPageIcon::ShowAverage},
                                                    {&m_HideBeats, EPageIcon::HideDots}};
    for (const auto& [button, icon] : icons)
        Velt::Graphics::SetButtonIcon(*button, Velt::Graphics::LoadPageIcon(icon, 16, 16));
}

bool CTrendGraphs::OnInitDialog() {
    if (auto* manager = CommMngr())
        m_sOptionFile = manager->FindSharedObject(Shared::kConfigurationPath).value_or(std::string());
    m_sOptionFile += "TrendGraphs.txt";
    LoadOptions();
    m_View.SetYScaleOptions(float(m_pOptions->RRMin), float(m_pOptions->RRMax), m_pOptions->AutoRR);
    m_View.SetSelectionMode(m_pOptions->RectangularSelection == 1 ? SSM_RECTANGLE : SSM_REGION);
    m_View.SetLockState(m_pOptions->LockAxis);
    m_View.DisplaySelectionBorder(false);
    m_Font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const int hr = m_XList.FindStringExact(-1, "HR");
    if (hr >= 0)
        m_XList.DeleteString(UINT(hr));
    m_XList.SelectString(-1, "Time");
    m_YList.SelectString(-1, "RR");
    m_LagList.SelectString(-1, "1");
    m_LabelFilter.ResetContent();
    for (const SLabelFilter& filter : LabelFilterCatalogue())
        m_LabelFilter.AddString(filter.text);
    m_LabelFilter.SetCurSel(0);
    for (CWnd* control : std::initializer_list<CWnd*>{&m_XList, &m_YList, &m_LagList, &m_LabelFilter, &m_FollowedBy,
                                                      &m_PrecededBy, &m_Options})
        control->SetFont(&m_Font);
    m_RectSelection.SetCheck(m_pOptions->RectangularSelection == 1);
    m_FreeSelection.SetCheck(m_pOptions->RectangularSelection != 1);
    m_OptionsModule.SetPage(this);
    m_bSaveOnClose = true;
    const CRect client = GetClientRect();
    OnSize(0, client.Width(), client.Height());
    return true;
}

void CTrendGraphs::OnDestroy() {
    SaveOnClose();
}

void CTrendGraphs::OnUnregister() {
    // The program ends by taking the modules out of its registry, without destroying the pages' windows first.
    SaveOnClose();
}

void CTrendGraphs::SaveOnClose() {
    if (std::exchange(m_bSaveOnClose, false))
        SaveOptions();
}

// ---- options ----

bool CTrendGraphs::LoadOptions() {
    const bool loaded = m_pOptions->Load(m_sOptionFile);
    TakeSharedColours();
    m_sXQuantity = m_pOptions->XQuantity;
    m_sYQuantity = m_pOptions->YQuantity;
    return loaded;
}

bool CTrendGraphs::SaveOptions() {
    m_pOptions->XQuantity = m_sXQuantity;
    m_pOptions->YQuantity = m_sYQuantity;
    return m_pOptions->Save(m_sOptionFile);
}

void CTrendGraphs::TakeSharedColours() {
    auto* manager = CommMngr();
    if (!manager)
        return;
    if (auto* selected = manager->FindSharedObject(Shared::kSelectedRegionColor).value_or(nullptr)) {
        m_pOptions->MarkedColor.SetSolidColor(selected->GetShadedColor());
        m_pOptions->ActiveColor.SetSolidColor(Core::ShadeColor(selected->GetSolidColor(), kWhite, 150));
    }
}

void CTrendGraphs::OnOptions() {
    CPropertySheet sheet("Trends Options", this);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CScatterPlotOptionsDlg axis;
    SScatterPlotAxisOptions axisOptions;
    m_View.GetOptionsPage(axisOptions);
    axis.Fill(axisOptions);
    CTrendsColorsPPage colours(m_pOptions.get());
    CPlotOptionsPPage plot(m_pOptions.get());
    sheet.AddPage(&axis);
    sheet.AddPage(&colours);
    sheet.AddPage(&plot);
    const int window = m_pOptions->RRAverageWnd;
    const bool scrolling = m_pOptions->ScrollTime;
    if (sheet.DoModal() != IDOK)
        return;
    if (window != m_pOptions->RRAverageWnd)
        ComputeRRAverage();
    if (!scrolling && m_pOptions->ScrollTime && m_pHolter) {
        m_View.EnableScrollingTime(true, m_pOptions->MinutesToShow * 60000, 0, double(RecordingLengthMs(*m_pHolter)));
        m_View.CenterOnCurrentTime();
    }
    SaveOptions();
    axis.Read(axisOptions);
    try {
        m_View.SaveOptions(axisOptions);
    } catch (const std::exception&) {
        // the page checked its texts when it was left
    }
    Invalidate();
}

// ---- messages ----

void CTrendGraphs::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case DataIds::kDataClear:
        m_pHolter = nullptr;
        ClearSeries();
        ClearSelection();
        m_View.EnableEditing(false);
        m_View.SetCurrentTime(0);
        m_iRebuildNeeded = 1;
        Invalidate();
        return;
    case DataIds::kDataRecording:
        try {
            CHolter* recording = nullptr;
            Velt::Framework::CastData(data, recording);
            m_pHolter = recording;
            m_View.EnableEditing(IsEditingAllowed());
            ResetLeadSelection();
            RebuildSeries();
            Invalidate();
        } catch (const std::exception&) {
            // the page shows what it has
        }
        return;
    case DataIds::kDataEdited:
        ClearSeries();
        m_iRebuildNeeded = 1;
        Invalidate();
        return;
    case DataIds::kDataOptionsChanged:
        TakeSharedColours();
        m_View.EnableEditing(IsEditingAllowed());
        Invalidate();
        return;
    case DataIds::kDataActiveAnnotation:
    case DataIds::kDataAnnotationList:
    case DataIds::kDataSelection:
        break;
    default:
        return;
    }
    try {
        if (m_iRebuildNeeded) {
            RebuildSeries();
            ShowTrend();
        }
        if (uiDataId == DataIds::kDataActiveAnnotation) {
            Velt::Framework::CAnnotationActive* active = nullptr;
            Velt::Framework::CastData(data, active);
            if (!active || !active->annotation || active->annotation->GetMode() != AM_BEAT)
                return;
            // The beat another page makes current is the current time of every page: the strip editor goes there
            // without announcing the time again, so the time line follows the beat itself.
            if (m_pHolter && m_pHolter->GetSampleRate() > 0) {
                const double t = active->annotation->GetStart() / m_pHolter->GetSampleRate() * 1000.0;
                if (t != m_View.GetCurrentTime())
                    m_View.SetCurrentTime(t);
            }
            const bool wasBeat = m_ActiveBeat.GetMode() == AM_BEAT;
            if (wasBeat)
                m_View.InvalidateActiveDot();
            m_ActiveBeat = *active->annotation;
            m_View.SetActiveDot(m_ActiveBeat);
            if (!wasBeat)
                ShowTrend();
            else
                m_View.InvalidateActiveDot();
        } else if (uiDataId == DataIds::kDataAnnotationList) {
            Velt::Framework::CAnnotationsVector* list = nullptr;
            Velt::Framework::CastData(data, list);
            if (!list)
                return;
            if (list->annotations.empty()) {
                ClearSelection();
                return;
            }
            TakeBeatsFromList(*list);
            m_View.ResetSelection();
            ShowTrend();
        } else {
            double sample = 0;
            Velt::Framework::CastData(data, sample);
            if (!m_pHolter || m_pHolter->GetSampleRate() == 0)
                return;
            const double t = sample / m_pHolter->GetSampleRate() * 1000.0;
            if (t != m_View.GetCurrentTime())
                m_View.SetCurrentTime(t);
        }
    } catch (const std::exception&) {
        // a payload of another kind: nothing to show
    }
}

bool CTrendGraphs::IsConfirmed() {
    try {
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(DataIds::kDataStatus, Names::kStatusModuleName)
                   .m_eStatus == Velt::Editing::CONFIRMED;
    } catch (const std::exception&) {
        return true; // a status that cannot be read must not unlock editing
    }
}

bool CTrendGraphs::IsEditingAllowed() {
    return m_pHolter && !IsConfirmed();
}

// ---- series ----

std::vector<CFamilyMeasuresManager>* CTrendGraphs::FamiliesMeasures() const {
    auto* manager = CommMngr();
    return manager ? manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr) : nullptr;
}

void CTrendGraphs::ClearSeries() {
    m_Series.Clear();
    m_Hidden.Forget();
    m_Points.Clear();
    m_View.ResetVariables();
    // The view's beat points read the series, which change now.
    m_View.GiveBackDots();
}

void CTrendGraphs::RebuildSeries() {
    ClearSeries();
    FillLeadAndPeriodLists();
    if (!m_pHolter)
        return;
    // The series (megabytes a recorded day) are only ever drawn: a page without a window, as in a batch run, or
    // one behind another page, as when a recording opens, leaves them to be built when it is drawn.
    if (!m_View.IsWindow() || !IsWindowVisible()) {
        m_iRebuildNeeded = 1;
        return;
    }
    bool multiday = false;
    try {
        multiday = AskRegisteredModule<Velt::Editing::CHolterStatus>(DataIds::kDataStatus, Names::kStatusModuleName)
                       .m_bMultidayAnalysis;
    } catch (const std::exception& e) {
        LogError(__FILE__, __LINE__, "The recording's status is unknown; its series are built", e);
    }
    if (multiday || IsTooLongForRhythmAnalysis(m_pHolter))
        return;
    m_iRebuildNeeded = 0;
    for (const std::string& item : m_FamilyItems) {
        const int at = m_YList.FindStringExact(-1, item);
        if (at >= 0)
            m_YList.DeleteString(UINT(at));
    }
    m_FamilyItems.clear();
    try {
        if (const auto start = m_pHolter->GetStartTime(); !start.is_special())
            m_View.SetStartTime(Velt::Platform::COleDateTime(
                start.date().year(), start.date().month(), start.date().day(), int(start.time_of_day().hours()),
                int(start.time_of_day().minutes()), int(start.time_of_day().seconds())));
        m_View.SetXAxisLengthInMilliseconds(int(std::min<long long>(RecordingLengthMs(*m_pHolter), INT32_MAX)));
        CollectBeatSeries(*m_pHolter, m_Series);
        m_MeasureLead = GetLeadAt(std::max(m_LeadList.GetCurSel(), 0));
        m_iPeriod = m_PeriodList.GetCount() > 0 ? std::max(m_PeriodList.GetCurSel(), 0) : 0;
    } catch (const std::exception&) {
        ClearSeries();
        return;
    }
    auto* measures = FamiliesMeasures();
    const bool families = measures && !measures->empty();
    if (m_Series.times.empty())
        return;
    ComputeRRAverage();
    if (families) {
        m_FamilyItems.push_back("RR (Fam)");
        FillSTMeasureList();
        for (const std::string& label : FamilyMeasureLabels())
            m_FamilyItems.push_back(label + " (Fam)");
        for (const std::string& item : m_FamilyItems)
            m_YList.AddString(item);
        m_YList.SelectString(-1, m_sYQuantity);
        FillDefaultMeasureLimits();
    } else if (IsMeasureQuantity()) {
        SetYQuantity(m_sXQuantity == "HR" ? "HR" : "RR");
        m_YList.SelectString(-1, m_sYQuantity);
    }
    RestoreAxisSelection();
}

void CTrendGraphs::ComputeRRAverage() {
    // Series given back are averaged when they are taken again.
    if (!m_Hidden.GivenBack())
        Velt::Trends::ComputeRRAverage(m_Series, m_pOptions->RRAverageWnd);
}

void CTrendGraphs::RetakeSeries() {
    if (!m_Hidden.TakeAgain())
        return;
    try {
        if (m_pHolter)
            CollectBeatSeries(*m_pHolter, m_Series);
        ComputeRRAverage();
    } catch (const std::exception&) {
        ClearSeries();
    }
}

void CTrendGraphs::OnShowWindow(BOOL show, UINT) {
    // A page behind another gives its series and points back (some 30 MB for 96 hours) and takes them again when it
    // shows, so that the pages a review went through do not all hold their per-beat data at once. The selection and
    // the axes stay; the points are made again before they are drawn, as at every paint.
    if (show || !m_Hidden.GiveBack(!m_Series.Empty(), m_iRebuildNeeded != 0))
        return;
    m_Series = SBeatSeries();
    m_View.GiveBackDots();
}

std::string CTrendGraphs::FamilyMeasureUnit() const {
    if (!IsMeasureQuantity())
        return {};
    const std::string label = StripFamilySuffix(m_sYQuantity);
    for (const auto& [measure, unit] : m_STMeasures)
        if (measure == label)
            return " [" + unit + "]";
    if (label == "Tamp")
        return " [uV]";
    // RR and the intervals are durations.
    return " [ms]";
}

std::vector<std::string> CTrendGraphs::FamilyMeasureLabels() const {
    std::vector<std::string> labels;
    for (ANNOTATION_TYPE type : BeatToBeat::GetIntervalMeasureTypes())
        labels.push_back(GetAnnotationTypeLabel(type));
    for (const auto& [label, unit] : m_STMeasures)
        labels.push_back(label);
    return labels;
}

void CTrendGraphs::FillSTMeasureList() {
    m_STMeasures.clear();
    auto* manager = CommMngr();
    auto* options = manager ? manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    if (options)
        m_STMeasures = options->GetSTMeasureLabels();
    for (const auto& measure : Sordel::CQTAnalysisOptions::GetTWaveMeasureLabels())
        if (measure.first == "T Area" || measure.first == "T SymArea")
            m_STMeasures.push_back(measure);
}

void CTrendGraphs::FillDefaultMeasureLimits() {
    for (const std::string& label : FamilyMeasureLabels()) {
        const std::string key = MeasureLimitsKey(label);
        if (!m_pOptions->MeasureLimits.count(key))
            m_pOptions->MeasureLimits[key] = DefaultMeasureLimits(label);
    }
}

bool CTrendGraphs::IsMeasurePoints() const {
    if (m_sYQuantity == "RR (Fam)")
        return true;
    return MeasureIdOf(m_sYQuantity, FamilyMeasureLabels()).GetMode() != AM_UNKNOWN;
}

void CTrendGraphs::ShowTrend() {
    if (!m_View.IsWindow() || !m_pHolter)
        return;
    if (m_Hidden.GivenBack()) {
        // Hidden, the page draws nothing: the points are made again when it shows.
        if (!IsWindowVisible())
            return;
        RetakeSeries();
    }
    if (m_Series.rr.empty()) {
        UpdateControls();
        m_View.Invalidate();
        return;
    }
    UpdateControls();
    if (m_sXQuantity == m_sYQuantity) {
        m_LagList.EnableWindow(TRUE);
        m_iLag = std::atoi(m_LagList.GetWindowText().c_str());
    } else {
        m_LagList.EnableWindow(FALSE);
    }
    m_View.SetXLabel(m_sXQuantity);
    std::string yLabel = m_sYQuantity;
    if (m_sXQuantity == m_sYQuantity && m_iLag != 0)
        yLabel += (m_iLag > 0 ? "+" : "") + std::to_string(m_iLag);
    m_View.SetYLabel(yLabel + YUnit(m_sYQuantity) + FamilyMeasureUnit());
    COLORREF normal = m_pOptions->NormalColor.GetSolidColor();
    COLORREF other = m_pOptions->VColor.GetSolidColor();
    if (!m_BeatList.annotations.empty()) {
        normal = Core::ShadeColor(normal, kWhite, 80);
        other = Core::ShadeColor(other, kWhite, 80);
    }
    m_LegendColours[0] = normal;
    m_LegendColours[1] = other;
    m_View.SetLayout(kGoodLayout, Core::SmoothColor(normal, -0.3f), normal);
    m_View.SetLayout(kBadLayout, Core::SmoothColor(other, -0.3f), other);
    m_View.SetLayout(kFamilyLayout, Core::SmoothColor(kFamilyGrey, -0.3f), kFamilyGrey);
    m_View.SetSelectionBkColor(m_pOptions->SelectedBKColor.GetSolidColor());

    STrendChoice choice;
    choice.x = m_sXQuantity;
    choice.y = m_sYQuantity;
    choice.lag = m_iLag;
    choice.labelFilter = m_iLabelFilter;
    choice.pairBeat = m_iPairBeat;
    choice.average = m_pOptions->ShowRRAverage && m_bXIsTime && (m_sYQuantity == "RR" || m_sYQuantity == "HR");
    m_FamilyNumbers.clear();
    // The points drawn so far go before the new ones are made, so that a long recording's are not held twice.
    m_View.GiveBackDots();
    if (IsMeasurePoints()) {
        m_Points.Clear();
        auto* measures = FamiliesMeasures();
        const auto& groups = m_pHolter->GetFamiliesGroups();
        // A period without its measures store gives no points.
        if (measures && m_iPeriod >= 0 && std::size_t(m_iPeriod) < groups.size() &&
            std::size_t(m_iPeriod) < measures->size())
            ComputeFamilyPoints(*groups[std::size_t(m_iPeriod)], (*measures)[std::size_t(m_iPeriod)],
                                m_pHolter->GetSampleRate(), choice, m_MeasureLead,
                                MeasureIdOf(m_sYQuantity, FamilyMeasureLabels()), m_Points);
        m_FamilyNumbers = m_Points.families;
        m_View.SetDots(std::move(m_Points.x), std::move(m_Points.y), std::move(m_Points.layouts), m_bQuantityChanged);
    } else {
        // The beat points are the beats' indices in the series, which the view reads as it draws.
        ComputeBeatPoints(m_Series, choice, m_Points);
        m_View.SetBeatDots(m_Series, choice, std::move(m_Points.beats), m_bQuantityChanged);
    }
    if (m_View.GetLockState() != m_View.AxisAreLocked())
        m_View.LockAxis(m_View.GetLockState());
    m_View.SetMarkedBeats(m_BeatList);
    m_View.SetActiveDot(m_ActiveBeat);
    // The view holds the points now; a long recording's would otherwise be kept twice for as long as the page lives.
    m_Points = STrendPoints();
    m_View.HideDots(choice.average && m_pOptions->HideBeats);
    m_View.Invalidate();
    m_bQuantityChanged = false;
}

// ---- painting ----

void CTrendGraphs::OnPaint() {
    CPaintDC dc(this);
    if (!m_pHolter && !m_iRebuildNeeded)
        return;
    CFont* oldFont = dc.SelectObject(&m_Font);
    if (m_iRebuildNeeded)
        RebuildSeries();
    RetakeSeries();
    if (m_Series.rr.empty()) {
        UpdateControls();
        if (m_pHolter)
            dc.TextOut(10, 10, "No data to display.");
    } else {
        m_View.EnableScrollingTime(m_pOptions->ScrollTime, m_pOptions->MinutesToShow * 60000, 0,
                                   m_pHolter ? double(RecordingLengthMs(*m_pHolter)) : 0.0);
        m_View.EnableContextView(m_pOptions->DisplayContext);
        ShowTrend();
        if (m_pHolter)
            DrawLegend(&dc);
    }
    UpdateButtonStates();
    dc.SelectObject(oldFont);
}

void CTrendGraphs::OnSize(UINT, int, int) {
    LayoutControls();
    Invalidate();
}

// ---- selectors ----

void CTrendGraphs::SetXQuantity(const std::string& name) {
    m_sXQuantity = name;
    if (name == "Time") {
        m_bXIsTime = true;
        m_View.ChangeMode(GM_TIME_X);
        if (m_sYQuantity == "RR" || m_sYQuantity == "HR")
            m_iLag = 0;
    } else if (name == "RR") {
        m_bXIsTime = false;
        if (int at = m_YList.FindStringExact(-1, "HR"); at >= 0)
            m_YList.DeleteString(UINT(at));
        m_View.SetXScaleOptions(float(m_pOptions->RRMin), float(m_pOptions->RRMax), m_pOptions->AutoRR);
    } else if (name == "HR") {
        m_bXIsTime = false;
        if (int at = m_YList.FindStringExact(-1, "RR"); at >= 0)
            m_YList.DeleteString(UINT(at));
        m_View.SetXScaleOptions(float(m_pOptions->HRMin), float(m_pOptions->HRMax), m_pOptions->AutoHR);
    }
    if (name != "HR" && m_YList.FindStringExact(-1, "RR") < 0)
        m_YList.InsertString(std::max(m_YList.FindStringExact(-1, "HR"), 0), "RR");
    if (name != "RR" && m_YList.FindStringExact(-1, "HR") < 0)
        m_YList.InsertString(m_YList.FindStringExact(-1, "RR") + 1, "HR");
    m_YList.SelectString(-1, m_sYQuantity);
    m_View.ChangeMode(m_sYQuantity == name ? GM_BINDABLE : (m_bXIsTime ? GM_TIME_X : GM_VALUES));
}

void CTrendGraphs::SetYQuantity(const std::string& name) {
    m_sYQuantity = name;
    const CTrendsGraphOpt& o = *m_pOptions;
    if (name == "RR") {
        m_iLag = 0;
        if (int at = m_XList.FindStringExact(-1, "HR"); at >= 0)
            m_XList.DeleteString(UINT(at));
        m_View.SetYScaleOptions(float(o.RRMin), float(o.RRMax), o.AutoRR);
    } else if (name == "HR") {
        m_iLag = 0;
        if (int at = m_XList.FindStringExact(-1, "RR"); at >= 0)
            m_XList.DeleteString(UINT(at));
        m_View.SetYScaleOptions(float(o.HRMin), float(o.HRMax), o.AutoHR);
    } else if (name == "DRR" || name == "DRR2") {
        m_iLag = LagOfQuantity(name);
        m_View.SetYScaleOptions(o.DRRMin, o.DRRMax, o.AutoDRR);
    } else if (name == "RR (Fam)") {
        m_View.SetYScaleOptions(float(o.RRMin), float(o.RRMax), o.AutoRR);
    } else {
        const auto& limits = m_pOptions->MeasureLimits[MeasureLimitsKey(name)];
        m_View.SetYScaleOptions(limits.first, limits.second, o.AutoMeasure);
    }
    if (name != "HR" && m_XList.FindStringExact(-1, "RR") < 0) {
        const int hr = m_XList.FindStringExact(-1, "HR");
        if (hr >= 0)
            m_XList.InsertString(hr, "RR");
        else
            m_XList.AddString("RR");
    }
    if (name != "RR" && m_XList.FindStringExact(-1, "HR") < 0)
        m_XList.InsertString(m_XList.FindStringExact(-1, "RR") + 1, "HR");
    m_XList.SelectString(-1, m_sXQuantity);
    m_View.ChangeMode(m_sXQuantity == name ? GM_BINDABLE : (m_bXIsTime ? GM_TIME_X : GM_VALUES));
}

void CTrendGraphs::RestoreAxisSelection() {
    if (m_XList.FindStringExact(-1, m_sXQuantity) < 0) {
        m_sXQuantity = "Time";
        m_XList.SelectString(-1, "Time");
    } else {
        m_XList.SelectString(-1, m_sXQuantity);
        SetXQuantity(m_sXQuantity);
    }
    if (m_YList.FindStringExact(-1, m_sYQuantity) < 0) {
        m_sYQuantity = "RR";
        m_YList.SelectString(-1, "RR");
    } else {
        m_YList.SelectString(-1, m_sYQuantity);
        SetYQuantity(m_sYQuantity);
    }
    m_XList.SetFont(&m_Font);
    m_YList.SetFont(&m_Font);
}

void CTrendGraphs::OnXQuantityChange() {
    const std::string text = m_XList.GetLBText(m_XList.GetCurSel());
    if (text != m_sXQuantity)
        m_bQuantityChanged = true;
    SetXQuantity(text);
    ShowTrend();
}

void CTrendGraphs::OnYQuantityChange() {
    const std::string text = m_YList.GetLBText(m_YList.GetCurSel());
    if (text != m_sYQuantity)
        m_bQuantityChanged = true;
    SetYQuantity(text);
    Invalidate();
}

void CTrendGraphs::OnLagChange() {
    m_iLag = std::atoi(m_LagList.GetLBText(m_LagList.GetCurSel()).c_str());
    ShowTrend();
}

void CTrendGraphs::OnLabelFilterChange() {
    const int at = m_LabelFilter.GetCurSel();
    const auto& catalogue = LabelFilterCatalogue();
    if (at < 0 || std::size_t(at) >= catalogue.size())
        return;
    const int code = catalogue[std::size_t(at)].code;
    if (code == m_iLabelFilter)
        return;
    m_iLabelFilter = code;
    ShowTrend();
}

void CTrendGraphs::OnLeadChange() {
    const CLeadID lead = GetLeadAt(m_LeadList.GetCurSel());
    const bool changed = !(lead == m_MeasureLead);
    m_MeasureLead = lead;
    if (changed)
        ShowTrend();
}

void CTrendGraphs::OnPeriodChange() {
    const int period = std::max(m_PeriodList.GetCurSel(), 0);
    if (period == m_iPeriod)
        return;
    m_iPeriod = period;
    ShowTrend();
}

void CTrendGraphs::SetPairBeat(int pairBeat) {
    m_iPairBeat = pairBeat;
    ShowTrend();
}

std::vector<CLeadID> CTrendGraphs::EnabledLeads() const {
    std::vector<CLeadID> leads;
    auto* manager = CommMngr();
    auto* options = manager ? manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    if (!m_pHolter || !options || m_pHolter->GetFamiliesGroups().empty())
        return leads;
    const std::vector<int> flags = BeatToBeat::LeadFlagsFromMask(options->GetChnlMask());
    const CHolterECGPtr excerpt = m_pHolter->GetChunck(0u, 10u);
    const std::size_t channels = excerpt ? excerpt->size() : 0;
    for (std::size_t i = 0; i < channels && i < 12 && i < flags.size(); ++i)
        if (flags[i])
            leads.push_back((*excerpt)[i]->GetLeadID());
    if (options->GetAnalyzeVM() && (channels > 1 || options->GetAnalyzeVM() == 2))
        leads.push_back(CLeadID(LeadSpecification::LEAD_SPECIFICATION(-9), "VM"));
    return leads;
}

void CTrendGraphs::FillLeadAndPeriodLists() {
    const int lead = m_LeadList.GetCurSel();
    m_LeadList.ResetContent();
    try {
        for (const CLeadID& id : EnabledLeads())
            m_LeadList.AddString(id.GetLabel());
    } catch (const std::exception&) {
        // a recording whose first samples cannot be read offers no leads
    }
    if (m_LeadList.SetCurSel(std::max(lead, 0)) < 0)
        m_LeadList.SetCurSel(0);
    const int period = m_PeriodList.GetCurSel();
    m_PeriodList.ResetContent();
    if (m_pHolter && m_pHolter->GetFamiliesGroups().size() >= 2)
        for (const auto& group : m_pHolter->GetFamiliesGroups())
            m_PeriodList.AddString(group->GetName());
    if (m_PeriodList.SetCurSel(std::max(period, 0)) < 0)
        m_PeriodList.SetCurSel(0);
}

CLeadID CTrendGraphs::GetLeadAt(int position) const {
    try {
        const std::vector<CLeadID> leads = EnabledLeads();
        if (position >= 0 && std::size_t(position) < leads.size() && leads[std::size_t(position)].GetLabel() != "VM")
            return leads[std::size_t(position)];
    } catch (const std::exception& e) {
        LogError(__FILE__, __LINE__, "The page's leads are unknown", e);
    }
    return CLeadID(LeadSpecification::LEAD_SPECIFICATION(-9), std::string());
}

void CTrendGraphs::ResetLeadSelection() {
    FillLeadAndPeriodLists();
    m_LeadList.SetCurSel(0);
    m_iPeriod = 0;
}

void CTrendGraphs::StoreAxisState() {
    CTrendsGraphOpt& o = *m_pOptions;
    const bool automatic = m_View.AutoY();
    const float min = m_View.ImposedYMin(), max = m_View.ImposedYMax();
    if (m_sYQuantity == "RR" || m_sYQuantity == "RR (Fam)") {
        o.AutoRR = automatic, o.RRMin = int(min), o.RRMax = int(max);
    } else if (m_sYQuantity == "HR") {
        o.AutoHR = automatic, o.HRMin = int(min), o.HRMax = int(max);
    } else if (m_sYQuantity == "DRR" || m_sYQuantity == "DRR2") {
        o.AutoDRR = automatic, o.DRRMin = min, o.DRRMax = max;
    } else {
        o.AutoMeasure = automatic;
        o.MeasureLimits[MeasureLimitsKey(m_sYQuantity)] = {min, max};
    }
    o.LockAxis = m_View.GetLockState();
    if (m_View.IsScrollingTime() && m_View.GetMode() == GM_TIME_X)
        o.MinutesToShow = std::clamp(m_View.ScrollingWindowDimension() / 60000, kMinMinutesToShow, kMaxMinutesToShow);
}

// ---- selection and editing ----

std::string CTrendGraphs::SelectionName() const {
    return "Trends selection " + std::string(m_bXIsTime ? "sorted by Time" : "sorted by RR") + " (from " +
           m_View.GetXLabel() + " vs " + m_View.GetYLabel() + ")";
}

void CTrendGraphs::OnSelectBeats(const std::vector<BeatPosition>& beats) {
    if (beats.empty())
        return;
    m_BeatList.annotations.clear();
    for (const BeatPosition& beat : beats)
        m_BeatList.annotations.push_back(*beat);
    m_BeatList.name = SelectionName();
    SendData(DataIds::kDataAnnotationList, &m_BeatList);
    Velt::Framework::CAnnotationActive active;
    active.text = m_BeatList.name + " ( 1 of " + std::to_string(m_BeatList.annotations.size()) + " )";
    active.annotation = m_BeatList.annotations.front().get();
    SendData(DataIds::kDataActiveAnnotation, &active);
    m_ActiveBeat = *m_BeatList.annotations.front();
    SendData(DataIds::kDataShowPage, std::pair<std::string, std::list<std::string>>(Names::kStripEditorPageName, {}),
             Names::kMainFrameModuleName);
    Invalidate();
}

void CTrendGraphs::ClearSelection() {
    m_BeatList.name.clear();
    m_BeatList.annotations.clear();
    m_ActiveBeat = CECGAnnotation(CAnnotationID());
    m_View.ResetSelection();
    ShowTrend();
}

void CTrendGraphs::OnResetSelection() {
    ClearSelection();
    SendData(DataIds::kDataAnnotationList, &m_BeatList);
}

void CTrendGraphs::OnInvertSelection() {
    m_View.InvertSelection();
    SendData(DataIds::kDataAnnotationList, &m_BeatList);
    if (!m_BeatList.annotations.empty()) {
        Velt::Framework::CAnnotationActive active;
        active.text = m_BeatList.name + " ( 1 of " + std::to_string(m_BeatList.annotations.size()) + " )";
        active.annotation = m_BeatList.annotations.front().get();
        SendData(DataIds::kDataActiveAnnotation, &active);
    }
}

void CTrendGraphs::TakeBeatsFromList(const Velt::Framework::CAnnotationsVector& list) {
    m_BeatList.annotations.clear();
    for (const CECGAnnotationPtr& annotation : list.annotations)
        if (annotation && annotation->GetMode() == AM_BEAT)
            m_BeatList.annotations.push_back(annotation);
}

template <class Operation> void CTrendGraphs::Edit(Operation operation) {
    // The recording may have been confirmed since the graph's menu was enabled: a confirmed recording is never edited.
    if (IsConfirmed()) {
        m_View.EnableEditing(false);
        return;
    }
    CWaitCursorScope wait;
    auto* manager = CommMngr();
    StripEditor::CDataEditing editing(m_pHolter, manager ? manager->GetLogger() : nullptr,
                                      manager ? manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr)
                                              : nullptr);
    if (!operation(editing))
        return;
    RebuildSeries();
    ShowTrend();
    SendData(DataIds::kDataEdited, static_cast<Velt::Editing::CChangedDataDetails*>(&editing));
}

void CTrendGraphs::RelabelBeats(std::vector<BeatPosition> beats, int type) {
    beats.erase(std::remove_if(beats.begin(), beats.end(),
                               [type](const BeatPosition& b) { return int((*b)->GetType()) == type; }),
                beats.end());
    if (!beats.empty() && m_pHolter)
        Edit([&](StripEditor::CDataEditing& editing) { return editing.ChangeBeatsType(beats, ANNOTATION_TYPE(type)); });
}

void CTrendGraphs::DeleteBeats(std::vector<BeatPosition> beats) {
    if (!beats.empty() && m_pHolter)
        Edit([&](StripEditor::CDataEditing& editing) { return editing.DeleteBeats(beats); });
}

void CTrendGraphs::AddNoiseRegion(std::vector<BeatPosition> beats) {
    if (!beats.empty() && m_pHolter)
        Edit([&](StripEditor::CDataEditing& editing) { return editing.CreateNoiseRegion(beats); });
}

void CTrendGraphs::GetFamiliesOfPoints(const std::vector<int>& points, std::vector<CBeatsFamily*>& families) {
    if (!m_pHolter || m_pHolter->GetFamiliesGroups().empty() || points.empty())
        return;
    families.clear();
    const auto& groups = m_pHolter->GetFamiliesGroups();
    if (m_iPeriod < 0 || std::size_t(m_iPeriod) >= groups.size())
        return;
    for (int p : points)
        if (p >= 0 && std::size_t(p) < m_FamilyNumbers.size())
            if (CBeatsFamily* family =
                    groups[std::size_t(m_iPeriod)]->GetFamilyByPos(unsigned(m_FamilyNumbers[std::size_t(p)])))
                families.push_back(family);
}

void CTrendGraphs::RemoveMeasures(const std::vector<CBeatsFamily*>& families, int type) {
    if (!m_pHolter || families.empty())
        return;
    if (IsConfirmed()) {
        m_View.EnableEditing(false);
        return;
    }
    const auto& groups = m_pHolter->GetFamiliesGroups();
    if (m_iPeriod < 0 || std::size_t(m_iPeriod) >= groups.size())
        return;
    const bool stAnalysis = AskSTAnalysisFlag();
    CFamiliesGroup& group = *groups[std::size_t(m_iPeriod)];
    auto* manager = CommMngr();
    auto* qtOptions = manager ? manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    Velt::Editing::CChangedDataDetails changes;
    for (CBeatsFamily* family : families) {
        // The record keeps the family as it was, which is what undo gives back.
        changes.m_vFamilies.push_back({*family, family->GetBinStart(), group.GetName()});
        if (type == CGraphView::kAllMeasures) {
            family->DeleteMeasures(true, true, true, m_MeasureLead);
        } else {
            family->GetMeasures().m_FiducialPoints[m_MeasureLead].erase(type);
            try {
                family->ComputeMeasures();
            } catch (const std::exception&) {
                // the values derived from the removed point stay until the family is measured again
            }
            if (qtOptions) {
                BeatToBeat::CBeatFamilyAnalyzer analyzer(m_pHolter, *qtOptions, stAnalysis);
                analyzer.RemeasureFamily(*family);
            }
        }
    }
    UpdateFamilyStores(families);
    SendData(DataIds::kDataEdited, &changes);
    Invalidate();
}

void CTrendGraphs::UpdateFamilyStores(const std::vector<CBeatsFamily*>& families) {
    auto* measures = FamiliesMeasures();
    if (!m_pHolter || !measures || m_iPeriod < 0 || std::size_t(m_iPeriod) >= measures->size() ||
        std::size_t(m_iPeriod) >= m_pHolter->GetFamiliesGroups().size())
        return;
    const CFamiliesGroup& group = *m_pHolter->GetFamiliesGroups()[std::size_t(m_iPeriod)];
    for (CBeatsFamily* family : families)
        if (const int at = group.GetFamilyPos(family); at >= 0)
            (*measures)[std::size_t(m_iPeriod)].UpdateSingleFamilyMeasures(unsigned(at));
}

void CTrendGraphs::ReviewMeasures(const std::vector<int>& points, int start) {
    std::vector<CBeatsFamily*> families;
    GetFamiliesOfPoints(points, families);
    if (families.empty())
        return;
    const std::string group = m_pHolter->GetFamiliesGroups()[std::size_t(m_iPeriod)]->GetName();
    auto* manager = CommMngr();
    Velt::Core::CShortCutKeys* keys =
        manager ? manager->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr) : nullptr;
    Sordel::CQTAnalysisOptions* shared =
        manager ? manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr) : nullptr;
    const bool stAnalysis = AskSTAnalysisFlag();
    std::optional<Velt::Editing::CChangedDataDetails> changes = BeatByBeat::ReviewFamilies(
        keys, families, shared ? *shared : Sordel::CQTAnalysisOptions(), stAnalysis, start, m_MeasureLead,
        IsConfirmed(), [&group](int) { return group; }, this);
    if (changes && !changes->m_vFamilies.empty()) {
        UpdateFamilyStores(families);
        SendData(DataIds::kDataEdited, static_cast<Velt::Editing::CChangedDataDetails*>(&*changes));
    }
    Invalidate();
}

void CTrendGraphs::SendPosition(double timeMs) {
    if (!m_pHolter)
        return;
    const double sample = timeMs * m_pHolter->GetSampleRate() / 1000.0;
    SendData(DataIds::kDataSelection, sample);
}

// ---- buttons ----

void CTrendGraphs::OnSelectionKind(bool rectangle) {
    m_pOptions->RectangularSelection = rectangle ? 1 : 0;
    m_View.SetSelectionMode(rectangle ? SSM_RECTANGLE : SSM_REGION);
    UpdateButtonStates();
}

void CTrendGraphs::OnToggleScrolling() {
    m_pOptions->ScrollTime = !m_pOptions->ScrollTime;
    m_View.EnableScrollingTime(m_pOptions->ScrollTime, m_pOptions->MinutesToShow * 60000, 0,
                               m_pHolter ? double(RecordingLengthMs(*m_pHolter)) : 0.0);
    m_View.CenterOnCurrentTime();
    Invalidate();
}

void CTrendGraphs::OnToggleAverage() {
    m_pOptions->ShowRRAverage = !m_pOptions->ShowRRAverage;
    Invalidate();
}

void CTrendGraphs::OnToggleHideBeats() {
    m_pOptions->HideBeats = !m_pOptions->HideBeats;
    Invalidate();
}

void CTrendGraphs::OnToggleButtons() {
    m_pOptions->HideToolBar = !m_pOptions->HideToolBar;
    UpdateControls();
    LayoutControls();
    Invalidate();
}

void CTrendGraphs::UpdateButtonStates() {
    if (!m_RectSelection.IsWindow())
        return;
    m_RectSelection.SetCheck(m_pOptions->RectangularSelection == 1);
    m_FreeSelection.SetCheck(m_pOptions->RectangularSelection == 0);
    m_ResetSelection.EnableWindow(!m_BeatList.annotations.empty());
    std::vector<int> inside, outside;
    m_View.GetSelectedDotsPos(inside);
    m_View.GetOutOfSelectionDotsPos(outside);
    m_InvertSelection.EnableWindow(!inside.empty() && !outside.empty());
    m_Zoom.SetCheck(m_View.IsScrollingTime() && m_View.GetMode() == GM_TIME_X);
    m_Average.SetCheck(m_pOptions->ShowRRAverage);
    m_HideBeats.SetCheck(m_pOptions->HideBeats);
    m_HideButtons.SetCheck(m_pOptions->HideToolBar);
}

// ---- controls, layout and legend ----

void CTrendGraphs::UpdateControls() {
    if (!m_XList.IsWindow())
        return;
    const bool data = !m_Series.rr.empty() || m_Hidden.GivenBack();
    const bool selectors = data && !m_pOptions->HideToolBar;
    const bool measure = IsMeasureQuantity();
    const bool periods = m_pHolter && m_pHolter->GetFamiliesGroups().size() > 1;
    const auto show = [](CWnd& w, bool visible) { w.ShowWindow(visible ? SW_SHOW : SW_HIDE); };
    show(m_View, data);
    show(m_HideButtons, data);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_XLabel, &m_YLabel, &m_LagLabel, &m_AxisGroup, &m_FilterGroup,
                                                &m_XList, &m_YList, &m_LagList, &m_RectSelection, &m_FreeSelection,
                                                &m_ResetSelection, &m_InvertSelection, &m_Options})
        show(*w, selectors);
    show(m_ShowLabel, selectors && !measure);
    show(m_LabelFilter, selectors && !measure);
    show(m_LeadList, selectors && measure);
    show(m_PeriodList, selectors && measure && periods);
    m_FilterGroup.SetWindowText(!measure ? "Label Filter" : (periods ? "Lead && Period" : "Lead"));
    const auto letters = PairLetters(m_iLabelFilter);
    show(m_FollowedBy, selectors && letters.has_value() && !measure);
    show(m_PrecededBy, selectors && letters.has_value() && !measure);
    m_FollowedBy.SetCheck(m_iPairBeat == 1);
    m_PrecededBy.SetCheck(m_iPairBeat == 2);
    if (letters) {
        m_FollowedBy.SetWindowText(letters->first);
        m_PrecededBy.SetWindowText(letters->second);
    }
    const bool zoom = selectors && m_bXIsTime;
    const bool average = zoom && (m_sYQuantity == "RR" || m_sYQuantity == "HR") && !measure;
    show(m_Zoom, zoom);
    show(m_Average, average);
    show(m_HideBeats, average && m_pOptions->ShowRRAverage);
    if (m_pTips) {
        if (letters) {
            m_pTips->UpdateTipText(letters->first + " followed by " + letters->second, &m_FollowedBy);
            m_pTips->UpdateTipText(letters->second + " preceded by " + letters->first, &m_PrecededBy);
        }
        m_pTips->UpdateTipText(m_pOptions->HideToolBar ? "Display buttons" : "Hide buttons", &m_HideButtons);
    }
    const bool hidden = m_pOptions->HideToolBar;
    if (hidden != m_bShowIconShown || !Velt::Graphics::HasButtonIcon(m_HideButtons)) {
        m_bShowIconShown = hidden;
        Velt::Graphics::SetButtonIcon(m_HideButtons,
                                      Velt::Graphics::LoadGraphicsIcon(hidden ? Velt::Graphics::Icon::kIconShowButton
                                                                              : Velt::Graphics::Icon::kIconHideButton,
                                                                       10, 8));
    }
}

CRect CTrendGraphs::GetGraphRect() const {
    CRect rect = GetClientRect();
    rect.DeflateRect(2, 2);
    if (!m_AxisGroup.IsWindow())
        return rect;
    CRect reference;
    (m_pOptions->HideToolBar ? static_cast<const CWnd&>(m_HideButtons) : m_AxisGroup).GetWindowRect(&reference);
    ScreenToClient(&reference);
    rect.right -= 5;
    rect.top = reference.bottom + 1;
    if (m_pOptions->HideToolBar && rect.Width() - 4 > rect.Height()) {
        rect.left = reference.right + 1;
        rect.top = reference.top;
    }
    return rect;
}

void CTrendGraphs::MoveSelectorGroup(int dx, int dy) {
    for (CWnd* w :
         std::initializer_list<CWnd*>{&m_FilterGroup, &m_ShowLabel, &m_LabelFilter, &m_PeriodList, &m_LeadList}) {
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        w->MoveWindow(r.left + dx, r.top + dy, r.Width(), r.Height(), FALSE);
    }
}

void CTrendGraphs::LayoutControls() {
    if (!m_HideButtons.IsWindow())
        return;
    CRect client = GetClientRect();
    client.DeflateRect(2, 2);
    CRect graph = GetGraphRect();
    bool wrapped = false;
    m_HideButtons.MoveWindow(0, 0, 20, 13, FALSE);
    if (m_LabelFilter.IsWindow() && !m_pOptions->HideToolBar) {
        const auto rectOf = [this](const CWnd& w) {
            CRect r;
            w.GetWindowRect(&r);
            ScreenToClient(&r);
            return r;
        };
        // The axis group: the Poincaré order beside X and Y when the page is wide enough, else in a second row.
        const auto place = [this](CWnd& control, const SDialogPlace& p) {
            const CRect r = DialogRect(p.x, p.y, p.cx, p.cy);
            control.MoveWindow(&r, FALSE);
        };
        const bool twoRows =
            client.right <
            DialogRect(kAxisGroupOneRow.x, kAxisGroupOneRow.y, kAxisGroupOneRow.cx, kAxisGroupOneRow.cy).right;
        place(m_AxisGroup, twoRows ? kAxisGroupTwoRows : kAxisGroupOneRow);
        place(m_LagLabel, twoRows ? kLagLabelTwoRows : kLagLabelOneRow);
        place(m_LagList, twoRows ? kLagListTwoRows : kLagListOneRow);
        wrapped = wrapped || twoRows;
        // The filter group: beside the axis group when it fits, else under it.
        const CRect axis = rectOf(m_AxisGroup);
        CRect filter = rectOf(m_FilterGroup);
        int dx = axis.right + 2 - filter.left, dy = axis.top - filter.top;
        if (client.right < filter.right + dx) {
            dx = axis.left - filter.left;
            dy = axis.bottom + 2 - filter.top;
            wrapped = true;
        }
        MoveSelectorGroup(dx, dy);
        filter = rectOf(m_FilterGroup);
        const CRect list = rectOf(m_LabelFilter);
        m_FollowedBy.MoveWindow(list.right + 10, list.top + 2, 25, 20, FALSE);
        m_PrecededBy.MoveWindow(list.right + 45, list.top + 2, 25, 20, FALSE);
        // The options button.
        CRect options(filter.right + 10, filter.top + 5, filter.right + 60, filter.top + 35);
        if (filter.right + 60 >= client.right) {
            options = CRect(client.left + 7, filter.bottom + 5, client.left + 57, filter.bottom + 35);
            wrapped = true;
        }
        m_Options.MoveWindow(&options, FALSE);
        // The icon buttons, in rows.
        CButton* buttons[] = {&m_FreeSelection, &m_RectSelection, &m_ResetSelection, &m_InvertSelection,
                              &m_Zoom,          &m_Average,       &m_HideBeats};
        int x = options.right + 20, y = options.top + 5;
        if (options.right + 45 >= client.right) {
            x = client.left + 7;
            y = options.top + 45;
            wrapped = true;
        }
        for (CButton* button : buttons) {
            if (x + 25 > client.right && x != client.left + 7) {
                x = client.left + 7;
                y += 45;
                wrapped = true;
            }
            button->MoveWindow(x, y, 25, 25, FALSE);
            x += 25;
        }
        const CRect last = rectOf(m_HideBeats);
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_Font);
        const int w = LegendWidth(dc);
        dc.SelectObject(old);
        int extra = 0;
        if (client.right - last.right - w <= 9) {
            m_iLegendX = 7;
            m_iLegendY = last.bottom + 5;
            extra = 50;
        } else if (wrapped) {
            m_iLegendX = last.right + 10;
            m_iLegendY = last.top - 10;
        } else {
            m_iLegendX = client.right - w;
            m_iLegendY = last.top - 17;
        }
        graph.top = last.bottom + 10 + extra;
    }
    if (m_View.IsWindow())
        m_View.MoveWindow(&graph);
}

void CTrendGraphs::DrawLegend(CDC* dc) {
    if (m_pOptions->HideToolBar)
        return;
    const int x = m_iLegendX, y = m_iLegendY;
    dc->SetBkMode(TRANSPARENT);
    const auto dot = [dc](int cx, int cy, COLORREF colour) {
        CBrush brush(colour);
        CPen pen(PS_SOLID, 1, colour);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Ellipse(cx - 3, cy + 2, cx + 3, cy + 8);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    };
    if (IsMeasureQuantity()) {
        dot(x, y, kFamilyGrey);
        dc->TextOut(x + 6, y, "Measures");
        return;
    }
    // The series' dot and name, then the marked look of its selected dots between the name and "selected)".
    const auto line = [&](int ly, COLORREF colour, const char* text, COLORREF outline) {
        const SLegendLine place = LegendLine(*dc, CPoint(x, ly), text);
        dot(x, ly, colour);
        dc->TextOut(place.name.left, place.name.top, text);
        dc->TextOut(place.selected.left, place.selected.top, "selected)");
        CPen pen(PS_SOLID, 1, outline);
        CBrush fill(m_pOptions->MarkedColor.GetSolidColor());
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(CBrush::FromStock(NULL_BRUSH));
        const CRect& marker = place.marker;
        dc->Ellipse(marker.left, marker.top, marker.right, marker.bottom);
        dc->SelectObject(&fill);
        dc->Ellipse(marker.left + 1, marker.top + 1, marker.right - 1, marker.bottom - 1);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    };
    line(y, m_LegendColours[0], "Normal Beats (", m_pOptions->NormalColor.GetSolidColor());
    line(y + 15, m_LegendColours[1], "V/U beats (", m_pOptions->VColor.GetSolidColor());
    DrawActiveArrows(dc, CPoint(x + 2, y + 35), m_pOptions->ActiveColor.GetSolidColor());
    dc->TextOut(x + 16, y + 30, "Active beat");
}

} // namespace Velt::Trends

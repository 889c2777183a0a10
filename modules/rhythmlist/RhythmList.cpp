/*
 * Runs a page that plots the mean RR or heart rate of a recording over time, with bars for the
 * rhythm episodes of one category. Incoming data mostly just sets m_bRebuild. The next paint then
 * has BuildTrend fill m_Series from the annotation set, and UpdatePlot hands the graph references
 * to that series. Edits chosen in the graph come back through RunEditCommand, go to a CDataEditing
 * object and are announced as kDataEdited before the trend is rebuilt. m_Series and m_Selected
 * hold iterators into the recording's annotation set, so they depend on that set.
 */
#include "modules/rhythmlist/RhythmList.h"

#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/controls/GraphicsIcons.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/Rounding.h"
#include "modules/stripeditor/DlgSegmentDetails.h"
#include "modules/stripeditor/StripEditing.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "vcore/VeltColorref.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Velt::RhythmList {

using namespace Velt::Platform;
using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;
namespace AS = Velt::AnnotationSpecification;

namespace {

// The zoom buttons' pictures (16 x 16): a magnifying glass, with "24" in its lens for the whole-day zoom.
Velt::Graphics::HICON ZoomIcon(bool day) {
    auto image = std::make_shared<QImage>(16, 16, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 70, 120), 1.5));
    painter.setBrush(QColor(230, 240, 255));
    painter.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    painter.setPen(QPen(QColor(40, 70, 120), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    if (day) {
        QFont font;
        font.setPixelSize(6);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(200, 30, 30));
        painter.drawText(QRectF(1.5, 1.5, 10, 10), Qt::AlignCenter, "24");
    } else {
        // A plus sign centred on the lens at (6.5, 6.5), drawn with the same thick pen as the
        // handle.
        painter.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
        painter.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
    }
    return image;
}

constexpr const char* kOptionsFileName = "RhythmList.txt";

// The whole text as an integer; false for anything else.
bool ParseInt(const std::string& text, int& value) {
    // lexical_cast accepts the text only as a whole, so "", "12 ", "12.5" and a number too large
    // for int all throw and give false. value is then left as the caller set it.
    try {
        value = boost::lexical_cast<int>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

} // namespace

// ---- options dialog ----

CRhythmListOptionsDialog::CRhythmListOptionsDialog(CRhythmListOptions* options, CWnd* parent)
    : CDialog(0u, parent), m_pOptions(options), m_Copy(*options) {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(165, 173);
    SetDialogCaption("Rhythms Page Options");
}

// Maps a control id to its edit box. The default branch serves kAverage, so a new edit field needs
// a case of its own or it would come out as m_Average.
CEdit& CRhythmListOptionsDialog::Edit(unsigned id) {
    switch (id) {
    case kMinutes:
        return m_Minutes;
    case kMaxRR:
        return m_MaxRR;
    case kMaxHR:
        return m_MaxHR;
    case kMaxDuration:
        return m_MaxDuration;
    default:
        return m_Average;
    }
}

CButton& CRhythmListOptionsDialog::Check(unsigned id) {
    return id == kScroll ? m_Scroll : id == kNoise ? m_Noise : m_Context;
}

void CRhythmListOptionsDialog::BuildDialog() {
    // ES_AUTOHSCROLL lets the text run past the box. The minutes box is the one edit created
    // without ES_NUMBER, so it takes letters and signs, and ParseInt in OnOK turns those away.
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    CreateControl(m_AxisGroup, "Axis", BS_GROUPBOX, 7, 7, 151, 97, IDC_STATIC);
    CreateControl(m_Scroll, "Scroll time showing", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 19, 90, 10, kScroll);
    CreateControl(m_Minutes, "", edit, 14, 32, 40, 12, kMinutes);
    CreateControl(m_Texts[0], "minutes", SS_LEFT, 58, 34, 40, 9, IDC_STATIC);
    CreateControl(m_YGroup, "Y", BS_GROUPBOX, 12, 48, 141, 52, IDC_STATIC);
    CreateControl(m_Texts[1], "Max RR", SS_LEFT, 18, 60, 40, 9, IDC_STATIC);
    CreateControl(m_MaxRR, "", edit | ES_NUMBER, 60, 58, 40, 12, kMaxRR);
    CreateControl(m_Texts[2], "Max HR", SS_LEFT, 18, 74, 40, 9, IDC_STATIC);
    CreateControl(m_MaxHR, "", edit | ES_NUMBER, 60, 72, 40, 12, kMaxHR);
    CreateControl(m_Texts[3], "Max Displayed Duration [s]", SS_LEFT, 18, 86, 96, 9, IDC_STATIC);
    CreateControl(m_MaxDuration, "", edit | ES_NUMBER, 116, 84, 32, 12, kMaxDuration);
    CreateControl(m_DataGroup, "Data", BS_GROUPBOX, 7, 106, 151, 47, IDC_STATIC);
    CreateControl(m_Noise, "Display noise", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 117, 80, 10, kNoise);
    CreateControl(m_Texts[4], "Average Window", SS_LEFT, 14, 131, 60, 9, IDC_STATIC);
    CreateControl(m_Average, "", edit | ES_NUMBER, 76, 129, 36, 12, kAverage);
    CreateControl(m_Texts[5], "sec", SS_LEFT, 116, 131, 20, 9, IDC_STATIC);
    CreateControl(m_Context, "Display context on scrolling", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 142, 120, 9, kContext);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 54, 156, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 108, 156, 50, 14, IDCANCEL);
}

bool CRhythmListOptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Copied again although the constructor did so already, because the page's options may have
    // changed between building the dialog and opening it.
    m_Copy = *m_pOptions;
    m_Scroll.SetCheck(m_Copy.ScrollTime ? 1 : 0);
    m_Noise.SetCheck(m_Copy.showNoise ? 1 : 0);
    m_Context.SetCheck(m_Copy.displayContext ? 1 : 0);
    m_Minutes.SetWindowText(std::to_string(m_Copy.MinutesToShow));
    m_MaxRR.SetWindowText(std::to_string(m_Copy.MaxRR));
    m_MaxHR.SetWindowText(std::to_string(m_Copy.MaxHR));
    m_MaxDuration.SetWindowText(std::to_string(m_Copy.maxDuration));
    m_Average.SetWindowText(std::to_string(m_Copy.averageWnd));
    return true;
}

// Checks the fields one after the other and fills m_Copy on the way. The page's options are
// overwritten in one assignment after the last check, so a refused value leaves them untouched and
// the dialog stays open for a correction. A new field must be checked before that assignment.
void CRhythmListOptionsDialog::OnOK() {
    int minutes = 0, maxRR = 0, maxHR = 0, duration = 0, average = 0;
    // All five numbers are parsed before a range is looked at. One unreadable field stops the
    // whole input, and the same message is shown whichever field it was.
    if (!ParseInt(m_Minutes.GetWindowText(), minutes) || !ParseInt(m_MaxRR.GetWindowText(), maxRR) ||
        !ParseInt(m_MaxHR.GetWindowText(), maxHR) || !ParseInt(m_MaxDuration.GetWindowText(), duration) ||
        !ParseInt(m_Average.GetWindowText(), average)) {
        MessageBox("Invalid 'scrolling minutes' value!!", {}, MB_OK);
        return;
    }
    // Both limits are themselves allowed: 10 and 1440 pass, 9 and 1441 do not. At 1440 minutes the
    // window is 86400000 ms, the same as the whole-day window in ApplyZoom.
    if (minutes < 10 || minutes > 1440) {
        MessageBox("Invalid 'scrolling minutes': please insert a value between 10 and 1440(24H).", {}, MB_OK);
        return;
    }
    m_Copy.ScrollTime = m_Scroll.GetCheck() != 0;
    m_Copy.MinutesToShow = minutes;
    if (maxRR < 300) {
        MessageBox("Invalid 'Max RR' value: please insert a value greater or equal to 300.", {}, MB_OK);
        return;
    }
    m_Copy.MaxRR = maxRR;
    if (maxHR < 20) {
        MessageBox("Invalid 'Max HR' value: please insert a value greater or equal to 20.", {}, MB_OK);
        return;
    }
    m_Copy.MaxHR = maxHR;
    m_Copy.showNoise = m_Noise.GetCheck() != 0;
    if (duration < 5) {
        MessageBox("The maximum displayable duration must be at least 5 seconds.", {}, MB_OK);
        return;
    }
    m_Copy.maxDuration = duration;
    if (average < 1 || average > 600) {
        MessageBox("Invalid 'average window': please insert a value between 1 and 600.", {}, MB_OK);
        return;
    }
    m_Copy.averageWnd = average;
    m_Copy.displayContext = m_Context.GetCheck() != 0;
    *m_pOptions = m_Copy;
    EndDialog(IDOK);
}

void CRhythmListOptionsModule::Execute() {
    if (m_pPage)
        m_pPage->OnOptions();
}

// ---- page ----

CRhythmList::CRhythmList() : CGraphicModule(kName, "RhythmList") {
    // The command list is given the address of a member of this page, which is why the destructor
    // empties the list before the members go.
    m_Commands.Add(&m_OptionsModule);
    // The command works before the page was ever shown.
    m_OptionsModule.SetPage(this);
    MapNotify(kCategoryId, CBN_SELCHANGE, [this] { OnCategoryChanged(); });
    MapNotify(kTrendId, CBN_SELCHANGE, [this] { OnTrendModeChanged(); });
    MapCommand(kOptionsId, [this] { OnOptions(); });
    MapCommand(kZoomId, [this] { OnZoom(); });
    MapCommand(kZoom24Id, [this] { OnZoom24h(); });
    MapCommand(kHideId, [this] { OnHideButtons(); });
    // Until a recording arrives the full category list applies. FillCategoryCombo replaces it as
    // soon as the status is known.
    m_Order = CategoryOrder(false);
}

CRhythmList::~CRhythmList() {
    m_Commands.RemoveAll();
}

bool CRhythmList::OnInitDialog() {
    const CRect none(0, 0, 0, 0);
    // The rectangle is only a starting size; LayoutControls at the end of this method gives the
    // graph and the other controls their real places.
    m_Graph.Create("", WS_CHILD, CRect(20, 20, 300, 300), this, kGraphId);
    m_Graph.SetOwner(this);
    m_Graph.OnInitialUpdate();
    m_TrendText.Create("Average Trend:", WS_CHILD, none, this, kTrendTextId);
    m_RhythmText.Create("Rhythm:", WS_CHILD, none, this, kRhythmTextId);
    m_Categories.Create("", WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, none, this, kCategoryId);
    m_Trend.Create("", WS_CHILD | CBS_DROPDOWNLIST, none, this, kTrendId);
    m_OptionsButton.Create("Options", WS_CHILD | BS_PUSHBUTTON, none, this, kOptionsId);
    m_Zoom.Create("", WS_CHILD | BS_AUTOCHECKBOX | BS_PUSHLIKE, none, this, kZoomId);
    m_Zoom24.Create("", WS_CHILD | BS_AUTOCHECKBOX | BS_PUSHLIKE, none, this, kZoom24Id);
    m_Hide.Create("", WS_CHILD | BS_AUTOCHECKBOX | BS_PUSHLIKE, none, this, kHideId);
    Velt::Graphics::SetButtonIcon(m_Zoom, ZoomIcon(false));
    Velt::Graphics::SetButtonIcon(m_Zoom24, ZoomIcon(true));
    if (m_ToolTips.Create(this)) {
        m_ToolTips.AddTool(&m_Zoom, "Zoom");
        m_ToolTips.AddTool(&m_Zoom24, "24h Zoom");
        m_ToolTips.AddTool(&m_Hide, "Hide buttons");
        m_ToolTips.Activate(TRUE);
    }
    // Reads the options file again before the controls take their state from m_Options, so the
    // trend mode below and the layout at the end follow the stored values.
    OnRegister();
    // Only a stored 1 means heart rate. Every other value falls back to RR, so the index given to
    // SetCurSel always matches one of the two entries.
    m_iTrendMode = m_Options.avrTrendsMode == 1 ? 1 : 0;
    LOGFONT lf{};
    lf.lfHeight = 12;
    lf.lfWeight = FW_NORMAL;
    SetFaceName(lf, "Arial");
    m_Font.CreateFontIndirect(&lf);
    m_Trend.AddString("RR");
    m_Trend.AddString("HR");
    m_Trend.SetCurSel(m_iTrendMode);
    FillCategoryCombo();
    for (CWnd* control : std::initializer_list<CWnd*>{&m_TrendText, &m_RhythmText, &m_Categories, &m_Trend,
                                                      &m_OptionsButton, &m_Zoom, &m_Zoom24, &m_Hide})
        control->SetFont(&m_Font);
    // Must come after m_Font is created, because the layout measures the legend's text with that
    // font.
    LayoutControls();
    return true;
}

void CRhythmList::OnDestroy() {
    // The zoom, hide and trend mode handlers change m_Options in memory only, so their last state
    // reaches the file here, or earlier when the options dialog is confirmed.
    SaveOptions();
}

void CRhythmList::OnRegister() {
    // Known from the registration on, so that the options command works before the page is ever shown.
    if (auto* manager = CommMngr()) {
        m_sOptionsPath = (std::filesystem::path(manager->FindSharedObject(Shared::kConfigurationPath).value_or("")) /
                          kOptionsFileName)
                             .string();
        LoadOptions();
    }
}

bool CRhythmList::LoadOptions() {
    return m_Options.Load(m_sOptionsPath);
}

bool CRhythmList::SaveOptions() {
    // The path is empty until OnRegister has found a communication manager. Nothing is written
    // then, and the result is false.
    return !m_sOptionsPath.empty() && m_Options.Save(m_sOptionsPath);
}

// Asks the status module at every call and keeps nothing, so a recording confirmed in the meantime
// is noticed at the next question. Code that needs several fields at the same moment should hold
// on to one result.
Velt::Editing::CHolterStatus CRhythmList::Status() {
    try {
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName);
    } catch (const std::exception&) {
        // A status that cannot be read counts as confirmed, so that nothing is edited on a guess.
        Velt::Editing::CHolterStatus locked;
        locked.m_eStatus = Velt::Editing::CONFIRMED;
        return locked;
    }
}

void CRhythmList::UpdateEditable() {
    // The graph keeps this answer as a flag, so it has to be refreshed whenever the recording or
    // the status may have changed. Without a recording editing is off, and the status is not
    // asked.
    m_Graph.m_bEditingAllowed = m_pHolter && Status().m_eStatus != Velt::Editing::CONFIRMED;
}

COLORREF CRhythmList::SelectedRegionColor() {
    // Two absences lead to the fixed colour below: no manager, or a manager whose shared object is
    // unregistered or null.
    if (auto* manager = CommMngr())
        if (auto* colour = manager->FindSharedObject(Shared::kSelectedRegionColor).value_or(nullptr))
            return colour->GetSolidColor();
    return RGB(99, 151, 208);
}

// Most cases only drop state and call Invalidate, leaving the costly work to OnPaint. The page
// keeps the plain recording pointer it is handed and lets go of it at kDataClear, so after that
// message nothing here may reach for the old recording.
void CRhythmList::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        m_pHolter = nullptr;
        m_Series.Clear();
        m_Selected.clear();
        m_bRebuild = true;
        m_Graph.SetCurrentTime(0);
        m_Graph.ResetSelection();
        Invalidate();
        break;
    case kDataRecording: {
        CHolter* recording = nullptr;
        try {
            Velt::Framework::CastData(data, recording);
        } catch (const std::exception&) {
            return; // another payload: ignored
        }
        // Assigned only after the cast succeeded, so a payload of another type leaves the former
        // recording and its trend in place.
        m_pHolter = recording;
        m_bRebuild = true;
        UpdateEditable();
        OnNewRecording();
        Invalidate();
        break;
    }
    case kDataEdited:
        // An edit may have added or removed annotations, and the series holds iterators to the
        // rhythm ones, so it is emptied at once rather than at the next paint. The combo is
        // refilled too, because the choice between the full and the reduced list depends on the
        // status.
        m_Series.Clear();
        FillCategoryCombo();
        m_bRebuild = true;
        Invalidate();
        break;
    case kDataOptionsChanged:
        UpdateEditable();
        Invalidate();
        break;
    case kDataAnnotationList:
        ResetSelection();
        Invalidate();
        break;
    case kDataSelection: {
        double position = 0;
        try {
            Velt::Framework::CastData(data, position);
        } catch (const std::exception&) {
            return;
        }
        // The trend of a week is some twenty megabytes: it is built when the page shows (OnPaint), not for a
        // selection the page is not there to show, so that a batch run, which never shows it, never builds it.
        if (m_bRebuild && IsWindowVisible())
            BuildTrend();
        if (!m_pHolter || m_pHolter->GetSampleRate() == 0)
            return;
        // The position is a sample number and the graph works in milliseconds: sample 50000 at 250
        // Hz gives 50000 / 250 * 1000 = 200000 ms. position is a double, so the division keeps its
        // fraction. The rate of 0 was turned away above.
        const double ms = position / m_pHolter->GetSampleRate() * 1000;
        if (ms != m_Graph.CurrentTime())
            m_Graph.SetCurrentTime(ms);
        break;
    }
    default:
        break;
    }
}

void CRhythmList::OnNewRecording() {
    // Starts from zero so that a cleared recording, or one with a null period, does not inherit
    // the former length.
    m_iLengthMs = 0;
    if (m_pHolter) {
        const auto period = m_pHolter->GetPeriod();
        if (!period.is_null())
            m_iLengthMs = (period.end() - period.begin()).total_microseconds() / 1000;
    }
    m_bLong = m_iLengthMs > kLongRecordingMs;
    // The integer division drops the part of a second, so a recording must reach 86401 full
    // seconds to count as longer than a day; 86400999 ms still gives 86400 and does not.
    m_Graph.m_bLongerThanDay = m_iLengthMs / 1000 > 86400;
    FillCategoryCombo();
    LayoutControls();
}

// Refills the combo while keeping the user's choice. The choice is remembered by its text, since
// the same category can stand at a different index in the full and the reduced list; if the text
// is missing from the new list, the last entry is selected.
void CRhythmList::FillCategoryCombo() {
    // A recording can arrive before the page has its window. The combo is skipped then, and
    // OnInitDialog fills it later.
    if (!m_Categories.IsWindow())
        return;
    const int kept = m_Categories.GetCurSel();
    const std::string keptText = kept >= 0 ? m_Categories.GetLBText(kept) : std::string();
    const bool reduced = m_pHolter && (Status().m_bMultidayAnalysis || IsTooLongForRhythmAnalysis(m_pHolter));
    // m_Order and the combo's entries must stay in the same order, because OnCategoryChanged uses
    // the combo's index to look up m_Order. Each code also needs an entry in CategoryNames, or
    // at() throws.
    m_Order = CategoryOrder(reduced);
    m_Categories.ResetContent();
    for (int code : m_Order)
        m_Categories.AddString(CategoryNames().at(code));
    int index = keptText.empty() ? -1 : m_Categories.FindStringExact(-1, keptText);
    if (index < 0)
        index = m_Categories.GetCount() - 1;
    m_Categories.SetCurSel(index);
}

// Rebuilds the series from the annotation set: first the entries, then the windowed means and
// spreads, which are computed from those entries. Without a recording it returns early and leaves
// m_bRebuild set. Callers that change annotations use it directly, since it also replaces the
// iterators kept in m_Series.rhythms.
void CRhythmList::BuildTrend() {
    m_Series.Clear();
    if (!m_pHolter)
        return;
    const auto start = m_pHolter->GetStartTime();
    if (!start.is_not_a_date_time()) {
        const auto date = start.date();
        const auto time = start.time_of_day();
        m_Graph.SetStartTime(COleDateTime(int(date.year()), int(date.month()), int(date.day()), int(time.hours()),
                                          int(time.minutes()), int(time.seconds())));
    }
    CollectTrendEntries(m_pHolter->GetAnnotationSet(), m_pHolter->GetSampleRate(), m_iLengthMs,
                        Status().m_bMultidayAnalysis, m_Series);
    ComputeTrend(m_Series, m_Options.averageWnd);
    m_bRebuild = false;
    m_Hidden.Forget();
}

void CRhythmList::OnPaint() {
    CPaintDC dc(this);
    // After kDataClear there is no recording but a rebuild is pending. BuildTrend then returns
    // with the flag still set, so each repaint gets past this test and shows the "No data to
    // display." text.
    if (!m_pHolter && !m_bRebuild)
        return;
    if (m_bRebuild)
        BuildTrend();
    CFont* old = dc.SelectObject(&m_Font);
    // A curve needs two points at least, and UpdateControls and UpdatePlot apply the same limit.
    // All three have to agree, or the graph could stay hidden while the page believes it has
    // drawn.
    if (m_Series.meanRR.size() >= 2) {
        // The zoom is set before the plot because UpdatePlot calls UpdateControls, which reads the
        // state of the zoom buttons back from the graph.
        ApplyZoom();
        UpdatePlot();
        if (!m_Options.hideButtons)
            DrawLegend(dc);
    } else {
        UpdateControls();
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(10, 10, "No data to display.");
    }
    dc.SelectObject(old);
}

void CRhythmList::OnShowWindow(BOOL show, UINT) {
    // A page behind another gives its trend back (some 11 MB for 96 hours) and builds it again when it shows, so that
    // the pages a review went through do not all hold their per-beat data at once. The graph refers to the series
    // emptied here and is given them again before it draws.
    if (show || !m_Hidden.GiveBack(true, m_bRebuild))
        return;
    // Replacing the vectors gives their memory back, where clear() would keep the capacity. The
    // heart rates are swapped with an empty vector for the same reason. m_bRebuild then makes the
    // next paint fill both again.
    m_Series = STrendSeries();
    std::vector<int>().swap(m_Rates);
    m_bRebuild = true;
}

void CRhythmList::UpdateControls() {
    if (!m_Graph.IsWindow())
        return;
    const bool data = m_Series.meanRR.size() >= 2, hidden = m_Options.hideButtons;
    auto show = [](CWnd& w, bool visible) { w.ShowWindow(visible ? SW_SHOW : SW_HIDE); };
    for (CWnd* w :
         std::initializer_list<CWnd*>{&m_Categories, &m_Trend, &m_TrendText, &m_RhythmText, &m_OptionsButton, &m_Zoom})
        show(*w, data && !hidden);
    show(m_Zoom24, m_bLong && data && !hidden);
    // Stays visible when the other controls are hidden, since it is the button that brings them
    // back.
    show(m_Hide, data);
    show(m_Graph, data);
    // In a long recording this button stands for the second zoom layer, which lies inside the
    // 24-hour window. While that layer is chosen, the button can be used only when the 24-hour
    // window is scrolling.
    if (m_bLong && m_Options.secondZoomLayer && data)
        m_Zoom.EnableWindow(m_Graph.IsScrollingTime());
    else
        m_Zoom.EnableWindow(TRUE);
    // The button shows the graph's actual state, not the wish stored in m_Options: the second
    // layer for a long recording, plain scrolling for a shorter one.
    m_Zoom.SetCheck(m_bLong ? (m_Graph.SecondLayerEnabled() ? 1 : 0) : (m_Graph.IsScrollingTime() ? 1 : 0));
    m_Zoom24.SetCheck(m_Graph.IsScrollingTime() ? 1 : 0);
    Velt::Graphics::SetButtonIcon(
        m_Hide, Velt::Graphics::LoadGraphicsIcon(
                    hidden ? Velt::Graphics::Icon::kIconShowButton : Velt::Graphics::Icon::kIconHideButton, 10, 8));
    m_ToolTips.UpdateTipText(hidden ? "Display buttons" : "Hide buttons", &m_Hide);
}

void CRhythmList::ApplyZoom() {
    // Minutes to milliseconds, with one minute as the smallest window: 30 gives 1800000, and 0 or
    // less gives 60000.
    const int minutes = std::max(m_Options.MinutesToShow, 1) * 60000;
    // A long recording scrolls in windows of a full day, and the chosen minutes then apply to the
    // second layer. A shorter one scrolls by the chosen minutes directly.
    m_Graph.EnableScrollingTime(m_Options.ScrollTime, m_bLong ? 86400000 : minutes, 0, double(m_iLengthMs));
    m_Graph.EnableContextView(m_Options.displayContext);
    if (m_bLong && m_Options.secondZoomLayer)
        m_Graph.EnableSecondZoomLayer(minutes);
    else
        m_Graph.DisableSecondZoomLayer();
    if (m_Graph.ScrollBar().IsWindow())
        m_Graph.ScrollBar().ShowScrollBar(m_Graph.IsScrollingTime() ? TRUE : FALSE);
}

void CRhythmList::SyncMinutesToShow() {
    // Takes the window's width over only where it stands for the chosen minutes. In a long
    // recording without the second layer the window is the 24-hour one, and copying it would
    // replace the user's setting with 1440.
    if (m_Graph.IsScrollingTime() && (!m_bLong || m_Options.secondZoomLayer))
        m_Options.MinutesToShow = RoundToIntChecked(m_Graph.ScrollingWindowDimension() / 60000.0);
}

void CRhythmList::UpdatePlot() {
    if (!m_pHolter) {
        m_Graph.CWnd::Invalidate(FALSE);
        return;
    }
    UpdateControls();
    if (m_Series.meanRR.size() < 2)
        return;
    m_Graph.SetYLabel(m_iTrendMode == 0 ? "RR [ms]" : "HR [bpm]");
    m_Graph.SetXLabel("Time");
    // The graph draws the page's own series (and heart rates), which it refers to rather than copies.
    if (m_iTrendMode == 0) {
        // RR mode does not need the heart rates, so their memory is released and not merely
        // cleared.
        std::vector<int>().swap(m_Rates);
        m_Graph.SetTrend(m_Series.times, m_Series.meanRR, m_Series.rrSpread, m_Options.MaxRR);
    } else {
        m_Rates.clear();
        m_Rates.reserve(m_Series.meanRR.size());
        // Integer division cuts the rate down: a mean RR of 700 ms gives 60000 / 700 = 85 bpm. A
        // mean of 0 or less, including the -1 where no complete window lies, becomes -1 and so
        // never reaches the division. There is one rate per entry, so the indexes match times and
        // hrSpread.
        for (int mean : m_Series.meanRR)
            m_Rates.push_back(mean <= 0 ? -1 : 60000 / mean);
        m_Graph.SetTrend(m_Series.times, m_Rates, m_Series.hrSpread, m_Options.MaxHR);
    }
    UpdateBars();
    m_Graph.CWnd::Invalidate(FALSE);
}

void CRhythmList::UpdateBars() {
    // Selecting episodes changes only how bars are drawn, so this works from the rhythms already
    // in the series and needs no new trend. Without a recording the list is built with a sampling
    // rate of 0.
    const SBars bars = BuildBars(m_Series.rhythms, m_iCategory, m_Selected, m_Options.maxDuration,
                                 m_pHolter ? m_pHolter->GetSampleRate() : 0);
    m_Graph.SetSecondaryLabel(bars.axisLabel);
    // Durations cut to the longest shown one mark the axis's maximum.
    m_Graph.AddGEOnY2MaxLabel(bars.clipped);
    m_Graph.SetBars(bars.bars, SecondaryAxisMinimum(m_iCategory, m_Options.maxDuration));
}

void CRhythmList::DrawLegend(CDC& dc) {
    struct SRow {
        const char* text;
        COLORREF colour;
    };
    // Tells the two lists apart by length, so the full category list has to stay longer than the
    // reduced one for the right legend to appear.
    const bool reduced = m_Order.size() < CategoryOrder(false).size();
    const std::vector<SRow> rows = reduced ? std::vector<SRow>{{"V Tachycardia", RGB(220, 10, 10)},
                                                               {"Atrial arrhythmias", RGB(102, 51, 0)},
                                                               {"Pause", RGB(200, 50, 200)},
                                                               {"VFib/VFlut/Torsade dP", RGB(72, 98, 150)},
                                                               {"AVB", RGB(0, 0, 0)}}
                                           : std::vector<SRow>{{"V related rhythms", RGB(220, 10, 10)},
                                                               {"S related rhythms", RGB(0, 150, 0)},
                                                               {"Atrial arrhythmias", RGB(102, 51, 0)},
                                                               {"Pause/Prolonged RR/Brady", RGB(200, 50, 200)},
                                                               {"VFib/VFlut/Torsade dP", RGB(72, 98, 150)}};
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    auto row = [&](int x, int y, const SRow& r) {
        CRect swatch(x, y, x + 15, y + 5);
        Velt::Graphics::ShadeRect(&dc, swatch, r.colour, 80);
        Velt::Graphics::ShadeRect(&dc, swatch, r.colour, 80);
        dc.TextOut(x + 20, y - 3, r.text);
    };
    int y = m_Legend.y;
    for (const SRow& r : rows) {
        row(m_Legend.x, y, r);
        y += LegendRowStep();
    }
    // The full legend has a sixth entry. It goes to the right of the first row, 25 pixels past
    // that row's text width, so both legends take up five lines.
    if (!reduced)
        row(m_Legend.x + dc.GetTextExtent("V related rhythms").cx + 25, m_Legend.y, {"AVB", RGB(0, 0, 0)});
}

void CRhythmList::ProbeState(Velt::Platform::ProbeValues& values) const {
    // The text is drawn 3 pixels above its row's y, hence the same shift here. For five rows with
    // a font height of 14 and a top of 2, the bottom is 2 + 4 * 14 + 14 = 72.
    const int top = m_Legend.y - 3;
    values.emplace_back("legendTop", std::to_string(top));
    values.emplace_back("legendBottom", std::to_string(top + (kLegendRows - 1) * LegendRowStep() +
                                                       QFontMetrics(m_Font.ToQFont()).height()));
}

int CRhythmList::LegendRowStep() const {
    // The legend's lines stand one under the other without touching.
    return std::max(10, QFontMetrics(m_Font.ToQFont()).height());
}

void CRhythmList::OnSize(UINT, int, int) {
    LayoutControls();
    Invalidate();
}

// Places the controls in one row if the width allows, otherwise wraps the options button, the zoom
// buttons and the legend one after the other, each wrap moving top down. For a page too wide to
// wrap, L is 2, so the options button stands at 271, the zoom button at 331 and the legend at 391.
void CRhythmList::LayoutControls() {
    if (!m_Graph.IsWindow())
        return;
    CRect area = GetClientRect();
    area.DeflateRect(2, 2);
    const int clientWidth = GetClientRect().Width();
    m_Hide.MoveWindow(0, 0, 20, 13);
    CRect plot = area;
    plot.right -= 5;
    if (m_Options.hideButtons) {
        plot.top = area.top + 14;
        // With the buttons hidden, only the 20 x 13 button that restores them needs room. On a
        // wide page the plot moves 21 pixels to the right of it; otherwise it starts 14 pixels
        // lower, so the shorter side loses nothing.
        if (area.Width() - 4 > area.Height() - 14) {
            plot.top = area.top;
            plot.left = area.left + 21;
        }
        m_Graph.MoveWindow(plot.left, plot.top, std::max(plot.Width(), 0), std::max(plot.Height(), 0));
        return;
    }
    int top = area.top + 50;
    // The selector row stays in the first row; rows that wrap go below it and move the plot down.
    const int selectorsTop = top;
    const int L = plot.left;
    int optionsX = L + 269, optionsY = top - 35;
    // With L at 2 the options button wraps when the client is narrower than 331 pixels. It moves
    // from y 17 to y 52, and top grows from 52 to 102.
    if (clientWidth - 10 < L + 319) {
        optionsX = 5;
        optionsY += 35;
        top += 50;
    }
    int zoomX = optionsX + 60, zoomY = optionsY + 5;
    if (clientWidth - 10 < optionsX + 85) {
        zoomX = 5;
        zoomY = optionsY + 35;
        top += 50;
    }
    // The legend follows the zoom buttons when it fits, else it takes a row of its own.
    // Measured without a device context: the page may lay itself out before it is ever painted.
    const QFontMetrics metrics(m_Font.ToQFont());
    const int legendWidth = metrics.horizontalAdvance("Pause/Prolonged RR/Brady") + 160;
    const int legendHeight = kLegendRows * LegendRowStep();
    int legendX = zoomX + 35 + 25, legendY = top - 50;
    // The legend needs its full width after the zoom buttons. If it does not fit, it starts at the
    // current top, and top moves below it by at least 50 pixels.
    if (legendX + legendWidth > clientWidth) {
        legendX = 5;
        legendY = top;
        top += std::max(50, legendHeight + 5);
    }
    m_Legend = CPoint(legendX, legendY + 3);
    // The plot starts below the legend's last line: five lines of the page's font need more than the row's 50
    // pixels, and the plot window would cover the last one ("VFib/VFlut/Torsade dP").
    top = std::max(top, m_Legend.y + legendHeight + 2);
    m_TrendText.MoveWindow(L, selectorsTop - 25, 70, 20);
    m_Trend.MoveWindow(L + 65, selectorsTop - 30, 70, 20);
    m_RhythmText.MoveWindow(L + 141, selectorsTop - 25, 70, 20);
    m_Categories.MoveWindow(L + 179, selectorsTop - 30, 85, 20);
    m_OptionsButton.MoveWindow(optionsX, optionsY, 50, 30);
    if (m_bLong) {
        m_Zoom.MoveWindow(zoomX, top - 24, 25, 25);
        m_Zoom24.MoveWindow(zoomX, top - 49, 25, 25);
    } else {
        m_Zoom.MoveWindow(zoomX, zoomY, 25, 25);
    }
    plot.top = top;
    m_Graph.MoveWindow(plot.left, plot.top, std::max(plot.Width(), 0), std::max(plot.Height(), 0));
}

void CRhythmList::OnZoom() {
    if (m_bLong)
        m_Options.secondZoomLayer = !m_Options.secondZoomLayer;
    else
        m_Options.ScrollTime = !m_Options.ScrollTime;
    // The new window has to be in force before the graph is centred, because centring depends on
    // the window's width.
    ApplyZoom();
    m_Graph.CenterOnCurrentTime();
    Invalidate();
}

void CRhythmList::OnZoom24h() {
    m_Options.ScrollTime = !m_Options.ScrollTime;
    ApplyZoom();
    m_Graph.CenterOnCurrentTime();
    Invalidate();
}

void CRhythmList::OnHideButtons() {
    m_Options.hideButtons = !m_Options.hideButtons;
    UpdateControls();
    LayoutControls();
    Invalidate();
}

void CRhythmList::OnTrendModeChanged() {
    // GetCurSel gives -1 when nothing is selected, which counts as RR here. The series holds the
    // spreads for both modes, so a change of mode only needs a new plot, not a new trend.
    m_iTrendMode = std::max(m_Trend.GetCurSel(), 0);
    m_Options.avrTrendsMode = m_iTrendMode;
    UpdatePlot();
}

void CRhythmList::OnCategoryChanged() {
    const int index = m_Categories.GetCurSel();
    // Choosing the category already shown does nothing. For another one a repaint is enough, since
    // the series lists the rhythms of all categories and UpdateBars filters them.
    if (index < 0 || std::size_t(index) >= m_Order.size() || m_Order[std::size_t(index)] == m_iCategory)
        return;
    m_iCategory = m_Order[std::size_t(index)];
    Invalidate();
}

void CRhythmList::OnOptions() {
    // The dialog writes into m_Options itself, so the old values are saved first to see what
    // changed. Only the averaging window affects the computed trend; the other settings are picked
    // up by the repaint at the end.
    const int window = m_Options.averageWnd;
    const bool scrolling = m_Options.ScrollTime;
    CRhythmListOptionsDialog dialog(&m_Options, IsWindow() ? this : nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    SaveOptions();
    if (m_Options.averageWnd != window)
        BuildTrend();
    if (m_Options.ScrollTime != scrolling) {
        ApplyZoom();
        m_Graph.CenterOnCurrentTime();
    }
    Invalidate();
}

void CRhythmList::SendCurrentTime() {
    if (!m_pHolter)
        return;
    // The reverse of the conversion in ReceiveData: 200000 ms at 250 Hz gives sample 50000.
    const double position = m_Graph.CurrentTime() * m_pHolter->GetSampleRate() / 1000;
    SendDataNow(kDataSelection, position, Velt::Framework::ALL_MODULES);
}

// Makes the hit bars of the shown category the new selection and tells the other modules. The
// result is the number of episodes taken, 0 when no bar fits the category.
int CRhythmList::SelectEpisodes(const std::vector<CRhythmBar>& hits) {
    m_Selected.clear();
    Velt::Framework::CAnnotationsVector list;
    for (const CRhythmBar& bar : hits)
        if (IsInCategory((*bar.annotation)->GetType())) {
            m_Selected.push_back(bar.annotation);
            list.annotations.push_back(*bar.annotation);
        }
    if (!list.annotations.empty()) {
        list.name = "Selected Rhythms";
        UpdateBars();
    }
    // Sent even when empty, so that receivers learn that nothing is selected any more. The list
    // lives in this call's frame, so its address is good only until the method returns. The active
    // annotation follows only if there is one, with a text such as "Selected Rhythms ( 1 of 3 )".
    SendDataNow(kDataAnnotationList, &list, Velt::Framework::ALL_MODULES);
    if (!list.annotations.empty()) {
        Velt::Framework::CAnnotationActive active;
        active.text = list.name + " ( 1 of " + std::to_string(list.annotations.size()) + " )";
        active.annotation = list.annotations.front().get();
        SendDataNow(kDataActiveAnnotation, &active, Velt::Framework::ALL_MODULES);
    }
    return int(list.annotations.size());
}

void CRhythmList::ResetSelection() {
    m_Selected.clear();
    // A hidden page builds its trend and bars when it shows.
    if (!IsWindowVisible())
        return;
    // The bars are made from the series, so a pending rebuild has to be done before UpdateBars can
    // use it.
    if (m_bRebuild)
        BuildTrend();
    UpdateBars();
}

namespace {

Velt::StripEditor::CDataEditing MakeEditing(Velt::Framework::CCommunicationManager* manager, CHolter* recording) {
    Velt::Editing::CDataEditingOptions* options =
        manager ? manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    return Velt::StripEditor::CDataEditing(recording, manager ? manager->GetLogger() : nullptr, options);
}

} // namespace

// Asks whether a new rhythm of this type may be added, by testing an annotation made just for the
// question. The false marks it as not yet existing, where DeleteSelectedRhythms passes true.
// Without a manager the answer is yes; missing shared objects are replaced by default rights and
// an erasing level of 1.
bool CRhythmList::CanAddRhythm(int type) {
    auto* manager = CommMngr();
    if (!manager)
        return true;
    const Velt::Framework::AnnotationRights* rights =
        manager->FindSharedObject(Shared::kAnnotationEditingOptions).value_or(nullptr);
    const Velt::Editing::CDataEditingOptions* options =
        manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr);
    CECGAnnotation annotation{CAnnotationID(AS::ANNOTATION_TYPE(type))};
    return Velt::StripEditor::CanEditAnnotation(annotation, false,
                                                rights ? *rights : Velt::Framework::AnnotationRights{},
                                                options ? options->m_iRhythmErasing : 1);
}

void CRhythmList::Announce(Velt::Editing::CChangedDataDetails& record) {
    // The record is the caller's own editing object, sent by address, so it is valid only while
    // the caller is still running.
    SendDataNow(kDataEdited, &record, Velt::Framework::ALL_MODULES);
}

void CRhythmList::RunEditCommand(unsigned command, double start, double end) {
    // The annotations of a confirmed recording stay as they are (the recording may have been confirmed since the
    // plot's menu was allowed); a segment only marks a stretch to cut.
    if (command != CGraphView::kSegment && Status().m_eStatus == Velt::Editing::CONFIRMED)
        return;
    if (command == CGraphView::kAddNoise) {
        AddNoiseRegion(float(start), float(end));
    } else if (command == CGraphView::kDeleteRhythms) {
        DeleteSelectedRhythms();
    } else if (command >= CGraphView::kFirstRhythm &&
               command < CGraphView::kFirstRhythm + CGraphView::OfferedRhythmTypes().size()) {
        // The commands run in step with the list of offered types: kFirstRhythm + 2 stands for the
        // entry at index 2. The range test above uses the list's size, so the index cannot pass
        // its end.
        AddRhythmAnnotation(CGraphView::OfferedRhythmTypes()[command - CGraphView::kFirstRhythm], start, end);
    } else if (command >= CGraphView::kFirstBlock && command < CGraphView::kFirstBlock + 4) {
        // Four consecutive commands stand for the annotation types 100 to 103, so kFirstBlock + 2
        // adds type 102. The numbers are tied to that order.
        AddRhythmAnnotation(int(100 + command - CGraphView::kFirstBlock), start, end);
    } else if (command == CGraphView::kSegment) {
        AddDetailedAnalysisSegment(start, end);
    }
}

bool CRhythmList::IsBeatDetectionDone() {
    return Status().m_bBeatDetection;
}

bool CRhythmList::CanMarkSegment() {
    // A segment can be marked only in a recording longer than a day whose beats are not yet
    // detected, and while fewer than five windows exist, so the fifth is the last one offered.
    return m_pHolter && m_Graph.m_bLongerThanDay && m_iLengthMs / 1000 > 86400 && !IsBeatDetectionDone() &&
           m_pHolter->GetProtocolData().GetTimePointWindowCount() < 5;
}

void CRhythmList::AddDetailedAnalysisSegment(double start, double end) {
    if (!m_pHolter)
        return;
    // The recording's analysis windows: those the editor marks, the session keeps and the excerpt export cuts.
    CProtocolData& segments = m_pHolter->GetProtocolData();
    // The proposed name counts on from the existing windows: with two of them the new one is
    // "Segment 3".
    std::string name = "Segment " + std::to_string(segments.GetTimePointWindowCount() + 1);
    Velt::StripEditor::CDlgSegmentDetails dialog(m_pHolter, name, start, end, IsWindow() ? this : nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    try {
        segments.AddTimePointWindow(m_pHolter->GetSampleTime(int(start)), m_pHolter->GetSampleTime(int(end)), name,
                                    std::string(), m_pHolter, true);
    } catch (const std::runtime_error&) {
        MessageBox("The current Detailed Analysis segment is overlapping with another one, thus is not valid.", {},
                   MB_OK);
    }
}

void CRhythmList::AddNoiseRegion(float start, float end) {
    if (!m_pHolter)
        return;
    CECGAnnotation region(NoiseRegionAnnotationID());
    region.SetStart(start);
    region.SetEnd(end);
    auto editing = MakeEditing(CommMngr(), m_pHolter);
    Velt::Editing::CChangesObject change(region);
    if (editing.AddNoiseRegion(change))
        Announce(editing);
    // Runs whether or not the edit was accepted, and also clears m_bRebuild, so the plot is
    // redrawn from the current annotation set at once.
    BuildTrend();
    UpdatePlot();
}

void CRhythmList::AddRhythmAnnotation(int type, double start, double end) {
    if (!m_pHolter)
        return;
    // Drops the fraction of a millisecond left by the mouse position, so that with a start of
    // 1000.9 a beat at 1000 still counts as at or after it.
    start = std::trunc(start);
    end = std::trunc(end);
    // Both ends move onto the first beat at or after them; an end past the last beat stays where it is.
    bool startFound = false, endFound = false;
    const CECGAnnotationSet& set = m_pHolter->GetAnnotationSet();
    // The first beat that qualifies is the nearest one only if the set runs in time order. With
    // beats at 800, 1600 and 2400, a start of 900 moves to 1600 and an end of 1700 to 2400. The
    // loop ends as soon as both are found.
    for (auto it = set.begin(); it != set.end() && !(startFound && endFound); ++it) {
        const int mode = (*it)->GetMode();
        if (mode != AS::AM_BEAT && mode != AS::AM_UNCONFIRMED_BEAT)
            continue;
        const double at = (*it)->GetStart();
        if (!startFound && at >= start) {
            start = at;
            startFound = true;
        }
        if (!endFound && at >= end) {
            end = at;
            endFound = true;
        }
    }
    CECGAnnotation rhythm{CAnnotationID(AS::ANNOTATION_TYPE(type))};
    rhythm.SetStart(start);
    rhythm.SetEnd(end);
    auto editing = MakeEditing(CommMngr(), m_pHolter);
    if (editing.AddRhythms({Velt::Editing::CChangesObject(rhythm)}))
        Announce(editing);
    BuildTrend();
    UpdatePlot();
}

void CRhythmList::DeleteSelectedRhythms() {
    if (!m_pHolter)
        return;
    auto* manager = CommMngr();
    const Velt::Framework::AnnotationRights* rights =
        manager ? manager->FindSharedObject(Shared::kAnnotationEditingOptions).value_or(nullptr) : nullptr;
    const Velt::Editing::CDataEditingOptions* options =
        manager ? manager->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    // Episodes the user may not edit are left out and the rest are still deleted. If none remains,
    // or the deletion is refused, the selection is kept as it was.
    std::vector<Position> deletable;
    for (const Position& episode : m_Selected)
        if (Velt::StripEditor::CanEditAnnotation(**episode, true,
                                                 rights ? *rights : Velt::Framework::AnnotationRights{},
                                                 options ? options->m_iRhythmErasing : 1))
            deletable.push_back(episode);
    if (deletable.empty())
        return;
    auto editing = MakeEditing(manager, m_pHolter);
    if (!editing.DeleteRhythms(deletable))
        return;
    Announce(editing);
    // The selected positions may now refer to deleted annotations, so they are dropped before
    // UpdatePlot builds the bars, which are compared with this list.
    m_Selected.clear();
    BuildTrend();
    UpdatePlot();
}

} // namespace Velt::RhythmList

/*
 * Runs the dialog that adjusts one beat by keyboard, or the fiducial markers of beat families by
 * mouse, toolbar and timer. An application-wide event filter turns Qt mouse, wheel and key events
 * into calls of OnViewMouse and HandleKey. These find the lead, the marker or the shortcut
 * concerned and hand the edit to m_Adjustment, which holds the current annotation and the playback
 * state. RefreshInformation then redraws the ECG, the information line and the measures grid from
 * that state. OnInitDialog must prepare the view options before it creates the container, and
 * install the filter after it.
 */
#include "modules/stripeditor/DlgBeatEditing.h"

#include "graphics/controls/GraphicsIcons.h"
#include "graphics/viewer/LeadLayout.h"
#include "modules/stripeditor/AnnotationLookups.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Velt::StripEditor {

using namespace Velt::Platform;
using namespace AnnotationSpecification;

namespace {

// The texts serve three ends: they fill the list, are compared with the initial delay to select a
// row, and are read back as numbers by OnCommand. Each must therefore be a plain integer.
const char* const kDelays[] = {"50", "100", "200", "500", "800", "1000"};

// Keys pressed anywhere in the dialog reach its shortcut features first (what message pre-translation does).
class CKeyFilter : public QObject {
public:
    // Holds a reference to the dialog and a plain pointer to its window, so it must be removed
    // before either goes away; the dialog's destructor sees to that.
    CKeyFilter(CDlgBeatEditing& dialog, QWidget* window) : m_Dialog(dialog), m_pWindow(window) {}
    // Sees the events of the whole application, so each branch first checks that the event
    // concerns this dialog. Returning true stops the event there; returning false lets it go on to
    // its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseMove) {
            const Graphics::CECGView* view = m_Dialog.Container().GetView();
            if (!view || watched != view->Widget())
                return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const CPoint point(int(mouse->position().x()), int(mouse->position().y()));
            // Translates the Qt event into a window message. Every button but the right one counts
            // as the left, so a middle press arrives as WM_LBUTTONDOWN.
            unsigned message = WM_MOUSEMOVE;
            if (event->type() == QEvent::MouseButtonPress)
                message = mouse->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            else if (event->type() == QEvent::MouseButtonRelease)
                message = mouse->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
            return m_Dialog.OnViewMouse(message, point);
        }
        if (event->type() == QEvent::Wheel) {
            const Graphics::CECGView* view = m_Dialog.Container().GetView();
            if (!view || watched != view->Widget())
                return false;
            const QPointF at = static_cast<QWheelEvent*>(event)->position();
            return m_Dialog.OnViewMouse(WM_MOUSEWHEEL, CPoint(int(at.x()), int(at.y())));
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys that belong to another top-level window, such as a message box opened over the
        // dialog, are left alone.
        if (!widget || widget->window() != m_pWindow)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        char modifiers = 0;
        if (key->modifiers() & Qt::ControlModifier)
            modifiers |= Velt::Core::kCtrlFlag;
        if (key->modifiers() & Qt::ShiftModifier)
            modifiers |= Velt::Core::kShiftFlag;
        if (key->modifiers() & Qt::AltModifier)
            modifiers |= Velt::Core::kAltFlag;
        int qtKey = key->key();
        // Qt reports Shift+Tab as a key of its own, Key_Backtab. It is mapped back to Tab, with
        // the shift flag already set above, so a shortcut defined as Shift+Tab can match.
        if (qtKey == Qt::Key_Backtab)
            qtKey = Qt::Key_Tab;
        return m_Dialog.HandleKey(int(VirtualKeyFromQt(qtKey, false)), modifiers);
    }

private:
    CDlgBeatEditing& m_Dialog;
    QWidget* m_pWindow;
};

} // namespace

CDlgBeatEditing::CDlgBeatEditing(CECG* ecg, CECGAnnotation* caller, const Graphics::CECGViewOptions& options,
                                 const Velt::Core::CShortCutKeys& keys, ANNOTATION_MODE mode, bool templateTitle,
                                 CWnd* parent, int familyIndex, int familyCount, bool readOnly, int playDelayMs)
    : CDialog("DLGEDITBEAT", parent), m_Adjustment(ecg, caller, mode, familyIndex, familyCount, readOnly), m_pECG(ecg),
      m_Options(options), m_Keys(keys), m_bTemplateTitle(templateTitle), m_iPlayDelay(playDelayMs) {
    // The signal may come before the container exists; RefreshInformation returns at once in that
    // case.
    m_Adjustment.m_sigFamilyChanged.connect([this](int) { RefreshInformation(); });
}

// The filter sits on the application object and would otherwise keep receiving events with a
// dangling reference to this dialog. It goes here, before the members it uses, such as the
// container, are destroyed. It is null when OnInitDialog never ran.
CDlgBeatEditing::~CDlgBeatEditing() {
    if (m_pKeyFilter) {
        QApplication::instance()->removeEventFilter(m_pKeyFilter);
        delete m_pKeyFilter;
    }
}

void CDlgBeatEditing::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(761, 422);
    SetDialogCaption("Adjust Detection Position");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 634, 401, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 704, 401, 50, 14, IDCANCEL);
    CreateControl(m_Info, "", SS_LEFT, 7, 401, 618, 14, IDC_INFO);
    CreateControl(m_Group, "AutoPlay Options", BS_GROUPBOX, 0, 6, 235, 28, IDC_AUTOPLAY_GROUP);
    CreateControl(m_DelayLabel, "Select interval Play Delay (ms):", SS_RIGHT, 15, 18, 100, 8, IDC_PLAY_DELAY_LABEL);
    CreateControl(m_PlayDelay, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 123, 16, 57, 13, IDC_PLAY_DELAY);
    CreateControl(m_Grid, "", WS_BORDER | WS_TABSTOP, 0, 41, 235, 278, IDC_GRID_FRAME);
}

bool CDlgBeatEditing::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool measures = m_Adjustment.MeasuresMode();
    if (m_bTemplateTitle)
        SetWindowText("Adjust Template");
    // The screen shows the whole excerpt; the widths offered are 1, 2, 3 and 5 s and the excerpt's own.
    Graphics::CViewOptions& view = *m_Options.RhythmViewOptions();
    const float duration = m_Adjustment.DurationSeconds();
    if (duration > 0) {
        view.SecondsPerLead = duration;
        std::vector<float> widths;
        // An excerpt of 2 s or less gets its own length as the sole choice. One of 3 s gets 1, 2,
        // 3 and 5; one of 8 s gets 1, 2, 3, 5 and 8.
        if (duration > 2) {
            widths = {1, 2, 3, 5};
            if (std::find(widths.begin(), widths.end(), duration) == widths.end())
                widths.push_back(duration);
        } else {
            widths = {duration};
        }
        view.SecondsChoices = widths;
    }
    // Every lead of the excerpt, each in its own strip.
    if (m_pECG && !m_pECG->empty()) {
        // Limits the strips to the leads there are, and to at least one: a setting of 12 with 3
        // leads becomes 3, while a setting of 2 stays 2.
        view.LeadPerColumn = std::max(1, std::min(view.LeadPerColumn, int(m_pECG->size())));
        view.FirstLead = 0;
    }
    view.bShowDateTime = false;
    view.DisplayTimeline = 0;
    for (const char* delay : kDelays) {
        const int index = m_PlayDelay.AddString(delay);
        // A delay that is not in the list, say 300, selects no row here, yet m_iPlayDelay keeps it
        // and the timer uses it until the user picks another.
        if (std::to_string(m_iPlayDelay) == delay)
            m_PlayDelay.SetCurSel(index);
    }
    // Adjusting a beat, the dialog shows the beats and nothing else: the episodes, events, noise regions and
    // measured values around them stay in the strips (their bands and labels would lie over the wave here).
    if (!measures) {
        for (Graphics::CECGDrawOptions* draw : {m_Options.RhythmECGDrawOptions(), m_Options.RepBeatECGDrawOptions()}) {
            for (auto& [mode, options] : draw->AnnOptions.m_mOptMode)
                options.Enabled = mode == AM_BEAT;
            for (auto& [type, options] : draw->AnnOptions.m_mOptType)
                options.Enabled = GetAnnotationMode(type) == AM_BEAT;
        }
    }
    // Done in both modes: beats show in the rhythm view even when the options handed in had them
    // switched off.
    if (Graphics::CAnnOptions* beats = m_Options.RhythmECGDrawOptions()->AnnOptions.GetOptions(AM_BEAT))
        beats->Enabled = true;
    // A second or so of ECG across the screen makes each wave wide: the beat's label stands beside the QRS peak
    // rather than over it.
    m_Options.RhythmECGDrawOptions()->LabelsBesideTrace = true;
    m_Options.RepBeatECGDrawOptions()->LabelsBesideTrace = true;

    m_pContainer = std::make_unique<Graphics::CECGContainerWnd>(m_Options);
    m_pContainer->Create(this, true, false, true, IDC_CONTAINER, std::string());
    if (measures) {
        SetWindowText("Adjust Measures Dialog");
        // Adds a toolbar button from an icon, a tip, an action and a test. The test is asked again
        // whenever the button's state is updated, so the buttons follow the family index without
        // being told.
        auto add = [this](int icon, const char* tip, std::function<void()> click, std::function<bool()> enabled) {
            return m_pContainer->AddButton(
                Graphics::LoadGraphicsIcon(icon, 24, 24), tip, -1, [click] { click(); },
                [enabled](CCmdUI* ui) { ui->Enable(enabled() ? TRUE : FALSE); });
        };
        add(
            Graphics::Icon::kIconGoToFirst, "Go to first family in selection", [this] { GoToFamily(0); },
            [this] { return m_Adjustment.CanGoFirst(); });
        add(
            Graphics::Icon::kIconGoPrevious, "Go to previous family in selection",
            [this] {
                if (m_Adjustment.FamilyIndex() - 1 >= 0)
                    GoToFamily(m_Adjustment.FamilyIndex() - 1);
            },
            [this] { return m_Adjustment.CanGoPrevious(); });
        add(
            Graphics::Icon::kIconGoNext, "Go to next family in selection",
            [this] {
                if (m_Adjustment.FamilyIndex() + 1 < m_Adjustment.FamilyCount())
                    GoToFamily(m_Adjustment.FamilyIndex() + 1);
            },
            [this] { return m_Adjustment.CanGoNext(); });
        add(
            Graphics::Icon::kIconGoToLast, "Go to last family in selection",
            [this] { GoToFamily(m_Adjustment.FamilyCount() - 1); }, [this] { return m_Adjustment.CanGoLast(); });
        // The button's id is kept so that UpdatePlayButton can swap its icon and tip. In beat mode
        // it stays 0, which means there is no play button.
        m_nPlayButton = add(
            Graphics::Icon::kIconPlay, "Play selected families", [this] { TogglePlay(); },
            [this] { return m_Adjustment.CanPlay(); });
    }
    for (unsigned id : {1025u, 1030u, 1032u, 1028u, 1029u, 1031u})
        m_pContainer->DeleteButton(id);
    if (measures)
        m_pContainer->DeleteButton(1027);
    CRect client = GetClientRect();
    // Leaves 40 pixels at the bottom for the information line and the OK and Cancel buttons. In
    // measures mode the right quarter is kept free too: of 1200 pixels the ECG takes 900.
    client.bottom -= 40;
    if (measures)
        client.right -= client.Width() / 4;
    m_pContainer->SetPos(client);
    m_Grid.SetDisplayMode(Graphics::CPropertyGrid::PGDM_SECTIONS);
    m_Grid.SetGutterWidth(110);
    for (CWnd* control : {static_cast<CWnd*>(&m_Group), static_cast<CWnd*>(&m_DelayLabel),
                          static_cast<CWnd*>(&m_PlayDelay), static_cast<CWnd*>(&m_Grid)})
        control->ShowWindow(measures ? SW_SHOW : SW_HIDE);
    // Must follow SetPos, since the controls are placed from the container's actual rectangle.
    PlaceMeasuresControls();
    // Recorded before the listener is connected, so that the first change is compared with the
    // state the dialog opened in and not with the default.
    m_bVectorMagnitude = m_Options.ActiveViewOptions()->Superimposed;
    m_OptionsConnection = m_Options.ConnectForChanges([this](Graphics::CHANGE_TYPE change) { OnViewChange(change); });
    // Installed last because the filter dereferences the container on every mouse event.
    m_pKeyFilter = new CKeyFilter(*this, Widget()->window());
    QApplication::instance()->installEventFilter(m_pKeyFilter);
    RefreshInformation();
    return true;
}

void CDlgBeatEditing::PlaceMeasuresControls() {
    // Right of the ECG: the play options at the top, the measures below them down to the ECG's bottom.
    if (!m_Adjustment.MeasuresMode() || !m_pContainer)
        return;
    // The container's rectangle comes in screen coordinates and is converted to the dialog's. With
    // a client width of 1200 and the container ending at 900, left is 901 and right 1197, so the
    // group is 296 wide and the delay list 116.
    const CRect full = GetClientRect();
    CRect container;
    m_pContainer->GetWindowRect(&container);
    ScreenToClient(&container);
    const int left = container.right + 1, right = full.right - 3;
    m_Group.MoveWindow(left, 2, right - left, 36);
    m_DelayLabel.MoveWindow(left + 5, 16, 160, 16);
    m_PlayDelay.MoveWindow(left + 170, 12, std::max(40, right - left - 180), 22);
    m_Grid.MoveWindow(left, 40, right - left, std::max(0, int(container.bottom) - 40));
}

// Emptied first, so a call in beat mode or without an ECG leaves the grid blank. Otherwise the
// measures are asked for the leads on screen, one section for each result.
void CDlgBeatEditing::FillMeasuresGrid() {
    m_Grid.ResetContents();
    if (!m_Adjustment.MeasuresMode() || !m_pECG)
        return;
    const Graphics::CViewOptions& shown = *m_Options.ActiveViewOptions();
    std::vector<CLeadID> visible;
    const auto mapping = Graphics::GetLeadsOrderMapping(m_pECG, shown);
    // Walks the window of visible leads in display order, cut at the end of the mapping: with
    // FirstLead 2, LeadPerColumn 3 and 4 leads, places 2 and 3 are taken. Negative places are
    // skipped.
    for (int j = shown.FirstLead; j < shown.FirstLead + shown.LeadPerColumn && j < int(mapping.size()); ++j)
        if (j >= 0)
            visible.push_back(mapping[std::size_t(j)].first);
    for (const CMeasureSection& section : m_Adjustment.Measures(AM_NUMERIC, "Derived", visible, shown.Superimposed)) {
        const unsigned id = m_Grid.AddSection(section.title);
        for (const auto& [name, value] : section.rows)
            m_Grid.AddStringItem(id, name, value, false);
    }
}

// Brings all displays in line with m_Adjustment; to be called after a change of family, marker or
// position. The ECG is handed to the container first, then the annotations with the current one.
void CDlgBeatEditing::RefreshInformation() {
    if (!m_pContainer)
        return;
    CECGAnnotationSet* set = m_Adjustment.Annotations();
    m_pContainer->Display(m_pECG, 0, "", RGB(0, 0, 128), 14, nullptr);
    if (set)
        m_pContainer->Display(set, m_Adjustment.Current(), true);
    m_Info.SetWindowText(m_Adjustment.InformationLine());
    FillMeasuresGrid();
    if (m_pContainer->GetView())
        m_pContainer->GetView()->Invalidate();
}

// A key bound to a feature is consumed even when the feature changes nothing, so it does not also
// act on the focused control. The refresh is done only when OnFeature reports a change.
bool CDlgBeatEditing::HandleKey(int virtualKey, char modifiers) {
    const std::string feature = m_Keys.OnKeyDown(virtualKey, modifiers);
    if (feature.empty())
        return false;
    if (m_Adjustment.OnFeature(feature))
        RefreshInformation();
    return true;
}

void CDlgBeatEditing::OnViewChange(Graphics::CHANGE_TYPE change) {
    Graphics::CViewOptions& view = *m_Options.ActiveViewOptions();
    const double rate = m_pECG && !m_pECG->empty() ? m_pECG->GetSampleRate(nullptr) : 0;
    if (change == Graphics::CT_SCALE && m_Adjustment.Current() && rate > 0) {
        // Half the screen's samples are taken off the annotation's position to put it in the
        // middle. At sample 1000, with 2 s shown at 500 samples per second, the view starts at
        // 500. Near the start of the excerpt the result would be negative, so it is held at 0
        // before the unsigned cast.
        const double first = m_Adjustment.Current()->GetStart() - double(view.SecondsPerLead) * rate / 2;
        view.SetECGStartSample(unsigned(std::max(0.0, first)), int(rate));
        m_Options.NotifyChange(m_OptionsConnection.Index(), Graphics::CT_START_POS);
    }
    // Compared before the remembered state is updated below, and dropped before the information
    // line is written, so the line no longer describes the old marker.
    if (m_Adjustment.MeasuresMode() && view.Superimposed != m_bVectorMagnitude)
        m_Adjustment.DropCurrent();
    m_bVectorMagnitude = view.Superimposed;
    if (m_pContainer) {
        m_Info.SetWindowText(m_Adjustment.InformationLine());
        FillMeasuresGrid();
    }
}

// Goes through the same visible leads, in the same order, as FillMeasuresGrid. When it returns
// false, lead and rect are left as they were.
bool CDlgBeatEditing::LeadAt(CPoint point, CLeadID& lead, CRect& rect) const {
    const Graphics::CECGView* view = m_pContainer ? m_pContainer->GetView() : nullptr;
    if (!view || !m_pECG)
        return false;
    auto& options = const_cast<Graphics::CECGViewOptions&>(m_Options);
    const Graphics::CECGDrawOptions& draw = *options.ActiveECGDrawOptions();
    const Graphics::CViewOptions& shown = draw.ViewOptions;
    const CRect area = view->GetECGRect();
    if (shown.Superimposed) {
        if (!area.PtInRect(point))
            return false;
        lead = CLeadID(LeadSpecification::LEAD_VECTOR_MAGNITUDE, "");
        rect = area;
        return true;
    }
    const auto mapping = Graphics::GetLeadsOrderMapping(m_pECG, shown);
    for (int j = shown.FirstLead; j < shown.FirstLead + shown.LeadPerColumn && j < int(mapping.size()); ++j) {
        // The strip's place on screen counts from the first visible lead: with FirstLead 3, the
        // lead at place 3 of the mapping lies in strip 0.
        const CRect strip = Graphics::GetLeadRect(j - shown.FirstLead, -1, area, draw, true);
        if (strip.PtInRect(point)) {
            lead = mapping[std::size_t(j)].first;
            rect = strip;
            return true;
        }
    }
    return false;
}

// A strip 1000 pixels wide showing 2 s at 500 samples per second gives 1 pixel per sample. The
// result is 0 without an ECG or a sample rate, so callers must test it before dividing.
double CDlgBeatEditing::Scale(const CRect& rect) const {
    auto& options = const_cast<Graphics::CECGViewOptions&>(m_Options);
    const double samples =
        double(options.ActiveViewOptions()->SecondsPerLead) * (m_pECG ? m_pECG->GetSampleRate(nullptr) : 0);
    return samples > 0 ? rect.Width() / samples : 0;
}

int CDlgBeatEditing::TraceHeight(double sample, const CLeadID& lead, const CRect& rect) const {
    const int middle = (rect.top + rect.bottom) / 2;
    if (!m_pECG || m_pECG->empty())
        return middle;
    auto& options = const_cast<Graphics::CECGViewOptions&>(m_Options);
    const float milliVolts = options.ActiveViewOptions()->MilliVoltsPerLead;
    // Every lead is drawn at the scale of the first channel, from the middle of its strip.
    const double resolution = m_pECG->GetResolution();
    if (milliVolts <= 0 || resolution <= 0)
        return middle;
    for (unsigned c = 0; c < m_pECG->size(); ++c) {
        const auto* channel = m_pECG->GetLead(c);
        if (!channel || !IsSameLead(channel->GetLeadID(), lead))
            continue;
        // The channel's data may start later than the excerpt, so its offset is taken off to get
        // the place in the channel.
        const long index = std::lround(sample) - long(channel->GetOffset());
        if (index < 0 || index >= long(channel->size()))
            return middle;
        // The strip's height spans milliVolts. At 200 pixels, 200 counts per millivolt and 5 mV, a
        // count is 0.2 pixels, so a value of 100 lies 20 pixels above the middle; it is subtracted
        // because y grows downwards.
        const double pixelsPerCount = rect.Height() / (resolution * milliVolts);
        return int(std::lround(middle - (*channel)[std::size_t(index)] * pixelsPerCount));
    }
    return middle;
}

// More than a test: a hit makes the marker current and starts a drag, a miss ends any drag. Where
// boxes overlap, the first marker in the set's order wins.
CECGAnnotationPtr CDlgBeatEditing::HitTest(CPoint point, const CLeadID& lead, const CRect& rect) {
    m_bDragging = false;
    CECGAnnotationSet* set = m_Adjustment.Annotations();
    const double scale = Scale(rect);
    if (!set || scale <= 0)
        return nullptr;
    // The box of a marker: 5 pixels before it to 6 after, a quarter of the strip above and below the trace's height
    // at the marker (half of it for the combined trace, which has the whole area).
    const bool combined = lead.GetSpec() == LeadSpecification::LEAD_VECTOR_MAGNITUDE;
    const int reach = rect.Height() / (combined ? 2 : 4);
    for (auto it = set->begin(); it != set->end(); ++it) {
        const CECGAnnotationPtr& marker = *it;
        if (marker->GetMode() != AM_MARKER || !IsSameLead(marker->GetLeadID(), lead))
            continue;
        const int x = int(std::lround(rect.left + marker->GetStart() * scale));
        const int y = TraceHeight(marker->GetStart(), lead, rect);
        if (point.x >= x - 5 && point.x <= x + 6 && point.y >= y - reach && point.y <= y + reach) {
            // Remembers how far from the marker's own x the button went down, so the marker does
            // not jump on the first move: grabbed at 303 with the marker at 300, a move to 313
            // puts it at 310.
            m_iDragOffset = point.x - x;
            m_iLastX = point.x;
            m_bDragging = true;
            // The drag goes on with this strip's geometry even when the mouse leaves the strip.
            m_DragRect = rect;
            m_Adjustment.SelectMarker(marker);
            return marker;
        }
    }
    return nullptr;
}

bool CDlgBeatEditing::OnViewMouse(unsigned message, CPoint point) {
    if (!m_Adjustment.MeasuresMode())
        return false;
    CLeadID lead;
    CRect rect;
    const bool onLead = LeadAt(point, lead, rect);
    switch (message) {
    case WM_LBUTTONDOWN: {
        // Playback stops first, or the next timer tick could move to another family during the
        // edit.
        if (m_Adjustment.Playing())
            TogglePlay();
        m_iLastX = point.x;
        m_iDragOffset = 0;
        if (onLead) {
            const CECGAnnotationPtr hit = HitTest(point, lead, rect);
            // A click on a lead beside its markers deselects; a click outside the leads keeps the
            // current marker. Both are consumed.
            if (!hit)
                m_Adjustment.DropCurrent();
            RefreshInformation();
        }
        return true;
    }
    case WM_MOUSEMOVE: {
        // Without a drag the move goes on to the view. Vertical movement alone changes nothing, as
        // a marker has only a position in time.
        if (!m_bDragging || !m_Adjustment.Current() || point.x == m_iLastX)
            return false;
        m_iLastX = point.x;
        const double scale = Scale(m_DragRect);
        // Pixel to sample: with the strip's left at 20, a grab offset of 5 and 0.5 pixels per
        // sample, a mouse at 125 gives (125 - 5 - 20) / 0.5 = sample 200.
        if (scale > 0 && m_Adjustment.DragCurrentTo(std::round((point.x - m_iDragOffset - m_DragRect.left) / scale)))
            RefreshInformation();
        return true;
    }
    case WM_LBUTTONUP:
        m_bDragging = false;
        return false;
    case WM_MOUSEWHEEL:
        // The wheel scrolls the excerpt: the marker being edited may leave the screen, so none stays current.
        m_Adjustment.DropCurrent();
        m_bDragging = false;
        m_Info.SetWindowText(m_Adjustment.InformationLine());
        return false;
    case WM_RBUTTONDOWN: {
        if (!onLead || rect.IsRectEmpty() || m_Adjustment.ReadOnly())
            return false;
        const CECGAnnotationPtr hit = HitTest(point, lead, rect);
        // HitTest has started a drag, but here it only served to find the marker under the menu.
        m_bDragging = false;
        CMenu menu;
        menu.CreatePopupMenu();
        const auto& order = MarkerOrder();
        // The item's id carries its place in the marker order: place 3 is 40005. The order must
        // stay within 100 entries, or the ids would run into ID_DELETE_MARKER at 40102.
        for (std::size_t k = 0; k < order.size(); ++k)
            menu.AppendMenu(MF_STRING, ID_INSERT_MARKER + k, std::string("Insert ") + order[k].label);
        menu.AppendMenu(MF_SEPARATOR);
        // Offered only over a marker, which also ensures that the delete branch below never passes
        // null: DeleteMarker takes null to mean all markers.
        if (hit)
            menu.AppendMenu(MF_STRING, ID_DELETE_MARKER, std::string("Delete ") + MarkerLabel(hit->GetType()));
        menu.AppendMenu(MF_STRING, ID_DELETE_ALL_MARKERS, "Delete all markers");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_CANCEL_MARKER, "Cancel");
        CPoint screen = point;
        m_pContainer->GetView()->ClientToScreen(&screen);
        // With TPM_RETURNCMD the call waits and returns the chosen id, or 0 when the menu is
        // dismissed. Neither 0 nor the Cancel item matches a branch below.
        const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this));
        if (chosen >= ID_INSERT_MARKER && chosen < ID_INSERT_MARKER + order.size()) {
            const double scale = Scale(rect);
            if (scale > 0)
                m_Adjustment.InsertMarker(order[chosen - ID_INSERT_MARKER].type,
                                          std::round((point.x - rect.left) / scale), lead);
        } else if (chosen == ID_DELETE_MARKER) {
            m_Adjustment.DeleteMarker(hit);
        } else if (chosen == ID_DELETE_ALL_MARKERS) {
            m_Adjustment.DeleteMarker(nullptr);
        }
        RefreshInformation();
        return true;
    }
    default:
        return false;
    }
}

void CDlgBeatEditing::GoToFamily(int index) {
    m_Adjustment.GoToFamily(index);
    RefreshInformation();
}

// The result of the adjustment's TogglePlay decides whether the timer runs, so the two must be
// changed together through this method.
void CDlgBeatEditing::TogglePlay() {
    if (m_Adjustment.TogglePlay())
        SetTimer(kPlayTimer, UINT(m_iPlayDelay));
    else
        KillTimer(kPlayTimer);
    UpdatePlayButton();
}

void CDlgBeatEditing::UpdatePlayButton() {
    // The button is tested first, so without one the state change is not taken.
    if (m_nPlayButton && m_Adjustment.TakePlayStateChanged())
        m_pContainer->UpdateButton(
            m_nPlayButton,
            Graphics::LoadGraphicsIcon(m_Adjustment.Playing() ? Graphics::Icon::kIconPause : Graphics::Icon::kIconPlay,
                                       24, 24),
            m_Adjustment.Playing() ? "Pause" : "Play selected families");
}

void CDlgBeatEditing::OnTimer(UINT_PTR id) {
    if (id != kPlayTimer)
        return CDialog::OnTimer(id);
    m_Adjustment.PlayTick();
    // The tick itself may end the playback, in which case the timer has to stop here. The button
    // is updated afterwards to show the new state.
    if (!m_Adjustment.Playing())
        KillTimer(kPlayTimer);
    RefreshInformation();
    UpdatePlayButton();
}

BOOL CDlgBeatEditing::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_PLAY_DELAY && HIWORD(wParam) == CBN_SELCHANGE) {
        const int selected = m_PlayDelay.GetCurSel();
        if (selected >= 0)
            m_iPlayDelay = std::stoi(m_PlayDelay.GetLBText(selected));
        // Setting a timer again under the same id replaces its interval, so a new delay takes
        // effect during playback.
        if (m_Adjustment.Playing())
            SetTimer(kPlayTimer, UINT(m_iPlayDelay));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgBeatEditing::OnOK() {
    // No tick may move to another family while the result is being accepted and the dialog closed.
    KillTimer(kPlayTimer);
    m_Adjustment.Accept();
    CDialog::OnOK();
}

void CDlgBeatEditing::OnCancel() {
    // The caller's annotation gets its first position back, and the caller is told the dialog was cancelled.
    KillTimer(kPlayTimer);
    m_Adjustment.Restore();
    CDialog::OnCancel();
}

} // namespace Velt::StripEditor

/*
 * Shows an ECG, optionally with a second one superimposed, and lets the mouse work calipers, page
 * through leads and rearrange them. The Display overloads store what to show and repaint; Paint
 * then picks rhythm or representative-beat data by the bRhythmActive option and hands it to
 * DrawECG. Scale, layout and lead order live in the shared CECGViewOptions, which painting also
 * changes for a moment. Changes made here are announced there under the view's listener id, and
 * announcements received from there end in a repaint. OnInitialUpdate must run before such
 * announcements reach the view.
 */
#include "graphics/viewer/ECGView.h"

#include "graphics/viewer/ECGDrawing.h"
#include "graphics/viewer/LeadLayout.h"
#include "model/MedianECG.h"
#include "platform/gdi/Colour.h"
#include "platform/ui/Application.h"
#include "vcore/ui/MemDC.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <iostream>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

const char* const kEmptyRhythm = "No strip data to display for this ECG.";
const char* const kEmptyRepBeat = "No representative beat data to display for this ECG.";

// Gives null for an index out of range, so callers can pass -1 for no derived ECG. The negative
// test must come before the cast, which would turn -1 into a huge unsigned number.
Velt::CECG* DerivedAt(Velt::CECG* ecg, int index) {
    if (!ecg || index < 0 || static_cast<std::size_t>(index) >= ecg->GetDerivedECGCount())
        return nullptr;
    return ecg->GetDerivedECG(static_cast<unsigned>(index));
}

Velt::CECGAnnotationSet* FirstSet(Velt::CECG* ecg) {
    return ecg ? ecg->GetAnnotationSet(0) : nullptr;
}

} // namespace

CECGView::CECGView(CECGViewOptions& options) : m_Options(options) {
    InitView();
}

CECGView::~CECGView() {
    // The registration ends with the view (m_Listener), so the options never call a view that is gone.
    m_Listener.Disconnect();
}

// Puts the view back to showing nothing. The old menu is destroyed before a new one is built, so a
// repeated call does not leave the same item in it twice.
void CECGView::InitView() {
    m_bBackground = true;
    m_pECG = m_pSecondECG = m_pDerivedECG = m_pSecondDerivedECG = nullptr;
    m_pAnnotations = m_pDerivedAnnotations = nullptr;
    m_pTemplates = nullptr;
    m_Selection.clear();
    // This goes into the shared options, not into the view: constructing a view replaces whatever
    // representative-beat width was set there before.
    m_Options.RepBeatViewOptions()->SecondsPerLead = 1.2f;
    m_UpperRightText.clear();
    m_PopupMenu.DestroyMenu();
    m_PopupMenu.CreatePopupMenu();
    m_PopupMenu.AppendMenu(MF_STRING, kDisplayOptionsCommand, "Display Options");
    m_EmptyRhythmMsg = kEmptyRhythm;
    m_EmptyRepBeatMsg = kEmptyRepBeat;
}

void CECGView::OnInitialUpdate() {
    m_Listener = m_Options.ConnectForChanges([this](CHANGE_TYPE change) { InvalidateFromChange(change); });
    CView::OnInitialUpdate();
}

// ---- what is shown ----

void CECGView::Display(Velt::CECG* main, Velt::CECG* second, int index, int secondIndex,
                       Velt::CTemplatesContainer* templates) {
    // All pointers are cleared first, so an ECG without a derived one at the index, or a null
    // argument, leaves nothing of the previous display behind. The pointers are stored as given
    // and never freed here; the caller has to keep the objects alive while they are shown.
    m_pTemplates = templates;
    m_pECG = m_pSecondECG = m_pDerivedECG = m_pSecondDerivedECG = nullptr;
    m_pAnnotations = m_pDerivedAnnotations = nullptr;
    if (main) {
        m_pECG = main;
        m_pAnnotations = FirstSet(main);
        if (Velt::CECG* derived = DerivedAt(main, index)) {
            m_pDerivedECG = derived;
            m_pDerivedAnnotations = FirstSet(derived);
        }
    }
    if (second) {
        m_pSecondECG = second;
        // The second ECG's beat is taken only if the main ECG also has a derived one at
        // secondIndex; otherwise the second ECG appears in rhythm mode alone.
        if (main && DerivedAt(main, secondIndex))
            m_pSecondDerivedECG = DerivedAt(second, secondIndex);
    }
    Invalidate();
}

void CECGView::StoreAnnotationSet(Velt::CECGAnnotationSet* set, bool main) {
    (main ? m_pAnnotations : m_pDerivedAnnotations) = set;
}

// A null set is ignored and keeps the current display; it does not clear the annotations.
void CECGView::Display(Velt::CECGAnnotationSet* set, bool main) {
    if (!set)
        return;
    m_Selection.clear();
    StoreAnnotationSet(set, main);
    Invalidate();
}

// A null annotation shows the set with nothing selected. Otherwise the work goes to the overload
// below, which also selects what lies beneath the annotation.
void CECGView::Display(Velt::CECGAnnotationSet* set, Velt::CECGAnnotation* annotation, bool main) {
    if (!set)
        return;
    StoreAnnotationSet(set, main);
    m_Selection.clear();
    if (!annotation) {
        Invalidate();
        return;
    }
    Display(set, std::vector<Velt::CECGAnnotation*>{annotation}, main);
}

void CECGView::Display(Velt::CECGAnnotationSet* set, std::vector<Velt::CECGAnnotation*> annotations, bool main) {
    if (!set)
        return;
    StoreAnnotationSet(set, main);
    m_Selection = annotations;
    // The loop runs over the parameter and not over m_Selection, because push_back into the vector
    // being walked would invalidate its iterators. An annotation that is not in the set stays
    // selected itself but brings in nothing from below it.
    for (Velt::CECGAnnotation* annotation : annotations) {
        if (set->FindNode(annotation) == set->end())
            continue;
        for (const Velt::CECGAnnotationPtr& below : set->GetAnnotationsBelow(annotation))
            m_Selection.push_back(below.get());
    }
    Invalidate();
}

// The second ECG counts only while bShowSecondECG is on. Null is a normal result: for the main ECG
// it makes Paint show the empty message, for the second it skips the superimposed pass.
Velt::CECG* CECGView::GetCurrentCECG(bool main) const {
    const bool rhythm = m_Options.bRhythmActive;
    if (main)
        return !m_pECG ? nullptr : rhythm ? m_pECG : m_pDerivedECG;
    if (!m_pSecondECG || !m_Options.bShowSecondECG)
        return nullptr;
    return rhythm ? m_pSecondECG : m_pSecondDerivedECG;
}

Velt::CECGAnnotationSet* CECGView::GetCurrentAnnotations() const {
    return m_Options.bRhythmActive ? m_pAnnotations : m_pDerivedAnnotations;
}

// The kind of change is ignored, since a full repaint reads the options afresh.
void CECGView::InvalidateFromChange(CHANGE_TYPE) {
    Invalidate();
}

// UpdateWindow paints before this returns instead of waiting for the event loop. Callers therefore
// have to finish changing their state first, and code running inside Paint must not call it.
void CECGView::Invalidate() {
    if (!IsWindow())
        return;
    CWnd::Invalidate(TRUE);
    UpdateWindow();
}

// ---- painting ----

void CECGView::OnDraw(CDC* dc) {
    // Nothing may leave a paint handler: a failure is logged and the picture stays as far as it got.
    try {
        Paint(*dc);
    } catch (const std::exception& e) {
        std::cerr << "ECG view: painting failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "ECG view: painting failed\n";
    }
}

void CECGView::Paint(CDC& target) {
    Velt::CECG* current = GetCurrentCECG(true);
    Velt::CECG* second = GetCurrentCECG(false);
    m_ECGRect = GetClientRect();
    CRect clip;
    target.GetClipBox(&clip);
    Velt::Core::CMemDC dc(&target, &clip, !m_bBackground);
    if (!current) {
        dc.FillSolidRect(&m_ECGRect, GetSysColor(COLOR_MENU));
        dc.TextOut(10, 10, m_Options.bRhythmActive ? m_EmptyRhythmMsg : m_EmptyRepBeatMsg);
        return;
    }
    m_Calipers.SetHandleColor(m_Options.rgbCaliperHandles);
    m_Calipers.SetVoltageColor(m_Options.rgbVoltageCaliper);
    m_Calipers.SetTimeColor(m_Options.rgbTimeCaliper);
    m_Calipers.SetThreeLineColor(m_Options.rgbThreeLineCaliper);

    // The scale is remembered before anything can alter it, so that the comparison after drawing
    // can tell whether drawing changed it.
    CViewOptions& view = *m_Options.ActiveViewOptions();
    const float seconds = view.SecondsPerLead;
    const float milliVolts = view.MilliVoltsPerLead;
    // In speed mode the seconds per lead follow from the paper speed, with ReferenceSeconds being
    // the width at a speed of 25. For a reference of 2.5 s, a speed of 50 gives 2.5 / 50 * 25 =
    // 1.25 s. A speed of zero keeps the old width and avoids the division.
    if (view.bSpeedMode) {
        CGridOptions& grid = *m_Options.ActiveGridOptions();
        grid.SetThickThinIntervals(view.SecondsSpeed, view.MVoltsSpeed);
        const float speed = grid.GetXSpeed();
        if (speed > 0)
            view.SecondsPerLead = view.ReferenceSeconds / speed * 25;
    }

    CECGDrawOptions& draw = *m_Options.ActiveECGDrawOptions();
    const bool rhythm = m_Options.bRhythmActive;
    double xScale = 0, yScale = 0;
    const int shift = view.HorizontalShift;
    view.HorizontalShift = 0; // the shift moves only the superimposed ECG
    m_LabelsDrawn.clear();
    m_LabelTexts.clear();
    DrawECG(&dc, current, GetCurrentAnnotations(), m_ECGRect, &m_Selection, draw, rhythm, &xScale, &yScale,
            m_bBackground, m_pTemplates, &m_LabelsDrawn, &m_iLabelsOverTrace, &m_LabelTexts);
    // Put back before the second pass, which needs the real shift, and because the toolbar's
    // slider works on the same option.
    view.HorizontalShift = shift;

    // The superimposed ECG is drawn with the same shared options, so labels, pulse and grid are
    // switched off and the signal colour exchanged just for this call, then restored. No label
    // lists are passed: those read by ProbeState describe the main ECG alone.
    if (second) {
        CPulseOptions& pulse = *m_Options.ActivePulseOptions();
        CGridOptions& grid = *m_Options.ActiveGridOptions();
        CSignalOptions& signal = *m_Options.ActiveSignalOptions();
        const bool labels = view.bDisplayLabels, pulses = pulse.bVisible, gridShown = grid.bDrawGrid;
        const ColorRef colour = signal.rgbColor;
        view.bDisplayLabels = pulse.bVisible = grid.bDrawGrid = false;
        signal.rgbColor = signal.rgbColorSuperimposed;
        DrawECG(&dc, second, GetCurrentAnnotations(), m_ECGRect, &m_Selection, draw, rhythm, &xScale, &yScale, false,
                m_pTemplates);
        view.bDisplayLabels = labels;
        pulse.bVisible = pulses;
        grid.bDrawGrid = gridShown;
        signal.rgbColor = colour;
    }

    CRect textRect = m_ECGRect;
    if (view.DisplayTimeline == 1)
        textRect.top += 12;
    DisplayUpperRightText(&dc, textRect);

    // A difference now means that drawing adjusted the scale. Speed mode is left out because the
    // seconds were recalculated above on purpose and would differ without any adjustment.
    if (!view.bSpeedMode && (view.SecondsPerLead != seconds || view.MilliVoltsPerLead != milliVolts))
        AnnounceScaleAdjusted();

    // Calipers come last so that they lie on top of the traces and can use the xScale and yScale
    // that DrawECG filled in. Resolution and sample rate are taken from the first lead for the
    // whole picture, hence the tests for an empty ECG and a null lead.
    if (m_Options.CaliperFlags != 0 && !current->empty() && current->GetLead(0)) {
        const auto* first = current->GetLead(0);
        m_Calipers.SetFlags(static_cast<int>(m_Options.CaliperFlags));
        m_Calipers.SetScales(first->GetResolution(), first->GetSampleRate(), xScale, yScale);
        m_Calipers.SetShowBpm(m_Options.bCaliperShowsBpm);
        // A handle can end up outside the client area, for instance when the window shrinks. Its
        // position is then dropped, as it could no longer be grabbed with the mouse.
        if (!m_ECGRect.PtInRect(m_Calipers.GetVoltageHandle()))
            m_Calipers.SetVoltageHandle(-1, -1);
        if (!m_ECGRect.PtInRect(m_Calipers.GetTimeHandle()))
            m_Calipers.SetTimeHandle(-1, -1);
        if (!m_ECGRect.PtInRect(m_Calipers.GetThreeLineHandle()))
            m_Calipers.SetThreeLineHandle(-1, -1);
        m_Calipers.Draw(&dc);
    }
}

void CECGView::AnnounceScaleAdjusted() {
    // The windows that follow the scale (the toolbar's lists, the page that reloads its strip) redraw when they are
    // told; told while this view paints, they would draw inside its paint. They are told once it is over.
    if (m_bScaleAnnouncePending)
        return;
    m_bScaleAnnouncePending = true;
    // The QPointer turns null if the widget is destroyed before the posted call runs, and no
    // member is touched then. The flag merges several paints into one announcement; it is cleared
    // before notifying so that a repaint set off by the listeners can queue a new one.
    PostToGuiThread([this, widget = QPointer<QWidget>(Widget())] {
        if (!widget)
            return;
        m_bScaleAnnouncePending = false;
        m_Options.NotifyChange(ListenerId(), CT_SCALE_ADJUSTED);
    });
}

void CECGView::DisplayUpperRightText(CDC* dc, CRect rect) {
    if (m_UpperRightText.empty())
        return;
    LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
    lf.lfHeight = m_Options.ActiveGridOptions()->FontSize;
    lf.lfWidth = 0;
    lf.lfWeight = FW_HEAVY;
    SetFaceName(lf, "Arial");
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Measured after the font is selected, since the width depends on it. The text ends at the
    // right edge: with right at 800 and a width of 150 it starts at 650.
    const CSize size = dc->GetTextExtent(m_UpperRightText);
    dc->TextOut(rect.right - size.cx, rect.top, m_UpperRightText);
    dc->SetBkMode(oldMode);
    // The local font is destroyed on return, so the device context must have its old font back by
    // then.
    dc->SelectObject(oldFont);
}

// ---- mouse ----

void CECGView::OnLButtonDown(UINT flags, CPoint point) {
    // Raised before the calipers get the click, so listeners hear of every left press, whether or
    // not a caliper takes it.
    m_ClickSignal(GetDlgCtrlID());
    if (m_Options.CaliperFlags != 0 && m_Calipers.OnLButtonDown(flags, point))
        Invalidate();
}

void CECGView::OnMouseMove(UINT flags, CPoint point) {
    if (m_Options.CaliperFlags != 0 && m_Calipers.OnMouseMove(flags, point))
        Invalidate();
}

void CECGView::OnLButtonUp(UINT flags, CPoint point) {
    if (m_Options.CaliperFlags != 0)
        m_Calipers.OnLButtonUp(flags, point);
}

// Lead labels respond to a right click only while no caliper is switched on.
void CECGView::OnRButtonUp(UINT flags, CPoint point) {
    if (m_Options.CaliperFlags == 0)
        ChangeLeadsOrder(point);
    // The default processing, which asks for the context menu.
    CWnd::OnRButtonUp(flags, point);
}

void CECGView::ProbeState(Velt::Platform::ProbeValues& values) const {
    const CViewOptions& view = *m_Options.ActiveViewOptions();
    values.emplace_back("secondsPerLead", std::to_string(view.SecondsPerLead));
    values.emplace_back("milliVoltsPerLead", std::to_string(view.MilliVoltsPerLead));
    values.emplace_back("firstLead", std::to_string(view.FirstLead));
    values.emplace_back("leadPerColumn", std::to_string(view.LeadPerColumn));
    // The annotation labels of the last paint and the pairs of them that overlap (both a pixel smaller, as labels are
    // kept apart), "left,top,right,bottom" each.
    int overlaps = 0;
    std::string labels;
    for (std::size_t i = 0; i < m_LabelsDrawn.size(); ++i) {
        const CRect& a = m_LabelsDrawn[i];
        labels += (labels.empty() ? "" : " ") + std::to_string(a.left) + "," + std::to_string(a.top) + "," +
                  std::to_string(a.right) + "," + std::to_string(a.bottom);
        // Starting at i + 1 counts each pair once. Because both rectangles shrink by a pixel, a
        // label ending at 10 and one starting at 8 do not overlap (9 against 9), while one
        // starting at 7 does.
        for (std::size_t j = i + 1; j < m_LabelsDrawn.size(); ++j) {
            CRect one = a, other = m_LabelsDrawn[j], common;
            one.DeflateRect(1, 1);
            other.DeflateRect(1, 1);
            overlaps += common.IntersectRect(one, other) ? 1 : 0;
        }
    }
    values.emplace_back("labels", labels);
    // Their texts, in the same order, one after the other with "|" between them.
    std::string texts;
    for (std::size_t i = 0; i < m_LabelTexts.size(); ++i)
        texts += (i ? "|" : "") + m_LabelTexts[i];
    values.emplace_back("labelTexts", texts);
    values.emplace_back("labelOverlaps", std::to_string(overlaps));
    values.emplace_back("labelsOverTrace", std::to_string(m_iLabelsOverTrace));
}

void CECGView::OnContextMenu(CWnd*, CPoint point) {
    // With TPM_RETURNCMD the call returns the chosen command instead of sending it. The signal
    // after it is raised even when the view's own menu is disabled or was dismissed.
    if (m_Options.ActiveViewOptions()->bContextMenu &&
        m_PopupMenu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, this) ==
            static_cast<BOOL>(kDisplayOptionsCommand))
        m_OptionsSignal();
    m_ContextMenuSignal(GetDlgCtrlID(), point);
}

// Listeners get every wheel event, but leads are paged only in the standard and multi-line styles.
// Only the sign of delta matters: one event moves one page, however large the delta.
BOOL CECGView::OnMouseWheel(UINT flags, short delta, CPoint point) {
    m_MouseWheelSignal(flags, delta, point);
    CViewOptions& view = *m_Options.ActiveViewOptions();
    if (view.ViewStyle != VS_STANDARD && !CViewOptions::IsStyleMultiline(view.ViewStyle))
        return TRUE;
    if (m_pECG) {
        const int perColumn = std::max(1, view.LeadPerColumn);
        if (delta < 0) {
            Velt::CECG* shown = m_Options.bRhythmActive ? m_pECG : m_pDerivedECG;
            const int count = shown ? static_cast<int>(shown->size()) : 0;
            // The last page is kept full. With 12 leads and 3 per column, FirstLead goes 0, 3, 6,
            // 9 and stays at 9; with 5 per column it goes 0, 5, 7. An ECG with fewer leads than a
            // page stays at 0.
            if (view.FirstLead + 2 * perColumn < count)
                view.FirstLead += perColumn;
            else
                view.FirstLead = std::max(0, count - perColumn);
        } else if (delta > 0) {
            view.FirstLead = std::max(0, view.FirstLead - perColumn);
        }
        Invalidate();
    }
    m_Options.NotifyChange(ListenerId(), CT_OPTIONS);
    return TRUE;
}

// ---- lead order ----

UINT CECGView::TrackLeadMenu(CMenu& menu, CPoint point) {
    // Mouse handlers pass client coordinates, whereas the menu is placed in screen coordinates.
    ClientToScreen(&point);
    CWnd* owner = CWnd::FromWidget(GetMainWindow());
    return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, owner ? owner : this));
}

// Lets the user swap the lead whose label was clicked with another one. Returns true once a label
// was hit and its menu shown, even if the user dismissed it, and false when the click is not for
// the labels. Styles with long leads are passed on to ChangeLongLead.
bool CECGView::ChangeLeadsOrder(CPoint point) {
    CViewOptions& view = *m_Options.ActiveViewOptions();
    Velt::CECG* current = GetCurrentCECG(true);
    if (view.Superimposed || !current)
        return false;
    auto mapping = GetLeadsOrderMapping(current, view);
    if (mapping.size() == 1)
        return false;
    if (LongLeadCount(view.ViewStyle) > 0)
        return ChangeLongLead(point);

    CECGDrawOptions& draw = *m_Options.ActiveECGDrawOptions();
    const bool multiline = CViewOptions::IsStyleMultiline(view.ViewStyle);
    if (view.ViewStyle != VS_STANDARD && !multiline)
        return false;
    const int perColumn = std::max(1, view.LeadPerColumn);
    auto labelHit = [&](int row, bool rhythm) {
        const CRect lead = GetLeadRect(row, -1, m_ECGRect, draw, rhythm);
        return GetLabelRect(lead, draw, m_ECGRect).PtInRect(point);
    };
    int clicked = -1;
    if (!multiline) {
        // Rows are counted from the top of the page, leads from the start of the mapping: with
        // FirstLead 3, lead 4 is in row 1. The mapping's size also limits the loop, as the last
        // page may have fewer leads than rows.
        for (int j = view.FirstLead;
             clicked < 0 && j < view.FirstLead + perColumn && j < static_cast<int>(mapping.size()); ++j)
            if (labelHit(j - view.FirstLead, m_Options.bRhythmActive))
                clicked = j;
    } else {
        std::int16_t rows = 0, columns = 0, lines = 0;
        GetRowsColumnsNumber(rows, columns, lines, draw, m_ECGRect);
        // Each line repeats the same leads, so the row modulo perColumn gives the lead: with 3 per
        // column, row 7 is lead 1 on the third line.
        for (int i = 0; clicked < 0 && i < perColumn * lines; ++i) {
            const int a = i % perColumn;
            if (a < static_cast<int>(mapping.size()) && labelHit(i, true))
                clicked = a;
        }
    }
    if (clicked < 0)
        return false;

    CMenu menu;
    menu.CreatePopupMenu();
    for (std::size_t k = 0; k < mapping.size(); ++k)
        menu.AppendMenu(MF_STRING, kFirstLeadCommand + k, mapping[k].first.GetLabel());
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kStandardOrderCommand, "Standard Order");
    const UINT chosen = TrackLeadMenu(menu, point);
    std::vector<Velt::CLeadID>& order = multiline ? view.LeadsOrderMultiLines : view.LeadsOrderSingleLine;
    if (chosen == kStandardOrderCommand) {
        // Only the active kind's order: the representative beat keeps its own.
        CViewOptions::SetStandardOrder(order);
    } else if (chosen >= kFirstLeadCommand && chosen < kFirstLeadCommand + mapping.size()) {
        std::swap(mapping[clicked], mapping[chosen - kFirstLeadCommand]);
        std::vector<Velt::CLeadID> newOrder;
        auto add = [&newOrder](const Velt::CLeadID& lead) {
            if (std::find(newOrder.begin(), newOrder.end(), lead) == newOrder.end())
                newOrder.push_back(lead);
        };
        for (const auto& entry : mapping)
            add(entry.first);
        for (const Velt::CLeadID& lead : order)
            add(lead);
        for (CViewOptions* options : {m_Options.RhythmViewOptions(), m_Options.RepBeatViewOptions()})
            (multiline ? options->LeadsOrderMultiLines : options->LeadsOrderSingleLine) = newOrder;
    } else {
        return true;
    }
    m_Options.NotifyChange(ListenerId(), CT_OPTIONS);
    Invalidate();
    return true;
}

// Replaces the lead shown in a long row. As in ChangeLeadsOrder, true means that a label was hit,
// not that something changed.
bool CECGView::ChangeLongLead(CPoint point) {
    if (!m_Options.bRhythmActive)
        return false;
    CViewOptions& view = *m_Options.ActiveViewOptions();
    CECGDrawOptions& draw = *m_Options.ActiveECGDrawOptions();
    std::int16_t rows = 0, columns = 0, lines = 0;
    GetRowsColumnsNumber(rows, columns, lines, draw, m_ECGRect);
    const int longRows = LongLeadCount(m_Options.RhythmViewOptions()->ViewStyle);
    for (int l = 0; l < longRows; ++l) {
        // Long rows follow the ordinary ones: with 3 rows, the first long lead is row 3.
        const CRect lead = GetLeadRect(rows + l, -1, m_ECGRect, draw, true);
        if (!GetLabelRect(lead, draw, m_ECGRect).PtInRect(point))
            continue;
        const std::vector<Velt::CLeadID>& standard = Standard12Leads();
        CMenu menu;
        menu.CreatePopupMenu();
        // Command ids start at 1 because the menu returns 0 when it is dismissed.
        for (std::size_t c = 0; c < standard.size(); ++c)
            menu.AppendMenu(MF_STRING, c + 1, standard[c].GetLabel());
        const UINT chosen = TrackLeadMenu(menu, point);
        // The layout may have more long rows than LongLeads has entries, so l is checked before it
        // is used as an index.
        if (chosen >= 1 && chosen <= standard.size() && static_cast<std::size_t>(l) < view.LongLeads.size()) {
            view.LongLeads[l] = standard[chosen - 1];
            m_Options.NotifyChange(ListenerId(), CT_OPTIONS);
            Invalidate();
        }
        return true;
    }
    return false;
}

} // namespace Velt::Graphics

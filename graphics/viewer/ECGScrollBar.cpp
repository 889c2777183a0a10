/*
 * Runs one scroll bar that moves an ECG view through time (horizontal) or through its leads
 * (vertical). Display and option changes go through Invalidate to Recompute, which derives range,
 * thumb and enabled state from the active view options. User scrolling takes the opposite path:
 * OnHScroll or OnVScroll writes the new start sample or first lead into those same options and
 * notifies their listeners. OnCreate must come first, since Invalidate does nothing without a
 * window and an ECG.
 */
#include "graphics/viewer/ECGScrollBar.h"

#include "model/MedianECG.h"

#include <algorithm>
#include <climits>
#include <exception>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// Returned by reference so that the caller's increment advances the shared counter: the first bar
// gets 32806, the next 32807.
unsigned& NextScrollBarId() {
    static unsigned id = 32806;
    return id;
}

// Saturates instead of wrapping, because sample arithmetic is 64-bit while scroll positions are
// int: 3,000,000,000 becomes 2,147,483,647.
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

CECGScrollBar::CECGScrollBar(CECGViewOptions& options) : m_Options(options) {}

// The change callback captures this, so it must be disconnected before the object goes away.
CECGScrollBar::~CECGScrollBar() {
    m_Listener.Disconnect();
}

// Accepts kind 0 (horizontal) or 1 (vertical) and rejects others before anything is created. The
// window starts with an empty rectangle; SetPos gives it its size.
bool CECGScrollBar::OnCreate(int kind, CWnd* parent) {
    if (kind != 0 && kind != 1)
        return false;
    m_iKind = kind;
    const bool created = Create("", WS_CHILD | WS_VISIBLE | (kind == 0 ? WS_HSCROLL : WS_VSCROLL), CRect(0, 0, 0, 0),
                                parent, NextScrollBarId()++);
    m_Listener = m_Options.ConnectForChanges([this](CHANGE_TYPE change) { Invalidate(change); });
    return created;
}

int CECGScrollBar::ScrollBarKind() const {
    return m_iKind == 0 ? SB_HORZ : SB_VERT;
}

// Keeps the rectangle because Recompute and OnVScroll derive row heights and minimum ranges from
// it.
void CECGScrollBar::SetPos(CRect rect) {
    m_Rect = rect;
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    EnableWindow(TRUE);
}

void CECGScrollBar::ShowWin(bool show) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Stores plain pointers without taking ownership, so the ECG must outlive its display here. A
// negative or too large index leaves no derived ECG, which Recompute treats as length 0.
void CECGScrollBar::Display(Velt::CECG* ecg, int index) {
    m_pECG = ecg;
    m_pDerivedECG = nullptr;
    if (ecg && index >= 0 && static_cast<std::size_t>(index) < ecg->GetDerivedECGCount())
        m_pDerivedECG = ecg->GetDerivedECG(static_cast<unsigned>(index));
    Invalidate(CT_OPTIONS);
}

void CECGScrollBar::Invalidate(CHANGE_TYPE) {
    if (!m_pECG || !IsWindow())
        return;
    try {
        Recompute();
    } catch (const std::exception&) {
        // A failed computation leaves the bar disabled rather than letting the exception reach
        // whoever announced the change.
        EnableScrollBar(ScrollBarKind(), ESB_DISABLE_BOTH);
    }
}

void CECGScrollBar::Recompute() {
    const int bar = ScrollBarKind();
    const int height = m_Rect.Height();
    const int width = m_Rect.Width();
    CViewOptions& view = *m_Options.ActiveViewOptions();
    bool enabled = false;
    if (m_iKind == 1) {
        if (view.Superimposed || view.ViewStyle != VS_STANDARD) {
            SetScrollRange(bar, 0, height + 1, TRUE);
        } else {
            const int perColumn = std::max(1, view.LeadPerColumn);
            const std::int64_t row = height / perColumn;
            // Counted in pixels of hidden leads: 15 leads, 5 per column and height 500 give rows
            // of 100 and an excess of 1000, and FirstLead 3 puts the thumb at 300. Signed
            // arithmetic lets the excess go negative when all leads fit.
            const std::int64_t excess = (static_cast<std::int64_t>(m_pECG->size()) - perColumn) * row;
            SetScrollRange(bar, 0, ToInt(std::max<std::int64_t>(excess, height + 1)), TRUE);
            SetScrollPos(bar, ToInt(view.FirstLead * row), TRUE);
            enabled = excess > 0;
        }
    } else if (view.ViewStyle != VS_STANDARD && !view.bSpeedMode) {
        SetScrollRange(bar, 0, width + 1, TRUE);
    } else {
        const Velt::CECG* shown = m_Options.bRhythmActive ? m_pECG : m_pDerivedECG;
        // The length is the furthest channel end, offset included, so a channel that starts late
        // still counts in full.
        m_Length = 0;
        if (shown)
            for (const auto& channel : *shown)
                if (channel)
                    m_Length = std::max<std::int64_t>(m_Length, std::int64_t{channel->GetOffset()} +
                                                                    static_cast<std::int64_t>(channel->size()));
        const int rate = m_pECG->GetSampleRate();
        const std::int64_t start = view.GetECGStartSample(rate);
        std::int64_t extent;
        if (view.bSpeedMode && view.ViewStyle != VS_STANDARD)
            extent = static_cast<std::int64_t>(
                (double(view.SecondsPerLead) * m_Options.ActiveGridOptions()->GetXSpeed() / 25 - view.SecondsPerLead) *
                rate);
        else
            extent = std::max(start, m_Length - static_cast<std::int64_t>(double(view.SecondsPerLead) * rate));
        // Units are samples: 5000 samples at 500 Hz with 2.5 seconds per lead give 5000 - 1250 =
        // 3750. Outside speed mode the extent is never below the current start, so a view already
        // past that point can still scroll back.
        SetScrollRange(bar, 0, ToInt(std::max<std::int64_t>(extent, width + 1)), TRUE);
        SetScrollPos(bar, ToInt(start), TRUE);
        enabled = extent > 0;
    }
    EnableScrollBar(bar, enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void CECGScrollBar::OnHScroll(UINT code, UINT, CWnd*) {
    if (!m_pECG || m_iKind != 0)
        return;
    int minimum = 0, maximum = 0;
    GetScrollRange(SB_HORZ, &minimum, &maximum);
    const std::int64_t limit = GetScrollLimit(SB_HORZ);
    CViewOptions& view = *m_Options.ActiveViewOptions();
    int rate = 0;
    try {
        rate = m_pECG->GetSampleRate();
    } catch (const std::exception&) {
        return;
    }
    const std::int64_t position = view.GetECGStartSample(rate);
    // A page is the time one lead shows, a line step one second: at 500 Hz and 2.5 seconds, 1250
    // and 500 samples.
    const std::int64_t page = static_cast<std::int64_t>(double(view.SecondsPerLead) * rate);
    std::int64_t next = position;
    switch (code) {
    case SB_LINELEFT:
        next = position > minimum ? std::max<std::int64_t>(minimum, position - rate) : 0;
        break;
    case SB_LINERIGHT:
        next = std::min(limit, position + rate);
        break;
    case SB_PAGELEFT:
        next = position > minimum ? std::max<std::int64_t>(minimum, position - page) : 0;
        break;
    case SB_PAGERIGHT:
        next = std::min(limit, position + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The thumb position is read from SCROLLINFO, as the one carried by the scroll message is
        // limited to 16 bits.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        GetScrollInfo(SB_HORZ, &info, SIF_ALL);
        next = info.nTrackPos;
        break;
    }
    case SB_LEFT:
        next = minimum;
        break;
    case SB_RIGHT:
        next = limit;
        break;
    default:
        break;
    }
    // Must precede the cast to unsigned below, where a negative value would become a huge start
    // sample.
    next = std::max<std::int64_t>(0, next);
    SetScrollPos(SB_HORZ, ToInt(next), TRUE);
    view.SetECGStartSample(static_cast<unsigned>(next), rate);
    m_Options.NotifyChange(ListenerId(), code == SB_THUMBTRACK ? CT_START_POS_TRACK : CT_START_POS);
}

void CECGScrollBar::OnVScroll(UINT code, UINT, CWnd*) {
    if (!m_pECG || m_iKind != 1)
        return;
    int minimum = 0, maximum = 0;
    GetScrollRange(SB_VERT, &minimum, &maximum);
    const int limit = GetScrollLimit(SB_VERT);
    CViewOptions& view = *m_Options.ActiveViewOptions();
    const int perColumn = std::max(1, view.LeadPerColumn);
    const int row = m_Rect.Height() / perColumn;
    // Guards the divisions by row below; row is 0 when the bar is lower in pixels than the leads
    // per column.
    if (row <= 0)
        return;
    const int position = view.FirstLead * row;
    int next = position;
    switch (code) {
    case SB_LINEUP:
        next = position > minimum ? std::max(minimum, position - row) : 0;
        break;
    case SB_LINEDOWN:
        next = std::min(limit, position + row);
        break;
    case SB_PAGEUP:
        next = position > minimum ? std::max(minimum, position - perColumn * row) : 0;
        break;
    case SB_PAGEDOWN:
        next = std::min(limit, position + perColumn * row);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        GetScrollInfo(SB_VERT, &info, SIF_ALL);
        // Snaps down to a whole row: with rows of 100, a thumb at 250 gives 200, hence first lead
        // 2.
        next = info.nTrackPos / row * row;
        break;
    }
    case SB_TOP:
        next = minimum;
        break;
    case SB_BOTTOM:
        next = limit;
        break;
    default:
        return;
    }
    if (next == position)
        return;
    SetScrollPos(SB_VERT, next, TRUE);
    view.FirstLead = next / row;
    m_Options.NotifyChange(ListenerId(), CT_OPTIONS);
}

} // namespace Velt::Graphics

/*
 * Draws three measuring tools over a view (a voltage, a time and a three-line caliper) and lets
 * the mouse move them. Positions are kept in pixels and become milliseconds or microvolts only
 * when a readout is made, with the factors given to SetScales. Drawing also records the rectangles
 * that the mouse handlers test, so a caliper must have been painted before it can be grabbed. A
 * press sets drag flags, moves change the positions while those flags stand, and the release
 * clears them and puts the line ends back in order. The mouse handlers report through their result
 * whether something visible changed.
 */
#include "graphics/viewer/MovingCalipers.h"

#include "platform/gdi/Colour.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Velt::Platform;

namespace {

// The square that grabs a handle is wider than its drawing, which reaches 9 pixels from the
// centre: 4 for the circle and 5 for the arrows.
constexpr int kHandleReach = 15;
constexpr int kGripReach = 4;

CRect Around(int x, int y, int reach) {
    return {x - reach, y - reach, x + reach, y + reach};
}

// One format string may use only the first number; the unused second argument is ignored. Text
// beyond 63 characters is cut off.
std::string Format(const char* format, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void ShowCursor(int id) {
    SetCursor(LoadCursor(nullptr, id));
}

} // namespace

// ---- CCaliperElement ----

void CCaliperElement::Draw(CDC* dc) {
    // The line and its grips take the pen the caller has selected; DrawThreeLine selects it once
    // for all elements.
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    for (int end : {1, 2})
        if (HasGrip(end))
            HitOrDrawEnd(dc, 1, end, {});
}

// Mode 1 draws the grip on dc and ignores the point. Mode 2 only tests the point and does not
// touch dc, which is why the mouse handlers can pass null. Other modes give false.
bool CCaliperElement::HitOrDrawEnd(CDC* dc, int mode, int end, CPoint point) {
    const int x = end == 1 ? x1 : x2;
    const int y = end == 1 ? y1 : y2;
    if (mode == 1) {
        dc->Ellipse(x - kGripReach, y - kGripReach, x + kGripReach, y + kGripReach);
        return true;
    }
    // The grip is the square from the end - 4 to the end + 4, both edges included.
    return mode == 2 && point.x >= x - kGripReach && point.x <= x + kGripReach && point.y >= y - kGripReach &&
           point.y <= y + kGripReach;
}

void CCaliperElement::OnLButtonDown(UINT, CPoint point) {
    // The ends are tested independently. When the two grips overlap, one press takes both, and the
    // next move puts both ends under the pointer.
    if (HasGrip(1) && HitOrDrawEnd(nullptr, 2, 1, point))
        m_bDragEnd1 = true;
    if (HasGrip(2) && HitOrDrawEnd(nullptr, 2, 2, point))
        m_bDragEnd2 = true;
}

bool CCaliperElement::OnMouseMove(UINT flags, CPoint point) {
    bool moved = false;
    if ((HasGrip(1) && HitOrDrawEnd(nullptr, 2, 1, point)) || (HasGrip(2) && HitOrDrawEnd(nullptr, 2, 2, point)))
        ShowCursor(IDC_SIZEALL);
    // The element's index decides its freedom: 1 is the upright marker, whose lower end copies the
    // x of the upper one, and 0 is the base line. The flags set by the press are tested here, not
    // the position, so a fast pointer that leaves the grip keeps dragging.
    if (m_bDragEnd1) {
        x1 = point.x;
        y1 = point.y;
        if (m_iIndex == 1)
            x2 = point.x; // the marker stays upright
        moved = true;
    }
    if (m_bDragEnd2) {
        x2 = point.x;
        // The base line stays level unless Shift is held.
        if (m_iIndex != 0 || (flags & MK_SHIFT))
            y2 = point.y;
        moved = true;
    }
    return moved;
}

void CCaliperElement::OnLButtonUp(UINT, CPoint) {
    m_bDragEnd1 = m_bDragEnd2 = false;
}

// ---- CMovingCalipers ----

CMovingCalipers::CMovingCalipers() {
    // Starts from the system font's description and changes only size, weight and face.
    LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
    lf.lfHeight = 12;
    lf.lfWidth = 0;
    lf.lfWeight = 400;
    SetFaceName(lf, "Small Fonts");
    m_Font.CreateFontIndirect(&lf);
    // Passing each colour through its own setter creates the matching pen; the members alone would
    // leave the pens without a drawing object.
    SetHandleColor(m_HandleColor);
    SetVoltageColor(m_VoltageColor);
    SetTimeColor(m_TimeColor);
    SetThreeLineColor(m_ThreeLineColor);
    ResetLayout();
}

// The x scale is in pixels per sample and the y scale in pixels per sample unit, with the
// resolution in units per millivolt. The readouts depend on these values, so they must be renewed
// whenever the view's scale changes.
void CMovingCalipers::SetScales(int resolution, int sampleRate, double xScale, double yScale) {
    m_iResolution = resolution;
    m_iSampleRate = sampleRate;
    m_dXScale = xScale;
    m_dYScale = yScale;
}

void CMovingCalipers::SetHandleColor(COLORREF colour) {
    m_HandleColor = colour;
    m_HandlePen.DeleteObject();
    // The handle pen is a lighter shade of the colour, while DrawReadout writes its text in a
    // darker shade of the same colour.
    m_HandlePen.CreatePen(PS_SOLID, 1, ShadeColour(colour, 2));
}

void CMovingCalipers::SetVoltageColor(COLORREF colour) {
    m_VoltageColor = colour;
    m_VoltagePen.DeleteObject();
    m_VoltagePen.CreatePen(PS_SOLID, 1, colour);
}

void CMovingCalipers::SetTimeColor(COLORREF colour) {
    m_TimeColor = colour;
    m_TimePen.DeleteObject();
    m_TimePen.CreatePen(PS_SOLID, 1, colour);
}

void CMovingCalipers::SetThreeLineColor(COLORREF colour) {
    m_ThreeLineColor = colour;
    m_ThreeLinePen.DeleteObject();
    m_ThreeLinePen.CreatePen(PS_SOLID, 1, colour);
}

// Moving a handle this way goes through ResetLayout, which also returns the voltage and time
// calipers to their default spans. A -1 in either coordinate selects the default position.
void CMovingCalipers::SetVoltageHandle(int x, int y) {
    m_VoltHandleX = x;
    m_VoltHandleY = y;
    ResetLayout();
}

void CMovingCalipers::SetTimeHandle(int x, int y) {
    m_TimeHandleX = x;
    m_TimeHandleY = y;
    ResetLayout();
}

void CMovingCalipers::SetThreeLineHandle(int x, int y) {
    m_ThreeHandleX = x;
    m_ThreeHandleY = y;
    ResetLayout();
}

void CMovingCalipers::ResetLayout() {
    if (m_TimeHandleX == -1 || m_TimeHandleY == -1) {
        m_TimeHandleX = 150;
        m_TimeHandleY = 150;
    }
    // The time lines stand 40 pixels to each side of the handle and begin 100 above it. The
    // default handle at 150, 150 gives lines at x 110 and 190, starting at y 50.
    m_TimeX1 = m_TimeHandleX - 40;
    m_TimeX2 = m_TimeHandleX + 40;
    m_TimeY1 = m_TimeY2 = m_TimeHandleY - 100;

    if (m_VoltHandleX == -1 || m_VoltHandleY == -1) {
        m_VoltHandleX = 300;
        m_VoltHandleY = 90;
    }
    // The same arrangement turned on its side: levels 40 pixels above and below the handle,
    // starting 100 to its left. The default handle at 300, 90 gives levels at y 50 and 130.
    m_VoltY1 = m_VoltHandleY - 40;
    m_VoltY2 = m_VoltHandleY + 40;
    m_VoltX1 = m_VoltX2 = m_VoltHandleX - 100;

    if (m_ThreeHandleX == -1 || m_ThreeHandleY == -1) {
        // The default handle is centred 20 pixels below the base line, the relation OnMouseMove
        // restores after a drag: (350 + 550) / 2 = 450 and 130 + 20 = 150.
        m_ThreeHandleX = 450;
        m_ThreeHandleY = 150;
        auto place = [this](int index, int ax, int ay, int bx, int by) {
            CCaliperElement& e = m_Elements[index];
            e.x1 = ax;
            e.y1 = ay;
            e.x2 = bx;
            e.y2 = by;
        };
        place(0, 350, 130, 550, 130);
        place(1, 350, 80, 350, 130);
        place(2, 480, 100, 550, 130);
    }
}

// ---- readouts ----

double CMovingCalipers::Milliseconds(int pixels) const {
    // Pixels per second: 500 samples per second at 0.25 pixels each give 125, so 80 pixels last
    // 640 ms. A scale that is zero, negative, NaN or infinite returns -1, which the readouts turn
    // into an empty text.
    const double perSecond = m_iSampleRate * m_dXScale;
    if (!(perSecond > 0) || !std::isfinite(perSecond))
        return -1;
    return pixels * 1000.0 / perSecond;
}

std::string CMovingCalipers::DurationText(double ms) const {
    return ms > 2000 ? Format("%.3f s", ms / 1000) : Format("%.0f ms", ms);
}

std::string CMovingCalipers::TimeReadout() const {
    const double t = Milliseconds(std::abs(m_TimeX2 - m_TimeX1));
    if (t < 0)
        return {};
    // A zero distance is a valid duration but has no rate, since 60000 / t would divide by zero.
    // The plain duration still shows "0 ms", while both rate forms stay empty.
    const bool rateKnown = t > 0;
    if (m_bShowBpm) {
        if (!rateKnown)
            return {};
        // For 640 ms this gives "640 ms / 94 bpm". This combined form takes precedence over the
        // toggle that a click on the readout switches.
        return Format(t > 2000 ? "%.3f s / %.0f bpm" : "%.0f ms / %.0f bpm", t > 2000 ? t / 1000 : t, 60000 / t);
    }
    if (m_bBpmToggle)
        return rateKnown ? Format("%.0f bpm", 60000 / t) : std::string();
    return DurationText(t);
}

std::string CMovingCalipers::VoltageReadout() const {
    const double perMilliVolt = m_iResolution * m_dYScale;
    if (!(perMilliVolt > 0) || !std::isfinite(perMilliVolt))
        return {};
    // The result is in microvolts: with 200 units per millivolt and a y scale of 0.4, a millivolt
    // is 80 pixels high, and levels 40 pixels apart read 500 uV.
    const double v = std::abs(m_VoltY2 - m_VoltY1) * 1000.0 / perMilliVolt;
    return v > 2000 ? Format("%.3f mV", v / 1000) : Format("%.0f uV", v);
}

std::string CMovingCalipers::ThreeLineReadout() const {
    // Only the horizontal extent of the base line counts, so tilting it with Shift does not
    // lengthen the time.
    const double t = Milliseconds(std::abs(m_Elements[0].x2 - m_Elements[0].x1));
    return t < 0 ? std::string() : DurationText(t);
}

// ---- drawing ----

COLORREF CMovingCalipers::ShadeColour(COLORREF colour, int factor) {
    if (factor == 0)
        return colour;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // The step shrinks as the darkest channel rises: 63 per factor at 0 and none at 255, so white
    // stays white. RGB(0, 0, 128) with factor 2 gains 126 per channel and becomes RGB(126, 126,
    // 254); a negative factor darkens.
    const int step = factor * (63 - std::min({r, g, b}) / 4);
    auto channel = [step](int c) { return static_cast<BYTE>(std::clamp(c + step, 0, 255)); };
    return RGB(channel(r), channel(g), channel(b));
}

void CMovingCalipers::DrawArrowHead(CDC* dc, int x, int y, int kind) {
    if (kind >= 5 && kind <= 8) {
        // Diagonal arrows: 5 points up and left, 6 down and left, 7 down and right, 8 up and
        // right. The two strokes at the tip run 4 pixels back towards the start, one vertical and
        // one horizontal.
        const int dx = kind == 5 || kind == 6 ? -5 : 5;
        const int dy = kind == 5 || kind == 8 ? -5 : 5;
        const int cx = x + dx, cy = y + dy;
        dc->MoveTo(x, y);
        dc->LineTo(cx, cy);
        dc->MoveTo(cx, cy);
        dc->LineTo(cx, cy - (dy > 0 ? 4 : -4));
        dc->MoveTo(cx, cy);
        dc->LineTo(cx - (dx > 0 ? 4 : -4), cy);
        return;
    }
    if (kind < 1 || kind > 4)
        return;
    // Straight arrows of length 10 ending at the point: 1 up, 2 down, 3 right, 4 left.
    const int ux = kind == 3 ? 1 : kind == 4 ? -1 : 0;
    const int uy = kind == 1 ? -1 : kind == 2 ? 1 : 0;
    const int tipX = x + 10 * ux, tipY = y + 10 * uy;
    dc->MoveTo(x, y);
    dc->LineTo(tipX, tipY);
    for (int side : {-1, 1}) {
        dc->MoveTo(tipX, tipY);
        // Each barb goes 6 pixels back along the shaft and 4 to one side; swapping ux and uy gives
        // the perpendicular. For kind 3 the barbs end at x + 4, y - 4 and y + 4.
        dc->LineTo(tipX - 6 * ux + 4 * side * uy, tipY - 6 * uy + 4 * side * ux);
    }
}

void CMovingCalipers::DrawHandle(CDC* dc, int x, int y) {
    dc->SelectObject(&m_HandlePen);
    dc->Ellipse(x - 4, y - 4, x + 4, y + 4);
    DrawArrowHead(dc, x + 4, y - 4, 8);
    DrawArrowHead(dc, x + 4, y + 4, 7);
    DrawArrowHead(dc, x - 4, y + 4, 6);
    DrawArrowHead(dc, x - 4, y - 4, 5);
}

void CMovingCalipers::DrawReadout(CDC* dc, const std::string& text, CRect box, CPoint at) {
    // The pen and text colour stay selected afterwards; Draw restores both. An empty text still
    // gets its box.
    dc->SelectObject(&m_HandlePen);
    dc->RoundRect(box.left, box.top, box.right, box.bottom, 9, 9);
    dc->SetTextColor(ShadeColour(m_HandleColor, -3));
    dc->TextOut(at.x, at.y, text);
}

void CMovingCalipers::Draw(CDC* dc) {
    // The previous objects are kept and put back at the end, because the device context belongs to
    // the caller and must not be left holding this object's pens and font.
    CFont* oldFont = dc->SelectObject(&m_Font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CPen* oldPen = dc->SelectObject(&m_HandlePen);
    const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
    if (m_iFlags & VOLTAGE)
        DrawVoltage(dc);
    if (m_iFlags & TIME)
        DrawTime(dc);
    if (m_iFlags & THREE_LINE)
        DrawThreeLine(dc);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldPen);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CMovingCalipers::DrawVoltage(CDC* dc) {
    // While a line is dragged past the other, the stored ends are out of order, so drawing works
    // on sorted values. The hit strips are therefore stored as upper and lower, whichever end is
    // which.
    const int left = std::min(m_VoltX1, m_VoltX2), right = std::max(m_VoltX1, m_VoltX2);
    const int top = std::min(m_VoltY1, m_VoltY2), bottom = std::max(m_VoltY1, m_VoltY2);
    const int hx = m_VoltHandleX, hy = m_VoltHandleY;
    dc->SelectObject(&m_VoltagePen);
    dc->MoveTo(left, top);
    dc->LineTo(hx - 8, top);
    dc->MoveTo(right, bottom);
    dc->LineTo(hx - 8, bottom);
    m_VoltLine1.SetRect(left - 1, top - 2, hx + 1, top + 2);
    m_VoltLine2.SetRect(right - 1, bottom - 2, hx + 1, bottom + 2);

    const std::string text = VoltageReadout();
    const CSize size = dc->GetTextExtent(text);
    m_VoltReadout.SetRect(hx - 10, hy - 30, hx - 5 + size.cx, hy - 27 + size.cy);
    DrawReadout(dc, text, m_VoltReadout, {hx - 8, hy - 29});

    // The dimension line with its arrowheads between the two levels.
    const int x = hx - 15;
    // DrawReadout has already selected this pen; selecting it again keeps the dimension line
    // independent of that.
    dc->SelectObject(&m_HandlePen);
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    for (int side : {-4, 4}) {
        dc->MoveTo(x, top);
        dc->LineTo(x + side, top + 5);
        dc->MoveTo(x, bottom);
        dc->LineTo(x + side, bottom - 5);
    }
    DrawHandle(dc, hx, hy);
    m_VoltHandle = Around(hx, hy, kHandleReach);
    m_VoltDimension.SetRect(hx - 20, top - 1, hx - 10, bottom + 1);
}

void CMovingCalipers::DrawTime(CDC* dc) {
    const bool firstLeft = m_TimeX1 <= m_TimeX2;
    // The ends are sorted by x, and each keeps its own top, so the picture is right even when the
    // lines have crossed during a drag.
    const int left = firstLeft ? m_TimeX1 : m_TimeX2, right = firstLeft ? m_TimeX2 : m_TimeX1;
    const int top1 = firstLeft ? m_TimeY1 : m_TimeY2, top2 = firstLeft ? m_TimeY2 : m_TimeY1;
    const int hx = m_TimeHandleX, hy = m_TimeHandleY;
    dc->SelectObject(&m_TimePen);
    dc->MoveTo(left, top1);
    dc->LineTo(left, hy - 8);
    dc->MoveTo(right, top2);
    dc->LineTo(right, hy - 8);
    m_TimeLine1.SetRect(left - 2, top1 - 1, left + 2, hy + 1);
    m_TimeLine2.SetRect(right - 2, top2 - 1, right + 2, hy + 1);

    const std::string text = TimeReadout();
    const CSize size = dc->GetTextExtent(text);
    // This rectangle is also the click target that switches the readout between duration and rate,
    // so it follows the width of the text.
    m_TimeReadout.SetRect(hx + 15, hy - size.cy / 2, hx + size.cx + 20, hy + size.cy / 2 + 3);
    DrawReadout(dc, text, m_TimeReadout, {hx + 17, hy - size.cy / 2 + 1});

    const int y = hy - 15;
    dc->SelectObject(&m_HandlePen);
    dc->MoveTo(left, y);
    dc->LineTo(right, y);
    for (int side : {-4, 4}) {
        dc->MoveTo(left, y);
        dc->LineTo(left + 5, y + side);
        dc->MoveTo(right, y);
        dc->LineTo(right - 5, y + side);
    }
    DrawHandle(dc, hx, hy);
    m_TimeHandle = Around(hx, hy, kHandleReach);
    m_TimeDimension.SetRect(left - 1, hy - 20, right + 1, hy - 10);
}

void CMovingCalipers::DrawThreeLine(CDC* dc) {
    dc->SelectObject(&m_ThreeLinePen);
    for (CCaliperElement& element : m_Elements)
        element.Draw(dc);
    const int hx = m_ThreeHandleX, hy = m_ThreeHandleY;
    const std::string text = ThreeLineReadout();
    const CSize size = dc->GetTextExtent(text);
    // Unlike the other two readouts, this box is not stored, so a click on it has no effect of its
    // own.
    DrawReadout(dc, text, {hx + 15, hy - size.cy / 2, hx + size.cx + 20, hy + size.cy / 2 + 3},
                {hx + 17, hy - size.cy / 2 + 1});
    DrawHandle(dc, hx, hy);
    m_ThreeHandle = Around(hx, hy, kHandleReach);
}

// ---- mouse ----

bool CMovingCalipers::OnLButtonDown(UINT flags, CPoint point) {
    // Both states are taken before any test below. A press where a time line crosses a voltage
    // line therefore starts both drags, while a drag already in progress on one caliper keeps the
    // other from starting.
    const bool voltageBusy = m_bMovingVoltage || m_bDragVoltage1 || m_bDragVoltage2;
    const bool timeBusy = m_bMovingTime || m_bDragTime1 || m_bDragTime2;
    if ((m_iFlags & TIME) && !voltageBusy) {
        // Within one caliper the first hit wins, in the order first line, handle, second line,
        // readout; each test checks that the earlier ones have not taken the press.
        if (m_TimeLine1.PtInRect(point) && !m_bMovingTime && !m_bDragTime2)
            m_bDragTime1 = true;
        if (m_TimeHandle.PtInRect(point) && !m_bDragTime1 && !m_bDragTime2)
            m_bMovingTime = true;
        if (m_TimeLine2.PtInRect(point) && !m_bDragTime1 && !m_bMovingTime)
            m_bDragTime2 = true;
        if (m_TimeReadout.PtInRect(point) && !m_bDragTime1 && !m_bDragTime2 && !m_bMovingTime) {
            m_bBpmToggle = !m_bBpmToggle;
            // Only this click changes the picture at once, so only it returns true. Starting a
            // drag returns false, as nothing has moved yet.
            return true;
        }
    }
    if ((m_iFlags & VOLTAGE) && !timeBusy) {
        if (m_VoltLine1.PtInRect(point) && !m_bMovingVoltage && !m_bDragVoltage2)
            m_bDragVoltage1 = true;
        if (m_VoltHandle.PtInRect(point) && !m_bDragVoltage1 && !m_bDragVoltage2)
            m_bMovingVoltage = true;
        if (m_VoltLine2.PtInRect(point) && !m_bDragVoltage1 && !m_bMovingVoltage)
            m_bDragVoltage2 = true;
    }
    if (m_iFlags & THREE_LINE) {
        // The handle has priority; the grips of the three elements are tried only when it was
        // missed.
        if (m_ThreeHandle.PtInRect(point))
            m_bMovingThreeLine = true;
        else
            for (CCaliperElement& element : m_Elements)
                element.OnLButtonDown(flags, point);
    }
    return false;
}

void CMovingCalipers::DragTimeLine(bool first, CPoint point) {
    int& x = first ? m_TimeX1 : m_TimeX2;
    const int other = first ? m_TimeX2 : m_TimeX1;
    const int top = first ? m_TimeY1 : m_TimeY2;
    x = point.x;
    // The handle stays midway between the lines: with the other line at 110 and the pointer at
    // 210, it moves to 160.
    m_TimeHandleX = (other + point.x) / 2;
    if (point.y > m_TimeHandleY) {
        m_bBelowLatch = true;
        m_TimeHandleY = point.y;
    }
    if (point.y < top) {
        m_bAboveLatch = true;
        m_TimeY1 = m_TimeY2 = point.y;
    }
    // Pulling the pointer below the handle latches it, and from then on the handle follows the
    // pointer up as well as down until release. The same holds for the tops when the pointer goes
    // above them. Once both latches are set, the lines can only grow: with the handle at 170 and
    // the tops at 40, a pointer at 100 changes neither.
    if (m_bBelowLatch && !m_bAboveLatch)
        m_TimeHandleY = point.y;
    else if (m_bAboveLatch && !m_bBelowLatch)
        m_TimeY1 = m_TimeY2 = point.y;
}

void CMovingCalipers::DragVoltageLine(bool first, CPoint point) {
    int& y = first ? m_VoltY1 : m_VoltY2;
    const int other = first ? m_VoltY2 : m_VoltY1;
    const int start = first ? m_VoltX1 : m_VoltX2;
    y = point.y;
    // Mirrors DragTimeLine with the axes exchanged: the handle follows sideways once the pointer
    // passes its right, and the line starts once it passes their left.
    m_VoltHandleY = (other + point.y) / 2;
    if (point.x > m_VoltHandleX) {
        m_bRightLatch = true;
        m_VoltHandleX = point.x;
    }
    if (point.x < start) {
        m_bLeftLatch = true;
        m_VoltX1 = m_VoltX2 = point.x;
    }
    if (m_bRightLatch && !m_bLeftLatch)
        m_VoltHandleX = point.x;
    else if (m_bLeftLatch && !m_bRightLatch)
        m_VoltX1 = m_VoltX2 = point.x;
}

void CMovingCalipers::MoveThreeLine(CPoint point) {
    // The offset must be taken before the handle moves to the pointer; afterwards it would be zero
    // and the lines would stay behind.
    const int dx = point.x - m_ThreeHandleX, dy = point.y - m_ThreeHandleY;
    for (CCaliperElement& e : m_Elements) {
        e.x1 += dx;
        e.x2 += dx;
        e.y1 += dy;
        e.y2 += dy;
    }
    m_ThreeHandleX = point.x;
    m_ThreeHandleY = point.y;
}

bool CMovingCalipers::OnMouseMove(UINT flags, CPoint point) {
    if (m_iFlags & VOLTAGE) {
        if (m_VoltLine1.PtInRect(point) || m_VoltLine2.PtInRect(point))
            ShowCursor(IDC_SIZENS);
        else if (m_VoltHandle.PtInRect(point))
            ShowCursor(IDC_SIZEALL);
    }
    if (m_iFlags & TIME) {
        if (m_TimeLine1.PtInRect(point) || m_TimeLine2.PtInRect(point))
            ShowCursor(IDC_SIZEWE);
        else if (m_TimeHandle.PtInRect(point))
            ShowCursor(IDC_SIZEALL);
    }
    bool moved = false;
    if (m_iFlags & THREE_LINE) {
        if (m_ThreeHandle.PtInRect(point))
            ShowCursor(IDC_SIZEALL);
        CCaliperElement& base = m_Elements[0];
        CCaliperElement& marker = m_Elements[1];
        // Kept so that a move too close to the right end can be undone below. With the base line
        // ending at 550, a pointer at 545 exceeds the limit of 540 and the marker returns to its
        // previous x.
        const int markerX1 = marker.x1, markerX2 = marker.x2;
        if (base.OnMouseMove(flags, point)) {
            m_ThreeHandleX = (base.x1 + base.x2) / 2;
            m_ThreeHandleY = (base.y1 + base.y2) / 2 + 20;
            // The third element's second end is attached to the right end of the base line and has
            // to follow it.
            m_Elements[2].x2 = base.x2;
            m_Elements[2].y2 = base.y2;
            moved = true;
        }
        if (marker.OnMouseMove(flags, point)) {
            // The marker keeps 10 pixels from the base line's right end and ends on the base line.
            if (marker.x1 > base.x2 - 10) {
                marker.x1 = markerX1;
                marker.x2 = markerX2;
            }
            if (marker.y1 > base.y1)
                marker.y2 = base.y1;
            // The marker also defines the left end of the base line, so the measured time changes
            // with it and the handle is centred anew.
            base.x1 = marker.x1;
            m_ThreeHandleX = (base.x1 + base.x2) / 2;
            moved = true;
        }
        // The call stands before the || on purpose: with moved first, a true value would skip it
        // and the third element would miss the move.
        moved = m_Elements[2].OnMouseMove(flags, point) || moved;
    }
    if (m_bMovingThreeLine) {
        MoveThreeLine(point);
        moved = true;
    }
    // A caliper moved whole: its lines follow the handle, which takes the pointer's place.
    auto moveWhole = [point](int& x1, int& y1, int& x2, int& y2, int& handleX, int& handleY) {
        // The distance from the press to the handle's centre is not kept, so the first move brings
        // the centre under the pointer.
        const int dx = point.x - handleX, dy = point.y - handleY;
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
        handleX = point.x;
        handleY = point.y;
    };
    if (m_bMovingTime) {
        moveWhole(m_TimeX1, m_TimeY1, m_TimeX2, m_TimeY2, m_TimeHandleX, m_TimeHandleY);
        moved = true;
    }
    if (m_bMovingVoltage) {
        moveWhole(m_VoltX1, m_VoltY1, m_VoltX2, m_VoltY2, m_VoltHandleX, m_VoltHandleY);
        moved = true;
    }
    if (m_bDragTime1 || m_bDragTime2) {
        // OnLButtonDown sets at most one of the two flags, so a false first flag means the second
        // line.
        DragTimeLine(m_bDragTime1, point);
        moved = true;
    }
    if (m_bDragVoltage1 || m_bDragVoltage2) {
        DragVoltageLine(m_bDragVoltage1, point);
        moved = true;
    }
    return moved;
}

void CMovingCalipers::OnLButtonUp(UINT flags, CPoint point) {
    // Every flag is cleared whichever caliper was in use, and the latches too, so the next drag
    // starts with neither side following the pointer.
    m_bMovingTime = m_bDragTime1 = m_bDragTime2 = false;
    m_bMovingVoltage = m_bDragVoltage1 = m_bDragVoltage2 = false;
    m_bMovingThreeLine = false;
    m_bAboveLatch = m_bBelowLatch = m_bLeftLatch = m_bRightLatch = false;
    // A drag may have carried one line past the other. Swapping the ends makes the first one left
    // or upper again, matching the rectangles stored by drawing; otherwise the next press on a
    // line would move the opposite one.
    if (m_TimeX2 < m_TimeX1) {
        std::swap(m_TimeX1, m_TimeX2);
        std::swap(m_TimeY1, m_TimeY2);
    }
    if (m_VoltY2 < m_VoltY1) {
        std::swap(m_VoltY1, m_VoltY2);
        std::swap(m_VoltX1, m_VoltX2);
    }
    for (CCaliperElement& element : m_Elements)
        element.OnLButtonUp(flags, point);
}

#pragma once
// The measuring tools drawn over an ECG view in caliper mode: a time caliper (two vertical lines read as a duration,
// optionally as a heart rate), a voltage caliper (two horizontal lines read as an amplitude) and a three-line caliper
// (a base line with a marker at its left end and a slanted line ending on its right end, read as the base line's
// duration). Each has a round handle that moves it whole, lines or ends that can be dragged, and a readout box. They
// work in the view's client pixels and convert distances with the scales of the view's last drawing.

#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rect.h"

#include <string>

// One straight line of the three-line caliper: 0 the base line, 1 the marker at its left end, 2 the slanted line.
// Only some ends have a grip: the first end of lines 1 and 2, the second end of line 0.
class CCaliperElement {
public:
    explicit CCaliperElement(int index) : m_iIndex(index) {}
    virtual ~CCaliperElement() = default;

    void Draw(Velt::Platform::CDC* dc);
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point);
    // Applies a drag of a gripped end; true when an end moved.
    bool OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point);
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point);
    // Mode 1 draws the grip of end 1 or 2; mode 2 tells whether point lies on it.
    bool HitOrDrawEnd(Velt::Platform::CDC* dc, int mode, int end, Velt::Platform::CPoint point);
    bool HasGrip(int end) const { return m_iIndex == 0 ? end == 2 : end == 1; }
    bool Dragging() const { return m_bDragEnd1 || m_bDragEnd2; }

    int m_iIndex;
    bool m_bDragEnd1 = false;
    bool m_bDragEnd2 = false;
    int x1 = -1, y1 = -1;
    int x2 = -1, y2 = -1;
};

class CMovingCalipers {
public:
    enum { TIME = 1, VOLTAGE = 2, THREE_LINE = 4 };

    CMovingCalipers();
    virtual ~CMovingCalipers() = default;
    CMovingCalipers(const CMovingCalipers&) = delete;
    CMovingCalipers& operator=(const CMovingCalipers&) = delete;

    void SetFlags(int flags) { m_iFlags = flags; }
    int GetFlags() const { return m_iFlags; }
    void SetScales(int resolution, int sampleRate, double xScale, double yScale);
    void SetShowBpm(bool show) { m_bShowBpm = show; }
    void SetHandleColor(Velt::Platform::COLORREF colour);
    void SetVoltageColor(Velt::Platform::COLORREF colour);
    void SetTimeColor(Velt::Platform::COLORREF colour);
    void SetThreeLineColor(Velt::Platform::COLORREF colour);

    // Move one handle and lay the calipers out around it; (-1, -1) puts it back at its default place.
    void SetVoltageHandle(int x, int y);
    void SetTimeHandle(int x, int y);
    void SetThreeLineHandle(int x, int y);
    Velt::Platform::CPoint GetVoltageHandle() const { return {m_VoltHandleX, m_VoltHandleY}; }
    Velt::Platform::CPoint GetTimeHandle() const { return {m_TimeHandleX, m_TimeHandleY}; }
    Velt::Platform::CPoint GetThreeLineHandle() const { return {m_ThreeHandleX, m_ThreeHandleY}; }
    // The two lines' tops (time) or starts (voltage): x1, y1, x2, y2.
    Velt::Platform::CRect GetTimeLines() const { return {m_TimeX1, m_TimeY1, m_TimeX2, m_TimeY2}; }
    Velt::Platform::CRect GetVoltageLines() const { return {m_VoltX1, m_VoltY1, m_VoltX2, m_VoltY2}; }
    const CCaliperElement& Element(int index) const { return m_Elements[index]; }

    // Default places of whatever handle is unset; the time and voltage shapes are rebuilt around their handles.
    void ResetLayout();
    void Draw(Velt::Platform::CDC* dc);
    // Starts a drag; true only when a click on the time readout switched it between duration and heart rate.
    bool OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point);
    // Shows the cursor of what lies under the pointer and applies the drags; true when something moved.
    bool OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point);
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point);

    // The readouts at the current scales. A distance that cannot be measured (no scales yet, or a heart rate of two
    // coinciding lines) gives an empty readout rather than an infinite number.
    std::string TimeReadout() const;
    std::string VoltageReadout() const;
    std::string ThreeLineReadout() const;

    static void DrawArrowHead(Velt::Platform::CDC* dc, int x, int y, int kind);
    static Velt::Platform::COLORREF ShadeColour(Velt::Platform::COLORREF colour, int factor);

private:
    // Milliseconds of a horizontal distance in pixels; negative when the scales do not allow it.
    double Milliseconds(int pixels) const;
    std::string DurationText(double ms) const;
    void DrawHandle(Velt::Platform::CDC* dc, int x, int y);
    void DrawReadout(Velt::Platform::CDC* dc, const std::string& text, Velt::Platform::CRect box,
                     Velt::Platform::CPoint at);
    void DrawVoltage(Velt::Platform::CDC* dc);
    void DrawTime(Velt::Platform::CDC* dc);
    void DrawThreeLine(Velt::Platform::CDC* dc);
    void DragTimeLine(bool first, Velt::Platform::CPoint point);
    void DragVoltageLine(bool first, Velt::Platform::CPoint point);
    void MoveThreeLine(Velt::Platform::CPoint point);

    int m_iResolution = 0;
    int m_iSampleRate = 0;
    double m_dXScale = 0;
    double m_dYScale = 0;
    bool m_bMovingTime = false;
    bool m_bDragTime1 = false;
    bool m_bDragTime2 = false;
    bool m_bMovingVoltage = false;
    bool m_bDragVoltage1 = false;
    bool m_bDragVoltage2 = false;
    bool m_bMovingThreeLine = false;
    bool m_bBpmToggle = false;
    bool m_bAboveLatch = false;
    bool m_bBelowLatch = false;
    bool m_bLeftLatch = false;
    bool m_bRightLatch = false;
    bool m_bShowBpm = false;
    int m_iFlags = 0;
    Velt::Platform::CFont m_Font;
    Velt::Platform::COLORREF m_HandleColor = 0xFF0000;
    Velt::Platform::COLORREF m_VoltageColor = 0x00FF00;
    Velt::Platform::COLORREF m_TimeColor = 0x0000FF;
    Velt::Platform::COLORREF m_ThreeLineColor = 0x330066;
    Velt::Platform::CPen m_VoltagePen;
    Velt::Platform::CPen m_TimePen;
    Velt::Platform::CPen m_HandlePen;
    Velt::Platform::CPen m_ThreeLinePen;
    int m_TimeX1 = -1, m_TimeY1 = -1, m_TimeX2 = -1, m_TimeY2 = -1, m_TimeHandleX = -1, m_TimeHandleY = -1;
    Velt::Platform::CRect m_TimeLine1, m_TimeLine2, m_TimeHandle, m_TimeReadout, m_TimeDimension;
    int m_VoltX1 = -1, m_VoltY1 = -1, m_VoltX2 = -1, m_VoltY2 = -1, m_VoltHandleX = -1, m_VoltHandleY = -1;
    Velt::Platform::CRect m_VoltLine1, m_VoltLine2, m_VoltHandle, m_VoltReadout, m_VoltDimension;
    CCaliperElement m_Elements[3] = {CCaliperElement(0), CCaliperElement(1), CCaliperElement(2)};
    int m_ThreeHandleX = -1, m_ThreeHandleY = -1;
    Velt::Platform::CRect m_ThreeHandle;
};

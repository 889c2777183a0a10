#pragma once
// Small drawing functions shared by the ECG viewer, the report pages and the plots: translucent shading, the straight
// line through two points, the time ruler of a strip, the calibration pulse, a dimension arrow, the rounded callout
// box and a small square marker. Each leaves the pens, brushes, fonts and background mode of the context as it found
// them and keeps no state.

#include "graphics/options/ArrowOptions.h"
#include "graphics/options/PulseOptions.h"
#include "platform/gdi/DC.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

// Blends the colour over what is drawn inside the region at opacity/255; pixels outside it stay as they were.
void ShadeRgn(Velt::Platform::CDC* dc, Velt::Platform::CRgn& region, Velt::Platform::COLORREF colour, unsigned opacity);
void ShadeRect(Velt::Platform::CDC* dc, Velt::Platform::CRect& rect, Velt::Platform::COLORREF colour, unsigned opacity);

// The line through p1 and p2: stores its slope and intercept where asked and, when x and y are given, solves for x
// (solveX) or y, rounding halves up. A vertical line has no slope: x then becomes p1.x and y is left as it was.
// Always 1.
int CalcLine(Velt::Platform::CPoint p1, Velt::Platform::CPoint p2, double* slope, double* intercept, long* x, long* y,
             bool solveX);

// A time ruler along the rectangle: a 100 ms bracket with its label and a tick every 100 ms (longer each second).
// Nothing when the rectangle is not wider than high or seconds is not positive.
void DrawRuler(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, float seconds);

// The calibration pulse: 1 mV (height pixels) rising from the base point, centred on its x. Null takes the defaults.
void DrawPulse(Velt::Platform::CDC* dc, Velt::Platform::CPoint base, int height, const CPulseOptions* options);

// A dimension arrow from one point to the other with heads and an optional label. Null takes the defaults.
void DrawArrow(Velt::Platform::CDC* dc, Velt::Platform::CPoint from, Velt::Platform::CPoint to, const char* label,
               const CArrowOptions* options);

// A rounded, shaded callout box with its top-left corner at the point: the title over a separator, then one line per
// entry (centred when asked). Nothing when there are no lines.
void DrawTextA(Velt::Platform::CDC* dc, Velt::Platform::CPoint topLeft, const std::string& title,
               const std::vector<std::string>& lines, Velt::Platform::COLORREF colour, bool centred);
void DrawTextA(Velt::Platform::CDC* dc, Velt::Platform::CPoint topLeft, const std::string& title,
               const std::string& line, Velt::Platform::COLORREF colour, bool centred);

// A small square marker around (x, y) in the current pen; fill 1 also fills it in the current brush's colour.
void DrawSimpleCircle(Velt::Platform::CDC* dc, int x, int y, short size, int fill);
// The same with copies of the current pen and brush; a non-zero second value asks for the fill.
void DrawSimpleCircle(Velt::Platform::CDC* dc, int x, int y, short size, unsigned long unused, unsigned long fill);

// A font description of the stock system font with the given height, weight and face (width 0).
Velt::Platform::LOGFONT SystemFontWith(int height, int weight, const std::string& face);

} // namespace Velt::Graphics

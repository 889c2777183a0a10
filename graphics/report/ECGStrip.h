#pragma once
// The two drawings an ECG strip is made of, on screen and on paper alike: the millimetre paper grid of a rectangle
// and the trace of one lead's samples.

#include "graphics/options/GridOptions.h"
#include "graphics/options/SignalOptions.h"
#include "platform/gdi/DC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::Graphics {

// The paper grid over rect: seconds across its width, rows bands of millivolts stacked down its height. Thin lines
// that would crowd closer than MinThinSpacing are left out; a grid whose thick squares would be narrower than
// MinThickSpacing becomes a light tint. Null takes the default options.
void DrawECGGrid(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, float seconds, float milliVolts, int rows,
                 const CGridOptions* options);

// The lines DrawECGGrid draws, for targets of other kinds: none when the grid is hidden (not Visible), a tint of the
// rectangle when it is too crowded, otherwise thin lines (or the small crosses of one-pixel grids), thick lines and
// the emphasized ones, each a segment from one point to the other.
struct CGridLines {
    struct Segment {
        Velt::Platform::POINT from;
        Velt::Platform::POINT to;
    };
    bool Visible = false;
    bool Tint = false;
    std::vector<Segment> Thin;
    std::vector<Segment> Thick;
    std::vector<Segment> Emphasized;
};
CGridLines ECGGridLines(Velt::Platform::CRect rect, float seconds, float milliVolts, int rows,
                        const CGridOptions& options);

// The trace of the samples [first, end) in rect: sample k at x = left + xShift + (k + SampleOffset) x pixelsPerSample,
// value v at y = (vertical middle - yOffset) - v x pixelsPerCount. Invalid samples leave gaps. From
// SamplesPerPixelLimit samples per pixel on, each pixel column is one stroke from its lowest to its highest sample.
// With a working rectangle the trace is clipped to it (unless bDirectDraw). Null takes the default options.
void DrawSignal(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, const std::int16_t* first, const std::int16_t* end,
                double pixelsPerSample, double pixelsPerCount, int xShift, int yOffset, const CSignalOptions* options,
                std::int16_t invalidSample, const Velt::Platform::CRect* working);

// The rows [top, bottom) that DrawSignal with the same arguments can set: those of the trace's highest to lowest
// sample widened by its pen on both sides (an invalid sample counts as a value, which only widens them). Empty
// (top == bottom) without samples; all rows for traces with sample numbers or circles, which reach the baseline and
// beyond. Drawing that parts a picture into bands leaves out the traces whose rows miss a band.
struct SSignalRows {
    int top = 0;
    int bottom = 0;
};
SSignalRows SignalRows(Velt::Platform::CRect rect, const std::int16_t* first, const std::int16_t* end,
                       double pixelsPerCount, int yOffset, const CSignalOptions* options);

// The calibration pulse of a report strip (1 mV high, 200 ms wide, on a thick pen in the trace colour) over a block
// matrix's rectangle, standing one thick square left of the rightmost thick line with its base one thick square
// above the lowest; it moves left by thick squares until it fits.
void DrawCalibrationPulse(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, const CGridOptions& grid,
                          float xPaperSpeed, float yPaperSpeed, float pixelsPerMillimetre,
                          const CSignalOptions& signal);

// The polyline of that pulse (empty when the rectangle, speeds or grid leave it no place), for other targets.
std::vector<Velt::Platform::POINT> CalibrationPulsePoints(Velt::Platform::CRect rect, const CGridOptions& grid,
                                                          float xPaperSpeed, float yPaperSpeed,
                                                          float pixelsPerMillimetre);

// The speed caption of a grid, for example "25 mm/s 10 mm/mV".
std::string SpeedText(const CGridOptions& grid);

} // namespace Velt::Graphics

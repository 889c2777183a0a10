/*
 * Finds the seconds or millivolts per lead at which a thin grid box is as wide as it is high on
 * screen, and holds the grid's defaults and interval arithmetic. The public calculations first
 * turn away grids that don't mimic paper and scales that already fit. The raw calculations then
 * turn the layout style into a row count and, for millivolts, a time span, and the squared
 * formulas do the division. NaN comes back through these steps when no square scale exists, and
 * the public functions turn it into false.
 */
#include "graphics/options/GridOptions.h"

#include "model/Rounding.h"

#include <climits>
#include <cmath>
#include <limits>

namespace Velt::Graphics {

namespace {

// NaN compares unequal to every number, itself included, so it can't pass for a matching scale and
// has to be tested with std::isnan.
constexpr float kNotSquarable = std::numeric_limits<float>::quiet_NaN();
// A fixed layout shows this many seconds across its full width.
constexpr float kFixedLayoutSeconds = 10.0f;

// Rounds a squared-grid result to three decimals; a value the grid cannot produce (empty area, zero interval or
// rows, absurd size) is NaN, which the callers take as "cannot square" instead of raising out of a paint.
float KeepThousandths(double value) {
    // The upper limit keeps the scaled value within int for the rounding below.
    if (!std::isfinite(value) || value <= 0.0 || value * 1000.0 > static_cast<double>(INT_MAX)) {
        return kNotSquarable;
    }
    // For example, 1.33333 becomes 1333 thousandths and is returned as 1.333.
    const int thousandths = Velt::RoundToInt(value * 1000.0);
    // A scale that rounds to zero would be divided by later.
    return thousandths > 0 ? static_cast<float>(thousandths) / 1000.0f : kNotSquarable;
}

// Rows of lead traces that the fixed layouts stack (the long leads count as rows).
int FixedLayoutRows(VIEW_STYLE style) {
    // Three or six rows of leads plus one for each long lead: VS_6X2_2LONG gives 6 + 2 = 8. The 0
    // for other styles makes the squared formulas answer NaN.
    switch (style) {
    case VS_3X4:
        return 3;
    case VS_3X4_LONG:
        return 4;
    case VS_6X2:
        return 6;
    case VS_6X2_LONG:
        return 7;
    case VS_3X4_2LONG:
        return 5;
    case VS_6X2_2LONG:
        return 8;
    case VS_3X4_3LONG:
        return 6;
    case VS_6X2_3LONG:
        return 9;
    default:
        return 0;
    }
}

bool IsMultiline(VIEW_STYLE style) {
    return style == VS_MULTILINE_1 || style == VS_MULTILINE_2 || style == VS_MULTILINE_3;
}

} // namespace

CGridOptions::CGridOptions() {
    Defaults();
}

void CGridOptions::Defaults() {
    GridStyle = GS_CUSTOM;
    // These intervals stand for 25 mm/s (5000 / 200) and 10 mm/mV (5000 / 500); each thin interval
    // is a fifth of its thick one.
    GridXThick = 200;
    GridXThin = 40;
    GridYThick = 500;
    GridYThin = 100;
    rgbGridColor = 0x8C8CFF;
    ThickPenStyle = 0;
    ThinPenStyle = 0;
    ThickWidth = 1;
    ThinWidth = 1;
    FontSize = 13;
    bEmphasizedGrid = false;
    bDrawGrid = true;
    MinThinSpacing = 2;
    MinThickSpacing = 0;
    bDrawFrame = false;
    bFrameInOwnColor = true;
    rgbFrameColor = 0x8C8CFF;
    bSquaredGridComputation = true;
    bDrawSpeedText = true;
    LineMode = 0;
}

void CGridOptions::CopyUserSettings(const CGridOptions& other) {
    GridStyle = other.GridStyle;
    GridXThick = other.GridXThick;
    GridXThin = other.GridXThin;
    GridYThick = other.GridYThick;
    GridYThin = other.GridYThin;
    rgbGridColor = other.rgbGridColor;
    ThickPenStyle = other.ThickPenStyle;
    ThinPenStyle = other.ThinPenStyle;
    ThickWidth = other.ThickWidth;
    ThinWidth = other.ThinWidth;
    FontSize = other.FontSize;
    bEmphasizedGrid = other.bEmphasizedGrid;
}

float CGridOptions::GetXSpeed() const {
    // Five millimetres pass in GridXThick milliseconds, so the speed per second is 5 * 1000 /
    // GridXThick.
    return 5000.0f / static_cast<float>(GridXThick);
}

float CGridOptions::GetYSpeed() const {
    return 5000.0f / static_cast<float>(GridYThick);
}

void CGridOptions::SetThickThinIntervals(float xSpeed, float ySpeed) {
    // A zero, negative or absurdly small speed has no interval that an int can hold.
    auto usable = [](float speed) { return std::isfinite(speed) && speed >= 5000.0f / static_cast<float>(INT_MAX); };
    // Both values are tested before anything is written, so one unusable value leaves all four
    // intervals unchanged.
    if (!usable(xSpeed) || !usable(ySpeed)) {
        return;
    }
    // The casts cut off fractions: 25 mm/s gives exactly 200 and 40, while 30 mm/s gives 166 and
    // 33.
    GridXThick = static_cast<int>(5000.0f / xSpeed);
    GridXThin = static_cast<int>(1000.0f / xSpeed);
    GridYThick = static_cast<int>(5000.0f / ySpeed);
    GridYThin = static_cast<int>(1000.0f / ySpeed);
}

float CGridOptions::CalcSquaredSeconds(Extent rect, float milliVolts, int rows, const CGridOptions& grid) {
    // Follows from setting a thin box's pixel width, Width * GridXThin / (seconds * 1000), equal
    // to its pixel height, (Height / rows) * GridYThin / (milliVolts * 1000). For 1000 x 400
    // pixels, 4 rows, 1 mV and thin intervals of 40 and 100, this gives 160000 / 40000 = 4
    // seconds, with boxes of 10 x 10 pixels. Working in double keeps the products from overflowing
    // int.
    const double denominator = static_cast<double>(rect.Height) * grid.GridYThin;
    if (denominator <= 0.0 || rect.Width <= 0 || rows <= 0 || grid.GridXThin <= 0) {
        return kNotSquarable;
    }
    return KeepThousandths(static_cast<double>(rect.Width) * grid.GridXThin * rows * milliVolts / denominator);
}

float CGridOptions::CalcSquaredmVolt(Extent rect, float seconds, int rows, const CGridOptions& grid) {
    // The same equation solved for millivolts: 1000 x 400 pixels, 4 rows, 4 seconds and thin
    // intervals of 40 and 100 give 160000 / 160000 = 1 mV.
    const double denominator = static_cast<double>(rect.Width) * grid.GridXThin * rows;
    if (denominator <= 0.0 || rect.Height <= 0 || grid.GridYThin <= 0) {
        return kNotSquarable;
    }
    return KeepThousandths(static_cast<double>(rect.Height) * seconds * grid.GridYThin / denominator);
}

float CGridOptions::RawCalcDisplaySeconds(Extent rect, VIEW_STYLE style, int leads, float /*secondsPerLead*/,
                                          float milliVoltsPerLead, bool superimposed, bool /*rhythm*/,
                                          const CGridOptions& grid) {
    // One row per lead holds for the standard style, unless the leads are superimposed, and for
    // the multi-line styles; fixed layouts replace it with their own count.
    int rows = leads;
    if (style == VS_STANDARD) {
        if (superimposed) {
            rows = 1;
        }
    } else if (!IsMultiline(style)) {
        rows = FixedLayoutRows(style);
    }
    return CalcSquaredSeconds(rect, milliVoltsPerLead, rows, grid);
}

float CGridOptions::RawCalcDisplayMVolt(Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                        float /*milliVoltsPerLead*/, bool superimposed, bool rhythm,
                                        const CGridOptions& grid) {
    int rows = leads;
    float seconds = secondsPerLead;
    switch (style) {
    case VS_STANDARD:
        if (superimposed) {
            rows = 1;
        }
        break;
    case VS_3X4:
    case VS_3X4_LONG:
    case VS_6X2:
    case VS_6X2_LONG:
        // The representative beat shows one beat per cell: its scale follows one row at the given seconds.
        if (rhythm) {
            rows = FixedLayoutRows(style);
            seconds = kFixedLayoutSeconds;
        } else {
            rows = 1;
        }
        break;
    case VS_3X4_2LONG:
    case VS_6X2_2LONG:
    case VS_3X4_3LONG:
    case VS_6X2_3LONG:
        // With two or three long leads the full-width time span applies whatever rhythm says,
        // unlike in the styles above.
        rows = FixedLayoutRows(style);
        seconds = kFixedLayoutSeconds;
        break;
    default: // the multi-line styles
        break;
    }
    return CalcSquaredmVolt(rect, seconds, rows, grid);
}

bool CGridOptions::CompatibleSquaredGrid(Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                         float milliVoltsPerLead, bool superimposed, bool rhythm,
                                         const CGridOptions& grid) {
    // Exact float comparison works because a scale taken from these calculations comes out
    // identical when recomputed from the same inputs. One match is enough: after one scale is
    // adjusted, the other, recomputed from the rounded value, may differ in its last decimal.
    return secondsPerLead == RawCalcDisplaySeconds(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed,
                                                   rhythm, grid) ||
           milliVoltsPerLead ==
               RawCalcDisplayMVolt(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid);
}

bool CGridOptions::CalcDisplaySeconds(float& result, Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                      float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid) {
    if (grid.GridStyle != GS_PAPER ||
        CompatibleSquaredGrid(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid)) {
        return false;
    }
    const float seconds =
        RawCalcDisplaySeconds(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid);
    // Without this test NaN would be stored in result and, being unequal to secondsPerLead,
    // reported as a change.
    if (std::isnan(seconds)) {
        return false;
    }
    result = seconds;
    return seconds != secondsPerLead;
}

bool CGridOptions::CalcDisplayMVolt(float& result, Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                    float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid) {
    if (grid.GridStyle != GS_PAPER ||
        CompatibleSquaredGrid(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid)) {
        return false;
    }
    // Counterpart of CalcDisplaySeconds that adjusts the voltage scale instead of the time scale,
    // with the same refusals.
    const float milliVolts =
        RawCalcDisplayMVolt(rect, style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid);
    if (std::isnan(milliVolts)) {
        return false;
    }
    result = milliVolts;
    return milliVolts != milliVoltsPerLead;
}

void CGridOptions::KeepInRange() {
    // Every interval divides the drawing area; a file with a zero or negative one gets the standard paper back.
    if (GridXThick <= 0 || GridXThin <= 0 || GridYThick <= 0 || GridYThin <= 0) {
        // All four are replaced even if only one is bad, so thick and thin intervals still belong
        // together.
        const CGridOptions standard;
        GridXThick = standard.GridXThick;
        GridXThin = standard.GridXThin;
        GridYThick = standard.GridYThick;
        GridYThin = standard.GridYThin;
    }
    if (FontSize <= 0) {
        FontSize = CGridOptions().FontSize;
    }
}

} // namespace Velt::Graphics

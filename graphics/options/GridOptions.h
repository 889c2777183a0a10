#pragma once
// The ECG paper grid: intervals (ms along X, microvolts along Y), colours, pens, and the squared-grid maths that
// turns a paper-like grid into the seconds or millivolts per lead that keep its squares square on screen.

#include "graphics/options/OptionTypes.h"
#include "graphics/options/ViewStyle.h"

namespace Velt::Graphics {

class CGridOptions {
public:
    // 0: custom intervals; 1: the intervals mimic a paper resolution and the squared-grid computations apply.
    enum GRID_STYLE : int { GS_CUSTOM = 0, GS_PAPER = 1 };

    CGridOptions();
    CGridOptions(const CGridOptions&) = default;
    CGridOptions& operator=(const CGridOptions&) = default;
    ~CGridOptions() = default;

    void Defaults();
    // Copies only what a user sets on the grid page; drawing switches and the squared-grid choice stay.
    void CopyUserSettings(const CGridOptions& other);

    // Paper speed in mm/s and gain in mm/mV that the thick intervals stand for (a thick interval is 5 mm).
    float GetXSpeed() const;
    float GetYSpeed() const;
    // Sets the intervals that mimic the given speed and gain; a speed that is not positive leaves them as they are.
    void SetThickThinIntervals(float xSpeed, float ySpeed);

    // A rectangle given by its width and height in pixels, which is all the squared-grid maths needs of it.
    struct Extent {
        int Width = 0;
        int Height = 0;
    };

    // The seconds (millivolts) per lead that make the grid squared in rect. False, result untouched, when the grid
    // does not mimic paper, is already squared, or rect cannot hold a grid; otherwise whether the result differs.
    static bool CalcDisplaySeconds(float& result, Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                   float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid);
    static bool CalcDisplayMVolt(float& result, Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                 float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid);

    // The same for any rectangle type with Width() and Height() (the drawing layer's CRect).
    template <typename Rect>
    requires requires(const Rect& r) {
        r.Width();
        r.Height();
    }
    static bool CalcDisplaySeconds(float& result, const Rect& rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                   float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid) {
        return CalcDisplaySeconds(result, Extent{static_cast<int>(rect.Width()), static_cast<int>(rect.Height())},
                                  style, leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid);
    }
    template <typename Rect>
    requires requires(const Rect& r) {
        r.Width();
        r.Height();
    }
    static bool CalcDisplayMVolt(float& result, const Rect& rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                 float milliVoltsPerLead, bool superimposed, bool rhythm, CGridOptions grid) {
        return CalcDisplayMVolt(result, Extent{static_cast<int>(rect.Width()), static_cast<int>(rect.Height())}, style,
                                leads, secondsPerLead, milliVoltsPerLead, superimposed, rhythm, grid);
    }

    // Puts values that a later division or loop relies on back into range (intervals must be positive).
    void KeepInRange();

    int GridStyle;
    int GridXThick;
    int GridXThin;
    int GridYThick;
    int GridYThin;
    ColorRef rgbGridColor;
    int ThickPenStyle;
    int ThinPenStyle;
    int ThickWidth;
    int ThinWidth;
    int FontSize;
    bool bEmphasizedGrid;
    bool bDrawGrid;
    int MinThinSpacing;
    int MinThickSpacing;
    bool bDrawFrame;
    // The frame round the grid area is drawn in rgbFrameColor when set, in the grid colour otherwise.
    bool bFrameInOwnColor;
    ColorRef rgbFrameColor;
    bool bSquaredGridComputation;
    bool bDrawSpeedText;
    int LineMode;

private:
    static float CalcSquaredSeconds(Extent rect, float milliVolts, int rows, const CGridOptions& grid);
    static float CalcSquaredmVolt(Extent rect, float seconds, int rows, const CGridOptions& grid);
    static float RawCalcDisplaySeconds(Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                       float milliVoltsPerLead, bool superimposed, bool rhythm,
                                       const CGridOptions& grid);
    static float RawCalcDisplayMVolt(Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                     float milliVoltsPerLead, bool superimposed, bool rhythm, const CGridOptions& grid);
    static bool CompatibleSquaredGrid(Extent rect, VIEW_STYLE style, int leads, float secondsPerLead,
                                      float milliVoltsPerLead, bool superimposed, bool rhythm,
                                      const CGridOptions& grid);
};

} // namespace Velt::Graphics

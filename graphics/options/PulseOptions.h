#pragma once
// The calibration pulse drawn at the start of each lead.

#include "graphics/options/OptionTypes.h"

namespace Velt::Graphics {

class CPulseOptions {
public:
    CPulseOptions();
    CPulseOptions(const CPulseOptions&) = default;
    CPulseOptions& operator=(const CPulseOptions&) = default;
    ~CPulseOptions() = default;

    void Defaults();

    ColorRef rgbPulseColor;
    int PenStyle;
    int PenWidth;
    bool bVisible;
    int Width; // >= 0 pixels; negative: that many percent of the pulse height
    int Tail;  // base line on each side of the pulse, same rule as Width
    bool bShaded;
};

} // namespace Velt::Graphics

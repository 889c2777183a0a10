#pragma once
// The look of a report arrow with a label.

#include "graphics/options/OptionTypes.h"

namespace Velt::Graphics {

class CArrowOptions {
public:
    CArrowOptions();
    CArrowOptions(const CArrowOptions&) = default;
    CArrowOptions& operator=(const CArrowOptions&) = default;
    ~CArrowOptions() = default;

    void Defaults();

    int LineColor; // colour of the line and of the head outlines (0x00BBGGRR)
    int FillColor; // fill of filled heads
    int PenStyle;
    int PenWidth;
    int FontHeight; // label text, normal weight
    int HeadLength; // >= 0 pixels; negative: percent of the arrow's extent along its direction
    int HeadWidth;  // >= 0 pixels; negative: percent of the head length
    int HeadStyle;  // 0: two strokes; 1: closed triangle outline; 2: triangle filled with FillColor
    int Ends;       // 0: heads at both ends; 1: at the first point only; 2: at the second point only
};

} // namespace Velt::Graphics

/*
 * Gives an arrow black, one-pixel defaults with proportional heads: a 200-pixel arrow gets heads
 * 10 long and 8 wide.
 */
#include "graphics/options/ArrowOptions.h"

namespace Velt::Graphics {

CArrowOptions::CArrowOptions() {
    Defaults();
}

void CArrowOptions::Defaults() {
    LineColor = 0x000000;
    FillColor = 0x000000;
    PenStyle = 0;
    PenWidth = 1;
    FontHeight = 6;
    HeadLength = -5;
    HeadWidth = -80;
    HeadStyle = 0;
    Ends = 0;
}

} // namespace Velt::Graphics

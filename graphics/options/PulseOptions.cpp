/*
 * Fills in the starting look of a pulse, for new and reset objects alike.
 */
#include "graphics/options/PulseOptions.h"

namespace Velt::Graphics {

CPulseOptions::CPulseOptions() {
    Defaults();
}

void CPulseOptions::Defaults() {
    rgbPulseColor = 0x4646FF;
    PenStyle = 0;
    PenWidth = 1;
    bVisible = true;
    // Negative, hence relative: a pulse 100 pixels high becomes 20 wide.
    Width = -20;
    Tail = -10;
    bShaded = true;
}

} // namespace Velt::Graphics

/*
 * Gives a set of annotation display options its start values; the constructor builds RegionColor
 * from three arguments because Defaults then passes it only a solid colour.
 */
#include "graphics/options/AnnOptions.h"

namespace Velt::Graphics {

CAnnOptions::CAnnOptions() : RegionColor(0xFFFFFF, 0xFFFFFF, 40) {
    Defaults();
}

void CAnnOptions::Defaults() {
    CaliperColor = 0xFF0000;
    RegionColor.SetSolidColor(0x0000FF);
    LabelColor = 0x000000;
    SecondaryLabel.clear();
    DrawCategory = false;
    bBandRegion = false;
    BandOffset = 0;
    Enabled = true;
    DisplayCaliper = true;
    DisplayRegion = true;
    DisplayLabel = true;
    bHasRegion = true;
}

} // namespace Velt::Graphics

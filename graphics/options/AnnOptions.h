#pragma once
// How annotations of one kind are drawn over an ECG: shaded region, caliper lines at their bounds, label.

#include "graphics/options/OptionTypes.h"
#include "vcore/VeltColorref.h"

#include <string>

namespace Velt::Graphics {

class CAnnOptions {
public:
    CAnnOptions();
    CAnnOptions(const CAnnOptions&) = default;
    CAnnOptions& operator=(const CAnnOptions&) = default;
    ~CAnnOptions() = default;

    // Back to the defaults; the region's background and opacity stay and its shade is recomputed from them.
    void Defaults();

    Velt::Core::CVeltColorref RegionColor;
    ColorRef CaliperColor;
    bool Enabled;
    bool DisplayCaliper;
    bool DisplayRegion;
    bool DisplayLabel;
    bool DrawCategory; // beats: the label is followed by the category number of the beat's template
    ColorRef LabelColor;
    // False for point-like kinds (tangents, markers, levels), which have no region to show or edit.
    bool bHasRegion;
    std::string SecondaryLabel; // drawn instead of the annotation's own label when not empty
    bool bBandRegion;           // the region is a band 10 pixels high at BandOffset, without a label (alarms)
    int BandOffset;             // pixels from the top of the annotation rectangle
};

} // namespace Velt::Graphics

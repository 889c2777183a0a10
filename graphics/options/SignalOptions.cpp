/*
 * Sets the starting look of a signal trace: a thin black line through the samples.
 */
#include "graphics/options/SignalOptions.h"

namespace Velt::Graphics {

CSignalOptions::CSignalOptions() {
    Defaults();
}

void CSignalOptions::Defaults() {
    rgbColor = 0x000000;
    rgbColorSuperimposed = 0x000000;
    rgbColorVectorMagnitude = 0x00FF00;
    PenStyle = 0;
    PenWidth = 1;
    SignalStyle = 0;
    // Zero lies below the smallest labelling interval, 1, so no numbers are drawn.
    WriteNumAfterNSample = 0;
    SamplesPerPixelLimit = 7;
    bNoClip = 0;
    bDirectDraw = false;
    SampleOffset = 0;
    CircleRadius = 2;
    FirstSampleNumber = 0;
    bAntiAliased = false;
}

} // namespace Velt::Graphics

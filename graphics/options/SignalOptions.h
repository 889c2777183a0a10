#pragma once
// How the samples of a lead are drawn.

#include "graphics/options/OptionTypes.h"

namespace Velt::Graphics {

class CSignalOptions {
public:
    CSignalOptions();
    CSignalOptions(const CSignalOptions&) = default;
    CSignalOptions& operator=(const CSignalOptions&) = default;
    ~CSignalOptions() = default;

    void Defaults();

    ColorRef rgbColor;
    ColorRef rgbColorSuperimposed;
    ColorRef rgbColorVectorMagnitude;
    int PenStyle;
    int PenWidth;
    int SignalStyle;          // 0: a line through the samples; 1: a stem to each sample ending in a circle
    int WriteNumAfterNSample; // >= 1: every N-th sample is labelled with its number
    int SamplesPerPixelLimit; // from this many samples per pixel on, each pixel column is drawn as min-to-max
    int bNoClip;              // non-zero: samples beyond the rectangle's left and right edges are drawn too
    bool bDirectDraw;         // draw straight on the given context instead of an off-screen one
    int SampleOffset;         // added to the sample index when X positions are computed
    int CircleRadius;
    int FirstSampleNumber; // added to the index in the sample labels
    bool bAntiAliased;
};

} // namespace Velt::Graphics

#pragma once
// The annotations of a recording drawn over a drawn lead: marks at their start and end (or amplitude ticks, or a
// line with a band), a label that avoids the labels already drawn, and a shaded region, as each annotation's mode
// and display options say. The marks use the lead's own scales, so they sit exactly on the trace.

#include "graphics/options/AnnModesOptions.h"
#include "graphics/options/SignalOptions.h"
#include "model/DataChannel.h"
#include "model/ECGAnnotationSet.h"
#include "model/TemplateECG.h"
#include "platform/gdi/DC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::Graphics {

// A lead's trace as DrawSignal draws it: the samples drawn from the rectangle's left edge (moved by xShift pixels),
// the scales, the upward shift of its baseline and its pen. Labels keep off it where the drawing asks them to.
struct STraceUnderLabels {
    const std::int16_t* first = nullptr;
    const std::int16_t* end = nullptr;
    Velt::Platform::CRect rect;
    double pixelsPerSample = 0.0;
    double pixelsPerCount = 0.0;
    int xShift = 0;
    int yOffset = 0;
    const CSignalOptions* signal = nullptr;
    // Labels that meet the trace move sideways off it (when they find room nearby); otherwise they only count.
    bool moveLabels = false;
};

// Whether the trace, with its pen, touches the box.
bool TraceMeets(const STraceUnderLabels& trace, const Velt::Platform::CRect& box);

// Draws every annotation of the set that belongs to the channel's lead (or, for a null channel, every annotation
// without a lead), parents before children. first and last are the sample indexes drawn at the rectangle's left and
// right; a selected annotation is shaded in selectedColour; occupied holds label rectangles to keep clear of, and
// gets the rectangles of the labels drawn, so that the annotations drawn next (those without a lead over a lead's
// own) keep clear of these too. trace, when given, is the trace the labels stand over; labelsOverTrace, when given,
// is raised by the labels drawn over it; labelTexts, when given, gets the text of each label added to occupied.
void DrawAnnotationSet(Velt::Platform::CDC* dc, const Velt::CECGAnnotationSet* set, const CAnnModesOptions* options,
                       const Velt::CShortDataChannel* channel, Velt::Platform::CRect rect, double pixelsPerSample,
                       double pixelsPerCount, int first, int last, const std::vector<Velt::CECGAnnotation*>* selection,
                       const Velt::Platform::COLORREF* selectedColour, const Velt::CTemplatesContainer* templates,
                       std::vector<Velt::Platform::CRect>* occupied, const STraceUnderLabels* trace = nullptr,
                       int* labelsOverTrace = nullptr, std::vector<std::string>* labelTexts = nullptr);

// Draws one annotation and returns the rectangle its label takes (empty when it has none). colourOverride, when
// given, shades the annotation as selected; labelText, when given, gets the label's text (empty without a label).
Velt::Platform::CRect DrawAnnotation(Velt::Platform::CDC* dc, const Velt::CECGAnnotation* annotation,
                                     const CAnnOptions* options, const Velt::CShortDataChannel* channel,
                                     Velt::Platform::CRect rect, double pixelsPerSample, double pixelsPerCount,
                                     int first, int last, const std::vector<Velt::Platform::CRect>* occupied,
                                     const Velt::Platform::COLORREF* colourOverride,
                                     const Velt::CTemplatesContainer* templates,
                                     const STraceUnderLabels* trace = nullptr, std::string* labelText = nullptr);

} // namespace Velt::Graphics

#pragma once
// Everything one drawing pass of an ECG needs: grid, calibration pulse, trace, layout and scales, annotation display.

#include "graphics/options/AnnModesOptions.h"
#include "graphics/options/GridOptions.h"
#include "graphics/options/OptionTypes.h"
#include "graphics/options/PulseOptions.h"
#include "graphics/options/SignalOptions.h"
#include "graphics/options/ViewOptions.h"

#include <string>

namespace Velt::Graphics {

class CECGDrawOptions {
public:
    CECGDrawOptions();
    CECGDrawOptions(const CECGDrawOptions&) = default;
    // Copies the five option members and the selected-annotation colour; the label font and LabelsBesideTrace stay
    // the target's.
    CECGDrawOptions& operator=(const CECGDrawOptions& other);
    ~CECGDrawOptions() = default;

    // The members' defaults, then the bundle's own: framed grid, red selection, 11-unit Arial labels, a pulse of
    // fixed pixel size.
    void Defaults();

    // Writes the bundle to path as a text archive; 1 on success, 0 on any failure (the previous file then stays
    // as it was). Never throws.
    int Serialize(const std::string& path);
    // Reads the bundle from path; 1 on success. On any failure the bundle takes its defaults, the reason is
    // logged, and 0 is returned. Never throws.
    int Deserialize(const std::string& path);

    CGridOptions GridOptions;
    CPulseOptions PulseOptions;
    CSignalOptions SignalOptions;
    CViewOptions ViewOptions;
    CAnnModesOptions AnnOptions;
    ColorRef SelectedAnnotationColor;
    CLogFont LabelFont;
    // Annotation labels that would lie over the trace stand beside it (a view of a few beats, whose waves are wide);
    // a property of the view that draws, neither stored nor taken over by assignment.
    bool LabelsBesideTrace = false;
};

} // namespace Velt::Graphics

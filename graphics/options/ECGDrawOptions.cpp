/*
 * Resets, copies, saves and loads the options of one ECG drawing pass. Construction and a failed
 * load both go through Defaults, which resets the members first and then lays the bundle's own
 * values over some of them. Saving and loading hand the whole object to the shared options-file
 * helpers.
 */
#include "graphics/options/ECGDrawOptions.h"

#include "graphics/options/OptionsFile.h"

namespace Velt::Graphics {

CECGDrawOptions::CECGDrawOptions() {
    Defaults();
}

CECGDrawOptions& CECGDrawOptions::operator=(const CECGDrawOptions& other) {
    GridOptions = other.GridOptions;
    PulseOptions = other.PulseOptions;
    SignalOptions = other.SignalOptions;
    ViewOptions = other.ViewOptions;
    AnnOptions = other.AnnOptions;
    SelectedAnnotationColor = other.SelectedAnnotationColor;
    return *this;
}

void CECGDrawOptions::Defaults() {
    GridOptions.Defaults();
    PulseOptions.Defaults();
    SignalOptions.Defaults();
    ViewOptions.Defaults();
    AnnOptions.Clear();
    SelectedAnnotationColor = 0x0000FF;
    // Has to follow GridOptions.Defaults(), which turns the frame off.
    GridOptions.bDrawFrame = true;
    LabelFont = CLogFont::SystemFont();
    LabelFont.lfHeight = -11;
    LabelFont.lfWidth = 0;
    LabelFont.lfWeight = 400;
    LabelFont.lfFaceName = "Arial";
    PulseOptions.Width = 22;
    PulseOptions.Tail = 5;
    AnnOptions.Defaults();
}

int CECGDrawOptions::Serialize(const std::string& path) {
    return Detail::WriteOptionsFile(*this, "CECGDrawOptions", path);
}

int CECGDrawOptions::Deserialize(const std::string& path) {
    if (Detail::ReadOptionsFile(*this, "CECGDrawOptions", path)) {
        return 1;
    }
    // Overwrites whatever a failed read may have left in the stored members.
    Defaults();
    return 0;
}

} // namespace Velt::Graphics

/*
 * Sets the starting look of a report text box, taking its text height from the stock system font,
 * 16 units.
 */
#include "graphics/options/ReportRectOptions.h"

namespace Velt::Graphics {

CReportRectOptions::CReportRectOptions() {
    Defaults();
}

void CReportRectOptions::Defaults() {
    FrameShape = 1;
    PenColor = 0x000000;
    PenStyle = 0;
    PenWidth = 1;
    TextColor = 0x000000;
    FontHeight = CLogFont::SystemFont().lfHeight;
    FontName = "Tahoma";
    bFormattedText = false;
}

} // namespace Velt::Graphics

/*
 * Describes the stock system font in plain values, from which the report box takes its default
 * text height.
 */
#include "graphics/options/OptionTypes.h"

namespace Velt::Graphics {

CLogFont CLogFont::SystemFont() {
    CLogFont font;
    font.lfHeight = kSystemFontHeight;
    font.lfWidth = 7;
    font.lfWeight = 700;
    font.lfPitchAndFamily = 0x22; // variable pitch, Swiss family
    font.lfFaceName = "System";
    return font;
}

} // namespace Velt::Graphics

#pragma once
// Small value types shared by the display option classes. They carry no window-system types: colours are plain
// 0x00BBGGRR values and a font is described, not created, so that the options build and persist headless.

#include "vcore/VeltColorref.h"

#include <cstdint>
#include <string>

namespace Velt::Graphics {

// A colour as the drawing code expects it: 0x00BBGGRR (0x0000FF is red, 0xFF0000 blue).
using ColorRef = Velt::Core::ColorRef;

constexpr ColorRef MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<ColorRef>(red) | (static_cast<ColorRef>(green) << 8) | (static_cast<ColorRef>(blue) << 16);
}

// Height in logical units of the stock system font, which the report texts take as their default size.
constexpr int kSystemFontHeight = 16;

// A font description with the fields of a Windows LOGFONT; the drawing layer turns it into a real font.
struct CLogFont {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 400;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;

    // The description of the stock system font (bold proportional "System", 16 units high).
    static CLogFont SystemFont();

    bool operator==(const CLogFont&) const = default;
};

} // namespace Velt::Graphics

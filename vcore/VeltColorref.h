#pragma once
// A colour record for shaded areas: the solid colour, the background it is laid over, the opacity in percent, and
// the shaded colour that results, kept in step whenever the solid colour is set.

#include <cstdint>

namespace Velt::Core {

// A colour as the drawing code expects it: 0x00BBGGRR (0x0000FF is red, 0xFF0000 blue).
using ColorRef = std::uint32_t;

// The colour laid over background at opacity percent (0: the background, 100: the colour itself).
ColorRef ShadeColor(ColorRef color, ColorRef background, int opacity);

// The colour that, laid over background at opacity percent, gives shaded: ShadeColor undone, each channel kept
// within 0 to 255. An opacity of 0 or less gives shaded itself.
ColorRef SolidColor(ColorRef shaded, ColorRef background, int opacity);

// A tone of the colour: a positive factor moves each channel that share of the way to white (1: white), a negative
// one that share of the way to black (-1: black); 0 gives the colour itself. Factors beyond -1 and 1 count as -1 and 1.
ColorRef SmoothColor(ColorRef color, float factor);

class CVeltColorref {
public:
    CVeltColorref();
    CVeltColorref(ColorRef solid, ColorRef background, int opacity);

    // Sets the solid colour and recomputes the shaded one from the current background and opacity.
    void SetSolidColor(ColorRef solid);
    void SetBackGroundColor(ColorRef background);
    void SetOpacity(int opacity);

    ColorRef GetSolidColor() const { return m_SolidColor; }
    ColorRef GetShadedColor() const { return m_ShadedColor; }

    bool operator==(const CVeltColorref&) const = default;

    ColorRef m_SolidColor;
    ColorRef m_ShadedColor;
    ColorRef m_BackGroundColor;
    int m_Opacity;
};

} // namespace Velt::Core

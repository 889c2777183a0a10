#include "vcore/VeltColorref.h"

#include <algorithm>

namespace Velt::Core {

ColorRef ShadeColor(ColorRef color, ColorRef background, int opacity) {
    const unsigned weight = static_cast<unsigned>(std::clamp(opacity, 0, 100));
    ColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned top = (color >> shift) & 0xFFu;
        const unsigned bottom = (background >> shift) & 0xFFu;
        // Rounded to nearest so that 100 % gives the colour and 0 % the background exactly.
        const unsigned channel = (top * weight + bottom * (100u - weight) + 50u) / 100u;
        result |= channel << shift;
    }
    return result;
}

ColorRef SolidColor(ColorRef shaded, ColorRef background, int opacity) {
    if (opacity <= 0)
        return shaded;
    const int weight = std::min(opacity, 100);
    ColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int mixed = static_cast<int>((shaded >> shift) & 0xFFu);
        const int bottom = static_cast<int>((background >> shift) & 0xFFu);
        const int channel = (100 * mixed - bottom * (100 - weight) + weight / 2) / weight;
        result |= static_cast<ColorRef>(std::clamp(channel, 0, 255)) << shift;
    }
    return result;
}

ColorRef SmoothColor(ColorRef color, float factor) {
    const double f = std::clamp(static_cast<double>(factor), -1.0, 1.0);
    ColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double channel = (color >> shift) & 0xFFu;
        const double toned = f >= 0.0 ? channel + (255.0 - channel) * f : channel * (1.0 + f);
        result |= static_cast<ColorRef>(std::clamp(static_cast<int>(toned + 0.5), 0, 255)) << shift;
    }
    return result;
}

CVeltColorref::CVeltColorref() : CVeltColorref(0xFFFFFF, 0xFFFFFF, 40) {}

CVeltColorref::CVeltColorref(ColorRef solid, ColorRef background, int opacity)
    : m_SolidColor(solid), m_ShadedColor(ShadeColor(solid, background, opacity)), m_BackGroundColor(background),
      m_Opacity(opacity) {}

void CVeltColorref::SetSolidColor(ColorRef solid) {
    m_SolidColor = solid;
    m_ShadedColor = ShadeColor(m_SolidColor, m_BackGroundColor, m_Opacity);
}

void CVeltColorref::SetBackGroundColor(ColorRef background) {
    m_BackGroundColor = background;
    m_ShadedColor = ShadeColor(m_SolidColor, m_BackGroundColor, m_Opacity);
}

void CVeltColorref::SetOpacity(int opacity) {
    m_Opacity = opacity;
    m_ShadedColor = ShadeColor(m_SolidColor, m_BackGroundColor, m_Opacity);
}

} // namespace Velt::Core

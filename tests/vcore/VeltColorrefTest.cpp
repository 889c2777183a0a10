/*
 * Checks both directions of shading: ShadeColor mixes a solid colour with its background by a
 * percentage, and SolidColor goes back from the mix.
 */
#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

using Velt::Core::CVeltColorref;
using Velt::Core::ShadeColor;
using Velt::Core::SolidColor;

namespace {

TEST(VeltColorrefTest, ShadesTheSolidColourOverItsBackground) {
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 100), 0x0000FFu);
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 0), 0xFFFFFFu);
    // Red stays 255 in the lowest byte; green and blue become 0 * 0.4 + 255 * 0.6 = 153, which is
    // 0x99.
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 40), 0x9999FFu);
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 250), 0x0000FFu); // out-of-range opacity is clamped

    CVeltColorref color(0x00FF00, 0x000000, 50);
    EXPECT_EQ(color.m_ShadedColor, 0x008000u);
    color.SetSolidColor(0xFF0000);
    EXPECT_EQ(color.m_ShadedColor, 0x800000u);
}

TEST(VeltColorrefTest, SolidColourUndoesTheShadeWithinTheChannelRange) {
    // Shades are compared rather than solid colours, because rounding to whole channel values can
    // give several solid colours the same shade.
    for (const auto colour : {0x0000FFu, 0x123456u, 0xFFFFFFu, 0x000000u})
        for (const int opacity : {40, 77, 100})
            EXPECT_EQ(
                ShadeColor(SolidColor(ShadeColor(colour, 0xFFFFFF, opacity), 0xFFFFFF, opacity), 0xFFFFFF, opacity),
                ShadeColor(colour, 0xFFFFFF, opacity))
                << std::hex << colour << " " << std::dec << opacity;
    EXPECT_EQ(SolidColor(0x9999FF, 0xFFFFFF, 40), 0x0000FFu);
    EXPECT_EQ(SolidColor(0x000000, 0xFFFFFF, 40), 0x000000u); // darker than any shade: kept at 0
    // At 0 percent nothing of the solid colour is left to work back from, so the shade itself is
    // returned.
    EXPECT_EQ(SolidColor(0x123456, 0xFFFFFF, 0), 0x123456u);
}

} // namespace

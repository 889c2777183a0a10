#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

using Velt::Core::CVeltColorref;
using Velt::Core::ShadeColor;

namespace {

TEST(VeltColorrefTest, ShadesTheSolidColourOverItsBackground) {
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 100), 0x0000FFu);
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 0), 0xFFFFFFu);
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 40), 0x9999FFu);
    EXPECT_EQ(ShadeColor(0x0000FF, 0xFFFFFF, 250), 0x0000FFu); // out-of-range opacity is clamped

    CVeltColorref color(0x00FF00, 0x000000, 50);
    EXPECT_EQ(color.m_ShadedColor, 0x008000u);
    color.SetSolidColor(0xFF0000);
    EXPECT_EQ(color.m_ShadedColor, 0x800000u);
}

} // namespace

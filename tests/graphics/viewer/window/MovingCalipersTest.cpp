#include "graphics/viewer/MovingCalipers.h"

#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/WinMessages.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;

namespace {

class MovingCalipersTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        calipers.SetFlags(CMovingCalipers::TIME | CMovingCalipers::VOLTAGE | CMovingCalipers::THREE_LINE);
        // 1000 samples per second at 0.04 pixels per sample: a pixel is 25 ms; 200 counts per mV at half a pixel
        // per count: a pixel is 10 uV.
        calipers.SetScales(200, 1000, 0.04, 0.5);
        Draw();
    }
    // The hit areas are those of the last drawing, as in the view.
    void Draw() {
        image.Picture().fill(Qt::white);
        calipers.Draw(&image);
    }
    void Drag(CPoint from, CPoint to, UINT flags = 0) {
        calipers.OnLButtonDown(flags, from);
        calipers.OnMouseMove(flags | MK_LBUTTON, to);
        calipers.OnLButtonUp(flags, to);
        Draw();
    }
    CImageDC image{700, 300};
    CMovingCalipers calipers;
};

} // namespace

TEST_F(MovingCalipersTest, DefaultLayoutAndReadouts) {
    EXPECT_EQ(calipers.GetTimeLines(), CRect(110, 50, 190, 50));
    EXPECT_EQ(calipers.GetTimeHandle(), CPoint(150, 150));
    EXPECT_EQ(calipers.GetVoltageLines(), CRect(200, 50, 200, 130));
    EXPECT_EQ(calipers.GetVoltageHandle(), CPoint(300, 90));
    EXPECT_EQ(calipers.GetThreeLineHandle(), CPoint(450, 150));
    EXPECT_EQ(calipers.TimeReadout(), "2000 ms"); // 80 pixels
    EXPECT_EQ(calipers.VoltageReadout(), "800 uV");
    EXPECT_EQ(calipers.ThreeLineReadout(), "5.000 s"); // the 200-pixel base line
    // The time lines are drawn in their colour from their tops down to 8 pixels above the handle.
    const QImage& picture = image.Picture();
    EXPECT_EQ(picture.pixel(110, 100) & 0xFFFFFF, 0xFF0000u); // time colour 0x0000FF is red
    EXPECT_EQ(picture.pixel(190, 141) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(250, 50) & 0xFFFFFF, 0x00FF00u); // the voltage line
    SaveSnapshot(picture, "calipers-default");
}

TEST_F(MovingCalipersTest, DurationsSwitchToSecondsAboveTwoSecondsAndHeartRateToggles) {
    calipers.SetScales(200, 1000, 80.0 / 2001, 0.5);
    EXPECT_EQ(calipers.TimeReadout(), "2.001 s");
    calipers.SetScales(200, 1000, 0.04, 0.5);
    // A click on the time readout shows the heart rate, a second one the duration again.
    const CPoint readout(150 + 20, 150);
    EXPECT_TRUE(calipers.OnLButtonDown(0, readout));
    calipers.OnLButtonUp(0, readout);
    EXPECT_EQ(calipers.TimeReadout(), "30 bpm");
    Draw();
    EXPECT_TRUE(calipers.OnLButtonDown(0, readout));
    calipers.OnLButtonUp(0, readout);
    EXPECT_EQ(calipers.TimeReadout(), "2000 ms");
    calipers.SetShowBpm(true);
    EXPECT_EQ(calipers.TimeReadout(), "2000 ms / 30 bpm");
}

TEST_F(MovingCalipersTest, CoincidingLinesAndMissingScalesGiveBlankReadoutsNotInfinity) {
    calipers.SetShowBpm(true);
    Drag({190, 100}, {110, 100}); // the second line onto the first
    EXPECT_EQ(calipers.GetTimeLines().left, calipers.GetTimeLines().right);
    EXPECT_EQ(calipers.TimeReadout(), "");
    calipers.SetShowBpm(false);
    EXPECT_EQ(calipers.TimeReadout(), "0 ms");
    calipers.SetScales(0, 0, 0, 0); // nothing drawn yet: no scales
    EXPECT_EQ(calipers.TimeReadout(), "");
    EXPECT_EQ(calipers.VoltageReadout(), "");
    EXPECT_EQ(calipers.ThreeLineReadout(), "");
    Draw();
    for (const std::string& text : {calipers.TimeReadout(), calipers.VoltageReadout()})
        EXPECT_EQ(text.find("inf"), std::string::npos);
}

TEST_F(MovingCalipersTest, DraggingLinesAndHandlesMovesTheCalipersAndReleasePutsLinesInOrder) {
    // The first time line dragged past the second: after the release x1 is left of x2 again.
    Drag({110, 100}, {250, 100});
    EXPECT_EQ(calipers.GetTimeLines().left, 190);
    EXPECT_EQ(calipers.GetTimeLines().right, 250);
    EXPECT_EQ(calipers.TimeReadout(), "1500 ms");
    // The handle moves the whole caliper.
    Drag({220, 150}, {320, 170});
    EXPECT_EQ(calipers.GetTimeHandle(), CPoint(320, 170));
    EXPECT_EQ(calipers.GetTimeLines(), CRect(290, 70, 350, 70));
    // The lower voltage line dragged down by 20 pixels: 200 uV more.
    Drag({250, 130}, {250, 150});
    EXPECT_EQ(calipers.VoltageReadout(), "1000 uV");
    EXPECT_EQ(calipers.GetVoltageHandle().y, 100);
}

TEST_F(MovingCalipersTest, ThreeLineCaliperKeepsItsShape) {
    // The base line's right grip stays level without Shift and tilts with it; the slanted line follows its end.
    Drag({550, 130}, {600, 110});
    EXPECT_EQ(calipers.Element(0).x2, 600);
    EXPECT_EQ(calipers.Element(0).y2, 130);
    EXPECT_EQ(calipers.Element(2).x2, 600);
    Drag({600, 130}, {600, 110}, MK_SHIFT);
    EXPECT_EQ(calipers.Element(0).y2, 110);
    // The marker cannot come within 10 pixels of the base line's right end; it takes the base line's start along.
    Drag({350, 80}, {595, 80});
    EXPECT_EQ(calipers.Element(1).x1, 350);
    Drag({350, 80}, {400, 80});
    EXPECT_EQ(calipers.Element(1).x1, 400);
    EXPECT_EQ(calipers.Element(0).x1, 400);
    EXPECT_EQ(calipers.ThreeLineReadout(), "5.000 s"); // 200 pixels again
}

TEST(MovingCalipersShade, ShadeColourStepsEveryChannelByTheFactor) {
    EXPECT_EQ(CMovingCalipers::ShadeColour(RGB(10, 20, 30), 0), RGB(10, 20, 30));
    // m = 10: every channel moves by factor x (63 - 2) = 61 per step.
    EXPECT_EQ(CMovingCalipers::ShadeColour(RGB(10, 20, 30), 1), RGB(71, 81, 91));
    EXPECT_EQ(CMovingCalipers::ShadeColour(RGB(10, 20, 30), -3), RGB(0, 0, 0));
    EXPECT_EQ(CMovingCalipers::ShadeColour(RGB(0, 0, 255), 2), RGB(126, 126, 255));
}

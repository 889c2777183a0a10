/*
 * Checks that CMemDC collects drawing in a buffer and hands it to its target when it is destroyed,
 * except for a printing target, which is drawn into at once. The inner blocks set the moment of
 * destruction, so checks inside them see the target before the buffer arrives and checks after
 * them see the result.
 */
#include "vcore/ui/MemDC.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using Velt::Core::CMemDC;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class MemDCTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(MemDCTest, DrawingReachesTheTargetOnlyWhenTheBufferGoesAway) {
    CImageDC target(40, 30, RGB(255, 255, 255));
    {
        CMemDC mem(&target);
        EXPECT_TRUE(mem.IsBuffered());
        EXPECT_EQ(mem.Rect(), CRect(0, 0, 40, 30));
        mem->FillSolidRect(5, 5, 10, 10, kRed);
        EXPECT_EQ(target.GetPixel(6, 6), RGB(255, 255, 255));
    }
    EXPECT_EQ(target.GetPixel(6, 6), kRed);
    // The fill covers 5 to 14 in both directions, so 15 is the first pixel outside it.
    EXPECT_EQ(target.GetPixel(15, 15), RGB(255, 255, 255));
}

TEST_F(MemDCTest, RectangleUsesTheTargetsLogicalCoordinates) {
    CImageDC target(60, 40, RGB(255, 255, 255));
    target.SetWindowOrg(-10, -10); // logical (0,0) is device (10,10)
    target.FillSolidRect(0, 0, 5, 5, kBlue);
    target.SetBkColor(RGB(0, 255, 0));
    const CRect area(0, 0, 20, 20);
    {
        CMemDC copied(&target, &area, true);
        EXPECT_EQ(copied.GetPixel(1, 1), kBlue); // copy-first brings the target's content
        copied.FillSolidRect(10, 10, 2, 2, kRed);
    }
    // Picture() is read in device pixels: logical (10,10) lies at (20,20) and logical (1,1) at
    // (11,11).
    EXPECT_EQ(target.Picture().pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(target.Picture().pixelColor(11, 11), QColor(0, 0, 255));
    {
        CMemDC filled(&target, &area, false);
        EXPECT_EQ(filled.GetPixel(1, 1), RGB(0, 255, 0)); // otherwise the target's background colour
    }
    EXPECT_EQ(target.Picture().pixelColor(11, 11), QColor(0, 255, 0));
    // The 20 by 20 area ends at device pixel 29.
    EXPECT_EQ(target.Picture().pixelColor(30, 30), QColor(255, 255, 255)); // outside the rectangle
}

TEST_F(MemDCTest, PrinterContextIsDrawnDirectly) {
    QImage page(30, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    CDC printer;
    // The second argument makes the context count as printing, although it draws into an image.
    printer.AttachDevice(&page, true);
    ASSERT_TRUE(printer.IsPrinting());
    {
        CMemDC mem(&printer);
        EXPECT_FALSE(mem.IsBuffered());
        mem.FillSolidRect(0, 0, 5, 5, kRed);
        EXPECT_EQ(printer.GetPixel(1, 1), kRed); // at once, not at destruction
    }
    printer.FillSolidRect(10, 10, 2, 2, kBlue); // the printer context still draws afterwards
    EXPECT_EQ(printer.GetPixel(10, 10), kBlue);
    printer.DeleteDC();
}

} // namespace

#include "graphics/controls/ColorEdit.h"
#include "graphics/controls/ControlDrawing.h"
#include "graphics/controls/CustomDrawSliderCtrl.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

class ColouredControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(100, 100, 500, 400), nullptr));
    }
    CRecordingParent parent;
};

TEST_F(ColouredControlsTest, DisabledEditKeepsItsColours) {
    CColorEdit edit;
    ASSERT_TRUE(edit.Create("12.5", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &parent, 10));
    EXPECT_FALSE(edit.HasColours());
    edit.SetColor(RGB(255, 255, 0), RGB(255, 255, 0), RGB(0, 0, 160));
    edit.EnableWindow(FALSE);
    Settle();
    const QImage shown = Shown(edit);
    SaveSnapshot(shown, "coloredit-disabled");
    EXPECT_FALSE(edit.Widget()->isEnabled());
    EXPECT_GT(CountColour(shown, shown.rect(), qRgb(255, 255, 0)), shown.width() * shown.height() / 2);
    EXPECT_GT(CountNear(shown, shown.rect(), qRgb(0, 0, 160)), 5); // the text, in its colour, not gray
    edit.SetSingleColor(RGB(0, 128, 0));
    EXPECT_EQ(edit.GetColor(), RGB(0, 128, 0));
    EXPECT_EQ(edit.GetForeColor(), RGB(0, 128, 0));
}

TEST(ColourShades, HighlightIsLighterAndShadowsDarkerInOrder) {
    const COLORREF primary = RGB(0, 255, 0);
    CCustomDrawSliderCtrl slider;
    const auto lightness = [](COLORREF c) { return ToQColor(c).lightness(); };
    EXPECT_EQ(slider.GetPrimaryColor(), primary);
    EXPECT_GT(lightness(slider.GetHiliteColor()), lightness(primary));
    EXPECT_LT(lightness(slider.GetChannelShadowColor()), lightness(primary));
    EXPECT_LT(lightness(slider.GetShadowColor()), lightness(slider.GetChannelShadowColor()));
    EXPECT_LT(lightness(slider.GetSignColor()), lightness(slider.GetShadowColor()));
    EXPECT_EQ(ColorAdjustLuma(RGB(255, 255, 255), 500), RGB(255, 255, 255));
}

TEST_F(ColouredControlsTest, PressedThumbIsACheckerOrSolidAfterTheNextColourCall) {
    CCustomDrawSliderCtrl slider(RGB(40, 90, 200));
    EXPECT_EQ(slider.PressedThumbBrush().GetSafeHandle() != nullptr, true);
    LOGBRUSH lb;
    slider.PressedThumbBrush().GetLogBrush(&lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
    slider.DrawPattern(false);
    slider.SetHiliteColor(RGB(250, 250, 10));
    slider.PressedThumbBrush().GetLogBrush(&lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(250, 250, 10));
    slider.SetPrimaryColor(RGB(10, 10, 200));
    slider.PressedThumbBrush().GetLogBrush(&lb);
    EXPECT_EQ(lb.lbColor, RGB(10, 10, 200));
}

TEST_F(ColouredControlsTest, CustomDrawAnswersEveryStage) {
    CCustomDrawSliderCtrl slider;
    CImageDC dc(20, 20);
    NMCUSTOMDRAW draw;
    draw.hdc = &dc;
    draw.rc = CRect(2, 2, 12, 18);
    const struct {
        DWORD stage;
        UINT_PTR item;
        LRESULT result;
    } table[] = {
        {CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT},
        {CDDS_ITEMPREPAINT, TBCD_TICS, CDRF_DODEFAULT},
        {CDDS_ITEMPREPAINT, TBCD_THUMB, CDRF_SKIPDEFAULT},
        {CDDS_ITEMPREPAINT, TBCD_CHANNEL, CDRF_NOTIFYPOSTPAINT},
        {CDDS_ITEMPOSTPAINT, TBCD_CHANNEL, CDRF_SKIPDEFAULT},
        {CDDS_ITEMPOSTPAINT, TBCD_TICS, CDRF_DODEFAULT},
        {CDDS_ITEMPOSTPAINT, TBCD_THUMB, CDRF_DODEFAULT},
        {CDDS_PREERASE, 0, CDRF_DODEFAULT},
        {CDDS_POSTERASE, 0, CDRF_DODEFAULT},
    };
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, 0x30);
    for (const auto& row : table) {
        draw.dwDrawStage = row.stage;
        draw.dwItemSpec = row.item;
        EXPECT_EQ(slider.OnReflectedCustomDraw(&draw), row.result) << row.stage << " " << row.item;
    }
}

// Where the minus and plus signs go, by orientation and tick side.
struct SMarkCase {
    DWORD style;
    CRect minus;
    CRect plus;
};

TEST_F(ColouredControlsTest, EndMarksSitByOrientationAndTickSide) {
    const int W = 60, H = 120;
    const SMarkCase cases[] = {
        {TBS_HORZ, CRect(1, 1, 8, 8), CRect(W - 8, 1, W - 1, 8)},
        {TBS_HORZ | TBS_TOP, CRect(1, H - 8, 8, H - 1), CRect(W - 8, H - 8, W - 1, H - 1)},
        {TBS_VERT, CRect(1, 1, 8, 8), CRect(1, H - 8, 8, H - 1)},
        {TBS_VERT | TBS_LEFT, CRect(W - 8, 1, W - 1, 8), CRect(W - 8, H - 8, W - 1, H - 1)},
    };
    int n = 0;
    for (const SMarkCase& c : cases) {
        CCustomDrawSliderCtrl slider(RGB(0, 255, 0));
        ASSERT_TRUE(slider.Create("", WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 10 + W, 10 + H), &parent, 20));
        slider.SetRange(0, 100);
        slider.SetPos(30);
        slider.SetText("Gain");
        CRect minus, plus;
        slider.EndMarks(minus, plus);
        EXPECT_EQ(minus, c.minus) << c.style;
        EXPECT_EQ(plus, c.plus) << c.style;
        CImageDC dc(W, H);
        slider.DrawControl(dc, n % 2 == 1);
        const QImage image = dc.Picture().convertToFormat(QImage::Format_RGB32);
        SaveSnapshot(image, "slider-" + std::to_string(n++));
        const QRgb sign = ToQColor(slider.GetSignColor()).rgb();
        // The minus sign: one line through the middle; the plus: a cross.
        const CPoint mc = CRect(minus.left + 1, minus.top + 1, minus.right - 1, minus.bottom - 1).CenterPoint();
        const CPoint pc = CRect(plus.left + 1, plus.top + 1, plus.right - 1, plus.bottom - 1).CenterPoint();
        EXPECT_EQ(image.pixel(mc.x, mc.y) & 0xFFFFFF, sign & 0xFFFFFF);
        EXPECT_NE(image.pixel(mc.x, minus.top + 1) & 0xFFFFFF, sign & 0xFFFFFF);
        EXPECT_EQ(image.pixel(pc.x, plus.top + 1) & 0xFFFFFF, sign & 0xFFFFFF);
        // The thumb in the primary colour (resting) or the checker (pressed).
        EXPECT_GT(CountColour(image, image.rect(), qRgb(0, 255, 0)), 10);
        slider.DestroyWindow();
    }
}

} // namespace

/*
 * Checks a progress bar that draws a percentage, or a text set in its place, over its fill, by its
 * computed width, its text and its painted pixels. The fixture's bar is 200 pixels wide and has
 * its window before a test sets a position. Paints are counted in a subclass, so a test can tell
 * whether a new position caused one; the bar is grabbed first so that pending painting does not
 * disturb the count.
 */
#include "graphics/controls/TextProgressCtrl.h"
#include "platform/ui/Application.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using Velt::Graphics::CTextProgressCtrl;

namespace {

// A progress control that counts its paints.
class CCountingProgress : public CTextProgressCtrl {
public:
    int paints = 0;
    void OnPaint() override {
        ++paints;
        CTextProgressCtrl::OnPaint();
    }
};

class TextProgressCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(bar.Create("", WS_VISIBLE, CRect(0, 0, 200, 20), nullptr));
        // The condition is false every time, so events are processed until the time limit and the
        // first paints are over before a test starts.
        ProcessEventsUntil([] { return false; }, 20);
    }
    QImage Shown() { return bar.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    CCountingProgress bar;
};

TEST_F(TextProgressCtrlTest, HalfwayFillsHalfTheBarAndSplitsTheTextColours) {
    bar.SetForeColour(RGB(0, 0, 255));
    bar.SetBkColour(RGB(255, 255, 255));
    // The return value is the previous position. 50 of 100 on 200 pixels makes a bar of 100, so
    // column 99 is the last filled one and column 100 the first empty one.
    EXPECT_EQ(bar.SetPos(50), 0);
    EXPECT_EQ(bar.BarWidth(), 100);
    EXPECT_EQ(bar.DisplayText(), "50%");
    const QImage shown = Shown();
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(shown.pixel(99, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(shown.pixel(100, 0)), QColor(255, 255, 255));
    // Text over the bar is drawn in the text background colour (white here), over the rest in the highlight.
    int whiteOnBar = 0, highlightOnRest = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c(shown.pixel(x, y));
            // The bar's blue has no red in it, so a strong red value here comes from the white
            // text, smoothed edges included.
            if (x < 100 && c.blue() > 200 && c.red() > 128)
                ++whiteOnBar;
            // The background is white on this side, so a low red value marks a text pixel.
            if (x >= 100 && c.red() < 128 && c != QColor(255, 255, 255))
                ++highlightOnRest;
        }
    EXPECT_GT(whiteOnBar, 0);
    EXPECT_GT(highlightOnRest, 0);
}

TEST_F(TextProgressCtrlTest, SmallStepsDoNotRepaint) {
    // One pixel stands for 1000 / 200 = 5 positions. Position 3 gives 0.6 of a pixel, cut to 0,
    // and the text stays at 0%, so there is nothing new to paint.
    bar.SetRange(0, 1000);
    bar.SetPos(0); // the first position always paints
    Shown();
    const int paints = bar.paints;
    for (int pos : {1, 2, 3})
        bar.SetPos(pos);
    EXPECT_EQ(bar.BarWidth(), 0);
    EXPECT_EQ(bar.paints, paints);
    EXPECT_EQ(bar.DisplayText(), "0%");
}

TEST_F(TextProgressCtrlTest, TextTruncatesAndWindowTextReplacesIt) {
    bar.SetRange(0, 3);
    bar.SetPos(2);
    // 2 of 3 is 66.67 percent, which is cut and not rounded to 67.
    EXPECT_EQ(bar.DisplayText(), "66%");
    bar.SetWindowText("2 of 3");
    EXPECT_EQ(bar.DisplayText(), "2 of 3");
    char buffer[4];
    // Four bytes hold three characters and the terminating null; the null is not counted in the
    // result.
    EXPECT_EQ(bar.GetWindowText(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "2 o");
    bar.SetWindowText("");
    EXPECT_EQ(bar.DisplayText(), "66%");
    bar.SetRange(0, 100);
    // A position beyond the range still counts in the text, while the fill ends at the right edge,
    // so the last column has the bar colour.
    bar.SetPos(150);
    EXPECT_EQ(bar.DisplayText(), "150%");
    EXPECT_EQ(QColor(Shown().pixel(199, 0)),
              QColor::fromRgb(GetRValue(bar.GetForeColour()), GetGValue(bar.GetForeColour()),
                              GetBValue(bar.GetForeColour())));
}

TEST_F(TextProgressCtrlTest, ResizeMakesTheSamePositionRepaint) {
    bar.SetPos(50);
    Shown();
    const int paints = bar.paints;
    bar.SetPos(50);
    Shown();
    EXPECT_EQ(bar.paints, paints);
    // The new size makes the stored width invalid, shown as -1, so the same position is worked out
    // again: 50 of 100 on 100 pixels is 50.
    bar.MoveWindow(0, 0, 100, 20);
    ProcessEventsUntil([] { return false; }, 10);
    EXPECT_EQ(bar.BarWidth(), -1);
    bar.SetPos(50);
    EXPECT_EQ(bar.BarWidth(), 50);
}

TEST(TextProgressCtrlWithoutWindow, SetPosReturnsMinusOneAndStoresNothing) {
    CTextProgressCtrl bar;
    EXPECT_EQ(bar.SetPos(40), -1);
    EXPECT_EQ(bar.GetPos(), 0);
}

} // namespace

// The range slider as a window: what it paints, how mouse and keys move it, and what its parent hears.

#include "modules/scanengine/RangeSlider.h"

#include "platform/gdi/Colour.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using Velt::Sordel::CRangeSlider;

namespace {

// A parent that records the slider's notifications.
class CListeningParent : public CWnd {
public:
    CListeningParent() {
        MapMessage(CRangeSlider::RangeChangedMessage(), [this](WPARAM wParam, LPARAM) {
            heard.push_back(static_cast<int>(wParam));
            return LRESULT(0);
        });
    }
    std::vector<int> heard;
};

class RangeSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, 300, 60), nullptr));
        // 220 x 20 pixels: thumbs of 15 and a track of 190 pixels over 0 to 19.
        ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(10, 10, 230, 30), &parent, 1016));
        slider.SetRange(0, 19);
        slider.SetPosition(5, 10);
        parent.heard.clear();
    }

    QImage Render() {
        QImage image(220, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        CDC dc;
        dc.AttachImage(&image);
        slider.Draw(&dc, CRect(0, 0, 220, 20));
        dc.DeleteDC();
        return image;
    }

    static COLORREF At(const QImage& image, int x, int y) {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

    CListeningParent parent;
    CRangeSlider slider;
};

} // namespace

TEST_F(RangeSliderTest, RegistersOneMessageUnderItsName) {
    EXPECT_GE(CRangeSlider::RangeChangedMessage(), 0xC000u);
    EXPECT_EQ(Velt::Platform::RegisterWindowMessage(Velt::Sordel::kRangeChangedMessageName),
              CRangeSlider::RangeChangedMessage());
    EXPECT_NE(Velt::Platform::RegisterWindowMessage("another"), CRangeSlider::RangeChangedMessage());
    EXPECT_EQ(slider.Widget()->objectName(), QString(Velt::Sordel::kRangeSliderClassName));
    EXPECT_EQ(slider.Model().ArrowWidth(), 15); // three quarters of the height
}

TEST_F(RangeSliderTest, PaintsTrackThumbsSelectionHighlightAndFocus) {
    slider.SetVisualRange(8, 30);
    slider.SetVisualMode(true);
    QImage image = Render();
    SaveSnapshot(image, "RangeSlider5to10");
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(At(image, 0, 0), RGB(0, 0, 0));         // outline
    EXPECT_EQ(At(image, 20, 10), RGB(128, 128, 128)); // track before the left thumb
    EXPECT_EQ(At(image, 200, 10), RGB(128, 128, 128));
    // Left thumb over x 50..64, right thumb over x 115..129, both raised.
    EXPECT_EQ(At(image, 52, 4), face);
    EXPECT_EQ(At(image, 50, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(image, 64, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(image, 57, 10), RGB(0, 0, 0)); // its triangle
    EXPECT_EQ(At(image, 117, 4), face);
    EXPECT_EQ(At(image, 49, 10), RGB(128, 128, 128));
    EXPECT_EQ(At(image, 130, 10), RGB(128, 128, 128));
    // The selection is white up to 8, then highlighted up to the right end at 10.
    EXPECT_EQ(At(image, 70, 10), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 95, 10), RGB(255, 255, 150));
    EXPECT_EQ(At(image, 112, 10), RGB(255, 255, 150));

    // The focus frame lies 3 pixels inside the selection, only while the slider has the focus.
    auto frameDots = [&](const QImage& picture) {
        int dots = 0;
        for (int x = 68; x < 112; ++x)
            dots += At(picture, x, 3) != At(picture, x, 4) ? 1 : 0;
        return dots;
    };
    EXPECT_EQ(frameDots(image), 0);
    slider.OnSetFocus(nullptr);
    image = Render();
    SaveSnapshot(image, "RangeSliderFocused");
    EXPECT_TRUE(slider.HasFocusFrame());
    EXPECT_GT(frameDots(image), 5);
    slider.OnKillFocus(nullptr);
    EXPECT_EQ(frameDots(Render()), 0);

    // The window paints the same picture on its own surface.
    const QImage shown = slider.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(220, 20));
    EXPECT_EQ(At(shown, 95, 10), RGB(255, 255, 150));
    EXPECT_EQ(At(shown, 52, 4), face);
    EXPECT_EQ(At(shown, 20, 10), RGB(128, 128, 128));
}

TEST_F(RangeSliderTest, DraggingNotifiesTheParentAndShowsThePressedThumb) {
    slider.OnLButtonDown(MK_LBUTTON, CPoint(60, 10));
    EXPECT_EQ(CWnd::GetCapture(), &slider);
    EXPECT_EQ(At(Render(), 50, 10), GetSysColor(COLOR_BTNSHADOW)); // pressed
    slider.OnMouseMove(MK_LBUTTON, CPoint(80, 10));
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 7);
    slider.OnLButtonUp(0, CPoint(80, 10));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    slider.OnMouseMove(0, CPoint(150, 10)); // no longer dragging
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 7);

    slider.OnLButtonDown(MK_LBUTTON, CPoint(100, 10)); // between the thumbs: the whole range
    slider.OnMouseMove(MK_LBUTTON, CPoint(110, 10));
    slider.OnLButtonUp(0, CPoint(110, 10));
    EXPECT_EQ(parent.heard, std::vector<int>({0, 2}));
    EXPECT_NEAR(slider.GetRight() - slider.GetLeft(), 3, 1e-9);
}

TEST_F(RangeSliderTest, ArrowKeysStepAMinuteOrAnHourWithShift) {
    // Keys come through the window's own events, so Shift is seen as the user holds it.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(slider.Widget(), &event);
    };
    press(Qt::Key_Right, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 5.1);
    press(Qt::Key_Up, Qt::NoModifier);
    press(Qt::Key_Up, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 4.9);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 10); // 10.9 is past the right end
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 4);
    press(Qt::Key_A, Qt::NoModifier); // other keys do nothing
    EXPECT_EQ(parent.heard, std::vector<int>({2, 2, 2, 2, 2}));
    EXPECT_DOUBLE_EQ(slider.GetRight(), 10);
}

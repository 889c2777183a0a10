#include "graphics/controls/ColorPickerCtrl.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"
#include "vcore/VeltColorref.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

constexpr UINT kId = 1301;

class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dialog.Create("", WS_VISIBLE, CRect(200, 200, 500, 400), nullptr));
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 80, 46), &dialog, kId));
        Settle();
    }
    QImage Render(UINT state = 0) {
        const CRect rc = button.GetClientRect();
        CImageDC dc(rc.Width(), rc.Height());
        DRAWITEMSTRUCT item;
        item.pDC = &dc;
        item.itemState = state;
        item.rcItem = rc;
        button.DrawItem(&item);
        return dc.Picture().convertToFormat(QImage::Format_RGB32);
    }
    QRect BandInside() {
        CRect band = button.ColorBandRect(button.GetClientRect());
        band.DeflateRect(1, 1);
        return ToQRect(band);
    }
    CRecordingParent dialog;
    COXColorPickerButton button;
};

TEST_F(ColorPickerTest, ClickOpensThePopupBelowAndKeysPickASwatch) {
    CRect placed;
    CScopedPopupAnswerer answer([&placed](CWnd& popup) {
        popup.GetWindowRect(&placed);
        SaveSnapshot(Shown(popup), "colorpicker-popup");
        for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
            PressKey(popup, key);
    });
    bool checkedWhileOpen = false;
    dialog.onNotify = [&](UINT, UINT code) {
        if (code == BBN_DROPDOWN)
            checkedWhileOpen = button.IsChecked();
    };
    Click(button, CPoint(10, 10));
    EXPECT_EQ(answer.Calls(), 1);
    CRect buttonRect;
    button.GetWindowRect(&buttonRect);
    EXPECT_EQ(placed.TopLeft(), CPoint(buttonRect.left, buttonRect.bottom));
    // Right: swatch 1, Right: 2, Down: 14, the 14th colour.
    EXPECT_EQ(button.GetColor(), RGB(0, 0, 255));
    EXPECT_TRUE(checkedWhileOpen);
    EXPECT_FALSE(button.IsChecked());
    EXPECT_EQ(dialog.Codes(), (std::vector<UINT>{BBN_DROPDOWN, BN_CLICKED}));
    const QImage shown = Render();
    SaveSnapshot(shown, "colorpicker-button");
    const QRect band = BandInside();
    EXPECT_EQ(CountColour(shown, band, qRgb(0, 0, 255)), band.width() * band.height());
}

TEST_F(ColorPickerTest, MoreColoursTakesTheChoosersColourAndShowsItSelectedNextTime) {
    CScopedColourAnswerer chooser([](DWORD) { return std::optional<DWORD>(RGB(1, 2, 3)); });
    UINT selectedIndex = 0;
    CScopedPopupAnswerer answer([&selectedIndex](CWnd& popup) {
        selectedIndex = dynamic_cast<COXPopupBarCtrl&>(popup).GetSelectedIndex();
        PressKey(popup, Qt::Key_Up); // from nothing: the last element, the custom button
        PressKey(popup, Qt::Key_Return);
    });
    Click(button, CPoint(10, 10));
    EXPECT_EQ(button.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(chooser.Calls(), 1);
    Click(button, CPoint(10, 10));
    EXPECT_EQ(selectedIndex, 49u);
    // A cancelled chooser leaves the colour.
    CScopedColourAnswerer cancel([](DWORD) { return std::optional<DWORD>(); });
    button.SetColor(RGB(9, 9, 9));
    Click(button, CPoint(10, 10));
    EXPECT_EQ(button.GetColor(), RGB(9, 9, 9));
}

TEST_F(ColorPickerTest, BandIsEmptyWithoutAColourAndUnfilledWhenDisabled) {
    const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    QRect band = BandInside();
    EXPECT_EQ(button.GetColor(), kNoColour);
    EXPECT_EQ(CountColour(Render(), band, face), band.width() * band.height());
    button.SetColor(kDefaultColour);
    EXPECT_EQ(button.GetColor(), kNoColour); // the default colour is none
    button.SetColor(RGB(255, 0, 0));
    button.EnableWindow(FALSE);
    const QImage disabled = Render();
    SaveSnapshot(disabled, "colorpicker-disabled");
    EXPECT_EQ(CountColour(disabled, band, qRgb(255, 0, 0)), 0);
    const CRect frame = button.ColorBandRect(button.GetClientRect());
    EXPECT_EQ(disabled.pixel(frame.left, frame.top) & 0xFFFFFF,
              ToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb() & 0xFFFFFF);
}

TEST_F(ColorPickerTest, ShadedColoursTakeEffectOnlyBeforeTheFirstPick) {
    COXColorPickerCtrl& popup = button.GetColorPickerCtrl();
    popup.UseShadedColor(RGB(255, 255, 255), 40);
    EXPECT_EQ(popup.GetDefaultColorTable()[0], Velt::Core::ShadeColor(RGB(0, 0, 0), RGB(255, 255, 255), 40));
    CScopedPopupAnswerer answer([](CWnd& shown) { PressKey(shown, Qt::Key_Escape); });
    Click(button, CPoint(10, 10));
    const DWORD first = popup.GetButtonDataTable()[0];
    EXPECT_EQ(first, popup.GetDefaultColorTable()[0]);
    popup.UseShadedColor(RGB(255, 255, 255), 40);
    Click(button, CPoint(10, 10));
    EXPECT_EQ(popup.GetButtonDataTable()[0], first);
}

TEST_F(ColorPickerTest, OpenedOnTheDefaultColourShowsItSelected) {
    COXColorPickerButton withDefault(48, 4, RGB(0, 255, 0));
    ASSERT_TRUE(withDefault.Create("", WS_CHILD | WS_VISIBLE, CRect(100, 20, 160, 46), &dialog, kId + 1));
    withDefault.SetColor(kDefaultColour);
    EXPECT_EQ(withDefault.GetColor(), RGB(0, 255, 0));
    UINT selected = 0;
    CScopedPopupAnswerer answer([&selected](CWnd& popup) {
        selected = dynamic_cast<COXPopupBarCtrl&>(popup).GetSelectedIndex();
        PressKey(popup, Qt::Key_Escape);
    });
    withDefault.Click();
    EXPECT_EQ(selected, 28u); // the green swatch
}

TEST_F(ColorPickerTest, DataExchangeOfTheColour) {
    COLORREF colour = RGB(10, 20, 30);
    CDataExchange load(&dialog, false);
    DDX_ColorPicker(&load, kId, colour);
    EXPECT_EQ(button.GetColor(), RGB(10, 20, 30));
    button.SetColor(RGB(40, 50, 60));
    CDataExchange save(&dialog, true);
    DDX_ColorPicker(&save, kId, colour);
    EXPECT_EQ(colour, RGB(40, 50, 60));
}

} // namespace

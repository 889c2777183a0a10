#include "graphics/controls/BitmapButton.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

constexpr UINT kId = 1201;

// A button that remembers what its hooks saw.
class CHookedButton : public COXBitmapButton {
public:
    int dropDowns = 0, toggles = 0;
    bool checkedDuringDropDown = false;
    void OnDropDown() override {
        ++dropDowns;
        checkedDuringDropDown = IsChecked() != 0;
    }
    void OnToggle() override { ++toggles; }
};

QRgb Sys(int index) {
    return ToQColor(GetSysColor(index)).rgb();
}

class BitmapButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(100, 100, 500, 400), nullptr));
        ASSERT_TRUE(folder.isValid());
    }
    void Make(DWORD style = 0, const CRect& rc = CRect(10, 10, 110, 40), const std::string& text = "Caption") {
        ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | style, rc, &parent, kId));
        Settle();
    }
    // A 16x16 image of 16 colours: red square on white, one blue pixel row.
    std::string IndexedImage() {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorTable({qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0)});
        image.fill(0);
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                image.setPixel(x, y, 1);
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, 0, 2);
        const QString path = folder.filePath("indexed.bmp");
        image.save(path, "BMP");
        return path.toStdString();
    }
    std::string TrueColourImage() {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                image.setPixel(x, y, qRgb(200, 10, 10));
        const QString path = folder.filePath("true.png");
        image.save(path, "PNG");
        return path.toStdString();
    }
    QImage Render(UINT state) {
        CImageDC dc(button.GetClientRect().Width(), button.GetClientRect().Height(), RGB(1, 2, 3));
        DRAWITEMSTRUCT item;
        item.pDC = &dc;
        item.itemState = state;
        item.rcItem = button.GetClientRect();
        button.DrawItem(&item);
        return dc.Picture().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir folder;
    CRecordingParent parent;
    CHookedButton button;
};

TEST_F(BitmapButtonTest, FitsItsContentWithTheDefaultMargins) {
    Make(0, CRect(10, 10, 200, 60), "");
    EXPECT_EQ(button.GetFitButtonSize(), CSize(14, 12)); // neither image nor caption: the frame alone
    button.SetStyleEx(BBSX_DROPDOWN);
    EXPECT_EQ(button.GetFitButtonSize(), CSize(14 + button.GetDropDownArrowWidth() + 2, 12));
    button.SetStyleEx(BBSX_DROPDOWN | BBSX_NO_ARROW);
    EXPECT_EQ(button.GetFitButtonSize(), CSize(14, 12));
    button.SetStyleEx(0);
    button.SetText("Caption");
    const CSize text = button.GetTextSize(TRUE);
    EXPECT_EQ(button.GetFitButtonSize(), CSize(text.cx + 14, text.cy + 12));
    button.SetText("");
    ASSERT_TRUE(button.LoadBitmap(TrueColourImage(), TRUE));
    EXPECT_EQ(button.GetFitButtonSize(), CSize(26, 26));
    EXPECT_EQ(button.GetClientRect().Size(), CSize(26, 26)); // loaded with resize
}

TEST_F(BitmapButtonTest, WindowTextHoldsCaptionAndToolTip) {
    Make();
    button.SetWindowText("Colour\nPick a colour\nignored");
    EXPECT_EQ(button.GetText(), "Colour");
    EXPECT_EQ(button.GetToolTipText(), "Pick a colour");
    button.SetText("Hue");
    EXPECT_EQ(button.GetWindowText(), "Hue\nPick a colour");
    button.SetToolTipText("");
    EXPECT_EQ(button.GetWindowText(), "Hue");
    EXPECT_EQ(COXBitmapButton::RemoveAmpersand("&Save && close"), "Save & close");
}

TEST_F(BitmapButtonTest, ThreeStateToggleCyclesAndTellsTheParentBeforeTheClick) {
    Make();
    button.SetStyleEx(BBSX_TOGGLE | BBSX_THREE_STATE);
    const DWORD expected[] = {BBST_CHECKED, BBST_CHECKED | BBST_INDETERMINATE, 0, BBST_CHECKED};
    for (const DWORD state : expected) {
        Click(button, CPoint(20, 10));
        EXPECT_EQ(button.GetStateEx(), state);
    }
    EXPECT_EQ(button.toggles, 4);
    ASSERT_EQ(parent.notifications.size(), 8u);
    EXPECT_EQ(parent.notifications[0], std::make_pair(kId, BBN_TOGGLE));
    EXPECT_EQ(parent.notifications[1], std::make_pair(kId, BN_CLICKED));
    // A parent that handles the toggle keeps the button's own hook from running.
    parent.handled.insert(BBN_TOGGLE);
    Click(button, CPoint(20, 10));
    EXPECT_EQ(button.toggles, 4);
}

TEST_F(BitmapButtonTest, DropDownRunsWhileCheckedAndUnchecksAfter) {
    Make();
    button.SetStyleEx(BBSX_DROPDOWN);
    Click(button, CPoint(20, 10));
    EXPECT_EQ(button.dropDowns, 1);
    EXPECT_TRUE(button.checkedDuringDropDown);
    EXPECT_FALSE(button.IsChecked());
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{BBN_DROPDOWN, BN_CLICKED}));
    parent.handled.insert(BBN_DROPDOWN);
    Click(button, CPoint(20, 10));
    EXPECT_EQ(button.dropDowns, 1);
    // A press released outside the button is no click.
    SendMouse(button, QEvent::MouseButtonPress, CPoint(20, 10));
    SendMouse(button, QEvent::MouseButtonRelease, CPoint(300, 10));
    EXPECT_EQ(parent.notifications.size(), 4u);
}

TEST_F(BitmapButtonTest, EnterTogglesOnKeyDownAndSpaceOnKeyUp) {
    Make();
    button.SetStyleEx(BBSX_TOGGLE);
    SendKey(button.Widget(), QEvent::KeyPress, Qt::Key_Return);
    EXPECT_TRUE(button.IsChecked());
    EXPECT_TRUE(parent.notifications.empty()); // Enter is no click
    SendKey(button.Widget(), QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(button.GetState(), BST_PUSHED);
    SendKey(button.Widget(), QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(button.IsChecked());
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{BBN_TOGGLE, BN_CLICKED}));
}

TEST_F(BitmapButtonTest, DataExchangeOfAToggleState) {
    Make();
    int value = 7;
    CDataExchange save(&parent, true);
    DDX_Toggle(&save, kId, value);
    EXPECT_EQ(value, -1); // not a toggle button
    button.SetStyleEx(BBSX_TOGGLE | BBSX_THREE_STATE);
    CDataExchange load(&parent, false);
    value = 2;
    DDX_Toggle(&load, kId, value);
    EXPECT_TRUE(button.IsIndeterminate());
    DDX_Toggle(&save, kId, value);
    EXPECT_EQ(value, 2);
    value = 5;
    DDX_Toggle(&load, kId, value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(button.GetStateEx(), 0u);
}

// The looks of the button's states, as drawn into an image: the frame's top-left edge (raised: the light edge,
// pushed: shadow) and the face.
struct SLookCase {
    const char* name;
    DWORD styleEx;
    DWORD stateEx;
    UINT itemState;
    bool trackLook;
    bool mouseOver;
    QRgb topLeft;
    QRgb face;
};

class BitmapButtonLooks : public BitmapButtonTest, public ::testing::WithParamInterface<SLookCase> {};

TEST_P(BitmapButtonLooks, DrawsTheStateItIsIn) {
    const SLookCase& c = GetParam();
    Make(0, CRect(10, 10, 110, 40), "");
    button.SetStyleEx(c.styleEx);
    button.SetStateEx(c.stateEx);
    button.SetTrackLook(c.trackLook);
    if (c.mouseOver)
        MouseMove(button, CPoint(5, 5));
    const QImage image = Render(c.itemState);
    SaveSnapshot(image, std::string("bitmapbutton-") + c.name);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.topLeft & 0xFFFFFF) << c.name;
    // Two neighbours of the face: a latched face alternates its colours.
    const bool faceSeen = (image.pixel(40, 15) & 0xFFFFFF) == (c.face & 0xFFFFFF) ||
                          (image.pixel(41, 15) & 0xFFFFFF) == (c.face & 0xFFFFFF);
    EXPECT_TRUE(faceSeen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    States, BitmapButtonLooks,
    ::testing::Values(SLookCase{"normal", 0, 0, 0, false, false, Sys(COLOR_3DLIGHT), Sys(COLOR_BTNFACE)},
                      SLookCase{"pressed", 0, 0, ODS_SELECTED, false, false, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE)},
                      SLookCase{"disabled", 0, 0, ODS_DISABLED, false, false, Sys(COLOR_3DLIGHT), Sys(COLOR_BTNFACE)},
                      // A checked toggle button is latched: sunken, its face a checker of face and highlight.
                      SLookCase{"checked", BBSX_TOGGLE, BBST_CHECKED, 0, false, false, Sys(COLOR_BTNSHADOW),
                                Sys(COLOR_BTNHIGHLIGHT)},
                      SLookCase{"indeterminate", BBSX_TOGGLE | BBSX_THREE_STATE, BBST_CHECKED | BBST_INDETERMINATE, 0,
                                false, false, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE)},
                      SLookCase{"dropdown-checked", BBSX_DROPDOWN, BBST_CHECKED, 0, false, false, Sys(COLOR_BTNSHADOW),
                                Sys(COLOR_BTNFACE)},
                      SLookCase{"track-away", 0, 0, 0, true, false, Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE)},
                      SLookCase{"track-hover", 0, 0, 0, true, true, Sys(COLOR_3DLIGHT), Sys(COLOR_BTNFACE)}),
    [](const auto& p) {
        std::string name = p.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(BitmapButtonTest, DropDownArrowSitsInItsReservedStrip) {
    Make(0, CRect(10, 10, 110, 40), "");
    button.SetStyleEx(BBSX_DROPDOWN);
    const CRect item = button.GetClientRect();
    const CSize reserved = button.GetReservedSpace();
    EXPECT_EQ(reserved, CSize(button.GetDropDownArrowWidth() + 2, 0));
    const CRect layout(0, 0, item.right - reserved.cx, item.bottom);
    const CRect arrow = button.ArrowRect(item, layout);
    // 5 pixels from top and bottom, 2 from the right edge.
    EXPECT_EQ(arrow, CRect(layout.right, 5, layout.right + button.GetDropDownArrowWidth(), item.bottom - 5));
    EXPECT_EQ(item.right - arrow.right, 2);
    const QImage image = Render(0);
    SaveSnapshot(image, "bitmapbutton-dropdown");
    EXPECT_GT(CountColour(image, ToQRect(arrow), qRgb(0, 0, 0)), 4); // the arrow glyph
    // The etched separator left of it.
    EXPECT_EQ(image.pixel(arrow.left - 3, 15) & 0xFFFFFF, Sys(COLOR_BTNSHADOW) & 0xFFFFFF);
}

TEST_F(BitmapButtonTest, TrackLookCaptionIsBlackUntilTheMouseComes) {
    Make(0, CRect(10, 10, 110, 40), "WWWW");
    button.SetTrackLook(TRUE);
    button.SetTextColor(RGB(255, 0, 0));
    const QRect all(0, 0, 100, 30);
    EXPECT_EQ(CountNear(Render(0), all, qRgb(255, 0, 0)), 0);
    EXPECT_GT(CountNear(Render(0), all, qRgb(0, 0, 0)), 10);
    MouseMove(button, CPoint(5, 5));
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_GT(CountNear(Render(0), all, qRgb(255, 0, 0)), 10);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.Widget(), &leave);
    EXPECT_FALSE(button.IsMouseOver());
}

TEST_F(BitmapButtonTest, DisabledCaptionIsEmbossed) {
    Make(0, CRect(10, 10, 110, 40), "WWWW");
    button.EnableWindow(FALSE);
    const QImage image = Render(0);
    SaveSnapshot(image, "bitmapbutton-disabled-caption");
    const QRect inside(4, 4, 92, 22);
    EXPECT_EQ(CountColour(image, inside, qRgb(0, 0, 0)), 0);
    EXPECT_GT(CountColour(image, inside, Sys(COLOR_BTNSHADOW)), 10);
}

TEST_F(BitmapButtonTest, SideBySideImageStaysAtTheLeftEdgeWhenCentred) {
    Make(0, CRect(10, 10, 210, 50), "Text");
    ASSERT_TRUE(button.LoadBitmap(TrueColourImage()));
    button.SetHorizontalAlignment(BS_CENTER);
    CRect btn, image, text;
    button.DistributeSpace(0, button.GetClientRect(), btn, image, text);
    EXPECT_EQ(image.left, 5);
    EXPECT_EQ(image.Size(), CSize(16, 16));
    EXPECT_EQ(image.top, (40 - 26) / 2 + 5);
    EXPECT_EQ(text.left, 26); // right of the image with its margins
    button.SetVerticalAlignment(BS_TOP);
    button.DistributeSpace(0, button.GetClientRect(), btn, image, text);
    EXPECT_EQ(image.top, 5);
    EXPECT_EQ(image.left, (200 - 26) / 2 + 5);
    EXPECT_EQ(text.top, 26); // below the image
    // Pressed, image and text move by (2, 2).
    CRect pressedImage, pressedText;
    button.DistributeSpace(ODS_SELECTED, button.GetClientRect(), btn, pressedImage, pressedText);
    EXPECT_EQ(pressedImage.TopLeft(), image.TopLeft() + CPoint(2, 2));
    // Too small for the image and its margins: the image keeps what the margins leave of the room.
    button.SetText("");
    button.SetVerticalAlignment(BS_VCENTER);
    button.DistributeSpace(0, CRect(0, 0, 20, 20), btn, image, text);
    EXPECT_EQ(image, CRect(5, 5, 15, 15));
    EXPECT_TRUE(text.IsRectEmpty());
}

TEST_F(BitmapButtonTest, ImagesOfFewColoursGetAGrayCopyOthersStandForThemselves) {
    Make(0, CRect(10, 10, 60, 60), "");
    ASSERT_TRUE(button.LoadBitmap(IndexedImage(), FALSE, RGB(255, 255, 255)));
    ASSERT_EQ(button.GetImageList().GetImageCount(), 3);
    EXPECT_EQ(button.GetPalette().size(), 4u);
    const QImage gray = button.GetImageList().GetImage(COXBitmapButton::m_nInactiveImageIndex);
    EXPECT_EQ(qAlpha(gray.pixel(1, 5)), 0);  // the mask colour stays transparent
    EXPECT_EQ(qGray(gray.pixel(6, 6)), 128); // red: 77 of 255, a middle gray
    EXPECT_EQ(qGray(gray.pixel(3, 0)), 0);   // blue: 25 -> 0
    ASSERT_TRUE(button.LoadBitmap(TrueColourImage()));
    ASSERT_EQ(button.GetImageList().GetImageCount(), 3);
    EXPECT_TRUE(button.GetPalette().empty());
    EXPECT_EQ(button.GetImageList().GetImage(1), button.GetImageList().GetImage(0));
    const QImage disabled = button.GetImageList().GetImage(COXBitmapButton::m_nDisabledImageIndex);
    EXPECT_EQ(disabled.pixel(6, 6) & 0xFFFFFF, Sys(COLOR_BTNSHADOW) & 0xFFFFFF);
    EXPECT_FALSE(button.LoadInactiveBitmap(folder.filePath("missing.bmp").toStdString()));
    EXPECT_FALSE(button.LoadBitmap(folder.filePath("missing.bmp").toStdString()));
    EXPECT_EQ(button.GetImageList().GetImageCount(), 0); // a failed load leaves no image
    EXPECT_FALSE(button.LoadInactiveBitmap(TrueColourImage()));
}

TEST_F(BitmapButtonTest, PseudoDisabledButtonLooksDisabledButKeepsItsWindowEnabled) {
    Make();
    button.SetPseudoDisableMode(TRUE);
    button.EnableWindow(FALSE);
    EXPECT_FALSE(button.IsWindowEnabled());
    EXPECT_TRUE(button.Widget()->isEnabled());
    Click(button, CPoint(20, 10));
    EXPECT_TRUE(parent.notifications.empty());
    button.SetPseudoDisableMode(FALSE);
    EXPECT_FALSE(button.Widget()->isEnabled());
}

TEST_F(BitmapButtonTest, ToolTipShowsTheTextAfterTheText) {
    Make(0, CRect(10, 10, 110, 40), "Go\nStarts the run");
    ASSERT_TRUE(button.SetToolTip(TRUE));
    MouseMove(button, CPoint(20, 10));
    EXPECT_FALSE(button.ToolTip().IsVisible());
    button.ToolTip().SendMessage(WM_TIMER, 1);
    EXPECT_TRUE(button.ToolTip().IsVisible());
    EXPECT_EQ(button.ToolTip().ShownText(), "Starts the run");
    SendKey(button.Widget(), QEvent::KeyPress, Qt::Key_A);
    EXPECT_FALSE(button.ToolTip().IsVisible());
}

TEST_F(BitmapButtonTest, HyperLookShowsTheParentThroughAndStaysEnabledForTheMouse) {
    parent.SetBackgroundColour(RGB(0, 128, 255));
    parent.Invalidate();
    Make(0, CRect(10, 10, 110, 40), "Link");
    Settle();
    ASSERT_TRUE(button.SetHyperLook(TRUE));
    EXPECT_TRUE(button.GetPseudoDisableMode());
    EXPECT_EQ(button.GetDefaultCursor(), 28020u);
    ASSERT_TRUE(button.AdjustBackground());
    const QImage image = Render(0);
    SaveSnapshot(image, "bitmapbutton-hyper");
    // No frame: the parent's colour reaches the corners.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(0, 128, 255) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(99, 29) & 0xFFFFFF, qRgb(0, 128, 255) & 0xFFFFFF);
    button.EnableWindow(FALSE);
    EXPECT_TRUE(button.Widget()->isEnabled());
    EXPECT_EQ(button.Widget()->cursor().shape(), Qt::ForbiddenCursor);
}

TEST_F(BitmapButtonTest, IconOfSizeZeroTakesTheSystemIconSize) {
    Make(0, CRect(10, 10, 60, 60), "");
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(qRgba(0, 0, 200, 255));
    const QString path = folder.filePath("icon.png");
    icon.save(path, "PNG");
    ASSERT_TRUE(button.LoadIcon(path.toStdString(), TRUE));
    EXPECT_EQ(button.GetImageSize(), CSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    EXPECT_EQ(button.GetClientRect().Size(), CSize(42, 42));
    ASSERT_TRUE(button.LoadDisabledIcon(path.toStdString(), 16, 16));
    EXPECT_EQ(button.GetImageList().GetImage(2).size(), QSize(32, 32)); // the list keeps its image size
}

TEST_F(BitmapButtonTest, AnimationTakesThePlaceOfTheImagesAndPlaysUnderTheMouse) {
    Make(0, CRect(10, 10, 60, 60), "");
    // Two frames of one pixel, looping.
    const unsigned char gif[] = {'G', 'I',  'F',  '8',  '9',  'a',  1,    0,   1,    0,    0x80, 0,   0,   0,    0,
                                 0,   0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C', 'A', 'P',  'E',
                                 '2', '.',  '0',  3,    1,    0,    0,    0,   0x21, 0xF9, 4,    0,   10,  0,    0,
                                 0,   0x2C, 0,    0,    0,    0,    1,    0,   1,    0,    0,    2,   2,   0x44, 1,
                                 0,   0x21, 0xF9, 4,    0,    10,   0,    0,   0,    0x2C, 0,    0,   0,   0,    1,
                                 0,   1,    0,    0,    2,    2,    0x44, 1,   0,    0x3B};
    const QString clip = folder.filePath("clip.gif");
    {
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    ASSERT_TRUE(button.LoadBitmap(TrueColourImage()));
    button.SetTrackLook(TRUE);
    ASSERT_TRUE(button.LoadAvi(clip.toStdString()));
    EXPECT_EQ(button.GetImageList().GetImageCount(), 0);
    EXPECT_EQ(button.GetImageSize(), CSize(3, 3));
    MouseMove(button, CPoint(5, 5));
    EXPECT_TRUE(button.IsMouseOver());
    EXPECT_TRUE(button.IsClipPlaying());
    // An image loaded after the clip puts the animation away.
    ASSERT_TRUE(button.LoadBitmap(TrueColourImage()));
    EXPECT_EQ(button.GetImageSize(), CSize(16, 16));
    EXPECT_FALSE(button.IsClipPlaying());
    EXPECT_FALSE(button.LoadAvi(folder.filePath("missing.gif").toStdString()));
}

} // namespace

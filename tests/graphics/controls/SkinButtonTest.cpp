/*
 * Drives skinned push buttons, check boxes and radio buttons as real windows and checks their
 * state, the notifications they send and the pixels they draw. Skins are handed over as file
 * paths, so the fixture first writes the pictures as PNG files into a temporary folder. Drawing is
 * checked by rendering into an off-screen picture with chosen state flags, and behaviour by
 * sending mouse and key events. The fixture's parent window has to exist before a button is
 * created on it, and it records what the buttons report.
 */
#include "graphics/controls/SkinButton.h"
#include "graphics/controls/BitmapButton.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(100, 100, 500, 400), nullptr));
    }
    // The name doubles as the file name, so a second call with the same name writes over the first
    // picture.
    std::string Image(const char* name, const QImage& image) {
        const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
        image.save(path, "PNG");
        return path.toStdString();
    }
    std::string Solid(const char* name, QRgb colour, int w = 40, int h = 20) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return Image(name, image);
    }
    // Calls DrawItem directly with the wanted state flags, so a disabled or pressed look can be
    // drawn without putting the button itself into that state.
    QImage Render(CxSkinButton& button, UINT state) {
        const CRect rc = button.GetClientRect();
        CImageDC dc(rc.Width(), rc.Height(), RGB(9, 9, 9));
        button.DrawItem(&dc, state, rc);
        return dc.Picture().convertToFormat(QImage::Format_RGB32);
    }
    // Deletes its files when the fixture is destroyed, so the pictures last for one test.
    QTemporaryDir folder;
    CRecordingParent parent;
};

TEST_F(SkinButtonTest, OptionsAreKeptInRangeAndPushButtonsStayUnchecked) {
    CxSkinButton button;
    ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, 1));
    // Mode 5 is cut down to 2 and, in the second call, -1 is raised to 0, so the draw mode stays
    // within 0 to 2. The negative last argument leaves the focus inset at 0.
    button.SetSkin({Solid("n", qRgb(0, 0, 200))}, 5, 0, -3);
    EXPECT_EQ(button.GetDrawMode(), 2);
    EXPECT_EQ(button.GetFocusInset(), 0);
    button.SetSkin({Solid("n", qRgb(0, 0, 200))}, -1, 0, 2);
    EXPECT_EQ(button.GetDrawMode(), 0);
    // A push button has no check state to keep, so the call must leave it unchecked.
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
    button.SetToolTipColor(RGB(255, 0, 0), RGB(0, 0, 0)); // nothing before the tooltip exists
    EXPECT_TRUE(button.Widget()->styleSheet().isEmpty());
    button.SetToolTipText("Starts");
    EXPECT_EQ(button.GetToolTipText(), "Starts");
    // The same call as before now takes effect, because SetToolTipText has come first.
    button.SetToolTipColor(RGB(255, 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(button.Widget()->styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_EQ(button.GetKind(), CxSkinButton::kPushButton);
}

TEST_F(SkinButtonTest, KindFollowsTheButtonType) {
    // The plain and the automatic variant of a style must give the same kind. The kinds are
    // written as numbers, so renumbering the constants makes this test fail too.
    const struct {
        DWORD type;
        int kind;
    } table[] = {{BS_PUSHBUTTON, 0},  {BS_CHECKBOX, 2},        {BS_AUTOCHECKBOX, 2},
                 {BS_RADIOBUTTON, 4}, {BS_AUTORADIOBUTTON, 4}, {BS_OWNERDRAW, 0}};
    for (const auto& row : table) {
        CxSkinButton button;
        ASSERT_TRUE(button.Create("", WS_CHILD | row.type, CRect(0, 0, 10, 10), &parent, 2));
        EXPECT_EQ(button.GetKind(), row.kind) << row.type;
    }
}

TEST_F(SkinButtonTest, CheckingOneRadioButtonUnchecksTheRestOfItsGroup) {
    CxSkinButton radios[3];
    CxSkinButton other;
    // WS_GROUP on the first button opens a group and the two created after it without the flag
    // join it. The button created next carries WS_GROUP again and so opens a group of its own.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(radios[i].Create("r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                                     CRect(10, 10 + 25 * i, 60, 30 + 25 * i), &parent, 10 + i));
    ASSERT_TRUE(
        other.Create("o", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, CRect(100, 10, 150, 30), &parent, 20));
    other.SetCheck(BST_CHECKED);
    // Two buttons of the group are checked from code in turn; after the click on the third, both
    // have to be off.
    radios[0].SetCheck(BST_CHECKED);
    radios[1].SetCheck(BST_CHECKED);
    Settle();
    Click(radios[2], CPoint(5, 5));
    Settle();
    EXPECT_EQ(radios[0].GetCheck(), 0);
    EXPECT_EQ(radios[1].GetCheck(), 0);
    EXPECT_EQ(radios[2].GetCheck(), 1);
    EXPECT_EQ(other.GetCheck(), 1); // another group
    // The third button was created with id 10 + 2 = 12, and the notification carries that id.
    EXPECT_EQ(parent.notifications.back(), std::make_pair(12u, BN_CLICKED));
}

TEST_F(SkinButtonTest, MaskRowsBecomeRunsOfTheRegion) {
    // White is passed as the transparent colour, so the region consists of the black pixels. The
    // rows test the ends of a run: one that starts in the last column, one that stops at x = 4
    // just before it, and a single pixel in the first column.
    QImage mask(6, 3, QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    mask.setPixel(5, 0, qRgb(0, 0, 0)); // a single pixel at the right end
    for (int x = 0; x < 5; ++x)
        mask.setPixel(x, 1, qRgb(0, 0, 0)); // black up to the last but one
    mask.setPixel(0, 2, qRgb(0, 0, 0));
    const QRegion region = CxSkinButton::CreateRgnFromBitmap(mask, RGB(255, 255, 255));
    EXPECT_TRUE(region.contains(QPoint(5, 0)));
    EXPECT_FALSE(region.contains(QPoint(4, 0)));
    EXPECT_TRUE(region.contains(QPoint(4, 1)));
    EXPECT_FALSE(region.contains(QPoint(5, 1)));
    EXPECT_TRUE(region.contains(QPoint(0, 2)));
    EXPECT_FALSE(region.contains(QPoint(1, 2)));
}

TEST_F(SkinButtonTest, StretchLimitKeepsTheRightPartUnstretched) {
    CxSkinButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 20), &parent, 3));
    // The picture is blue for its first 80 columns and red for the last 20. On a button 150 wide
    // the red part keeps its 20 columns, x = 130 to 149, and the blue part is stretched from 80 to
    // 150 - 20 = 130 columns.
    QImage image(100, 20, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, x < 80 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    button.SetSkin({Image("stretch", image)}, 1, 0, 0);
    button.SetStretchLimit(CSize(80, 0));
    const QImage shown = Render(button, 0);
    SaveSnapshot(shown, "skinbutton-stretch");
    // The mask drops the top byte, which is not part of the colour in an RGB32 pixel. Columns 129
    // and 130 below lie on either side of the seam.
    EXPECT_EQ(shown.pixel(125, 10) & 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(shown.pixel(129, 10) & 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(shown.pixel(130, 10) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(shown.pixel(149, 10) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(CountColour(shown, QRect(0, 10, 150, 1), qRgb(255, 0, 0)), 20);
}

TEST_F(SkinButtonTest, DisabledWithoutItsOwnImageDrawsTheNormalOneAndAnEmbossedCaption) {
    CxSkinButton button;
    ASSERT_TRUE(button.Create("WWW", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 24), &parent, 4));
    // Only a normal and a pressed picture are given, so drawing with ODS_DISABLED has to fall back
    // to the green one.
    button.SetSkin({Solid("normal", qRgb(0, 160, 0), 80, 24), Solid("down", qRgb(160, 0, 0), 80, 24)}, 1, 0, 3);
    const QImage disabled = Render(button, ODS_DISABLED);
    SaveSnapshot(disabled, "skinbutton-disabled");
    // A pixel near the corner shows the picture and not the caption.
    EXPECT_EQ(disabled.pixel(2, 2) & 0xFFFFFF, 0x00A000);
    // Neither the grey nor the white occurs in the plain green picture, so pixels near these
    // colours come from the two tones of the embossed caption.
    EXPECT_GT(CountNear(disabled, disabled.rect(), ToQColor(GetSysColor(COLOR_GRAYTEXT)).rgb(), 20), 5);
    EXPECT_GT(CountNear(disabled, disabled.rect(), qRgb(255, 255, 255), 20), 5);
    const QImage pressed = Render(button, ODS_SELECTED);
    EXPECT_EQ(pressed.pixel(2, 2) & 0xFFFFFF, 0xA00000);
}

TEST_F(SkinButtonTest, DraggingOutAndBackSwitchesThePressedLookReleasingOutsideDoesNotToggle) {
    CxSkinButton box;
    ASSERT_TRUE(box.Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 60, 30), &parent, 5));
    // The box is 50 by 20, so x = 5 and 6 are inside it and x = 100 is outside to the right.
    SendMouse(box, QEvent::MouseButtonPress, CPoint(5, 5));
    EXPECT_TRUE(box.IsPressed());
    MouseMove(box, CPoint(100, 5));
    EXPECT_FALSE(box.IsPressed());
    MouseMove(box, CPoint(6, 5));
    EXPECT_TRUE(box.IsPressed());
    MouseMove(box, CPoint(100, 5));
    // The button comes up outside the box, so the check state stays and the parent hears nothing.
    SendMouse(box, QEvent::MouseButtonRelease, CPoint(100, 5));
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_TRUE(parent.notifications.empty());
    Click(box, CPoint(5, 5));
    EXPECT_EQ(box.GetCheck(), 1);
    // Space toggles as a click does, here from 1 back to 0.
    PressKey(box, Qt::Key_Space);
    EXPECT_EQ(box.GetCheck(), 0);
}

} // namespace

// The range slider's values and geometry: limits, the thumbs' places, dragging and the keyboard steps.

#include "modules/scanengine/RangeSliderModel.h"

#include <gtest/gtest.h>

using Velt::Sordel::CRangeSliderModel;
using EDrag = CRangeSliderModel::EDrag;
using Notifications = CRangeSliderModel::Notifications;

namespace {

// A horizontal slider 220 x 20 pixels: arrows of 15, a track of 190 pixels over the values 0 to 19.
constexpr int kWidth = 220;
constexpr int kHeight = 20;
constexpr int kArrow = 15;

CRangeSliderModel MakeSlider(double left, double right) {
    CRangeSliderModel slider;
    slider.SetArrowWidth(kArrow);
    slider.SetRange(0, 19);
    slider.SetPosition(left, right);
    return slider;
}

} // namespace

TEST(RangeSliderModelTest, StartsOverZeroToOneAndOrdersItsRange) {
    CRangeSliderModel slider;
    EXPECT_EQ(slider.GetMin(), 0);
    EXPECT_EQ(slider.GetMax(), 1);
    EXPECT_EQ(slider.GetLeft(), 0);
    EXPECT_EQ(slider.GetRight(), 1);
    EXPECT_TRUE(slider.IsHorizontal());
    EXPECT_EQ(slider.ArrowWidth(), 5);
    slider.SetRange(10, -4);
    EXPECT_EQ(slider.GetMin(), -4);
    EXPECT_EQ(slider.GetMax(), 10);
}

TEST(RangeSliderModelTest, NormalisingPutsEndsBackAndNotifiesWhatMoved) {
    struct Case {
        double left, right;
        double wantLeft, wantRight;
        Notifications sent;
    };
    const Case cases[] = {
        {2, 5, 2, 5, {}},    {-3, 5, 0, 5, {0}},       {-3, -1, 0, 0, {0, 1}},
        {4, 30, 4, 19, {1}}, {25, 30, 19, 19, {1, 0}}, {-3, 30, 0, 19, {0, 1}},
    };
    for (const Case& c : cases) {
        CRangeSliderModel slider;
        slider.SetRange(0, 19);
        EXPECT_EQ(slider.SetPosition(c.left, c.right), c.sent) << c.left << ".." << c.right;
        EXPECT_EQ(slider.GetLeft(), c.wantLeft);
        EXPECT_EQ(slider.GetRight(), c.wantRight);
    }
    // A range that shrinks under the ends pulls them in.
    CRangeSliderModel slider = MakeSlider(5, 15);
    EXPECT_EQ(slider.SetRange(0, 10), Notifications({1}));
    EXPECT_EQ(slider.GetRight(), 10);
}

TEST(RangeSliderModelTest, InvertedSliderStoresNegatedValuesAndGivesThemBack) {
    CRangeSliderModel slider;
    slider.SetInverted(true);
    slider.SetRange(0, 10);
    slider.SetPosition(2, 7);
    EXPECT_EQ(slider.StoredMin(), -10);
    EXPECT_EQ(slider.StoredMax(), 0);
    EXPECT_EQ(slider.StoredLeft(), -7);
    EXPECT_EQ(slider.StoredRight(), -2);
    EXPECT_EQ(slider.GetLeft(), 2);
    EXPECT_EQ(slider.GetRight(), 7);
    EXPECT_EQ(slider.GetMin(), 0);
    EXPECT_EQ(slider.GetMax(), 10);
}

TEST(RangeSliderModelTest, ThumbsSitWhereTheirValuesAreAlongTheTrack) {
    const CRangeSliderModel slider = MakeSlider(5, 9.5);
    // 190 x 5 / 19 = 50; 190 x 9.5 / 19 = 95, plus one arrow for the right thumb.
    EXPECT_EQ(slider.LeftThumb(kWidth, kHeight), Velt::Platform::CRect(50, 0, 65, 20));
    EXPECT_EQ(slider.RightThumb(kWidth, kHeight), Velt::Platform::CRect(110, 0, 125, 20));
    EXPECT_EQ(slider.Selection(kWidth, kHeight), Velt::Platform::CRect(65, 0, 110, 20));

    CRangeSliderModel vertical = MakeSlider(0, 19);
    vertical.SetHorizontal(false);
    EXPECT_EQ(vertical.LeftThumb(kHeight, kWidth), Velt::Platform::CRect(0, 0, 20, 15));
    EXPECT_EQ(vertical.RightThumb(kHeight, kWidth), Velt::Platform::CRect(0, 205, 20, 220));

    // An empty range or a control narrower than its thumbs draws both thumbs at the start.
    CRangeSliderModel empty;
    empty.SetRange(3, 3);
    EXPECT_EQ(empty.ThumbOffset(3, 100), 0);
    EXPECT_EQ(slider.ThumbOffset(10, 20), 0);
}

TEST(RangeSliderModelTest, VisualRangeHighlightsOnlyItsOverlapWithTheSelection) {
    CRangeSliderModel slider = MakeSlider(5, 15);
    slider.SetVisualRange(10, 30);
    EXPECT_TRUE(slider.VisualHighlight(kWidth, kHeight).IsRectEmpty()); // off until switched on
    slider.SetVisualMode(true);
    EXPECT_EQ(slider.VisualHighlight(kWidth, kHeight), Velt::Platform::CRect(115, 0, 165, 20));
    slider.SetVisualRange(16, 18);
    EXPECT_TRUE(slider.VisualHighlight(kWidth, kHeight).IsRectEmpty());
}

TEST(RangeSliderModelTest, DraggingEachPartMovesItWithinTheLimits) {
    CRangeSliderModel slider = MakeSlider(5, 10);
    // Grab the left thumb 3 pixels right of its centre (57.5) and move by 20 pixels: two values to the right.
    ASSERT_TRUE(slider.BeginDrag(60, kWidth, kHeight));
    EXPECT_EQ(slider.Dragging(), EDrag::Left);
    EXPECT_EQ(slider.DragTo(80, kWidth, kHeight), Notifications({0}));
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 7);
    slider.DragTo(500, kWidth, kHeight); // never past the right end
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 10);
    slider.DragTo(-500, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 0);
    slider.EndDrag();
    EXPECT_EQ(slider.DragTo(90, kWidth, kHeight), Notifications());

    slider = MakeSlider(5, 10);
    const int rightCentre = slider.RightThumb(kWidth, kHeight).CenterPoint().x;
    ASSERT_TRUE(slider.BeginDrag(rightCentre, kWidth, kHeight));
    EXPECT_EQ(slider.Dragging(), EDrag::Right);
    EXPECT_EQ(slider.DragTo(rightCentre + 30, kWidth, kHeight), Notifications({1}));
    EXPECT_NEAR(slider.GetRight(), 13, 0.06);
    slider.DragTo(1000, kWidth, kHeight);
    EXPECT_EQ(slider.GetRight(), 19);
    // Pushed against the maximum again: nothing changed, so the parent hears 0.
    EXPECT_EQ(slider.DragTo(1000, kWidth, kHeight), Notifications({0}));
    slider.DragTo(-1000, kWidth, kHeight);
    EXPECT_EQ(slider.GetRight(), slider.GetLeft());

    slider = MakeSlider(5, 10);
    ASSERT_TRUE(slider.BeginDrag(90, kWidth, kHeight)); // between the thumbs
    EXPECT_EQ(slider.Dragging(), EDrag::Range);
    EXPECT_EQ(slider.DragTo(110, kWidth, kHeight), Notifications({2}));
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 7);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 12);
    slider.DragTo(1000, kWidth, kHeight); // the width is kept against a limit
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 14);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 19);
    slider.DragTo(-1000, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 0);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 5);

    // Outside the thumbs and the selection nothing is grabbed.
    slider = MakeSlider(5, 10);
    EXPECT_FALSE(slider.BeginDrag(10, kWidth, kHeight));
    EXPECT_FALSE(slider.BeginDrag(215, kWidth, kHeight));
    EXPECT_EQ(slider.Dragging(), EDrag::None);
}

TEST(RangeSliderModelTest, KeysStepWhatWasDraggedLastAndStayInOrder) {
    CRangeSliderModel slider = MakeSlider(5, 10);
    // Before any drag the left end moves.
    EXPECT_EQ(slider.Step(true, false), Notifications({2}));
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 5.1);
    slider.Step(false, true);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 0); // 5.1 - 6 is below the minimum
    slider.Step(true, true);
    slider.Step(true, true);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 10); // never past the right end

    slider = MakeSlider(5, 10);
    slider.BeginDrag(slider.RightThumb(kWidth, kHeight).CenterPoint().x, kWidth, kHeight);
    slider.EndDrag();
    slider.Step(true, false);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 10.1);
    slider.Step(true, true);
    slider.Step(true, true);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 19);

    slider = MakeSlider(5, 10);
    slider.BeginDrag(90, kWidth, kHeight);
    slider.EndDrag();
    slider.Step(true, true);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 11);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 16);
    slider.Step(true, true);
    EXPECT_DOUBLE_EQ(slider.GetLeft(), 14);
    EXPECT_DOUBLE_EQ(slider.GetRight(), 19);
}

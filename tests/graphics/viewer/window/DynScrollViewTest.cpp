#include "graphics/viewer/DynScrollView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

#include <boost/function/function_base.hpp>
#include <gtest/gtest.h>

#include <memory>

using namespace Velt::Platform;
using Velt::Graphics::CDynScrollView;

namespace {

class DynScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, 700, 500), nullptr));
        ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &parent, 1));
        view.OnInitialUpdate();
    }
    unsigned Add(unsigned column, const char* label = nullptr) {
        windows.push_back(std::make_unique<CStatic>());
        EXPECT_TRUE(windows.back()->Create("cell", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &view, 0));
        return view.Append(windows.back().get(), column, label);
    }
    // Where a window sits in the view's content (its place on screen plus the scroll position).
    CRect Placed(std::size_t index) {
        const QRect r = windows[index]->Widget()->geometry();
        const CPoint scrolled = view.GetScrollPosition();
        return {r.left() + scrolled.x, r.top() + scrolled.y, r.left() + scrolled.x + r.width(),
                r.top() + scrolled.y + r.height()};
    }

    CWnd parent;
    std::vector<std::unique_ptr<CStatic>> windows; // outlive the view, which destroys their windows
    CDynScrollView view{3, 200, 100, 5};
};

} // namespace

TEST_F(DynScrollViewTest, ElementsStackInTheirColumnsWithMargins) {
    EXPECT_EQ(Add(0), 1u);
    EXPECT_EQ(Add(0), 1u);
    EXPECT_EQ(Add(0), 1u);
    EXPECT_EQ(Placed(0), CRect(5, 5, 205, 105));
    EXPECT_EQ(Placed(1), CRect(5, 115, 205, 215));
    EXPECT_EQ(Placed(2), CRect(5, 225, 205, 325));
    EXPECT_EQ(view.GetTotalSize(), CSize(210, 330));
    EXPECT_EQ(Add(1), 2u);
    EXPECT_EQ(Placed(3), CRect(215, 5, 415, 105));
    EXPECT_EQ(view.GetTotalSize(), CSize(420, 330));
    EXPECT_EQ(view.Rows(0), 3u);
    EXPECT_EQ(view.Columns(), 3u);
}

TEST_F(DynScrollViewTest, ColumnsLeftOutKeepTheirPlaceAndEveryElementCanBeReached) {
    Add(0);
    Add(5);
    // Reached by its column number, however many column entries there are.
    ASSERT_NE(view.Element(5, 0), nullptr);
    EXPECT_EQ(view.Element(5, 0)->window, windows[1].get());
    EXPECT_EQ(view.Element(3, 0), nullptr);
    EXPECT_EQ(view.Element(0, 1), nullptr);
    EXPECT_EQ(Placed(1).left, 5 * 11 + 5 * 200);
    EXPECT_EQ(view.GetTotalSize().cx, 6 * 210);
    // Asking for an empty column makes its entry, which counts from then on and breaks nothing.
    EXPECT_EQ(view.Rows(7), 0u);
    EXPECT_EQ(Add(0), 3u);
    view.ZoomOut();
    EXPECT_EQ(view.GetTotalSize(), CSize(6 * 210, 220));
}

TEST_F(DynScrollViewTest, ZoomInFillsTheVisibleAreaAndScrollsToTheElement) {
    Add(0, "a");
    Add(0, "b");
    Add(0, "c");
    const CRect client = view.GetClientRect();
    const int w = client.Width() - GetSystemMetrics(SM_CXVSCROLL);
    const int h = client.Height() - GetSystemMetrics(SM_CYHSCROLL);
    view.ZoomIn("b");
    EXPECT_EQ(Placed(1), CRect(5, 15 + h, 5 + w, 15 + 2 * h));
    // Scrolled down to the element (sideways only as far as the content reaches past the window).
    EXPECT_EQ(view.GetScrollPosition().y, 5 + h + 10);
    EXPECT_EQ(windows[1]->Widget()->geometry().top(), 0);
    view.ZoomIn("none"); // no such label: nothing happens
    EXPECT_EQ(view.GetScrollPosition().y, 5 + h + 10);
    view.ZoomOut();
    EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(Placed(1), CRect(5, 115, 205, 215));
}

TEST_F(DynScrollViewTest, FunctionsApplyInColumnAndRowOrderAndClearDestroysTheWindows) {
    Add(1);
    Add(0);
    Add(1);
    std::vector<std::pair<unsigned, unsigned>> seen;
    view.ApplyToAll([&](CDynScrollView::ElementPtr e) { seen.emplace_back(e->column, e->row); });
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_THROW(view.ApplyTo(1, {}), boost::bad_function_call);
    EXPECT_NO_THROW(view.ApplyTo(4, {})); // nothing to apply it to
    view.Clear();
    for (const auto& window : windows)
        EXPECT_FALSE(window->IsWindow());
    EXPECT_EQ(view.Element(1, 0), nullptr);
}

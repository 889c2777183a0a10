// A scatter plot on a real X server (Xvfb, started by the test), as a trend page shows it: a window holding a plot
// of a day of dots on a time axis with its scroll bar, context view, step buttons and axis buttons, shown centred on
// the screen with everything inside it. Written as a PNG (snapshots/smoke-plots-scatter.png) for a person to look
// at. Skipped, saying why, without Xvfb.

#include "graphics/plots/ScatterPlot.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QWidget>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

class PlotsSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
    }
    static inline std::string s_Skip;
};

TEST_F(PlotsSmokeTest, TimePlotWithContextViewShowsCentredWithItsControlsInside) {
    CWnd window;
    ASSERT_TRUE(window.Create("RR trend", WS_CAPTION, CRect(0, 0, 900, 560), nullptr));
    CScatterPlot plot(GM_TIME_X, SSM_RECTANGLE);
    ASSERT_TRUE(plot.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 560), &window, 1));
    plot.OnInitialUpdate();
    plot.SetStartTime(COleDateTime(2026, 12, 17, 9, 30, 0));
    plot.SetLayout("Normal", RGB(0, 0, 120), RGB(255, 255, 255));
    plot.SetLayout("Ectopic", RGB(200, 0, 0), RGB(255, 200, 200));
    plot.SetXLabel("Time");
    plot.SetYLabel("RR (ms)");
    double t = 0;
    for (int i = 0; i < 20000; ++i) {
        const double rr = 800 + 150 * std::cos(t / 3600000.0) + 60 * std::sin(i * 0.37);
        t += rr;
        plot.XValues.push_back(t);
        plot.YValues.push_back(i % 40 == 0 ? rr * 0.6 : rr);
        plot.DotLayouts.push_back(plot.GetLayoutCodeFromName(i % 40 == 0 ? "Ectopic" : "Normal"));
    }
    plot.SetXAxisLengthInMilliseconds(static_cast<int>(t));
    plot.SetYScaleOptions(400, 1000, false); // some dots lie above: the Y axis's Expand button shows
    plot.EnableScrollingTime(true, 3600000, 0, t);
    plot.EnableContextView(true);
    window.ShowWindow(SW_SHOW);
    window.CenterWindow();
    QWidget& shown = *window.Widget();
    ASSERT_TRUE(ProcessEventsUntil(
        [&shown] { return shown.isVisible() && shown.windowHandle() && shown.windowHandle()->isExposed(); }, 5000));
    plot.Invalidate();
    ProcessEventsUntil([] { return false; }, 200);

    std::vector<std::string> problems = PlacementProblems(shown, nullptr);
    for (const std::string& p : TextsThatDoNotFit(shown))
        problems.push_back(p);
    const QRect inside = shown.rect();
    const auto within = [&](CWnd& child, const std::string& name) {
        if (!child.IsWindowVisible())
            problems.push_back(name + ": not shown");
        else if (!inside.contains(child.Widget()->geometry()))
            problems.push_back(name + ": not inside the window");
    };
    within(plot.ScrollBar(), "scroll bar");
    within(plot.StepForward(), "step forward button");
    within(plot.AxisButton(ID_SCATTER_MORE_YMAX), "Y maximum button");
    if (plot.GetContextViewRect().IsRectEmpty())
        problems.push_back("no context view");
    if (SaveSnapshot(shown.grab().toImage(), "smoke-plots-scatter").empty())
        problems.push_back("no snapshot written");
    EXPECT_EQ(JoinLines(problems), "");
}

} // namespace

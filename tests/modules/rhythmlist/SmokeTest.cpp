// The rhythms page's options dialog on a real X server (Xvfb, started by the test): shown centred on its owner with
// its texts inside their controls, and written as a PNG (snapshots/smoke-rhythmlist-options.png). Skipped, saying
// why, without Xvfb.

#include "modules/rhythmlist/RhythmList.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;

TEST(RhythmListSmokeTest, OptionsDialogShowsCentredWithItsTextsInside) {
    const std::string skip = StartQtOnXvfb();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    CWnd window;
    ASSERT_TRUE(window.Create("Owner", WS_CAPTION, CRect(0, 0, 1200, 800), nullptr));
    window.ShowWindow(SW_SHOW);
    window.CenterWindow();
    ProcessEventsUntil([&] { return window.Widget()->windowHandle()->isExposed(); }, 3000);
    std::vector<std::string> problems;
    Velt::RhythmList::CRhythmListOptions options;
    Velt::RhythmList::CRhythmListOptionsDialog dialog(&options, &window);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        QWidget& widget = *shown.Widget();
        ProcessEventsUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 3000);
        ProcessEventsUntil([] { return false; }, 100);
        problems = PlacementProblems(widget, window.Widget());
        for (const std::string& p : TextsThatDoNotFit(widget))
            problems.push_back(p);
        if (SaveSnapshot(widget.grab().toImage(), "smoke-rhythmlist-options").empty())
            problems.push_back("no snapshot written");
        shown.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(problems.empty()) << JoinLines(problems);
}

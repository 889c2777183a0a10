// The trigger-jitter options dialog on a real X server (Xvfb, started by the test): shown centred on its owner with its
// texts inside their controls, and written as a PNG (snapshots/smoke-trigger-jitter-options.png). Skipped, saying why,
// without Xvfb.

#include "modules/jittercheck/TriggerJitterOptionsDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;

TEST(TriggerJitterOptionsSmokeTest, OptionsDialogShowsCentredWithItsTextsInside) {
    const std::string skip = StartQtOnXvfb();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    CWnd window;
    ASSERT_TRUE(window.Create("Owner", WS_CAPTION, CRect(0, 0, 900, 760), nullptr));
    window.ShowWindow(SW_SHOW);
    window.CenterWindow();
    ProcessEventsUntil([&] { return window.Widget()->windowHandle()->isExposed(); }, 3000);
    Velt::Jitter::CTriggerJitterOptions options;
    Velt::JitterCheck::CTriggerJitterOptionsDialog dialog(options, nullptr, &window);
    std::vector<std::string> problems;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        QWidget& shown = *d.Widget();
        ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
        ProcessEventsUntil([] { return false; }, 100);
        problems = PlacementProblems(shown, window.Widget());
        for (const std::string& p : TextsThatDoNotFit(shown))
            problems.push_back(p);
        if (SaveSnapshot(shown.grab().toImage(), "smoke-trigger-jitter-options").empty())
            problems.push_back("no snapshot written");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(JoinLines(problems), "");
}

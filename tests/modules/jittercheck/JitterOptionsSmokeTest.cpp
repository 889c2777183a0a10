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
    CSmokeOwner owner;
    Velt::Jitter::CTriggerJitterOptions options;
    Velt::JitterCheck::CTriggerJitterOptionsDialog dialog(options, nullptr, &owner.Window());
    std::vector<std::string> problems;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        problems = ShownWindowProblems(*d.Widget(), owner.Widget(), "smoke-trigger-jitter-options");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(JoinLines(problems), "");
}

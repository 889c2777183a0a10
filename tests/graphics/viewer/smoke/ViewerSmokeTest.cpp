// The ECG viewer on a real X server (Xvfb, started by the test): a window holding an ECG container with its toolbar
// and scroll bars on a 15-lead ECG, shown centred with its texts inside their controls, and the display options
// sheet it opens, shown over it. Each is written as a PNG (snapshots/smoke-viewer-<name>.png). Skipped, saying why,
// without Xvfb.

#include "graphics/viewer/ECGContainerWnd.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/SyntheticECG.h"
#include "tests/support/WindowChecks.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

bool WaitExposed(QWidget& window) {
    return ProcessEventsUntil(
        [&window] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }, 5000);
}

class ViewerSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
    }
    void Look(QWidget& shown, const std::string& name) {
        if (SaveSnapshot(shown.grab().toImage(), "smoke-viewer-" + name).empty())
            problems.push_back(name + ": no snapshot written");
    }
    static inline std::string s_Skip;
    std::vector<std::string> problems;
};

} // namespace

TEST_F(ViewerSmokeTest, ContainerWindowAndItsOptionsSheetShowCentredWithTheirTextsInside) {
    SSyntheticECGOptions synthetic;
    synthetic.leads = 15;
    synthetic.seconds = 30;
    const auto ecg = MakeSyntheticECG(synthetic);
    CECGViewOptions options;
    options.RhythmViewOptions()->bOfferMultilines = true;
    CWnd window;
    ASSERT_TRUE(window.Create("ECG viewer", WS_CAPTION, CRect(0, 0, 1000, 700), nullptr));
    CECGContainerWnd container(options);
    ASSERT_TRUE(container.Create(&window, true, true, true, 1, {}));
    container.SetPos(window.GetClientRect());
    container.Display(ecg.get(), 0, "Synthetic ECG, 15 leads", RGB(0, 0, 128), 14, nullptr);
    window.ShowWindow(SW_SHOW);
    window.CenterWindow();
    ASSERT_TRUE(WaitExposed(*window.Widget()));
    ProcessEventsUntil([] { return false; }, 100);
    QWidget& shown = *window.Widget();
    for (const std::string& p : PlacementProblems(shown, nullptr))
        problems.push_back("window: " + p);
    for (const std::string& p : TextsThatDoNotFit(shown))
        problems.push_back("window: " + p);
    Look(shown, "container");

    CScopedDialogAnswerer answer([&](CDialog& sheet) {
        QWidget& dialog = *sheet.Widget();
        WaitExposed(dialog);
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(dialog, &shown))
            problems.push_back("options sheet: " + p);
        if (dialog.windowTitle() != "Settings Dialog")
            problems.push_back("options sheet titled " + dialog.windowTitle().toStdString());
        Look(dialog, "options-sheet");
        PressButton(IDCANCEL)(sheet);
    });
    container.ShowOptionsDialog();
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(JoinLines(problems), "");
}

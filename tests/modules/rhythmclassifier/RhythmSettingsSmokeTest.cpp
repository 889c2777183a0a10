// The rhythm analysis settings sheet on a real X server (Xvfb, started by the test), as the settings command shows it
// after an analysis: the read-only "Currently Used" page before the editable one. The sheet is centred on its owner,
// each page keeps its texts inside their controls and is written as a PNG (snapshots/smoke-rhythm-settings-N.png).
// Skipped, saying why, without Xvfb.

#include "modules/scanengine/RhythmOptionsPropertyPage.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;
using Velt::Sordel::CRhythmOptionsPropertyPage;
using Velt::Sordel::CVELTRhythmAnalysisOptions;

TEST(RhythmSettingsSmokeTest, SettingsSheetShowsEachPageCentredWithItsTextsInside) {
    const std::string skip = StartQtOnXvfb();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    CWnd window;
    ASSERT_TRUE(window.Create("Owner", WS_CAPTION, CRect(0, 0, 900, 760), nullptr));
    window.ShowWindow(SW_SHOW);
    window.CenterWindow();
    ProcessEventsUntil([&] { return window.Widget()->windowHandle()->isExposed(); }, 3000);
    CVELTRhythmAnalysisOptions usedOptions, options;
    usedOptions.SetTachyMinDurationType(1);
    CRhythmOptionsPropertyPage used(usedOptions, true, false);
    used.m_psp.pszTitle = "Rhythm Analysis Settings Currently Used";
    CRhythmOptionsPropertyPage page(options, false, false);
    CPropertySheet sheet("", &window);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&used);
    sheet.AddPage(&page);
    std::vector<std::string> problems;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        QWidget& shown = *d.Widget();
        ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
        ProcessEventsUntil([] { return false; }, 100);
        problems = PlacementProblems(shown, window.Widget());
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            ProcessEventsUntil([] { return false; }, 50);
            const std::string name = "smoke-rhythm-settings-" + std::to_string(i);
            for (const std::string& p : TextsThatDoNotFit(shown))
                problems.push_back(name + ": " + p);
            if (SaveSnapshot(shown.grab().toImage(), name).empty())
                problems.push_back(name + ": no snapshot written");
        }
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    while (sheet.GetPageCount() > 0)
        sheet.RemovePage(0);
    EXPECT_EQ(JoinLines(problems), "");
}

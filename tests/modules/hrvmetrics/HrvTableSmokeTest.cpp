// The HRV table dialog on a real X server (Xvfb, started by the test): shown centred on its owner with its texts
// inside their controls, and written as a PNG (snapshots/smoke-hrv-table.png). Skipped, saying why, without Xvfb.

#include "modules/hrvmetrics/HrvTableDlg.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QScrollBar>
#include <QTableWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;

TEST(HrvTableSmokeTest, TableDialogShowsCentredWithItsTextsInside) {
    const std::string skip = StartQtOnXvfb();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    CSmokeOwner owner;
    std::vector<std::string> lines = {"Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD"};
    for (int i = 0; i < 40; ++i)
        lines.push_back("2024/01/15 14:30:00 - 2024/01/15 14:35:00;300;812;5.33;20.10;14.20");
    lines.push_back("All Days: 08:00:00 - 20:00:00;100;800;1.00;2.00;3.00");
    lines.push_back("All Nights: 23:00:00 - 06:00:00;100;1000;1.00;2.00;3.00");
    lines.push_back("Entire Recording;200;900;1.00;2.00;3.00");
    Velt::HrvMetrics::CHRVTableDlg dialog(lines, &owner.Window());
    std::vector<std::string> problems;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        problems = ShownWindowProblems(*d.Widget(), owner.Widget(), "smoke-hrv-table");
        // Every column shows beside the other (the last one, RMSSD, not behind the vertical scroll bar).
        for (const QTableWidget* table : d.Widget()->findChildren<QTableWidget*>())
            if (table->horizontalScrollBar()->maximum() > 0)
                problems.push_back("a table scrolls sideways: " +
                                   std::to_string(table->horizontalScrollBar()->maximum()) + " px hidden");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(JoinLines(problems), "");
}

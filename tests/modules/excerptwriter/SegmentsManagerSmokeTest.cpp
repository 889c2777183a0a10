// The segments dialog of "Cut and Export Record" on a real X server (Xvfb, started by the test): shown centred on its
// owner with its texts and rows inside their controls, and written as a PNG (snapshots/smoke-segments-manager.png).
// Skipped, saying why, without Xvfb.

#include "modules/excerptwriter/DlgSegmentsManager.h"

#include "model/Holter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;

namespace {

// A recording of an hour with three windows and no signal: the dialog only lists windows.
class CWindowsOnly : public Velt::CHolter {
public:
    CWindowsOnly() : CHolter("WINDOWS", "") {
        const auto start = boost::posix_time::time_from_string("2024-03-01 10:00:00");
        SetSampleRate(200);
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::hours(1));
        const struct {
            const char* label;
            int from, to;
        } windows[] = {{"Night rest with a long label", 0, 10}, {"Walk", 20, 30}, {"Stairs", 40, 55}};
        for (const auto& w : windows)
            GetProtocolData().AddTimePointWindow(start + boost::posix_time::minutes(w.from),
                                                 start + boost::posix_time::minutes(w.to), w.label, "", this, true);
    }
    Velt::CHolterECGPtr GetChunck(unsigned start, unsigned count) override { return CreateChunk(start, count); }
};

} // namespace

TEST(SegmentsManagerSmokeTest, DialogShowsCentredWithItsTextsInside) {
    const std::string skip = StartQtOnXvfb();
    if (!skip.empty())
        GTEST_SKIP() << skip;
    CSmokeOwner owner;
    CWindowsOnly recording;
    std::string lastUsed = "/tmp", output = "rec";
    Velt::ExcerptWriter::CDlgSegmentsManager dialog(&recording, lastUsed, output, false, &owner.Window());
    std::vector<std::string> problems;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        problems = ShownWindowProblems(*d.Widget(), owner.Widget(), "smoke-segments-manager");
        if (dialog.List().GetItemCount() != 3)
            problems.push_back("the list shows " + std::to_string(dialog.List().GetItemCount()) + " rows");
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(JoinLines(problems), "");
}

// The beat-to-beat windows on a real X server (Xvfb, started by the test): the options sheet with the page of the
// options used and the page to edit, the two review dialogs and the families reviewer on measured families, each shown
// centred with its texts inside their controls and written as a PNG (snapshots/smoke-beatbybeat-<name>.png).
// Skipped, saying why, without Xvfb.

#include "modules/beatbybeat/BeatMeasures.h"
#include "modules/beatbybeat/BeatToBeatOptionsDlg.h"
#include "modules/beatbybeat/FamiliesReviewer.h"
#include "modules/beatbybeat/FamilyReview.h"
#include "modules/beatbybeat/FamilySelectionDlg.h"

#include "model/FamiliesGroup.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/modules/beatbybeat/BeatMeasuresHost.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::BeatByBeat;
using namespace Velt::TestSupport;

namespace {

class BeatByBeatSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
    }
    void TearDown() override {
        EXPECT_TRUE(problems.empty()) << [&] {
            std::string text;
            for (const std::string& p : problems)
                text += p + "\n";
            return text;
        }();
    }

    void Look(CDialog& dialog, const std::string& name) {
        for (const std::string& p : ShownWindowProblems(*dialog.Widget(), nullptr, "smoke-beatbybeat-" + name))
            problems.push_back(name + ": " + p);
    }

    static inline std::string s_Skip;
    std::vector<std::string> problems;
    CSyntheticBeatRecording recording{STShiftedBeatOptions(), 120};
};

} // namespace

TEST_F(BeatByBeatSmokeTest, OptionsSheetShowsCentredWithItsTextsInside) {
    Sordel::CQTAnalysisOptions options;
    CPropertySheet sheet("Beat Measures Options");
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CBeatToBeatOptionsDlg used(options, &recording, true, true);
    used.m_psp.pszTitle = "Beats Measure Options Currently Used";
    CBeatToBeatOptionsDlg page(options, &recording, true, false);
    sheet.AddPage(&used);
    sheet.AddPage(&page);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Look(shown, "options-used");
        sheet.SetActivePage(1);
        Look(shown, "options");
        shown.ClickButton(IDCANCEL);
    });
    sheet.DoModal();
}

TEST_F(BeatByBeatSmokeTest, ReviewDialogsAndTheReviewerShowCentredWithTheirTextsInside) {
    CFamilyReviewSelection selection;
    selection.m_SelectedMeasureTypes = UnmeasuredCriteria();
    const std::vector<CLeadID> leads = ReviewLeads(recording, 3);
    {
        CPeriodAndLeadDlg dialog({}, &selection, leads, {"Period1", "Period2"});
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "review-families");
            shown.ClickButton(IDCANCEL);
        });
        dialog.DoModal();
    }
    {
        CSelectUnmeasuredFamiliesDialog dialog({}, &selection, leads, {});
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            Look(shown, "review-unmeasured");
            shown.ClickButton(IDCANCEL);
        });
        dialog.DoModal();
    }

    Testing::CFakeBeatMeasuresHost host;
    std::vector<CFamilyMeasuresManager> stores;
    CBeatMeasures measures(host);
    CTempFolder folder("beatbybeat-smoke");
    measures.SetFamiliesMeasures(&stores);
    measures.SetOptionsFile((folder.Path() / "BeatByBeatOptions.ini").string());
    measures.OnRecordingOpened(&recording, false);
    std::ostringstream out;
    measures.RunBeatMeasures(false, out);
    ASSERT_FALSE(recording.GetFamiliesGroups().empty()) << out.str();
    std::vector<CBeatsFamily*> families = AllFamilies(*recording.GetFamiliesGroups()[0]);
    CFamiliesReviewer reviewer(nullptr, &families, measures.Options(), true, 0);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        Look(shown, "families-reviewer");
        shown.ClickButton(IDCANCEL);
    });
    reviewer.ShowReviewDialog(nullptr, leads.front(), false);
}

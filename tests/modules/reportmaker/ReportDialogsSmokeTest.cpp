// The report dialogs on a real X server (Xvfb, started by the test): the print report dialog, the review comment
// dialog, the preview and the paper choice, each shown centred with its texts inside their controls and written as a
// PNG (snapshots/smoke-report-<name>.png). Skipped, saying why, without Xvfb.

#include "modules/reportmaker/ReportDialogs.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowChecks.h"

#include <QWindow>
#include <fstream>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::ReportMaker;
using namespace Velt::TestSupport;

namespace {

// Page 2 gets a bar twice as high as page 1 (40 units against 20, each times the scale), so the
// pages differ by their height alone in a picture.
class CStripedPreview : public IReportPreview {
public:
    int GetPageCount() override { return 2; }
    void DrawPreviewPage(int page, CRect rect, CDC* dc, float s) override {
        dc->FillSolidRect(&rect, RGB(255, 255, 255));
        dc->FillSolidRect(int(10 * s), int(10 * s), rect.Width() - int(20 * s), int(20 * s * page), RGB(40, 90, 160));
    }
};

class ReportDialogsSmokeTest : public ::testing::Test {
protected:
    // An empty result means the server and Qt are up. Otherwise the text is the reason, which
    // SetUp hands to GTEST_SKIP so that the test body does not run.
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
    }

    // Gathers what is wrong with one shown dialog instead of asserting, so one bad dialog does not
    // keep the later ones from being looked at. The name goes into each problem and into the
    // snapshot's file name.
    void Look(CDialog& dialog, const std::string& name) {
        QWidget& shown = *dialog.Widget();
        // A widget has no window handle until its native window exists, and a grab before the
        // window is exposed could miss its final layout.
        ProcessEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 3000);
        // The condition is never true, so this handles events for the whole time limit and lets
        // late layout and painting settle.
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(shown, nullptr))
            problems.push_back(name + ": " + p);
        for (const std::string& p : TextsThatDoNotFit(shown))
            problems.push_back(name + ": " + p);
        if (SaveSnapshot(shown.grab().toImage(), "smoke-report-" + name).empty())
            problems.push_back(name + ": no snapshot written");
    }

    // Static because gtest calls SetUpTestSuite without a fixture object; each fixture then reads
    // the same reason.
    static inline std::string s_Skip;
    std::vector<std::string> problems;
};

} // namespace

TEST_F(ReportDialogsSmokeTest, ReportDialogsShowCentredWithTheirTextsInside) {
    CReportMakerOptions options;
    std::string path = "/data/rec01.ecg";
    // Items of two modules: the dialog grows for their groups.
    std::vector<ReportItem> items{{"Strip Editor", "Selected strip", 0, true, 0},
                                  {"Strip Editor", "Automatic strip", 1, true, 0},
                                  {"10_BeatByBeat", "ST table", 0, false, 0}};
    Velt::Aecg::CAnnotatedECG document;
    CTempFolder folder("reportmaker-smoke");
    // The temporary stream closes at the end of the statement, so both sentences are on disk
    // before the dialog is built.
    std::ofstream(folder.File("Predefined.txt")) << "Sinus rhythm throughout\nNo pauses\n";
    CStripedPreview preview;
    CPrintReportDialog dialog(options, path, items, &document, folder.File("Predefined.txt"),
                              {"Total QRS: 100000", "", "VPB"}, &preview);
    CScopedFileAnswerer files([](const CFileChooserRequest&) { return std::vector<std::string>{}; });
    // One answerer serves nested dialogs: a click in the last branch opens a child dialog, which
    // comes back into this lambda and ends there before the next click runs. The last branch is
    // the print report dialog itself.
    CScopedDialogAnswerer answer([&](CDialog& d) {
        if (dynamic_cast<CPrintPreviewDlg*>(&d)) {
            Look(d, "preview");
            d.ClickButton(IDOK);
        } else if (dynamic_cast<CReportCommentDlg*>(&d)) {
            Look(d, "review");
            d.ClickButton(IDCANCEL);
        } else if (dynamic_cast<CPaperSizeDlg*>(&d)) {
            Look(d, "paper");
            d.ClickButton(IDCANCEL);
        } else {
            Look(d, "options");
            d.ClickButton(6010); // preview
            d.ClickButton(6011); // review
            d.ClickButton(6001); // save PDF: paper, then no file
            d.ClickButton(IDCANCEL);
        }
    });
    dialog.DoModal();
    // The lambda joining the problems runs only when the expectation fails.
    EXPECT_TRUE(problems.empty()) << [&] {
        std::string text;
        for (const std::string& p : problems)
            text += p + "\n";
        return text;
    }();
}

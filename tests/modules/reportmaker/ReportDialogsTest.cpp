// The report dialogs driven offscreen: options set and applied, the RR window refused, a preview that leaves
// options and items as they were, Cancel that changes nothing, the comment dialog's predefined sentences and the
// paper choice of the PDF.

#include "modules/reportmaker/ReportDialogs.h"
#include "graphics/dialogs/InputDlg.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

using namespace Velt::Platform;
using namespace Velt::ReportMaker;

namespace {

// Records the page numbers it is asked to draw, in order, and fills the page with one colour that
// a test can read back from the preview's picture.
class CCountingPreview : public IReportPreview {
public:
    int GetPageCount() override { return 3; }
    void DrawPreviewPage(int page, CRect rect, CDC* dc, float) override {
        pages.push_back(page);
        dc->FillSolidRect(&rect, RGB(0, 0, 200));
    }
    std::vector<int> pages;
};

class ReportDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // The dialogs work on these members directly, so a test sees in them what a dialog stored.
    // gtest builds a new fixture for each test, which gives each one the default options again.
    CReportMakerOptions m_Options;
    std::string m_Path = "/data/rec01.ecg";
    std::vector<ReportItem> m_Items{{"Strip Editor", "Strips", 1, true, 0}};
    Velt::Aecg::CAnnotatedECG m_Document;
    Velt::TestSupport::CTempFolder m_Folder{"reportmaker-dialogs"};
    CCountingPreview m_Preview;

    // The returned dialog is constructed straight in the caller's variable. It stays tied to the
    // fixture's options, path and items, so it must not outlive the fixture.
    CPrintReportDialog MakeDialog() {
        return CPrintReportDialog(m_Options, m_Path, m_Items, &m_Document, m_Folder.File("Predefined.txt"),
                                  {"Total QRS: 10"}, &m_Preview);
    }
};

} // namespace

TEST_F(ReportDialogsTest, ApplyStoresTheControlsAndCancelKeepsThem) {
    m_Options.FullDisclosure = 2; // never carried over
    CPrintReportDialog dialog(m_Options, m_Path, m_Items, &m_Document, m_Folder.File("Predefined.txt"), {}, &m_Preview);
    // Checked before DoModal: it is the constructor that sets the 2 back to 0, not the opening of
    // the dialog.
    EXPECT_EQ(m_Options.FullDisclosure, 0);
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& p = dynamic_cast<CPrintReportDialog&>(d);
        EXPECT_EQ(p.m_Language.GetCurSel(), 0);
        EXPECT_TRUE(p.m_PrintFull.IsWindowEnabled());
        EXPECT_FALSE(p.m_Leads.IsWindowEnabled());
        // Entry 2 of the list is stored as 16 in the options, so the list index and the stored
        // language value are not the same thing.
        p.m_Language.SetCurSel(2);
        p.m_CenterId.SetWindowText("Ward 9");
        p.m_Window.SetWindowText("12");
        p.m_Extrema.SetCheck(0);
        p.m_Afib.SetCheck(1);
        // Click also runs the button's handler, which enables the lead list. Lead entry 1 then
        // ends up as FullDisclosure 2, while 0 stands for no full disclosure.
        p.m_PrintFull.Click();
        EXPECT_TRUE(p.m_Leads.IsWindowEnabled());
        p.m_Leads.SetCurSel(1);
        p.m_ItemBoxes.at(0)->SetCheck(0);
        // Without the rhythms plot its own choice stays as it was.
        p.m_DrawRhythms.Click();
        EXPECT_FALSE(p.m_OnlyExisting.IsWindowEnabled());
        // The box is disabled by now, so its check must not reach the options: showAllRhythms is
        // still true at the end. Had it been taken over, showAllRhythms would be false.
        p.m_OnlyExisting.SetCheck(1);
        // Button 3 applies the controls and leaves the dialog open. The Cancel after it must not
        // take back what was applied, though the result code is still 0.
        d.ClickButton(3);
        EXPECT_FALSE(d.IsEnded());
        d.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.ResultCode(), 0);
    EXPECT_EQ(m_Options.Language, 16);
    EXPECT_EQ(m_Options.CenterID, "Ward 9");
    EXPECT_EQ(m_Options.PlotOptions.RRWindow, 12);
    EXPECT_FALSE(m_Options.PlotOptions.showExtrema);
    EXPECT_TRUE(m_Options.AfibList);
    EXPECT_EQ(m_Options.FullDisclosure, 2);
    EXPECT_FALSE(m_Options.showRhythmsPlot);
    EXPECT_TRUE(m_Options.PlotOptions.showAllRhythms);
    EXPECT_FALSE(m_Items[0].Selected);
}

TEST_F(ReportDialogsTest, CancelWithoutApplyChangesNothing) {
    // A copy, since the dialog works on m_Options itself and the values from before would
    // otherwise be gone.
    const CReportMakerOptions before = m_Options;
    CPrintReportDialog dialog = MakeDialog();
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& p = dynamic_cast<CPrintReportDialog&>(d);
        p.m_CenterId.SetWindowText("changed");
        // Nothing is applied before Cancel, so a text, a clicked box and a set check must all be
        // dropped, and DataChanged stays false.
        p.m_DrawRR.Click();
        p.m_Pause.SetCheck(1);
        d.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.ResultCode(), 0);
    EXPECT_FALSE(dialog.DataChanged());
    EXPECT_EQ(m_Options.CenterID, before.CenterID);
    EXPECT_EQ(m_Options.showRRAvrPlot, before.showRRAvrPlot);
    EXPECT_EQ(m_Options.PauseList, before.PauseList);
    EXPECT_TRUE(m_Items[0].Selected);
}

TEST_F(ReportDialogsTest, WrongRRWindowIsRefusedWithItsMessage) {
    // The values 0 and 61 lie just outside the range 1 to 60 and get the range message; an empty
    // text and letters are no number and get the other one. Messages are compared whole, so the
    // wording must match the dialog's exactly.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"0", "Invalid RR WIndow!\n Please insert e value between 1 and 60"},
                 {"61", "Invalid RR WIndow!\n Please insert e value between 1 and 60"},
                 {"", "Invalid RR Window!"},
                 {"abc", "Invalid RR Window!"}};
    for (const auto& c : cases) {
        CPrintReportDialog dialog = MakeDialog();
        // Answers the message box and counts it. One call per case shows that Print complained
        // once and that the Cancel afterwards did not check the window again.
        CScopedAnswerer box([](const std::string&, const std::string&, unsigned) { return IDOK; });
        CScopedDialogAnswerer answer([&](CDialog& d) {
            auto& p = dynamic_cast<CPrintReportDialog&>(d);
            p.m_Window.SetWindowText(c.text);
            d.ClickButton(6000); // Print
            // A refused value keeps the dialog open, so the user can correct it; the test has to
            // cancel it to end DoModal.
            EXPECT_FALSE(d.IsEnded()) << c.text;
            d.ClickButton(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_EQ(box.Calls(), 1) << c.text;
        EXPECT_EQ(box.LastText(), c.message);
        EXPECT_EQ(dialog.ResultCode(), 0);
        // The default of 5 must survive each case, because the same options are used for all four
        // dialogs.
        EXPECT_EQ(m_Options.PlotOptions.RRWindow, 5);
    }
}

TEST_F(ReportDialogsTest, PreviewShowsThePagesAndLeavesOptionsAndItemsAsTheyWere) {
    CPrintReportDialog dialog = MakeDialog();
    int previews = 0;
    CScopedDialogAnswerer answer([&](CDialog& d) {
        if (auto* preview = dynamic_cast<CPrintPreviewDlg*>(&d)) {
            ++previews;
            // The preview opens on page 1, so there is no page to go back to. Two clicks on 6022
            // lead to page 3 of 3, where the next button is disabled in turn.
            EXPECT_FALSE(preview->m_Prev.IsWindowEnabled());
            preview->ClickButton(6022);
            preview->ClickButton(6022);
            EXPECT_FALSE(preview->m_Next.IsWindowEnabled());
            EXPECT_EQ(preview->m_Label.GetWindowText(), "page 3 / 3");
            // The colour comes from CCountingPreview, which proves that the page drawn by the
            // interface reached the shown picture.
            EXPECT_EQ(preview->m_Picture.Image().pixel(5, 5), qRgb(0, 0, 200));
            // The dialog fits the monitor's work area; its picture keeps the page's proportion.
            CRect picture;
            preview->m_Picture.GetWindowRect(&picture);
            const CRect work = preview->GetMonitorWorkArea();
            EXPECT_LE(preview->GetClientRect().Height(), work.Height());
            EXPECT_GT(picture.Height(), work.Height() * 3 / 4);
            // The ratio is that of an A4 page, about 0.707. The tolerance of 0.01 leaves room for
            // rounding to whole pixels.
            EXPECT_NEAR(double(picture.Width()) / picture.Height(), 210.0 / 297.0, 0.01);
            preview->ClickButton(IDOK);
            return;
        }
        auto& p = dynamic_cast<CPrintReportDialog&>(d);
        // A text, an item and a list choice are changed, so the test covers options and items
        // alike. None of them may remain after the preview and Cancel.
        p.m_CenterId.SetWindowText("only for the preview");
        p.m_ItemBoxes.at(0)->SetCheck(0);
        p.m_VT.SetCheck(1);
        d.ClickButton(6010);
        d.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(previews, 1);
    // Each page is drawn exactly once, when it is first shown; a needless redraw would add a
    // number here and fail.
    EXPECT_EQ(m_Preview.pages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_Options.CenterID, "");
    EXPECT_FALSE(m_Options.VTList);
    EXPECT_TRUE(m_Items[0].Selected);
}

TEST_F(ReportDialogsTest, SavePdfTakesThePaperAndTheChosenName) {
    m_Options.InitialDirectory = "/reports/";
    // The unconfirmed run must come first. Options and path are shared by both runs, and the
    // confirmed one leaves Letter and the new path behind, which would break the A4 check and the
    // expected name in a run after it.
    for (const bool confirm : {false, true}) {
        CPrintReportDialog dialog = MakeDialog();
        std::string proposed;
        CScopedFileAnswerer files([&](const CFileChooserRequest& request) {
            // Kept for the check after DoModal. The proposal is built from the recording's name,
            // rec01, and is made whether or not the user then picks a file.
            proposed = request.initialName;
            return confirm ? std::vector<std::string>{"/reports/night.pdf"} : std::vector<std::string>{};
        });
        CScopedDialogAnswerer answer([&](CDialog& d) {
            if (auto* paper = dynamic_cast<CPaperSizeDlg*>(&d)) {
                EXPECT_EQ(paper->m_A4.GetCheck(), 1);
                paper->m_Letter.Click();
                paper->ClickButton(IDOK);
                return;
            }
            d.ClickButton(6001);
            // With a chosen file the dialog ends by itself with result 2. Without one it stays
            // open and has to be cancelled, giving 0.
            if (!d.IsEnded())
                d.ClickButton(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_NE(proposed.find("rec01-Report"), std::string::npos) << proposed;
        EXPECT_EQ(dialog.ResultCode(), confirm ? 2 : 0);
        // The paper choice is kept only together with a chosen file: Letter was confirmed in both
        // runs, but PageSizeA4 turns false only in the second.
        EXPECT_EQ(m_Options.PageSizeA4, !confirm);
        EXPECT_EQ(m_Path, confirm ? "/reports/night.pdf" : "/data/rec01.ecg");
    }
    // A slash is added only where the folder does not end in one, and the recording's extension is
    // dropped if it has one.
    EXPECT_EQ(ProposePdfName("C:", "/any/rec01.ecg"), "C:/rec01-Report");
    EXPECT_EQ(ProposePdfName("/reports/", "/any/rec01"), "/reports/rec01-Report");
}

// The chooser starts in the options' folder only where that is a folder here; the Windows drive of the default, a
// folder gone since the last save and a relative name give the recording's own folder.
TEST_F(ReportDialogsTest, PdfFolderIsAFolderOfThisSystem) {
    const std::filesystem::path reports = m_Folder.Path() / "reports";
    const std::filesystem::path recordings = m_Folder.Path() / "recordings";
    std::filesystem::create_directories(reports);
    // The recording's folder must really exist, as it is the expected fallback for five of the six
    // cases. The recording itself is not created; its path is enough.
    std::filesystem::create_directories(recordings);
    const std::string recording = (recordings / "rec01.ecg").string();
    // The relative name "reports" equals the name of a folder that exists beside the recordings,
    // yet it must still give the recordings folder.
    const std::pair<std::string, std::filesystem::path> cases[] = {
        {reports.string(), reports}, {"C:", recordings},
        {"D:\\Reports", recordings}, {(m_Folder.Path() / "gone").string(), recordings},
        {"reports", recordings},     {"", recordings}};
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(std::filesystem::path(PdfFolder(folder, recording)), expected) << folder;
    // A recording in no folder that can be written: the documents folder, else the home folder.
    EXPECT_TRUE(std::filesystem::is_directory(PdfFolder("C:", "/no/such/folder/rec01.ecg")));
}

TEST_F(ReportDialogsTest, ReviewEditsTheCommentAndThePredefinedSentences) {
    std::ofstream(m_Folder.File("Predefined.txt")) << "Sinus rhythm\n\nNo pauses\nOld\n";
    CPrintReportDialog dialog = MakeDialog();
    CScopedDialogAnswerer answer([&](CDialog& d) {
        if (auto* comment = dynamic_cast<CReportCommentDlg*>(&d)) {
            // The file has four lines, one of them blank. Blank lines do not become entries, which
            // leaves three.
            EXPECT_EQ(comment->m_List.GetCount(), 3);
            EXPECT_NE(comment->m_Analysis.GetWindowText().find("Total QRS: 10"), std::string::npos);
            EXPECT_FALSE(comment->m_Add.IsWindowEnabled());
            comment->m_List.SetCurSel(0);
            // Adding the entries 0 and 1 puts each on its own line of the comment, giving the
            // two-line text expected in the document below.
            comment->AddSelected();
            comment->m_List.SetCurSel(1);
            comment->AddSelected();
            comment->m_List.SetCurSel(2);
            // While it lives, this inner answerer takes the input dialog that EditString opens;
            // the outer one would treat that dialog as the print report dialog.
            CScopedDialogAnswerer input([](CDialog& edit) {
                edit.GetDlgItem(522)->SetWindowText("");
                edit.ClickButton(Velt::Graphics::CInputDlg::kOkId);
            });
            comment->EditString(); // emptied: removed
            comment->ClickButton(IDOK);
            return;
        }
        d.ClickButton(6011);
        d.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    // The comment was confirmed with OK in its own dialog, so it counts as a change and stays in
    // the document although the print report dialog is cancelled afterwards.
    EXPECT_TRUE(dialog.DataChanged());
    EXPECT_EQ(
        Velt::Aecg::GetControlVariableText(m_Document, Velt::Aecg::MakeControlVariableCode("ADDITIONAL_NOTES", ""), ""),
        "Sinus rhythm\nNo pauses");
    // The file is written back without the emptied entry "Old" and without the blank line.
    EXPECT_EQ(ReadPredefinedStrings(m_Folder.File("Predefined.txt")),
              (std::vector<std::string>{"Sinus rhythm", "No pauses"}));
}

TEST_F(ReportDialogsTest, ItemsOfEachModuleGetAGroupAndTheDialogGrowsForThem) {
    // The second strip item comes after one of another module, so grouping has to collect items
    // that are not neighbours in the list.
    m_Items = {{"Strip Editor", "Selected strip", 0, true, 0},
               {"10_BeatByBeat", "ST table", 4, false, 0},
               {"Strip Editor", "Automatic strip", 1, true, 0}};
    // Window of a dialog without items, measured first as the base for the height comparison. The
    // block ends that dialog and its answerer before the second pair is made.
    CRect plain;
    {
        std::vector<ReportItem> none;
        CPrintReportDialog dialog(m_Options, m_Path, none, &m_Document, m_Folder.File("Predefined.txt"), {},
                                  &m_Preview);
        CScopedDialogAnswerer answer([&](CDialog& d) {
            d.GetWindowRect(&plain);
            d.ClickButton(IDCANCEL);
        });
        dialog.DoModal();
    }
    CPrintReportDialog dialog = MakeDialog();
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& p = dynamic_cast<CPrintReportDialog&>(d);
        CRect window;
        d.GetWindowRect(&window);
        EXPECT_GT(window.Height(), plain.Height());
        // ASSERT leaves the lambda on a wrong count, so the indexing below cannot run past the end
        // of the boxes.
        ASSERT_EQ(p.m_ItemBoxes.size(), 3u);
        auto rectOf = [&](const CWnd& w) {
            CRect r;
            w.GetWindowRect(&r);
            return r;
        };
        // The boxes keep the item order; the two strip items share a group, one above the other.
        EXPECT_EQ(p.m_ItemBoxes[0]->GetCheck(), 1);
        EXPECT_EQ(p.m_ItemBoxes[1]->GetCheck(), 0);
        // Boxes 0 and 2 belong to Strip Editor: they share the left edge, and the second lies one
        // row of 25 below the first, with no gap for the item between them.
        EXPECT_EQ(rectOf(*p.m_ItemBoxes[2]).left, rectOf(*p.m_ItemBoxes[0]).left);
        EXPECT_EQ(rectOf(*p.m_ItemBoxes[2]).top, rectOf(*p.m_ItemBoxes[0]).top + 25);
        // Every box lies below the rhythm lists and above the full-disclosure group.
        for (const auto& box : p.m_ItemBoxes) {
            EXPECT_GT(rectOf(*box).top, rectOf(p.m_ListGroup).bottom);
            EXPECT_LT(rectOf(*box).bottom, rectOf(p.m_FullGroup).top);
        }
        // Boxes 1 and 2 are switched to the opposite of their items. Since box 2 is placed away
        // from its list position, this shows that Apply goes by item index and not by place on
        // screen.
        p.m_ItemBoxes[1]->SetCheck(1);
        p.m_ItemBoxes[2]->SetCheck(0);
        d.ClickButton(3);
        d.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(m_Items[1].Selected);
    EXPECT_FALSE(m_Items[2].Selected);
}

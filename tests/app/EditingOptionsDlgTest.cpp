// The editing option dialogs, driven offscreen through answerers as a user would.

#include "app/EditingOptionsDlg.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <gtest/gtest.h>

namespace {

using namespace Velt::Platform;

TEST(EditingOptionsDlgTest, AnnotationRightsFollowTheBoxesOnOkOnly) {
    EnsureApplication();
    // Each pair holds the right to insert and the right to erase. The dialog shows the entries in
    // key order, so 80, 81 and 100 are rows 0, 1 and 2.
    Quorvel::Options::AnnotationRights rights{{80, {true, true}}, {81, {false, true}}, {100, {true, false}}};
    const auto before = rights;
    int templateHeight = 0, grownHeight = 0;
    {
        // The answerer has to exist before DoModal, which would otherwise wait for a user. The
        // block ends it before the next one is set up.
        CScopedDialogAnswerer answer([](CDialog& dialog) { dialog.ClickButton(IDCANCEL); });
        Quorvel::CAnnotationEditingDlg dialog(rights);
        dialog.DoModal();
    }
    EXPECT_EQ(rights, before);
    {
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            // The cast holds because this dialog is the only one opened while the answerer is in
            // place.
            auto& editing = static_cast<Quorvel::CAnnotationEditingDlg&>(dialog);
            EXPECT_EQ(editing.RowLabel(2)->GetWindowText(), "AVB");
            EXPECT_EQ(editing.InsertableBox(1)->GetCheck(), 0);
            editing.InsertableBox(1)->SetCheck(1);
            editing.ErasableBox(0)->SetCheck(0);
            CRect window;
            dialog.GetWindowRect(&window);
            // The height is taken while the window is open and kept outside the block for the
            // comparison at the end.
            grownHeight = window.Height();
            dialog.ClickButton(IDOK);
        });
        Quorvel::CAnnotationEditingDlg dialog(rights);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // Only the ticked half of each pair changes: 81 goes from false, true to true, true, and 80
    // from true, true to true, false.
    EXPECT_EQ(rights.at(81), std::make_pair(true, true));
    EXPECT_EQ(rights.at(80), std::make_pair(true, false));
    EXPECT_EQ(rights.at(100), std::make_pair(true, false));
    {
        // With no rights there are no rows, so the window keeps the height of its template.
        Quorvel::Options::AnnotationRights none;
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            CRect window;
            dialog.GetWindowRect(&window);
            templateHeight = window.Height();
            dialog.ClickButton(IDCANCEL);
        });
        Quorvel::CAnnotationEditingDlg dialog(none);
        dialog.DoModal();
    }
    // The window grows by one row pitch for each entry, here three.
    EXPECT_EQ(grownHeight - templateHeight, 3 * Quorvel::CAnnotationEditingDlg::kRowPitch);
}

TEST(EditingOptionsDlgTest, DataEditingOptionsTakeTheRadiosAndTheVBeatBox) {
    EnsureApplication();
    Quorvel::Options::CDataEditingOptions options; // rhythm 1, HR event 1, V beats counted
    {
        CScopedDialogAnswerer answer([](CDialog& dialog) {
            EXPECT_EQ(dialog.IsDlgButtonChecked(Quorvel::CEditingOptionsDlg::kRhythmAddNoise), 1u);
            EXPECT_EQ(dialog.IsDlgButtonChecked(Quorvel::CEditingOptionsDlg::kHREventAddNoise), 1u);
            // The test clears the old button and sets the new one itself, and does not count on
            // the group to do so.
            dialog.CheckDlgButton(Quorvel::CEditingOptionsDlg::kRhythmAddNoise, 0);
            dialog.CheckDlgButton(Quorvel::CEditingOptionsDlg::kRhythmRelabelBeats, 1);
            dialog.CheckDlgButton(Quorvel::CEditingOptionsDlg::kHREventAddNoise, 0);
            dialog.CheckDlgButton(Quorvel::CEditingOptionsDlg::kHREventDeleteOnly, 1);
            dialog.CheckDlgButton(Quorvel::CEditingOptionsDlg::kExcludeVBeats, 1);
            dialog.ClickButton(IDOK);
        });
        Quorvel::CEditingOptionsDlg dialog(options);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // The button chosen becomes a number: relabelling beats is stored as 2, and deleting only, for
    // the heart rate events, as 0.
    EXPECT_EQ(options.m_iRhythmErasing, 2);
    EXPECT_EQ(options.m_iHREventErasing, 0);
    // The one box sets two fields, and both have to follow it.
    EXPECT_EQ(options.bExcludeVBeatsFromHRComputationFromSettings, 1);
    EXPECT_EQ(options.m_bExcludeVBeats, 1);
}

} // namespace

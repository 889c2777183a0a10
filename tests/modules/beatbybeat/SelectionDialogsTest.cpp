// The two dialogs that start a review, answered offscreen: the period list shown only when there are periods, indices
// outside their lists, the marker boxes (sixteen at most) and what OK and Cancel leave in the selection.

#include "modules/beatbybeat/FamilySelectionDlg.h"

#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::BeatByBeat;

namespace {

class SelectionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    static std::vector<CLeadID> Leads() {
        return {CLeadID(LeadSpecification::LEAD_I, ""), CLeadID(LeadSpecification::LEAD_II, ""),
                CLeadID(LeadSpecification::LEAD_VECTOR_MAGNITUDE, "VM")};
    }
    static std::map<int, bool> Markers(int count) {
        std::map<int, bool> markers;
        for (int type = 1; type <= count; ++type)
            markers[type] = true;
        return markers;
    }
    static bool Visible(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowVisible(); }

    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(SelectionDialogsTest, PeriodListShowsOnlyWithPeriodsAndIndicesOutsideItBecomeTheFirst) {
    struct SCase {
        std::vector<std::string> periods;
        int group, expected;
        bool shown;
    };
    const SCase cases[] = {{{}, 3, 0, false},
                           {{"Period1", "Period2", "Period3"}, 5, 0, true},
                           {{"Period1", "Period2", "Period3"}, 2, 2, true},
                           {{"Period1"}, -1, 0, true}};
    for (const SCase& c : cases) {
        CFamilyReviewSelection selection;
        selection.m_iSelectedGroup = c.group;
        selection.m_iSelectedLead = 1;
        CPeriodAndLeadDlg dialog({}, &selection, Leads(), c.periods);
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            EXPECT_EQ(shown.GetWindowText(), "Review Families");
            EXPECT_EQ(Visible(shown, CPeriodAndLeadDlg::IDC_PERIOD), c.shown);
            EXPECT_EQ(Visible(shown, CPeriodAndLeadDlg::IDC_PERIOD_TEXT), c.shown);
            auto* leads = dynamic_cast<CComboBox*>(shown.GetDlgItem(CPeriodAndLeadDlg::IDC_LEAD));
            EXPECT_EQ(leads->GetCount(), 3);
            EXPECT_EQ(leads->GetCurSel(), 1);
            EXPECT_EQ(leads->GetLBText(2), "VM");
            if (c.shown)
                SaveSnapshot(shown, "BeatByBeatReviewFamiliesDialog");
            shown.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(selection.m_iSelectedGroup, c.expected);
    }
}

TEST_F(SelectionDialogsTest, ChoicesReachTheSelectionAndCancelStillKeepsTheLeadChosen) {
    CFamilyReviewSelection selection;
    CPeriodAndLeadDlg dialog({}, &selection, Leads(), {"Period1", "Period2"});
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        dynamic_cast<CComboBox*>(shown.GetDlgItem(CPeriodAndLeadDlg::IDC_LEAD))->Choose(2);
        dynamic_cast<CComboBox*>(shown.GetDlgItem(CPeriodAndLeadDlg::IDC_PERIOD))->Choose(1);
        shown.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(selection.m_iSelectedLead, 2);
    EXPECT_EQ(selection.m_iSelectedGroup, 1);
}

TEST_F(SelectionDialogsTest, MarkerBoxesShowSixteenMarkersAtMostAndOkWritesTheirTicks) {
    for (const int count : {16, 17}) {
        messages.clear();
        CFamilyReviewSelection selection;
        selection.m_SelectedMeasureTypes = Markers(count);
        CSelectUnmeasuredFamiliesDialog dialog({}, &selection, Leads(), {});
        int shownBoxes = 0;
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            EXPECT_EQ(shown.GetWindowText(), "Review Unmeasured Families");
            for (int i = 0; i < CSelectUnmeasuredFamiliesDialog::kMarkerBoxes; ++i)
                shownBoxes += Visible(shown, CSelectUnmeasuredFamiliesDialog::IDC_MARKER_FIRST + i);
            EXPECT_EQ(shown.GetDlgItemText(CSelectUnmeasuredFamiliesDialog::IDC_MARKER_FIRST),
                      AnnotationSpecification::GetAnnotationTypeLabel(1));
            EXPECT_EQ(shown.IsDlgButtonChecked(CSelectUnmeasuredFamiliesDialog::IDC_MARKER_FIRST), 1u);
            if (count == 16)
                SaveSnapshot(shown, "BeatByBeatReviewUnmeasuredDialog");
            shown.CheckDlgButton(CSelectUnmeasuredFamiliesDialog::IDC_MARKER_FIRST + 1, BST_UNCHECKED);
            shown.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shownBoxes, 16);
        EXPECT_EQ(messages.size(), count == 16 ? 0u : 1u);
        if (count == 17) {
            EXPECT_EQ(messages[0].rfind("The number of given markers is greater than available checkboxes!!", 0), 0u);
        }
        EXPECT_FALSE(selection.m_SelectedMeasureTypes[2]);
        EXPECT_TRUE(selection.m_SelectedMeasureTypes[1]);
        EXPECT_TRUE(selection.m_SelectedMeasureTypes[count]);
    }

    // Cancel changes no marker.
    CFamilyReviewSelection selection;
    selection.m_SelectedMeasureTypes = Markers(3);
    CSelectUnmeasuredFamiliesDialog dialog({}, &selection, Leads(), {});
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        shown.CheckDlgButton(CSelectUnmeasuredFamiliesDialog::IDC_MARKER_FIRST, BST_UNCHECKED);
        shown.ClickButton(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(selection.m_SelectedMeasureTypes, Markers(3));
}

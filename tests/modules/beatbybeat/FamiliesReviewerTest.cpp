// The families reviewer on measured families of a two-minute recording, its dialog answered offscreen: edits applied
// at once and measured again, Cancel restoring every edited family, OK keeping one before-image per family, a removed
// point taking the intervals with it, clearing all measures, a list whose current entry is missing, and the change
// record of a review with each family's group.

#include "modules/beatbybeat/FamiliesReviewer.h"

#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "modules/beatbybeat/BeatMeasures.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "tests/modules/beatbybeat/BeatMeasuresHost.h"
#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;
using Velt::BeatByBeat::CFamiliesReviewer;

namespace {

const CLeadID kLeadI(LeadSpecification::LEAD_I, "");

bool SameMeasures(const CBeatsFamily& a, const CBeatsFamily& b) {
    return a.GetMeasures().m_FiducialPoints == b.GetMeasures().m_FiducialPoints &&
           a.GetMeasures().m_MeasuredValues == b.GetMeasures().m_MeasuredValues &&
           a.GetMeasures().m_CustomMeasures == b.GetMeasures().m_CustomMeasures;
}

class FamiliesReviewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        m_Measures.SetFamiliesMeasures(&m_Stores);
        m_Measures.SetOptionsFile((m_Folder.Path() / "BeatByBeatOptions.ini").string());
        m_Measures.OnRecordingOpened(&m_Recording, false);
        std::ostringstream out;
        m_Measures.RunBeatMeasures(false, out);
        ASSERT_EQ(out.str(), "QT analysis done\n");
        const CFamiliesGroup& group = *m_Recording.GetFamiliesGroups().at(0);
        for (unsigned p = 0; p < group.GetFamilyCount(); ++p)
            m_Families.push_back(group.GetFamilyByPos(p));
        ASSERT_EQ(m_Families.size(), 4u);
    }

    // Shows the reviewer on lead I with the dialog handed to the body; the body ends the dialog.
    bool Review(CFamiliesReviewer& reviewer, const std::function<void(StripEditor::CDlgBeatEditing&)>& body) {
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            auto* dialog = dynamic_cast<StripEditor::CDlgBeatEditing*>(&shown);
            ASSERT_NE(dialog, nullptr);
            body(*dialog);
        });
        return reviewer.ShowReviewDialog(nullptr, kLeadI, false);
    }

    // Moves the T offset of lead I of the shown family by some samples.
    static void MoveTOffset(StripEditor::CDlgBeatEditing& dialog, int samples) {
        for (const auto& marker : dialog.Adjustment().Annotations()->GetAnnotationsOfType(AT_TOFF))
            if (marker->GetLeadID() == kLeadI) {
                dialog.Adjustment().SelectMarker(marker);
                ASSERT_TRUE(dialog.Adjustment().DragCurrentTo(marker->GetStart() + samples));
                return;
            }
        FAIL() << "no T offset on lead I";
    }

    TestSupport::CTempFolder m_Folder{"families-reviewer"};
    TestSupport::CSyntheticBeatRecording m_Recording{TestSupport::STShiftedBeatOptions(), 120};
    Testing::CFakeBeatMeasuresHost m_Host;
    std::vector<CFamilyMeasuresManager> m_Stores;
    BeatByBeat::CBeatMeasures m_Measures{m_Host};
    std::vector<CBeatsFamily*> m_Families;
};

} // namespace

TEST_F(FamiliesReviewerTest, CancelRestoresEveryEditedFamilyAndOkKeepsTheFirstBeforeImage) {
    const CBeatsFamily first = *m_Families[0], third = *m_Families[2];
    {
        CFamiliesReviewer reviewer(nullptr, &m_Families, m_Measures.Options(), true, 0);
        const bool ok = Review(reviewer, [&](StripEditor::CDlgBeatEditing& dialog) {
            dialog.GoToFamily(2);
            MoveTOffset(dialog, -4);
            EXPECT_FALSE(SameMeasures(*m_Families[2], third)) << "the edit is applied at once";
            dialog.GoToFamily(0);
            MoveTOffset(dialog, 3);
            EXPECT_EQ(reviewer.GetEditedPositions(), (std::vector<int>{0, 2}));
            dialog.ClickButton(IDCANCEL);
        });
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(SameMeasures(*m_Families[0], first));
    EXPECT_TRUE(SameMeasures(*m_Families[2], third));

    CFamiliesReviewer reviewer(nullptr, &m_Families, m_Measures.Options(), true, 1);
    const CBeatsFamily second = *m_Families[1];
    std::string text;
    EXPECT_TRUE(Review(reviewer, [&](StripEditor::CDlgBeatEditing& dialog) {
        text = dialog.InformationLine().GetWindowText();
        MoveTOffset(dialog, -2);
        MoveTOffset(dialog, -2);
        dialog.ClickButton(IDOK);
    }));
    EXPECT_EQ(text, "Current Family 2 of 4 - Bin Start Time: 2024-Jan-15 10:00:30, Bin Duration: 30 s, Nr of beats: "
                    "30, RR: 1000 ms");
    const std::vector<CBeatsFamily> edits = reviewer.GetEdits();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_TRUE(SameMeasures(edits[0], second));
    EXPECT_FALSE(SameMeasures(*m_Families[1], second));
}

TEST_F(FamiliesReviewerTest, RemovingAPointTakesTheIntervalsAndClearingRemovesEveryMeasure) {
    CBeatsFamily& family = *m_Families[0];
    const auto& points = family.GetMeasures().m_FiducialPoints;
    ASSERT_TRUE(points.count(kLeadI) && points.at(kLeadI).count(AT_TOFF));
    ASSERT_FALSE(family.GetMeasures().m_MeasuredValues.at(kLeadI).empty());
    CECGAnnotation toff{CAnnotationID(AT_TOFF)};
    toff.SetLeadID(kLeadI);
    BeatByBeat::RemoveFiducialPoint(family, &toff);
    EXPECT_EQ(points.at(kLeadI).count(AT_TOFF), 0u);
    // Recomputed from the points left: lead I has no QT any more, lead II keeps its.
    EXPECT_EQ(family.GetMeasures().m_MeasuredValues[kLeadI].count(AT_QT), 0u);
    EXPECT_EQ(family.GetMeasures().m_MeasuredValues[CLeadID(LeadSpecification::LEAD_II, "")].count(AT_QT), 1u);
    BeatByBeat::RemoveFiducialPoint(family, nullptr);

    CFamiliesReviewer reviewer(nullptr, &m_Families, m_Measures.Options(), true, 3);
    EXPECT_TRUE(Review(reviewer, [&](StripEditor::CDlgBeatEditing& dialog) {
        dialog.Adjustment().DeleteMarker(nullptr); // no marker hit: every measure goes
        EXPECT_EQ(dialog.Adjustment().Annotations()->Size(), 0u);
        dialog.ClickButton(IDOK);
    }));
    EXPECT_TRUE(m_Families[3]->GetMeasures().m_FiducialPoints.empty());
    EXPECT_TRUE(m_Families[3]->GetMeasures().m_MeasuredValues.empty());
    EXPECT_TRUE(m_Families[3]->GetMeasures().m_CustomMeasures.empty());
}

TEST_F(FamiliesReviewerTest, AMissingCurrentFamilyShowsNothing) {
    std::vector<CBeatsFamily*> families{m_Families[0], nullptr};
    CFamiliesReviewer missing(nullptr, &families, m_Measures.Options(), false, 1);
    CScopedDialogAnswerer never([](CDialog& shown) { ADD_FAILURE() << shown.GetWindowText(); });
    EXPECT_FALSE(missing.ShowReviewDialog(nullptr, kLeadI, false));
    CFamiliesReviewer outside(nullptr, &families, m_Measures.Options(), false, 2);
    EXPECT_FALSE(outside.ShowReviewDialog(nullptr, kLeadI, false));
    CFamiliesReviewer none(nullptr, nullptr, m_Measures.Options(), false, 0);
    EXPECT_FALSE(none.ShowReviewDialog(nullptr, kLeadI, false));
}

// The change record of a review: each edited family as it was, filed under the group its caller names for its place
// in the reviewed list (a page may review families of several groups at once); none after Cancel.
TEST_F(FamiliesReviewerTest, ReviewChangesNameEachEditedFamilysOwnGroup) {
    const CBeatsFamily second = *m_Families[1];
    const auto groupOf = [](int position) { return "group " + std::to_string(position % 2); };
    CScopedDialogAnswerer edit([&](CDialog& shown) {
        auto& dialog = dynamic_cast<StripEditor::CDlgBeatEditing&>(shown);
        dialog.GoToFamily(1);
        MoveTOffset(dialog, -3);
        dialog.GoToFamily(2);
        MoveTOffset(dialog, 2);
        dialog.ClickButton(IDOK);
    });
    const auto changes =
        BeatByBeat::ReviewFamilies(nullptr, m_Families, m_Measures.Options(), true, 0, kLeadI, false, groupOf);
    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->m_vFamilies.size(), 2u);
    EXPECT_EQ(changes->m_vFamilies[0].m_sGroup, "group 1");
    EXPECT_EQ(changes->m_vFamilies[1].m_sGroup, "group 0");
    EXPECT_EQ(changes->m_vFamilies[0].m_dKey, second.GetKey());
    EXPECT_TRUE(SameMeasures(std::any_cast<const CBeatsFamily&>(changes->m_vFamilies[0].m_Family), second));
    EXPECT_FALSE(SameMeasures(*m_Families[1], second));

    CScopedDialogAnswerer cancel(PressButton(IDCANCEL));
    EXPECT_FALSE(BeatByBeat::ReviewFamilies(nullptr, m_Families, m_Measures.Options(), true, 0, kLeadI, false, groupOf)
                     .has_value());
}

// The ST flag of a review: an edited family is measured again with its ST measures only when ST analysis is
// available; otherwise the family comes out of the review without any.
TEST_F(FamiliesReviewerTest, AnEditedFamilyKeepsItsSTMeasuresOnlyWithSTAnalysis) {
    // The group's custom measures list the ST measures first.
    const std::size_t stLabels = m_Measures.Options().GetSTMeasureLabels().size();
    const auto stOnLeadI = [&] {
        const auto& custom = m_Families[1]->GetMeasures().m_CustomMeasures;
        std::size_t count = 0;
        if (custom.count(kLeadI))
            for (const auto& [index, value] : custom.at(kLeadI))
                count += index < stLabels;
        return count;
    };
    ASSERT_GT(stLabels, 0u);
    ASSERT_EQ(stOnLeadI(), stLabels);
    const auto groupOf = [](int) { return std::string("Time bin"); };
    for (const bool stAnalysis : {true, false}) {
        CScopedDialogAnswerer edit([&](CDialog& shown) {
            auto& dialog = dynamic_cast<StripEditor::CDlgBeatEditing&>(shown);
            MoveTOffset(dialog, -3);
            dialog.ClickButton(IDOK);
        });
        const auto changes = BeatByBeat::ReviewFamilies(nullptr, m_Families, m_Measures.Options(), stAnalysis, 1,
                                                        kLeadI, false, groupOf);
        ASSERT_TRUE(changes.has_value());
        EXPECT_EQ(changes->m_vFamilies.size(), 1u);
        EXPECT_EQ(stOnLeadI(), stAnalysis ? stLabels : 0u) << stAnalysis;
    }
}

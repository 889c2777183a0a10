// The histogram page as the program shows it: Quorvel opened on a generated recording with its beats loads
// HistoView.so as a floating page; the page counts the recording's RR intervals into its bars, a click on a bar
// sends that bar's beats to the other pages, relabelling them from the context menu reaches the recording and Undo
// restores it, and the options command and the page's Options button change the bins.

#include "framework/AnnotationSelection.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "framework/Tab.h"
#include "graphics/controls/GraphicsIcons.h"
#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "modules/histogram/HistoView.h"
#include "modules/histogram/HistogramOptionsDlg.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/modules/beatbybeat/ReviewDialogSteps.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/SelectionProbe.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Velt::Framework::DataIds;
using Velt::HistoView::CHistoView;
namespace AS = Velt::AnnotationSpecification;

using Velt::TestSupport::CSelectionProbe;

class HistogramProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("histogram-program");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "HistoView.so"))
            GTEST_SKIP() << "the histogram page is not built";
        // The beat measures' test opens the recording itself.
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Family") ==
            std::string::npos) {
            ASSERT_NO_FATAL_FAILURE(Open({}));
        }
    }
    // Starts the program on two minutes of sinus rhythm with frequent early beats, all typed normal, and finds the
    // page.
    void Open(std::vector<std::string> extra) {
        auto options = DefaultRecording();
        options.durationSeconds = 120;
        options.mix = Velt::TestSupport::SEventMix::None();
        options.mix.svpbPerHour = 600;
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, std::move(extra), options, true));
        AddProbe(m_Probe);
        m_pPage = LoadedPage<CHistoView>(CHistoView::kName);
        ASSERT_NE(m_pPage, nullptr) << "the program did not load the histogram page into a pane";
        m_pFrame->SetTabSelected(CHistoView::kName);
        m_pPage->PageWidget()->resize(900, 420);
        Paint();
    }
    QImage Paint() { return m_pPage->PageWidget()->grab().toImage(); }
    int Count(AS::ANNOTATION_TYPE type) {
        int n = 0;
        for (const auto& beat : m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT))
            n += beat->GetType() == type;
        return n;
    }
    // The bin with the most beats and the middle of its column.
    std::size_t Fullest() {
        const auto& bins = m_pPage->Graph().Bins();
        return std::size_t(
            std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return a.count < b.count; }) -
            bins.begin());
    }
    Velt::Platform::CPoint Middle(std::size_t bin) {
        auto& graph = m_pPage->Graph();
        return {(graph.ColumnLeft(int(bin)) + graph.ColumnRight(int(bin))) / 2, 100};
    }

    CSelectionProbe m_Probe;
    CHistoView* m_pPage = nullptr;
};

} // namespace

TEST_F(HistogramProgramTest, TheProgramShowsTheRRHistogramAndSendsTheBeatsOfAClickedBar) {
    const auto& bins = m_pPage->Graph().Bins();
    ASSERT_EQ(bins.size(), 22u);
    int counted = 0;
    for (const auto& bin : bins)
        counted += bin.count;
    // Every beat but the first has an RR interval inside the default range.
    const int beats = Count(AS::AT_BEAT_NORMAL);
    EXPECT_GT(beats, 100);
    EXPECT_EQ(counted, beats - 1);
    EXPECT_TRUE(m_pPage->Graph().IsWindowVisible());
    EXPECT_EQ(m_pPage->VariableList().GetCount(), 3);
    EXPECT_TRUE(Velt::Graphics::HasButtonIcon(m_pPage->ResetButton()));
    EXPECT_TRUE(Velt::Graphics::HasButtonIcon(m_pPage->ToggleButton()));
    Velt::Platform::SaveSnapshot(Paint(), "HistogramProgramPage");

    // Tooltips: a bar's range and count, and what a double click beside the bars does.
    {
        const auto& bar = bins[Fullest()];
        EXPECT_EQ(m_pPage->Graph().ToolTipAt(Middle(Fullest())), "RR-> " + bar.label + "\nCount: " + bar.countText);
        EXPECT_EQ(m_pPage->Graph().ToolTipAt({5, 100}), "Double Click:\nSelect all from shortest");
        const Velt::Platform::CRect client = m_pPage->Graph().GetClientRect();
        EXPECT_EQ(m_pPage->Graph().ToolTipAt({client.right - 3, 100}), "Double Click:\nSelect all from longest");
    }

    // A click on the fullest bar selects it and sends its beats, the first one to be shown.
    const std::size_t fullest = Fullest();
    const int expected = bins[fullest].count;
    m_pPage->Graph().OnLButtonDown(0, Middle(fullest));
    m_pPage->Graph().OnLButtonUp(0, Middle(fullest));
    ASSERT_EQ(m_Probe.names.size(), 1u);
    EXPECT_EQ(m_Probe.names[0], Velt::HistoView::SelectionName("RR", bins[fullest].low, bins[fullest].high));
    EXPECT_EQ(m_Probe.counts[0], std::size_t(expected));
    ASSERT_EQ(m_Probe.texts.size(), 1u);
    EXPECT_EQ(m_Probe.texts[0], m_Probe.names[0] + " ( 1 of " + std::to_string(expected) + " )");
    EXPECT_TRUE(bins[fullest].selected);
    Velt::Platform::SaveSnapshot(Paint(), "HistogramProgramSelection");

    // The reset button drops the selection and tells the other pages.
    m_pPage->OnResetSelection();
    ASSERT_EQ(m_Probe.names.size(), 2u);
    EXPECT_EQ(m_Probe.counts[1], 0u);
    EXPECT_FALSE(bins[fullest].selected);
}

TEST_F(HistogramProgramTest, BinLabelsUnderTheBarsKeepApartAtEveryWidthAndTheLastIsAlwaysWritten) {
    auto& graph = m_pPage->Graph();
    for (int variable = 0; variable < m_pPage->VariableList().GetCount(); ++variable) {
        m_pPage->VariableList().Choose(variable);
        for (const int width : {420, 640, 900, 1300, 1900})
            for (const bool selected : {false, true}) {
                const std::string what =
                    m_pPage->Variable() + " at " + std::to_string(width) + (selected ? ", every bar selected" : "");
                m_pPage->PageWidget()->resize(width, 420);
                Paint();
                // A drag across every bar draws every label in the bold font.
                graph.ClearSelection();
                if (selected) {
                    graph.OnLButtonDown(0, {graph.ColumnLeft(0) + 1, 100});
                    graph.OnMouseMove(0, {graph.ColumnRight(int(graph.Bins().size()) - 1) - 1, 100});
                }
                Paint();
                const auto& labels = graph.LabelRects();
                ASSERT_GE(labels.size(), 2u) << what;
                const Velt::Platform::CRect client = graph.GetClientRect();
                const int lastCentre =
                    (graph.ColumnLeft(int(graph.Bins().size()) - 1) + graph.ColumnRight(int(graph.Bins().size()) - 1)) /
                    2;
                // Centred under its column, unless it would then run under the image at the axis's right end.
                ASSERT_EQ(graph.EndRects().size(), 2u) << what;
                const int rightEnd = graph.EndRects()[1].left;
                const int centre = std::min(lastCentre, rightEnd - Velt::HistoView::CGraphView::kLabelGap -
                                                            (labels.back().Width() + 1) / 2);
                EXPECT_LE(std::abs(labels.back().CenterPoint().x - centre), 1) << what;
                EXPECT_LE(labels.back().right + Velt::HistoView::CGraphView::kLabelGap, rightEnd) << what;
                EXPECT_GE(labels.front().left, graph.EndRects()[0].right) << what;
                for (std::size_t i = 0; i < labels.size(); ++i) {
                    EXPECT_TRUE(labels[i].left >= client.left && labels[i].right <= client.right) << what;
                    if (i > 0) {
                        EXPECT_GE(labels[i].left - labels[i - 1].right, Velt::HistoView::CGraphView::kLabelGap)
                            << what << ": labels " << i - 1 << " and " << i;
                    }
                }
                graph.OnLButtonUp(0, {0, 0});
            }
    }
}

TEST_F(HistogramProgramTest, RelabellingFromTheContextMenuReachesTheRecordingAndUndoRestoresIt) {
    const std::size_t fullest = Fullest();
    const int selected = m_pPage->Graph().Bins()[fullest].count;
    const int normal = Count(AS::AT_BEAT_NORMAL);
    m_pPage->Graph().OnLButtonDown(0, Middle(fullest));
    m_pPage->Graph().OnLButtonUp(0, Middle(fullest));
    std::vector<std::string> items;
    {
        Velt::Platform::CScopedMenuAnswerer menu([&](const Velt::Platform::CMenu& shown) {
            for (Velt::Platform::UINT i = 0; i < shown.GetMenuItemCount(); ++i)
                items.push_back(shown.GetMenuString(i, Velt::Platform::MF_BYPOSITION));
            return Velt::Platform::UINT(Velt::HistoView::CGraphView::kFirstLabel + 1); // Ventricular
        });
        m_pPage->Graph().OnRButtonUp(0, Middle(fullest));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Delete Selected Beats", "Modify Selected Beat Labels",
                                               "Add a Noise Region Around the Selected Beats"}));
    EXPECT_EQ(Count(AS::AT_BEAT_PVC), selected);
    EXPECT_EQ(Count(AS::AT_BEAT_NORMAL), normal - selected);
    // The page rebuilds at its next paint: the relabelled beats leave the bar under the filter N-N.
    Paint();
    QAction* undo = Item("Edit", "Undo");
    ASSERT_NE(undo, nullptr);
    m_pFrame->UpdateCommandUI();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(Count(AS::AT_BEAT_PVC), 0);
    EXPECT_EQ(Count(AS::AT_BEAT_NORMAL), normal);
}

TEST_F(HistogramProgramTest, TheOptionsCommandAndButtonChangeTheBins) {
    using Velt::HistoView::CHistogramOptionsDlg;
    QAction* command = Item("Options", "Histograms");
    ASSERT_NE(command, nullptr);
    std::vector<std::string> messages;
    Velt::Platform::CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return Velt::Platform::IDOK;
    });
    {
        // A bin of 5 ms is refused and the dialog stays open; 100 ms is taken.
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& shown) {
            auto& dialog = dynamic_cast<CHistogramOptionsDlg&>(shown);
            EXPECT_EQ(dialog.Edit(CHistogramOptionsDlg::kRRBin).GetWindowText(), "50");
            dialog.Edit(CHistogramOptionsDlg::kRRBin).SetWindowText("5");
            dialog.ClickButton(Velt::Platform::IDOK);
            EXPECT_FALSE(dialog.IsEnded());
            dialog.Edit(CHistogramOptionsDlg::kRRBin).SetWindowText("100");
            dialog.ClickButton(Velt::Platform::IDOK);
        });
        command->trigger();
    }
    EXPECT_EQ(messages.size(), 1u);
    m_pPage->PageWidget()->update();
    Paint();
    // <500, ten bins of 100 ms, >=1500.
    EXPECT_EQ(m_pPage->Graph().Bins().size(), 12u);
    EXPECT_EQ(m_pPage->Options().RRBin, 100);

    // The page's own button: Cancel puts the ranges back.
    Velt::Platform::CScopedDialogAnswerer cancel([&](Velt::Platform::CDialog& shown) {
        auto& dialog = dynamic_cast<CHistogramOptionsDlg&>(shown);
        dialog.Edit(CHistogramOptionsDlg::kRRMin).SetWindowText("400");
        dialog.ClickButton(Velt::Platform::IDCANCEL);
    });
    m_pPage->SendMessage(Velt::Platform::WM_COMMAND, CHistoView::kOptionsId, 0);
    EXPECT_EQ(m_pPage->Options().RRMin, 500);
    EXPECT_EQ(cancel.Calls(), 1);

    // Hiding the buttons is kept in the file.
    m_pPage->ToggleButton().Click();
    EXPECT_TRUE(m_pPage->Options().hideButtons);
    EXPECT_FALSE(m_pPage->VariableList().IsWindowVisible());
    Velt::HistoView::CHistogramOptions stored;
    ASSERT_TRUE(stored.Load(m_pPage->OptionsPath()));
    EXPECT_TRUE(stored.hideButtons);
    EXPECT_EQ(stored.RRBin, 100);
}

TEST_F(HistogramProgramTest, ADoubleClickBesideTheBarsSendsEveryBeatSorted) {
    auto& graph = m_pPage->Graph();
    int counted = 0;
    for (const auto& bin : graph.Bins())
        counted += bin.count;
    // A click first (a one-pixel selection), then the double click in the left margin: shortest first.
    const Velt::Platform::CPoint margin(5, 100);
    graph.OnLButtonDown(0, margin);
    graph.OnLButtonUp(0, margin);
    m_Probe.names.clear();
    m_Probe.counts.clear();
    graph.OnLButtonDblClk(0, margin);
    ASSERT_EQ(m_Probe.names.size(), 1u);
    EXPECT_EQ(m_Probe.names[0], "All Beats, shortest RR first");
    EXPECT_EQ(m_Probe.counts[0], std::size_t(counted));
    EXPECT_EQ(m_pPage->Options().sortType, 1); // put back after the double click
    for (const auto& bin : graph.Bins())
        EXPECT_TRUE(bin.selected);
}

TEST_F(HistogramProgramTest, FamilyMeasuresAfterBeatMeasuresHaveTheirOwnBins) {
    if (!std::filesystem::exists(m_Bin / "BeatByBeat.so"))
        GTEST_SKIP() << "the beat measures are not built";
    ASSERT_NO_FATAL_FAILURE(Open({"--runQT"}));
    auto& variables = m_pPage->VariableList();
    ASSERT_GT(variables.GetCount(), 3);
    EXPECT_EQ(variables.GetLBText(3), "QT (Fam)");
    variables.Choose(3);
    EXPECT_EQ(m_pPage->Variable(), "QT (Fam)");
    int counted = 0;
    for (const auto& bin : m_pPage->Graph().Bins())
        counted += bin.count;
    // One QT value per measured family of the first group on the first lead.
    EXPECT_GT(counted, 0);
    EXPECT_FALSE(m_pPage->LabelFilterList().IsWindowVisible());
    Velt::Platform::SaveSnapshot(Paint(), "HistogramProgramFamilyQT");

    // A click on the fullest bar opens the review of its families; a T offset moved there and kept with OK is
    // measured again by the beat measures, and the bar selection is reset.
    const std::size_t fullest = Fullest();
    const auto& bin = m_pPage->Graph().Bins()[fullest];
    const std::vector<Velt::CBeatsFamily*> families = m_pPage->CollectFamiliesInRange(bin.low, bin.high);
    ASSERT_EQ(families.size(), std::size_t(bin.count));
    auto* stores =
        m_App->Manager().FindSharedObject(Velt::Framework::SharedObjects::kFamiliesMeasuresManager).value_or(nullptr);
    ASSERT_TRUE(stores && !stores->empty());
    const auto& group = *m_App->CurrentRecording()->GetFamiliesGroups()[0];
    const int position = group.GetFamilyPos(families[0]);
    ASSERT_GE(position, 0);
    const Velt::CSingleFamilyMeasures before = (*stores)[0].Tables()[std::size_t(position)];
    std::string information;
    bool readOnly = true;
    {
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& shown) {
            auto* review = dynamic_cast<Velt::StripEditor::CDlgBeatEditing*>(&shown);
            ASSERT_NE(review, nullptr) << shown.GetWindowText();
            information = review->InformationLine().GetWindowText();
            readOnly = review->Adjustment().ReadOnly();
            Velt::Platform::SaveSnapshot(shown, "HistogramProgramFamilyReview");
            EXPECT_TRUE(Velt::Testing::MoveFirstMarker(*review, AS::AT_TOFF, 4));
            shown.ClickButton(Velt::Platform::IDOK);
        });
        m_pPage->Graph().OnLButtonDown(0, Middle(fullest));
        m_pPage->Graph().OnLButtonUp(0, Middle(fullest));
        EXPECT_EQ(answer.Calls(), 1);
    }
    EXPECT_EQ(information.rfind("Current Family 1 of " + std::to_string(families.size()) + " ", 0), 0u) << information;
    EXPECT_FALSE(readOnly);
    EXPECT_NE((*stores)[0].Tables()[std::size_t(position)], before) << "the beat measures measured the family again";
    for (const auto& shown : m_pPage->Graph().Bins())
        EXPECT_FALSE(shown.selected);
}

// A confirmed recording: a selected bar still sends its beats, but the context menu relabels, deletes and adds
// nothing.
TEST_F(HistogramProgramTest, AConfirmedRecordingIsNotEditedFromTheBars) {
    ASSERT_TRUE(m_App->SaveSession(false)); // only a saved recording is confirmed
    {
        Velt::Platform::CScopedAnswerer ok([](const std::string&, const std::string&, unsigned) { return 1; });
        m_App->ConfirmModule().Execute();
    }
    const std::size_t fullest = Fullest();
    const int normal = Count(AS::AT_BEAT_NORMAL);
    const std::size_t beats = m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT).size();
    const std::size_t noise = m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_NOISE).size();
    m_pPage->Graph().OnLButtonDown(0, Middle(fullest));
    m_pPage->Graph().OnLButtonUp(0, Middle(fullest));
    // Each command of the menu, should it come up.
    int menus = 0;
    using Velt::HistoView::CGraphView;
    for (const unsigned command : {CGraphView::kFirstLabel + 1, CGraphView::kDeleteBeats, CGraphView::kNoiseRegion}) {
        Velt::Platform::CScopedMenuAnswerer menu([&](const Velt::Platform::CMenu&) {
            ++menus;
            return Velt::Platform::UINT(command);
        });
        m_pPage->Graph().OnRButtonUp(0, Middle(fullest));
    }
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(Count(AS::AT_BEAT_NORMAL), normal);
    EXPECT_EQ(m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT).size(), beats);
    EXPECT_EQ(m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_NOISE).size(), noise);
}

// Where the strip editor is and what it steps through, on an in-memory recording of an hour at 200 Hz with a beat
// every 0.8 s: window moves and their limits, bringing annotations into view, the selection with its deleted entry,
// and steps in time over the window's annotations.

#include "modules/stripeditor/EditorNavigation.h"

#include "model/AnnotationTypes.h"
#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::StripEditor;

namespace {

constexpr unsigned kRate = 200;
constexpr int kSamples = int(kRate) * 3600;

class EditorNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (int t = 100; t < kSamples; t += 160)
            set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t);
        navigation.SetRecording(&recording);
        navigation.SetPageSeconds(10);
        navigation.m_Announce = [this](double centre) { announced.push_back(centre); };
    }
    CECGAnnotationPtr Beat(int index) {
        return recording.GetAnnotationSet().GetAnnotationsOfMode(AM_BEAT)[std::size_t(index)];
    }
    // Shown annotations, as the view hands them out (window positions).
    CECGAnnotation* Shown(std::size_t index) {
        return navigation.Page()->GetAnnotationSet(0)->GetTree().TopLevel()[index]->data.get();
    }

    Testing::CTestRecording recording{kRate, kSamples};
    CEditorNavigation navigation;
    std::vector<double> announced;
    const std::vector<CECGAnnotation*> none;
};

} // namespace

TEST_F(EditorNavigationTest, WindowMovesStayInsideTheRecordingAndAnnounceTheirCentre) {
    struct Case {
        double start;
        bool moved;
        unsigned windowStart;
    } const cases[] = {
        {-50, true, 0},                          // before the start: the first page
        {1234, true, 1234},                      // anywhere inside
        {kSamples - 500, true, kSamples - 2000}, // the last page ends at the last sample
        {kSamples, false, kSamples - 2000},      // at the end: nothing moves
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigation.SetWindowStart(c.start, true), c.moved) << c.start;
        EXPECT_EQ(navigation.WindowStart(), c.windowStart) << c.start;
        ASSERT_NE(navigation.Page(), nullptr);
        EXPECT_EQ(navigation.Page()->GetSampleCount(), 2000u);
        EXPECT_EQ(navigation.CentreSample(), c.windowStart + 1000.0);
    }
    EXPECT_EQ(announced, (std::vector<double>{1000, 2234, kSamples - 1000.0}));
    // A line is a tenth of the page; a silent move announces nothing.
    ASSERT_TRUE(navigation.SetWindowStart(4000, false));
    EXPECT_TRUE(navigation.NextLine());
    EXPECT_EQ(navigation.WindowStart(), 4200u);
    EXPECT_TRUE(navigation.PreviousPage());
    EXPECT_EQ(navigation.WindowStart(), 2200u);
    EXPECT_EQ(announced.back(), 3200.0);
    // The window's annotations count from its start.
    EXPECT_EQ(Shown(0)->GetStart(), 2340 - 2200.0);
}

TEST_F(EditorNavigationTest, BringingAnnotationsIntoViewMovesOnlyWhenNeeded) {
    ASSERT_TRUE(navigation.SetWindowStart(0, false));
    // A beat inside the page: nothing moves, unless the current item is always centred.
    EXPECT_TRUE(navigation.GoToAnnotation(*Beat(3)));
    EXPECT_EQ(navigation.WindowStart(), 0u);
    navigation.m_bCenterCurrentBeat = true;
    EXPECT_TRUE(navigation.GoToAnnotation(*Beat(20))); // at 3300
    EXPECT_EQ(navigation.WindowStart(), 2300u);
    navigation.m_bCenterCurrentBeat = false;
    // A beat far away is centred.
    EXPECT_TRUE(navigation.GoToAnnotation(*Beat(1000))); // at 160100
    EXPECT_EQ(navigation.WindowStart(), 159100u);
    // An RR value always re-centres on its start.
    CECGAnnotation rr{CAnnotationID(AT_RR_VALUE)};
    rr.SetStart(159500);
    EXPECT_TRUE(navigation.GoToAnnotation(rr));
    EXPECT_EQ(navigation.WindowStart(), 158500u);
    // A rhythm longer than the page: the page starts one second before it.
    CECGAnnotation rhythm{CAnnotationID(AT_AFIB)};
    rhythm.SetStart(300000);
    rhythm.SetEnd(310000);
    EXPECT_TRUE(navigation.GoToAnnotation(rhythm));
    EXPECT_EQ(navigation.WindowStart(), 300000u - kRate);
}

TEST_F(EditorNavigationTest, TheSelectionStepsAndKeepsItsPlaceWhenTheCurrentEntryGoes) {
    ASSERT_TRUE(navigation.SetWindowStart(0, false));
    std::vector<CECGAnnotationPtr> entries{Beat(10), Beat(500), Beat(900), Beat(1500)};
    navigation.SetSelection(entries, "Beats");
    EXPECT_FALSE(navigation.PreviousItem(false, none));
    ASSERT_TRUE(navigation.NextItem(false, none));
    EXPECT_EQ(navigation.SelectionIndex(), 0);
    ASSERT_TRUE(navigation.NextItem(false, none));
    EXPECT_EQ(navigation.NavigationText(), "Beats ( 2 of 4 )");
    // The current item is held in recording positions; the page shows its own copy.
    ASSERT_NE(navigation.FirstSelected(), nullptr);
    EXPECT_EQ(*navigation.FirstSelected(), *entries[1]);
    ASSERT_NE(navigation.FindShown(navigation.FirstSelected()), nullptr);
    EXPECT_EQ(navigation.FindShown(navigation.FirstSelected())->GetStart() + navigation.WindowStart(),
              entries[1]->GetStart());
    EXPECT_EQ(navigation.SecondSelected(), nullptr);

    // The current entry and one before it go: the index follows, and the next step shows the entry that took the
    // current one's place.
    navigation.RemoveFromSelection({*entries[0], *entries[1]});
    EXPECT_TRUE(navigation.SelectionItemDeleted());
    EXPECT_EQ(navigation.SelectionIndex(), 0);
    ASSERT_TRUE(navigation.NextItem(false, none));
    EXPECT_EQ(navigation.SelectionIndex(), 0);
    EXPECT_EQ(*navigation.FirstSelected(), *entries[2]);
    ASSERT_TRUE(navigation.NextItem(false, none));
    EXPECT_EQ(navigation.SelectionIndex(), 1);
    EXPECT_FALSE(navigation.NextItem(false, none));

    EXPECT_TRUE(navigation.MakeCurrentItem(*entries[2]));
    EXPECT_EQ(navigation.SelectionIndex(), 0);
    EXPECT_FALSE(navigation.MakeCurrentItem(*entries[0]));
}

TEST_F(EditorNavigationTest, StepsInTimeGoThroughTheWindowsAnnotationsSkippingUnconfirmedBeats) {
    // An unconfirmed beat between the first two beats of the page at 8000 (beats at 8100, 8260, ...).
    CAnnotationID unconfirmed(AT_BEAT_NORMAL);
    unconfirmed.SetUnconfirmed();
    CECGAnnotationPtr odd = recording.GetAnnotationSet().AddAnnotation(unconfirmed);
    odd->SetStart(8150);
    recording.GetAnnotationSet().SortByTime();
    ASSERT_TRUE(navigation.SetWindowStart(8000, false));
    ASSERT_EQ(Shown(1)->GetMode(), AM_UNCONFIRMED_BEAT);

    // Without a reference: the first annotation; then on, past the unconfirmed beat.
    ASSERT_TRUE(navigation.NextItem(true, none));
    EXPECT_EQ(navigation.SecondSelected()->GetStart(), 8100.0);
    ASSERT_TRUE(navigation.NextItem(true, none));
    EXPECT_EQ(navigation.SecondSelected()->GetStart(), 8260.0);
    ASSERT_TRUE(navigation.PreviousItem(true, none));
    EXPECT_EQ(navigation.SecondSelected()->GetStart(), 8100.0);
    EXPECT_FALSE(navigation.PreviousItem(true, none));

    // What the view has selected is the reference: the last of it forward.
    std::vector<CECGAnnotation*> selected{Shown(2), Shown(5)};
    ASSERT_TRUE(navigation.NextItem(true, selected));
    EXPECT_EQ(navigation.FindShown(navigation.SecondSelected()), Shown(6));
    // A reference that is not shown: the next annotation after it.
    CECGAnnotation elsewhere{CAnnotationID(AT_BEAT_PVC)};
    elsewhere.SetStart(9000);
    navigation.SetSecondSelected(&elsewhere);
    ASSERT_TRUE(navigation.NextItem(true, none));
    EXPECT_EQ(navigation.SecondSelected()->GetStart(), 9060.0);
    // From the last annotation: nothing further.
    const std::size_t last = navigation.Page()->GetAnnotationSet(0)->TopLevelCount() - 1;
    const CECGAnnotationPtr lastBeat = recording.GetAnnotationSet().GetAnnotationsOfMode(AM_BEAT)[61];
    ASSERT_EQ(navigation.FindShown(lastBeat.get()), Shown(last));
    navigation.SetSecondSelected(lastBeat.get());
    EXPECT_FALSE(navigation.NextItem(true, none));
}

TEST_F(EditorNavigationTest, EveryPageShowsTheProtocolWindowsAndEventsThatFallInIt) {
    using boost::posix_time::seconds;
    const boost::posix_time::ptime start = recording.GetStartTime();
    CProtocolData& protocol = recording.GetProtocolData();
    // A segment from 20 s to 25 s with an analysis window from 21 s to 22 s, and an event at 28 s.
    CTimePointWindow* segment =
        protocol.AddTimePointWindow(start + seconds(20), start + seconds(25), "Segment 1", "", &recording, false);
    ASSERT_NE(segment, nullptr);
    protocol.AddAnalysisWindow(start + seconds(21), start + seconds(22), nullptr, "Exercise", "", &recording);
    protocol.AddProtocolEvent(start + seconds(28), "Chest pain", "", &recording);
    const auto shown = [&] {
        std::vector<std::tuple<std::string, double, double>> out;
        for (const CECGAnnotationPtr& a : navigation.Page()->GetAnnotationSet(0)->GetAnnotationsOfMode(AM_TIME_PERIOD))
            out.emplace_back(a->GetAnnotationID().GetLabel(), a->GetStart(), a->GetEnd());
        return out;
    };
    using Shown = std::vector<std::tuple<std::string, double, double>>;
    // The page from 18 s: the windows and the event, in page positions.
    ASSERT_TRUE(navigation.SetWindowStart(18 * kRate, false));
    EXPECT_EQ(shown(), (Shown{{"Segment 1", 400, 1400}, {"Exercise", 600, 800}, {"Chest pain", 2000, 2000}}));
    // The page before: none of them.
    ASSERT_TRUE(navigation.SetWindowStart(5 * kRate, false));
    EXPECT_TRUE(shown().empty());
    // After an edit the window is filled again, the protocol with it, after the recording's annotations.
    ASSERT_TRUE(navigation.SetWindowStart(24 * kRate, false));
    navigation.RefreshAnnotations();
    EXPECT_EQ(shown(), (Shown{{"Segment 1", -800, 200}, {"Chest pain", 800, 800}}));
    const auto& top = navigation.Page()->GetAnnotationSet(0)->GetTree().TopLevel();
    EXPECT_EQ(top.back()->data->GetAnnotationID().GetLabel(), "Chest pain");
}

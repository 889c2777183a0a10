// What the adjustment dialog does to its annotations: keyboard moves within the neighbours, Cancel and OK, the RR
// shown after a move, families with their buttons and playback, and the fiducial markers' order rules.

#include "modules/stripeditor/BeatAdjustment.h"

#include "platform/os/UserPrompt.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::StripEditor;

namespace {

// A one-lead ECG of 2 s at 250 Hz with beats at the given samples.
std::unique_ptr<CECG> BeatsECG(const std::vector<double>& beats, CECGAnnotationSet** set = nullptr) {
    auto ecg = std::make_unique<CECG>();
    auto* channel = ecg->AddChannel(CLeadID(LeadSpecification::LEAD_II, ""), 200, 250, 500);
    // The signal is flat, and its 500 samples at 250 per second make the 2 s of the recording, so
    // 499 is the last sample a beat can stand on.
    for (int i = 0; i < 500; ++i)
        channel->push_back(0);
    CECGAnnotationSet* annotations = ecg->AddAnnotationSet();
    for (double start : beats)
        annotations->AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(start);
    // The caller gets a plain pointer into the ECG that is returned, so the tests hold on to the
    // ECG for as long as they use the set.
    if (set)
        *set = annotations;
    return ecg;
}

// The default lead is the one channel BeatsECG creates. The order rules are checked per lead, so a
// marker that is to limit another has to be given the same lead.
CECGAnnotationPtr Marker(CECGAnnotationSet& set, ANNOTATION_TYPE type, double start,
                         const CLeadID& lead = CLeadID(LeadSpecification::LEAD_II, "")) {
    CECGAnnotationPtr marker = set.AddAnnotationOfType(type);
    marker->SetLeadID(lead);
    marker->SetStart(start);
    return marker;
}

} // namespace

TEST(BeatAdjustment, KeyboardMovesStayBetweenTheNeighbours) {
    // The gap of ten samples between 170 and 180 is chosen so that a ten-sample step to the right
    // lands exactly on the neighbour, while a one-sample step still fits.
    auto ecg = BeatsECG({100, 170, 180});
    // The caller's annotation is a separate object that is not in the ECG's set. The adjustment
    // still has a current beat afterwards, found from the type and start given here.
    CECGAnnotation caller{CAnnotationID(AT_BEAT_NORMAL)};
    caller.SetStart(170);
    CBeatAdjustment adjust(ecg.get(), &caller, AM_BEAT, 0, 0, false);
    ASSERT_TRUE(adjust.Current());
    int changes = 0;
    // Kind 0 is what a move reports and kind 1 a deletion, so this counts successful moves alone.
    adjust.m_sigAnnotationChanged.connect([&](int kind, const CECGAnnotation&) { changes += kind == 0; });
    EXPECT_FALSE(adjust.OnFeature("MoveBeatRight_10"));
    EXPECT_TRUE(adjust.OnFeature("MoveBeatRight_1"));
    EXPECT_EQ(adjust.Current()->GetStart(), 171);
    // The step goes from 171 to 161, which is still past the neighbour at 100, so the second
    // operand makes the whole expression false. A refused step would pass here too; the count of
    // two changes below is what shows that the beat moved.
    EXPECT_FALSE(adjust.OnFeature("MoveBeatLeft_10") && adjust.Current()->GetStart() <= 100);
    EXPECT_EQ(changes, 2);
    // Cancel puts the caller's annotation back; OK hands over the moved one.
    adjust.Restore();
    EXPECT_EQ(caller.GetStart(), 170);
    // Accept runs after Restore on the same object, so the expected value is read from Current()
    // instead of being written as a number.
    adjust.Accept();
    EXPECT_EQ(caller.GetStart(), adjust.Current()->GetStart());

    // The first beat with no neighbour before it reaches sample 0 and no further.
    auto early = BeatsECG({5, 100});
    CECGAnnotation first{CAnnotationID(AT_BEAT_NORMAL)};
    first.SetStart(5);
    CBeatAdjustment left(early.get(), &first, AM_BEAT, 0, 0, false);
    // Five steps lead from 5 to 0, and the sixth is refused because it would give a negative
    // sample.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(left.Move(-1)) << i;
    EXPECT_FALSE(left.Move(-1));
    EXPECT_EQ(left.Current()->GetStart(), 0);
    // The last beat stops before the end of the ECG (2 s at 250 Hz).
    auto late = BeatsECG({100, 498});
    CECGAnnotation last{CAnnotationID(AT_BEAT_NORMAL)};
    last.SetStart(498);
    CBeatAdjustment right(late.get(), &last, AM_BEAT, 0, 0, false);
    // One step reaches 499, the last of the 500 samples; the next would be 500 and is refused.
    EXPECT_TRUE(right.Move(1));
    EXPECT_FALSE(right.Move(1));
    // Read-only and no annotation: nothing moves.
    CBeatAdjustment readOnly(ecg.get(), &caller, AM_BEAT, 0, 0, true);
    EXPECT_FALSE(readOnly.OnFeature("MoveBeatRight_1"));
    // Without an annotation in beat mode there is no current beat, and a feature that needs one
    // returns false instead of failing.
    CBeatAdjustment none(ecg.get(), nullptr, AM_BEAT, 0, 0, false);
    EXPECT_FALSE(none.Current());
    EXPECT_FALSE(none.OnFeature("Delete"));
}

TEST(BeatAdjustment, InformationLineShowsTheMovedRR) {
    CECGAnnotationSet* set = nullptr;
    // The beats stand 200 samples apart, which at 4 ms a sample is the 800 ms stored below as the
    // RR value.
    auto ecg = BeatsECG({100, 300}, &set);
    CECGAnnotationPtr beat = set->GetAnnotationsOfType(AT_BEAT_NORMAL)[1];
    // The RR value hangs under the beat that ends the interval. The information line reads it from
    // there and adjusts it by the distance moved.
    set->AddAnnotationOfTypeUnder(AT_RR_VALUE, beat)->SetValue("800");
    CECGAnnotation caller(*beat);
    CBeatAdjustment adjust(ecg.get(), &caller, AM_BEAT, 0, 0, false);
    ASSERT_TRUE(adjust.Move(5));
    // Five samples at 4 ms add 20 ms to the stored 800. The trailing tab is part of the text.
    EXPECT_EQ(adjust.InformationLine(), std::string(GetAnnotationTypeLabel(AT_RR_VALUE)) + ": 820 ms\t");
    int deleted = 0;
    // The deletion is reported with the annotation still readable and at its moved position, 300 +
    // 5 = 305, so a listener can tell which beat went.
    adjust.m_sigAnnotationChanged.connect([&](int kind, const CECGAnnotation& a) {
        deleted += kind == 1;
        EXPECT_EQ(a.GetStart(), 305);
    });
    EXPECT_TRUE(adjust.OnFeature("Delete"));
    EXPECT_EQ(deleted, 1);
    // Deleting acts on the ECG's own set, not only on the adjustment's current beat: of the two
    // beats one is left.
    EXPECT_EQ(set->GetAnnotationsOfType(AT_BEAT_NORMAL).size(), 1u);
}

TEST(BeatAdjustment, FamiliesButtonsAndPlayback) {
    CECGAnnotationSet* set = nullptr;
    auto ecg = BeatsECG({}, &set);
    Marker(*set, AT_QON, 100);
    // The two numbers are the index of the current family, counted from 0, and the number of
    // families. With no families, every way of moving on and playback are unavailable, although
    // the ECG has a marker.
    CBeatAdjustment none(ecg.get(), nullptr, AM_MARKER, 0, 0, false);
    EXPECT_FALSE(none.CanGoFirst() || none.CanGoPrevious() || none.CanGoNext() || none.CanGoLast() || none.CanPlay());
    EXPECT_FALSE(none.OnFeature("GoToNextInSelection"));

    CBeatAdjustment adjust(ecg.get(), nullptr, AM_MARKER, 0, 3, false);
    std::vector<int> families;
    // The signal carries the index counted from 0, whereas the information line counts from 1.
    adjust.m_sigFamilyChanged.connect([&](int index) { families.push_back(index); });
    EXPECT_EQ(adjust.InformationLine(), "Current Family 1 of 3");
    EXPECT_TRUE(adjust.CanGoNext());
    EXPECT_FALSE(adjust.CanGoPrevious());
    EXPECT_TRUE(adjust.TogglePlay());
    EXPECT_TRUE(adjust.TakePlayStateChanged());
    // Each tick goes one family further. The first leads from 0 to 1 and playback goes on, because
    // family 2 is still to come; the second reaches 2 and ends playback in the same tick.
    adjust.PlayTick();
    EXPECT_TRUE(adjust.Playing());
    adjust.PlayTick();
    EXPECT_FALSE(adjust.Playing()); // stops on the last family by itself
    EXPECT_TRUE(adjust.TakePlayStateChanged());
    EXPECT_EQ(families, (std::vector<int>{1, 2}));
    // Nothing is left to play after the last family, so playback can't be started again from
    // there.
    EXPECT_FALSE(adjust.CanPlay());
    // The feature name must match letter for letter, including the small s that its counterpart
    // GoToNextInSelection writes as a capital.
    EXPECT_TRUE(adjust.OnFeature("GoToPrevInselection"));
    EXPECT_EQ(adjust.FamilyIndex(), 1);
}

TEST(BeatAdjustment, MarkersKeepTheirOrderOnALead) {
    CECGAnnotationSet* set = nullptr;
    auto ecg = BeatsECG({}, &set);
    const CLeadID leadII(LeadSpecification::LEAD_II, "");
    Marker(*set, AT_QON, 100);
    Marker(*set, AT_TOFF, 300);
    Marker(*set, AT_ISO, 150);
    // The R max fits strictly between the Q onset at 100 and the T offset at 300. Sample 90 lies
    // before the onset, and 300 is refused because a marker may not share its neighbour's sample.
    EXPECT_TRUE(CanPlaceMarker(set, CAnnotationID(AT_RMAX), 200, leadII));
    EXPECT_FALSE(CanPlaceMarker(set, CAnnotationID(AT_RMAX), 90, leadII));
    EXPECT_FALSE(CanPlaceMarker(set, CAnnotationID(AT_RMAX), 300, leadII));
    EXPECT_TRUE(CanPlaceMarker(set, CAnnotationID(AT_RMAX), 90, CLeadID(LeadSpecification::LEAD_I, "")));
    // AT_ISO is not bound by the order: it may stand at 400, past the T offset.
    EXPECT_TRUE(CanPlaceMarker(set, CAnnotationID(AT_ISO), 400, leadII));

    CBeatAdjustment adjust(ecg.get(), nullptr, AM_MARKER, 0, 1, false);
    std::string message;
    // The answerer replies to message boxes while it is in scope, so the refusal below can show
    // its text without waiting for a user.
    Platform::CScopedAnswerer box([&](const std::string& text, const std::string&, unsigned) {
        message = text;
        return Platform::IDOK;
    });
    EXPECT_FALSE(adjust.InsertMarker(AT_RMAX, 90, leadII));
    EXPECT_EQ(message, "Selected annotation (R Max) cannot be place here");
    ASSERT_TRUE(adjust.InsertMarker(AT_SOFF, 250, leadII));
    // A second Q onset moves the one there.
    ASSERT_TRUE(adjust.InsertMarker(AT_QON, 120, leadII));
    EXPECT_EQ(set->GetAnnotationsOfType(AT_QON).size(), 1u);
    EXPECT_EQ(set->GetAnnotationsOfType(AT_QON)[0]->GetStart(), 120);

    // Dragging the S offset stops one sample after the Q onset and one before the T offset.
    CECGAnnotationPtr soff = set->GetAnnotationsOfType(AT_SOFF)[0];
    adjust.SelectMarker(soff);
    // The refused R max was not added, so the Q onset at 120 is the nearest bound. The AT_ISO
    // marker at 150 lies closer to the S offset at 250 but is passed over, and the drag to 121
    // crosses it.
    EXPECT_EQ(adjust.PreviousBound().GetType(), AT_QON);
    EXPECT_EQ(adjust.NextBound().GetType(), AT_TOFF);
    EXPECT_FALSE(adjust.DragCurrentTo(120));
    EXPECT_TRUE(adjust.DragCurrentTo(121));
    EXPECT_FALSE(adjust.DragCurrentTo(300));
    EXPECT_TRUE(adjust.DragCurrentTo(299));

    int all = 0, deleted = 0;
    adjust.m_sigAllMarkersDeleted.connect([&] { ++all; });
    adjust.m_sigAnnotationChanged.connect([&](int kind, const CECGAnnotation&) { deleted += kind == 1; });
    // Deleting the current marker also leaves the adjustment without one, so that no later move
    // can act on a removed annotation.
    adjust.DeleteMarker(soff);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(set->GetAnnotationsOfType(AT_SOFF).empty());
    EXPECT_FALSE(adjust.Current());
    // A null marker stands for all markers. It raises its own signal, which the single deletion
    // before it did not.
    adjust.DeleteMarker(nullptr);
    EXPECT_EQ(all, 1);
}

TEST(BeatAdjustment, MeasuresAreListedPerVisibleLeadWithTheirUnits) {
    CECGAnnotationSet* set = nullptr;
    auto ecg = BeatsECG({}, &set);
    const CLeadID leadI(LeadSpecification::LEAD_I, ""), leadII(LeadSpecification::LEAD_II, "");
    const CLeadID combined(LeadSpecification::LEAD_VECTOR_MAGNITUDE, "");
    for (const auto& [label, value, lead] :
         std::vector<std::tuple<std::string, std::string, CLeadID>>{{"QT", "412 ms", leadII},
                                                                    {"ST", "0.237 mV", leadII},
                                                                    {"PR", "160 ms", leadI},
                                                                    {"QRS", "96 ms", combined}}) {
        // A measure has no type of its own: it is identified by the numeric mode together with its
        // label, and the label becomes the first column of its row.
        CECGAnnotationPtr measure = set->AddAnnotation(CAnnotationID(AM_NUMERIC, label));
        measure->SetLeadID(lead);
        measure->SetValue(value);
    }
    // A marker on lead II is added to show that annotations of other modes stay out of the rows.
    Marker(*set, AT_QON, 100);
    const CBeatAdjustment adjustment(ecg.get(), nullptr, AM_MARKER, 0, 1, false);
    using Rows = std::vector<std::pair<std::string, std::string>>;

    // The sections follow the order of the leads passed in, here II before I, and the QRS of the
    // combined lead is left out because the last argument is false.
    const auto leads = adjustment.Measures(AM_NUMERIC, "Derived", {leadII, leadI}, false);
    ASSERT_EQ(leads.size(), 2u);
    EXPECT_EQ(leads[0].title, "Derived (II)");
    // Ten and above without decimals, below ten with two.
    EXPECT_EQ(leads[0].rows, (Rows{{"QT", "412 ms"}, {"ST", "0.24 mV"}}));
    EXPECT_EQ(leads[1].title, "Derived (I)");
    EXPECT_EQ(leads[1].rows, (Rows{{"PR", "160 ms"}}));

    // With the last argument true, the combined lead's measures replace those of the single leads,
    // even though lead II is the one passed as visible.
    const auto vm = adjustment.Measures(AM_NUMERIC, "Derived", {leadII}, true);
    ASSERT_EQ(vm.size(), 1u);
    EXPECT_EQ(vm[0].title, "Derived (VM)");
    EXPECT_EQ(vm[0].rows, (Rows{{"QRS", "96 ms"}}));

    // No visible lead, or no measures of the mode: nothing.
    EXPECT_TRUE(adjustment.Measures(AM_NUMERIC, "Derived", {}, false).empty());
    EXPECT_TRUE(adjustment.Measures(AM_ALARM, "Derived", {leadII}, false).empty());
}

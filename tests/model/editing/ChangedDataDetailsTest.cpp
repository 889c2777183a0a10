/*
 * Fills change records by hand and checks what they answer about an edit: whether it touches beats
 * or noise, affects RR and heart rate, or makes the rhythm or beat-to-beat analysis obsolete.
 * Small helpers build one beat or one relabelling, and a table of cases puts the same five
 * questions to a new record each time. The last two tests follow a record through copying and
 * resetting, including a snapshot text that another thread is still making.
 */
#include "model/editing/ChangedDataDetails.h"

#include <gtest/gtest.h>

#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::AnnotationSpecification;

namespace {

// Beats built without a start all sit at 100, so a case that needs two separate beats or a shift
// has to pass a start of its own.
CECGAnnotation Beat(ANNOTATION_TYPE type, double start = 100) {
    CECGAnnotation beat{CAnnotationID(type)};
    beat.SetStart(start);
    return beat;
}

// The entry itself holds the annotation after the change and m_PreviousAnnotation the one before.
// Both start at 100, so nothing but the type differs.
CChangesObject Relabel(ANNOTATION_TYPE before, ANNOTATION_TYPE after) {
    CChangesObject entry(Beat(after));
    entry.m_PreviousAnnotation = Beat(before);
    return entry;
}

// The field order matters: Ask and the expected values in the table are filled by position, and as
// all five are bool, a swap would compile unnoticed.
struct Answers {
    bool touches, rr, rhythmObsolete, b2bObsolete, rhythms;
};

Answers Ask(const CChangedDataDetails& c) {
    return {c.TouchesBeatsOrNoise(), c.AffectsRRAndHR(), c.MakesRhythmAnalysisObsolete(), c.MakesBeatToBeatObsolete(),
            c.AddsOrDeletesRhythms()};
}

} // namespace

TEST(ChangedDataDetails, FreshRecordAnswersNo) {
    CChangedDataDetails record;
    const Answers a = Ask(record);
    EXPECT_FALSE(a.touches || a.rr || a.rhythmObsolete || a.b2bObsolete || a.rhythms);
    EXPECT_FALSE(record.HasShiftedBeat());
    EXPECT_FALSE(record.HasDetectionShift());
    // Given an empty argument both static tests answer yes, although the fresh record itself
    // answers no throughout.
    EXPECT_TRUE(CChangedDataDetails::HasArtefactTransition({}));
    EXPECT_TRUE(CChangedDataDetails::HasBeatToBeatTransition({}));
}

TEST(ChangedDataDetails, TestsFollowTheKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(CChangedDataDetails&)> fill;
        Answers expected;
    };
    // Neighbouring rows differ in one respect to separate the answers. N to S affects RR and heart
    // rate but leaves both analyses standing, while S to V leaves RR alone and makes only
    // beat-to-beat obsolete.
    const Case cases[] = {
        {"two normal beats deleted",
         [](CChangedDataDetails& c) {
             c.m_vDeleted.emplace_back(Beat(AT_BEAT_NORMAL));
             c.m_vDeleted.emplace_back(Beat(AT_BEAT_NORMAL, 300));
         },
         {true, true, true, true, false}},
        {"V beats deleted",
         [](CChangedDataDetails& c) { c.m_vDeleted.emplace_back(Beat(AT_BEAT_PVC)); },
         {true, true, true, false, false}},
        {"artefacts deleted",
         [](CChangedDataDetails& c) { c.m_vDeleted.emplace_back(Beat(AT_BEAT_ARTEFACT)); },
         {true, true, false, false, false}},
        {"N to S",
         [](CChangedDataDetails& c) { c.m_vModified.push_back(Relabel(AT_BEAT_NORMAL, AT_BEAT_SPRVNT)); },
         {true, true, false, false, false}},
        {"S to V",
         [](CChangedDataDetails& c) { c.m_vModified.push_back(Relabel(AT_BEAT_SPRVNT, AT_BEAT_PVC)); },
         {true, false, false, true, false}},
        {"N to V",
         [](CChangedDataDetails& c) { c.m_vModified.push_back(Relabel(AT_BEAT_NORMAL, AT_BEAT_PVC)); },
         {true, true, false, true, false}},
        {"N to artefact",
         [](CChangedDataDetails& c) { c.m_vModified.push_back(Relabel(AT_BEAT_NORMAL, AT_BEAT_ARTEFACT)); },
         {true, true, true, true, false}},
        {"rhythm deleted",
         [](CChangedDataDetails& c) {
             // No start or end is set, because the type is enough here: a rhythm episode is
             // neither beat nor noise, so only the last answer turns to yes.
             CECGAnnotation episode{CAnnotationID(AT_AFIB)};
             c.m_vDeleted.emplace_back(episode);
         },
         {false, false, false, false, true}},
        {"noise added",
         [](CChangedDataDetails& c) { c.m_vAdded.emplace_back(CECGAnnotation(NoiseRegionAnnotationID())); },
         {true, true, true, true, false}},
        {"normal beat shifted",
         [](CChangedDataDetails& c) {
             // Both halves are normal beats and differ only in start, 105 against the default 100,
             // so the move alone causes the yes answers.
             c.m_ShiftedBeat = {Beat(AT_BEAT_NORMAL, 105), Beat(AT_BEAT_NORMAL)};
         },
         {true, true, true, true, false}},
        {"V beat shifted",
         [](CChangedDataDetails& c) {
             // The same move of 5 with a V beat keeps beat-to-beat at no, in line with the row
             // that deletes a V beat.
             c.m_ShiftedBeat = {Beat(AT_BEAT_PVC, 105), Beat(AT_BEAT_PVC)};
         },
         {true, true, true, false, false}},
        {"whole template relabelled",
         [](CChangedDataDetails& c) {
             // Unlike the single N to S row, the same two types recorded for a whole template give
             // no for RR and yes for rhythm.
             c.m_vRelabelledWithTemplate.emplace_back(Beat(AT_BEAT_SPRVNT), Beat(AT_BEAT_NORMAL));
         },
         {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        // A new record per case keeps one fill from leaking into the next. The case name goes into
        // the message because all rows fail on the same lines.
        CChangedDataDetails record;
        c.fill(record);
        const Answers a = Ask(record);
        EXPECT_EQ(a.touches, c.expected.touches) << c.name;
        EXPECT_EQ(a.rr, c.expected.rr) << c.name;
        EXPECT_EQ(a.rhythmObsolete, c.expected.rhythmObsolete) << c.name;
        EXPECT_EQ(a.b2bObsolete, c.expected.b2bObsolete) << c.name;
        EXPECT_EQ(a.rhythms, c.expected.rhythms) << c.name;
    }
}

TEST(ChangedDataDetails, CopiesAreIndependentAndResetClearsEverything) {
    CChangedDataDetails record;
    record.m_vDeleted.emplace_back(Beat(AT_BEAT_NORMAL));
    record.m_ShiftedBeat = {Beat(AT_BEAT_NORMAL, 105), Beat(AT_BEAT_NORMAL)};
    record.m_sSnapshot = "snapshot";
    record.m_bHasSnapshot = true;
    const CChangedDataDetails copy = record;
    // The snapshot (a session image of megabytes) is shared by the copies, not copied.
    EXPECT_EQ(copy.m_sSnapshot.Text().data(), record.m_sSnapshot.Text().data());
    record.Reset();
    EXPECT_TRUE(record.m_vDeleted.empty());
    EXPECT_FALSE(record.HasShiftedBeat());
    // Reset puts the empty annotation back into the pair instead of leaving the old beat behind a
    // cleared flag.
    EXPECT_EQ(record.m_ShiftedBeat.first, record.m_NoAnnotation);
    EXPECT_EQ(record.m_sSnapshot, "");
    EXPECT_FALSE(record.m_bHasSnapshot);
    // Resetting the original must not reach the copy, even though both pointed at the same text
    // just before.
    EXPECT_EQ(copy.m_vDeleted.size(), 1u);
    EXPECT_TRUE(copy.HasShiftedBeat());
    EXPECT_EQ(copy.m_sSnapshot, "snapshot");
}

// A snapshot still being made on another thread: the copies that share it read one text once it is made, a reset
// forgets it, and what making it threw reaches every reader.
TEST(ChangedDataDetails, ASnapshotBeingMadeIsReadOnceMadeAndItsFailureByEveryReader) {
    std::promise<std::string> made;
    CChangedDataDetails record;
    record.m_sSnapshot = CSharedText(made.get_future().share());
    record.m_bHasSnapshot = true;
    // Copied before the text exists, so the copy has to hold the pending result and not a finished
    // string.
    const CChangedDataDetails copy = record;
    std::thread maker([&made] { made.set_value("image"); });
    // The maker may not have run yet, so this comparison has to wait for the value. The join must
    // still come before the end of the test, since the thread uses the promise by reference.
    EXPECT_EQ(copy.m_sSnapshot, "image");
    maker.join();
    EXPECT_EQ(copy.m_sSnapshot.Text().data(), record.m_sSnapshot.Text().data());
    record.Reset();
    EXPECT_EQ(record.m_sSnapshot, "");
    EXPECT_EQ(copy.m_sSnapshot, "image");
    record.m_sSnapshot = "again";
    EXPECT_EQ(record.m_sSnapshot, "again");

    std::promise<std::string> failing;
    const CSharedText text(failing.get_future().share());
    const CSharedText shared = text;
    // The failure is stored before the first read, so no thread is needed. A shared future throws
    // its stored exception again on each read, which is why both texts are expected to throw.
    failing.set_exception(std::make_exception_ptr(std::runtime_error("the compressor failed")));
    EXPECT_THROW(text.Text(), std::runtime_error);
    EXPECT_THROW(shared.Text(), std::runtime_error);
}

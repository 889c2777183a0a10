/*
 * Checks how beats are sorted into families by a bin key, and how groups are kept in a list. A
 * helper puts a beat into the recording's annotation set and hands back its position, which a
 * group then turns into a key or files under the family of that key. Keys come from the beat's
 * start or from its RR value, rounded down to a multiple of the bin width, or are the start itself
 * in beat-to-beat mode. Groups hold a pointer to the recording, so it has to outlive them.
 */
#include "model/FamiliesGroup.h"

#include "TestRecording.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

// Gives each test a fresh recording of 10000 samples at 200 per second. Groups are locals of the
// test body, so they are gone before the recording they point to.
class FamiliesGroupTest : public ::testing::Test {
protected:
    FamiliesGroupTest() : recording(200, 10000) {}

    // Adds the beat first, because the RR value is attached under the beat's own node, which
    // FindNode looks up. The value is stored as text in whole milliseconds, so 800 becomes "800
    // ms" and a fraction would be cut off. NaN, the default, leaves the beat without an RR value.
    CBeatPosition Beat(double start, double rr = std::nan(""), ANNOTATION_TYPE type = AT_BEAT_NORMAL) {
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        auto beat = set.AddAnnotationOfType(type);
        beat->SetStart(start);
        const auto position = set.FindNode(beat.get());
        if (!std::isnan(rr))
            set.AddAnnotationOfType(AT_RR_VALUE, position)->SetValue(std::to_string(int(rr)) + " ms");
        return position;
    }

    CFamilyGroupProperties Properties(ECG_FAMILY_TYPE type, double bin, const std::string& name = "Group") {
        CFamilyGroupProperties p;
        p.m_eFamilyType = type;
        p.m_fBinDimension = bin;
        p.m_pHolter = &recording;
        p.m_strName = name;
        return p;
    }

    // The expectation does not stop the test, so a beat without a key is reported as a failure
    // here and yields -1, unless GetBinKey wrote something else.
    double KeyOf(const CFamiliesGroup& group, const CBeatPosition& beat) {
        double key = -1;
        EXPECT_TRUE(group.GetBinKey(beat, key));
        return key;
    }

    Testing::CTestRecording recording;
};

// Returns the message so that tests can compare its exact text. An empty result means nothing was
// thrown; anything not derived from std::exception passes through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(FamiliesGroupTest, TimeBinsAndEmptyFamiliesAreDeleted) {
    CFamiliesGroup group(Properties(ECGFT_TIME, 7500));
    // These starts sit on both sides of a bin edge: 0 and 7499 share key 0, while 7500 opens the
    // next bin, since the lower edge belongs to the bin.
    const auto b0 = Beat(0), b7499 = Beat(7499), b7500 = Beat(7500);
    EXPECT_EQ(KeyOf(group, b0), 0);
    EXPECT_EQ(KeyOf(group, b7499), 0);
    EXPECT_EQ(KeyOf(group, b7500), 7500);
    for (const auto& b : {b0, b7499, b7500})
        ASSERT_NE(group.AddBeat(b), nullptr);
    ASSERT_EQ(group.GetFamilyCount(), 2u);
    EXPECT_EQ(group.GetFamily(0)->GetBeatCount(), 2);
    EXPECT_EQ(group.FindFamilyOfBeat(b7500), group.GetFamily(7500));
    // This beat is the only one in its family, so with true as second argument the removal takes
    // the family away too.
    group.RemoveBeat(b7500, true);
    EXPECT_EQ(group.GetFamilyCount(), 1u);
    EXPECT_EQ(group.GetFamily(7500), nullptr);
}

TEST_F(FamiliesGroupTest, RRBins) {
    CFamiliesGroup group(Properties(ECGFT_RR_RATE, 50));
    EXPECT_EQ(KeyOf(group, Beat(100, 800)), 800);
    // 799 / 50 is 15.98, rounded down to 15, which gives key 750; the value is not rounded to the
    // nearest bin.
    EXPECT_EQ(KeyOf(group, Beat(200, 799)), 750);
    EXPECT_EQ(KeyOf(group, Beat(300, 30)), 0);
    double key = 0;
    EXPECT_FALSE(group.GetBinKey(Beat(400), key)); // no RR value
}

TEST_F(FamiliesGroupTest, PeriodBoundsAreIncluded) {
    auto p = Properties(ECGFT_TIME, 500);
    p.m_fStartPeriod = 1000;
    p.m_fEndPeriod = 2000;
    CFamiliesGroup group(p);
    EXPECT_NE(group.AddBeat(Beat(1000)), nullptr);
    EXPECT_NE(group.AddBeat(Beat(2000)), nullptr);
    EXPECT_EQ(group.AddBeat(Beat(2001)), nullptr);
    EXPECT_EQ(group.AddBeat(Beat(999)), nullptr);
}

TEST_F(FamiliesGroupTest, BeatToBeatNeedsSignalAroundTheBeat) {
    // A bin width of 0 is accepted for this type, as the key is the beat's own start.
    CFamiliesGroup group(Properties(ECGFT_TIME_BEAT_TO_BEAT, 0));
    double key = 0;
    // The limits match a window of 80 samples before the beat and 160 after it. Start 79 would
    // reach back to -1, and 9840 would reach sample 10000, one past the last index 9999.
    EXPECT_FALSE(group.GetBinKey(Beat(79), key));
    EXPECT_TRUE(group.GetBinKey(Beat(80), key));
    EXPECT_FALSE(group.GetBinKey(Beat(9840), key));
    EXPECT_TRUE(group.GetBinKey(Beat(9839), key));
    EXPECT_EQ(key, 9839);
    CBeatsFamily* family = group.AddBeat(Beat(500));
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->GetKey(), 500);
    // A beat-to-beat family holds a single beat, so adding a second one directly throws instead of
    // returning a failure value.
    EXPECT_THROW(family->AddBeat(Beat(501)), std::runtime_error);
}

TEST_F(FamiliesGroupTest, ArtefactsAndCalibrationGetNoFamily) {
    CFamiliesGroup group(Properties(ECGFT_TIME, 1000));
    for (ANNOTATION_TYPE type : {AT_BEAT_ARTEFACT, AT_BEAT_CALIB}) {
        const auto beat = Beat(100, std::nan(""), type);
        EXPECT_EQ(group.AddBeat(beat), nullptr);
        EXPECT_EQ(group.FindFamilyOfBeat(beat), nullptr);
    }
    // The same start of 100 is accepted for another type, which shows that the beats above were
    // refused for their type and not for their place.
    EXPECT_NE(group.AddBeat(Beat(100, std::nan(""), AT_BEAT_PVC)), nullptr);
}

TEST_F(FamiliesGroupTest, FamiliesByKeyAndPosition) {
    CFamiliesGroup group(Properties(ECGFT_TIME, 1000));
    // Families are created in descending key order on purpose: positions follow ascending keys, so
    // 1000 gets position 0 and 2000 position 1. Creating an existing key returns the family
    // already there.
    CBeatsFamily* a = group.CreateFamily(2000);
    EXPECT_EQ(group.CreateFamily(2000), a);
    CBeatsFamily* b = group.CreateFamily(1000);
    EXPECT_EQ(group.GetFamilyPos(b), 0);
    EXPECT_EQ(group.GetFamilyPos(a), 1);
    EXPECT_EQ(group.GetFamilyPos(nullptr), -1);
    EXPECT_EQ(group.GetFamilyByPos(1), a);
    EXPECT_EQ(ErrorOf([&] { group.GetFamilyByPos(2); }), "CFamiliesGroup::GetFamilyByPos - Pos out of boundary");
    EXPECT_EQ(ErrorOf([&] { group.DeleteFamilyByPos(2); }), "CFamiliesGroup::DeleteFamilyByPos - Pos out of boundary");
    CFamiliesGroup other(Properties(ECGFT_TIME, 1000));
    // Deletion by pointer looks for that very family in the group, so one owned by another group
    // is refused with an exception.
    CBeatsFamily* stranger = other.CreateFamily(0);
    EXPECT_EQ(ErrorOf([&] { group.DeleteFamilyByPtr(stranger); }),
              "CFamiliesGroup::DeleteFamilyByPtr - pFamily pointer not found");
    group.DeleteFamilyByPtr(b);
    EXPECT_EQ(group.GetFamilyCount(), 1u);
}

TEST_F(FamiliesGroupTest, TinyBinWidthCannotHangBinning) {
    // A bin width from a damaged file: the beat is left out instead of being binned step by step for ever.
    CFamiliesGroup group(Properties(ECGFT_TIME, 1e-300));
    double key = 0;
    EXPECT_FALSE(group.GetBinKey(Beat(9000), key));
    // A sensible small bin over a long recording still gets its key at once.
    CFamiliesGroup fine(Properties(ECGFT_TIME, 1));
    auto beat = Beat(0);
    (*beat)->SetStart(3.5e8);
    // With a width of 1 the key equals the start, although 3.5e8 bins lie below it.
    EXPECT_EQ(KeyOf(fine, beat), 3.5e8);
}

TEST_F(FamiliesGroupTest, KeysOfASyntheticDayMatchTheirBins) {
    TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 600;
    options.mix = TestSupport::SEventMix::None();
    const TestSupport::CSyntheticHolter synthetic(options);
    // 30 seconds at 200 samples per second make bins of 6000 samples, so 600 seconds of beats fill
    // 20 families.
    CFamiliesGroup time(Properties(ECGFT_TIME, 30 * 200.0, "Time"));
    CFamiliesGroup rr(Properties(ECGFT_RR_RATE, 50, "RR"));
    std::int64_t previous = -1;
    std::size_t beats = 0;
    for (const auto& truth : synthetic.Truth().beats) {
        // The first beat has no predecessor, hence no RR value, and is kept out of the RR group.
        // Each sample of distance counts 5 ms, so the value is whole and loses nothing when Beat
        // writes it as text.
        const double rrMs = previous < 0 ? std::nan("") : double((truth.sample - previous) * 1000 / 200);
        previous = truth.sample;
        const auto beat = Beat(double(truth.sample), rrMs);
        CBeatsFamily* family = time.AddBeat(beat);
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->GetKey(), std::floor(truth.sample / 6000.0) * 6000.0);
        if (!std::isnan(rrMs)) {
            CBeatsFamily* rrFamily = rr.AddBeat(beat);
            ASSERT_NE(rrFamily, nullptr);
            EXPECT_EQ(rrFamily->GetKey(), std::floor(rrMs / 50) * 50);
        }
        ++beats;
    }
    EXPECT_EQ(time.GetFamilyCount(), 20u);
    // Adding up the family sizes shows that no beat was lost or counted twice.
    std::size_t listed = 0;
    for (const auto& [key, family] : time.GetFamilies())
        listed += std::size_t(family->GetBeatCount());
    EXPECT_EQ(listed, beats);
}

TEST(FamiliesGroupList, NamesAreUniqueAndCaseSensitive) {
    Testing::CTestRecording recording(200, 1000);
    CFamiliesGroupList list(recording.GetFamiliesGroups());
    CFamilyGroupProperties p;
    p.m_eFamilyType = ECGFT_TIME;
    p.m_fBinDimension = 100;
    p.m_pHolter = &recording;
    p.m_strName = "Time bin";
    CFamiliesGroup* first = list.AddGroup(p);
    ASSERT_NE(first, nullptr);
    // A name already in the list yields a null pointer, whereas the zero bin width further down
    // throws. Neither case changes the count.
    EXPECT_EQ(list.AddGroup(p), nullptr);
    p.m_strName = "time bin";
    EXPECT_NE(list.AddGroup(p), nullptr);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.FindGroupByName("Time bin"), first);
    EXPECT_EQ(list.GetGroup(2), nullptr);
    p.m_strName = "broken";
    p.m_fBinDimension = 0;
    EXPECT_THROW(list.AddGroup(p), std::runtime_error);
    EXPECT_EQ(list.GetCount(), 2u);
}

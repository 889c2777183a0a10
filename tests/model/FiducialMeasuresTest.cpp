/*
 * Checks how measures such as QT, QRS and R amplitude are built from single fiducial points,
 * limited to a requested count per lead, and filtered by duration range. The fixture holds two
 * annotation sets: tests place points in one, and the computing functions write measures to the
 * other. Positions are in samples, so an expected duration in milliseconds depends on the sample
 * rate passed in.
 */
#include "model/FiducialMeasures.h"
#include "model/ECG.h"
#include "model/LeadAnnotationMap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::LeadSpecification;

namespace {

const CLeadID kI(LEAD_I, "");
const CLeadID kII(LEAD_II, "");

class FiducialMeasures : public ::testing::Test {
protected:
    CECGAnnotationPtr Point(ANNOTATION_TYPE type, double position, int beat = 1, const CLeadID& lead = kII,
                            double level = std::nan("")) {
        auto point = fiducials.AddAnnotationOfType(type);
        point->SetStart(position);
        point->SetTemplateNumber(beat);
        point->SetLeadID(lead);
        // NaN stands for no level given, so the second extent stays unset; a level of 0.0 is still
        // stored, as the baseline point of the amplitude test needs.
        if (!std::isnan(level))
            point->GetExtent().SetSecondStart(level);
        return point;
    }

    CLeadAnnotationMap RequestOn(ANNOTATION_TYPE type, const CLeadID& lead, int count) {
        CECG ecg;
        ecg.AddChannel(LEAD_I, 200, 500, 10);
        ecg.AddChannel(LEAD_II, 200, 500, 10);
        CLeadAnnotationMap map(ecg);
        map.Add({CAnnotationID(type), lead, count, false});
        return map;
    }

    std::vector<CECGAnnotationPtr> Measures(const CECGAnnotationSet& set) {
        return std::vector<CECGAnnotationPtr>(set.begin(), set.end());
    }

    CECGAnnotationSet fiducials;
    CECGAnnotationSet target;
};

} // namespace

TEST_F(FiducialMeasures, RequestedCountLimitsMeasuresPerLead) {
    Point(AT_QON, 100, 1), Point(AT_TOFF, 300, 1);
    Point(AT_QON, 1100, 2), Point(AT_TOFF, 1310, 2);
    Point(AT_QON, 100, 1, kI); // a lone point on another lead gives nothing

    // Both beats have a complete pair, but a count of 1 keeps just beat 1: (300 - 100) * 1000 /
    // 500 = 400 ms.
    EXPECT_TRUE(ComputeRequestedMeasures(fiducials, RequestOn(AT_QT, kII, 1), target, false));
    auto measures = Measures(target);
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(measures[0]->GetType(), AT_QT);
    EXPECT_EQ(measures[0]->GetTemplateNumber(), 1);
    EXPECT_DOUBLE_EQ(measures[0]->GetDurationMs(500), 400.0);

    // A fresh set, because target already holds the QT of the first call.
    CECGAnnotationSet both;
    EXPECT_TRUE(ComputeRequestedMeasures(fiducials, RequestOn(AT_QT, kII, 2), both, false));
    measures = Measures(both);
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_EQ(measures[1]->GetTemplateNumber(), 2);
    EXPECT_DOUBLE_EQ(measures[1]->GetDurationMs(500), 420.0);
    EXPECT_TRUE(measures[1]->GetLeadID() == kII);
}

TEST_F(FiducialMeasures, BeatWithoutItsEndPointIsSkipped) {
    Point(AT_QON, 100, 1); // no T offset in beat 1
    Point(AT_SOFF, 150, 1);
    Point(AT_QON, 1100, 2), Point(AT_TOFF, 1300, 2);
    std::vector<CECGAnnotationPtr> out;
    ComputeMeasuresOfType(fiducials, AT_QT, kII, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetTemplateNumber(), 2);
}

TEST_F(FiducialMeasures, EachEndIsTheLatestPointOfItsType) {
    const CECGAnnotationSet::AnnotationList points{Point(AT_QON, 100), Point(AT_SOFF, 160), Point(AT_QON, 110),
                                                   Point(AT_SOFF, 150)};
    CECGAnnotation qrs{CAnnotationID(AT_QRS)};
    ASSERT_TRUE(BuildMeasureFromFiducialPoints(qrs, points));
    // Of the starts 100 and 110 the later wins, and of the ends 160 and 150 likewise, whatever the
    // order in the list.
    EXPECT_EQ(qrs.GetStart(), 110);
    EXPECT_EQ(qrs.GetEnd(), 160);

    // Points of one beat only: another beat's end point cannot close the measure.
    const CECGAnnotationSet::AnnotationList mixed{Point(AT_QON, 100, 1), Point(AT_SOFF, 150, 2)};
    CECGAnnotation untouched{CAnnotationID(AT_QRS)};
    EXPECT_FALSE(BuildMeasureFromFiducialPoints(untouched, mixed));
    EXPECT_TRUE(std::isnan(untouched.GetStart()));
}

TEST_F(FiducialMeasures, DeleteFlagRemovesFiducialsEvenWithoutResults) {
    Point(AT_QON, 100);
    // A lone Q onset gives no QT, so the result is false, yet the input points are deleted: the
    // caller cannot try again with them.
    EXPECT_FALSE(ComputeRequestedMeasures(fiducials, RequestOn(AT_QT, kII, 1), target, true));
    EXPECT_TRUE(fiducials.IsEmpty());
}

TEST_F(FiducialMeasures, AmplitudeIsTheLevelDifferenceInMicrovolts) {
    Point(AT_ISO, 50, 1, kII, 0.0);
    Point(AT_RMAX, 120, 1, kII, 1000.0);
    ComputeRequestedMeasures(fiducials, RequestOn(AT_RAMP, kII, 1), target, false);
    const auto measures = Measures(target);
    ASSERT_EQ(measures.size(), 1u);
    // Levels 0 and 1000 differ by 1000, and the conversion used for samples scales that to 1000 *
    // 1000 / 500 = 2000.
    EXPECT_DOUBLE_EQ(measures[0]->GetSecondDurationMs(500), 2000.0);
    EXPECT_TRUE(IsMeasureInRange(*measures[0], 500, 500));
}

TEST_F(FiducialMeasures, RangesUseStrictBounds) {
    struct Case {
        ANNOTATION_TYPE type;
        double start, end;
        int rate;
        bool inRange;
    };
    // The rows on a bound would pass if a comparison became inclusive: 10 samples at 500 Hz are
    // exactly 20 ms, and 400 samples exactly 800 ms.
    const Case cases[] = {
        {AT_QRS, 100, 150, 500, true},   // 100 ms
        {AT_QRS, 100, 150, 1000, true},  // 50 ms
        {AT_QRS, 100, 100, 500, false},  // 0 ms
        {AT_QRS, 100, 110, 500, false},  // 20 ms: on the lower bound
        {AT_QT, 0, 200, 500, true},      // 400 ms
        {AT_QT, 0, 400, 500, false},     // 800 ms: on the upper bound
        {AT_QTPEAK, 10, 10, 500, false}, // 0 ms
        {AT_PR, 0, 80, 500, true},       // 160 ms
    };
    for (const Case& c : cases) {
        CECGAnnotation measure{CAnnotationID(c.type)};
        measure.SetStart(c.start);
        measure.SetEnd(c.end);
        EXPECT_EQ(IsMeasureInRange(measure, c.rate, 200), c.inRange) << c.type << " " << c.end;
    }
    CECGAnnotation jtp{CAnnotationID(AT_JTPEAK)};
    // Asking for the range of a type that has none throws, whereas RemoveOutOfRangeMeasures below
    // keeps such an annotation.
    EXPECT_THROW(IsMeasureInRange(jtp, 500, 200), std::runtime_error);
}

TEST_F(FiducialMeasures, RemovesOnlyMeasuresOutOfRange) {
    auto add = [&](ANNOTATION_TYPE type, double start, double end) {
        auto a = target.AddAnnotationOfType(type);
        a->SetStart(start);
        if (!std::isnan(end))
            a->SetEnd(end);
        return a;
    };
    add(AT_QRS, 100, 150);                // in range
    add(AT_QRS, 100, 100);                // out
    add(AT_QT, 0, 1000);                  // out: 2000 ms
    add(AT_JTPEAK, 0, 0);                 // no range: kept
    add(AT_BEAT_NORMAL, 0, std::nan("")); // not a measure: kept
    add(AT_QT, 0, std::nan(""));          // end undefined: kept
    // With the last flag false the call just reports that something is out of range.
    EXPECT_FALSE(RemoveOutOfRangeMeasures(target, 500, 200, false));
    EXPECT_EQ(target.Size(), 6u);
    // The result describes the set before removal: two measures go, and the call still returns
    // false. The next call finds the remaining four in order and returns true.
    EXPECT_FALSE(RemoveOutOfRangeMeasures(target, 500, 200, true));
    EXPECT_EQ(target.Size(), 4u);
    EXPECT_TRUE(RemoveOutOfRangeMeasures(target, 500, 200, true));
}

TEST_F(FiducialMeasures, LeadMeasuresCheckRangesWhenAsked) {
    Point(AT_QON, 100), Point(AT_SOFF, 100); // QRS of 0 ms
    EXPECT_TRUE(ComputeLeadMeasures(fiducials, RequestOn(AT_QRS, kII, 1), target, 500, 200, false, false));
    CECGAnnotationSet checked;
    // With the check on, the 0 ms QRS is dropped, and with nothing left the call reports failure.
    EXPECT_FALSE(ComputeLeadMeasures(fiducials, RequestOn(AT_QRS, kII, 1), checked, 500, 200, false, true));
    EXPECT_TRUE(checked.IsEmpty());
}

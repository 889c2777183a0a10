/*
 * Checks how a family of beats takes in the beats of one bin and keeps its measures. The fixture
 * puts beats in a recording's annotation set, and the families under test hold positions into that
 * set, so the recording must outlive them. All families read the one shared properties object,
 * whose type and bin width decide which beats fit. Measures go in by lead and identifier, are
 * stored as fiducial points, measured values or custom measures, and come out again as
 * annotations. Refusals are checked by exception type and often by exact message, so rewording a
 * message breaks tests.
 */
#include "model/BeatsFamily.h"
#include "model/MedianECG.h"

#include "TestRecording.h"

#include <boost/numeric/conversion/converter.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::LeadSpecification;

namespace {

// As a lead filter this selects every lead: with it the annotations of both kI and kII are
// written, with kII only those of kII.
const CLeadID kAll(LEAD_UNKNOWN, "");
const CLeadID kI(LEAD_I, "");
const CLeadID kII(LEAD_II, "");

// The recording is declared before the properties that point to it, so it is built first and
// destroyed last.
class BeatsFamilyTest : public ::testing::Test {
protected:
    BeatsFamilyTest() : recording(200, 100000) {
        properties.m_eFamilyType = ECGFT_TIME;
        // Family 0 therefore takes starts from 0 to 7500, both ends included; 7501 is refused.
        properties.m_fBinDimension = 7500;
        properties.m_pHolter = &recording;
        // The order matters: a custom measure is stored under its index in this list, so "T area"
        // has key 1.
        properties.m_vCustomMeasures = {{"ST slope", "uV/s"}, {"T area", "uVs"}};
    }

    // Each call makes a new annotation, even for a start already used, and returns its position in
    // the recording's set. The set is not sorted here, so its order is that of the calls.
    CBeatPosition Beat(double start, ANNOTATION_TYPE type = AT_BEAT_NORMAL) {
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        auto beat = set.AddAnnotationOfType(type);
        beat->SetStart(start);
        return set.FindNode(beat.get());
    }

    Testing::CTestRecording recording;
    CFamilyGroupProperties properties;
};

// Gives an empty string when validation passes. Another exception type than runtime_error would
// escape and fail the test.
std::string ValidationError(const CFamilyGroupProperties& p) {
    try {
        p.Validate();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(BeatsFamilyTest, PropertiesAreValidatedRuleByRule) {
    struct Case {
        ECG_FAMILY_TYPE type;
        double bin, start, end;
        bool holter;
        const char* error;
    };
    const double nan = std::nan("");
    // Each failing row breaks one rule and meets the others. Both -1 and NaN count as an undefined
    // period bound, while 0 is a defined one, and an end equal to its start is refused. The NaN
    // bin needs its own row because a plain "<= 0" comparison is false for NaN.
    const Case cases[] = {
        {ECGFT_TIME, 100, -1, -1, false, "CFamilyGroupProperties:: m_pHolter cannot be null"},
        {ECGFT_TIME, 100, 10, -1, true,
         "CFamilyGroupProperties:: m_fStartPeriod and m_fEndPeriod must be both defined or undefined"},
        {ECGFT_TIME, 100, nan, 5, true,
         "CFamilyGroupProperties:: m_fStartPeriod and m_fEndPeriod must be both defined or undefined"},
        {ECGFT_TIME, 100, 10, 10, true, "CFamilyGroupProperties:: m_fEndPeriod can not be previous of m_fStartPeriod"},
        {ECGFT_TIME_BEAT_TO_BEAT, 1, -1, -1, true,
         "CFamilyGroupProperties:: m_fBinDimension must be 0 with ECGFT_TIME_BEAT_TO_BEAT type"},
        {ECGFT_RR_RATE, 0, -1, -1, true,
         "CFamilyGroupProperties:: m_fBinDimension can not be 0 (or less) with ECGFT_RR_RATE or ECGFT_TIME type"},
        {ECGFT_TIME, nan, -1, -1, true,
         "CFamilyGroupProperties:: m_fBinDimension can not be 0 (or less) with ECGFT_RR_RATE or ECGFT_TIME type"},
        {ECGFT_TIME, 100, 0, 10, true, ""},
        {ECGFT_TIME_BEAT_TO_BEAT, 0, -1, -1, true, ""},
    };
    for (const Case& c : cases) {
        CFamilyGroupProperties p;
        p.m_eFamilyType = c.type;
        p.m_fBinDimension = c.bin;
        p.m_fStartPeriod = c.start;
        p.m_fEndPeriod = c.end;
        p.m_pHolter = c.holter ? &recording : nullptr;
        EXPECT_EQ(ValidationError(p), c.error);
    }
    // Building a family validates its properties, so bad ones never reach a usable object.
    CFamilyGroupProperties invalid;
    EXPECT_THROW(CBeatsFamily(0, &invalid), std::runtime_error);
}

TEST_F(BeatsFamilyTest, BeatsStayInStartOrderOnceEach) {
    CBeatsFamily family(0, &properties);
    const auto b100 = Beat(100), b300 = Beat(300), other100 = Beat(100), b0 = Beat(0), b7500 = Beat(7500);
    // Six additions of five different beats: the second b100 is ignored, and the result is b0,
    // other100, b100, b300, b7500.
    for (const auto& b : {b300, b100, b100, other100, b0, b7500})
        family.AddBeat(b);
    ASSERT_EQ(family.GetBeatCount(), 5);
    EXPECT_EQ(family.GetAnnotation(0), b0);
    EXPECT_EQ(family.GetAnnotation(1), other100); // the newest of equal starts first
    EXPECT_EQ(family.GetAnnotation(2), b100);
    EXPECT_EQ(family.GetAnnotation(4), b7500); // the bin is closed at its end
    family.AddBeat(b100);                      // listed once even behind a beat of the same start
    EXPECT_EQ(family.GetBeatCount(), 5);
    try {
        family.GetAnnotation(5);
        // Without this, a call that does not throw would pass unnoticed.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CBeatsFamily::GetAnnotation index out of boundary");
    }
    // Two beats start at 100, and the count falling from 5 to 4 shows that just one of them goes.
    family.RemoveBeat(b100);
    EXPECT_EQ(family.GetBeatCount(), 4);
}

TEST_F(BeatsFamilyTest, RefusesWhatIsNotABeatOfItsBin) {
    CBeatsFamily family(0, &properties);
    auto message = [&](const CBeatPosition& b) {
        try {
            family.AddBeat(b);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(Beat(10, AT_QRS)), "Annotation is not a beat");
    EXPECT_EQ(message(Beat(std::nan(""))), "Beat annotation has an invalid start sample");
    EXPECT_EQ(message(Beat(7501)), "Beat has an invalid value for this family because it is out of boundary");
    // The family sees this change made after its construction. A beat at 10 would fit the time
    // bin, but it has no RR child, so its value is now NaN and it is refused.
    properties.m_eFamilyType = ECGFT_RR_RATE;
    EXPECT_EQ(message(Beat(10)), "Beat has an invalid value for this family");
    EXPECT_EQ(family.GetBeatCount(), 0);
}

TEST_F(BeatsFamilyTest, RRValueIsTheLastRRChild) {
    const auto beat = Beat(10);
    auto& set = recording.GetAnnotationSet();
    EXPECT_TRUE(std::isnan(GetBeatValueForFamilyType(ECGFT_RR_RATE, beat)));
    set.AddAnnotationOfType(AT_RR_VALUE, beat)->SetValue("790 ms");
    set.AddAnnotationOfType(AT_RR_VALUE, beat)->SetValue("812 ms");
    EXPECT_EQ(GetBeatValueForFamilyType(ECGFT_RR_RATE, beat), 812);
    EXPECT_EQ(GetBeatValueForFamilyType(ECGFT_TIME, beat), 10);
    // A type without a rule of its own gives NaN rather than an exception.
    EXPECT_TRUE(std::isnan(GetBeatValueForFamilyType(ECG_FAMILY_TYPE(7), beat)));
}

TEST_F(BeatsFamilyTest, FiducialPointInvalidatesEveryMeasuredValue) {
    CFamilyMeasures m;
    m.Set(kI, CAnnotationID(AT_QT), 400.4f, &properties);
    m.Set(kII, CAnnotationID(AT_RAMP), -1200.5f, &properties);
    EXPECT_EQ(m.m_MeasuredValues.at(kI).at(AT_QT), 400);
    EXPECT_EQ(m.m_MeasuredValues.at(kII).at(AT_RAMP), -1201); // halves away from zero
    // A point set on kII also drops the values of kI, so points must be set before the measures
    // that are to be kept.
    m.Set(kII, CAnnotationID(AT_QON), 55.0f, &properties);
    EXPECT_EQ(m.m_FiducialPoints.at(kII).at(AT_QON), 55);
    EXPECT_TRUE(m.m_MeasuredValues.empty());
    m.Set(kII, CAnnotationID(AT_QT), 1.0f, nullptr); // no properties: nothing
    EXPECT_TRUE(m.m_MeasuredValues.empty());
}

TEST_F(BeatsFamilyTest, CustomMeasuresOfAnySizeBecomeReadableValues) {
    // Very small and very large values must not be written in exponent notation, which values cannot read.
    for (const float value : {-4e-07f, 3.14159274f, 1.5e+09f}) {
        CBeatsFamily family(0, &properties);
        family.GetMeasures().Set(kI, CAnnotationID(AM_NUMERIC, "T area"), value, &properties);
        CECGAnnotationSet set;
        family.AddMeasuresToAnnotationSet(&set, false, false, true, kAll);
        ASSERT_EQ(set.Size(), 1u) << value;
        const CECGAnnotationPtr annotation = *set.begin();
        // Compared as float, because the text has to restore the stored float and not every digit
        // of a double.
        EXPECT_EQ(static_cast<float>(annotation->GetValue().GetNumber()), value);
        EXPECT_EQ(annotation->GetValueUnit(), "uVs");
    }
}

TEST_F(BeatsFamilyTest, ValueTheTableCannotHoldIsNotStored) {
    CFamilyMeasures m;
    EXPECT_THROW(m.Set(kI, CAnnotationID(AT_QT), std::nanf(""), &properties), boost::numeric::bad_numeric_cast);
    EXPECT_THROW(m.Set(kI, CAnnotationID(AT_QT), 40000.0f, &properties), boost::numeric::positive_overflow);
    EXPECT_TRUE(m.m_MeasuredValues.empty());
    m.Set(kI, CAnnotationID(AT_QRS), 90.0f, &properties);
    // The conversion has to fail before the measured values are cleared, otherwise a refused point
    // would still wipe the QRS value.
    EXPECT_THROW(m.Set(kI, CAnnotationID(AT_QON), -40000.0f, &properties), boost::numeric::negative_overflow);
    EXPECT_TRUE(m.m_FiducialPoints.empty());
    EXPECT_EQ(m.m_MeasuredValues.at(kI).size(), 1u); // a refused point leaves the measured values
}

TEST_F(BeatsFamilyTest, MeasuresTurnIntoAnnotations) {
    CBeatsFamily family(0, &properties);
    CFamilyMeasures& m = family.GetMeasures();
    m.Set(kII, CAnnotationID(AT_QON), 50, &properties);
    m.Set(kII, CAnnotationID(AT_QT), 400, &properties);
    m.Set(kI, CAnnotationID(AT_RAMP), 1500, &properties);
    m.Set(kI, CAnnotationID(AM_NUMERIC, "T area"), 12.5f, &properties);
    // A name absent from the properties' list is dropped without an exception.
    m.Set(kI, CAnnotationID(AM_NUMERIC, "Unknown"), 3.0f, &properties);
    EXPECT_EQ(m.m_CustomMeasures.at(kI).size(), 1u);
    EXPECT_EQ(m.m_CustomMeasures.at(kI).at(1), 12.5f);

    CECGAnnotationSet set;
    set.AddAnnotationOfType(AT_BEAT_NORMAL); // emptied first
    family.AddMeasuresToAnnotationSet(&set, true, true, true, kAll);
    const std::vector<CECGAnnotationPtr> all(set.begin(), set.end());
    ASSERT_EQ(all.size(), 4u); // the point of kII, the values of kI then kII, the custom measure
    EXPECT_EQ(all[0]->GetType(), AT_QON);
    EXPECT_EQ(all[0]->GetStart(), 50);
    EXPECT_TRUE(all[0]->GetLeadID() == kII);
    EXPECT_EQ(all[1]->GetAnnotationID().GetLabel(), GetAnnotationTypeLabel(AT_RAMP));
    EXPECT_EQ(all[1]->GetValue().GetNumber(), 1500);
    EXPECT_EQ(all[1]->GetValueUnit(), "uV");
    EXPECT_EQ(all[2]->GetAnnotationID().GetLabel(), GetAnnotationTypeLabel(AT_QT));
    EXPECT_EQ(all[2]->GetValueUnit(), "ms");
    EXPECT_TRUE(all[2]->GetLeadID() == kII);
    EXPECT_EQ(all[3]->GetAnnotationID().GetLabel(), "T area");
    EXPECT_EQ(all[3]->GetValue().GetNumber(), 12.5);
    EXPECT_EQ(all[3]->GetValueUnit(), "uVs");

    // The set is refilled, not extended: the point and the QT value of kII make 2, where appending
    // would give 6.
    family.AddMeasuresToAnnotationSet(&set, true, true, true, kII);
    EXPECT_EQ(set.Size(), 2u);
    family.AddMeasuresToAnnotationSet(&set, false, false, false, kAll);
    EXPECT_TRUE(set.IsEmpty());

    // The whole entry of kI goes, not just its contents, so the map keeps only kII.
    family.DeleteMeasures(false, true, false, kI);
    EXPECT_EQ(m.m_MeasuredValues.size(), 1u);
    family.DeleteMeasures(true, true, true, kAll);
    EXPECT_TRUE(m.m_FiducialPoints.empty() && m.m_MeasuredValues.empty() && m.m_CustomMeasures.empty());
}

TEST_F(BeatsFamilyTest, CopiesOwnTheirRepresentativeBeat) {
    CBeatsFamily family(0, &properties);
    family.AddBeat(Beat(10));
    CMedianECG median;
    median.m_fRR = 800;
    family.SetMedianECG(median);
    // The count keeps its low 16 bits: 0x12345 is read back as 0x2345.
    family.SetSavedBeatCount(0x12345);
    EXPECT_EQ(family.GetSavedBeatCount(), 0x2345u);

    CBeatsFamily copy(family);
    ASSERT_NE(copy.GetStoredMedianECG(), nullptr);
    EXPECT_NE(copy.GetStoredMedianECG(), family.GetStoredMedianECG());
    EXPECT_EQ(copy.GetBeatCount(), 1);
    // Released before the copy is read, so the copy can only answer from a representative beat of
    // its own.
    family.ReleaseMedianECG();
    CMedianECG out;
    EXPECT_FALSE(family.GetMedianECG(out)); // a time family without a stored beat has none
    EXPECT_TRUE(copy.GetMedianECG(out));
    EXPECT_EQ(out.m_fRR, 800.0f);
    copy.Clear();
    EXPECT_EQ(copy.GetBeatCount(), 0);
    EXPECT_EQ(copy.GetStoredMedianECG(), nullptr);
}

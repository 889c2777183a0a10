#include "model/AnnotationTypes.h"
#include "model/AnnotationID.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

TEST(AnnotationTypes, ModeOfEveryRange) {
    struct Range {
        unsigned first, last, mode;
    };
    const Range ranges[] = {{0, 15, 7},     {16, 30, 0},    {31, 36, 5},    {37, 37, 11}, {38, 40, 6},
                            {41, 66, 9},    {67, 69, 10},   {70, 79, 2},    {80, 106, 4}, {107, 116, 13},
                            {117, 140, 14}, {141, 141, 15}, {142, 1000, 15}};
    for (const Range& r : ranges)
        for (unsigned t = r.first; t <= r.last; ++t)
            EXPECT_EQ(GetAnnotationMode(t), r.mode) << t;
    EXPECT_EQ(GetAnnotationMode(0xFFFFFFFFu), AM_UNKNOWN);
}

TEST(AnnotationTypes, LabelsAndNamesSample) {
    const std::tuple<unsigned, const char*, const char*> cases[] = {
        {0, "AT_PON", "P onset"},
        {19, "AT_RR", "RR"},
        {42, "AT_RR_VALUE", "RR"},
        {65, "AT_NR_OF_BEATS", "# of Beats"},
        {77, "AT_BEAT_PVC", "V"},
        {114, "AT_UBEAT_PVC", "V"},
        {118, "AT_ALARM_V_GREATER", "VT >"},
        {123, "AT_ALARM_TRIGEMNY", "Trigeminy"},
        {133, "AT_ALARM_ARRHYTMIA_SUSPEND", "Arrhythmia Suspended"},
        {141, "AT_CUSTOM", "Custom"},
        {142, "", "Undefined"},
    };
    for (auto [type, name, label] : cases) {
        EXPECT_STREQ(GetAnnotationTypeName(type), name);
        EXPECT_STREQ(GetAnnotationTypeLabel(type), label);
    }
    EXPECT_STREQ(GetAnnotationModeLabel(AM_UNCONFIRMED_BEAT), "Beat annotation unused");
    EXPECT_STREQ(GetAnnotationModeName(AM_TIME_PERIOD), "AM_TIME_PERIOD");
}

TEST(AnnotationTypes, EveryNameReadsBackAndOthersAreRefused) {
    std::set<std::string> names;
    for (unsigned t = 0; t < kAnnotationTypeCount; ++t) {
        EXPECT_EQ(GetAnnotationTypeFromName(GetAnnotationTypeName(t)), t);
        names.insert(GetAnnotationTypeName(t));
    }
    EXPECT_EQ(names.size(), kAnnotationTypeCount);
    for (const char* bad : {"at_custom", " AT_CUSTOM", "AT_CUSTOM ", "", "AT_NOTHING"})
        EXPECT_THROW(GetAnnotationTypeFromName(bad), std::runtime_error) << bad;
}

TEST(AnnotationTypes, FiducialPointsOfMeasures) {
    ANNOTATION_TYPE a = AT_CUSTOM, b = AT_CUSTOM;
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_RR, a, b));
    EXPECT_EQ(a, AT_RMAX);
    EXPECT_EQ(b, AT_RMAX);
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_STAMP, a, b));
    EXPECT_EQ(a, AT_SOFF);
    EXPECT_EQ(b, AT_TON);
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_PAMP, a, b));
    EXPECT_EQ(a, AT_ISO);
    EXPECT_EQ(b, AT_PMAX);
    a = b = AT_CUSTOM;
    EXPECT_FALSE(GetIntervalFiducialPoints(AT_QTTANGENT, a, b));
    EXPECT_FALSE(GetIntervalFiducialPoints(AT_ISO, a, b));
    EXPECT_EQ(a, AT_CUSTOM);
    EXPECT_EQ(b, AT_CUSTOM);
}

TEST(AnnotationID, StandardLabelsAreKeptOnlyWhenTheyDiffer) {
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "N").HasLabel(""));
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "n").HasLabel("n"));
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "").HasLabel(""));
    EXPECT_EQ(CAnnotationID(AT_BEAT_NORMAL, "n").GetMode(), AM_BEAT);
    EXPECT_EQ(CAnnotationID(AT_BEAT_NORMAL, "n").GetLabel(), "n");
    EXPECT_EQ(CAnnotationID().GetLabel(), "Custom");
    EXPECT_THROW(CAnnotationID(AT_CUSTOM, "x"), std::runtime_error);
    EXPECT_THROW(CAnnotationID(AM_NOISE, ""), std::runtime_error);
}

TEST(AnnotationID, EqualityAndKeyOrder) {
    EXPECT_EQ(CAnnotationID(AT_BEAT_NORMAL, "a"), CAnnotationID(AT_BEAT_NORMAL, "b"));
    const CAnnotationID noise(AM_NOISE, "Noise region"), lower(AM_NOISE, "noise region");
    EXPECT_NE(noise, lower);
    EXPECT_FALSE(noise < lower);
    EXPECT_FALSE(lower < noise);
    EXPECT_NE(CAnnotationID(AM_NOISE, "x"), CAnnotationID(AM_RHYTHM, "x"));
    // Standard before custom, both directions consistent.
    EXPECT_TRUE(CAnnotationID(AT_BEAT_PVC) < noise);
    EXPECT_FALSE(noise < CAnnotationID(AT_BEAT_PVC));
    std::map<CAnnotationID, int> m{{CAnnotationID(AT_HR), 1}, {noise, 2}, {CAnnotationID(AT_RR_VALUE), 3}};
    EXPECT_EQ(m.begin()->first.GetType(), AT_HR);
    EXPECT_EQ(m.rbegin()->second, 2);
}

TEST(AnnotationID, ConfirmingAndUnconfirmingBeats) {
    CAnnotationID pvc(AT_BEAT_PVC);
    EXPECT_TRUE(pvc.SetUnconfirmed());
    EXPECT_EQ(pvc.GetType(), AT_UBEAT_PVC);
    EXPECT_EQ(pvc.GetMode(), AM_UNCONFIRMED_BEAT);
    EXPECT_TRUE(pvc.ConfirmBeat());
    EXPECT_EQ(pvc.GetType(), AT_BEAT_PVC);
    EXPECT_EQ(pvc.GetMode(), AM_BEAT);
    EXPECT_FALSE(pvc.ConfirmBeat());

    CAnnotationID customBeat(AM_BEAT, "my beat");
    EXPECT_TRUE(customBeat.SetUnconfirmed());
    EXPECT_EQ(customBeat.GetType(), AT_CUSTOM);
    EXPECT_EQ(customBeat.GetMode(), AM_UNCONFIRMED_BEAT);
    CAnnotationID rhythm(AT_AFIB);
    EXPECT_FALSE(rhythm.SetUnconfirmed());
    EXPECT_EQ(rhythm.GetType(), AT_AFIB);
}

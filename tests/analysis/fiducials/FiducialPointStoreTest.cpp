#include "analysis/fiducials/FiducialPointStore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::AnnotationSpecification;

TEST(FiducialPointStore, PredicatesNeverInsertButGetPointSeriesDoes) {
    FiducialPointStore store;
    EXPECT_FALSE(HasPoints(store, "Qonset", GlobalLead()));
    EXPECT_FALSE(HasPointAt(store, "Qonset", GlobalLead(), 0));
    EXPECT_FALSE(IsPointValid(store, "Qonset", GlobalLead(), 0));
    EXPECT_TRUE(store.empty());

    GetPointSeries(store, "Qonset");
    EXPECT_NE(FindPointSeries(store, "Qonset"), nullptr);
    EXPECT_FALSE(HasPoints(store, "Qonset", GlobalLead()));
    EXPECT_TRUE(ErasePointSeries(store, "Qonset"));
    EXPECT_FALSE(ErasePointSeries(store, "Qonset"));
}

TEST(FiducialPointStore, GlobalLabelAndBareCodeAddressOneVectorAndCustomLeadsFoldCase) {
    FiducialPointStore store;
    LeadPointSeries& series = GetPointSeries(store, "RB_Qonset");
    GetLeadPoints(series, LeadSpecification::LEAD_NOT_PRESENT).push_back(120.0f);
    ASSERT_TRUE(IsPointValid(store, "RB_Qonset", GlobalLead(), 0));
    EXPECT_EQ(GetLeadPoints(series, GlobalLead()).front(), 120.0f);

    GetLeadPoints(series, CLeadID("X1")).push_back(1.0f);
    GetLeadPoints(series, CLeadID("x1")).push_back(2.0f);
    GetLeadPoints(series, CLeadID("X2")).push_back(3.0f);
    EXPECT_EQ(GetLeadPoints(series, CLeadID("X1")), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(series.size(), 3u);
    // Leads are ordered by code: the global lead comes first.
    EXPECT_EQ(series.begin()->first.GetSpec(), LeadSpecification::LEAD_NOT_PRESENT);

    // Inserting keeps an existing vector.
    EXPECT_FALSE(InsertLeadPoints(series, LeadSpecification::LEAD_NOT_PRESENT, {7.0f}));
    EXPECT_TRUE(InsertLeadPoints(series, LeadSpecification::LEAD_II, {7.0f}));
    EXPECT_EQ(GetLeadPoints(series, LeadSpecification::LEAD_II).front(), 7.0f);
}

TEST(FiducialPointStore, MissingPointsLieWithinTheToleranceOfTheMarkerAndNaNIsAPoint) {
    struct Case {
        float value;
        bool valid;
    };
    const Case cases[] = {
        {-2147483648.0f, false}, {-2000000000.0f, false}, {-1900000000.0f, true}, {std::nanf(""), true}, {0.0f, true},
        {512.5f, true}};
    for (const Case& c : cases) {
        FiducialPointStore store;
        GetLeadPoints(GetPointSeries(store, "RB_Tpeak"), GlobalLead()) = {c.value};
        EXPECT_EQ(IsPointValid(store, "RB_Tpeak", GlobalLead(), 0), c.valid) << c.value;
    }
    FiducialPointStore store;
    GetLeadPoints(GetPointSeries(store, "Qonset"), GlobalLead()) = {1, 2, 3};
    EXPECT_TRUE(HasPointAt(store, "Qonset", GlobalLead(), 2));
    EXPECT_FALSE(HasPointAt(store, "Qonset", GlobalLead(), 3));
}

TEST(FiducialPointStore, FindsTheEntriesOfMeasuresAndPoints) {
    FiducialPointStore store;
    SMeasurePointSeries found;
    EXPECT_FALSE(FindMeasurePointSeries(store, AT_QOFF, found)); // no point of its own
    EXPECT_FALSE(FindMeasurePointSeries(store, AT_QT, found));

    GetPointSeries(store, "RB_Qonset");
    EXPECT_FALSE(FindMeasurePointSeries(store, AT_QT, found)); // the end is missing
    GetPointSeries(store, "RB_Toffset");
    ASSERT_TRUE(FindMeasurePointSeries(store, AT_QT, found));
    EXPECT_EQ(found.first, FindPointSeries(store, "RB_Qonset"));
    EXPECT_EQ(found.second, FindPointSeries(store, "RB_Toffset"));

    ASSERT_TRUE(FindMeasurePointSeries(store, AT_QON, found));
    EXPECT_EQ(found.first, FindPointSeries(store, "RB_Qonset"));
    EXPECT_EQ(found.second, nullptr);

    // A representative beat has no beat positions, so RR is never found.
    GetPointSeries(store, "QRS");
    EXPECT_FALSE(FindMeasurePointSeries(store, AT_RR, found));
    // Amplitudes start at the isoelectric point.
    GetPointSeries(store, "RB_Isoelectric");
    GetPointSeries(store, "RB_Rpeak");
    ASSERT_TRUE(FindMeasurePointSeries(store, AT_RAMP, found));
    EXPECT_EQ(found.first, FindPointSeries(store, "RB_Isoelectric"));
}

TEST(FiducialPointStore, NamesTheSixteenFiducialTypes) {
    const char* expected[] = {"Ponset", "Poffset", "Qonset", "",      "", "", "", "Soffset",
                              "Tonset", "Toffset", "Rpeak",  "Tpeak", "", "", "", "Isoelectric"};
    for (unsigned type = 0; type < 16; ++type)
        EXPECT_EQ(FiducialPointName(type), expected[type]) << type;
    EXPECT_EQ(FiducialPointName(16), "");
}

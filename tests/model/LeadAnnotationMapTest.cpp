#include "model/LeadAnnotationMap.h"
#include "model/ECG.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::LeadSpecification;

namespace {

CECG TwoLeadECG() {
    CECG ecg;
    ecg.AddChannel(LEAD_I, 200, 500, 10);
    ecg.AddChannel(LEAD_II, 200, 500, 10);
    return ecg;
}

std::string AddError(CLeadAnnotationMap& map, const CLeadAnnotationEntry& entry) {
    try {
        map.Add(entry);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

const CLeadID kII(LEAD_II, "");

} // namespace

TEST(LeadAnnotationMap, RebuildRequestsEveryMeasureOnEveryLead) {
    CLeadAnnotationMap map(TwoLeadECG());
    ASSERT_EQ(map.GetAvailable().size(), 19u);
    EXPECT_TRUE(map.GetRequested().empty());
    EXPECT_EQ(map.GetAvailable().count(CAnnotationID(AT_RR)), 0u);
    map.Rebuild();
    std::size_t pairs = 0;
    for (const auto& [id, leads] : map.GetRequested()) {
        EXPECT_EQ(leads.size(), 3u) << id.GetLabel();
        for (const auto& [lead, count] : leads) {
            EXPECT_EQ(count, 1);
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 57u);
    EXPECT_EQ(map.GetRequested().begin()->first.GetType(), AT_PR);
}

TEST(LeadAnnotationMap, RefusesWhatIsNotAvailable) {
    CLeadAnnotationMap map(TwoLeadECG());
    EXPECT_EQ(AddError(map, {CAnnotationID(AT_RR), kII, 1, false}), "Unable to add this type of annnotations");
    EXPECT_EQ(AddError(map, {CAnnotationID(AT_BEAT_NORMAL), kII, 1, false}), "Unable to add this type of annnotations");
    EXPECT_EQ(AddError(map, {CAnnotationID(AM_NUMERIC, "Mine"), kII, 1, false}),
              "Unable to add this type of annnotations");
    EXPECT_EQ(AddError(map, {CAnnotationID(AT_QT), CLeadID(LEAD_V5, ""), 1, false}), "Unable to add this lead.");
    EXPECT_TRUE(map.GetRequested().empty());

    EXPECT_EQ(map.GetLeads(CAnnotationID(AT_QT)).size(), 3u);
    try {
        map.GetLeads(CAnnotationID(AT_RR));
        ADD_FAILURE() << "RR is not available";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get this type of annnotations");
    }

    CLeadAnnotationMap empty;
    EXPECT_EQ(AddError(empty, {CAnnotationID(AT_QT), kII, 1, false}), "Unable to add this type of annnotations");
    empty.Rebuild();
    EXPECT_TRUE(empty.GetRequested().empty());
}

TEST(LeadAnnotationMap, DuplicatesAccumulateOrAreRefused) {
    CLeadAnnotationMap map(TwoLeadECG());
    map.Add({CAnnotationID(AT_QT, "My QT"), kII, 1, false}); // stored under the standard identifier
    EXPECT_EQ(AddError(map, {CAnnotationID(AT_QT), kII, 1, false}), "There is more than one entry for QT on lead II");
    map.Add({CAnnotationID(AT_QT), kII, 2, true});
    const auto& requested = map.GetRequested();
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_FALSE(requested.begin()->first.HasLabel("My QT"));
    EXPECT_EQ(requested.begin()->second.at(kII), 3);

    EXPECT_FALSE(map.IsEmpty());
    ASSERT_NE(map.FindLeads(CAnnotationID(AT_QT)), nullptr);
    EXPECT_EQ(map.FindLeads(CAnnotationID(AT_QRS)), nullptr);
    EXPECT_TRUE(map.HasType(CAnnotationID(AT_QRS)));
    EXPECT_TRUE(map.HasEntry(CAnnotationID(AT_QRS), CLeadID(LEAD_NOT_PRESENT, "")));
    EXPECT_FALSE(map.HasEntry(CAnnotationID(AT_QRS), CLeadID(LEAD_V5, "")));
}

TEST(LeadAnnotationMap, ClearEmptiesBothTables) {
    CLeadAnnotationMap map(TwoLeadECG());
    map.Clear();
    map.Rebuild();
    EXPECT_TRUE(map.GetAvailable().empty());
    EXPECT_TRUE(map.GetRequested().empty());
}

/*
 * Checks the store that keeps a group's family measures in one table per family, addressed by the
 * family's position. Setting a group fills the tables with copies, so later changes in a family
 * stay unseen until that family is reloaded by index. Lookups take a lead and a measure
 * identifier, and indexes outside the tables throw.
 */
#include "model/FamilyMeasuresManager.h"

#include "model/FamiliesGroup.h"

#include "TestRecording.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::LeadSpecification;

namespace {

const CLeadID kI(LEAD_I, "");
const CLeadID kII(LEAD_II, "");

// Every measure a family reports carries a custom identifier named after the measure.
CAnnotationID Measure(const std::string& label) {
    return CAnnotationID(AM_NUMERIC, label);
}
// Tests set QT under the plain AT_QT identifier but must read it back under this label-based one.
const CAnnotationID kQT = Measure(GetAnnotationTypeLabel(AT_QT));

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The properties point to the recording, which is declared first and therefore destroyed last. "T
// area" is registered here as a custom measure and is later set by that label.
class FamilyMeasuresManagerTest : public ::testing::Test {
protected:
    FamilyMeasuresManagerTest() : recording(200, 100000) {
        properties.m_eFamilyType = ECGFT_TIME;
        properties.m_fBinDimension = 7500;
        properties.m_pHolter = &recording;
        properties.m_strName = "Group";
        properties.m_vCustomMeasures = {{"T area", "uVs"}};
    }

    Testing::CTestRecording recording;
    CFamilyGroupProperties properties;
};

TEST_F(FamilyMeasuresManagerTest, TablesFollowTheFamiliesAndOneFamilyIsReloadedAlone) {
    CFamiliesGroup group(properties);
    // Table indexes follow ascending keys: 0, 7500 and 15000 become 0, 1 and 2. The third family
    // still gets a table, though an empty one.
    CBeatsFamily* first = group.CreateFamily(0);
    CBeatsFamily* second = group.CreateFamily(7500);
    group.CreateFamily(15000); // a family without measures
    first->GetMeasures().Set(kII, CAnnotationID(AT_QT), 400, &properties);
    first->GetMeasures().Set(kI, CAnnotationID(AM_NUMERIC, "T area"), 12.5f, &properties);
    second->GetMeasures().Set(kII, CAnnotationID(AT_QT), 380, &properties);

    CFamilyMeasuresManager store;
    store.SetFamiliesGroup(&group);
    ASSERT_EQ(store.Tables().size(), 3u);
    EXPECT_TRUE(store.IsMeasureAvailable(0, kII, kQT));
    EXPECT_EQ(store.GetMeasure(0, kII, kQT), 400);
    // Custom measures are found by their label, in any letter case.
    EXPECT_TRUE(store.IsMeasureAvailable(0, kI, Measure("t AREA")));
    EXPECT_EQ(store.GetMeasure(0, kI, Measure("T area")), 12.5);
    EXPECT_FALSE(store.IsMeasureAvailable(0, kI, kQT));
    EXPECT_FALSE(store.IsMeasureAvailable(2, kII, kQT));
    EXPECT_EQ(store.GetMeasure(1, kII, kQT), 380);

    // Both families change, but only index 1 is reloaded. Index 0 therefore still answers 400
    // rather than 420, while index 1 moves from 380 to 360.
    first->GetMeasures().Set(kII, CAnnotationID(AT_QT), 420, &properties);
    second->GetMeasures().Set(kII, CAnnotationID(AT_QT), 360, &properties);
    store.UpdateSingleFamilyMeasures(1);
    EXPECT_EQ(store.GetMeasure(0, kII, kQT), 400);
    EXPECT_EQ(store.GetMeasure(1, kII, kQT), 360);

    // Reading a pair that is not stored adds it with 0.
    EXPECT_EQ(store.GetMeasure(2, kI, kQT), 0);
    // GetMeasure has just inserted the pair, so availability must be asked before reading;
    // afterwards a missing measure looks like a stored 0.
    EXPECT_TRUE(store.IsMeasureAvailable(2, kI, kQT));
}

TEST_F(FamilyMeasuresManagerTest, EmptyGroupsAndIndexesOutsideTheStore) {
    CFamilyMeasuresManager store;
    // A null group is accepted and leaves the store without tables.
    store.SetFamiliesGroup(nullptr);
    EXPECT_TRUE(store.Tables().empty());
    EXPECT_EQ(store.GetFamiliesGroup(), nullptr);

    CFamiliesGroup group(properties);
    store.SetFamiliesGroup(&group);
    EXPECT_TRUE(store.Tables().empty());
    // A group without families has no valid index, so even 0 is out of range. Each method names
    // itself in its message, which tells the three checks apart.
    EXPECT_EQ(ErrorOf([&] { store.UpdateSingleFamilyMeasures(0); }),
              "UpdateSingleFamilyMeasures - index out of boundary!");
    EXPECT_EQ(ErrorOf([&] { store.IsMeasureAvailable(-1, kI, kQT); }), "IsMeasureAvailable - index out of boundary!");
    EXPECT_EQ(ErrorOf([&] { store.GetMeasure(0, kI, kQT); }), "GetMeasure - index out of boundary!");
}

} // namespace

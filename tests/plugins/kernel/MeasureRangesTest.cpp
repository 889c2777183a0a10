#include "plugins/kernel/MeasureRanges.h"
#include "plugins/kernel/PluginRegistries.h"
#include "plugins/kernel/ScoreManager.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace Velt::PluginSystem {
namespace {

TEST(MeasureRangesTest, BoundsAreExcluded) {
    const struct {
        unsigned type;
        double value;
        bool plausible;
    } cases[] = {
        {17, 20, false},    {17, 21, true},    {17, 199, true},  {17, 200, false}, // QRS
        {19, 3000, false},  {19, 2999, true},  {19, 250, false},                   // RR
        {16, 50, false},    {26, 319, true},   {22, 500, false},                   // PR, P duration, ST
        {34, -2.0e9, true}, {34, 2.0e9, true}, {31, 0, true},                      // amplitudes
        {23, 0, false},     {23, 1, true},                                         // Q to T peak
    };
    for (const auto& c : cases) {
        const auto range = FindMeasurePlausibilityRange(c.type);
        ASSERT_TRUE(range) << c.type;
        EXPECT_EQ(IsInsideRange(*range, c.value), c.plausible) << "type " << c.type << " value " << c.value;
    }
}

TEST(MeasureRangesTest, HoldsExactlyTheMeasuredTypes) {
    const auto& ranges = MeasurePlausibilityRanges();
    EXPECT_EQ(ranges.size(), 20u);
    EXPECT_FALSE(FindMeasurePlausibilityRange(25)) << "no range for the J to T-peak interval";
    EXPECT_FALSE(FindMeasurePlausibilityRange(15));
    EXPECT_FALSE(FindMeasurePlausibilityRange(37));
    EXPECT_EQ(ranges.at(36), MeasureRange(-2147483648.0f, 2147483647.0f));
}

TEST(ValidationLevelsTest, NamesTheThreeLevels) {
    EXPECT_EQ(GetValidationLevel("XML and Schema validation"), 100);
    EXPECT_EQ(GetValidationLevel("IG Level"), 200);
    EXPECT_EQ(GetValidationLevel("Fda Warehouse"), 300);
    EXPECT_FALSE(GetValidationLevel("ig level"));
    EXPECT_EQ(CValidationRegistry().GetValidation().m_Levels, ValidationLevels());
}

TEST(ComposedScoresTest, RoundTripThroughATextArchiveReplacingTheScores) {
    CScoreManager source, target;
    source.GetComposedScores() = {
        {CScoreManager::ComposedKind(2), "QTc", 0.5f, "HR", 1.25f, ""},
        {CScoreManager::ComposedKind(0), "", 0.0f, "a b", -3.0f, "third"},
    };
    target.GetComposedScores().resize(5);

    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        const CComposedSerializator serializator(source);
        out << serializator;
    }
    {
        boost::archive::text_iarchive in(stream);
        CComposedSerializator serializator(target);
        in >> serializator;
    }
    EXPECT_EQ(target.GetComposedScores(), source.GetComposedScores());
}

} // namespace
} // namespace Velt::PluginSystem

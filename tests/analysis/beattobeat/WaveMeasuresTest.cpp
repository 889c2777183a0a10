// The T-wave morphology and ST measures on beats whose values are known by hand.

#include "analysis/beattobeat/WaveMeasures.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/fiducials/FiducialPointStore.h"
#include "model/ECGAnnotationSet.h"
#include "model/MedianECG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::BeatToBeat;
using namespace Velt::AnnotationSpecification;

namespace {

CLeadID LeadI() {
    return Fiducials::LeadFromCode(LeadSpecification::LEAD_I);
}

void AddPoint(CECGAnnotationSet& set, ANNOTATION_TYPE type, double position, const CLeadID& lead) {
    CECGAnnotationPtr point = set.AddAnnotationOfType(type);
    point->SetStart(position);
    point->SetLeadID(lead);
}

// The measured values of the set as label -> value, for one lead.
std::map<std::string, double> Values(const CECGAnnotationSet& set, const CLeadID& lead) {
    std::map<std::string, double> values;
    for (auto it = set.begin(); it != set.end(); ++it)
        if ((*it)->GetMode() == AM_NUMERIC && (*it)->GetLeadID() == lead)
            values[(*it)->GetAnnotationID().GetLabel()] = (*it)->GetValue().GetNumber();
    return values;
}

std::vector<std::string> Labels(const CECGAnnotationSet& set) {
    std::vector<std::string> labels;
    for (auto it = set.begin(); it != set.end(); ++it)
        if ((*it)->GetMode() == AM_NUMERIC)
            labels.push_back((*it)->GetAnnotationID().GetLabel());
    return labels;
}

// A symmetric triangle of the given height from s to e on a flat line at 0.
std::vector<std::int16_t> Triangle(int n, int s, int e, int height) {
    std::vector<std::int16_t> x(std::size_t(n), 0);
    const int mid = (s + e) / 2;
    for (int i = s; i <= e; ++i)
        x[std::size_t(i)] = std::int16_t(i <= mid ? height * (i - s) / (mid - s) : height * (e - i) / (e - mid));
    return x;
}

} // namespace

TEST(TWaveMeasures, SymmetricTriangleHasSymmetryNearSeventyFive) {
    const std::vector<std::int16_t> x = Triangle(600, 100, 500, 400);
    int value = 0;
    ASSERT_TRUE(TWaveSymmetry(int(x.size()), x.data(), value, 100, 500, 10, 500.0f));
    EXPECT_NEAR(value, 75, 1);
    int area = 0;
    ASSERT_TRUE(TWaveArea(int(x.size()), x.data(), area, 100, 500, 10, 500.0f));
    // Half of base x height, in counts x ms at 2 ms per sample.
    EXPECT_NEAR(area, 400 * 400 / 2 * 2, 400);
}

TEST(TWaveMeasures, TimesBetweenPercentagePointsAreTruncatedMilliseconds) {
    // A rectangle: the cumulative area grows linearly, so the NN % point lies NN % of the way.
    std::vector<std::int16_t> x(300, 0);
    for (int i = 50; i < 250; ++i)
        x[std::size_t(i)] = 100;
    int area = 0, time = 0;
    ASSERT_TRUE(TWaveAreaTimes(300, x.data(), area, time, 50, 250, 0, 500.0f, 25, 50));
    EXPECT_EQ(time, 100); // 50 samples of 2 ms
    // At 128 Hz a sample is 7.8125 ms: the 97 % point of a 19-sample rectangle lies 17 samples in, 132.8125 ms,
    // truncated to 132.
    std::vector<std::int16_t> y(40, 0);
    for (int i = 10; i < 30; ++i)
        y[std::size_t(i)] = 50;
    ASSERT_TRUE(TWaveAreaTimes(40, y.data(), area, time, 10, 29, 0, 128.0f, 97, -1));
    EXPECT_EQ(time, 132);
}

TEST(TWaveMeasures, RefusesPointsOutOfOrderOrOutsideAndFlatWaves) {
    const std::vector<std::int16_t> x = Triangle(200, 20, 120, 100);
    int value = 0, area = 0, time = 0;
    EXPECT_FALSE(TWaveArea(200, x.data(), area, 120, 20, 0, 500.0f)); // S offset after T offset
    EXPECT_FALSE(TWaveArea(200, x.data(), area, 20, 200, 0, 500.0f)); // T offset outside
    EXPECT_FALSE(TWaveArea(200, x.data(), area, -1, 120, 0, 500.0f)); // before the beat
    EXPECT_FALSE(TWaveAreaTimes(200, x.data(), area, time, 20, 120, 0, 500.0f, 50, 40));
    EXPECT_FALSE(TWaveAreaTimes(200, x.data(), area, time, 20, 120, 0, 500.0f, 101, -1));
    const std::vector<std::int16_t> flat(200, 7);
    EXPECT_FALSE(TWaveSymmetry(200, flat.data(), value, 20, 120, 0, 500.0f));
    EXPECT_FALSE(TWaveArea(200, flat.data(), area, 20, 120, 0, 500.0f));
}

TEST(TWaveMeasures, VectorMagnitudeChannelIsMeasuredWithTheGlobalPointsAndNoRRMeansNoMeasure) {
    CMedianECG beat;
    const std::vector<std::int16_t> x = Triangle(600, 100, 500, 400);
    beat.AddChannel(LeadSpecification::LEAD_I, 200, 500, 600)->assign(x.begin(), x.end());
    beat.AddChannel(LeadSpecification::LEAD_II, 200, 500, 600)->assign(x.begin(), x.end());
    beat.AddChannel(LeadSpecification::LEAD_VECTOR_MAGNITUDE, 200, 500, 600)->assign(x.begin(), x.end());
    CECGAnnotationSet set;
    const CLeadID global = Fiducials::GlobalLead();
    for (const CLeadID& lead : {LeadI(), global}) {
        AddPoint(set, AT_SOFF, 100, lead);
        AddPoint(set, AT_ISO, 10, lead);
        AddPoint(set, AT_TOFF, 500, lead);
    }
    MeasureTWave(beat, set);
    EXPECT_TRUE(Labels(set).empty()) << "a beat without an RR is not measured";
    beat.m_fRR = 1000;
    MeasureTWave(beat, set);
    const auto lead1 = Values(set, LeadI());
    const auto vm = Values(set, global);
    ASSERT_EQ(lead1.size(), 11u);
    EXPECT_EQ(vm, lead1); // the same samples under the global points
    EXPECT_TRUE(Values(set, Fiducials::LeadFromCode(LeadSpecification::LEAD_II)).empty()); // lead II has no points
    // Area: trunc(C[e-1] x 2 ms + 0.5) counts x ms, then / 200 counts per mV x 1000.
    int area = 0;
    ASSERT_TRUE(TWaveArea(600, x.data(), area, 100, 500, 10, 500.0f));
    EXPECT_EQ(lead1.at("T Area"), std::round(area / 200.0 * 1000.0));
}

TEST(STMeasures, LabelsFollowTheOptions) {
    Sordel::CQTAnalysisOptions options;
    auto labels = options.GetSTMeasureLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].first, "ST Elev. Qon+100");
    options.SetNrOfElevationPoints(3);
    options.SetElevationPointsInterval(20);
    labels = options.GetSTMeasureLabels();
    std::vector<std::string> names;
    for (const auto& [label, unit] : labels)
        names.push_back(label);
    EXPECT_EQ(names, (std::vector<std::string>{"ST Elev. Qon+100", "ST Elev. Qon+120", "ST Elev. Qon+140",
                                               "ST Min Elev.", "ST Max Elev.", "ST Area", "ST Slope"}));
    options.SetAnalyzeST(0);
    EXPECT_TRUE(options.GetSTMeasureLabels().empty());
}

TEST(STMeasures, ElevationsAreMeasuredFromTheQOnsetAgainstTheIsoelectricLevel) {
    // 200 Hz, 200 counts per mV: Q onset 80.6, so the first point at 100 ms lies at trunc(80.6 + 20) = 100.
    CECG beat;
    std::vector<std::int16_t> x(240, 10);
    for (int i = 100; i <= 110; ++i)
        x[std::size_t(i)] = std::int16_t(10 + 50 + (i - 100)); // 0.25 mV up, rising one count a sample
    x[104] = std::int16_t(10 - 2);                             // -10 uV
    beat.AddChannel(LeadSpecification::LEAD_I, 200, 200, 240)->assign(x.begin(), x.end());
    CECGAnnotationSet set;
    AddPoint(set, AT_QON, 80.6, LeadI());
    AddPoint(set, AT_ISO, 20, LeadI());
    Sordel::CQTAnalysisOptions options;
    options.SetNrOfElevationPoints(3);
    options.SetElevationPointsInterval(10); // points at 100, 102 and 104
    MeasureST(set, beat, options);
    EXPECT_EQ(Labels(set), (std::vector<std::string>{"ST Area", "ST Slope", "ST Min Elev.", "ST Max Elev.",
                                                     "ST Elev. Qon+100", "ST Elev. Qon+110", "ST Elev. Qon+120"}));
    const auto values = Values(set, LeadI());
    EXPECT_EQ(values.at("ST Elev. Qon+100"), 250);
    EXPECT_EQ(values.at("ST Elev. Qon+110"), 260);
    EXPECT_EQ(values.at("ST Elev. Qon+120"), -10);
    EXPECT_EQ(values.at("ST Min Elev."), -10);
    EXPECT_EQ(values.at("ST Max Elev."), 265);
    // (250 + 255 + 260 + 265 - 10) uV x 5 ms.
    EXPECT_EQ(values.at("ST Area"), 5100);
}

TEST(STMeasures, FlatSegmentHasNoSlopeAndMissingPointsNoMeasure) {
    CECG beat;
    beat.AddChannel(LeadSpecification::LEAD_I, 200, 200, 240)->assign(240, 30);
    beat.AddChannel(LeadSpecification::LEAD_II, 200, 200, 240)->assign(240, 30);
    CECGAnnotationSet set;
    AddPoint(set, AT_QON, 60, LeadI());
    AddPoint(set, AT_ISO, 20, LeadI());
    AddPoint(set, AT_QON, 60, Fiducials::LeadFromCode(LeadSpecification::LEAD_II)); // no isoelectric point
    Sordel::CQTAnalysisOptions options;
    options.SetNrOfElevationPoints(2);
    MeasureST(set, beat, options);
    const auto values = Values(set, LeadI());
    EXPECT_EQ(values.count("ST Slope"), 0u);
    EXPECT_EQ(values.at("ST Elev. Qon+110"), 0);
    EXPECT_TRUE(Values(set, Fiducials::LeadFromCode(LeadSpecification::LEAD_II)).empty());
    // An elevation point beyond the beat is an error of the family's measurement.
    options.SetStartSTEPWindow(2000);
    EXPECT_THROW(MeasureST(set, beat, options), std::out_of_range);
}

TEST(STMeasures, RegressionNeedsTwoPointsAndSpread) {
    const double y[] = {1, 3, 5, 7};
    double slope = 0;
    ASSERT_TRUE(RegressionOnIndex(4, slope, y));
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_FALSE(RegressionOnIndex(1, slope, y));
    const double flat[] = {2, 2, 2};
    EXPECT_FALSE(RegressionOnIndex(3, slope, flat));
}

#include "analysis/fiducials/FiducialPointDetector.h"

#include "model/LeadAnnotationMap.h"
#include "tests/analysis/fiducials/FiducialTestBeats.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::LeadSpecification;
using namespace Velt::AnnotationSpecification;

namespace {

std::unique_ptr<CECG> EcgOfLeads(const std::vector<CLeadID>& leads, std::size_t samples) {
    auto ecg = std::make_unique<CECG>();
    for (const CLeadID& lead : leads)
        ecg->AddChannel(lead, 200, 500, samples)->assign(samples, 0);
    return ecg;
}

} // namespace

TEST(FiducialPointDetector, OrdersLeadsForAnalysis) {
    std::vector<CLeadID> leads;
    for (int code = LEAD_I; code <= LEAD_V6; ++code)
        leads.push_back(LeadFromCode(code));
    leads.push_back(CLeadID("Extra"));
    auto ecg = EcgOfLeads(leads, 10);
    ecg->AddChannel(LEAD_V7, 200, 500, 0); // no samples: never analysed

    const FiducialDetectionOptions options;
    const CFiducialPointDetector detector(ecg.get(), options, {}, {});
    const std::vector<int> expected{LEAD_II,  LEAD_V1,  LEAD_V2,  LEAD_V3, LEAD_V4,  LEAD_V5,    LEAD_V6,
                                    LEAD_AVR, LEAD_AVL, LEAD_AVF, LEAD_I,  LEAD_III, LEAD_CUSTOM};
    std::vector<int> ordered;
    for (const CLeadID& lead : detector.GetOrderedLeads())
        ordered.push_back(lead.GetSpec());
    EXPECT_EQ(ordered, expected);
}

TEST(FiducialPointDetector, RRStatisticUsesOnlyPairsOfUsableBeats) {
    const std::vector<float> positions{0, 100, 200, 310, 400};
    const std::vector<float> states{0, 0, 1, 0, 0};
    float rr = 0;
    ASSERT_TRUE(GetRRStatistic(positions, states, 200, false, false, rr));
    EXPECT_FLOAT_EQ(rr, 95.0f);
    ASSERT_TRUE(GetRRStatistic(positions, states, 200, true, false, rr));
    EXPECT_FLOAT_EQ(rr, 475.0f);
    ASSERT_TRUE(GetRRStatistic({0, 100, 190, 300}, {0, 0, 0, 0}, 200, false, true, rr));
    EXPECT_FLOAT_EQ(rr, 100.0f);
    EXPECT_FALSE(GetRRStatistic(positions, {0, 0}, 200, true, false, rr));
    EXPECT_FALSE(GetRRStatistic({0, 100}, {1, 0}, 200, true, false, rr));
}

namespace {

// A plausible set at 500 Hz: PR 160 ms, P 100 ms, QRS 80 ms, ST 40 ms, QT 260 ms.
MedianPoints PlausibleSet() {
    return {50, 100, 130, 150, 170, 190, 200, 260};
}

} // namespace

TEST(FiducialPointDetector, ValidationKeepsAPlausibleSetAndDropsPointsThatFailATest) {
    struct Case {
        const char* what;
        MedianPoints points;
        int rrMs;
        MedianPoints expected;
    };
    const float M = FIDUCIAL_POINT_MISSING;
    const Case cases[] = {
        {"plausible", PlausibleSet(), 800, PlausibleSet()},
        {"out of order", {50, 80, 75, 150, 170, 190, 200, 260}, 800, {M, M, M, M, M, M, M, M}},
        {"T end 120 ms after the peak at RR 480", PlausibleSet(), 480, {50, 100, 130, 150, 170, 190, M, M}},
        {"the same at RR 520", PlausibleSet(), 520, PlausibleSet()},
        {"ST of 4 ms", {50, 100, 130, 150, 170, 172, 200, 260}, 800, {50, 100, 130, 150, 170, M, 200, 260}},
        {"T end past the signal", {50, 100, 130, 150, 170, 190, 200, 600}, 800, {50, 100, 130, 150, 170, 190, 200, M}},
        {"missing points stay missing", {M, M, 130, 150, 170, M, 200, 260}, 800, {M, M, 130, 150, 170, M, 200, 260}},
    };
    for (const Case& c : cases) {
        MedianPoints points = c.points;
        ValidateMedianPoints(points, 500, 200, 600, c.rrMs, ValidationMap());
        EXPECT_EQ(points, c.expected) << c.what;
    }
}

TEST(FiducialPointDetector, MeasureLeadMapOffersPointsAndMeasuresOnEveryLeadAndBeatValuesGlobally) {
    auto ecg = EcgOfLeads({LeadFromCode(LEAD_II), LeadFromCode(LEAD_V5)}, 10);
    CLeadAnnotationMap map;
    BuildMeasureLeadMap(*ecg, map);
    for (ANNOTATION_TYPE type : {AT_PON, AT_TOFF, AT_ISO, AT_QT, AT_PDUR, AT_TAMP, AT_RAMP}) {
        EXPECT_TRUE(map.HasEntry(CAnnotationID(type), LeadFromCode(LEAD_V5))) << type;
        EXPECT_TRUE(map.HasEntry(CAnnotationID(type), GlobalLead())) << type;
    }
    EXPECT_FALSE(map.HasType(CAnnotationID(AT_RR)));
    EXPECT_FALSE(map.HasType(CAnnotationID(AT_QOFF)));
    EXPECT_TRUE(map.HasEntry(CAnnotationID(AT_QTcB), LeadFromCode(LEAD_NOT_PRESENT)));
    EXPECT_FALSE(map.HasEntry(CAnnotationID(AT_QTcB), LeadFromCode(LEAD_II)));
    EXPECT_FALSE(map.HasEntry(CAnnotationID(AT_QT), LeadFromCode(LEAD_I)));

    CLeadAnnotationMap standard;
    BuildStandardMeasureLeadMap(standard);
    EXPECT_TRUE(standard.HasEntry(CAnnotationID(AT_QT), LeadFromCode(LEAD_I)));
    EXPECT_FALSE(standard.HasEntry(CAnnotationID(AT_QT), LeadFromCode(LEAD_V7)));
}

namespace {

FiducialPointStore GlobalTEnds(float tOffset) {
    FiducialPointStore points;
    for (const char* name : {"RB_Tonset", "RB_Tpeak", "RB_Ttangent", "RB_Toffset"})
        GetLeadPoints(GetPointSeries(points, name), GlobalLead()) = {150.0f};
    GetLeadPoints(GetPointSeries(points, "RB_Toffset"), GlobalLead()) = {tOffset};
    return points;
}

float GlobalPoint(const FiducialPointStore& points, const char* name) {
    return FindLeadPoints(*FindPointSeries(points, name), GlobalLead())->front();
}

} // namespace

TEST(FiducialPointDetector, LeadsOverruleTheGlobalTEndOnlyWhenEnoughOfThemAgreeFarFromIt) {
    FiducialPointStore points = GlobalTEnds(300);
    EXPECT_FALSE(AgreeTOffset(points, {340, 342, 350}, 6, 1000));
    EXPECT_EQ(GlobalPoint(points, "RB_Toffset"), 300.0f);

    EXPECT_TRUE(AgreeTOffset(points, {360, 362, 370}, 6, 1000));
    EXPECT_EQ(GlobalPoint(points, "RB_Toffset"), 362.0f);
    EXPECT_EQ(GlobalPoint(points, "RB_Tpeak"), FIDUCIAL_POINT_MISSING);
    EXPECT_EQ(GlobalPoint(points, "RB_Tonset"), FIDUCIAL_POINT_MISSING);
    EXPECT_EQ(GlobalPoint(points, "RB_Ttangent"), FIDUCIAL_POINT_MISSING);

    points = GlobalTEnds(300);
    EXPECT_FALSE(AgreeTOffset(points, {360, 362, 370}, 8, 1000)); // three of eight channels are too few
    EXPECT_EQ(GlobalPoint(points, "RB_Toffset"), 300.0f);

    points = GlobalTEnds(FIDUCIAL_POINT_MISSING);
    EXPECT_FALSE(AgreeTOffset(points, {340, 342, 350}, 6, 1000)); // no global T end: the leads' is taken as it is
    EXPECT_EQ(GlobalPoint(points, "RB_Toffset"), 342.0f);
    EXPECT_EQ(GlobalPoint(points, "RB_Tpeak"), 150.0f);
}

TEST(FiducialPointDetector, BeatWithoutAUsableRRIntervalIsNotMeasured) {
    const TestSupport::CSyntheticBeats beats({});
    for (const float rr : {0.0005f, -5.0f, FIDUCIAL_POINT_MISSING}) {
        auto median = TestBeats::MakeRepresentativeBeat(beats);
        median->m_fRR = rr;
        const CFiducialPointDetector detector({}, median.get());
        EXPECT_TRUE(detector.Succeeded()) << rr;
        EXPECT_EQ(FindPointSeries(detector.GetPoints(), "RB_Qonset"), nullptr) << rr;
    }
}

TEST(FiducialPointDetector, VectorMagnitudeLeadAloneIsTheGlobalSignalAndHasNoLeadResults) {
    const TestSupport::CSyntheticBeats beats({});
    const auto leads = beats.RepresentativeBeat();
    CMedianECG median;
    median.m_fRR = 1000;
    CShortDataChannel* channel = median.AddChannel(LEAD_VECTOR_MAGNITUDE, 200, 500, 5000);
    for (std::int16_t sample : leads[1])
        channel->push_back(std::int16_t(std::abs(sample)));

    FiducialDetectionOptions options;
    options.m_bComputeVectorMagnitude = false;
    const CFiducialPointDetector detector(options, &median);
    ASSERT_TRUE(detector.Succeeded());
    EXPECT_EQ(detector.GetGlobalSignal(), std::vector<std::int16_t>(channel->begin(), channel->end()));
    EXPECT_TRUE(IsPointValid(detector.GetPoints(), "RB_Qonset", GlobalLead(), 0));
    EXPECT_EQ(FindPointSeries(detector.GetPoints(), "RB_Qonset")->size(), 1u); // the global lead alone
}

TEST(FiducialPointDetector, RebuildNeedsFourSecondsAndBeatsAwayFromTheEnds) {
    TestSupport::SSyntheticBeatOptions options;
    options.leads = 3;
    const TestSupport::CSyntheticBeats beats(options);
    FiducialDetectionOptions rebuild;
    rebuild.m_bRebuildMedian = true;

    const TestBeats::SStretch tooShort = TestBeats::MakeStretch(beats, 3.5);
    const CFiducialPointDetector shortDetector(tooShort.ecg.get(), rebuild, tooShort.positions, tooShort.states);
    EXPECT_EQ(shortDetector.GetMedianECG(), nullptr);

    // Only beats within 0.4 s of the start or 0.8 s of the end: none can be measured, no channel is made.
    TestBeats::SStretch stretch = TestBeats::MakeStretch(beats, 10.0);
    for (auto* series : {&stretch.positions})
        for (auto& [lead, positions] : *series)
            positions = {100.0f, 4800.0f};
    for (auto& [lead, states] : stretch.states)
        states = {0.0f, 0.0f};
    const CFiducialPointDetector edgeDetector(stretch.ecg.get(), rebuild, stretch.positions, stretch.states);
    EXPECT_EQ(edgeDetector.GetMedianECG(), nullptr);
    EXPECT_EQ(edgeDetector.GetDetectionResult(), 1);

    // Without an excerpt there is nothing to build.
    const CFiducialPointDetector noExcerpt(nullptr, rebuild, stretch.positions, stretch.states);
    EXPECT_EQ(noExcerpt.GetMedianECG(), nullptr);
}

TEST(FiducialPointDetector, RebuiltBeatLeavesOutUnusableBeatsAndCarriesTheMeanRR) {
    TestSupport::SSyntheticBeatOptions options;
    options.leads = 2;
    options.sampleRate = 250;
    options.rrMs = 800;
    const TestSupport::CSyntheticBeats beats(options);
    TestBeats::SStretch stretch = TestBeats::MakeStretch(beats, 12.0);
    // One beat is marked unusable and damaged: a beat that is left out leaves no trace in the median.
    const std::size_t damaged = 5;
    const std::size_t at = std::size_t(stretch.positions.begin()->second[damaged]);
    for (const CDataChannelPtr& channel : *stretch.ecg)
        for (std::size_t i = at - 20; i < at + 20; ++i)
            (*channel)[i] = 4000;
    for (auto& [lead, states] : stretch.states)
        states[damaged] = 1.0f;

    FiducialDetectionOptions rebuild;
    rebuild.m_bRebuildMedian = true;
    const CFiducialPointDetector detector(stretch.ecg.get(), rebuild, stretch.positions, stretch.states);
    ASSERT_NE(detector.GetMedianECG(), nullptr);
    EXPECT_TRUE(detector.OwnsMedianECG());
    const CMedianECG& median = *detector.GetMedianECG();
    ASSERT_EQ(median.size(), 2u);
    EXPECT_EQ(median.front()->size(), 300u);
    EXPECT_NEAR(median.m_fRR, 800.0f, 1.0f);
    const auto expected = beats.RepresentativeBeat();
    for (std::size_t lead = 0; lead < 2; ++lead) {
        const CShortDataChannel& channel =
            *median.FindLead(LeadFromCode(TestSupport::CSyntheticBeats::LeadCode(int(lead))));
        int worst = 0;
        for (std::size_t i = 0; i < channel.size(); ++i)
            worst = std::max(worst, std::abs(channel[i] - expected[lead][i]));
        EXPECT_LE(worst, 2) << "lead " << lead;
    }
}

#include "analysis/fiducials/FiducialPointDetector.h"

#include "model/ECGAnnotationSet.h"
#include "model/LeadAnnotationMap.h"
#include "tests/analysis/fiducials/FiducialTestBeats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::LeadSpecification;
using namespace Velt::AnnotationSpecification;

TEST(RepresentativeBeatAnnotations, QTCorrectionsRoundTheStandardFormulas) {
    int value = 0;
    ASSERT_TRUE(QTcBazettMs(400, 1000, value));
    EXPECT_EQ(value, 400);
    ASSERT_TRUE(QTcFridericiaMs(400, 1000, value));
    EXPECT_EQ(value, 400);
    ASSERT_TRUE(QTcFridericiaMs(400, 729, value));
    EXPECT_EQ(value, 444);
    ASSERT_TRUE(QTcBazettMs(400, 640, value));
    EXPECT_EQ(value, 500);
    EXPECT_FALSE(QTcBazettMs(0, 800, value));
    EXPECT_FALSE(QTcFridericiaMs(400, -1, value));
    EXPECT_FALSE(QTcBazettMs(400, std::nanf(""), value));
}

TEST(RepresentativeBeatAnnotations, EndpointSamplesAreStoredOnlyInsideTheSignal) {
    const std::vector<std::int16_t> samples{10, 20, 30, 40};
    CECGAnnotation annotation{CAnnotationID(AT_QT)};
    annotation.SetStart(1.4);
    annotation.SetEnd(3.6); // rounds to sample 4, past the end
    EXPECT_TRUE(SetEndpointSampleValues(annotation, &samples));
    EXPECT_EQ(annotation.GetExtent().GetSecondStart(), 20.0);
    EXPECT_TRUE(std::isnan(annotation.GetExtent().GetSecondEnd()));
    annotation.SetStart(-3.0);
    annotation.SetEnd(2.0);
    CECGAnnotation fresh{CAnnotationID(AT_QT)};
    fresh.SetStart(-3.0);
    fresh.SetEnd(2.0);
    EXPECT_TRUE(SetEndpointSampleValues(fresh, &samples));
    EXPECT_TRUE(std::isnan(fresh.GetExtent().GetSecondStart()));
    EXPECT_EQ(fresh.GetExtent().GetSecondEnd(), 30.0);
    EXPECT_FALSE(SetEndpointSampleValues(fresh, nullptr));
}

namespace {

class RepresentativeBeatOutput : public testing::Test {
protected:
    RepresentativeBeatOutput() {
        TestSupport::SSyntheticBeatOptions options;
        options.leads = 2; // I and II
        m_pMedian = TestBeats::MakeRepresentativeBeat(TestSupport::CSyntheticBeats(options));
        m_pDetector = std::make_unique<CFiducialPointDetector>(FiducialDetectionOptions{}, m_pMedian.get());
        // Points of our own, at 500 Hz, so that every expected value is known.
        FiducialPointStore& points = m_pDetector->GetPoints();
        for (const char* name : RepresentativeBeatPointNames())
            GetPointSeries(points, name).clear();
        for (const CLeadID& lead : {GlobalLead(), LeadFromCode(LEAD_I), LeadFromCode(LEAD_II)}) {
            Set("RB_Qonset", lead, 180);
            Set("RB_Toffset", lead, 380);
            Set("RB_Isoelectric", lead, 160);
            Set("RB_Rpeak", lead, 200);
        }
    }

    void Set(const char* name, const CLeadID& lead, float value) {
        GetLeadPoints(GetPointSeries(m_pDetector->GetPoints(), name), lead) = {value};
    }
    // Beat positions of an 800 ms rhythm for the RR of the global lead.
    void GiveRR() {
        GetLeadPoints(GetPointSeries(m_pDetector->GetPoints(), "QRS"), GlobalLead()) = {0, 400, 800};
        GetLeadPoints(GetPointSeries(m_pDetector->GetPoints(), "State"), GlobalLead()) = {0, 0, 0};
    }
    CLeadAnnotationMap Request(std::initializer_list<ANNOTATION_TYPE> types, std::initializer_list<int> codes) const {
        CLeadAnnotationMap request;
        std::set<CLeadID> leads;
        for (int code : codes)
            leads.insert(LeadFromCode(code));
        for (ANNOTATION_TYPE type : types)
            request.AddAvailable(CAnnotationID(type), leads);
        request.SetDefaultCount(1);
        request.Rebuild();
        return request;
    }
    std::vector<CECGAnnotationPtr> Written() const { return {m_Set.begin(), m_Set.end()}; }
    CECGAnnotationPtr Find(ANNOTATION_TYPE type) { return m_Set.FindAnnotationOfType(type); }

    std::unique_ptr<CMedianECG> m_pMedian;
    std::unique_ptr<CFiducialPointDetector> m_pDetector;
    CECGAnnotationSet m_Set;
};

} // namespace

TEST_F(RepresentativeBeatOutput, NothingWithoutARepresentativeBeatASetOrARequest) {
    const CFiducialPointDetector empty(FiducialDetectionOptions{}, nullptr);
    const auto request = Request({AT_QON}, {LEAD_I});
    EXPECT_FALSE(WriteRepresentativeBeatAnnotations(empty, request, &m_Set));
    EXPECT_FALSE(WriteRepresentativeBeatAnnotations(*m_pDetector, request, nullptr));
    EXPECT_FALSE(WriteRepresentativeBeatAnnotations(*m_pDetector, CLeadAnnotationMap(), &m_Set));
    EXPECT_TRUE(m_Set.IsEmpty());
}

TEST_F(RepresentativeBeatOutput, PointRequestGivesOnePointPerTypeAndLead) {
    Set("RB_Toffset", LeadFromCode(LEAD_II), FIDUCIAL_POINT_MISSING);
    Set("RB_Qonset", LeadFromCode(LEAD_II), -2000000000.0f); // within the tolerance of the marker
    ASSERT_TRUE(WriteRepresentativeBeatAnnotations(
        *m_pDetector, Request({AT_QON, AT_TOFF, AT_ISO}, {LEAD_NOT_PRESENT, LEAD_I, LEAD_II}), &m_Set));
    std::multiset<std::pair<unsigned, int>> written;
    for (const CECGAnnotationPtr& annotation : Written()) {
        EXPECT_EQ(annotation->GetMode(), AM_MARKER);
        EXPECT_EQ(annotation->GetTemplateNumber(), 1);
        written.insert({annotation->GetType(), annotation->GetLeadID().GetSpec()});
    }
    const std::multiset<std::pair<unsigned, int>> expected{
        {AT_QON, LEAD_NOT_PRESENT}, {AT_QON, LEAD_I},           {AT_TOFF, LEAD_NOT_PRESENT},
        {AT_TOFF, LEAD_I},          {AT_ISO, LEAD_NOT_PRESENT}, {AT_ISO, LEAD_I},
        {AT_ISO, LEAD_II}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Find(AT_TOFF)->GetStart(), 380.0);
}

TEST_F(RepresentativeBeatOutput, IntervalsAndAmplitudesCarryTheirEndSamples) {
    ASSERT_TRUE(WriteRepresentativeBeatAnnotations(
        *m_pDetector, Request({AT_QT, AT_RAMP, AT_RR, AT_PP}, {LEAD_NOT_PRESENT, LEAD_II}), &m_Set));
    int qt = 0, amplitudes = 0;
    for (const CECGAnnotationPtr& annotation : Written()) {
        ASSERT_NE(annotation->GetType(), AT_RR);
        ASSERT_NE(annotation->GetType(), AT_PP);
        const CLeadID& lead = annotation->GetLeadID();
        const std::vector<std::int16_t>& samples =
            lead.GetSpec() == LEAD_NOT_PRESENT ? m_pDetector->GetGlobalSignal() : *m_pMedian->FindLead(lead);
        if (annotation->GetType() == AT_QT) {
            ++qt;
            EXPECT_EQ(annotation->GetStart(), 180.0);
            EXPECT_EQ(annotation->GetEnd(), 380.0);
            EXPECT_DOUBLE_EQ(annotation->GetDurationMs(500), 400.0);
        } else {
            ++amplitudes;
            EXPECT_EQ(annotation->GetType(), AT_RAMP);
        }
        EXPECT_EQ(annotation->GetExtent().GetSecondStart(), samples[std::size_t(annotation->GetStart())]);
        EXPECT_EQ(annotation->GetExtent().GetSecondEnd(), samples[std::size_t(annotation->GetEnd())]);
    }
    EXPECT_EQ(qt, 2);
    EXPECT_EQ(amplitudes, 2);
}

TEST_F(RepresentativeBeatOutput, BeatValuesFollowTheQTAndTheRR) {
    GiveRR();
    ASSERT_TRUE(WriteRepresentativeBeatAnnotations(
        *m_pDetector, Request({AT_QTcB, AT_QTcF, AT_HR, AT_RR_VALUE}, {LEAD_NOT_PRESENT}), &m_Set));
    // QT 400 ms at RR 800 ms.
    EXPECT_EQ(Find(AT_QTcB)->GetValueText(), "447 ms");
    EXPECT_EQ(Find(AT_QTcF)->GetValueText(), "431 ms");
    EXPECT_EQ(Find(AT_HR)->GetValueText(), "75 bpm");
    EXPECT_EQ(Find(AT_RR_VALUE)->GetValueText(), "800 ms");
    EXPECT_EQ(Find(AT_HR)->GetLeadID().GetSpec(), LEAD_NOT_PRESENT);
}

TEST_F(RepresentativeBeatOutput, NoBeatValuesWithoutBeatPositions) {
    EXPECT_FALSE(WriteRepresentativeBeatAnnotations(
        *m_pDetector, Request({AT_QTcB, AT_QTcF, AT_HR, AT_RR_VALUE}, {LEAD_NOT_PRESENT}), &m_Set));
    EXPECT_TRUE(m_Set.IsEmpty());
}

TEST_F(RepresentativeBeatOutput, ImplausibleMeasuresAreRemoved) {
    Set("RB_Toffset", GlobalLead(), 185); // QT of 10 ms
    WriteRepresentativeBeatAnnotations(*m_pDetector, Request({AT_QT}, {LEAD_NOT_PRESENT, LEAD_I}), &m_Set);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]->GetLeadID().GetSpec(), LEAD_I);
}

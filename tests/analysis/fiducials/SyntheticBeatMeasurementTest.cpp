// The whole measurement on synthetic beats whose wave boundaries are known exactly: every point, on the global signal
// and on every lead, must lie within two standard deviations of the CSE reference readers.

#include "analysis/fiducials/FiducialPointDetector.h"
#include "model/ECGAnnotationSet.h"
#include "model/LeadAnnotationMap.h"
#include "tests/analysis/fiducials/FiducialTestBeats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::Fiducials::TestBeats;
using namespace Velt::TestSupport;

namespace {

// Two standard deviations of the CSE readers, ms. The T peak has no CSE figure; a peak is read more sharply than an
// end, so it gets the QRS end's. A point can lie no nearer the truth than the sample grid allows, so half a sample is
// added to each (1 ms at 500 Hz, 3.9 ms at 128 Hz, where the QRS onset's 6.5 ms is less than one sample).
constexpr double kPOnsetTolerance = 10.2;
constexpr double kPEndTolerance = 12.7;
constexpr double kQrsOnsetTolerance = 6.5;
constexpr double kQrsEndTolerance = 11.6;
constexpr double kTPeakTolerance = 11.6;
constexpr double kTEndTolerance = 30.6;

enum class EForm { GivenMedian, RebuiltFromStretch };

struct SCase {
    int rate;
    double rrMs;
    EForm form;
};

std::string Name(const testing::TestParamInfo<SCase>& info) {
    return std::to_string(info.param.rate) + "Hz_RR" + std::to_string(int(info.param.rrMs)) +
           (info.param.form == EForm::GivenMedian ? "_Median" : "_Rebuilt");
}

struct SChecked {
    const char* name;
    const char* entry;
    double SBeatTruth::*truth;
    double tolerance;
};
constexpr SChecked kChecked[] = {
    {"P onset", "RB_Ponset", &SBeatTruth::pOnset, kPOnsetTolerance},
    {"P end", "RB_Poffset", &SBeatTruth::pEnd, kPEndTolerance},
    {"QRS onset", "RB_Qonset", &SBeatTruth::qrsOnset, kQrsOnsetTolerance},
    {"QRS end", "RB_Soffset", &SBeatTruth::qrsEnd, kQrsEndTolerance},
    {"T peak", "RB_Tpeak", &SBeatTruth::tPeak, kTPeakTolerance},
    {"T end", "RB_Toffset", &SBeatTruth::tEnd, kTEndTolerance},
};

class SyntheticBeatMeasurement : public testing::TestWithParam<SCase> {
protected:
    SSyntheticBeatOptions Options() const {
        SSyntheticBeatOptions options;
        options.sampleRate = GetParam().rate;
        options.rrMs = GetParam().rrMs;
        if (GetParam().form == EForm::RebuiltFromStretch) {
            options.baselineWanderMicrovolts = 150;
            options.noiseMicrovolts = 10;
            options.rrJitterMs = 20;
        }
        return options;
    }

    // ms from the R peak of a point of the representative beat, whose R peak lies 0.4 s in.
    double Ms(float position) const {
        const int rate = GetParam().rate;
        return (double(position) - std::lround(0.4 * rate)) * 1000.0 / rate;
    }

    // Checks every point of a lead; the report lists them all.
    void CheckLead(const FiducialPointStore& points, const CLeadID& lead, const SBeatTruth& truth,
                   std::ostringstream& report, int& failures) const {
        report << lead.GetLabel() << ":";
        for (const SChecked& checked : kChecked) {
            if (!IsPointValid(points, checked.entry, lead, 0)) {
                report << " " << checked.name << " missing;";
                ++failures;
                continue;
            }
            const double error =
                Ms(FindLeadPoints(*FindPointSeries(points, checked.entry), lead)->front()) - truth.*checked.truth;
            char text[64];
            std::snprintf(text, sizeof text, " %s %+.1f;", checked.name, error);
            report << text;
            if (std::fabs(error) > checked.tolerance + 500.0 / GetParam().rate) {
                report << "(!)";
                ++failures;
            }
        }
        report << "\n";
    }
};

} // namespace

TEST_P(SyntheticBeatMeasurement, FindsEveryPointWithinTheCseTolerancesGloballyAndOnEveryLead) {
    const CSyntheticBeats beats(Options());
    const FiducialDetectionOptions defaults;
    std::unique_ptr<CMedianECG> given;
    SStretch stretch;
    std::unique_ptr<CFiducialPointDetector> detector;
    if (GetParam().form == EForm::GivenMedian) {
        given = MakeRepresentativeBeat(beats);
        detector = std::make_unique<CFiducialPointDetector>(defaults, given.get());
    } else {
        stretch = MakeStretch(beats, 30.0);
        FiducialDetectionOptions rebuild;
        rebuild.m_bRebuildMedian = true;
        detector =
            std::make_unique<CFiducialPointDetector>(stretch.ecg.get(), rebuild, stretch.positions, stretch.states);
    }
    ASSERT_TRUE(detector->Succeeded());
    ASSERT_NE(detector->GetMedianECG(), nullptr);
    ASSERT_EQ(detector->GetMedianECG()->size(), 12u);

    const SBeatTruth truth = beats.Truth();
    std::ostringstream report;
    int failures = 0;
    CheckLead(detector->GetPoints(), GlobalLead(), truth, report, failures);
    for (const CDataChannelPtr& channel : *detector->GetMedianECG())
        CheckLead(detector->GetPoints(), channel->GetLeadID(), truth, report, failures);
    EXPECT_EQ(failures, 0) << report.str();
}

INSTANTIATE_TEST_SUITE_P(RatesHeartRatesAndForms, SyntheticBeatMeasurement,
                         testing::Values(SCase{128, 1000, EForm::GivenMedian}, SCase{200, 1000, EForm::GivenMedian},
                                         SCase{250, 1000, EForm::GivenMedian}, SCase{500, 1000, EForm::GivenMedian},
                                         SCase{1000, 1000, EForm::GivenMedian}, SCase{128, 750, EForm::GivenMedian},
                                         SCase{200, 750, EForm::GivenMedian}, SCase{250, 750, EForm::GivenMedian},
                                         SCase{500, 750, EForm::GivenMedian}, SCase{1000, 750, EForm::GivenMedian},
                                         SCase{200, 600, EForm::GivenMedian}, SCase{500, 600, EForm::GivenMedian},
                                         SCase{128, 1000, EForm::RebuiltFromStretch},
                                         SCase{200, 800, EForm::RebuiltFromStretch},
                                         SCase{250, 1000, EForm::RebuiltFromStretch},
                                         SCase{500, 800, EForm::RebuiltFromStretch},
                                         SCase{1000, 1000, EForm::RebuiltFromStretch}),
                         Name);

TEST(SyntheticBeatMeasurementText, QTAndItsCorrectionsFollowTheMeasuredPointsAndTheBeatsRR) {
    for (const int rate : {128, 250, 1000}) {
        SSyntheticBeatOptions options;
        options.sampleRate = rate;
        options.rrMs = 800;
        options.rrJitterMs = 30;
        options.noiseMicrovolts = 5;
        const CSyntheticBeats beats(options);
        const SStretch stretch = MakeStretch(beats, 20.0);
        FiducialDetectionOptions rebuild;
        rebuild.m_bRebuildMedian = true;
        const CFiducialPointDetector detector(stretch.ecg.get(), rebuild, stretch.positions, stretch.states);
        ASSERT_NE(detector.GetMedianECG(), nullptr) << rate;

        CLeadAnnotationMap request;
        using namespace AnnotationSpecification;
        for (ANNOTATION_TYPE type : {AT_QT, AT_QTcB, AT_QTcF, AT_HR, AT_RR_VALUE})
            request.AddAvailable(CAnnotationID(type), {GlobalLead()});
        request.SetDefaultCount(1);
        request.Rebuild();
        CECGAnnotationSet family;
        ASSERT_TRUE(WriteRepresentativeBeatAnnotations(detector, request, &family)) << rate;

        const CECGAnnotationPtr qt = family.FindAnnotationOfType(AT_QT);
        ASSERT_NE(qt, nullptr) << rate;
        const double qtMs = qt->GetDurationMs(rate);
        const SBeatTruth truth = beats.Truth();
        EXPECT_NEAR(qtMs, truth.tEnd - truth.qrsOnset, kQrsOnsetTolerance + kTEndTolerance + 1000.0 / rate) << rate;

        float rr = 0;
        ASSERT_TRUE(detector.GetMeanRR(GlobalLead(), rate, rr));
        const auto& peaks = stretch.positions.begin()->second;
        EXPECT_FLOAT_EQ(rr, float((peaks.back() - peaks.front()) / (peaks.size() - 1) / rate * 1000.0)) << rate;
        int bazett = 0, fridericia = 0;
        ASSERT_TRUE(QTcBazettMs(float(qtMs), rr, bazett));
        ASSERT_TRUE(QTcFridericiaMs(float(qtMs), rr, fridericia));
        EXPECT_EQ(bazett, std::lround(qtMs / std::sqrt(rr / 1000.0))) << rate;
        EXPECT_EQ(family.FindAnnotationOfType(AT_QTcB)->GetValueText(), std::to_string(bazett) + " ms") << rate;
        EXPECT_EQ(family.FindAnnotationOfType(AT_QTcF)->GetValueText(), std::to_string(fridericia) + " ms") << rate;
        EXPECT_EQ(family.FindAnnotationOfType(AT_HR)->GetValueText(), std::to_string(int(60000.0 / rr + 0.5)) + " bpm")
            << rate;
        // The RR is written as "%.9g ms"; the value keeps the number and its unit.
        EXPECT_EQ(family.FindAnnotationOfType(AT_RR_VALUE)->GetValueText(), CAnnotationValue::FormatNumber(rr) + " ms")
            << rate;
    }
}

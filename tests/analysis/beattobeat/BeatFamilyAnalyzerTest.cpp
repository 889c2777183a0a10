// The beat-family analyzer on a ten-minute, three-lead recording of synthetic beats with a known ST shift: families
// by time bin, RR bin and beat, their interval, ST and T-wave measures, progress, removal of unmeasurable families,
// the detection offset and the identity of results measured on one and on several threads.

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"

#include "analysis/fiducials/FiducialPointStore.h"
#include "model/BeatsFamily.h"
#include "model/ECGAnnotationSet.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/MedianECG.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Velt;
using namespace Velt::BeatToBeat;
using namespace Velt::AnnotationSpecification;
using Velt::TestSupport::CSyntheticBeatRecording;

namespace {

constexpr int kRate = 250;
constexpr double kSeconds = 600;
constexpr double kShiftMicrovolts = 200;
constexpr double kShiftFrom = 240, kShiftTo = 360;

TestSupport::SSyntheticBeatOptions BeatOptions() {
    return TestSupport::STShiftedBeatOptions();
}

CLeadID Lead(LeadSpecification::LEAD_SPECIFICATION code) {
    return Fiducials::LeadFromCode(code);
}

CAnnotationID Measure(const char* label) {
    return CAnnotationID(AM_NUMERIC, label);
}

CFamiliesGroup* AddGroup(CHolter& recording, ECG_FAMILY_TYPE type, double bin, const std::string& name,
                         const Sordel::CQTAnalysisOptions& options, double from = -1, double to = -1) {
    CFamilyGroupProperties properties;
    properties.m_eFamilyType = type;
    properties.m_fBinDimension = bin;
    properties.m_fStartPeriod = from;
    properties.m_fEndPeriod = to;
    properties.m_pHolter = &recording;
    properties.m_strName = name;
    properties.m_vCustomMeasures = options.GetSTMeasureLabels();
    for (const auto& label : Sordel::CQTAnalysisOptions::GetTWaveMeasureLabels())
        properties.m_vCustomMeasures.push_back(label);
    CFamiliesGroup* group = CFamiliesGroupList(recording.GetFamiliesGroups()).AddGroup(properties);
    group->AddBeatsBelow(&recording.GetAnnotationSet());
    return group;
}

// The same independent reading of the cumulative T-wave area the measures are defined by.
struct STWave {
    std::vector<double> c;
    STWave(const std::vector<std::int16_t>& x, int s, int iso) : c(x.size(), 0.0) {
        for (std::size_t i = std::size_t(s) + 1; i < x.size(); ++i)
            c[i] = c[i - 1] + 0.5 * (std::abs(x[i - 1] - x[std::size_t(iso)]) + std::abs(x[i] - x[std::size_t(iso)]));
    }
    int Point(int s, int e, double fraction) const {
        int found = s;
        for (int i = s; i < e; ++i)
            if (c[std::size_t(i)] / c[std::size_t(e - 1)] <= fraction)
                found = i;
        return found;
    }
};

class BeatFamilyAnalyzerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Recording = std::make_unique<CSyntheticBeatRecording>(BeatOptions(), kSeconds);
        s_TimeGroup = AddGroup(*s_Recording, ECGFT_TIME, 30.0 * kRate, "Time bin", s_Options);
        // Every beat's RR is 1000 ms: one RR family.
        s_RRGroup = AddGroup(*s_Recording, ECGFT_RR_RATE, 100, "RR", s_Options);
        // Ten one-beat families from the second minute.
        s_BeatGroup =
            AddGroup(*s_Recording, ECGFT_TIME_BEAT_TO_BEAT, 0, "Beats", s_Options, 60.0 * kRate, 70.0 * kRate - 1);
        CBeatFamilyAnalyzer analyzer(s_Recording.get(), s_Options, true);
        s_bRun = analyzer.Run();
        s_Progress = analyzer.GetProgress();
        s_ProgressText = analyzer.GetProgressText();
    }
    static void TearDownTestSuite() { s_Recording.reset(); }

    static inline std::unique_ptr<CSyntheticBeatRecording> s_Recording;
    static inline Sordel::CQTAnalysisOptions s_Options;
    static inline CFamiliesGroup* s_TimeGroup = nullptr;
    static inline CFamiliesGroup* s_RRGroup = nullptr;
    static inline CFamiliesGroup* s_BeatGroup = nullptr;
    static inline bool s_bRun = false;
    static inline int s_Progress = 0;
    static inline std::string s_ProgressText;
};

} // namespace

TEST_F(BeatFamilyAnalyzerTest, MeasuresEveryFamilyAndReportsProgress) {
    ASSERT_TRUE(s_bRun);
    EXPECT_EQ(s_TimeGroup->GetFamilyCount(), 20u);
    EXPECT_EQ(s_RRGroup->GetFamilyCount(), 1u);
    EXPECT_EQ(s_BeatGroup->GetFamilyCount(), 10u);
    EXPECT_NEAR(s_Progress, 100, 1);
    EXPECT_EQ(s_ProgressText, "Family 10 of 31");
    for (const auto& [key, family] : s_TimeGroup->GetFamilies()) {
        ASSERT_NE(family->GetStoredMedianECG(), nullptr);
        EXPECT_EQ(family->GetSavedBeatCount(), std::uint32_t(family->GetBeatCount()));
    }
}

TEST_F(BeatFamilyAnalyzerTest, IntervalsAndTheInjectedSTShiftAreMeasured) {
    CFamilyMeasuresManager store;
    store.SetFamiliesGroup(s_TimeGroup);
    const TestSupport::SBeatTruth truth = s_Recording->Beats().Truth();
    for (int i = 0; i < 20; ++i) {
        const bool shifted = i * 30 >= kShiftFrom && i * 30 < kShiftTo;
        for (auto code : {LeadSpecification::LEAD_I, LeadSpecification::LEAD_II}) {
            SCOPED_TRACE("family " + std::to_string(i) + ", lead " + std::to_string(int(code)));
            ASSERT_TRUE(store.IsMeasureAvailable(i, Lead(code), Measure("ST Elev. Qon+100")));
            EXPECT_NEAR(store.GetMeasure(i, Lead(code), Measure("ST Elev. Qon+100")), shifted ? kShiftMicrovolts : 0,
                        15);
            ASSERT_TRUE(store.IsMeasureAvailable(i, Lead(code), Measure("QT")));
            // Within the tolerances of the QRS onset and the T end, and a sample.
            EXPECT_NEAR(store.GetMeasure(i, Lead(code), Measure("QT")), truth.tEnd - truth.qrsOnset, 41);
        }
        // Lead III is not among the measured leads ("ChnlMask" 3) and gets no interval.
        EXPECT_FALSE(store.IsMeasureAvailable(i, Lead(LeadSpecification::LEAD_III), Measure("QT")));
    }
}

TEST_F(BeatFamilyAnalyzerTest, RRAndSingleBeatFamiliesAreMeasured) {
    CFamilyMeasuresManager store;
    store.SetFamiliesGroup(s_RRGroup);
    ASSERT_EQ(store.Tables().size(), 1u);
    EXPECT_TRUE(store.IsMeasureAvailable(0, Lead(LeadSpecification::LEAD_II), Measure("T Area")));
    // The RR family's beat carries its vector magnitude.
    EXPECT_NE(s_RRGroup->GetFamilyByPos(0)->GetStoredMedianECG()->FindLead(LeadSpecification::LEAD_VECTOR_MAGNITUDE),
              nullptr);
    store.SetFamiliesGroup(s_BeatGroup);
    // A single beat keeps its noise (5 uV): a level and an elevation point differ by a few times that.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(store.GetMeasure(i, Lead(LeadSpecification::LEAD_I), Measure("ST Elev. Qon+100")), 0, 30);
}

TEST_F(BeatFamilyAnalyzerTest, TWaveMeasuresMatchAnIndependentReading) {
    CFamiliesGroup& group = *s_TimeGroup;
    CBeatFamilyAnalyzer analyzer(s_Recording.get(), s_Options, true);
    CECGAnnotationSet set;
    CMedianECG median;
    ASSERT_TRUE(analyzer.MeasureTimeFamilyInto(*group.GetFamilyByPos(3), set, median));
    const CLeadID lead = Lead(LeadSpecification::LEAD_II);
    double s = -1, e = -1, iso = -1;
    std::map<std::string, double> values;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetLeadID() != lead)
            continue;
        if (a.GetMode() == AM_NUMERIC)
            values[a.GetAnnotationID().GetLabel()] = a.GetValue().GetNumber();
        else if (a.GetType() == AT_SOFF && s < 0)
            s = a.GetStart();
        else if (a.GetType() == AT_TOFF && e < 0)
            e = a.GetStart();
        else if (a.GetType() == AT_ISO && iso < 0)
            iso = a.GetStart();
    }
    ASSERT_GE(s, 0);
    ASSERT_GT(e, s);
    ASSERT_GE(iso, 0);
    const auto& x = *median.FindLead(lead);
    const std::vector<std::int16_t> samples(x.begin(), x.end());
    const STWave wave(samples, int(s), int(iso));
    const double ms = 1000.0 / kRate;
    const int si = int(s), ei = int(e);
    const double area = std::trunc(wave.c[std::size_t(ei - 1)] * ms + 0.5);
    EXPECT_EQ(values.at("T Area"), std::round(area / x.GetResolution() * 1000.0));
    const int p25 = wave.Point(si, ei, 0.25), p50 = wave.Point(si, ei, 0.5), p75 = wave.Point(si, ei, 0.75),
              p97 = wave.Point(si, ei, 0.97);
    EXPECT_EQ(values.at("t50"), std::trunc((p50 - si) * ms));
    EXPECT_EQ(values.at("t25_75"), std::trunc((p75 - p25) * ms));
    EXPECT_EQ(values.at("T SymArea"), std::round(std::trunc((p97 - p50) * ms) * 100.0 / std::trunc((p50 - si) * ms)));
    // The synthetic T wave falls faster than it rises: its later half is the shorter one.
    EXPECT_LT(values.at("T SymArea"), 100);
}

TEST(BeatFamilyAnalyzer, SeveralThreadsGiveTheResultsOfOne) {
    TestSupport::SSyntheticBeatOptions options = BeatOptions();
    options.rrJitterMs = 60;
    const Sordel::CQTAnalysisOptions qt;
    std::vector<std::vector<CSingleFamilyMeasures>> tables;
    for (unsigned threads : {1u, 4u}) {
        CSyntheticBeatRecording recording(options, 240);
        CFamiliesGroup* group = AddGroup(recording, ECGFT_TIME, 30.0 * kRate, "Time bin", qt);
        CBeatFamilyAnalyzer analyzer(&recording, qt, true);
        analyzer.SetThreadCount(threads);
        ASSERT_TRUE(analyzer.Run());
        CFamilyMeasuresManager store;
        store.SetFamiliesGroup(group);
        tables.push_back(store.Tables());
    }
    ASSERT_EQ(tables[0].size(), 8u);
    EXPECT_EQ(tables[0], tables[1]);
}

TEST(BeatFamilyAnalyzer, BeatMarksAheadOfTheQRSGiveADetectionOffset) {
    TestSupport::SSyntheticBeatOptions options = BeatOptions();
    options.stShiftMicrovolts = 0;
    const CSyntheticBeatRecording onPeaks(options, 60);
    const CSyntheticBeatRecording ahead(options, 60, -40);
    EXPECT_EQ(CBeatFamilyAnalyzer(const_cast<CSyntheticBeatRecording*>(&onPeaks), {}, true).GetDetectionOffset(), 0);
    EXPECT_EQ(CBeatFamilyAnalyzer(const_cast<CSyntheticBeatRecording*>(&ahead), {}, true).GetDetectionOffset(), 10);
}

TEST(BeatFamilyAnalyzer, RecordingWithoutGroupsIsNotMeasuredAndFamiliesOfVentricularBeatsAreRemoved) {
    TestSupport::SSyntheticBeatOptions options = BeatOptions();
    CSyntheticBeatRecording recording(options, 90);
    const Sordel::CQTAnalysisOptions qt;
    EXPECT_FALSE(CBeatFamilyAnalyzer(&recording, qt, true).Run());
    // The beats of the second bin become ventricular: no usable beat is left to build its representative beat.
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetStart() >= 30.0 * kRate && (*it)->GetStart() < 60.0 * kRate)
            (*it)->SetAnnotationID(CAnnotationID(AT_BEAT_PVC));
    CFamiliesGroup* group = AddGroup(recording, ECGFT_TIME, 30.0 * kRate, "Time bin", qt);
    ASSERT_EQ(group->GetFamilyCount(), 3u);
    EXPECT_TRUE(CBeatFamilyAnalyzer(&recording, qt, true).Run());
    ASSERT_EQ(group->GetFamilyCount(), 2u);
    EXPECT_EQ(group->GetFamilyByPos(1)->GetKey(), 60.0 * kRate);
}

// The P points of a representative beat's lead go when its P wave, from the P onset to the P end, departs less than
// 20 uV from the level at the onset; all of them go when no lead keeps one, or when the family's beats can have no
// consistent P wave.
TEST(BeatFamilyAnalyzer, PPointsGoWhereTheBeatShowsNoPWave) {
    struct SCase {
        const char* name;
        double leadI, leadII; // the P wave's height on each lead, in uV
        bool mayHaveP;
        bool keptI, keptII, keptGlobal;
    };
    const SCase cases[] = {
        {"both leads", 120, 60, true, true, true, true},          {"one lead flat", 120, 10, true, true, false, true},
        {"just below", 15, 25, true, false, true, true},          {"no lead", 15, 5, true, false, false, false},
        {"irregular beats", 120, 60, false, false, false, false},
    };
    constexpr int kResolution = 200; // counts per mV
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMedianECG beat;
        CECGAnnotationSet set(nullptr, 1, true);
        const CLeadID global = Lead(LeadSpecification::LEAD_NOT_PRESENT);
        const auto addPoints = [&set](const CLeadID& lead) {
            for (const auto& [type, at] :
                 {std::pair{AT_PON, 20.0}, std::pair{AT_POFF, 45.0}, std::pair{AT_QON, 60.0}}) {
                CECGAnnotationPtr point = set.AddAnnotationOfType(type);
                point->SetStart(at);
                point->SetLeadID(lead);
            }
        };
        for (const auto& [code, height] :
             {std::pair{LeadSpecification::LEAD_I, c.leadI}, std::pair{LeadSpecification::LEAD_II, c.leadII}}) {
            CShortDataChannel* channel = beat.AddChannel(Lead(code), kResolution, kRate, 300);
            // A raised half sine from sample 20 to 45 on a level of 40 counts.
            for (int i = 0; i < 300; ++i)
                channel->push_back(std::int16_t(
                    40 + (i > 20 && i < 45 ? std::lround(height * kResolution / 1000.0 * std::sin((i - 20) * M_PI / 25))
                                           : 0)));
            addPoints(Lead(code));
        }
        addPoints(global);
        WithholdAbsentPWaves(set, &beat, c.mayHaveP);
        for (const auto& [lead, kept] :
             {std::pair{Lead(LeadSpecification::LEAD_I), c.keptI},
              std::pair{Lead(LeadSpecification::LEAD_II), c.keptII}, std::pair{global, c.keptGlobal}}) {
            int points = 0, onsets = 0;
            for (auto it = set.begin(); it != set.end(); ++it)
                if ((*it)->GetLeadID() == lead) {
                    ++points;
                    onsets += (*it)->GetType() == AT_PON || (*it)->GetType() == AT_POFF ? 1 : 0;
                }
            EXPECT_EQ(onsets, kept ? 2 : 0) << lead.GetLabel();
            EXPECT_EQ(points - onsets, 1) << "the Q onset stays";
        }
    }
}

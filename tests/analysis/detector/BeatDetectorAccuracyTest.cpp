// The beat detector on synthetic recordings with a truth list of every beat: detection sensitivity and positive
// predictivity within 150 ms, the ventricular class, calibration pulses, noise regions, refused rates and stops.

#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/VeltBeatDetectorOptions.h"
#include "model/TemplateECG.h"

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "tests/analysis/detector/DetectorScoring.h"
#include "tests/analysis/detector/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;
using namespace Velt::AnnotationSpecification;

namespace {

SSyntheticHolterOptions Clean(int rate, double seconds, std::uint64_t seed = 3) {
    SSyntheticHolterOptions o;
    o.leads = 3;
    o.samplingRate = rate;
    o.durationSeconds = seconds;
    o.mix = SEventMix::None();
    o.seed = seed;
    return o;
}

} // namespace

TEST(BeatDetectorAccuracy, FindsEveryBeatOfCleanSinusRhythm) {
    CSyntheticRecording rec(Clean(200, 600));
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    const SScore s = Compare(rec.Generator().Truth(), Beats(out));
    RecordProperty("Se", std::to_string(s.Se()));
    RecordProperty("PPV", std::to_string(s.PPV()));
    EXPECT_GE(s.Se(), 0.99) << s.matched << " of " << s.truth;
    EXPECT_GE(s.PPV(), 0.99) << s.matched << " of " << s.detected;
    EXPECT_EQ(detector.GetStage(), 4);
}

namespace {

struct SRateCase {
    int rate;
    std::uint64_t seed; // the generator's seed, which shapes the ventricular beats
};

} // namespace

class BeatDetectorRates : public testing::TestWithParam<SRateCase> {};

// Sinus rhythm with ventricular premature beats (coupling 0.5 to 0.65 of the RR interval, about 400 to 500 ms) at
// every supported rate: every beat is found within 150 ms, every sinus beat is normal and every ventricular beat is
// V. One more recording (seed 5) holds ventricular beats on the border of the wide-beat rules: their QRS is wide and
// slow, and its energy (2-sample slopes of a 4-sample mean, counted in samples at the internal rate) falls as the
// internal rate rises, while the narrow sinus QRS keeps its energy: about 0.6 of the sinus beat's at 100, 0.44 to
// 0.48 at 120 to 128 samples per second. Under one half, the wide-beat rules give an artefact point that ties the V
// points in the second count of a V decision; a tie with evidence on both sides leaves the beats V at every rate.
TEST_P(BeatDetectorRates, FindsEveryBeatAndStatesItsClassAtEverySupportedRate) {
    const SRateCase c = GetParam();
    SSyntheticHolterOptions o = Clean(c.rate, 900, c.seed);
    o.mix.vpbPerHour = 240;
    CSyntheticRecording rec(o);
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    EXPECT_EQ(detector.Input().GetInternalRate() * detector.Input().GetSampleRateScale(), c.rate);
    const std::vector<SDetected> found = Beats(out);
    const SScore s = Compare(rec.Generator().Truth(), found);
    std::size_t normal = 0, normalAsN = 0, ventricular = 0, ventricularAsV = 0;
    for (const auto& [truth, type] : FoundTypes(rec.Generator().Truth(), found)) {
        if (truth == EBeatType::Normal) {
            ++normal;
            normalAsN += type == AT_BEAT_NORMAL;
        } else if (truth == EBeatType::Ventricular) {
            ++ventricular;
            ventricularAsV += type == AT_BEAT_PVC;
        }
    }
    std::cout << c.rate << " Hz (internal " << detector.Input().GetInternalRate() << "): Se " << s.Se() << " PPV "
              << s.PPV() << "; normal as N " << normalAsN << " of " << normal << "; ventricular as V " << ventricularAsV
              << " of " << ventricular << "\n";
    ASSERT_GT(ventricular, 40u);
    EXPECT_GE(s.Se(), 0.995) << s.matched << " of " << s.truth;
    EXPECT_GE(s.PPV(), 0.995) << s.matched << " of " << s.detected;
    EXPECT_GE(double(normalAsN), 0.99 * double(normal));
    EXPECT_EQ(ventricularAsV, ventricular);
}

INSTANTIATE_TEST_SUITE_P(Rates, BeatDetectorRates,
                         testing::Values(SRateCase{128, 1}, SRateCase{200, 1}, SRateCase{250, 1}, SRateCase{360, 1},
                                         SRateCase{500, 1}, SRateCase{1000, 1}, SRateCase{200, 5}, SRateCase{128, 5}),
                         [](const testing::TestParamInfo<SRateCase>& param) {
                             return std::to_string(param.param.rate) + "HzSeed" + std::to_string(param.param.seed);
                         });

TEST(BeatDetectorAccuracy, RefusesAnUnsupportedRate) {
    CSyntheticRecording rec(Clean(300, 60));
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    try {
        detector.Analyze(&rec, &out, nullptr);
        FAIL() << "a 300 Hz recording was analysed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported Sample Rate");
    }
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_THROW(detector.Analyze(static_cast<CHolter*>(nullptr), &out, nullptr), std::runtime_error);
    EXPECT_THROW(detector.Analyze(&rec, nullptr, nullptr), std::runtime_error);
}

TEST(BeatDetectorAccuracy, LabelsVentricularBeats) {
    SSyntheticHolterOptions o = Clean(200, 900, 5);
    o.mix.vpbPerHour = 240;
    CSyntheticRecording rec(o);
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    const SScore s = Compare(rec.Generator().Truth(), Beats(out));
    RecordProperty("SeV", std::to_string(s.SeV()));
    RecordProperty("PPVV", std::to_string(s.PPVV()));
    ASSERT_GT(s.truthV, 30u);
    EXPECT_GE(s.Se(), 0.98);
    EXPECT_GE(s.PPV(), 0.98);
    std::cout << "V: Se " << s.SeV() << " PPV " << s.PPVV() << " (" << s.truthV << " true, " << s.detectedV
              << " found); all: Se " << s.Se() << " PPV " << s.PPV() << "\n";
}

TEST(BeatDetectorAccuracy, WritesCalibrationPulsesAndAnalysesAfterThem) {
    SSyntheticHolterOptions o = Clean(200, 120, 9);
    o.mix.calibrationSeconds = 4;
    CSyntheticRecording rec(o);
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    int calibration = 0;
    for (auto it = out.BeginTop(); it != out.EndTop(); ++it) {
        if ((*it)->GetType() == AT_BEAT_CALIB) {
            ++calibration;
            EXPECT_LT((*it)->GetStart(), 4 * 200.0);
            EXPECT_EQ((*it)->GetTemplateNumber(), 32768);
        } else if ((*it)->GetMode() == AM_BEAT) {
            EXPECT_GE((*it)->GetStart(), 4 * 200.0 - 30) << "a beat inside the calibration pulses";
        }
    }
    EXPECT_GE(calibration, 2);
    EXPECT_GT(detector.Input().GetAnalysisStart(), 0);
    const SScore s = Compare(rec.Generator().Truth(), Beats(out), {{0, 4 * 200.0}});
    EXPECT_GE(s.Se(), 0.97);
    EXPECT_GE(s.PPV(), 0.97);
}

TEST(BeatDetectorAccuracy, ReportsAFlatStretchAsNoiseAndFindsNoBeatsInIt) {
    SSyntheticHolterOptions o = Clean(200, 240, 21);
    o.leads = 1;
    o.mix.leadOffPerHour = 60;
    CSyntheticRecording rec(o);
    const auto episodes = rec.Generator().Truth().EpisodesOf(EEpisodeKind::LeadOff);
    ASSERT_FALSE(episodes.empty());
    CVeltBeatDetector detector;
    CVeltBeatDetectorOptions options;
    options.SetChnlMask(1);
    detector.SetOptions(&options);
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    std::vector<std::pair<double, double>> regions;
    for (auto it = out.BeginTop(); it != out.EndTop(); ++it)
        if ((*it)->GetMode() == AM_NOISE) {
            EXPECT_EQ((*it)->GetAnnotationID().GetLabel(), "Noise region");
            regions.emplace_back((*it)->GetStart(), (*it)->GetEnd());
        }
    ASSERT_FALSE(regions.empty());
    for (const SEpisode& e : episodes) {
        if (e.end - e.start < 2 * 200)
            continue;
        bool covered = false;
        for (const auto& [a, b] : regions)
            covered = covered || (a <= double(e.start) + 2 * 200 && b >= double(e.end) - 1);
        EXPECT_TRUE(covered) << "lead-off " << e.start << " to " << e.end;
    }
    for (const SDetected& d : Beats(out))
        for (const SEpisode& e : episodes)
            EXPECT_FALSE(d.sample > double(e.start) + 40 && d.sample < double(e.end)) << "beat at " << d.sample;
}

namespace {

// Stops when the progress reaches a given percentage.
class CStoppingDetector : public CVeltBeatDetector {
public:
    explicit CStoppingDetector(int at) : m_nAt(at) {}
    bool Progress(int percent) override {
        const bool go = CVeltBeatDetector::Progress(percent);
        if (percent >= m_nAt)
            RequestStop();
        return go && percent < m_nAt;
    }

private:
    int m_nAt;
};

} // namespace

TEST(BeatDetectorAccuracy, AStopLeavesTheOutputAsItWasOrEmpty) {
    CSyntheticRecording rec(Clean(200, 300, 4));
    for (int at : {0, 40, 99}) {
        CStoppingDetector detector(at);
        CECGAnnotationSet out;
        out.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(5);
        EXPECT_FALSE(detector.Analyze(&rec, &out, nullptr)) << at;
        EXPECT_EQ(out.TopLevelCount(), 1u) << "stopped at " << at;
    }
    CStoppingDetector atTheEnd(100);
    CECGAnnotationSet out;
    out.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(5);
    EXPECT_FALSE(atTheEnd.Analyze(&rec, &out, nullptr));
    EXPECT_TRUE(out.IsEmpty());
}

TEST(BeatDetectorAccuracy, GivesTheSameEventsEveryTime) {
    CSyntheticRecording rec(Clean(250, 120, 8));
    CVeltBeatDetector a, b;
    CECGAnnotationSet outA, outB;
    ASSERT_TRUE(a.Analyze(&rec, &outA, nullptr));
    ASSERT_TRUE(b.Analyze(&rec, &outB, nullptr));
    EXPECT_EQ(a.Events().Events(), b.Events().Events());
    EXPECT_GT(a.Events().Events().size(), 100u);
    // A detector frees its detection tables before it writes; its next analysis, of a recording with other leads
    // and rate and then of the first one again, makes them anew.
    SSyntheticHolterOptions two = Clean(128, 60, 5);
    two.leads = 2;
    CSyntheticRecording other(two);
    CECGAnnotationSet outOther, again;
    ASSERT_TRUE(a.Analyze(&other, &outOther, nullptr));
    EXPECT_GT(Beats(outOther).size(), 50u);
    ASSERT_TRUE(a.Analyze(&rec, &again, nullptr));
    EXPECT_EQ(a.Events().Events(), b.Events().Events());
    EXPECT_EQ(again.TopLevelCount(), outB.TopLevelCount());
}

TEST(BeatDetectorAccuracy, BuildsTemplatesFromTheTidTableOrThroughTheGenerator) {
    CSyntheticRecording rec(Clean(200, 120, 12));
    for (int doTemplates : {999, 1}) {
        SCOPED_TRACE(doTemplates);
        CVeltBeatDetectorOptions options;
        options.SetDoTemplates(doTemplates);
        options.SetChnlMask(7);
        CVeltBeatDetector detector(&options);
        CECGAnnotationSet out;
        CTemplatesContainer templates;
        ASSERT_TRUE(detector.Analyze(&rec, &out, &templates));
        ASSERT_FALSE(templates.empty());
        std::size_t beats = 0;
        for (const auto& [number, templ] : templates)
            beats += templ->m_vBeats.size();
        EXPECT_EQ(beats, Beats(out).size());
        EXPECT_EQ(options.GetChnlMaskTemplates(), 3) << "the caller's options are left as they were";
        if (doTemplates == 999) {
            const CTemplateECG* first = templates.begin()->second.get();
            ASSERT_EQ(first->size(), 3u);
            EXPECT_EQ(first->GetLead(0)->size(), 120u); // 1.2 s at 100 samples per second
            EXPECT_EQ(first->GetLead(0)->GetResolution(), 100);
        }
    }
}

TEST(BeatDetectorAccuracy, CopesWithATypicalHourOfEctopyRhythmsAndArtefacts) {
    SSyntheticHolterOptions o = Clean(200, 3600, 2);
    o.mix = SEventMix::Typical();
    o.mix.vpbPerHour = 60;
    CSyntheticRecording rec(o);
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    std::vector<std::pair<double, double>> excluded;
    for (auto it = out.BeginTop(); it != out.EndTop(); ++it)
        if ((*it)->GetMode() == AM_NOISE)
            excluded.emplace_back((*it)->GetStart(), (*it)->GetEnd());
    for (const SEpisode& e : rec.Generator().Truth().EpisodesOf(EEpisodeKind::Calibration))
        excluded.emplace_back(double(e.start), double(e.end));
    const SScore s = Compare(rec.Generator().Truth(), Beats(out), excluded);
    std::cout << "typical hour: Se " << s.Se() << " PPV " << s.PPV() << "; V: Se " << s.SeV() << " PPV " << s.PPVV()
              << " (" << s.truthV << " true)\n";
    EXPECT_GE(s.Se(), 0.99);
    EXPECT_GE(s.PPV(), 0.99);
    EXPECT_GE(s.SeV(), 0.9);
    EXPECT_GE(s.PPVV(), 0.9);
}

TEST(BeatDetectorAccuracy, JoinsNoiseEpisodesCloserThanTheMinimumNoiseDistance) {
    const unsigned rate = 200;
    struct SCase {
        unsigned secondFlatStart;
        std::size_t regions;
    };
    for (const SCase& c : {SCase{76, 1}, SCase{90, 2}}) {
        SCOPED_TRACE(c.secondFlatStart);
        CEditedRecording rec(Clean(int(rate), 180, 31),
                             {{60 * rate, 70 * rate}, {c.secondFlatStart * rate, (c.secondFlatStart + 10) * rate}});
        CVeltBeatDetector detector;
        CECGAnnotationSet out;
        ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
        const auto regions = NoiseRegions(out);
        ASSERT_EQ(regions.size(), c.regions);
        // The flat-line detector reads 1.5 s ahead of the place the beat detection is at (its window): noise begins
        // 1.5 s into the flat stretch and ends 3.5 s after it, both seen that much earlier.
        EXPECT_NEAR(regions.front().first, 60 * rate, 0.1 * rate);
        EXPECT_NEAR(regions.back().second, (c.secondFlatStart + 10 + 3.5 - 1.5) * rate, 0.1 * rate);
        // The beats between the two stretches and those of the flat line's hold after each (clean signal) may be
        // found inside the region; none lies in a flat stretch, and each is a beat.
        const SHolterTruth& truth = rec.Generator().Truth();
        for (const SDetected& d : Beats(out))
            for (const auto& [a, b] : regions)
                if (d.sample > a && d.sample < b) {
                    EXPECT_FALSE(d.sample >= 60.0 * rate && d.sample <= 70.0 * rate) << "beat at " << d.sample;
                    EXPECT_FALSE(d.sample >= c.secondFlatStart * rate && d.sample <= (c.secondFlatStart + 10.0) * rate)
                        << "beat at " << d.sample;
                    EXPECT_TRUE(std::any_of(
                        truth.beats.begin(), truth.beats.end(),
                        [&](const SBeat& t) { return std::abs(double(t.sample) - d.sample) <= 0.15 * rate; }))
                        << "false beat at " << d.sample << " inside noise";
                }
        const SScore s = Compare(truth, Beats(out), regions);
        EXPECT_GE(s.Se(), 0.98);
        EXPECT_GE(s.PPV(), 0.98);
    }
}

TEST(BeatDetectorAccuracy, WritesWhatWasFoundBeforeAMinuteThatCannotBeRead) {
    const unsigned rate = 200;
    CEditedRecording rec(Clean(int(rate), 300, 32), {}, 120 * rate);
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    const auto beats = Beats(out);
    ASSERT_GT(beats.size(), 100u);
    EXPECT_LT(beats.back().sample, 120.0 * rate);
    EXPECT_GT(beats.back().sample, 115.0 * rate);
}

TEST(BeatDetectorAccuracy, AnalysesTheFirstEightMaskedLeadsAndClampsTheRange) {
    SSyntheticHolterOptions o = Clean(200, 150, 33);
    o.leads = 12;
    CSyntheticRecording rec(o);
    CVeltBeatDetectorOptions options;
    options.SetChnlMask(0x3FF); // ten leads
    options.SetStartMinute(1);
    CVeltBeatDetector detector(&options);
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    EXPECT_EQ(detector.Input().GetSelectedCount(), 8);
    EXPECT_EQ(detector.Input().GetSelectedLead(7), 7);
    EXPECT_EQ(detector.Input().GetEndMinute(), 3); // 2.5 minutes count as 3
    const auto beats = Beats(out);
    ASSERT_FALSE(beats.empty());
    EXPECT_GE(beats.front().sample, 60.0 * 200);
}

// The events of a short recording, pinned: any change to the detection shows here first.
TEST(BeatDetectorAccuracy, GoldenEventsOfAShortRecording) {
    CSyntheticRecording rec(Clean(200, 60, 41));
    CVeltBeatDetector detector;
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    std::string text;
    for (const auto& e : detector.Events().Events())
        text += std::to_string(e.position) + ":" + std::to_string(e.code) + " ";
    // Positions at the internal rate of 100 samples per second, code 1 the one template, then the end of data (the
    // flat look-ahead of the flush is no noise).
    const std::string golden =
        "46:1 128:1 209:1 288:1 365:1 441:1 522:1 602:1 680:1 755:1 831:1 908:1 987:1 1063:1 1139:1 1215:1 "
        "1291:1 1370:1 1448:1 1523:1 1598:1 1673:1 1751:1 1829:1 1903:1 1976:1 2052:1 2126:1 2203:1 2279:1 "
        "2352:1 2426:1 2503:1 2579:1 2652:1 2725:1 2797:1 2872:1 2946:1 3020:1 3094:1 3164:1 3237:1 3311:1 "
        "3387:1 3460:1 3532:1 3606:1 3681:1 3758:1 3833:1 3907:1 3980:1 4054:1 4129:1 4205:1 4281:1 4352:1 "
        "4426:1 4503:1 4581:1 4657:1 4731:1 4806:1 4883:1 4960:1 5037:1 5112:1 5187:1 5262:1 5339:1 5418:1 "
        "5493:1 5568:1 5643:1 5721:1 5801:1 5879:1 5953:1 6000:32772 ";
    EXPECT_EQ(text, golden);
}

TEST(BeatDetectorAccuracy, FindsPacedBeatsWithPaceDetectionOn) {
    SSyntheticHolterOptions o = Clean(500, 900, 43);
    o.mix.pacedEpisodesPerHour = 4;
    CSyntheticRecording rec(o);
    ASSERT_FALSE(rec.Generator().Truth().EpisodesOf(EEpisodeKind::Paced).empty());
    CVeltBeatDetectorOptions options;
    options.SetDoPaceDetection(1);
    CVeltBeatDetector detector(&options);
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    const SScore s = Compare(rec.Generator().Truth(), Beats(out), NoiseRegions(out));
    EXPECT_GE(s.Se(), 0.98);
    EXPECT_GE(s.PPV(), 0.98);
}

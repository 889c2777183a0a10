// The beat detector's classes on the generator's ventricular, multiform ventricular, supraventricular and paced
// beats, scored beat by beat with the EC57 rules (sensitivity and positive predictivity per class); and the scorer's
// own rules on a hand-made list.

#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/VeltBeatDetectorOptions.h"
#include "model/ECGAnnotationSet.h"
#include "tests/analysis/detector/DetectorScoring.h"
#include "tests/analysis/detector/SyntheticRecording.h"
#include "tests/support/Ec57Scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;

namespace {

using C = EEc57Class;

TEST(Ec57Scoring, MatchesTheNearestBeatsWithin150msAndLeavesFusionAndPacedOutOfTheEctopicFalsePositives) {
    const int rate = 1000; // samples are milliseconds
    const std::vector<SEc57Beat> reference = {{1000, C::N}, {2000, C::V}, {3000, C::N}, {3200, C::V},
                                              {4000, C::F}, {5000, C::Q}, {6000, C::S}, {7000, C::V}};
    const std::vector<SEc57Beat> detected = {
        {1140, C::N}, // within 150 ms
        {1990, C::V}, // nearer to the V at 2000 than a detection at 2100 would be
        {2100, C::V}, // left over: matches nothing, a false V
        {3100, C::V}, // equally near to the N at 3000 and the V at 3200: the earlier reference beat takes it
        {3210, C::V}, {4000, C::V}, // a fusion beat labelled V: no false positive
        {5000, C::V},               // a paced beat labelled V: none either
        {6000, C::N},               // a supraventricular beat labelled normal
        {7151, C::V}};              // too far: the V at 7000 is missed
    const SEc57Result r = Ec57Compare(reference, detected, rate);
    EXPECT_EQ(r.Count(C::N, C::N), 1u);
    EXPECT_EQ(r.Count(C::N, C::V), 1u);
    EXPECT_EQ(r.Count(C::V, C::V), 2u);
    EXPECT_EQ(r.Missed(C::V), 1u);
    EXPECT_EQ(r.unmatched[std::size_t(C::V)], 2u);
    EXPECT_DOUBLE_EQ(r.Se(C::V), 2.0 / 3.0);
    // V detections: 2 true, the N at 3000, the two unmatched; not the F and the Q.
    EXPECT_DOUBLE_EQ(r.PPV(C::V), 2.0 / 5.0);
    EXPECT_DOUBLE_EQ(r.Se(C::S), 0.0);
    EXPECT_DOUBLE_EQ(r.PPV(C::S), 1.0); // nothing labelled S
    EXPECT_DOUBLE_EQ(r.QrsSe(), 7.0 / 8.0);
    EXPECT_DOUBLE_EQ(r.QrsPPV(), 7.0 / 9.0);
}

struct SClassCase {
    const char* name;
    std::function<SSyntheticHolterOptions()> recording;
    bool paceDetection;
    std::function<void(const SEc57Result&)> check;
    // Single-sample pacing spikes in the last source sample of a minute (CSpikesAtMinuteEnds).
    bool spikesAtMinuteEnds = false;
};

void PrintTo(const SClassCase& c, std::ostream* out) {
    *out << c.name;
}

SSyntheticHolterOptions Ectopy(int rate, std::uint64_t seed) {
    SSyntheticHolterOptions o;
    o.leads = 2;
    o.samplingRate = rate;
    o.durationSeconds = 1200;
    o.seed = seed;
    o.mix = SEventMix::None();
    return o;
}

SSyntheticHolterOptions Ventricular(int forms) {
    SSyntheticHolterOptions o = Ectopy(360, 6);
    o.mix.vpbPerHour = 240;
    o.mix.coupletsPerHour = 12;
    o.mix.ventricularRunsPerHour = 6;
    o.ventricularForms = forms;
    return o;
}

void ExpectVentricularFound(const SEc57Result& r) {
    EXPECT_GT(r.Reference(C::V), 80u);
    EXPECT_GE(r.Se(C::V), 0.97);
    EXPECT_GE(r.PPV(C::V), 0.97);
    EXPECT_GE(r.Se(C::N), 0.99);
    EXPECT_GE(r.PPV(C::N), 0.99);
}

// Stretches of ventricular pacing among sinus rhythm with ventricular premature beats.
SSyntheticHolterOptions Paced(int rate) {
    SSyntheticHolterOptions o = Ectopy(rate, 8);
    o.mix.pacedEpisodesPerHour = 12;
    o.mix.vpbPerHour = 60;
    o.qrsWidth = 0.84;
    return o;
}

// Ventricular ectopy at five times the usual amplitude, with tall, steep QRS complexes.
SSyntheticHolterOptions TallVentricular(int rate) {
    SSyntheticHolterOptions o = Ventricular(1);
    o.samplingRate = rate;
    o.beatGain = 1.6;
    o.qrsWidth = 0.8;
    o.signalGain = 5;
    return o;
}

// Every paced beat is found and none is called normal; at least `se` of them are paced (those whose spike the
// detector sees, the others are ventricular), and every beat called paced is one.
void ExpectPacedFound(const SEc57Result& r, double se) {
    EXPECT_GT(r.Reference(C::Q), 300u);
    EXPECT_EQ(r.Missed(C::Q), 0u);
    EXPECT_EQ(r.Count(C::Q, C::N), 0u);
    EXPECT_GE(r.Se(C::Q), se);
    EXPECT_GE(r.PPV(C::Q), 0.99);
    EXPECT_GE(r.Se(C::V), 0.95);
    EXPECT_GE(r.PPV(C::V), 0.95);
    EXPECT_GE(r.Se(C::N), 0.99);
}

const SClassCase kClassCases[] = {
    {"Ventricular", [] { return Ventricular(1); }, false, ExpectVentricularFound},
    // Each ventricular beat in one of four forms (its even, odd or every lead inverted).
    {"MultiformVentricular", [] { return Ventricular(4); }, false, ExpectVentricularFound},
    // Supraventricular premature beats keep the sinus QRS; the detector writes them normal (the rhythm analysis tells
    // them apart by their timing): every one is found, and none is called ventricular.
    {"Supraventricular",
     [] {
         SSyntheticHolterOptions o = Ectopy(360, 7);
         o.mix.svpbPerHour = 240;
         o.mix.supraventricularRunsPerHour = 6;
         return o;
     },
     false,
     [](const SEc57Result& r) {
         EXPECT_GT(r.Reference(C::S), 80u);
         EXPECT_EQ(r.Missed(C::S), 0u);
         EXPECT_EQ(r.Count(C::S, C::V), 0u);
         EXPECT_EQ(r.Count(C::S, C::N), r.Reference(C::S) - r.Count(C::S, C::S));
         EXPECT_GE(r.Se(C::N), 0.99);
     }},
    // Paced beats, wide and without P waves, are told from ventricular ones by the pacemaker spike before them. The
    // detector keeps every second sample of a 200 Hz recording, every third of a 360 Hz one, every fourth at 500 Hz
    // and every eighth at 1000 Hz; the generator's spike is two samples, a large one and a small one of the other
    // sign: at 200 Hz one of them is always kept, at the higher rates the input keeps the spike in place of the
    // run's first sample.
    {"PacedAt200Hz", [] { return Paced(200); }, true, [](const SEc57Result& r) { ExpectPacedFound(r, 0.99); }},
    {"PacedAt360Hz", [] { return Paced(360); }, true, [](const SEc57Result& r) { ExpectPacedFound(r, 0.99); }},
    {"PacedAt500Hz", [] { return Paced(500); }, true, [](const SEc57Result& r) { ExpectPacedFound(r, 0.99); }},
    {"PacedAt1000Hz", [] { return Paced(1000); }, true, [](const SEc57Result& r) { ExpectPacedFound(r, 0.99); }},
    // The input reads a minute at a time; a spike in a minute's last sample is told by its neighbour in the next one.
    {"PacedAt360HzSpikesAtMinuteEnds", [] { return Paced(360); }, true,
     [](const SEc57Result& r) { ExpectPacedFound(r, 1.0); }, true},
    {"PacedAt500HzSpikesAtMinuteEnds", [] { return Paced(500); }, true,
     [](const SEc57Result& r) { ExpectPacedFound(r, 1.0); }, true},
    // With pace detection on, tall steep QRS complexes (five times the usual size) at 360 and 500 Hz are never
    // taken for spikes.
    {"TallVentricularAt360HzWithPaceDetection", [] { return TallVentricular(360); }, true,
     [](const SEc57Result& r) {
         ExpectVentricularFound(r);
         EXPECT_EQ(r.Detected(C::Q), 0u);
     }},
    {"TallVentricularAt500HzWithPaceDetection", [] { return TallVentricular(500); }, true,
     [](const SEc57Result& r) {
         ExpectVentricularFound(r);
         EXPECT_EQ(r.Detected(C::Q), 0u);
     }},
};

// Runs the detector on the recording and scores its beats against the generator's truth.
void Score(CSyntheticRecording& rec, CVeltBeatDetectorOptions& options, CECGAnnotationSet& out, SEc57Result& r) {
    CVeltBeatDetector detector(&options);
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    std::vector<SEc57Beat> detected;
    for (const SDetected& d : Beats(out))
        detected.push_back({std::int64_t(d.sample), Ec57ClassOfAnnotation(d.type)});
    std::vector<SEc57Beat> reference;
    for (SEc57Beat b : Ec57Reference(rec.Generator().Truth()))
        if ((b.sample -= rec.FirstSample()) >= 0)
            reference.push_back(b);
    r = Ec57Compare(reference, detected, rec.Generator().Truth().samplingRate);
}

// The generator's paced recording, begun where the most pacing spikes fall in the last source sample of a minute,
// each spike a single sample, as a pacemaker's spike recorded at 360 Hz or more often is: the generator's spike, a
// large sample and a small one of the other sign after it, loses the small one to the level of the sample after it.
// The input stage reads a minute at a time; such a spike stands out only against its neighbour in the next minute.
class CSpikesAtMinuteEnds : public CSyntheticRecording {
public:
    explicit CSpikesAtMinuteEnds(const SSyntheticHolterOptions& o) : CSyntheticRecording(o, 200, Start(o)) {
        const std::int64_t minute = Minute(Generator().Truth());
        for (std::int64_t spike : Spikes(Generator().Truth())) {
            if ((spike -= FirstSample()) <= 0)
                continue;
            m_Small.push_back(spike + 1);
            m_nAtMinuteEnds += int(spike % minute == minute - 1);
        }
    }

    int SpikesAtMinuteEnds() const { return m_nAtMinuteEnds; }

    CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        CHolterECGPtr chunk = CSyntheticRecording::GetChunck(start, count);
        const std::int64_t end = std::int64_t(start) + std::int64_t(chunk->GetLead(0)->size());
        for (const std::int64_t small : m_Small) {
            if (small < start || small >= end)
                continue;
            const CHolterECGPtr after =
                small + 1 < end ? chunk : CSyntheticRecording::GetChunck(unsigned(small + 1), 1);
            const std::size_t at = std::size_t(small + 1 - std::int64_t(after->GetStartSample()));
            for (unsigned l = 0; l < chunk->size(); ++l)
                if (at < after->GetLead(l)->size())
                    (*chunk->GetLead(l))[std::size_t(small - start)] = (*after->GetLead(l))[at];
        }
        return chunk;
    }

private:
    static std::int64_t Minute(const SHolterTruth& truth) { return 60LL * truth.samplingRate; }
    // The large samples of the spikes, 60 ms before their beats.
    static std::vector<std::int64_t> Spikes(const SHolterTruth& truth) {
        std::vector<std::int64_t> spikes;
        for (const SBeat& b : truth.beats)
            if (b.type == EBeatType::Paced)
                spikes.push_back(b.sample - std::lround(0.060 * truth.samplingRate));
        return spikes;
    }
    // The generator's sample that puts the most spikes in a minute's last sample.
    static std::int64_t Start(const SSyntheticHolterOptions& o) {
        const CSyntheticHolter plan(o);
        const std::int64_t minute = Minute(plan.Truth());
        std::map<std::int64_t, int> votes;
        for (std::int64_t spike : Spikes(plan.Truth()))
            ++votes[(spike + 1) % minute];
        const auto best = std::max_element(votes.begin(), votes.end(),
                                           [](const auto& x, const auto& y) { return x.second < y.second; });
        return best == votes.end() ? 0 : best->first;
    }

    std::vector<std::int64_t> m_Small; // the spikes' small samples
    int m_nAtMinuteEnds = 0;
};

class BeatDetectorClassScoring : public testing::TestWithParam<SClassCase> {};

TEST_P(BeatDetectorClassScoring, ScoresEachClassBeatByBeat) {
    const SClassCase& c = GetParam();
    std::unique_ptr<CSyntheticRecording> rec;
    if (c.spikesAtMinuteEnds) {
        auto spikes = std::make_unique<CSpikesAtMinuteEnds>(c.recording());
        RecordProperty("SpikesAtMinuteEnds", spikes->SpikesAtMinuteEnds());
        EXPECT_GE(spikes->SpikesAtMinuteEnds(), 4);
        rec = std::move(spikes);
    } else {
        rec = std::make_unique<CSyntheticRecording>(c.recording());
    }
    CVeltBeatDetectorOptions options;
    options.SetDoTemplates(0);
    options.SetDoPaceDetection(c.paceDetection ? 1 : 0);
    CECGAnnotationSet out;
    SEc57Result r;
    ASSERT_NO_FATAL_FAILURE(Score(*rec, options, out, r));
    for (C cls : {C::N, C::S, C::V, C::Q}) {
        const std::string name = std::string("NSVFQ").substr(std::size_t(cls), 1);
        RecordProperty("Se" + name, std::to_string(r.Se(cls)));
        RecordProperty("PPV" + name, std::to_string(r.PPV(cls)));
    }
    EXPECT_TRUE(NoiseRegions(out).empty());
    EXPECT_GE(r.QrsSe(), 0.999);
    EXPECT_GE(r.QrsPPV(), 0.999);
    c.check(r);
}

// The generator's noisy recording with muscle noise 40 times an hour, analysed on all its leads with every noise
// detector at the highest sensitivity, scored against its truth.
void ScoreNoisy(SSyntheticHolterOptions o, int diff2Mode, bool adaptiveNoiseThresholds, SEc57Result& r) {
    o.mix.muscleNoisePerHour = 40;
    CSyntheticRecording rec(o);
    CVeltBeatDetectorOptions options;
    options.SetDoTemplates(0);
    options.SetOption("ChnlMask", (1 << o.leads) - 1);
    options.SetOption("NoiseDetectorSensitivity", 3);
    options.SetNoiseDetectorMask(63);
    options.SetAdaptiveNoiseThresholds(adaptiveNoiseThresholds);
    options.SetDiff2Mode(diff2Mode);
    CECGAnnotationSet out;
    ASSERT_NO_FATAL_FAILURE(Score(rec, options, out, r));
}

// A noisy three-lead recording with atrial fibrillation: one template of conducted beats voted ventricular by a small
// margin (its beats split their votes between V, S and N). Joined to a small group of normal templates it turned
// that whole group ventricular (some 400 normal beats called V instead of some 50); the join leaves that group normal.
TEST(BeatDetectorClassScoring, ATemplateVotedVentricularByASmallMarginTurnsNoNormalGroupVentricular) {
    SEc57Result r;
    ASSERT_NO_FATAL_FAILURE(ScoreNoisy(NoisyRecording(3, 180, 30, 14), 0, true, r));
    RecordProperty("NormalCalledV", std::to_string(r.Count(C::N, C::V)));
    EXPECT_GT(r.Reference(C::N), 2000u);
    EXPECT_LT(r.Count(C::N, C::V), 80u);
    EXPECT_GE(r.Se(C::V), 0.9);
    EXPECT_GE(r.PPV(C::V), 0.45);
}

// An eight-lead recording with muscle noise and atrial fibrillation, on fixed noise thresholds: a template of some 40
// normal beats whose votes went to V by a plurality, while its normal and supraventricular votes together were more,
// was written ventricular whole (62 normal beats called V, against 27 true ventricular ones).
TEST(BeatDetectorClassScoring, ATemplateWhoseBeatsVoteMostlyForConductedBeatsIsNotVentricular) {
    SEc57Result r;
    ASSERT_NO_FATAL_FAILURE(ScoreNoisy(NoisyRecording(8, 500, 15, 15), 1, false, r));
    RecordProperty("NormalCalledV", std::to_string(r.Count(C::N, C::V)));
    EXPECT_GT(r.Reference(C::N), 1000u);
    EXPECT_GT(r.Reference(C::V), 20u);
    EXPECT_LT(r.Count(C::N, C::V), 40u);
    EXPECT_GE(r.Se(C::V), 0.9);
    EXPECT_GE(r.PPV(C::V), 0.45);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatDetectorClassScoring, testing::ValuesIn(kClassCases),
                         [](const testing::TestParamInfo<SClassCase>& param) { return std::string(param.param.name); });

} // namespace

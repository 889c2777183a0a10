// The faults that real recordings showed the analysis, made again by the generator with a truth to check them by:
// Quorvel runs the beat and rhythm analysis of the whole recording on each, and its saved session is scored beat by
// beat against the truth (the EC57 rules) and against the truth's noise episodes.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/support/Ec57Scoring.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;
using C = TS::EEc57Class;

namespace {

constexpr int kExitDone = 1;

struct SAnalysed {
    TS::SHolterTruth truth;
    std::vector<TS::SEc57Beat> beats;             // outside the noise regions, in sample order
    std::vector<bool> artefact;                   // of each of them: typed artefact (RR values pass over it)
    std::vector<std::pair<double, double>> noise; // the session's noise regions (samples)
    TS::SEc57Result score;                        // the beats against the truth's
};

class GeneratedFaultsProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("generated-faults", {"QuickScan.so", "RhythmClassifier.so"}); }

    // Two leads at 200 Hz, sinus rhythm only, unless the caller adds to it.
    static TS::SSyntheticHolterOptions Recording(double minutes, std::uint64_t seed) {
        TS::SSyntheticHolterOptions o;
        o.leads = 2;
        o.samplingRate = 200;
        o.durationSeconds = minutes * 60;
        o.seed = seed;
        o.mix = TS::SEventMix::None();
        return o;
    }

    SAnalysed Analyse(const TS::SSyntheticHolterOptions& options) {
        SAnalysed a;
        const TS::CSyntheticHolter holter(options);
        a.truth = holter.Truth();
        const fs::path input = m_Folder / "recording.ecg";
        holter.WriteIshne(input);
        const TS::SProgramRun run =
            Run({"--hide", "--input", input.string(), "--analyzeBeat", "--analyzeRhythm", "--saveSession"});
        EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
        Velt::Session::SessionRecord session;
        EXPECT_TRUE(session.ReadFromFile(fs::path(input).replace_extension("ovra").string()));
        std::vector<std::pair<std::int64_t, int>> typed;
        for (const auto& item : session.m_Beats.items)
            typed.emplace_back(std::llround(item.position), Velt::Session::BeatCodeToType(item.code));
        std::sort(typed.begin(), typed.end());
        for (const auto& [sample, type] : typed) {
            a.beats.push_back({sample, TS::Ec57ClassOfAnnotation(type)});
            a.artefact.push_back(type == Velt::AnnotationSpecification::AT_BEAT_ARTEFACT);
        }
        for (const auto& item : session.m_Noise.items)
            a.noise.emplace_back(item.start, item.end);
        a.score = TS::Ec57Compare(TS::Ec57Reference(a.truth), a.beats, a.truth.samplingRate);
        return a;
    }
};

// The truth's beats from `from` to `to` (samples, inclusive) that no detected beat lies within 150 ms of.
std::vector<std::int64_t> Lost(const SAnalysed& a, std::int64_t from, std::int64_t to) {
    const std::int64_t tolerance = a.truth.samplingRate * 150 / 1000;
    std::vector<std::int64_t> lost;
    for (const TS::SBeat& b : a.truth.beats) {
        if (b.sample < from || b.sample > to)
            continue;
        const auto near = std::lower_bound(a.beats.begin(), a.beats.end(), b.sample - tolerance,
                                           [](const TS::SEc57Beat& d, std::int64_t s) { return d.sample < s; });
        if (near == a.beats.end() || near->sample > b.sample + tolerance)
            lost.push_back(b.sample);
    }
    return lost;
}

} // namespace

// 2:1 atrioventricular block: every other sinus P wave is not conducted, the ventricular rate halves for 10 to 40
// beats, and when conduction is 1:1 again the first beat comes at half the RR interval before it. The conducted beats
// are normal ones with their sinus P wave; none is supraventricular for coming early after a blocked one.
// Before the premature-beat rule kept long intervals out of its reference, 579 of the 1082 normal beats of this
// recording were typed supraventricular; a few beats where 1:1 conduction returns still are (13 today).
TEST_F(GeneratedFaultsProgramTest, TheConductedBeatsOfATwoToOneBlockAreNormal) {
    TS::SSyntheticHolterOptions o = Recording(20, 31);
    o.mix.avBlockPerHour = 60;
    const SAnalysed a = Analyse(o);
    // The truth holds the halved rate: RR intervals near twice the sinus one, and the short one after each episode.
    int halved = 0;
    for (std::size_t i = 2; i < a.truth.beats.size(); ++i) {
        const double rr = double(a.truth.beats[i].sample - a.truth.beats[i - 1].sample);
        const double before = double(a.truth.beats[i - 1].sample - a.truth.beats[i - 2].sample);
        halved += int(before > 1.7 * rr);
    }
    EXPECT_GE(halved, 5);
    EXPECT_EQ(a.truth.CountBeats(TS::EBeatType::Normal), a.truth.beats.size());
    EXPECT_GE(a.score.QrsSe(), 0.998);
    EXPECT_GE(a.score.QrsPPV(), 0.998);
    EXPECT_EQ(a.score.Count(C::N, C::V), 0u);
    EXPECT_LE(a.score.Count(C::N, C::S), a.score.Reference(C::N) / 50)
        << "of " << a.score.Reference(C::N) << " normal beats";
}

// Bigeminy of broad ventricular beats on small leads: every ventricular beat of every episode is found. Under a fixed
// candidate floor the ventricular beats of such a bigeminy were lost one after the other (22 of 252 on the first
// recording, 6 of 290 on the second), and each loss made a long RR interval of two sinus cycles.
struct SBigeminyCase {
    const char* name;
    int leads;
    double beatGain;
    double signalGain;
    bool inferiorAxis;
    double heartRate;
    std::uint64_t seed;
};

class GeneratedBigeminy : public GeneratedFaultsProgramTest, public testing::WithParamInterface<SBigeminyCase> {};

TEST_P(GeneratedBigeminy, LosesNoBeat) {
    const SBigeminyCase& c = GetParam();
    TS::SSyntheticHolterOptions o = Recording(20, c.seed);
    o.leads = c.leads;
    o.mix.bigeminyPerHour = 20;
    o.bigeminyMinCycles = 30;
    o.bigeminyMaxCycles = 60;
    o.beatGain = c.beatGain;
    o.signalGain = c.signalGain;
    o.inferiorVentricularAxis = c.inferiorAxis;
    o.dayHeartRate = c.heartRate;
    const SAnalysed a = Analyse(o);
    const auto episodes = a.truth.EpisodesOf(TS::EEpisodeKind::Bigeminy);
    ASSERT_GE(episodes.size(), 3u);
    ASSERT_GT(a.truth.CountBeats(TS::EBeatType::Ventricular), 200u);
    for (const TS::SEpisode& e : episodes) {
        const std::vector<std::int64_t> lost = Lost(a, e.start, e.end);
        EXPECT_TRUE(lost.empty()) << lost.size() << " beats lost in the bigeminy from sample " << e.start
                                  << ", the first at " << (lost.empty() ? 0 : lost.front());
    }
    EXPECT_TRUE(a.noise.empty());
    EXPECT_GE(a.score.QrsSe(), 0.999);
    EXPECT_GE(a.score.QrsPPV(), 0.999);
    EXPECT_GE(a.score.Se(C::V), 0.97);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratedBigeminy,
                         testing::Values(SBigeminyCase{"TwoLeadsAtAQuarterOfTheAmplitude", 2, 0.5, 0.5, true, 75, 10},
                                         SBigeminyCase{"OneSmallLeadAt60Bpm", 1, 0.6, 1.0, false, 60, 14}),
                         [](const testing::TestParamInfo<SBigeminyCase>& p) { return std::string(p.param.name); });

// Muscle noise of known start and length on every lead, its swings about half the size of the QRS complexes (150 uV
// of white noise on complexes of 1 to 1.6 mV), on a recording as recorded and at twice its gain: the noise regions
// cover every episode but for its first 1.5 s at most (the time the second-derivative detector's window of 1.6 s
// takes to fill with noise), start at most a second before it (that detector looks ahead of the beat detection, and
// a region starts where the detection stopped), end within 3 s of it (that window and the hold of 1 s after it), lie
// nowhere else, no false beat lies in an episode, so none can set the shortest RR interval, and no beat is lost
// outside them. Before, the regions stopped and started within the noise and the detections between them were false
// beats 300 to 400 ms apart; and the beat before an episode was lost outside its region.
class GeneratedMuscleNoise : public GeneratedFaultsProgramTest, public testing::WithParamInterface<double> {};

TEST_P(GeneratedMuscleNoise, IsCoveredByNoiseRegionsWithNoFalseBeatInIt) {
    TS::SSyntheticHolterOptions o = Recording(20, 2);
    o.leads = 3;
    o.mix.muscleNoisePerHour = 30;
    o.muscleNoiseMicrovolts = 150;
    o.signalGain = GetParam();
    const SAnalysed a = Analyse(o);
    const double rate = a.truth.samplingRate;
    const auto episodes = a.truth.EpisodesOf(TS::EEpisodeKind::MuscleNoise);
    ASSERT_GE(episodes.size(), 5u);
    for (const TS::SEpisode& e : episodes) {
        double covered = 0;
        for (const auto& [from, to] : a.noise)
            covered += std::max(0.0, std::min(to, double(e.end)) - std::max(from, double(e.start)));
        EXPECT_GE(covered, double(e.end - e.start) - 1.5 * rate) << "the episode from sample " << e.start;
    }
    for (const auto& [from, to] : a.noise) {
        const bool near = std::any_of(episodes.begin(), episodes.end(), [&](const TS::SEpisode& e) {
            return from >= double(e.start) - 1.0 * rate && to <= double(e.end) + 3 * rate;
        });
        EXPECT_TRUE(near) << "a noise region from sample " << from << " to " << to;
    }
    const std::int64_t tolerance = a.truth.samplingRate * 150 / 1000;
    for (const TS::SEc57Beat& d : a.beats) {
        for (const TS::SEpisode& e : episodes) {
            if (d.sample < e.start || d.sample > e.end)
                continue;
            EXPECT_TRUE(std::any_of(a.truth.beats.begin(), a.truth.beats.end(),
                                    [&](const TS::SBeat& b) { return std::llabs(b.sample - d.sample) <= tolerance; }))
                << "a false beat at sample " << d.sample;
        }
    }
    // Every beat outside the noise regions is found, the beats just before a burst of noise too (one whose QRS
    // reaches into a region may go with it).
    for (const TS::SBeat& b : a.truth.beats) {
        if (std::any_of(a.noise.begin(), a.noise.end(), [&](const auto& n) {
                return double(b.sample + tolerance) >= n.first && double(b.sample - tolerance) <= n.second;
            }))
            continue;
        EXPECT_TRUE(std::any_of(a.beats.begin(), a.beats.end(),
                                [&](const TS::SEc57Beat& d) { return std::llabs(b.sample - d.sample) <= tolerance; }))
            << "the beat at sample " << b.sample << " lost outside the noise regions";
    }
    std::int64_t shortest = INT64_MAX, truthShortest = INT64_MAX;
    for (std::size_t i = 1; i < a.beats.size(); ++i)
        shortest = std::min(shortest, a.beats[i].sample - a.beats[i - 1].sample);
    for (std::size_t i = 1; i < a.truth.beats.size(); ++i)
        truthShortest = std::min(truthShortest, a.truth.beats[i].sample - a.truth.beats[i - 1].sample);
    EXPECT_GE(shortest, truthShortest - tolerance);
    EXPECT_GE(a.score.QrsPPV(), 0.999);
}

// Weaker muscle noise (80 and 100 uV, swings about a quarter of the QRS complexes) leaves the beats readable, and the
// noise regions need not cover it; what the detector takes for a beat in it and is not one is typed artefact, which
// the RR values pass over: the shortest RR interval between the other beats is the truth's.
TEST_F(GeneratedFaultsProgramTest, FalseBeatsInWeakerMuscleNoiseAreArtefactsAndSetNoRRInterval) {
    for (const auto& [seed, microvolts] : {std::pair<std::uint64_t, double>{1, 80}, {1, 100}, {3, 100}}) {
        TS::SSyntheticHolterOptions o = Recording(20, seed);
        o.leads = 3;
        o.mix.muscleNoisePerHour = 30;
        o.muscleNoiseMicrovolts = microvolts;
        const SAnalysed a = Analyse(o);
        const std::int64_t tolerance = a.truth.samplingRate * 150 / 1000;
        std::int64_t shortest = INT64_MAX, truthShortest = INT64_MAX, last = -1;
        int falseBeats = 0;
        for (std::size_t i = 0; i < a.beats.size(); ++i) {
            const std::int64_t s = a.beats[i].sample;
            const bool real = std::any_of(a.truth.beats.begin(), a.truth.beats.end(),
                                          [&](const TS::SBeat& b) { return std::llabs(b.sample - s) <= tolerance; });
            falseBeats += int(!real);
            EXPECT_TRUE(real || a.artefact[i]) << "a false beat not typed artefact at sample " << s << ", seed " << seed
                                               << ", " << microvolts << " uV";
            if (a.artefact[i])
                continue;
            if (last >= 0)
                shortest = std::min(shortest, s - last);
            last = s;
        }
        for (std::size_t i = 1; i < a.truth.beats.size(); ++i)
            truthShortest = std::min(truthShortest, a.truth.beats[i].sample - a.truth.beats[i - 1].sample);
        EXPECT_GE(shortest, truthShortest - tolerance) << "seed " << seed << ", " << microvolts << " uV";
        EXPECT_LE(falseBeats, 10) << "seed " << seed << ", " << microvolts << " uV";
        std::filesystem::remove(m_Folder / "recording.ovra");
    }
}

INSTANTIATE_TEST_SUITE_P(Gains, GeneratedMuscleNoise, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& p) {
                             return p.param > 1 ? "TwiceTheGain" : "AsRecorded";
                         });

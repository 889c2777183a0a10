// The beat detector on the kinds of recording where it once failed on real ECG: large clean QRS complexes and the
// same recording at two to five times its gain, one noisy lead beside a clean one, ventricular bigeminy at several
// rates, accelerated ventricular runs, and paced rhythm with pace detection on. In each, every beat is found within 150
// ms with the class stated for its kind, readable signal holds no noise region, and the rhythm analysis finds no pause.
// Some of them again at several gains of the whole signal: the same beats and classes at every gain.

#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "model/TemplateECG.h"
#include "tests/analysis/detector/DetectorScoring.h"
#include "tests/analysis/detector/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;
using namespace Velt::AnnotationSpecification;

namespace {

// Two leads at 360 Hz, II and V1, as the arrhythmia recordings that showed the faults.
SSyntheticHolterOptions TwoLeads(int rate, double seconds, std::uint64_t seed, double heartRate) {
    SSyntheticHolterOptions o;
    o.leads = 2;
    o.samplingRate = rate;
    o.durationSeconds = seconds;
    o.seed = seed;
    o.mix = SEventMix::None();
    o.dayHeartRate = o.nightHeartRate = heartRate;
    return o;
}

SSyntheticHolterOptions Bigeminy(std::uint64_t seed, double heartRate) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, seed, heartRate);
    o.mix.bigeminyPerHour = 2000; // as much as the sinus beats between the episodes leave room for
    return o;
}

enum class ENoisyLead { None, II, V1, OnlyII };

// Runs of 100 to 300 bigeminy cycles, one after the other, with white noise of 150 uV on lead II or V1 when asked,
// or lead II alone. The ventricular beats are small in II and tall in V1, or, when tall in II, about 1.7 mV there
// with a discordant T wave (at 100 and 110 beats per minute they start in the sinus beat's T wave).
SSyntheticHolterOptions LongBigeminy(double heartRate, ENoisyLead noisy, bool tallInII = false) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, 1, heartRate);
    o.inferiorVentricularAxis = tallInII;
    o.mix.bigeminyPerHour = 100;
    o.bigeminyMinCycles = 100;
    o.bigeminyMaxCycles = 300;
    if (noisy == ENoisyLead::II)
        o.leadNoiseMicrovolts = {150, 8};
    else if (noisy == ENoisyLead::V1)
        o.leadNoiseMicrovolts = {8, 150};
    else if (noisy == ENoisyLead::OnlyII)
        o.leads = 1;
    return o;
}

// Runs of 40 broad ventricular beats a little faster than the sinus rhythm of 75 beats a minute (an accelerated
// ventricular rhythm), six an hour: within a run the beats follow one another as steadily as sinus beats do.
SSyntheticHolterOptions AcceleratedVentricularRuns(int samplingRate, double runRate, std::uint64_t seed) {
    SSyntheticHolterOptions o = TwoLeads(samplingRate, 1800, seed, 75);
    o.mix.ventricularRunsPerHour = 6;
    o.ventricularRunRate = runRate;
    o.ventricularRunBeats = 40;
    return o;
}

// Baseline wander throughout, two slow waves that swing by up to 1.6 times the given amplitude together.
SSyntheticHolterOptions Wander(double microvolts, std::uint64_t seed) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, seed, 75);
    o.wanderThroughout = true;
    o.wanderMicrovolts = microvolts;
    return o;
}

// T waves of about 1.1 mV (gain 4) or 1.5 mV (gain 5.5) in lead II, taller than the QRS complexes' R waves.
SSyntheticHolterOptions TallTWaves(double gain, double heartRate) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, 1, heartRate);
    o.tWaveGain = gain;
    return o;
}

// A clean recording with tall, steep QRS complexes (about 2.3 mV peak to peak in lead II, a 70 ms QRS) at a given
// gain of the whole signal.
SSyntheticHolterOptions TallQrsAtGain(double gain) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, 3, 75);
    o.beatGain = 1.6;
    o.qrsWidth = 0.8;
    o.signalGain = gain;
    return o;
}

// Muscle noise of 300 uV on one lead nearly throughout (episodes of 3 to 20 s, at random), the other lead clean.
SSyntheticHolterOptions MuscleNoiseOn(int lead) {
    SSyntheticHolterOptions o = TwoLeads(360, 600, 5, 80);
    o.mix.oneLeadNoisePerHour = 400;
    o.mix.oneLeadNoiseLead = lead;
    o.muscleNoiseMicrovolts = 300;
    return o;
}

struct SCase {
    const char* name;
    std::function<SSyntheticHolterOptions()> recording;
    bool paceDetection;
    // The annotation type the beats of each kind in the recording are written with.
    std::map<EBeatType, int> classes;
};

void PrintTo(const SCase& c, std::ostream* out) {
    *out << c.name;
}

const std::map<EBeatType, int> kNormalOnly{{EBeatType::Normal, AT_BEAT_NORMAL}};
const std::map<EBeatType, int> kNormalAndV{{EBeatType::Normal, AT_BEAT_NORMAL}, {EBeatType::Ventricular, AT_BEAT_PVC}};

const SCase kCases[] = {
    // QRS complexes of about 3.5 and 4.5 mV peak to peak in lead II: no noise, every beat.
    {"LargeQrsAt100Bpm",
     [] {
         SSyntheticHolterOptions o = TwoLeads(360, 600, 3, 100);
         o.beatGain = 2.5;
         return o;
     },
     false, kNormalOnly},
    {"VeryLargeQrsAt75Bpm",
     [] {
         SSyntheticHolterOptions o = TwoLeads(360, 600, 3, 75);
         o.beatGain = 3.0;
         return o;
     },
     false, kNormalOnly},
    // The same clean recording as it comes from a recorder with two, three and five times the gain: a clean signal
    // is never noise for being large.
    {"TallQrsAtGain1", [] { return TallQrsAtGain(1); }, false, kNormalOnly},
    {"TallQrsAtGain2", [] { return TallQrsAtGain(2); }, false, kNormalOnly},
    {"TallQrsAtGain3", [] { return TallQrsAtGain(3); }, false, kNormalOnly},
    {"TallQrsAtGain5", [] { return TallQrsAtGain(5); }, false, kNormalOnly},
    {"TallQrsWithWanderAtGain3",
     [] {
         SSyntheticHolterOptions o = TallQrsAtGain(3);
         o.wanderThroughout = true;
         o.wanderMicrovolts = 625;
         return o;
     },
     false, kNormalOnly},
    // Baseline wander swinging by 1 and 2 mV, throughout.
    {"Wander1mV", [] { return Wander(625, 1); }, false, kNormalOnly},
    {"Wander2mV", [] { return Wander(1250, 1); }, false, kNormalOnly},
    // T waves taller than the R waves, at 60 and 100 beats per minute (at 100 the second beat looks premature
    // against the detector's starting RR and starts a shape of its own).
    {"TallTWavesAt60Bpm", [] { return TallTWaves(5.5, 60); }, false, kNormalOnly},
    {"TallTWavesAt100Bpm", [] { return TallTWaves(4, 100); }, false, kNormalOnly},
    {"TallestTWavesAt100Bpm", [] { return TallTWaves(5.5, 100); }, false, kNormalOnly},
    // Muscle noise on one lead, the other clean: the noisy lead may be left out, the beats are all found.
    {"MuscleNoiseOnII", [] { return MuscleNoiseOn(0); }, false, kNormalOnly},
    {"MuscleNoiseOnV1", [] { return MuscleNoiseOn(1); }, false, kNormalOnly},
    // V1 buried in muscle noise, lead II clean with QRS complexes of about 2.2 mV.
    {"OneLeadNoisyOneClean",
     [] {
         SSyntheticHolterOptions o = TwoLeads(360, 600, 2, 110);
         o.beatGain = 1.5;
         o.leadNoiseMicrovolts = {8, 150};
         return o;
     },
     false, kNormalOnly},
    // Ventricular bigeminy nearly throughout (runs of 5 to 15 cycles, three sinus beats apart), at sinus rates of
    // 60, 80 and 100 beats per minute.
    {"BigeminyAt60Bpm", [] { return Bigeminy(3, 60); }, false, kNormalAndV},
    {"BigeminyAt80Bpm", [] { return Bigeminy(3, 80); }, false, kNormalAndV},
    {"BigeminyAt100Bpm", [] { return Bigeminy(2, 100); }, false, kNormalAndV},
    // Long runs of bigeminy at 60 to 110 beats per minute, and with lead II noisy.
    {"LongBigeminyAt60Bpm", [] { return LongBigeminy(60, ENoisyLead::None); }, false, kNormalAndV},
    {"LongBigeminyAt85Bpm", [] { return LongBigeminy(85, ENoisyLead::None); }, false, kNormalAndV},
    {"LongBigeminyAt110Bpm", [] { return LongBigeminy(110, ENoisyLead::None); }, false, kNormalAndV},
    {"LongBigeminyAt60BpmNoisyII", [] { return LongBigeminy(60, ENoisyLead::II); }, false, kNormalAndV},
    {"LongBigeminyAt110BpmNoisyII", [] { return LongBigeminy(110, ENoisyLead::II); }, false, kNormalAndV},
    // Ventricular beats tall in II, with both leads clean, with V1 noisy and lead II clean, and with lead II alone.
    {"LongBigeminyAt85BpmTallInII", [] { return LongBigeminy(85, ENoisyLead::None, true); }, false, kNormalAndV},
    {"LongBigeminyAt60BpmNoisyV1", [] { return LongBigeminy(60, ENoisyLead::V1, true); }, false, kNormalAndV},
    {"LongBigeminyAt85BpmNoisyV1", [] { return LongBigeminy(85, ENoisyLead::V1, true); }, false, kNormalAndV},
    {"LongBigeminyAt100BpmNoisyV1", [] { return LongBigeminy(100, ENoisyLead::V1, true); }, false, kNormalAndV},
    {"LongBigeminyAt110BpmNoisyV1", [] { return LongBigeminy(110, ENoisyLead::V1, true); }, false, kNormalAndV},
    {"LongBigeminyAt85BpmLeadIIOnly", [] { return LongBigeminy(85, ENoisyLead::OnlyII, true); }, false, kNormalAndV},
    {"LongBigeminyAt110BpmLeadIIOnly", [] { return LongBigeminy(110, ENoisyLead::OnlyII, true); }, false, kNormalAndV},
    // The generator's own ventricular beats, small in II (a broad, smooth wave of about 0.7 mV that starts in the sinus
    // beat's T wave), with V1 noisy and lead II clean, and with lead II alone: in II the beat's rise is too shallow
    // for a slope, its detection peak an eighth of a sinus beat's.
    {"LongBigeminyAt60BpmLeadIIOnlySmallInII", [] { return LongBigeminy(60, ENoisyLead::OnlyII); }, false, kNormalAndV},
    {"LongBigeminyAt85BpmNoisyV1SmallInII", [] { return LongBigeminy(85, ENoisyLead::V1); }, false, kNormalAndV},
    {"LongBigeminyAt85BpmLeadIIOnlySmallInII", [] { return LongBigeminy(85, ENoisyLead::OnlyII); }, false, kNormalAndV},
    {"LongBigeminyAt100BpmNoisyV1SmallInII", [] { return LongBigeminy(100, ENoisyLead::V1); }, false, kNormalAndV},
    {"LongBigeminyAt100BpmLeadIIOnlySmallInII", [] { return LongBigeminy(100, ENoisyLead::OnlyII); }, false,
     kNormalAndV},
    {"LongBigeminyAt110BpmNoisyV1SmallInII", [] { return LongBigeminy(110, ENoisyLead::V1); }, false, kNormalAndV},
    {"LongBigeminyAt110BpmLeadIIOnlySmallInII", [] { return LongBigeminy(110, ENoisyLead::OnlyII); }, false,
     kNormalAndV},
    // The beats of an accelerated ventricular run are ventricular, the whole run: its steady intervals (which the
    // normal mean soon follows) do not make the broad beats normal.
    {"AcceleratedVentricularRunsAt95Bpm200Hz", [] { return AcceleratedVentricularRuns(200, 95, 1); }, false,
     kNormalAndV},
    {"AcceleratedVentricularRunsAt100Bpm360Hz", [] { return AcceleratedVentricularRuns(360, 100, 3); }, false,
     kNormalAndV},
    // Stretches of ventricular pacing between sinus rhythm with supraventricular and ventricular premature beats,
    // narrow sinus QRS complexes: the beats a pacemaker spike starts are paced, and premature supraventricular beats
    // keep the sinus shape (the rhythm analysis tells them apart by their timing).
    {"PacedRhythmWithPaceDetection",
     [] {
         SSyntheticHolterOptions o = TwoLeads(200, 900, 4, 75);
         o.qrsWidth = 0.84;
         o.mix.pacedEpisodesPerHour = 12;
         o.mix.svpbPerHour = 60;
         o.mix.vpbPerHour = 30;
         return o;
     },
     true,
     {{EBeatType::Normal, AT_BEAT_NORMAL},
      {EBeatType::Supraventricular, AT_BEAT_NORMAL},
      {EBeatType::Ventricular, AT_BEAT_PVC},
      {EBeatType::Paced, AT_BEAT_PACE}}},
};

// Every beat of the truth is written with the class the case states for its kind.
void ExpectClasses(const SCase& c, const SHolterTruth& truth, const std::vector<SDetected>& found) {
    std::map<std::pair<EBeatType, int>, int> confusion;
    for (const auto& [kind, type] : FoundTypes(truth, found))
        ++confusion[{kind, type}];
    for (const auto& [pair, count] : confusion) {
        const auto& [kind, type] = pair;
        ASSERT_TRUE(c.classes.count(kind)) << "the recording holds " << BeatTypeName(kind) << " beats";
        EXPECT_EQ(type, c.classes.at(kind))
            << count << " " << BeatTypeName(kind) << " beats written as "
            << (type < 0 ? std::string("nothing") : GetAnnotationTypeLabel(unsigned(type)));
    }
}

class BeatDetectorRecordingCases : public testing::TestWithParam<SCase> {};

// The detector with its default settings on a recording; false when it did not finish.
bool AnalyseWithDefaults(CSyntheticRecording& rec, CECGAnnotationSet& out) {
    CVeltBeatDetector detector;
    return detector.Analyze(&rec, &out, nullptr);
}

} // namespace

TEST_P(BeatDetectorRecordingCases, FindsEveryBeatWithItsClassAndNoNoise) {
    const SCase& c = GetParam();
    CSyntheticRecording rec(c.recording());
    CVeltBeatDetectorOptions options;
    options.SetDoPaceDetection(c.paceDetection ? 1 : 0);
    CVeltBeatDetector detector(&options);
    // The recording's own set, which the rhythm analysis reads.
    CECGAnnotationSet& out = rec.GetAnnotationSet();
    ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
    const SHolterTruth& truth = rec.Generator().Truth();
    const std::vector<SDetected> found = Beats(out);
    EXPECT_TRUE(NoiseRegions(out).empty()) << NoiseRegions(out).size() << " noise regions, the first from "
                                           << NoiseRegions(out).front().first / truth.samplingRate << " s";
    const SScore s = Compare(truth, found);
    EXPECT_EQ(s.matched, s.truth) << "beats found";
    EXPECT_EQ(s.detected, s.matched) << "beats written";
    ExpectClasses(c, truth, found);
    // No beat dropped out for longer than a pause: none of the recordings has a pause of its own.
    ASSERT_TRUE(truth.EpisodesOf(EEpisodeKind::Pause).empty());
    CVELTRhythmAnalysisOptions rhythmOptions;
    CVELTRhythmAnalysis rhythm(&rhythmOptions);
    rhythm.Analyze(&rec, &options);
    EXPECT_TRUE(out.GetAnnotationsOfType(AT_PAUSE).empty()) << out.GetAnnotationsOfType(AT_PAUSE).size() << " pauses";
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatDetectorRecordingCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SCase>& param) { return std::string(param.param.name); });

namespace {

// A recording analysed at several gains of its whole signal, as recorders of other gains would give it.
struct SGainCase {
    SCase recording;
    std::vector<double> gains;
};

void PrintTo(const SGainCase& c, std::ostream* out) {
    *out << c.recording.name;
}

const SGainCase kGainCases[] = {
    // Ventricular premature beats, couplets and bigeminy among sinus beats.
    {{"VentricularEctopy",
      [] {
          SSyntheticHolterOptions o = TwoLeads(360, 900, 21, 75);
          o.mix.vpbPerHour = 240;
          o.mix.coupletsPerHour = 12;
          o.mix.bigeminyPerHour = 6;
          return o;
      },
      false, kNormalAndV},
     {0.25, 0.5, 0.7, 1.4, 2.0, 4.0}},
    // Long bigeminy of broad ventricular beats small in lead II, the whole recording at 0.6 times the usual size:
    // at a quarter of that gain every other beat was lost, and the rest moved.
    {{"LongBigeminySmallInII",
      [] {
          SSyntheticHolterOptions o = LongBigeminy(85, ENoisyLead::None);
          o.beatGain = 0.6;
          return o;
      },
      false, kNormalAndV},
     {0.25, 0.5, 0.7, 1.4, 2.0, 4.0}},
    // Paced stretches with pace detection on. A pacemaker spike is told by its size in millivolts, whatever the
    // recording's gain (at a quarter of the gain the generator's spikes are too small for spikes); beats moved by
    // more than 50 ms with the gain.
    {kCases[std::size(kCases) - 1], {0.5, 0.7, 1.4, 2.0, 4.0}},
};

struct SAtGain {
    std::vector<SDetected> beats;
    SHolterTruth truth;
    double amplitude = 0;
};

SAtGain AnalyseAtGain(const SCase& c, double signalGain) {
    SSyntheticHolterOptions o = c.recording();
    o.signalGain = signalGain;
    CSyntheticRecording rec(o);
    CVeltBeatDetectorOptions options;
    options.SetDoPaceDetection(c.paceDetection ? 1 : 0);
    CVeltBeatDetector detector(&options);
    CECGAnnotationSet out;
    EXPECT_TRUE(detector.Analyze(&rec, &out, nullptr));
    return {Beats(out), rec.Generator().Truth(), detector.Input().GetQrsAmplitude()};
}

class BeatDetectorGain : public testing::TestWithParam<SGainCase> {};

} // namespace

// The beats and their classes are those of the recording at its own gain, and those the truth gives. At twice or
// half the gain (and four times) the detector's input undoes the recorder's gain exactly; between octaves it sees the
// recording at another amplitude and, on these recordings, still gives the same beats and classes.
TEST_P(BeatDetectorGain, GivesTheBeatsAndClassesOfTheRecordingAtItsOwnGain) {
    const SCase& c = GetParam().recording;
    const SAtGain own = AnalyseAtGain(c, 1.0);
    ExpectClasses(c, own.truth, own.beats);
    const SScore s = Compare(own.truth, own.beats);
    EXPECT_EQ(s.matched, s.truth);
    EXPECT_EQ(s.detected, s.matched);
    for (const double gain : GetParam().gains) {
        SCOPED_TRACE("signal gain " + std::to_string(gain));
        const SAtGain other = AnalyseAtGain(c, gain);
        // The measure follows the gain (the generator rounds each sample to a count, hence the tolerance).
        EXPECT_NEAR(other.amplitude / own.amplitude, gain, 0.02 * gain);
        ASSERT_EQ(other.beats.size(), own.beats.size());
        int moved = 0, retyped = 0;
        for (std::size_t i = 0; i < own.beats.size(); ++i) {
            moved += std::abs(other.beats[i].sample - own.beats[i].sample) > 0.05 * own.truth.samplingRate ? 1 : 0;
            retyped += other.beats[i].type != own.beats[i].type ? 1 : 0;
        }
        EXPECT_EQ(moved, 0) << "beats more than 50 ms away from their place at the recording's own gain";
        EXPECT_EQ(retyped, 0) << "beats of another class than at the recording's own gain";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatDetectorGain, testing::ValuesIn(kGainCases),
                         [](const testing::TestParamInfo<SGainCase>& p) {
                             return std::string(p.param.recording.name);
                         });

// The gain is the whole recording's, whatever part of it is analysed: the days of a longer recording, analysed one
// by one, are all brought in alike.
TEST(BeatDetectorInputGain, EveryPartOfARecordingIsAnalysedAtTheGainOfTheWhole) {
    SSyntheticHolterOptions o = TwoLeads(200, 1200, 9, 75);
    o.signalGain = 2.5;
    CSyntheticRecording rec(o);
    std::vector<double> amplitudes;
    std::vector<float> gains;
    for (const auto& [from, to] : {std::pair{0, 20}, std::pair{0, 5}, std::pair{12, 20}}) {
        CVeltBeatDetectorOptions options;
        options.SetStartMinute(from);
        options.SetEndMinute(to);
        CVeltBeatDetector detector(&options);
        CECGAnnotationSet out;
        ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
        amplitudes.push_back(detector.Input().GetQrsAmplitude());
        gains.push_back(detector.Input().GetGain());
    }
    EXPECT_GT(amplitudes[0], 0.0);
    EXPECT_EQ(amplitudes, std::vector<double>(3, amplitudes[0]));
    EXPECT_EQ(gains, std::vector<float>(3, 0.5F)) << "a recording at 2.5 times the usual size is analysed at half";
}

// The templates filled from the detector's own waves are in the recording's millivolts: at twice the gain their waves
// are twice those of the recording at its own gain, though the detector saw the same samples in both.
TEST(BeatDetectorInputGain, FilledTemplatesKeepTheRecordingsAmplitude) {
    std::map<double, std::vector<int>> peaks;
    for (const double gain : {1.0, 2.0}) {
        SSyntheticHolterOptions o = TwoLeads(250, 300, 7, 75);
        o.signalGain = gain;
        CSyntheticRecording rec(o);
        CVeltBeatDetectorOptions options;
        options.SetDoTemplates(999);
        CVeltBeatDetector detector(&options);
        CECGAnnotationSet out;
        CTemplatesContainer templates;
        ASSERT_TRUE(detector.Analyze(&rec, &out, &templates));
        EXPECT_FLOAT_EQ(detector.Input().GetGain(), float(1.0 / gain));
        // The template of the most beats: the sinus beats'.
        const CTemplateECG* sinus = nullptr;
        for (const auto& [number, templ] : templates)
            if (!sinus || templ->m_vBeats.size() > sinus->m_vBeats.size())
                sinus = templ.get();
        ASSERT_NE(sinus, nullptr);
        for (unsigned l = 0; l < sinus->size(); ++l) {
            int most = 0;
            for (const std::int16_t v : *sinus->GetLead(l))
                most = std::max(most, std::abs(int(v)));
            peaks[gain].push_back(most);
        }
    }
    ASSERT_EQ(peaks[1.0].size(), 2u);
    ASSERT_EQ(peaks[2.0].size(), 2u);
    for (std::size_t l = 0; l < 2; ++l)
        EXPECT_NEAR(peaks[2.0][l], 2 * peaks[1.0][l], 2) << "lead " << l;
}

// A pacemaker spike is one sample wide at the internal rate. Narrow sinus QRS complexes are no spikes: with pace
// detection on, a recording without pacing gives exactly the events it gives with pace detection off, while the
// spikes of paced beats are found.
// A recording that ends 100 to 400 ms after a beat keeps that beat: the flat padding after the data is no noise that
// clears the last candidate. A complex the end cuts 10 ms after its peak is no beat.
TEST(BeatDetectorRecordingEnd, FindsTheLastBeatJustBeforeTheEnd) {
    const int rate = 360;
    const SSyntheticHolterOptions o = TwoLeads(rate, 120, 11, 70);
    const SHolterTruth whole = CSyntheticHolter(o).Truth();
    // The beat nearest before 100 s; the recording is cut `after` seconds after it.
    std::int64_t last = 0;
    std::size_t before = 0;
    for (const SBeat& b : whole.beats)
        if (b.sample <= 100 * rate) {
            last = b.sample;
            ++before;
        }
    for (const double after : {0.100, 0.120, 0.150, 0.200, 0.250, 0.400, 0.010}) {
        SCOPED_TRACE(after);
        CSyntheticRecording rec(o);
        const int cut = int(last + std::llround(after * rate));
        rec.SetSamplesPerLead(cut);
        rec.SetEndTime(rec.GetStartTime() + boost::posix_time::milliseconds(std::int64_t(cut) * 1000 / rate));
        CVeltBeatDetector detector;
        CECGAnnotationSet out;
        ASSERT_TRUE(detector.Analyze(&rec, &out, nullptr));
        const std::vector<SDetected> found = Beats(out);
        ASSERT_FALSE(found.empty());
        EXPECT_TRUE(NoiseRegions(out).empty());
        if (after >= 0.1) {
            EXPECT_NEAR(found.back().sample, double(last), 0.150 * rate) << "the last beat is missed";
            EXPECT_EQ(found.size(), before);
        } else {
            EXPECT_LT(found.back().sample, double(last) - 0.150 * rate) << "a cut complex was taken for a beat";
            EXPECT_EQ(found.size(), before - 1);
        }
    }
}

// Atrial premature beats conducted with aberration (a notched QRS, twice as broad and half as tall as the sinus one)
// at 60 % of the sinus interval, in a recording of low amplitude: each resets the sinus rhythm, and the beat after it
// comes a pause later. The artefact rules take many of them for artefacts by their small, notched and smooth
// complexes; an artefact does not reset the rhythm, so none that is found is written as one.
TEST(BeatDetectorRecordingCases, WritesAberrantPrematureBeatsAsBeats) {
    for (const std::uint64_t seed : {1, 2}) {
        SCOPED_TRACE(seed);
        SSyntheticHolterOptions o = TwoLeads(360, 600, seed, 75);
        o.beatGain = 0.4;
        o.mix.svpbPerHour = 300;
        o.svpbPrematurity = 0.6;
        o.svpbAberration = 1.0;
        CSyntheticRecording rec(o);
        CECGAnnotationSet out;
        ASSERT_TRUE(AnalyseWithDefaults(rec, out));
        const SHolterTruth& truth = rec.Generator().Truth();
        int premature = 0, found = 0, artefacts = 0, normalAsArtefact = 0;
        for (const auto& [kind, type] : FoundTypes(truth, Beats(out))) {
            if (kind == EBeatType::Normal) {
                normalAsArtefact += type == AT_BEAT_ARTEFACT;
                continue;
            }
            ++premature;
            found += type >= 0;
            artefacts += type == AT_BEAT_ARTEFACT;
        }
        ASSERT_GT(premature, 40);
        EXPECT_GT(found, premature / 2);
        // Before premature beats that reset the rhythm were written as beats, 15 and 20 of them were artefacts. The
        // input stage brings this recording up an octave, and there one of the second's 46 still ends an artefact
        // (a beat 53 % of the interval after the last, the next one 117 % after it): known, not yet mended.
        EXPECT_LE(artefacts, 1) << "of " << found << " premature beats found";
        EXPECT_EQ(normalAsArtefact, 0);
    }
}

// Muscle noise of 120 uV on both leads, episodes of 3 to 20 s: the noise is found for most of its length, and inside
// the noise regions the beats whose complexes stand out of the noise as the dominant shape's do are found and written
// (every beat there was dropped before: now more than three quarters of them), none that is not a beat.
TEST(BeatDetectorRecordingCases, FindsTheBeatsThatStandOutOfNoiseOnEveryLead) {
    for (const std::uint64_t seed : {1, 2}) {
        SCOPED_TRACE(seed);
        SSyntheticHolterOptions o = TwoLeads(360, 600, seed, 75);
        o.mix.muscleNoisePerHour = 60;
        o.muscleNoiseMicrovolts = 120;
        CSyntheticRecording rec(o);
        CECGAnnotationSet out;
        ASSERT_TRUE(AnalyseWithDefaults(rec, out));
        const SHolterTruth& truth = rec.Generator().Truth();
        const auto regions = NoiseRegions(out);
        const auto inside = [&](double s) {
            return std::any_of(regions.begin(), regions.end(),
                               [s](const auto& r) { return s > r.first && s < r.second; });
        };
        double noise = 0, found = 0;
        for (const SEpisode& e : truth.EpisodesOf(EEpisodeKind::MuscleNoise))
            noise += double(e.end - e.start);
        for (const auto& [a, b] : regions)
            found += b - a;
        EXPECT_GT(found, 0.8 * noise) << "of the muscle noise found";
        const double window = 0.150 * truth.samplingRate;
        const std::vector<SDetected> beats = Beats(out);
        int truthInside = 0, foundInside = 0;
        for (const SBeat& b : truth.beats) {
            if (!inside(double(b.sample)))
                continue;
            ++truthInside;
            foundInside += std::any_of(beats.begin(), beats.end(), [&](const SDetected& d) {
                return std::abs(d.sample - double(b.sample)) <= window;
            });
        }
        ASSERT_GT(truthInside, 50);
        EXPECT_GT(4 * foundInside, 3 * truthInside) << foundInside << " of " << truthInside;
        for (const SDetected& d : beats) {
            if (!inside(d.sample))
                continue;
            EXPECT_TRUE(std::any_of(truth.beats.begin(), truth.beats.end(),
                                    [&](const SBeat& b) { return std::abs(d.sample - double(b.sample)) <= window; }))
                << "false beat at " << d.sample / truth.samplingRate << " s inside noise";
        }
    }
}

TEST(BeatDetectorPaceDetection, FindsSpikesOnlyOnPacedBeats) {
    for (const double paced : {0.0, 12.0}) {
        SCOPED_TRACE(paced);
        SSyntheticHolterOptions o = TwoLeads(200, 300, 4, 75);
        o.qrsWidth = 0.84;
        o.mix.pacedEpisodesPerHour = paced;
        o.mix.svpbPerHour = 60;
        CSyntheticRecording rec(o);
        CVeltBeatDetectorOptions on;
        on.SetDoPaceDetection(1);
        CVeltBeatDetector withPace(&on), withoutPace;
        CECGAnnotationSet outOn, outOff;
        ASSERT_TRUE(withPace.Analyze(&rec, &outOn, nullptr));
        ASSERT_TRUE(withoutPace.Analyze(&rec, &outOff, nullptr));
        if (paced == 0) {
            EXPECT_EQ(withPace.State().GetPaceSpikes(), 0);
            EXPECT_EQ(withPace.Events().Events(), withoutPace.Events().Events());
        } else {
            ASSERT_FALSE(rec.Generator().Truth().EpisodesOf(EEpisodeKind::Paced).empty());
            EXPECT_GT(withPace.State().GetPaceSpikes(), 20);
        }
    }
}

namespace {

// A recording whose second lead takes a pulse of 15 mV over given samples (its noise detectors hold it noisy for
// seconds after) and whose first lead is held flat over others.
class CPulseThenFlat : public CSyntheticRecording {
public:
    CPulseThenFlat(const SSyntheticHolterOptions& o, std::pair<unsigned, unsigned> pulse,
                   std::pair<unsigned, unsigned> flat)
        : CSyntheticRecording(o), m_Pulse(pulse), m_Flat(flat) {}

    CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        CHolterECGPtr chunk = CSyntheticRecording::GetChunck(start, count);
        auto& first = *chunk->GetLead(0);
        auto& second = *chunk->GetLead(1);
        for (unsigned i = 0; i < first.size(); ++i) {
            const unsigned s = start + i;
            if (s >= m_Flat.first && s < m_Flat.second)
                first[i] = 12;
            if (s >= m_Pulse.first && s < m_Pulse.second)
                second[i] = std::int16_t(second[i] + 3000);
        }
        return chunk;
    }

private:
    std::pair<unsigned, unsigned> m_Pulse, m_Flat;
};

} // namespace

// The second lead is noisy for seconds after a pulse far larger than any QRS complex, its beats clean; the first lead
// goes flat a little before or after the complex of the next beat, and from there every lead is noisy. The search for
// the beats inside the noise starts from a value of the region itself or of a complex that peaked just before it,
// never from the pulse: the beat is found wherever the region begins about it (from 95 ms before its peak to 25 ms
// after), and no other.
TEST(BeatDetectorRecordingCases, FindsTheBeatWhereNoiseOnEveryLeadBeginsAfterOneLeadsPulse) {
    const int rate = 200;
    const SSyntheticHolterOptions o = TwoLeads(rate, 90, 1, 75);
    const SHolterTruth truth = CSyntheticHolter(o).Truth();
    const unsigned pulse = 60 * rate;
    const auto next = std::find_if(truth.beats.begin(), truth.beats.end(),
                                   [&](const SBeat& b) { return b.sample > pulse + rate / 4; });
    ASSERT_NE(next, truth.beats.end());
    for (const int shiftMs : {-95, -75, -55, -35, -15, 5, 25}) {
        SCOPED_TRACE(shiftMs);
        const auto flatFrom = unsigned(next->sample + shiftMs * rate / 1000);
        CPulseThenFlat rec(o, {pulse, pulse + rate / 10}, {flatFrom, flatFrom + 4 * unsigned(rate)});
        CECGAnnotationSet out;
        ASSERT_TRUE(AnalyseWithDefaults(rec, out));
        const auto regions = NoiseRegions(out);
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_NEAR(regions.front().first, double(flatFrom), 0.05 * rate) << "the noise begins with the flat line";
        const std::vector<SDetected> found = Beats(out);
        const double window = 0.150 * rate;
        for (const SBeat& b : truth.beats)
            EXPECT_TRUE(
                std::any_of(found.begin(), found.end(),
                            [&](const SDetected& d) { return std::abs(d.sample - double(b.sample)) <= window; }))
                << "beat at " << b.sample << " missed (noise from " << regions.front().first << ")";
        for (const SDetected& d : found)
            EXPECT_TRUE(std::any_of(truth.beats.begin(), truth.beats.end(),
                                    [&](const SBeat& b) { return std::abs(d.sample - double(b.sample)) <= window; }))
                << "false beat at " << d.sample;
        // Nor found twice: the complex followed from just before the region and a beat the detection kept.
        for (const SBeat& b : truth.beats)
            EXPECT_LE(
                std::count_if(found.begin(), found.end(),
                              [&](const SDetected& d) { return std::abs(d.sample - double(b.sample)) <= window; }),
                1)
                << "beat at " << b.sample << " found twice (noise from " << regions.front().first << ")";
    }
}

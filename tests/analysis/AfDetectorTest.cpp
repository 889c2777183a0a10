// The atrial fibrillation detector on the generator's beats: its episodes against the truth's, by duration, where
// frequent ventricular ectopy sits next to fibrillation, with the ectopic beats typed as the detector finds them and
// typed normal (as a beat classifier that misses them leaves them).

#include "analysis/AfDetector.h"

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotation.h"
#include "tests/support/Ec57Scoring.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;
namespace AS = Velt::AnnotationSpecification;

namespace {

// Four hours of two leads at 200 Hz, sinus rhythm with an episode of fibrillation an hour and nothing else.
SSyntheticHolterOptions AfRecording(std::uint64_t seed) {
    SSyntheticHolterOptions o;
    o.leads = 2;
    o.samplingRate = 200;
    o.durationSeconds = 4 * 3600;
    o.seed = seed;
    o.mix = SEventMix::None();
    o.mix.afEpisodesPerHour = 1;
    return o;
}

std::vector<SEc57Interval> AfEpisodesOf(const SHolterTruth& truth, bool ventricularTypedNormal) {
    std::vector<CECGAnnotationPtr> beats;
    for (const SBeat& b : truth.beats) {
        const bool v = b.type == EBeatType::Ventricular && !ventricularTypedNormal;
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(v ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL));
        beat->SetStart(double(b.sample));
        beats.push_back(beat);
    }
    CAfDetector detector(truth.samplingRate, 32);
    detector.SetThresholds(20, -30);
    std::vector<SEc57Interval> found;
    for (const auto& [start, end] : detector.Run(beats))
        if (end > start)
            found.push_back({start, end});
    return found;
}

SEc57Duration AfAgainstTruth(const SHolterTruth& truth, bool ventricularTypedNormal) {
    std::vector<SEc57Interval> reference;
    for (const SEpisode& e : truth.EpisodesOf(EEpisodeKind::AtrialFibrillation))
        reference.push_back({e.start, e.end + 1});
    return Ec57CompareDurations(reference, AfEpisodesOf(truth, ventricularTypedNormal), 0, truth.samplesPerLead);
}

} // namespace

// Bigeminy with its ventricular beats typed ventricular (a short and a long interval taking turns, the ventricular
// beats' intervals left out) is no fibrillation; the fibrillation beside it is found for its length. (Bigeminy whose
// ventricular beats are typed normal looks like an irregular rhythm to the intervals alone: typing them is the beat
// classification's part.)
TEST(AfDetector, FindsFibrillationBesideBigeminyAndNotInIt) {
    for (const std::uint64_t seed : {3u, 4u, 5u}) {
        SSyntheticHolterOptions o = AfRecording(seed);
        o.mix.bigeminyPerHour = 6;
        o.bigeminyMinCycles = 50;
        o.bigeminyMaxCycles = 200;
        const SHolterTruth truth = CSyntheticHolter(o).Truth();
        ASSERT_FALSE(truth.EpisodesOf(EEpisodeKind::AtrialFibrillation).empty());
        ASSERT_FALSE(truth.EpisodesOf(EEpisodeKind::Bigeminy).empty());
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const SEc57Duration d = AfAgainstTruth(truth, false);
        EXPECT_GE(d.Se(), 0.9) << d.both << " of " << d.reference;
        EXPECT_GE(d.PPV(), 0.9) << d.both << " of " << d.detected;
    }
}

// Fibrillation next to frequent ectopy (premature atrial beats typed normal, as the fibrillation step meets them
// before the premature-beat search; ventricular beats and couplets typed ventricular): no episode in the ectopy, and
// no episode begins more than 40 s before the fibrillation it covers or ends more than 40 s after it (the smoothing
// spans about as long), nor runs on to where the ectopy after it thins out.
TEST(AfDetector, EndsFibrillationWhereItEndsBesideFrequentEctopy) {
    struct SCase {
        const char* name;
        double svpbPerHour, vpbPerHour, coupletsPerHour;
    };
    const SCase cases[] = {{"atrial ectopy", 300, 0, 0}, {"ventricular ectopy", 0, 900, 120}, {"both", 120, 600, 60}};
    for (const SCase& c : cases)
        for (const std::uint64_t seed : {3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            SSyntheticHolterOptions o = AfRecording(seed);
            o.mix.svpbPerHour = c.svpbPerHour;
            o.mix.vpbPerHour = c.vpbPerHour;
            o.mix.coupletsPerHour = c.coupletsPerHour;
            const SHolterTruth truth = CSyntheticHolter(o).Truth();
            const std::vector<SEpisode> af = truth.EpisodesOf(EEpisodeKind::AtrialFibrillation);
            ASSERT_FALSE(af.empty());
            const std::int64_t slack = 40 * std::int64_t(truth.samplingRate);
            const std::vector<SEc57Interval> found = AfEpisodesOf(truth, false);
            for (const SEc57Interval& e : found) {
                // The true episodes this one covers (adjacent ones are 10 s apart and may be found as one).
                std::vector<SEpisode> covered;
                for (const SEpisode& t : af)
                    if (t.start <= e.end && e.start <= t.end)
                        covered.push_back(t);
                if (covered.empty()) {
                    ADD_FAILURE() << "AF in sinus rhythm with ectopy: " << e.start / truth.samplingRate << " to "
                                  << e.end / truth.samplingRate << " s";
                    continue;
                }
                EXPECT_GE(e.start, covered.front().start - slack) << e.start / truth.samplingRate << " s";
                EXPECT_LE(e.end, covered.back().end + slack) << e.end / truth.samplingRate << " s";
            }
            const SEc57Duration d = AfAgainstTruth(truth, false);
            EXPECT_GE(d.Se(), 0.95) << d.both << " of " << d.reference;
            EXPECT_GE(d.PPV(), 0.97) << d.both << " of " << d.detected;
        }
}

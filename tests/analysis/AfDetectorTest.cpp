// The atrial fibrillation detector on the generator's beats: its episodes against the truth's, by duration, where
// frequent ventricular ectopy sits next to fibrillation, with the ectopic beats typed as the detector finds them and
// typed normal (as a beat classifier that misses them leaves them).

#include "analysis/AfDetector.h"

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotation.h"
#include "tests/support/Ec57Scoring.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;
namespace AS = Velt::AnnotationSpecification;

namespace {

SEc57Duration AfAgainstTruth(const SHolterTruth& truth, bool ventricularTypedNormal) {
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
    std::vector<SEc57Interval> reference;
    for (const SEpisode& e : truth.EpisodesOf(EEpisodeKind::AtrialFibrillation))
        reference.push_back({e.start, e.end + 1});
    return Ec57CompareDurations(reference, found, 0, truth.samplesPerLead);
}

} // namespace

// Bigeminy (a short and a long interval taking turns) is no fibrillation, even with its ventricular beats typed
// normal; the fibrillation beside it is found for its length.
TEST(AfDetector, FindsFibrillationBesideBigeminyAndNotInIt) {
    for (const std::uint64_t seed : {3u, 4u, 5u}) {
        SSyntheticHolterOptions o;
        o.leads = 2;
        o.samplingRate = 200;
        o.durationSeconds = 4 * 3600;
        o.seed = seed;
        o.mix = SEventMix::None();
        o.mix.afEpisodesPerHour = 1;
        o.mix.bigeminyPerHour = 6;
        o.bigeminyMinCycles = 50;
        o.bigeminyMaxCycles = 200;
        const SHolterTruth truth = CSyntheticHolter(o).Truth();
        ASSERT_FALSE(truth.EpisodesOf(EEpisodeKind::AtrialFibrillation).empty());
        ASSERT_FALSE(truth.EpisodesOf(EEpisodeKind::Bigeminy).empty());
        for (const bool typedNormal : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (typedNormal ? ", V typed normal" : ""));
            const SEc57Duration d = AfAgainstTruth(truth, typedNormal);
            EXPECT_GE(d.Se(), 0.9) << d.both << " of " << d.reference;
            EXPECT_GE(d.PPV(), 0.9) << d.both << " of " << d.detected;
        }
    }
}

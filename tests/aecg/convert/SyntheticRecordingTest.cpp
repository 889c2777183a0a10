// A synthetic Holter minute with its beats, episodes, noise, per-beat measures and fiducial points goes through a
// document and back unchanged.
#include "ConvertTestSupport.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;
using namespace Velt::TestSupport;

namespace {

ANNOTATION_TYPE BeatType(EBeatType type) {
    switch (type) {
    case EBeatType::Supraventricular:
        return AT_BEAT_SPRVNT;
    case EBeatType::Ventricular:
        return AT_BEAT_PVC;
    case EBeatType::Paced:
        return AT_BEAT_PACE;
    default:
        return AT_BEAT_NORMAL;
    }
}

// The episodes as rhythm annotations, noise regions as custom noise annotations; the rest is left out.
void AddEpisode(CECGAnnotationSet& set, const SEpisode& episode) {
    ANNOTATION_TYPE type = AT_CUSTOM;
    switch (episode.kind) {
    case EEpisodeKind::AtrialFibrillation:
        type = AT_AFIB;
        break;
    case EEpisodeKind::Pause:
        type = AT_PAUSE;
        break;
    case EEpisodeKind::VentricularRun:
        type = AT_V_RUN;
        break;
    case EEpisodeKind::Couplet:
        type = AT_V_COUPLED;
        break;
    case EEpisodeKind::Bigeminy:
        type = AT_V_BIGEMINY;
        break;
    case EEpisodeKind::SupraventricularRun:
        type = AT_SV_RUN;
        break;
    case EEpisodeKind::MuscleNoise: {
        CECGAnnotationPtr noise = set.AddAnnotation(NoiseRegionAnnotationID());
        noise->SetStart(double(episode.start));
        noise->SetEnd(double(episode.end));
        return;
    }
    default:
        return;
    }
    Add(set, type, double(episode.start), double(episode.end));
}

void BuildSyntheticEcg(CECG& ecg, int rate, double microvoltsPerCount) {
    SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = rate;
    options.resolutionMicrovolts = microvoltsPerCount;
    options.durationSeconds = 60;
    options.seed = 7;
    options.mix = SEventMix::Typical();
    options.mix.vpbPerHour = 300;
    options.mix.coupletsPerHour = 60;
    options.mix.pausesPerHour = 60;
    options.mix.muscleNoisePerHour = 120;
    CSyntheticHolter holter(options);
    const SHolterTruth& truth = holter.Truth();
    const auto resolution = static_cast<unsigned short>(std::lround(1000.0 / microvoltsPerCount));
    const LEAD_SPECIFICATION leads[] = {LEAD_I, LEAD_II, LEAD_V5};
    for (int lead = 0; lead < 3; ++lead) {
        const std::vector<std::int16_t> samples = holter.RenderLead(lead);
        CShortDataChannel& channel = *ecg.AddChannel(leads[lead], resolution, rate, samples.size());
        channel.assign(samples.begin(), samples.end());
    }
    CECGAnnotationSet& set = *ecg.AddAnnotationSet();
    std::int64_t previous = -1;
    for (const SBeat& beat : truth.beats) {
        CECGAnnotationPtr annotation = Add(set, BeatType(beat.type), double(beat.sample));
        if (previous >= 0) {
            // Per-beat measures as the analysis keeps them, below the beat.
            const auto node = set.FindNode(annotation.get());
            CECGAnnotationPtr rr = set.AddAnnotationOfType(AT_RR_VALUE, node);
            rr->SetValue(std::to_string((beat.sample - previous) * 1000 / rate) + " ms");
            CECGAnnotationPtr interval = set.AddAnnotationOfType(AT_RR, node);
            interval->SetStart(double(previous));
            interval->SetEnd(double(beat.sample));
            interval->SetLeadID(CLeadID(LEAD_II, ""));
        }
        Add(set, AT_RMAX, double(beat.sample), NAN, LEAD_II);
        previous = beat.sample;
    }
    for (const SEpisode& episode : truth.episodes)
        AddEpisode(set, episode);
    ASSERT_GT(set.GetAnnotationsOfMode(AM_RHYTHM).size(), 0u);
    ASSERT_GT(set.GetAnnotationsOfMode(AM_NOISE).size(), 0u);
}

} // namespace

TEST(AecgConvertSynthetic, HolterMinuteComesBackWithItsSignalAndAnnotations) {
    const struct {
        int rate;
        double microvoltsPerCount;
    } cases[] = {{200, 5.0}, {128, 2.5}};
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.rate) + " Hz";
        CECG ecg;
        BuildSyntheticEcg(ecg, c.rate, c.microvoltsPerCount);
        CAnnotatedECG doc;
        CECG back;
        ReadEcgDocument(WriteEcgDocument(ecg, "20240115080000.000"), back, doc);
        ASSERT_EQ(back.size(), 3u) << where;
        for (std::size_t lead = 0; lead < 3; ++lead) {
            EXPECT_EQ(back[lead]->GetLeadID().GetSpec(), ecg[lead]->GetLeadID().GetSpec()) << where;
            EXPECT_EQ(back[lead]->GetSampleRate(), c.rate) << where;
            EXPECT_EQ(back[lead]->GetResolution(), ecg[lead]->GetResolution()) << where;
            EXPECT_TRUE(static_cast<const std::vector<std::int16_t>&>(*back[lead]) ==
                        static_cast<const std::vector<std::int16_t>&>(*ecg[lead]))
                << where << " lead " << lead;
        }
        ASSERT_EQ(back.GetAnnotationSetCount(), 1u);
        ExpectSameAnnotations(*ecg.GetAnnotationSet(0), *back.GetAnnotationSet(0), where);
    }
}

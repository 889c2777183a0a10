// The classification rules on crafted beats: a queue of beats around the one being classified and the shapes they
// belong to, with the features a measurement would have left in them.

#include "analysis/detector/BeatClassifier.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velt::Sordel {
namespace {

constexpr int kDominant = 0, kWide = 1;

// A narrow dominant shape and a wide one at 100 samples a second; the beat queue holds sinus beats every 86 samples
// (the starting normal RR of 857 ms) with one beat of the wide shape, 60 samples after the beat before it and
// followed by a compensatory pause.
struct SWideBeat {
    SDurations durations{100};
    std::vector<CBeatShape> shapes{2};
    CBeatQueue queue;

    SWideBeat() {
        for (int s : {kDominant, kWide}) {
            CBeatShape& shape = shapes[std::size_t(s)];
            shape.tid = std::uint16_t(s + 1);
            shape.invalidLeads = 0xFC;
            shape.cls = kClassNormal;
            shape.signChangeCount = 1;
            for (int l = 0; l < 2; ++l)
                shape.lead[std::size_t(l)] = {
                    .positiveAmplitude = 100, .negativeAmplitude = 30, .detectionLevel = 20, .detectionPeak = 120};
        }
        CBeatShape& dominant = shapes[kDominant];
        dominant.beatCount = 500;
        dominant.width = 8;
        dominant.meanRR = 86;
        CBeatShape& wide = shapes[kWide];
        wide.beatCount = 20;
        wide.width = 15;
        wide.featureFlags = kFeatureAmplitudesNearDominant | kFeatureNoBiphasicLead | kFeatureSmooth |
                            kFeatureLargeForDetection | kFeatureSlopesLikeDominant;
        InternalTime time = 1000;
        for (int i = 0; i < 9; ++i) {
            time += i == 6 ? 60 : i == 7 ? 112 : 86;
            queue[i] = {.shape = i == 6 ? kWide : kDominant, .time = time};
        }
        queue.count = 9;
    }

    int Vote(InternalSamples wideMeanRR) {
        shapes[kWide].meanRR = wideMeanRR;
        shapes[kWide].rrDeviation = wideMeanRR / 4;
        shapes[kWide].votes = {};
        CBeatClassifier classifier;
        classifier.Reset(durations, 2);
        classifier.Classify(queue, shapes, kDominant, queue[8].time + 10);
        for (int cls = 0; cls < kBeatClasses; ++cls)
            if (shapes[kWide].votes[std::size_t(cls)] != 0)
                return cls;
        return -1;
    }
};

// A wide premature beat is ventricular whatever its shape's mean RR: a shape whose first interval was long (its first
// beat came after a pause, or at the start of the recording) keeps a mean RR near the normal one for many beats, and
// then no rule of the second count speaks either way. Such a draw turned the ventricular decision into an artefact,
// then normal, and a template of some 350 ventricular beats was written normal.
TEST(BeatClassifier, AWidePrematureBeatIsVentricularWhenTheSecondCountFindsNothingEitherWay) {
    for (const InternalSamples meanRR : {60, 86, 110, 200}) {
        SCOPED_TRACE(meanRR);
        SWideBeat beat;
        EXPECT_EQ(beat.Vote(meanRR), kClassVentricular);
    }
}

} // namespace
} // namespace Velt::Sordel

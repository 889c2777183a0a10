// The classification rules on crafted beats: a queue of beats around the one being classified and the shapes they
// belong to, with the features a measurement would have left in them.

#include "analysis/detector/BeatClassifier.h"
#include "analysis/detector/BeatFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A premature beat that scores ventricular on its timing and on amplitudes unlike the dominant's (as the narrow beats
// of fast atrial fibrillation do) is conducted when its QRS is no wider than a narrow dominant one and of its polarity;
// it stays ventricular when inverted, or beside a dominant broadened by a bundle branch block.
TEST(BeatClassifier, ANarrowBeatOfTheDominantPolarityIsNotVentricular) {
    const struct {
        const char* what;
        InternalSamples width, dominantWidth;
        bool inverted;
        int cls;
    } rows[] = {
        {"as narrow as the dominant", 8, 8, false, kClassNormal},
        {"narrower than the dominant", 7, 8, false, kClassNormal},
        {"inverted", 8, 8, true, kClassVentricular},
        {"beside a broad dominant", 12, 12, false, kClassVentricular},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SWideBeat beat;
        CBeatShape& narrow = beat.shapes[kWide];
        narrow.width = row.width;
        beat.shapes[kDominant].width = row.dominantWidth;
        narrow.featureFlags = std::uint16_t(kFeatureNoBiphasicLead | kFeatureSmooth | kFeatureLargeForDetection |
                                            kFeatureAfterWaveUnlikeDominant | (row.inverted ? kFeatureInverted : 0));
        EXPECT_EQ(beat.Vote(50), row.cls);
    }
}

// A broad complex of a new shape, turned against the dominant one and tall in every lead, that comes early and after
// which the rhythm does not go on as before, scores an artefact (the width rules of new shapes take from the
// ventricular score) but is written a ventricular beat; small in a lead, of the dominant's polarity, no broader than
// the dominant, or passed over by the rhythm, it stays an artefact. (Such complexes, premature ventricular beats of
// shapes seen once, counted as no beat at all.)
TEST(BeatClassifier, ATallTurnedComplexThatResetsTheRhythmIsWrittenVentricular) {
    const struct {
        const char* what;
        std::uint16_t flags;
        InternalSamples width;
        InternalSamples nextAfter; // from the complex to the beat after it
        int written;
    } rows[] = {
        {"turned and tall", kFeatureInverted, 25, 50, kClassVentricular},
        {"small in a lead", kFeatureInverted | kFeatureSmallLead, 25, 50, -1},
        {"of the dominant's polarity", 0, 25, 50, -1},
        {"no broader than the dominant", kFeatureInverted, 8, 50, -1},
        {"passed over by the rhythm", kFeatureInverted, 25, 36, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SWideBeat beat;
        CBeatShape& broad = beat.shapes[kWide];
        broad.beatCount = 1;
        broad.width = row.width;
        broad.featureFlags = std::uint16_t(kFeatureNoBiphasicLead | kFeatureSmooth | kFeatureLargeForDetection |
                                           kFeatureAfterWaveUnlikeDominant | row.flags);
        // The complex 50 samples after the beat before it, the next beat nextAfter later, then the rhythm.
        const InternalTime before = beat.queue[5].time;
        beat.queue[6].time = before + 50;
        beat.queue[7].time = before + 50 + row.nextAfter;
        beat.queue[8].time = beat.queue[7].time + 86;
        broad.meanRR = 50;
        broad.rrDeviation = 12;
        CBeatClassifier classifier;
        classifier.Reset(beat.durations, 2);
        classifier.Classify(beat.queue, beat.shapes, kDominant, beat.queue[8].time + 10);
        EXPECT_EQ(broad.votes[kClassArtefact], 1u);
        EXPECT_EQ(classifier.GetBeatClassIfArtefact(), row.written);
    }
}

} // namespace
} // namespace Velt::Sordel

namespace Velt::Sordel {
namespace {

// One beat's windows: a QRS of 0.8 mV up and 0.4 mV down in lead 0 about the detection point, a fifth of it in lead
// 1, on a flat baseline, at a gain.
BeatWindows QrsWindows(double gain) {
    BeatWindows windows{};
    const double shape[] = {0, 0.25, 0.5, 0.75, 1.0, 0.5, -0.25, -0.5, -0.25, 0};
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 10; ++i) {
            const double amplitude = 80 * shape[i];
            windows[std::size_t(l)][std::size_t(kDetectionPoint - 4 + i)] =
                std::int16_t(std::lround(gain * amplitude * (l == 0 ? 1.0 : 0.2)));
        }
    return windows;
}

CBeatShape MeasuredAt(double gain) {
    const SDurations durations{100};
    CBeatFeatures features;
    features.Reset(durations, 2);
    CBeatShape dominant;
    dominant.invalidLeads = 0xFC;
    dominant.width = 6;
    for (int l = 0; l < 2; ++l)
        dominant.lead[std::size_t(l)] = {.positiveAmplitude = int(std::lround(gain * (l == 0 ? 80 : 16))),
                                         .negativeAmplitude = int(std::lround(gain * (l == 0 ? 40 : 8))),
                                         .detectionLevel = int(std::lround(gain * 10)),
                                         .detectionPeak = int(std::lround(gain * 90))};
    CBeatShape beat = dominant;
    beat.beatCount = 1;
    features.Measure(beat, dominant, QrsWindows(gain), [] {});
    return beat;
}

// The feature flags of a beat measured against a dominant shape like it do not change with a uniform gain. (Its
// small lead, 0.24 mV peak to peak at 1x, was small below 1.25x and not above it.)
TEST(BeatFeatures, AUniformGainChangesNoFeature) {
    const CBeatShape reference = MeasuredAt(1.0);
    for (const double gain : {0.5, 2.0, 4.0}) {
        SCOPED_TRACE(gain);
        const CBeatShape beat = MeasuredAt(gain);
        EXPECT_EQ(beat.featureFlags, reference.featureFlags);
    }
}

} // namespace
} // namespace Velt::Sordel

// The beat detector's whole output on a few synthetic recordings, pinned by a digest: every annotation it writes
// (beats with their template numbers, calibration beats, noise regions, RR values) and its shape table's size. The
// recordings cover what the per-sample work meets: every noise detector firing (muscle noise on all leads and on one,
// lead-off, saturation, baseline wander), calibration pulses, ectopy and atrial fibrillation, pacing with pace
// detection, one to eight leads at the supported rate families, and each noise set-up; with the processor's wider
// instructions and without them. Work on the detector's speed must leave every digest as it is; a change of what the
// detector finds changes them on purpose, and the new values come from the failure message.

#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/detector/DetectorLanes.h"

#include "analysis/VeltBeatDetectorOptions.h"
#include "model/ECGAnnotationSet.h"
#include "tests/analysis/detector/SyntheticRecording.h"
#include "tests/support/Digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::TestSupport;

namespace {

struct SPinnedCase {
    const char* name;
    std::function<SSyntheticHolterOptions()> recording;
    std::function<void(CVeltBeatDetectorOptions&)> settings;
    std::uint64_t digest;
};

SSyntheticHolterOptions Noisy(int leads, int rate, double minutes, std::uint64_t seed) {
    return NoisyRecording(leads, rate, minutes, seed);
}

std::uint64_t Digest(const CECGAnnotationSet& set, int shapes) {
    CDigest digest;
    digest.MixValue(shapes);
    MixAnnotations(digest, set, true);
    return digest.Value();
}

const SPinnedCase kPinnedCases[] = {
    {"ThreeLeads200HzDefaults", [] { return Noisy(3, 200, 40, 11); },
     [](CVeltBeatDetectorOptions& o) { o.SetOption("ChnlMask", 7); }, 0xb7e91950bc6b7491ULL},
    {"TwoLeads360HzCalibration",
     [] {
         SSyntheticHolterOptions o = Noisy(2, 360, 25, 12);
         o.mix.calibrationSeconds = 6;
         return o;
     },
     [](CVeltBeatDetectorOptions&) {}, 0x3b9721690ecfb1b2ULL},
    {"OneLead128HzLeastNoiseDetection", [] { return Noisy(1, 128, 25, 13); },
     [](CVeltBeatDetectorOptions& o) {
         o.SetOption("ChnlMask", 1);
         o.SetOption("NoiseDetectorSensitivity", 0);
     },
     0x0fdfb82a35504f4dULL},
    {"TwoLeads250HzMiddleNoiseDetection", [] { return Noisy(2, 250, 25, 14); },
     [](CVeltBeatDetectorOptions& o) { o.SetOption("NoiseDetectorSensitivity", 1); }, 0xacc853241d302f70ULL},
    {"EightLeads500HzCustomNoiseFixedThresholds",
     [] {
         SSyntheticHolterOptions o = Noisy(8, 500, 15, 15);
         o.mix.muscleNoisePerHour = 40;
         return o;
     },
     [](CVeltBeatDetectorOptions& o) {
         o.SetOption("ChnlMask", 255);
         o.SetOption("NoiseDetectorSensitivity", 3);
         o.SetNoiseDetectorMask(63);
         o.SetAdaptiveNoiseThresholds(false);
         o.SetDiff2Mode(1);
     },
     0xa7ca04ad8810ac86ULL},
    {"ThreeLeads180HzDiff2ModeZero",
     [] {
         SSyntheticHolterOptions o = Noisy(3, 180, 30, 14);
         o.mix.muscleNoisePerHour = 40;
         return o;
     },
     [](CVeltBeatDetectorOptions& o) {
         o.SetOption("ChnlMask", 7);
         o.SetOption("NoiseDetectorSensitivity", 3);
         o.SetNoiseDetectorMask(63);
         o.SetDiff2Mode(0);
     },
     0x514b06750e02597aULL},
    {"TwoLeads200HzPacedWithPaceDetection",
     [] {
         SSyntheticHolterOptions o = Noisy(2, 200, 25, 17);
         o.mix.pacedEpisodesPerHour = 6;
         o.qrsWidth = 0.84;
         return o;
     },
     [](CVeltBeatDetectorOptions& o) {
         o.SetDoPaceDetection(1);
         o.SetOption("DoTorviTest", 0);
     },
     0x234d5c79eb5ffc09ULL},
};

void PrintTo(const SPinnedCase& c, std::ostream* os) {
    *os << c.name;
}

class BeatDetectorPinnedOutput : public testing::TestWithParam<SPinnedCase> {};

} // namespace

namespace {

// With a thread count, the detector is told it (otherwise it keeps its default).
void ExpectPinnedOutput(const SPinnedCase& c, int threads = -1) {
    CSyntheticRecording recording(c.recording());
    CVeltBeatDetectorOptions options;
    options.SetOption("DoTemplates", 0);
    c.settings(options);
    CVeltBeatDetector detector(&options);
    if (threads >= 0)
        detector.SetThreadCount(threads);
    CECGAnnotationSet out;
    ASSERT_TRUE(detector.Analyze(&recording, &out, nullptr));
    ASSERT_GT(out.Size(), 100u);
    // The recordings are meant to make the noise detection work.
    ASSERT_FALSE(out.GetAnnotationsOfMode(AnnotationSpecification::AM_NOISE).empty());
    const std::uint64_t digest = Digest(out, detector.State().Tids().GetCount());
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxULL", static_cast<unsigned long long>(digest));
    EXPECT_EQ(digest, c.digest) << c.name << ": the output's digest is now " << text << " (" << out.Size()
                                << " annotations)";
}

} // namespace

TEST_P(BeatDetectorPinnedOutput, WritesWhatItWroteBefore) {
    ExpectPinnedOutput(GetParam());
}

// The side-by-side loops give the same output with the baseline instructions as with AVX2 (where the processor has
// it, the default above).
TEST_P(BeatDetectorPinnedOutput, WritesTheSameWithTheBaselineInstructions) {
    struct SBaseline {
        SBaseline() { g_bWideInstructionsAllowed = false; }
        ~SBaseline() { g_bWideInstructionsAllowed = true; }
    } baseline;
    ExpectPinnedOutput(GetParam());
}

// The noise steps on a thread of their own, a few blocks ahead of the rest, and the recording read ahead or not, give
// the same output as everything on one thread.
TEST_P(BeatDetectorPinnedOutput, WritesTheSameOnAnyNumberOfThreads) {
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        ExpectPinnedOutput(GetParam(), threads);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatDetectorPinnedOutput, testing::ValuesIn(kPinnedCases),
                         [](const testing::TestParamInfo<SPinnedCase>& param) {
                             return std::string(param.param.name);
                         });

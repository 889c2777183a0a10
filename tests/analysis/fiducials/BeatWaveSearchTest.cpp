#include "analysis/fiducials/BeatWaveSearch.h"

#include "analysis/fiducials/FiducialPointDetector.h"
#include "analysis/fiducials/WaveSearchNumerics.h"
#include "tests/analysis/fiducials/FiducialTestBeats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::LeadSpecification;

namespace {

// A detector that holds nothing: the wave search reads its store and mode only.
const CFiducialPointDetector& EmptyDetector() {
    static const CFiducialPointDetector detector(FiducialDetectionOptions{}, nullptr);
    return detector;
}

SBeatSearchRequest Full(const CLeadID& lead) {
    SBeatSearchRequest request;
    request.mvPerCount = 1.0 / 200;
    request.lead = lead;
    return request;
}

std::vector<std::int16_t> LeadII(int rate, double rrMs = 1000) {
    TestSupport::SSyntheticBeatOptions options;
    options.sampleRate = rate;
    options.rrMs = rrMs;
    return TestSupport::CSyntheticBeats(options).RepresentativeBeat()[1];
}

} // namespace

TEST(BeatWaveSearch, RefusesSignalsThatCannotHoldABeat) {
    const CLeadID lead = LeadFromCode(LEAD_II);
    SBeatWaves waves;
    EXPECT_EQ(DelineateBeat(std::vector<std::int16_t>(600, 0), EmptyDetector(), 500, 1000, waves, Full(lead)), 200);
    EXPECT_EQ(DelineateBeat(std::vector<std::int16_t>(250, 300), EmptyDetector(), 500, 1000, waves, Full(lead)),
              200); // half a second
    std::vector<std::int16_t> mirrored(601);
    for (int i = 0; i <= 600; ++i)
        mirrored[std::size_t(i)] = std::int16_t(1000 * std::exp(-std::pow((i - 300) / 20.0, 2)));
    EXPECT_EQ(DelineateBeat(mirrored, EmptyDetector(), 500, 1000, waves, Full(lead)), 200);

    SBeatSearchRequest nearR = Full(lead);
    nearR.findR = false;
    nearR.rTime = -0.1f;
    EXPECT_EQ(DelineateBeat(LeadII(500), EmptyDetector(), 500, 1000, waves, nearR), 400);
}

TEST(BeatWaveSearch, GivesPositionsAtTheSignalsOwnRate) {
    // 200 Hz is measured at 250 Hz and comes back at 200 Hz; 1000 Hz is measured as it is.
    for (const int rate : {200, 1000}) {
        SBeatWaves waves;
        ASSERT_EQ(DelineateBeat(LeadII(rate), EmptyDetector(), rate, 1000, waves, Full(LeadFromCode(LEAD_II))), 0);
        const double r = std::lround(0.4 * rate);
        EXPECT_NEAR(waves.rPeak, r, 1) << rate;
        EXPECT_NEAR((waves.qOnset - r) * 1000.0 / rate, -46, 8) << rate;
        EXPECT_NEAR((waves.tPeak - r) * 1000.0 / rate, 260, 10) << rate;
        EXPECT_NEAR(waves.qtMs, (waves.tOffset - waves.qOnset) * 1000.0 / rate, 6) << rate;
    }
}

TEST(BeatWaveSearch, QrsOnsetOnlyChangesTheRPeakTheLevelAndTheOnset) {
    SBeatWaves waves;
    SBeatSearchRequest request = Full(LeadFromCode(LEAD_II));
    request.qOnsetOnly = true;
    request.findR = false;
    request.rTime = 0.4f;
    ASSERT_EQ(DelineateBeat(LeadII(200), EmptyDetector(), 200, 1000, waves, request), 0);
    EXPECT_EQ(waves.rPeak, 80);
    EXPECT_NE(waves.qOnset, SBeatWaves::kNotFound);
    EXPECT_NE(waves.baseline, SBeatWaves::kNoLevel);
    EXPECT_NE(waves.isoelectric, SBeatWaves::kNotFound);
    const SBeatWaves presets;
    EXPECT_EQ(waves.sOffset, presets.sOffset);
    EXPECT_EQ(waves.tPeak, presets.tPeak);
    EXPECT_EQ(waves.tOffset, presets.tOffset);
    EXPECT_EQ(waves.pOnset, presets.pOnset);
    EXPECT_EQ(waves.qtMs, presets.qtMs);
}

// The QRS onset of a global beat below 250 Hz resamples only the stretch around R that the search reads, widening it
// when the scan finds no low point before R; it must find what the search of the whole signal resampled to 250 Hz
// finds. A flat top from before R to well after it, reached by a smooth rise, leaves the scan no low point before R.
TEST(BeatWaveSearch, GlobalOnsetOfAStretchEqualsTheSearchOfTheWholeResampledSignal) {
    std::vector<std::vector<std::int16_t>> signals{LeadII(200), LeadII(200, 700)};
    for (const int top : {22, 26, 30})
        for (const int rise : {12, 20}) {
            std::vector<std::int16_t> flat(240, 20);
            for (int i = 0; i < 240; ++i) {
                const double up = std::clamp((i - (top - rise)) / double(rise), 0.0, 1.0);
                const double down = std::clamp((200 - i) / 30.0, 0.0, 1.0);
                const double kPi = 3.14159265358979323846;
                flat[std::size_t(i)] = std::int16_t(
                    std::lround(20 + 40 * (0.5 - 0.5 * std::cos(kPi * up)) * (0.5 - 0.5 * std::cos(kPi * down))));
            }
            signals.push_back(flat);
        }
    SBeatSearchRequest request = Full(LeadFromCode(LEAD_NOT_PRESENT));
    request.qOnsetOnly = true;
    request.findR = false;
    request.rTime = 0.4f;
    for (std::size_t k = 0; k < signals.size(); ++k) {
        SBeatWaves stretch, whole;
        const int found = DelineateBeat(signals[k], EmptyDetector(), 200, 1000, stretch, request);
        std::vector<std::int16_t> resampled;
        ResampleTo250Hz(resampled, signals[k], 200);
        ASSERT_EQ(DelineateBeat(resampled, EmptyDetector(), 250, 1000, whole, request), found) << k;
        if (found != 0)
            continue;
        EXPECT_EQ(stretch.qOnset, std::lround(whole.qOnset / 250.0 * 200)) << k;
        EXPECT_EQ(stretch.rPeak, std::lround(whole.rPeak / 250.0 * 200)) << k;
        EXPECT_EQ(stretch.baseline, whole.baseline) << k;
    }
}

TEST(BeatWaveSearch, PresetTEndBoundsTheTWaveSearch) {
    // Ending the window 150 ms after R leaves no T wave to find: the T points keep their presets.
    SBeatWaves waves;
    waves.tOffset = 200 + 75;
    ASSERT_EQ(DelineateBeat(LeadII(500), EmptyDetector(), 500, 1000, waves, Full(LeadFromCode(LEAD_II))), 0);
    EXPECT_EQ(waves.tPeak, SBeatWaves::kNoLevel);
    EXPECT_EQ(waves.tOffset, 275);
    EXPECT_NE(waves.qOnset, SBeatWaves::kNotFound);
}

namespace {

// The 20 Hz slope of a T wave made of phases; n samples at 250 Hz, R at 50.
std::vector<float> Slope(int n, const std::vector<std::pair<int, float>>& bumps) {
    std::vector<float> slope(std::size_t(n), 0.0f);
    for (const auto& [center, height] : bumps)
        for (int i = 0; i < n; ++i)
            slope[std::size_t(i)] += height * std::exp(-std::pow((i - center) / 4.0, 2));
    return slope;
}

} // namespace

TEST(BeatWaveSearch, TWaveSearchStatuses) {
    const int n = 300, rate = 250, r = 50;
    SBeatWaves waves;
    // A single up and down phase: the peak between them, the tangent at the steepest descent.
    ASSERT_EQ(DelineateTWave(Slope(n, {{110, 2.0f}, {140, -3.0f}}), n, rate, r, 1000, 70, waves, false), 0);
    EXPECT_NEAR(waves.tPeak, 125, 2);
    EXPECT_EQ(waves.tTangent, 140);
    EXPECT_GT(waves.tOnset, 70);
    EXPECT_GT(waves.tOffset, waves.tPeak);
    EXPECT_EQ(waves.zeroCrossings, 1);

    // Eight swings: too many phases; the points keep what they had.
    SBeatWaves swinging;
    std::vector<std::pair<int, float>> bumps;
    for (int k = 0; k < 9; ++k)
        bumps.push_back({84 + 8 * k, k % 2 ? -2.0f : 2.0f});
    EXPECT_EQ(DelineateTWave(Slope(n, bumps), n, rate, r, 1000, 70, swinging, false), 3);
    EXPECT_EQ(swinging.zeroCrossings, 8);
    EXPECT_EQ(swinging.tPeak, SBeatWaves::kNoLevel);

    // Only rises: no extremes of opposite sign.
    SBeatWaves rising;
    EXPECT_EQ(DelineateTWave(Slope(n, {{110, 2.0f}, {140, 1.0f}}), n, rate, r, 1000, 70, rising, false), 2);
    // A window shorter than 0.1 s.
    SBeatWaves bounded;
    bounded.tOffset = r + 40;
    EXPECT_EQ(DelineateTWave(Slope(n, {{110, 2.0f}, {140, -3.0f}}), n, rate, r, 1000, 70, bounded, false), 1);
}

TEST(BeatWaveSearch, TWaveWindowOpensAFifthOfTheRRAfterRBelow600Ms) {
    // Below an RR of 600 ms the window opens 0.2 RR after R (100 ms at RR 500), from 600 ms on 0.12 RR after it
    // (120 ms at RR 1000): a wave whose rise peaks 108 ms after R is seen only in the first.
    const int n = 300, rate = 250, r = 50;
    const auto slope = Slope(n, {{r + 27, 2.0f}, {r + 45, -3.0f}});
    SBeatWaves shortBeat, longBeat;
    ASSERT_EQ(DelineateTWave(slope, n, rate, r, 500, 0, shortBeat, false), 0);
    EXPECT_NEAR(shortBeat.tPeak, r + 36, 2);
    EXPECT_EQ(DelineateTWave(slope, n, rate, r, 1000, 0, longBeat, false), 2);
}

TEST(BeatWaveSearch, PresetTEndIsReadAtTheSignalsRateBelow250Hz) {
    // At 200 Hz the search works at 250 Hz; a T end given 350 ms after R (70 samples at 200 Hz) still ends the window
    // 350 ms after R, after the T wave's steepest descent, so the T wave is found.
    SBeatWaves waves;
    waves.tOffset = 80 + 70;
    ASSERT_EQ(DelineateBeat(LeadII(200), EmptyDetector(), 200, 1000, waves, Full(LeadFromCode(LEAD_II))), 0);
    ASSERT_NE(waves.tPeak, SBeatWaves::kNoLevel);
    EXPECT_NEAR((waves.tPeak - 80) * 5.0, 260, 10);
}

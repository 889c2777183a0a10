// The detector's parts on crafted inputs: noise detector constants, the noise banks stepped lead by lead and in
// lanes, the event store, the median, slope patterns, votes and the class-to-annotation-type table.

#include "analysis/detector/BeatShapes.h"
#include "analysis/detector/DetectorMedian.h"
#include "analysis/detector/EventStore.h"
#include "analysis/detector/NoiseDetector.h"
#include "analysis/detector/NoiseLanes.h"
#include "analysis/detector/VeltBeatDetector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using namespace Velt::Sordel;

TEST(NoiseDetectors, ConstantsFollowTheRate) {
    std::array<std::int16_t, 2 * kDetectorRingSize> ring{}; // the ring and its copy
    struct SRow {
        int index, window, hold, threshold;
    };
    const int r = 125;
    const SRow rows[] = {{0, r * 1500 / 1000, r * 3500 / 1000, 1},  {1, r * 64 / 1000, r * 4064 / 1000, 600},
                         {2, r * 500 / 1000, r * 4000 / 1000, 250}, {3, r * 200 / 1000, r * 1000 / 1000, 40},
                         {4, r * 600 / 1000, r * 1000 / 1000, 30},  {5, r * 1600 / 1000, r * 1000 / 1000, 40}};
    const char* names[] = {"Flat", "LeadOff", "Sat", "Sxp", "Seer", "Diff2"};
    for (const SRow& row : rows) {
        auto d = MakeNoiseDetector(row.index, 63, ring.data(), r, 100, 150, 2);
        EXPECT_STREQ(d->GetName(), names[row.index]);
        EXPECT_EQ(d->GetWindow(), row.window) << names[row.index];
        EXPECT_EQ(d->GetHold(), row.hold) << names[row.index];
        EXPECT_EQ(d->GetThreshold(), row.threshold) << names[row.index];
    }
    EXPECT_STREQ(MakeNoiseDetector(2, 51, ring.data(), r, 100, 150, 2)->GetName(), "Null");
}

TEST(NoiseDetectors, ThresholdsAdaptAsSpecified) {
    std::array<std::int16_t, 2 * kDetectorRingSize> ring{}; // the ring and its copy
    SxpNoiseDetector sxp(ring.data(), 100, 100);
    SeerNoiseDetector seer(ring.data(), 100, 100);
    sxp.SetThreshold(30);
    seer.SetThreshold(30);
    EXPECT_EQ(sxp.GetThreshold(), 40);
    EXPECT_EQ(seer.GetThreshold(), 30);
    Diff2NoiseDetector diff2(ring.data(), 100, 150, 2);
    diff2.SetThreshold(50);
    EXPECT_EQ(diff2.GetThreshold(), 40);
    EXPECT_EQ(diff2.GetOffLevel(), 30);
    EXPECT_EQ(diff2.GetStepSize(), 4);
    // The level falls by a fifth of the step exactly (it is kept in fifths), and by one unit at least; a floor that
    // follows the lead's scale lifts the threshold and what follows from it, and gives way again.
    diff2.SetThreshold(360); // a fifth of the beats' detection peak
    EXPECT_EQ(diff2.GetThreshold(), 72);
    EXPECT_EQ(diff2.GetStepSize(), 7);
    EXPECT_EQ(diff2.GetFallFifths(), 7);
    diff2.SetFloor(100);
    EXPECT_EQ(diff2.GetThreshold(), 100);
    EXPECT_EQ(diff2.GetOffLevel(), 75);
    EXPECT_EQ(diff2.GetFallFifths(), 10);
    diff2.SetFloor(40);
    EXPECT_EQ(diff2.GetThreshold(), 72);
    diff2.SetThreshold(50);
    EXPECT_EQ(diff2.GetFallFifths(), Diff2NoiseDetector::kLevelUnit);
    Diff2NoiseDetector mode0(ring.data(), 100, 150, 0);
    EXPECT_EQ(mode0.GetThreshold(), 100);
    mode0.SetThreshold(800);
    EXPECT_EQ(mode0.GetThreshold(), 200);
}

TEST(NoiseDetectors, FlatLineIsNoiseAfterOneAndAHalfSecondsAndHoldsForThreeAndAHalf) {
    const int rate = 100;
    std::array<std::int16_t, 2 * kDetectorRingSize> ring{}; // the ring and its copy
    for (std::size_t i = 0; i < ring.size(); ++i)
        ring[i] = std::int16_t((i % 2) ? 30 : -30);
    FlatDetector flat(ring.data(), rate);
    // Reads start 46 positions before ring position 0; flat from position 300 to 600.
    for (int p = 300; p < 600; ++p)
        ring[std::size_t(p)] = ring[std::size_t(p + kDetectorRingSize)] = 7;
    int firstNoisy = -1, lastNoisy = -1;
    for (int step = 0; step < 1400; ++step) {
        const int position = (kDetectorRingSize - 46 + 1 + step) % kDetectorRingSize;
        if (flat.Step() > 0) {
            if (firstNoisy < 0)
                firstNoisy = position;
            lastNoisy = position;
        }
    }
    // The run counts the samples after the first flat one and must exceed the window; the hold counts down from
    // the last flat sample.
    EXPECT_EQ(firstNoisy, 300 + 150 + 1);
    EXPECT_EQ(lastNoisy, 599 + 350 - 1);
}

// A lead's signal that passes through every kind of noise in turn: beats, a flat line, lead-off jumps, saturation,
// fast swings and random second-derivative energy, each for a while, with the lead's own amplitude.
std::int16_t NoisySignal(std::int64_t t, int lead, std::mt19937& random) {
    const int amplitude = 150 + 120 * lead;
    const std::int64_t phase = (t + 700 * lead) % 4200;
    std::uniform_int_distribution<int> jitter(-4, 4), wide(-3 * amplitude, 3 * amplitude);
    switch (phase / 700) {
    case 0:
        return std::int16_t((t % 80 < 3 ? amplitude * int(t % 80 + 1) : 0) + jitter(random));
    case 1:
        return std::int16_t(37 * lead);
    case 2:
        return std::int16_t((t / 50) % 2 ? 800 : -40);
    case 3:
        return std::int16_t((t / 40) % 2 ? 2000 : -2000);
    case 4:
        return std::int16_t((t / (2 + lead % 2)) % 2 ? amplitude : -amplitude);
    default:
        return std::int16_t(wide(random));
    }
}

// The reversal and alternation counts that follow the last count's states (counts at consecutive read positions)
// give the numbers fresh counts give, through every kind of signal, thresholds that change, and counts skipped now
// and then.
TEST(NoiseDetectors, CountsFollowingTheLastOneCountAsFreshOnes) {
    for (const int rate : {100, 128}) {
        SCOPED_TRACE(rate);
        std::array<std::int16_t, 2 * kDetectorRingSize> ring{};
        std::mt19937 random(3);
        std::int64_t written = 0;
        auto writeUpTo = [&](std::int64_t end) {
            for (; written < end; ++written) {
                const std::size_t p = std::size_t((written + kDetectorRingSize - 46) % kDetectorRingSize);
                ring[p] = ring[p + kDetectorRingSize] = NoisySignal(written, 1, random);
            }
        };
        writeUpTo(200);
        SxpNoiseDetector sxp(ring.data(), rate, 300);
        SeerNoiseDetector seer(ring.data(), rate, 300);
        int reversing = 0, alternating = 0;
        for (int step = 0; step < 9000; ++step) {
            writeUpTo(step + 100);
            sxp.Step();
            seer.Step();
            if (step % 500 == 499) {
                sxp.SetThreshold(100 + (step * 7) % 400);
                seer.SetThreshold(100 + (step * 11) % 400);
            }
            if (step % 97 < 3)
                continue;
            const int reversals = sxp.CountReversals(false), alternations = seer.CountAlternations(false);
            ASSERT_EQ(sxp.CountReversals(), reversals) << "step " << step;
            ASSERT_EQ(seer.CountAlternations(), alternations) << "step " << step;
            reversing += reversals > 6;
            alternating += alternations > 8;
        }
        EXPECT_GT(reversing, 0);
        EXPECT_GT(alternating, 0);
    }
}

// Stepping the banks of several leads in lanes gives every lead the hold counts its own bank gives when stepped
// alone, for each set of detectors, each second-derivative mode and thresholds that differ between the leads and
// change as the analysis runs, with the baseline instructions and with AVX2 (where the processor has it); banks
// the lanes cannot take (different detectors on different leads) step alone. The sets include each pair of kinds
// that share a vector when the leads fit into half of one (flat line with lead-off, reversals with alternations),
// alone, together and with one of the pair missing.
TEST(NoiseLanes, GiveEachLeadTheHoldsOfItsOwnBank) {
    const int rate = 100;
    struct SCase {
        int leads, mask, diff2Mode;
        bool mixed; // the last lead lacks the saturation detector
    };
    const SCase cases[] = {{1, 63, 2, false}, {2, 63, 2, false}, {3, 63, 0, false}, {4, 63, 1, false},
                           {3, 1, 2, false},  {3, 2, 2, false},  {3, 4, 2, false},  {3, 8, 2, false},
                           {3, 16, 2, false}, {3, 32, 2, false}, {4, 42, 2, false}, {3, 63, 2, true},
                           {2, 3, 2, false},  {2, 24, 2, false}, {2, 27, 1, false}, {1, 61, 2, false},
                           {2, 55, 0, false}, {4, 3, 2, false},  {4, 24, 2, false}, {2, 63, 2, true}};
    for (const bool wide : {false, true})
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.leads << " leads, mask " << c.mask << ", mode " << c.diff2Mode
                                            << (c.mixed ? ", mixed" : "") << (wide ? ", AVX2" : ", baseline"));
            std::vector<std::array<std::int16_t, 2 * kDetectorRingSize>> rings(std::size_t(c.leads));
            std::vector<NoiseDetectorBank> lanes(std::size_t(c.leads)), alone(std::size_t(c.leads));
            std::mt19937 random(7);
            std::int64_t written = 0;
            auto writeUpTo = [&](std::int64_t end) {
                for (; written < end; ++written)
                    for (int l = 0; l < c.leads; ++l) {
                        const std::int16_t x = NoisySignal(written, l, random);
                        const std::size_t p = std::size_t((written + kDetectorRingSize - 46) % kDetectorRingSize);
                        rings[std::size_t(l)][p] = rings[std::size_t(l)][p + kDetectorRingSize] = x;
                    }
            };
            writeUpTo(400);
            for (int l = 0; l < c.leads; ++l) {
                const int mask = c.mixed && l == c.leads - 1 ? c.mask & ~4 : c.mask;
                for (int d = 0; d < 6; ++d) {
                    for (auto* bank : {&lanes, &alone}) {
                        auto& detector = (*bank)[std::size_t(l)][std::size_t(d)];
                        detector = MakeNoiseDetector(d, mask, rings[std::size_t(l)].data(), rate, 100 + 40 * l, 150,
                                                     c.diff2Mode);
                        // Primed as the detection state primes them: each by its own window.
                        for (int s = 0; s < detector->GetWindow(); ++s)
                            detector->Step();
                    }
                }
            }
            CNoiseLanes stepper;
            stepper.UseWideInstructions(wide);
            std::vector<std::array<InternalSamples, kNoiseBlock>> laneHolds(std::size_t(c.leads)),
                aloneHolds(std::size_t(c.leads));
            std::vector<const NoiseDetectorBank*> banks;
            std::vector<InternalSamples*> holds;
            for (int l = 0; l < c.leads; ++l) {
                banks.push_back(&lanes[std::size_t(l)]);
                holds.push_back(laneHolds[std::size_t(l)].data());
            }
            std::uniform_int_distribution<int> blockSize(1, kNoiseBlock);
            long noisy = 0;
            std::int64_t consumed = 0;
            for (int block = 0; block < 400; ++block) {
                const int count = blockSize(random);
                // The detectors read up to 160 samples behind the newest one they were primed to.
                writeUpTo(consumed + 170 + count);
                stepper.Step(banks.data(), c.leads, count, holds.data());
                for (int l = 0; l < c.leads; ++l) {
                    StepNoiseBank(alone[std::size_t(l)], count, aloneHolds[std::size_t(l)].data());
                    for (int i = 0; i < count; ++i) {
                        ASSERT_EQ(laneHolds[std::size_t(l)][std::size_t(i)], aloneHolds[std::size_t(l)][std::size_t(i)])
                            << "lead " << l << ", block " << block << ", step " << i;
                        noisy += aloneHolds[std::size_t(l)][std::size_t(i)] > 0;
                    }
                }
                consumed += count;
                if (block % 8 == 7)
                    for (int l = 0; l < c.leads; ++l)
                        for (int d : {3, 4, 5}) {
                            const int value = 60 + (block * 37 + l * 101) % 700;
                            lanes[std::size_t(l)][std::size_t(d)]->SetThreshold(value);
                            alone[std::size_t(l)][std::size_t(d)]->SetThreshold(value);
                        }
            }
            // Every detector set found noise somewhere, and not everywhere.
            EXPECT_GT(noisy, 0);
            EXPECT_LT(noisy, consumed * c.leads);
        }
}

TEST(EventStore, KeepsTimeOrderFillersAndRemapsBeats) {
    CEventStore store;
    store.Reset(10, 6000);
    store.Record(10, 3);
    store.Record(5, CEventStore::kNoiseStart); // out of order within the open minute
    store.Record(6100, 4);
    store.Record(6000 * 4 + 17, 3); // beyond the next minute: closes the earlier ones, with fillers between
    store.Record(6000 * 9 + 1, CEventStore::kEndOfData);
    store.RemapBeats({0, 1, 1, 2, 2});
    store.CloseAll();
    const std::vector<CEventStore::SEvent> expected = {
        {5, CEventStore::kNoiseStart}, {10, 2}, {6100, 2}, {24017, 2}, {54001, CEventStore::kEndOfData}};
    EXPECT_EQ(store.Events(), expected);
    // Gaps beyond 65535 samples pass through fillers.
    CEventStore wide;
    wide.Reset(100, 30000);
    wide.Record(1, 1);
    wide.Record(200000, 1);
    wide.CloseAll();
    EXPECT_EQ(wide.Events(), (std::vector<CEventStore::SEvent>{{1, 1}, {200000, 1}}));
}

TEST(DetectorMedian, TakesTheFirstValueWithAtMostHalfOnEitherSide) {
    const int a[] = {5, 1, 9, 3, 7};
    EXPECT_EQ(DetectorMedian(a, 5), 5);
    const int b[] = {4, 1, 2, 3};
    EXPECT_EQ(DetectorMedian(b, 4), 2);
    const int c[] = {8, 8, 8};
    EXPECT_EQ(DetectorMedian(c, 3), 8);
    EXPECT_EQ(DetectorMedian(c, 0), 0);
}

TEST(BeatShapes, WaveCountAndSlopeDistance) {
    EXPECT_EQ(WaveCount(0, 0), 0);
    EXPECT_EQ(WaveCount(0x0100, 0), 3);
    EXPECT_EQ(WaveCount(0x0100, 0x0010), 4);
    EXPECT_EQ(WaveCount(0x0101, 0x0010), 5);
    EXPECT_EQ(WaveCount(0x1111, 0x2222), 6);
    EXPECT_EQ(SlopePatternDistance(0x00F0, 0x000F, 0x00F0, 0x000F, 3), 0);
    EXPECT_EQ(SlopePatternDistance(0x00F0, 0x000F, 0x00E0, 0x000F, 3), 1);
    EXPECT_EQ(SlopePatternDistance(0x00F0, 0x000F, 0x00C0, 0x000F, 3), -1); // two adjacent differing bits
    EXPECT_EQ(SlopePatternDistance(0x00A0, 0x0005, 0x0000, 0x0000, 6), -1); // nothing shared
}

TEST(BeatShapes, VotesDecideTheClass) {
    std::array<std::uint32_t, 16> v{};
    EXPECT_EQ(ClassByVotes(v), 8); // no votes: ventricular
    v[15] = 3, v[8] = 3;
    EXPECT_EQ(ClassByVotes(v), 8);
    v[13] = 4, v[15] = 4;
    EXPECT_EQ(ClassByVotes(v), 15);
    // A template is ventricular only on more votes than normal and supraventricular ones together; else normal.
    struct SCase {
        std::uint32_t artefact, ventricular, supraventricular, normal;
        int cls;
    };
    for (const SCase& c :
         {SCase{2, 40, 19, 31, 15}, SCase{0, 40, 30, 9, 8}, SCase{0, 40, 20, 20, 8}, SCase{0, 10, 11, 0, 13},
          SCase{12, 10, 6, 5, 2}, SCase{3, 46, 3, 26, 8}, SCase{0, 0, 0, 0, 8}}) {
        v.fill(0);
        v[2] = c.artefact, v[8] = c.ventricular, v[13] = c.supraventricular, v[15] = c.normal;
        EXPECT_EQ(TemplateClassByVotes(v), c.cls)
            << c.ventricular << " V, " << c.supraventricular << " S, " << c.normal << " N";
    }
}

TEST(BeatDetectorTables, ClassesMapToAnnotationTypes) {
    const int expected[16] = {70, 70, 71, 71, 71, 71, 71, 78, 77, 70, 76, 79, 75, 73, 76, 72};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(CVeltBeatDetector::AnnotationTypeOfClass(c), expected[c]) << c;
    EXPECT_EQ(CVeltBeatDetector::AnnotationTypeOfClass(16), 70);
}

namespace {

// A template window of one lead with a Q, R and S wave around the detection point (window sample 55).
std::array<std::int16_t, kShapeWindow> QrsWindow(int scale) {
    std::array<std::int16_t, kShapeWindow> w{};
    const int wave[24] = {0, 0, 0, -20, -40, -20, 0, 50, 150, 300, 150, 50, 0, -30, -60, -30, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i)
        w[std::size_t(42 + i)] = std::int16_t(wave[i] * scale);
    return w;
}

} // namespace

TEST(BeatShapes, MeasuresTheWavesOfATemplate) {
    const auto w = QrsWindow(1);
    bool overflow = true;
    const SWaveSignature sig = MeasureWaves(w.data() + 42, overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(sig.status, 0);
    EXPECT_EQ(sig.amplitude, (std::array<int, 5>{20, 250, 30, 0, 0}));
    EXPECT_EQ(sig.oddWidth, 2);
    EXPECT_EQ(sig.evenWidth, 2);
    // A flat window has no wave.
    const std::array<std::int16_t, 24> flat{};
    EXPECT_EQ(MeasureWaves(flat.data(), overflow).status, -1);
    // Comparable with itself, not with its mirror image.
    std::array<SWaveSignature, 1> a{sig}, b{sig};
    EXPECT_EQ(CompareWaveSignatures(a.data(), b.data(), 1, 1, 15), 2); // the two empty slots score 1 each
    const auto inverted = QrsWindow(-1);
    b[0] = MeasureWaves(inverted.data() + 42, overflow);
    EXPECT_EQ(CompareWaveSignatures(a.data(), b.data(), 1, 1, 15), -1);
}

TEST(TidTable, JoinsSimilarTemplatesAndClassesThemByTheirVotes) {
    CTidTable table;
    table.Init(1, 100, 8, 2, true, 0);
    EXPECT_EQ(table.GetCapacity(), 1500);
    // Tids 1-3 upright and voted normal, 4-5 inverted and voted ventricular, 6 upright with S votes, 7 never voted.
    for (int t = 1; t <= 7; ++t) {
        ASSERT_EQ(table.NewTid(), t);
        CBeatShape shape;
        shape.tid = std::uint16_t(t);
        shape.invalidLeads = 0;
        shape.beatCount = 10 * t;
        shape.wave[0] = QrsWindow((t == 4 || t == 5) ? -1 : 1);
        if (t <= 3)
            shape.votes[15] = 5;
        else if (t <= 5)
            shape.votes[8] = 5;
        else if (t == 6)
            shape.votes[13] = 9;
        table.Save(shape, false, 1);
    }
    int runs = 0;
    std::vector<std::string> log;
    const auto map = table.Join(true, 0, {10}, {-10}, runs, [&log](const std::string& t) { log.push_back(t); });
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(map.size(), 8u);
    // One group for the upright ones (their votes decide: normal, the S votes count as normal), one for the
    // inverted ones.
    EXPECT_EQ(map[1], map[2]);
    EXPECT_EQ(map[1], map[3]);
    EXPECT_EQ(map[4], map[5]);
    EXPECT_NE(map[1], map[4]);
    EXPECT_EQ(table.Record(map[1]).cls, 15);
    EXPECT_EQ(table.Record(map[4]).cls, 8);
    EXPECT_EQ(table.Record(map[4]).beatCount, 90u);
    for (int t = 1; t <= table.GetCount(); ++t)
        EXPECT_NE(table.Record(t).cls, 13) << "S templates are treated as normal";
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "starting joining templates pass, 2 target count");
}

// Two similar templates, the first voted normal: whether the final join puts the second into the first's group, and
// the class the first one's beats end with. A join may turn a group to another class only when the template joining
// it is at least as large and more than half of the joined votes are for that class.
TEST(TidTable, AJoinRetypesAGroupOnlyByALargerTemplateWithAClearMajority) {
    struct SRow {
        const char* what;
        std::uint32_t beats1, normal1, beats2, ventricular2, supraventricular2, normal2;
        bool joined;
        int cls1;
    } rows[] = {
        {"a larger template voted ventricular carries a small normal group", 78, 76, 240, 200, 0, 10, true, 8},
        {"votes split between V, S and N leave the normal group alone", 78, 76, 240, 136, 77, 27, false, 15},
        {"a smaller template never retypes a larger group", 100, 5, 20, 20, 0, 0, false, 15},
        {"a template the join keeps normal joins", 78, 76, 20, 5, 0, 15, true, 15},
        {"a template without votes joins and takes the group's class", 78, 76, 300, 0, 0, 0, true, 15},
    };
    for (const SRow& row : rows) {
        CTidTable table;
        table.Init(1, 100, 8, 100, true, 0);
        for (int t = 1; t <= 2; ++t) {
            ASSERT_EQ(table.NewTid(), t);
            CBeatShape shape;
            shape.tid = std::uint16_t(t);
            shape.invalidLeads = 0;
            shape.wave[0] = QrsWindow(1);
            shape.beatCount = int(t == 1 ? row.beats1 : row.beats2);
            shape.votes[15] = t == 1 ? row.normal1 : row.normal2;
            if (t == 2) {
                shape.votes[8] = row.ventricular2;
                shape.votes[13] = row.supraventricular2;
            }
            table.Save(shape, true, 1);
        }
        int runs = 0;
        const auto map = table.Join(true, 0, {10}, {-10}, runs);
        EXPECT_EQ(map[1] == map[2], row.joined) << row.what;
        EXPECT_EQ(table.Record(map[1]).cls, row.cls1) << row.what;
    }
}

// Three leads: each tid's windows are its own, move with the group's best member when the join renumbers it, and a
// tid made after the join, or once the table has grown, starts with empty windows.
TEST(TidTable, KeepsEachLeadsWindowWithItsTemplateThroughJoinAndGrowth) {
    CTidTable table;
    table.Init(3, 100, 2, 2, true, 4);
    ASSERT_EQ(table.GetCapacity(), 4);
    auto mark = [](int t, int l) { return std::int16_t(1000 + 10 * t + l); };
    // Tids 1 and 3 upright, 2 and 4 inverted; the later one of each pair has more beats and is kept.
    for (int t = 1; t <= 4; ++t) {
        ASSERT_EQ(table.NewTid(), t);
        CBeatShape shape;
        shape.tid = std::uint16_t(t);
        shape.invalidLeads = 0;
        shape.beatCount = 10 * t;
        shape.votes[t % 2 ? 15 : 8] = 5;
        for (int l = 0; l < 3; ++l) {
            shape.wave[std::size_t(l)] = QrsWindow(t % 2 ? 1 : -1);
            shape.wave[std::size_t(l)][0] = mark(t, l);
        }
        table.Save(shape, false, 3);
    }
    int runs = 0;
    const auto map = table.Join(false, 0, {10, 10, 10}, {-10, -10, -10}, runs);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(map[3], 1);
    EXPECT_EQ(map[4], 2);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(table.Wave(1, l)[0], mark(3, l)) << l;
        EXPECT_EQ(table.Wave(2, l)[0], mark(4, l)) << l;
        EXPECT_EQ(table.Wave(2, l)[50], QrsWindow(-1)[50]) << l;
    }
    const std::array<std::int16_t, kShapeWindow> empty{};
    const int capacity = table.GetCapacity();
    while (table.GetCapacity() == capacity) {
        const int t = table.NewTid();
        for (int l = 0; l < 3; ++l)
            ASSERT_EQ(table.Wave(t, l), empty) << t << " " << l;
    }
    EXPECT_EQ(table.GetCount(), capacity + 1);
}

TEST(TidTable, ATemplateWithoutVotesEndsVentricular) {
    CTidTable table;
    table.Init(1, 100, 8, 100, false, 10);
    table.NewTid();
    CBeatShape shape;
    shape.tid = 1;
    shape.invalidLeads = 0;
    table.Save(shape, false, 1);
    int runs = 0;
    table.Join(true, 0, {10}, {-10}, runs);
    EXPECT_EQ(table.Record(1).cls, 8);
}

// The lead modifiers' chunk operations on small hand-made chunks: which leads are taken out or added, in which order,
// from which sources, and the computed samples to the count.

#include "modules/recordingeditor/LeadOperations.h"

#include "model/ECG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Velt;
using namespace Velt::RecordingEditor;
using namespace Velt::LeadSpecification;
using Samples = std::vector<std::int16_t>;

// Checks, on small signals built in memory, how limb and chest leads are computed from the leads
// present, how leads are removed, and how flat runs are found and blanked. Typically a test fills
// a chunk with Wave data through Add, runs an operation that changes the chunk in place, then
// reads the result back with Codes for the lead order and Of for the samples. Expected values are
// recomputed from the same waves, so Wave must stay deterministic. At this rate the default 300
// samples last three seconds, and a flat second is 100 samples.
constexpr int kRate = 100;

// A signal without flat runs: a slow ramp with a wobble, different per seed.
Samples Wave(int seed, std::size_t count = 300) {
    // A sample depends on seed and index alone, so a shorter wave is a prefix of a longer one.
    // Values stay small (seed 4 remains below 140), which keeps sums and differences of two waves
    // well inside 16 bits.
    Samples s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = std::int16_t(seed * 7 + int(i % 17) * (seed % 5 + 1) - int(i % 5) * 3 + int(i / 10));
    return s;
}

// The order of the calls becomes the channel order that Codes reports. The default resolution is
// shared because sources of different resolution are refused; a test overrides it just to provoke
// that.
void Add(CECG& chunk, LeadCode code, const Samples& samples, unsigned short resolution = 200, int offset = 0) {
    auto* channel = chunk.AddChannel(code, resolution, kRate, samples.size());
    channel->assign(samples.begin(), samples.end());
    channel->SetOffset(offset);
}

std::vector<LeadCode> Codes(const CECG& chunk) {
    std::vector<LeadCode> codes;
    for (const auto& channel : chunk)
        codes.push_back(channel->GetLeadID().GetSpec());
    return codes;
}

// Returns a copy, and an empty vector for an absent lead, so indexing the result requires that the
// lead is there.
Samples Of(const CECG& chunk, LeadCode code) {
    const auto* channel = chunk.FindLead(code);
    return channel ? Samples(channel->begin(), channel->end()) : Samples{};
}

// The rounding of computed samples: halves away from zero.
std::int16_t Rounded(double value) {
    return std::int16_t(std::round(value));
}

void ReconstructAllLimbLeads(CECG& chunk) {
    try {
        // Leads computed early in this order can serve as sources for later ones, and a target
        // already present gains no second channel. The first runtime_error ends the loop but
        // leaves the leads computed so far; other exception types pass through to the test.
        for (LeadCode target : {LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF})
            ReconstructLimbLead(chunk, target, false);
    } catch (const std::runtime_error&) {
    }
}

} // namespace

TEST(LeadOperationsTest, LimbLeadsFromIAndIIFollowEinthovenAndGoldberger) {
    CECG chunk;
    const Samples one = Wave(1), two = Wave(4);
    Add(chunk, LEAD_I, one);
    Add(chunk, LEAD_II, two);
    ReconstructAllLimbLeads(chunk);
    EXPECT_EQ(Codes(chunk), (std::vector<LeadCode>{LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF}));
    // At i = 0 the waves give I = 7 and II = 28, so III = 21, aVR = -17.5 stored as -18, aVL = -7
    // and aVF = 24.5 stored as 25.
    for (std::size_t i = 0; i < one.size(); ++i) {
        const double a = one[i], b = two[i];
        ASSERT_EQ(Of(chunk, LEAD_III)[i], std::int16_t(b - a)) << i;
        ASSERT_EQ(Of(chunk, LEAD_AVR)[i], Rounded(-(a + b) / 2)) << i;
        ASSERT_EQ(Of(chunk, LEAD_AVL)[i], Rounded(a - b / 2)) << i;
        ASSERT_EQ(Of(chunk, LEAD_AVF)[i], Rounded(b - a / 2)) << i;
    }
    // I = 3, II = 4: aVR = -3.5, rounded away from zero.
    CECG small;
    Add(small, LEAD_I, Samples{3, 3, 2});
    Add(small, LEAD_II, Samples{4, 5, 4});
    ReconstructLimbLead(small, LEAD_AVR, false);
    EXPECT_EQ(Of(small, LEAD_AVR), (Samples{-4, -4, -3}));
}

TEST(LeadOperationsTest, SourcesAreTheLowestLimbLeadsPresentOtherThanTheTarget) {
    struct SCase {
        const char* name;
        std::vector<LeadCode> present;
        std::vector<LeadCode> after;
    };
    const SCase cases[] = {
        {"II and III: I first, then the rest from I and II",
         {LEAD_II, LEAD_III},
         {LEAD_II, LEAD_III, LEAD_I, LEAD_AVR, LEAD_AVL, LEAD_AVF}},
        // II would come from (I, aVR), a pair the table lacks: the error ends the chunk's reconstruction.
        {"aVR and aVL: only I", {LEAD_AVR, LEAD_AVL}, {LEAD_AVR, LEAD_AVL, LEAD_I}},
        {"one limb lead: nothing", {LEAD_II, LEAD_V1}, {LEAD_II, LEAD_V1}},
        {"no limb lead: nothing", {LEAD_V1, LEAD_V2}, {LEAD_V1, LEAD_V2}},
    };
    for (const SCase& c : cases) {
        CECG chunk;
        int seed = 1;
        // A new seed for each lead keeps the sources distinct from one another.
        for (LeadCode code : c.present)
            Add(chunk, code, Wave(seed++));
        ReconstructAllLimbLeads(chunk);
        EXPECT_EQ(Codes(chunk), c.after) << c.name;
    }
    // I from II and III is II - III.
    CECG chunk;
    Add(chunk, LEAD_II, Wave(2));
    Add(chunk, LEAD_III, Wave(3));
    ReconstructLimbLead(chunk, LEAD_I, false);
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_EQ(Of(chunk, LEAD_I)[i], std::int16_t(Wave(2)[i] - Wave(3)[i]));
}

TEST(LeadOperationsTest, RefusedReconstructionsSayWhyAndLeaveTheChunkAsItWas) {
    // Each case has one reason to fail: with big = 10 the difference of about -20 would fit, and
    // with equal resolutions just the size of the result is left to object to.
    struct SCase {
        const char* name;
        unsigned short secondResolution;
        std::int16_t big;
        const char* message;
    };
    const SCase cases[] = {
        {"resolutions differ", 100, 10, "Source leads have different resolution"},
        // III = II - I leaves 16 bits: nothing half-computed may stay in the chunk.
        {"overflow", 200, 32000, "bad numeric conversion: negative overflow"},
    };
    for (const SCase& c : cases) {
        CECG chunk;
        Samples one(300), two(300);
        // For 32000 the first III sample would be -32000 - 32000 = -64000, below the 16-bit
        // minimum of -32768. The small alternations keep neighbouring samples different, so no
        // flat second forms whose blanking to zero could hide the overflow.
        for (std::size_t i = 0; i < one.size(); ++i) {
            one[i] = std::int16_t(c.big - int(i % 2));
            two[i] = std::int16_t(-c.big + int(i % 3));
        }
        Add(chunk, LEAD_I, one);
        Add(chunk, LEAD_II, two, c.secondResolution);
        try {
            ReconstructLimbLead(chunk, LEAD_III, false);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        EXPECT_EQ(Codes(chunk), (std::vector<LeadCode>{LEAD_I, LEAD_II})) << c.name;
    }
    CECG chunk;
    Add(chunk, LEAD_I, Wave(1));
    Add(chunk, LEAD_V1, Wave(2));
    EXPECT_THROW(
        {
            try {
                ReconstructLimbLead(chunk, LEAD_V1, false);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Impossibile to reconstruct lead V1 ");
                // The rethrow is needed because EXPECT_THROW has to see the exception itself,
                // after its text has been checked here.
                throw;
            }
        },
        std::runtime_error);
    try {
        ReconstructLimbLead(chunk, LEAD_II, false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to find a reconstructor lead for lead II ");
    }
}

TEST(LeadOperationsTest, CoefficientsFollowTheOrderOfTheSources) {
    EXPECT_EQ(GetLimbLeadCoefficients(LEAD_III, LEAD_I, LEAD_II), std::make_pair(-1.0f, 1.0f));
    EXPECT_EQ(GetLimbLeadCoefficients(LEAD_III, LEAD_II, LEAD_I), std::make_pair(1.0f, -1.0f));
    // With aVR = -(I + II) / 2 and aVL = I - II / 2, aVL - aVR is 1.5 times I, which gives the
    // weights -2/3 and 2/3.
    EXPECT_EQ(GetLimbLeadCoefficients(LEAD_I, LEAD_AVR, LEAD_AVL), std::make_pair(-0.666666687f, 0.666666687f));
    // II = -2/3 aVL - 4/3 aVR, so the second weight belongs to aVR. The comparison is exact, and
    // this literal is one float step away from the float nearest to -4/3: a weight recomputed as
    // -4.0f / 3.0f would not match.
    EXPECT_EQ(GetLimbLeadCoefficients(LEAD_II, LEAD_AVL, LEAD_AVR).second, -1.33333325f);
    try {
        // This is the same pair that stops the "aVR and aVL" case of ReconstructAllLimbLeads after
        // I.
        GetLimbLeadCoefficients(LEAD_II, LEAD_I, LEAD_AVR);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot reconstruct lead II from I and aVR");
    }
}

TEST(LeadOperationsTest, ComputedLeadIsZeroWhereASourceIsFlatAndCoversOnlyCommonPositions) {
    // A flat second (100 equal samples) in II from 100 to 199: zero from 99 to 200.
    CECG chunk;
    Samples two = Wave(4);
    for (int i = 100; i < 200; ++i)
        two[std::size_t(i)] = 55;
    Add(chunk, LEAD_I, Wave(1));
    Add(chunk, LEAD_II, two);
    ReconstructLimbLead(chunk, LEAD_III, false);
    const Samples three = Of(chunk, LEAD_III);
    for (int i = 0; i < 300; ++i) {
        // The blank reaches one sample beyond the run on both sides. Inside it the result is 0,
        // not 55 minus lead I.
        const bool blank = i >= 99 && i <= 200;
        ASSERT_EQ(three[std::size_t(i)], blank ? 0 : std::int16_t(two[std::size_t(i)] - Wave(1)[std::size_t(i)])) << i;
    }
    // 99 equal samples are not a second: nothing is blanked.
    std::vector<SFlatSegment> segments;
    Samples shortRun = Wave(4);
    for (int i = 100; i < 199; ++i)
        shortRun[std::size_t(i)] = 55;
    CDataChannel<std::int16_t> channel(CLeadID(LEAD_II, ""), 200, kRate);
    channel.assign(shortRun.begin(), shortRun.end());
    EXPECT_FALSE(FindFlatSegments(channel, kRate, 1000, &segments));

    // Offsets 0 and 10: the computed lead starts at 10 and holds the 290 positions both have.
    CECG shifted;
    Add(shifted, LEAD_I, Wave(1), 200, 0);
    Add(shifted, LEAD_II, Wave(4), 200, 10);
    const auto* computed = ReconstructLimbLead(shifted, LEAD_III, false);
    EXPECT_EQ(computed->GetOffset(), 10);
    ASSERT_EQ(computed->size(), 290u);
    EXPECT_EQ((*computed)[0], std::int16_t(Wave(4)[0] - Wave(1)[10]));
}

TEST(LeadOperationsTest, ChestLeadsComeFromIIIAndTheFirstChestLeadPresent) {
    CECG chunk;
    Add(chunk, LEAD_I, Wave(1));
    Add(chunk, LEAD_II, Wave(4));
    Add(chunk, LEAD_V1, Wave(6));
    for (LeadCode target : {LEAD_CL, LEAD_CR, LEAD_CF})
        ReconstructCxLead(chunk, target, false);
    EXPECT_EQ(Codes(chunk), (std::vector<LeadCode>{LEAD_I, LEAD_II, LEAD_V1, LEAD_CL, LEAD_CR, LEAD_CF}));
    const float third = 0.333333343f, twoThirds = 0.666666687f;
    for (std::size_t i = 0; i < 300; ++i) {
        const double a = Wave(1)[i], b = Wave(4)[i], v = Wave(6)[i];
        // Thirds are inexact in float, so a sum meant to be whole may land slightly beside it:
        // just past a whole number it is cut, otherwise it is rounded. At index 0 CL is -4.667 +
        // 9.333 + 42 = 46.667, stored as 47.
        const auto expected = [&](float wa, float wb) {
            const float sum = float(double(wa) * a + double(wb) * b + v);
            const float t = std::trunc(sum);
            return std::fabs(sum - t) < 0.001f ? std::int16_t(t) : std::int16_t(std::round(sum));
        };
        ASSERT_EQ(Of(chunk, LEAD_CL)[i], expected(-twoThirds, third)) << i;
        ASSERT_EQ(Of(chunk, LEAD_CR)[i], expected(third, third)) << i;
        ASSERT_EQ(Of(chunk, LEAD_CF)[i], expected(third, -twoThirds)) << i;
    }
    CECG noChest;
    Add(noChest, LEAD_I, Wave(1));
    Add(noChest, LEAD_II, Wave(4));
    // V3 alone does not serve as the chest source, and the refusal must leave the three leads in
    // place.
    Add(noChest, LEAD_V3, Wave(6));
    EXPECT_THROW(ReconstructCxLead(noChest, LEAD_CL, false), std::runtime_error);
    EXPECT_EQ(noChest.size(), 3u);
}

TEST(LeadOperationsTest, RemovingLeadsKeepsTheOthersInOrder) {
    CECG chunk;
    for (LeadCode code : {LEAD_I, LEAD_AVR, LEAD_II, LEAD_V1, LEAD_AVF, LEAD_AVL})
        Add(chunk, code, Wave(1, 10));
    // III is not in the chunk, so naming an absent lead must do no harm. aVF and aVL are
    // neighbours, which would expose a removal that skips the channel after an erased one.
    RemoveLeads(chunk, {LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF});
    EXPECT_EQ(Codes(chunk), (std::vector<LeadCode>{LEAD_I, LEAD_II, LEAD_V1}));
}

TEST(LeadOperationsTest, FlatRemoverHidesRunsOfTwoSecondsAndTwoSamples) {
    // At 200 Hz the limit is 400: 402 equal samples lose their last 401, 401 equal samples stay.
    struct SCase {
        const char* name;
        int runStart;
        int runLength;
        int total;
        bool hidden;
    };
    const SCase cases[] = {
        {"402 inside", 50, 402, 600, true},      {"401 inside", 50, 401, 600, false},
        {"402 at the start", 0, 402, 600, true}, {"402 at the end", 198, 402, 600, true},
        {"whole channel", 0, 500, 500, true},
    };
    for (const SCase& c : cases) {
        CDataChannel<std::int16_t> channel(CLeadID(LEAD_II, ""), 200, 200);
        // Alternating signs make neighbouring samples differ, so the run written next has exactly
        // the length its case states.
        for (int i = 0; i < c.total; ++i)
            channel.push_back(std::int16_t(i % 2 ? i : -i));
        for (int i = c.runStart; i < c.runStart + c.runLength; ++i)
            channel[std::size_t(i)] = 7;
        // The copy is taken first because RemoveFlatSegments overwrites the channel in place.
        const Samples before(channel.begin(), channel.end());
        RemoveFlatSegments(channel);
        for (int i = 0; i < c.total; ++i) {
            // The run's first sample stays visible: for 402 samples from 50, indices 51 to 451
            // become -32768 and index 50 keeps its 7.
            const bool inside = c.hidden && i > c.runStart && i < c.runStart + c.runLength;
            ASSERT_EQ(channel[std::size_t(i)], inside ? std::int16_t(-32768) : before[std::size_t(i)])
                << c.name << " sample " << i;
        }
    }
    // Channels too short to hold a pair of equal neighbours must come through with size and
    // content unchanged.
    for (std::size_t count : {0u, 1u}) {
        CDataChannel<std::int16_t> channel(CLeadID(LEAD_II, ""), 200, 200);
        channel.assign(count, 3);
        RemoveFlatSegments(channel);
        EXPECT_EQ(channel.size(), count);
        if (count) {
            EXPECT_EQ(channel[0], 3);
        }
    }
}

/*
 * Checks how recordings are joined into one timeline. A merger starts from one recording;
 * AddHolter places a further one by its start time, fills a gap with a piece that has no
 * recording, and moves annotations to their new sample positions. Reads go through the pieces and
 * take samples from the recording there, or the invalid value -32768 in a hole. Sample values
 * depend on lead and position, so an error of one sample at a boundary shows.
 */
#include "model/HolterMerger.h"

#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using Velt::Testing::CTestRecording;
using Velt::Testing::ExpectedSample;

namespace {

ptime At(const char* hms) {
    return time_from_string(std::string("2024-01-15 ") + hms);
}

// 60 s at 200 Hz from the given time, with a beat and its RR child at sample 100.
std::shared_ptr<CTestRecording> Minute(const char* start, unsigned rate = 200) {
    auto r = std::make_shared<CTestRecording>(rate, int(rate * 60), 2, At(start));
    auto beat = r->GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL);
    beat->SetStart(100);
    // Placed under the beat, so the tests also see whether a shift reaches child annotations.
    r->GetAnnotationSet().AddAnnotationOfTypeUnder(AT_RR_VALUE, beat.get())->SetStart(100);
    return r;
}

// The flag is false for a hole. The end is exclusive: it equals the start of the piece that
// follows.
std::vector<std::tuple<bool, unsigned, unsigned>> Pieces(const CHolterMerger& m) {
    std::vector<std::tuple<bool, unsigned, unsigned>> out;
    for (const MergerPiece& p : m.GetPieces())
        out.emplace_back(p.recording != nullptr, p.start, p.end);
    return out;
}

std::vector<std::pair<int, double>> Annotations(CHolter& h) {
    std::vector<std::pair<int, double>> out;
    for (auto it = h.GetAnnotationSet().begin(); it != h.GetAnnotationSet().end(); ++it)
        out.emplace_back(int((*it)->GetType()), (*it)->GetStart());
    return out;
}

using PieceList = std::vector<std::tuple<bool, unsigned, unsigned>>;

} // namespace

TEST(HolterMerger, JoinsAGapAndBWithExactBoundaries) {
    CHolterMerger merger(Minute("10:00:00"), nullptr);
    EXPECT_EQ(merger.GetName(), "MERGER");
    ASSERT_TRUE(merger.AddHolter(Minute("10:02:00"))) << merger.GetErrorText();
    EXPECT_EQ(merger.GetErrorText(), "");
    // At 200 Hz a minute is 12000 samples; the second recording starts 120 s in, at 120 * 200 =
    // 24000.
    EXPECT_EQ(Pieces(merger), (PieceList{{true, 0, 12000}, {false, 12000, 24000}, {true, 24000, 36000}}));
    EXPECT_EQ(merger.GetSamplesPerLead(), 36000);
    EXPECT_EQ(merger.GetStartTime(), At("10:00:00"));
    EXPECT_EQ(merger.GetEndTime(), At("10:03:00"));

    // Across A's end: A's last samples, then invalid ones for the hole.
    auto chunk = merger.GetECG(11990u, 20u, false);
    // Both leads come back at full length even where the recording ends: positions 11990 to 11999
    // are real, the next ten are the hole.
    ASSERT_EQ(chunk->size(), 2u);
    ASSERT_EQ(chunk->GetLead(0)->size(), 20u);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(chunk->GetLead(1)->at(i), ExpectedSample(1, 11990 + i));
    for (unsigned i = 10; i < 20; ++i)
        EXPECT_EQ(chunk->GetLead(0)->at(i), -32768);
    // A position gives the same sample whichever window reads it.
    for (unsigned start : {23990u, 23999u, 24000u, 24005u}) {
        // The starts lie before, just before, on and after the first sample of the second
        // recording.
        auto c = merger.GetECG(start, 30u, false);
        for (unsigned i = 0; i < 30; ++i) {
            const unsigned position = start + i;
            const std::int16_t expected = position < 24000 ? std::int16_t(-32768) : ExpectedSample(0, position - 24000);
            ASSERT_EQ(c->GetLead(0)->at(i), expected) << position;
        }
    }
    // Entirely inside the hole: every lead, all invalid.
    auto hole = merger.GetECG(15000u, 10u, false);
    ASSERT_EQ(hole->size(), 2u);
    EXPECT_EQ(hole->GetLead(1)->front(), -32768);

    // B's beat and its RR child moved together to B's place in the timeline.
    using A = std::vector<std::pair<int, double>>;
    EXPECT_EQ(Annotations(merger),
              (A{{AT_BEAT_NORMAL, 100}, {AT_RR_VALUE, 100}, {AT_BEAT_NORMAL, 24100}, {AT_RR_VALUE, 24100}}));
    // The hole is the second piece; 12000 / 200 = 60 s after 10:00:00 gives 10:01:00.
    EXPECT_NE(
        merger.GetDescription().find("2 HOLE\t 12000 24000  15-Jan-2024 10:01:00.000 15-Jan-2024 10:02:00.000 \n"),
        std::string::npos)
        << merger.GetDescription();
}

TEST(HolterMerger, TouchingRecordingsNeedNoHole) {
    CHolterMerger merger(Minute("10:00:00"), nullptr);
    ASSERT_TRUE(merger.AddHolter(Minute("10:01:00")));
    EXPECT_EQ(Pieces(merger), (PieceList{{true, 0, 12000}, {true, 12000, 24000}}));
    // Positions 11998 to 12001 cross the join, so index 2 is sample 0 of the second recording.
    auto c = merger.GetECG(11998u, 4u, false);
    EXPECT_EQ(c->GetLead(0)->at(1), ExpectedSample(0, 11999));
    EXPECT_EQ(c->GetLead(0)->at(2), ExpectedSample(0, 0));
}

TEST(HolterMerger, AnEarlierRecordingMovesTheStartAndEveryAnnotation) {
    CHolterMerger merger(Minute("10:00:00"), nullptr);
    // Sample 0 moves to 09:58:00, so what the first recording held shifts by 120 * 200 = 24000
    // samples.
    ASSERT_TRUE(merger.AddHolter(Minute("09:58:00")));
    EXPECT_EQ(merger.GetStartTime(), At("09:58:00"));
    EXPECT_EQ(Pieces(merger), (PieceList{{true, 0, 12000}, {false, 12000, 24000}, {true, 24000, 36000}}));
    using A = std::vector<std::pair<int, double>>;
    EXPECT_EQ(Annotations(merger),
              (A{{AT_BEAT_NORMAL, 100}, {AT_RR_VALUE, 100}, {AT_BEAT_NORMAL, 24100}, {AT_RR_VALUE, 24100}}));
    // The annotation at 24100 still lies on the first recording's sample 100.
    auto chunk = merger.GetECG(24100u, 1u, false);
    EXPECT_EQ(chunk->GetLead(0)->front(), ExpectedSample(0, 100));
    // One, since the RR value came as a child of the beat.
    EXPECT_EQ(chunk->GetAnnotationSet(0)->TopLevelCount(), 1u);
}

TEST(HolterMerger, RefusalsChangeNothing) {
    CHolterMerger merger(Minute("10:00:00"), nullptr);
    ASSERT_TRUE(merger.AddHolter(Minute("10:02:00")));
    const auto pieces = Pieces(merger);
    const auto annotations = Annotations(merger);

    EXPECT_THROW(CHolterMerger(nullptr, nullptr), std::runtime_error);
    EXPECT_FALSE(merger.AddHolter(nullptr));
    EXPECT_FALSE(merger.AddHolter(Minute("10:05:00", 250)));
    EXPECT_EQ(merger.GetErrorText(), "Different sample rate");
    auto other = Minute("10:05:00");
    other->SetResolution(100);
    EXPECT_FALSE(merger.AddHolter(other));
    EXPECT_EQ(merger.GetErrorText(), "Different resolution");
    // 10:00:30 lies inside the first minute, which already has a recording.
    EXPECT_FALSE(merger.AddHolter(Minute("10:00:30")));
    EXPECT_EQ(merger.GetErrorText(), "Overlapped holters");
    auto oneLead = std::make_shared<CTestRecording>(200, 12000, 1, At("10:10:00"));
    EXPECT_TRUE(merger.AddHolter(oneLead)); // shares lead I
    // A recording whose leads the merger does not know is refused.
    struct CFarLeads : CTestRecording {
        using CTestRecording::CTestRecording;
        // CreateChunk may reduce s and n to fit the recording, so the channel is filled after it,
        // with the reduced n.
        CHolterECGPtr GetChunck(unsigned s, unsigned n) override {
            auto c = CreateChunk(s, n);
            c->AddChannel(LeadSpecification::LEAD_V6, GetResolution(), int(GetSampleRate()), n)->assign(n, 0);
            return c;
        }
    };
    EXPECT_FALSE(merger.AddHolter(std::make_shared<CFarLeads>(200, 12000, 1, At("10:30:00"))));
    EXPECT_EQ(merger.GetErrorText(), "Check leads fail");
    EXPECT_EQ(merger.GetNumberOfLeads(), 2);
    // oneLead starts at 10:10:00 and lasts 12000 / 200 = 60 s; the refused 10:30:00 recording left
    // the end alone.
    EXPECT_EQ(merger.GetEndTime(), At("10:11:00"));
    EXPECT_EQ(Annotations(merger), annotations);
    // Two more pieces: the hole from 10:03:00 to 10:10:00 and oneLead.
    EXPECT_EQ(Pieces(merger).size(), pieces.size() + 2);
}

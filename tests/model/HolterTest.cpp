/*
 * Checks how a recording converts between times and samples, cuts windows into chunks and carries
 * its annotations into them, and how an ECG handles channels, annotation sets, copies and its
 * series. A window is limited to the recording; its chunk gets the samples and copies of the
 * annotations that touch it, with positions relative to the window's start. Connected modifiers
 * run on the chunk when asked for. Repeated reads go through two shortcuts, a summary of
 * annotation positions and RR values kept packed, which must not change the result.
 */
#include "tests/model/TestRecording.h"

#include "model/ExclusiveFile.h"
#include "model/MedianECG.h"

#include "aecg/AnnotatedECG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using boost::posix_time::milliseconds;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_period;
using Velt::Testing::CTestRecording;
using Velt::Testing::ExpectedSample;

namespace {
const ptime kStart = boost::posix_time::time_from_string("2024-01-15 10:00:00");
}

TEST(HolterTime, ConversionsRoundByAddingHalfAndTruncating) {
    CTestRecording r200(200, 12000);
    EXPECT_EQ(r200.GetSampleTime(1), kStart + milliseconds(5));
    EXPECT_EQ(r200.GetSampleTime(3), kStart + milliseconds(15));
    // 7 ms * 200 / 1000 = 1.4, plus a half 1.9, truncated to 1; 8 ms gives 1.6 + 0.5 = 2.1 and so
    // 2.
    EXPECT_EQ(r200.TimeToSample(kStart + milliseconds(7)), 1);
    EXPECT_EQ(r200.TimeToSample(kStart + milliseconds(8)), 2);
    EXPECT_EQ(r200.TimeToSample(kStart - milliseconds(7)), 0); // toward zero, not floor
    // Before the start the same rule gives -4 + 0.5 = -3.5, truncated to -3, so the conversion is
    // not symmetric around sample 0.
    EXPECT_EQ(r200.TimeToSample(kStart - milliseconds(20)), -3);
    EXPECT_EQ(r200.DurationToSamples(time_period(kStart, seconds(60))), 12000);

    CTestRecording r128(128, 1280);
    const time_period p = r128.SampleRangeToPeriod(1, 1);
    // A sample lasts 1000 / 128 = 7.8125 ms, which rounds to 8 for the begin and for the length.
    EXPECT_EQ(p.begin(), kStart + milliseconds(8));
    EXPECT_EQ(p.length(), milliseconds(8));
}

TEST(HolterTime, LongRecordingsDoNotWrap) {
    // 30 days at 1 kHz: 2.59e9 ms no longer fits 32 bits.
    CTestRecording longOne(1000, 2000000000, 1);
    // The result fits an int, but milliseconds times rate is 1987200000 * 1000, about 2e12, which
    // needs 64 bits on the way.
    EXPECT_EQ(longOne.TimeToSample(kStart + boost::posix_time::hours(24 * 23)), 1987200000);
}

TEST(HolterTime, RhythmAnalysisLimitIsNinetySixHours) {
    CTestRecording r(200, 1);
    EXPECT_FALSE(IsTooLongForRhythmAnalysis(nullptr));
    // 96 * 3600 = 345600 s is still accepted; one second more is too long. The end time decides,
    // not the single sample the recording holds.
    r.SetEndTime(kStart + seconds(345600));
    EXPECT_FALSE(IsTooLongForRhythmAnalysis(&r));
    r.SetEndTime(kStart + seconds(345601));
    EXPECT_TRUE(IsTooLongForRhythmAnalysis(&r));
}

TEST(HolterChunks, WindowsAreLimitedToTheRecording) {
    CTestRecording r(200, 1000);
    unsigned start = 5000, count = 10;
    // CreateChunk takes both arguments by reference and writes the limited values back, so the
    // caller must use them afterwards: a start past the end becomes 1000 with nothing to read.
    auto empty = r.CreateChunk(start, count);
    EXPECT_EQ(start, 1000u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(empty->GetStartSample(), 1000u);
    EXPECT_EQ(empty->GetEndSample(), 1000u);

    auto tail = r.GetECG(990, 50, false);
    EXPECT_EQ(tail->GetStartSample(), 990u);
    EXPECT_EQ(tail->GetEndSample(), 1000u);
    ASSERT_EQ(tail->size(), 2u);
    for (int lead = 0; lead < 2; ++lead) {
        ASSERT_EQ(tail->GetLead(lead)->size(), 10u);
        EXPECT_EQ(tail->GetLead(lead)->front(), ExpectedSample(lead, 990));
        EXPECT_EQ(tail->GetLead(lead)->back(), ExpectedSample(lead, 999));
    }
    // The chunk makes its series on first use; a copy taken before that carries the chunk's times all the same.
    const CECG copied(*tail);
    // Sample 990 at 200 Hz is 4.950 s after the start; the high time is that of the exclusive end,
    // 1000 / 200 = 5.000 s.
    EXPECT_EQ(copied.GetSeries()->m_EffectiveTime.m_Low.m_Value.Get(), "20240115100004.950");
    EXPECT_EQ(tail->GetSeries()->m_EffectiveTime.m_Low.m_Value.Get(), "20240115100004.950");
    EXPECT_EQ(tail->GetSeries()->m_EffectiveTime.m_High.m_Value.Get(), "20240115100005.000");
    auto byTime = r.GetECG(kStart + milliseconds(500), kStart + milliseconds(600), false);
    EXPECT_EQ(byTime->GetStartSample(), 100u);
    EXPECT_EQ(byTime->GetSampleCount(), 20u);
    EXPECT_EQ(byTime->GetLead(1)->front(), ExpectedSample(1, 100));
}

class HolterAnnotations : public ::testing::Test {
protected:
    HolterAnnotations() : r(200, 10000) {}
    // Positions are in samples of the recording. A NaN end stays unset, and a null parent puts the
    // annotation at the top level.
    CECGAnnotationPtr Add(ANNOTATION_TYPE type, double start, double end = std::nan(""),
                          const CECGAnnotation* parent = nullptr) {
        auto a = r.GetAnnotationSet().AddAnnotationOfTypeUnder(type, parent);
        a->SetStart(start);
        if (!std::isnan(end))
            a->SetEnd(end);
        return a;
    }
    // Lists type and start of what a window copied, with a parent before its children, and checks
    // in passing that source entries match the top-level copies in number.
    std::vector<std::pair<int, double>> Copied(unsigned start, unsigned count) {
        auto chunk = r.GetECG(start, count, false);
        std::vector<std::pair<int, double>> out;
        for (auto it = chunk->GetAnnotationSet(0)->begin(); it != chunk->GetAnnotationSet(0)->end(); ++it)
            out.emplace_back(int((*it)->GetType()), (*it)->GetStart());
        EXPECT_EQ(chunk->GetSourceAnnotations().size(), std::size_t(chunk->GetAnnotationSet(0)->TopLevelCount()));
        return out;
    }
    CTestRecording r;
};

TEST_F(HolterAnnotations, BeatsAtChunkEdgesAreCopiedWithBothBoundsInclusive) {
    auto b1 = Add(AT_BEAT_NORMAL, 99);
    Add(AT_RR_VALUE, 99, std::nan(""), b1.get());
    Add(AT_BEAT_NORMAL, 100);
    Add(AT_BEAT_NORMAL, 200);
    Add(AT_BEAT_NORMAL, 201);
    using V = std::vector<std::pair<int, double>>;
    // Positions are relative to the window, so 200 becomes 100. The beat at 100 belongs to this
    // window and to the one ending there, so neighbouring chunks may share a beat.
    EXPECT_EQ(Copied(100, 100), (V{{AT_BEAT_NORMAL, 0}, {AT_BEAT_NORMAL, 100}}));
    EXPECT_EQ(Copied(0, 100), (V{{AT_BEAT_NORMAL, 99}, {AT_RR_VALUE, 99}, {AT_BEAT_NORMAL, 100}}));
}

TEST_F(HolterAnnotations, ExtentsParentsAndModesDecide) {
    Add(AT_AFIB, 90, 110);               // reaches into the window
    Add(AT_BRADY, 50, 300);              // spans it
    auto rhythm = Add(AT_PAUSE, 10, 20); // outside, but a child is inside
    Add(AT_BEAT_NORMAL, 150, std::nan(""), rhythm.get());
    Add(AT_RON, 150);                    // a marker by its start
    Add(AT_HR_MAX, std::nan(""), 150);   // a numeric value without start: never
    Add(AT_INTERPRETATION_COMMENT, 150); // interpretation: never by itself
    auto chunk = r.GetECG(100, 100, false);
    auto* set = chunk->GetAnnotationSet(0);
    std::vector<int> types;
    for (auto it = set->BeginTop(); it != set->EndTop(); ++it)
        types.push_back((*it)->GetType());
    EXPECT_EQ(types, (std::vector<int>{AT_AFIB, AT_BRADY, AT_PAUSE, AT_RON}));
    auto afib = *set->BeginTop();
    // 90 - 100 = -10: an extent is copied whole, not cut to the window, so code using a chunk must
    // expect positions outside it.
    EXPECT_DOUBLE_EQ(afib->GetStart(), -10);
    EXPECT_DOUBLE_EQ(afib->GetEnd(), 10);
    // The third copy is the pause, which came in with the beat below it although its own extent,
    // 10 to 20, misses the window.
    EXPECT_EQ(set->GetAnnotationsBelow(std::next(set->BeginTop(), 2)->get()).size(), 1u);
    // Source positions point back into the recording's own tree.
    EXPECT_EQ(chunk->GetSourceAnnotations()[2]->get(), rhythm.get());
    // A second read starts afresh.
    auto again = r.GetECG(100, 100, false);
    EXPECT_EQ(again->GetAnnotationSet(0)->TopLevelCount(), 4u);
}

// Reads that follow one another are answered from a summary of the tree's positions, made by the second read after
// a change (the first passes over the tree); every kind of change must show in the next read, and every read of an
// unchanged tree gives the same annotations.
TEST_F(HolterAnnotations, ChangesAfterAReadShowInTheNextRead) {
    auto beat = Add(AT_BEAT_NORMAL, 5000);
    auto rhythm = Add(AT_AFIB, 10, 20);
    // Hides the fixture's method so that each step reads three times: by the plain pass, while the
    // summary is made and from the finished summary.
    const auto Copied = [this](unsigned start, unsigned count) {
        const auto first = HolterAnnotations::Copied(start, count);
        EXPECT_EQ(HolterAnnotations::Copied(start, count), first);
        EXPECT_EQ(HolterAnnotations::Copied(start, count), first);
        return first;
    };
    EXPECT_TRUE(Copied(100, 100).empty());
    beat->SetStart(150);
    EXPECT_EQ(Copied(100, 100).size(), 1u);
    rhythm->GetExtent().SetEnd(120);
    EXPECT_EQ(Copied(100, 100).size(), 2u);
    beat->Shift(1000);
    rhythm->SetEnd(30);
    EXPECT_TRUE(Copied(100, 100).empty());
    // The beat is at 150 + 1000 = 1150 by now; the child at 101 brings it in, which makes two
    // copies.
    Add(AT_BEAT_PVC, 5, std::nan(""), beat.get())->SetStart(101); // a new child inside the window
    EXPECT_EQ(Copied(100, 100).size(), 2u);
    r.GetAnnotationSet().Erase(r.GetAnnotationSet().FindNode(beat.get()));
    EXPECT_TRUE(Copied(100, 100).empty());
    *rhythm = CECGAnnotation(CAnnotationID(AT_BRADY));
    // The assignment replaced the extent too, so the start must be set again.
    rhythm->SetStart(199);
    EXPECT_EQ(Copied(100, 100).size(), 1u);
}

// The summary bounds runs of top-level subtrees in their order, not in time: annotations out of time order, a long
// one among short ones and windows across the runs' edges give, read after read, the annotations a plain pass finds.
TEST_F(HolterAnnotations, SummarisedReadsFindWhatAPlainPassFinds) {
    std::vector<std::pair<double, double>> spans; // start, end (NaN: a beat by its start)
    // 37 and 150 share no factor, so the remainder visits 0 to 149 once each in scrambled order:
    // beats from 7 to 8947, 60 apart.
    for (int i = 0; i < 150; ++i)
        spans.emplace_back(double((i * 37) % 150) * 60 + 7, std::nan(""));
    spans.insert(spans.begin() + 70, {3000, 3400});
    for (const auto& [start, end] : spans)
        Add(std::isnan(end) ? AT_BEAT_NORMAL : AT_AFIB, start, end);
    // 3390 + 30 meets the tail of the long annotation and no beat, the nearest being at 3367 and
    // 3427; 7 + 1 starts right on the earliest beat.
    for (const auto& [from, count] : std::vector<std::pair<unsigned, unsigned>>{
             {0, 10}, {7, 1}, {1900, 200}, {3100, 100}, {3390, 30}, {8900, 1000}, {0, 9000}, {4500, 60}}) {
        std::vector<std::pair<int, double>> expected;
        for (const auto& [start, end] : spans) {
            const double last = std::isnan(end) ? start : end;
            if (last >= from && start <= double(from + count))
                expected.emplace_back(std::isnan(end) ? AT_BEAT_NORMAL : AT_AFIB, start - from);
        }
        for (int read = 0; read < 3; ++read)
            EXPECT_EQ(Copied(from, count), expected) << from << "+" << count << ", read " << read;
    }
}

TEST_F(HolterAnnotations, ModifiersRunInConnectionOrderOnlyWhenAsked) {
    std::vector<int> calls;
    auto c1 = r.m_Modifiers.connect([&](CHolterECG* chunk) {
        calls.push_back(1);
        chunk->RemoveMean();
    });
    auto c2 = r.m_Modifiers.connect([&](CHolterECG*) { calls.push_back(2); });
    auto plain = r.GetECG(0, 100, false);
    EXPECT_TRUE(calls.empty());
    auto shifted = r.GetECG(0, 100, true);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // Removing the mean changed the first sample, so the modifier worked on the chunk that is
    // returned.
    EXPECT_NE(plain->GetLead(0)->front(), shifted->GetLead(0)->front());
    c1.disconnect();
    r.GetECG(0, 100, true);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

namespace {
// A recording with a file path but no leads: these tests need just what the base class does with
// the path.
class CFileRecording : public CHolter {
public:
    explicit CFileRecording(const std::string& path) : CHolter("FILE", path) {}
    CHolterECGPtr GetChunck(unsigned start, unsigned count) override { return CreateChunk(start, count); }
};
} // namespace

TEST(HolterFiles, RelatedFilesAreCollectedAndALockedFileIsRefused) {
    const auto dir = std::filesystem::temp_directory_path() / ("velt_holter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "rec.2019.ecg";
    std::ofstream(path) << "x";
    {
        CFileRecording r(path.string());
        EXPECT_TRUE(r.GetRelatedFiles().empty());
        // Both files appear after the constructor ran and are still reported, so the related files
        // are not fixed at construction. rec.2019.ovra matches by the stem rec.2019, dot included.
        std::ofstream(dir / "rec.2019.ovra") << "s";
        std::ofstream(dir / "data.velt") << "d";
        r.GetECG(0, 0, false);
        const auto related = r.GetRelatedFiles();
        EXPECT_EQ(related.size(), 2u);
        EXPECT_TRUE(related.count((dir / "rec.2019.ovra").string()));
    }
    {
        CExclusiveFile holder(path.string(), 1, 0);
        ASSERT_TRUE(holder.Open(CExclusiveFile::Read));
        try {
            CFileRecording r(path.string());
            FAIL() << "a held file must be refused";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to open the file\r\n" + path.string() +
                                                 "\r\nbecause it seems to be open by another program");
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(ECG, ChannelsSetsAndCopies) {
    CECG ecg("B", nullptr, 1);
    // Lead names differing just in case are the same lead. The count of 10 reserves room and adds
    // no samples: the 7 pushed here is the first one in the copy below.
    ecg.AddChannel(CLeadID("Chest"), 200, 500, 10)->push_back(7);
    EXPECT_THROW(ecg.AddChannel(CLeadID("CHEST"), 200, 500, 0), std::runtime_error);
    ecg.AddChannel(LeadSpecification::LEAD_II, 100, 500, 0);
    EXPECT_THROW(ecg.AddChannel(LeadSpecification::LEAD_II, 100, 500, 0), std::runtime_error);
    EXPECT_EQ(ecg.GetResolution(nullptr), 200);
    const CLeadID ii(LeadSpecification::LEAD_II, "");
    EXPECT_EQ(ecg.GetResolution(&ii), 100);
    const CLeadID v1(LeadSpecification::LEAD_V1, "");
    EXPECT_THROW(ecg.GetSampleRate(&v1), std::out_of_range);
    EXPECT_THROW(ecg.GetLead(2), std::runtime_error);
    // Set numbers count from 1, while GetAnnotationSet takes an index from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ecg.AddAnnotationSet()->GetSetNumber(), i + 1);
    ecg.GetAnnotationSet(1)->AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(3);
    // Each set is bound to its subjectOf element, also after the series' list has grown.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ecg.GetAnnotationSet(i)->GetFdaAnnotationSet(), &ecg.GetSeries()->m_SubjectOf[i].m_AnnotationSet);
    ecg.AddDerivedECG()->m_fRR = 800;
    EXPECT_EQ(ecg.GetAnnotationSet(3), nullptr);

    CECG other("A", nullptr, 5);
    // Assignment takes over number, leads, sets and derived ECGs, but the target keeps its name.
    // The copy has buffers of its own.
    other = ecg;
    EXPECT_EQ(other.GetName(), "A");
    EXPECT_EQ(other.GetNumber(), 1);
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other.GetLead(0)->front(), 7);
    EXPECT_NE(other.GetLead(0), ecg.GetLead(0));
    EXPECT_EQ(other.GetAnnotationSetCount(), 3u);
    EXPECT_EQ(other.GetAnnotationSet(1)->Size(), 1u);
    ASSERT_EQ(other.GetDerivedECGCount(), 1u);
    EXPECT_FLOAT_EQ(other.GetDerivedECG(0)->m_fRR, 800);

    CECG empty;
    EXPECT_THROW(empty.GetResolution(nullptr), std::runtime_error);
    EXPECT_THROW(empty.GetSampleRate(nullptr), std::out_of_range);
    EXPECT_EQ(empty.RemoveMean(), 0);
}

TEST(ECG, OwnSeriesIsMadeOnceOnFirstUseAlsoFromSeveralThreads) {
    const CECG ecg("S", nullptr, 1);
    EXPECT_TRUE(ecg.OwnsSeries());
    std::vector<Aecg::CSeries*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // The vector has its full size beforehand and each thread writes its own element, so the
    // threads share nothing but the ECG.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&ecg, &seen, i] { seen[i] = ecg.GetSeries(); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (Aecg::CSeries* series : seen)
        EXPECT_EQ(series, seen[0]);

    // A copy of an ECG whose series was never asked for gets a new series of its own, and so does an ECG that
    // was given its series' content before.
    const CECG untouched;
    CECG copy(untouched);
    EXPECT_TRUE(copy.OwnsSeries());
    EXPECT_NE(copy.GetSeries(), nullptr);
    copy.GetSeries()->m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    copy = untouched;
    EXPECT_EQ(copy.GetSeries()->m_EffectiveTime.m_Low.m_Value.Get(),
              untouched.GetSeries()->m_EffectiveTime.m_Low.m_Value.Get());
    EXPECT_NE(copy.GetSeries(), untouched.GetSeries());

    // A bound series is used, not owned.
    CECG bound;
    bound.BindSeries(copy.GetSeries(), 3);
    EXPECT_FALSE(bound.OwnsSeries());
    // bound uses the series of copy, so copy must outlive it; here it does, being declared earlier
    // and destroyed later.
    EXPECT_EQ(bound.GetSeries(), copy.GetSeries());
}

TEST(ECG, RemoveMeanReportsAllSomeOrNone) {
    CECG ecg;
    auto* a = ecg.AddChannel(LeadSpecification::LEAD_I, 200, 200, 0);
    auto* b = ecg.AddChannel(LeadSpecification::LEAD_II, 200, 200, 0);
    a->assign({-32768, -32768});
    b->assign({-32768});
    // -32768 marks an invalid sample, so neither lead has a mean to remove.
    EXPECT_EQ(ecg.RemoveMean(), 0);
    a->assign({10, 20});
    // -1 means a mix: the first lead has valid samples, the second has none.
    EXPECT_EQ(ecg.RemoveMean(), -1);
    b->assign({1, 3});
    EXPECT_EQ(ecg.RemoveMean(), 1);
}

// A window reads the RR values a long analysis left packed as it would read their annotations, unpacking only the
// window's own: the rest stay packed, and unpacking them later gives the tree a whole unpacking gives.
TEST(HolterPackedRRValues, AWindowUnpacksOnlyItsOwnValues) {
    // Both get the same noise regions and RR values; plain is unpacked at once and serves as the
    // reference.
    CTestRecording packed(200, 10000), plain(200, 10000);
    std::vector<SPackedRRValue> values;
    // Starts run from 100 to 100 + 50 * 39 = 2050, with values 700 to 739.
    for (int i = 0; i < 40; ++i)
        values.push_back({100.0 + 50.0 * i, 700 + i});
    for (CTestRecording* r : {&packed, &plain}) {
        for (double start : {300.0, 1200.0}) {
            auto noise = r->GetAnnotationSet().AddAnnotation(NoiseRegionAnnotationID());
            noise->SetStart(start);
            noise->SetEnd(start + 100);
        }
        r->GetAnnotationSet().AddPackedRRValues(values);
    }
    plain.GetAnnotationSet().UnpackRRValues();
    // Puts copies and the starts of their sources into one list of texts, so a single comparison
    // covers the window and its links into the tree.
    const auto copied = [](CTestRecording& r, unsigned start, unsigned count) {
        auto chunk = r.GetECG(start, count, false);
        std::vector<std::string> out;
        for (auto it = chunk->GetAnnotationSet(0)->begin(); it != chunk->GetAnnotationSet(0)->end(); ++it)
            out.push_back(std::to_string(int((*it)->GetType())) + " " + std::to_string((*it)->GetStart()) + " " +
                          (*it)->GetValueText());
        for (const auto& source : chunk->GetSourceAnnotations())
            out.push_back("from " + std::to_string((*source)->GetStart()));
        return out;
    };
    // Windows out of order, overlapping, on a value's start at either bound, and one with no value.
    const std::pair<unsigned, unsigned> windows[] = {{300, 200}, {150, 200}, {1000, 400}, {2050, 50}, {9000, 100}};
    for (const auto& [start, count] : windows) {
        SCOPED_TRACE(start);
        const std::size_t before = packed.GetAnnotationSet().PackedRRValues().size();
        const auto read = copied(packed, start, count);
        EXPECT_EQ(read, copied(plain, start, count));
        // A second read of the same window is answered from the window summary.
        EXPECT_EQ(copied(packed, start, count), read);
        EXPECT_LE(packed.GetAnnotationSet().PackedRRValues().size(), before);
    }
    // The windows take 5 values (300 to 500), 3 new ones (150 to 250), 9 (1000 to 1400), 1 (2050)
    // and none: 18 unpacked, 22 still packed.
    EXPECT_EQ(packed.GetAnnotationSet().PackedRRValues().size(), 40u - 18u);
    EXPECT_FALSE(packed.GetAnnotationSet().PackedRRValues().empty());
    std::vector<std::string> whole, reference;
    // Walking the whole tree brings in the packed rest as well, or the list would be shorter than
    // the reference.
    for (auto it = packed.GetAnnotationSet().begin(); it != packed.GetAnnotationSet().end(); ++it)
        whole.push_back(std::to_string((*it)->GetStart()) + " " + (*it)->GetValueText());
    for (auto it = plain.GetAnnotationSet().begin(); it != plain.GetAnnotationSet().end(); ++it)
        reference.push_back(std::to_string((*it)->GetStart()) + " " + (*it)->GetValueText());
    EXPECT_EQ(whole, reference);
}

// Template generation on a synthetic recording with normal and ventricular beats: the templates built, their
// waveforms against an average computed here from the rendered signal, automatic merging, stopping, and the
// regrouping of relabelled beats.

#include "analysis/TemplateWaveformGenerator.h"
#include "analysis/VELTRhythmAnalysis.h"

#include "tests/analysis/AnalysisTestRecording.h"
#include "tests/analysis/RhythmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::Testing;
namespace TS = Velt::TestSupport;

namespace {

// Runs CTemplateWaveformGenerator on a generated two-lead recording and on small hand-made ones,
// and checks the templates, beat numbers and waveforms it leaves. In the fixture, Build has to
// come first: it makes the recording, annotates the beats with template numbers and renders the
// signal. The generator groups those beats into templates held by the recording, while the
// expected waveform is averaged here from the rendered signal, apart from the generator's own
// code. Tests that need known sample values do without the fixture and fill their templates by
// hand. The last tests edit finished templates and compare them with their beats.
TS::SSyntheticHolterOptions TwoMorphologies(double vpbPerHour = 90, double svpbPerHour = 0) {
    TS::SSyntheticHolterOptions options;
    options.leads = 2;
    options.samplingRate = 200;
    options.durationSeconds = 300;
    options.seed = 11;
    options.mix = TS::SEventMix::None();
    // The rates are per hour and the recording lasts 300 s, a twelfth of that: 90 asks for about
    // 7.5 ventricular beats, and the 120 supraventricular beats of the rhythm test for about 10.
    options.mix.vpbPerHour = vpbPerHour;
    options.mix.svpbPerHour = svpbPerHour;
    return options;
}

// Annotates the generator's beats: normal beats alternate between templates 1 and 2, ventricular beats form
// template 3; supraventricular beats are labelled normal (template 1), as a detector that looks only at shape would.
// Each beat carries its RR value.
class TemplateGeneration : public ::testing::Test {
protected:
    // Splitting the normal beats over two numbers gives automatic merging a pair of templates with
    // the same shape to join. With merging off, the same annotations have to give three templates.
    void Build(const TS::SSyntheticHolterOptions& options) {
        m_pRecording = std::make_unique<CSyntheticRecording>(options);
        CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
        // The hint follows the beat inserted last, so each insertion is handed the position of its
        // predecessor.
        auto hint = set.BeginTop();
        std::int64_t previous = -1;
        int normal = 0;
        for (const TS::SBeat& beat : m_pRecording->Generator().Truth().beats) {
            const bool ventricular = beat.type == TS::EBeatType::Ventricular;
            auto annotation =
                std::make_shared<CECGAnnotation>(CAnnotationID(ventricular ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL));
            annotation->SetStart(double(beat.sample));
            // The counter moves on normal beats only, so a ventricular beat in between does not
            // disturb the alternation 1, 2, 1, 2.
            annotation->SetTemplateNumber(ventricular ? 3 : 1 + (normal++ % 2));
            auto at = set.AddSiblingAnnotationTimeOrdered(annotation, hint);
            hint = CECGAnnotationSet::sibling_iterator(at);
            // The first beat has no predecessor and therefore gets no RR value. A gap of 160
            // samples at 200 samples per second is written as "800 ms".
            if (previous >= 0)
                set.AddAnnotationOfType(AS::AT_RR_VALUE, at)
                    ->SetValue(std::to_string((beat.sample - previous) * 1000 / options.samplingRate) + " ms");
            previous = beat.sample;
        }
        m_Signal = m_pRecording->Generator().RenderAll();
        // Far above the number of beats in 300 s, so the limit leaves no beat out of a waveform.
        // Average takes in every start it is given and would differ from a waveform built on a
        // selection.
        m_Options.SetMaxNumOfBeats(100000);
    }

    // The waveform of the beats, computed from the rendered signal: 1.2 s from 0.4 s before each beat, averaged
    // and rounded half away from zero.
    std::vector<std::int16_t> Average(const std::vector<double>& starts, int lead) const {
        // At 200 samples per second the window has 240 samples and starts 80 samples before the
        // beat. The starts must not be empty, because the sums are divided by their number.
        const int rate = int(m_pRecording->GetSampleRate()), leads = m_pRecording->GetNumberOfLeads();
        const std::int64_t total = m_pRecording->GetSamplesPerLead();
        std::vector<double> sum(std::size_t(1.2 * rate), 0.0);
        for (double start : starts)
            for (std::int64_t j = 0; j < std::int64_t(sum.size()); ++j) {
                const std::int64_t index = std::int64_t(start) - std::int64_t(0.4 * rate) + j;
                // Samples outside the recording add nothing, but the beat still counts in the
                // divisor below, so a missing sample weighs as a zero.
                if (index >= 0 && index < total)
                    sum[std::size_t(j)] += m_Signal[std::size_t(index * leads + lead)];
            }
        std::vector<std::int16_t> average;
        for (double s : sum)
            average.push_back(std::int16_t(std::lround(s / double(starts.size()))));
        return average;
    }

    // Template number -2 stands for any template. It cannot be -1, which is the number a beat
    // without a template carries. Only top-level annotations are looked at.
    std::vector<double> StartsOfType(unsigned type, int templateNumber = -2) const {
        std::vector<double> starts;
        for (auto it = m_pRecording->GetAnnotationSet().BeginTop(); it != m_pRecording->GetAnnotationSet().EndTop();
             ++it)
            if ((*it)->GetType() == type && (templateNumber == -2 || (*it)->GetTemplateNumber() == templateNumber))
                starts.push_back((*it)->GetStart());
        return starts;
    }

    // A failed ASSERT_EQ leaves this helper only, and the calling test goes on. The two leads are
    // those TwoMorphologies asks for, so a recording with another number of leads needs a change
    // here.
    void ExpectWaveform(const CTemplateECG& templ, const std::vector<double>& starts) const {
        ASSERT_EQ(templ.size(), 2u);
        for (int lead = 0; lead < 2; ++lead) {
            const auto expected = Average(starts, lead);
            const auto& channel = *templ[std::size_t(lead)];
            EXPECT_EQ(std::vector<std::int16_t>(channel.begin(), channel.end()), expected)
                << "template " << templ.m_nTemplateNumber << " lead " << lead;
        }
    }

    // Held by pointer because the recording can be made only once a test has handed its options to
    // Build.
    std::unique_ptr<CSyntheticRecording> m_pRecording;
    // The leads are interleaved: the value of a lead at a sample lies at sample * leads + lead.
    std::vector<std::int16_t> m_Signal;
    // Generators are given the address of these options, so a setting changed later reaches a
    // generator that already exists. The editing test relies on this when it turns merging on
    // halfway.
    CVeltBeatDetectorOptions m_Options;
};

} // namespace

// The first argument is the number of beats, the second the most that may be chosen; the result
// holds beat indices.
TEST(TemplateWaveformGenerator, ChoosesBeatsSpreadOverTheTemplate) {
    // Three out of ten are taken in steps of 4, which spreads them from the first beat to near the
    // last.
    EXPECT_EQ(CTemplateWaveformGenerator::SelectBeats(10, 3), (std::vector<int>{0, 4, 8}));
    // Steps of 2 give only five of the six beats wanted. The sixth is taken from the gaps and
    // appended, so the indices are not in ascending order.
    EXPECT_EQ(CTemplateWaveformGenerator::SelectBeats(10, 6), (std::vector<int>{0, 2, 4, 6, 8, 3}));
    // A limit above the number of beats returns each index once, and no beats give an empty list.
    EXPECT_EQ(CTemplateWaveformGenerator::SelectBeats(1, 300), (std::vector<int>{0}));
    EXPECT_EQ(CTemplateWaveformGenerator::SelectBeats(4, 300), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(CTemplateWaveformGenerator::SelectBeats(0, 300).empty());
}

TEST(TemplateWaveformGenerator, NamesWhatIsMissingAtConstruction) {
    // Turns a std::runtime_error into its text. When nothing is thrown the result is empty, which
    // matches none of the expected messages; an exception of another type escapes and fails the
    // test.
    const auto error = [](const std::function<void()>& make) {
        try {
            make();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    CVeltBeatDetectorOptions options;
    CECGAnnotationSet beats;
    // Without a recording there is no container either; the missing recording is what gets reported.
    EXPECT_EQ(error([&] { CTemplateWaveformGenerator(nullptr, &options, nullptr); }),
              "CTemplateWaveformGenerator: pHolterDoc is NULL");
    EXPECT_EQ(error([&] { CTemplateWaveformGenerator(nullptr, &beats, nullptr, &options, nullptr); }),
              "CTemplateWaveformGenerator: pHolterDoc is NULL");
    // With a recording present the check for the container is reached. Its message carries the
    // name of CTemplatesModifier, whose constructor refuses a null container with the same text.
    CAnalysisTestRecording recording(200, 400);
    EXPECT_EQ(error([&] { CTemplateWaveformGenerator(&recording, &beats, nullptr, &options, nullptr); }),
              "CTemplatesModifier: Invalid pTemplatesContainer pointer");
}

TEST_F(TemplateGeneration, BuildsOneTemplatePerNumberWithTheAverageOfItsBeats) {
    Build(TwoMorphologies());
    // Templates 1 and 2 have the same shape and type, so they stay apart only while merging is
    // off.
    m_Options.SetAutoMerge(0);
    CMessageCollector log;
    Logging::CLogger logger("test");
    logger.AddHandler(&log);
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, &logger);
    ASSERT_TRUE(generator.GenerateTemplates());
    const CTemplatesContainer& templates = m_pRecording->GetTemplates();
    ASSERT_EQ(templates.size(), 3u);
    // Has compares the whole message, the trailing space included.
    EXPECT_TRUE(log.Has(Logging::INFO, "Auto Merging is tourned OFF: templates not merged "));
    for (int number = 1; number <= 3; ++number) {
        const CTemplateECG* templ = templates.GetTemplate(number);
        ASSERT_NE(templ, nullptr);
        // Type and number are both matched, so a beat of another type under the same number would
        // show up as a difference in the count below.
        const auto starts = StartsOfType(unsigned(templ->m_nBeatType), number);
        EXPECT_EQ(templ->m_nBeatCount, int(starts.size()));
        ExpectWaveform(*templ, starts);
        ASSERT_EQ(templ->GetAnnotationSet(0)->TopLevelCount(), 1u);
        // The one annotation of the template marks the beat inside the window: 0.4 s at 200
        // samples per second is sample 80 of 240.
        EXPECT_EQ((*templ->GetAnnotationSet(0)->begin())->GetStart(), 80.0);
    }
    EXPECT_EQ(generator.GetProgress(), 100);
}

TEST_F(TemplateGeneration, MergesCorrelatedTemplatesOfOneTypeOnly) {
    // Merging is not set here, so this test also depends on its being on by default.
    Build(TwoMorphologies());
    CMessageCollector log;
    Logging::CLogger logger("test");
    logger.AddHandler(&log);
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, &logger);
    ASSERT_TRUE(generator.GenerateTemplates());
    const CTemplatesContainer& templates = m_pRecording->GetTemplates();
    // Templates 1 and 2 have become one. Template 3 remains because its beat type differs.
    ASSERT_EQ(templates.size(), 2u);
    const auto normal = templates.GetTemplatesOfGroup(AS::AT_BEAT_NORMAL);
    const auto ventricular = templates.GetTemplatesOfGroup(AS::AT_BEAT_PVC);
    ASSERT_EQ(normal.size(), 1u);
    ASSERT_EQ(ventricular.size(), 1u);
    // Every normal beat now carries the number of the one normal template, whose waveform averages them all.
    const auto starts = StartsOfType(AS::AT_BEAT_NORMAL, normal[0]->m_nTemplateNumber);
    // The first count is limited to the surviving number and the second is not, so they agree only
    // if no normal beat kept the number of the template that was merged away.
    EXPECT_EQ(starts.size(), StartsOfType(AS::AT_BEAT_NORMAL).size());
    ExpectWaveform(*normal[0], starts);
    // Ranks are given within a beat type, so the only normal template has rank 1 whatever the
    // ventricular one holds.
    EXPECT_EQ(normal[0]->m_nRank, 1);
    EXPECT_TRUE(log.Has(Logging::INFO, "End computing templates"));
    EXPECT_EQ(generator.GetProgress(), 100);
}

TEST_F(TemplateGeneration, StopLeavesNoTemplatesAndDoTemplatesZeroBuildsNone) {
    Build(TwoMorphologies());
    {
        CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, nullptr);
        generator.SetShares(0, 35, 65);
        // The stop is requested before the run starts, and GenerateTemplates has to honour it
        // rather than reset it on entry.
        generator.RequestStop();
        EXPECT_FALSE(generator.GenerateTemplates());
        EXPECT_TRUE(m_pRecording->GetTemplates().empty());
    }
    m_Options.SetDoTemplates(0);
    // A second generator, since the first one was told to stop. Having templates switched off is
    // no failure: the result is true, unlike after a stop, though the container is empty in both
    // cases.
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, nullptr);
    EXPECT_TRUE(generator.GenerateTemplates());
    EXPECT_TRUE(m_pRecording->GetTemplates().empty());
}

TEST(TemplateWaveformGenerator, BeatsNearTheStartArePaddedAndSingleBeatsCopied) {
    // A recording whose every sample is its index, on one lead.
    struct CRamp : CAnalysisTestRecording {
        CRamp() : CAnalysisTestRecording(200, 4000) {}
        // Every sample equals its position in the recording, so an expected waveform value can be
        // worked out from the beat's start alone. The highest position, 3999, fits into 16 bits.
        CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
            CHolterECGPtr chunk = CreateChunk(start, count);
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_I, 5, 200, count);
            for (unsigned i = 0; i < count; ++i)
                channel->push_back(std::int16_t(start + i));
            return chunk;
        }
    } ramp;
    CVeltBeatDetectorOptions options;
    // The mask has one bit per lead: 1 selects lead 0, as GetUsedLeads confirms below, and 4 would
    // need a lead 2, which this recording does not have.
    options.SetChnlMaskTemplates(1);
    auto early = std::make_shared<CECGAnnotation>(CAnnotationID(AS::AT_BEAT_NORMAL));
    early->SetStart(20); // 0.1 s: the first 60 samples of the window are missing
    early->SetTemplateNumber(1);
    auto later = std::make_shared<CECGAnnotation>(CAnnotationID(AS::AT_BEAT_NORMAL));
    later->SetStart(1000);
    later->SetTemplateNumber(1);
    CECGAnnotationSet& set = ramp.GetAnnotationSet();
    auto first = set.AddSiblingAnnotationTimeOrdered(early);
    auto second = set.AddSiblingAnnotationTimeOrdered(later);

    CTemplateWaveformGenerator generator(&ramp, &options, nullptr);
    // These templates are filled by hand and never enter the recording's container;
    // ComputeTemplateWaveform works on the template it is given.
    CTemplateECG single(1, AS::AT_BEAT_NORMAL);
    single.AddBeat(first);
    generator.ComputeTemplateWaveform(&single);
    ASSERT_EQ(single.size(), 1u);
    // The window of the beat at 20 runs from -60 to 179. For a single beat the 60 missing samples
    // are dropped instead of padded, which leaves 180 samples, 0 to 179.
    ASSERT_EQ(single[0]->size(), 180u);
    EXPECT_EQ((*single[0])[0], 0);
    EXPECT_EQ((*single[0])[179], 179);

    CTemplateECG both(1, AS::AT_BEAT_NORMAL);
    both.AddBeat(first);
    both.AddBeat(second);
    generator.ComputeTemplateWaveform(&both);
    // With more than one beat the full window of 240 samples is kept, and the early beat counts as
    // zero where it has no signal.
    ASSERT_EQ(both[0]->size(), 240u);
    EXPECT_EQ((*both[0])[0], 460);            // (920 + nothing) / 2
    // The early beat's window starts at -60, so its sample 0 falls on index 60. The later one
    // starts at 920 and has reached 980 there, which makes the mean 490.
    EXPECT_EQ((*both[0])[60], (0 + 980) / 2); // the early beat's first sample
    EXPECT_EQ(generator.GetUsedLeads(), std::vector<int>{0});

    options.SetChnlMaskTemplates(4); // no such lead
    CTemplateECG none(1, AS::AT_BEAT_NORMAL);
    none.AddBeat(second);
    EXPECT_THROW(generator.ComputeTemplateWaveform(&none), std::out_of_range);
}

TEST(TemplateWaveformGenerator, MergesOnlyWhenEnoughLeadsCorrelate) {
    CAnalysisTestRecording recording(200, 4000, 3);
    CVeltBeatDetectorOptions options;
    CTemplateWaveformGenerator generator(&recording, &options, nullptr);
    // Puts a template with one sine per lead straight into the container, without beats. The phase
    // differs from lead to lead, and an inverted lead is the exact negative of the plain one, so
    // two leads either match fully or are opposed. The container owns the template; the returned
    // pointer is good only while it stays there.
    const auto make = [&](int number, int type, const std::vector<bool>& inverted, std::size_t length = 240) {
        auto templ = std::make_shared<CTemplateECG>(number, type);
        for (std::size_t lead = 0; lead < inverted.size(); ++lead) {
            auto* channel = templ->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              5, 200, length);
            for (std::size_t i = 0; i < length; ++i)
                channel->push_back(std::int16_t((inverted[lead] ? -1 : 1) * 1000 * std::sin(double(i) / 7.0 + lead)));
        }
        recording.GetTemplates()[unsigned(number)] = templ;
        return templ.get();
    };
    struct Case {
        std::vector<bool> a, b;
        int typeB;
        std::size_t lengthB;
        bool merged;
    };
    // The first four cases use one lead, and the second to fourth each change one thing against
    // the first. The others change the number of matching leads: with three leads, two matches
    // merge and one match does not.
    const Case cases[] = {
        {{false}, {false}, AS::AT_BEAT_NORMAL, 240, true},
        {{false}, {true}, AS::AT_BEAT_NORMAL, 240, false},
        {{false}, {false}, AS::AT_BEAT_PVC, 240, false},                              // other beat type
        {{false}, {false}, AS::AT_BEAT_NORMAL, 239, false},                           // other length
        {{false, false}, {false, true}, AS::AT_BEAT_NORMAL, 240, false},              // two leads: both must match
        {{false, false, false}, {false, true, false}, AS::AT_BEAT_NORMAL, 240, true}, // three: two suffice
        {{false, false, false}, {true, false, true}, AS::AT_BEAT_NORMAL, 240, false},
    };
    for (const Case& c : cases) {
        // Drops what the case before left behind, so that the count at the end of the loop belongs
        // to this case alone.
        recording.GetTemplates().clear();
        CTemplateECG* a = make(1, AS::AT_BEAT_NORMAL, c.a);
        CTemplateECG* b = make(2, c.typeB, c.b, c.lengthB);
        EXPECT_EQ(generator.TryMergeTemplates(a, b, false), c.merged);
        // After a merge one of the two templates has left the container, so neither pointer is
        // used from here on.
        EXPECT_EQ(recording.GetTemplates().size(), c.merged ? 1u : 2u);
    }
}

TEST_F(TemplateGeneration, RhythmAnalysisMovesRelabelledBeatsToNewTemplates) {
    Build(TwoMorphologies(30, 120));
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, nullptr);
    ASSERT_TRUE(generator.GenerateTemplates());
    // The beats were all labelled normal or ventricular. Supraventricular templates found later
    // must therefore come from the analysis.
    ASSERT_TRUE(m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_SPRVNT).empty());
    const std::size_t supraventricular = m_pRecording->Generator().Truth().CountBeats(TS::EBeatType::Supraventricular);
    // Makes sure that the recording has enough of these beats for the comparisons below to mean
    // something.
    ASSERT_GT(supraventricular, 3u);

    CVELTRhythmAnalysisOptions options;
    CVELTRhythmAnalysis analysis(&options);
    // Relabels beats and moves them between the templates the generator made, so it has to run
    // after GenerateTemplates.
    analysis.Analyze(m_pRecording.get(), &m_Options);
    const auto templates = m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_SPRVNT);
    ASSERT_FALSE(templates.empty());
    int beats = 0;
    for (const CTemplateECG* templ : templates) {
        beats += templ->m_nBeatCount;
        for (const auto& beat : templ->m_vBeats)
            EXPECT_EQ((*beat)->GetTemplateNumber(), templ->m_nTemplateNumber);
    }
    // Equality shows that each relabelled beat sits in a supraventricular template. Against the
    // generator's own list only a lower bound is asked for, because the analysis may label further
    // beats supraventricular.
    EXPECT_EQ(std::size_t(beats), StartsOfType(AS::AT_BEAT_SPRVNT).size());
    EXPECT_GE(std::size_t(beats), supraventricular);
    // Also covers the templates the beats came from: one left behind among the normal beats would
    // differ in type from its template.
    for (const auto& [number, templ] : m_pRecording->GetTemplates())
        for (const auto& beat : templ->m_vBeats)
            EXPECT_EQ(int((*beat)->GetType()), templ->m_nBeatType);
}

TEST_F(TemplateGeneration, EditsKeepTemplatesConsistentWithTheirBeats) {
    Build(TwoMorphologies());
    m_Options.SetAutoMerge(0);
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, nullptr);
    ASSERT_TRUE(generator.GenerateTemplates());
    CTemplatesContainer& templates = m_pRecording->GetTemplates();
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();

    // Removing beats recomputes their template; the last beat of a template takes the template with it.
    CTemplateECG* ventricular = templates.GetTemplate(3);
    ASSERT_NE(ventricular, nullptr);
    // A copy, because deleting beats changes the list of the template itself.
    std::vector<CECGAnnotationSet::iterator> all(ventricular->m_vBeats);
    std::vector<CECGAnnotationSet::iterator> some(all.begin(), all.begin() + 2);
    // The beats must still carry number 3 in this call, since that is how their template is found.
    // The number is cleared only afterwards.
    generator.DeleteBeatsFromTemplates(some);
    for (auto& beat : some)
        (*beat)->SetTemplateNumber(-1);
    std::vector<double> rest;
    for (std::size_t i = 2; i < all.size(); ++i)
        rest.push_back((*all[i])->GetStart());
    ExpectWaveform(*templates.GetTemplate(3), rest);
    // These beats, unlike the first two, keep the number 3 although their template is gone.
    generator.DeleteBeatsFromTemplates(std::vector<CECGAnnotationSet::iterator>(all.begin() + 2, all.end()));
    EXPECT_EQ(templates.GetTemplate(3), nullptr);

    // A beat without a template gets a number above every number in use; its new template is merged into one of
    // the same shape, the templates with most beats tried first.
    m_Options.SetAutoMerge(1);
    // The number becomes 4 and not 3, which the beats removed last still carry. Merging is on, but
    // no other ventricular template is left to merge with, so the new one stays.
    generator.AddBeatsToTemplates({some[0]});
    EXPECT_EQ((*some[0])->GetTemplateNumber(), 4);
    ASSERT_NE(templates.GetTemplate(4), nullptr);
    EXPECT_EQ(templates.GetTemplate(4)->m_nBeatCount, 1);
    std::vector<CECGAnnotationSet::iterator> normal;
    // Finds the first normal beat of template 2; one is enough.
    for (auto it = set.BeginTop(); it != set.EndTop() && normal.size() < 1; ++it)
        if ((*it)->GetType() == AS::AT_BEAT_NORMAL && (*it)->GetTemplateNumber() == 2)
            normal.push_back(CECGAnnotationSet::iterator(it));
    const int before = templates.GetTemplate(1)->m_nBeatCount;
    (*normal[0])->SetTemplateNumber(-1);
    // Takes the beat out of the template object directly, without the generator. With its number
    // cleared as well, the beat now counts as new.
    templates.GetTemplate(2)->RemoveBeat(normal[0]);
    generator.AddBeatsToTemplates(normal);
    EXPECT_EQ(templates.GetTemplate(5), nullptr); // merged at once
    // Templates 1 and 2 both fit. Template 1 has at least as many beats from the alternation, and
    // template 2 has just lost one, so template 1 is tried first.
    EXPECT_EQ(templates.GetTemplate(1)->m_nBeatCount, before + 1);
    EXPECT_EQ((*normal[0])->GetTemplateNumber(), 1);

    // A shifted beat is recorded as a change, before and after.
    CTemplateWaveformGenerator::ChangeList changes;
    // Read before the shift, which moves the beat itself.
    const double start = (*normal[0])->GetStart();
    generator.ShiftBeat(normal[0], 3, &changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].m_PreviousAnnotation.GetStart(), start);
    EXPECT_EQ(changes[0].m_Annotation.GetStart(), start + 3);
    // A shift by 0 moves nothing and adds no entry to the list.
    generator.ShiftBeat(normal[0], 0, &changes);
    EXPECT_EQ(changes.size(), 1u);
}

// Beats taken out of their templates together leave the templates that taking them out one by one leaves: the same
// numbers, beat lists, counts and ranks, an emptied template erased, a beat named twice taken once, and one its
// template does not hold taken from nowhere.
TEST_F(TemplateGeneration, BeatsTakenOutTogetherLeaveWhatTakingThemOneByOneLeaves) {
    Build(TwoMorphologies());
    m_Options.SetAutoMerge(0);
    CTemplateWaveformGenerator generator(m_pRecording.get(), &m_Options, nullptr);
    ASSERT_TRUE(generator.GenerateTemplates());
    CTemplatesContainer& templates = m_pRecording->GetTemplates();
    ASSERT_NE(templates.GetTemplate(1), nullptr);
    ASSERT_NE(templates.GetTemplate(3), nullptr);
    // Copied before anything is removed, so the indices used below keep naming the same beats.
    const std::vector<CECGAnnotationSet::iterator> first(templates.GetTemplate(1)->m_vBeats);
    ASSERT_GT(first.size(), 6u);
    std::vector<CECGAnnotationSet::iterator> beats(templates.GetTemplate(3)->m_vBeats);
    // Beats of template 1 go between the ventricular ones, out of time order and with first[4]
    // twice, so the list is neither sorted nor grouped by template.
    beats.insert(beats.begin() + 1, {first[4], first[1], first[4]});
    beats.push_back(first[5]);
    // A beat of template 1 that names template 2, which does not hold it.
    (*first[5])->SetTemplateNumber(2);

    // The reference: the same templates, emptied of the same beats one at a time.
    CTemplatesContainer reference;
    // Each template is copied, not just its pointer, so that removing beats from the reference
    // leaves the recording's templates alone. The copied lists still point at the same
    // annotations.
    for (const auto& [number, templ] : templates) {
        auto copy = std::make_shared<CTemplateECG>(*templ);
        reference.emplace(number, copy);
    }
    CTemplatesModifier one(&reference);
    for (const auto& beat : beats)
        one.RemoveBeat(beat);
    generator.DeleteBeatsFromTemplates(beats);

    ASSERT_EQ(templates.size(), reference.size());
    EXPECT_EQ(templates.GetTemplate(3), nullptr);
    // Waveforms are left out of the comparison: the modifier changes lists, counts and ranks, and
    // has no recording to compute them from.
    for (const auto& [number, templ] : reference) {
        SCOPED_TRACE(number);
        const CTemplateECG* got = templates.GetTemplate(int(number));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->m_nBeatCount, templ->m_nBeatCount);
        EXPECT_EQ(got->m_nRank, templ->m_nRank);
        EXPECT_TRUE(got->m_vBeats == templ->m_vBeats);
    }
    // Only first[4] and first[1] are gone: the repeated entry counts once, and first[5] stays
    // because it names template 2.
    EXPECT_EQ(templates.GetTemplate(1)->m_nBeatCount, int(first.size()) - 2);
}

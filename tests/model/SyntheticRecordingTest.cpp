// A synthetic 2-lead recording read through the recording model: windows at chunk edges give the generator's
// samples and exactly the beats that fall in them.

#include "model/Holter.h"

#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::TestSupport;

namespace {

// Takes its header values and annotations from the generator's truth once, in the constructor, and
// renders samples when a window is asked for. Signal and beats thus come from one source and can
// be compared window by window.
class CSyntheticRecording : public CHolter {
public:
    explicit CSyntheticRecording(const SSyntheticHolterOptions& options) : CHolter("SYNTHETIC", ""), m_Gen(options) {
        const SHolterTruth& truth = m_Gen.Truth();
        SetSampleRate(unsigned(truth.samplingRate));
        SetResolution(200);
        SetNumberOfLeads(truth.leads);
        SetSamplesPerLead(int(truth.samplesPerLead));
        const auto start = boost::posix_time::ptime(
            boost::gregorian::date(truth.start.year, truth.start.month, truth.start.day),
            boost::posix_time::time_duration(truth.start.hour, truth.start.minute, truth.start.second));
        SetStartTime(start);
        // Multiplying before dividing keeps the part below a second: 24000 samples at 200 Hz give
        // 120000 ms.
        SetEndTime(start + boost::posix_time::milliseconds(truth.samplesPerLead * 1000 / truth.samplingRate));
        // Beats with their RR children, as the analysis leaves them.
        double previous = -1;
        for (const SBeat& b : truth.beats) {
            auto beat = GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL);
            beat->SetStart(double(b.sample));
            // The first beat has no predecessor, marked by -1, and so gets no RR child.
            if (previous >= 0) {
                auto rr = GetAnnotationSet().AddAnnotationOfTypeUnder(AT_RR_VALUE, beat.get());
                rr->SetStart(double(b.sample));
                // The difference is a double, so the fraction survives until int() cuts it: 100
                // samples at 128 Hz are 781.25 and are stored as "781 ms".
                rr->SetValue(std::to_string(int((b.sample - previous) * 1000 / truth.samplingRate)) + " ms");
            }
            previous = double(b.sample);
        }
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        const int leads = m_Gen.Leads();
        // The cast comes before the multiplication so that the size is computed in size_t and not
        // in 32 bits.
        std::vector<std::int16_t> interleaved(std::size_t(sampleCount) * leads);
        m_Gen.Render(startSample, sampleCount, interleaved);
        for (int lead = 0; lead < leads; ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            // Picks one lead out of the interleaved buffer: with two leads, sample 3 of lead 1
            // lies at index 3 * 2 + 1 = 7.
            for (unsigned i = 0; i < sampleCount; ++i)
                channel->push_back(interleaved[std::size_t(i) * leads + lead]);
        }
        return chunk;
    }

    const CSyntheticHolter& Generator() const { return m_Gen; }

private:
    CSyntheticHolter m_Gen;
};

// A fixed seed and no extra events make runs repeatable; 120 s at 200 Hz give 24000 samples per
// lead.
SSyntheticHolterOptions TwoLeads() {
    SSyntheticHolterOptions options;
    options.leads = 2;
    options.samplingRate = 200;
    options.durationSeconds = 120;
    options.mix = SEventMix::None();
    options.seed = 7;
    return options;
}

} // namespace

TEST(SyntheticRecording, WindowsAtChunkEdgesGiveTheRightSamplesAndBeats) {
    CSyntheticRecording r(TwoLeads());
    const auto& beats = r.Generator().Truth().beats;
    ASSERT_GT(beats.size(), 20u);
    const std::vector<std::int16_t> lead0 = r.Generator().RenderLead(0), lead1 = r.Generator().RenderLead(1);

    // Windows that start on a beat, end on a beat (the end is inclusive for annotations), and sit between beats.
    const unsigned b5 = unsigned(beats[5].sample), b6 = unsigned(beats[6].sample), b9 = unsigned(beats[9].sample);
    // In order, the windows hold beats 5 and 6, beat 6 alone (its end falls on the beat), no beat,
    // beats 6 to 8 (the end is one sample before beat 9), the start of the recording, and a
    // request for 500 samples where 50 are left.
    const std::pair<unsigned, unsigned> windows[] = {{b5, b6 - b5},
                                                     {b5 + 1, b6 - b5 - 1},
                                                     {b5 + 1, b6 - b5 - 2},
                                                     {b6 - 1, b9 - b6},
                                                     {0, 100},
                                                     {unsigned(lead0.size()) - 50, 500}};
    for (auto [start, count] : windows) {
        SCOPED_TRACE(testing::Message() << "window " << start << " + " << count);
        CHolterECGPtr chunk = r.GetECG(start, count, false);
        // The range is read back from the chunk and not taken from the request, because the last
        // window asks for more samples than the recording has.
        const unsigned s = chunk->GetStartSample(), e = chunk->GetEndSample();
        ASSERT_EQ(chunk->size(), 2u);
        // For samples the end is exclusive, so the lead holds e - s values, while the beat loop
        // below accepts a beat at e itself.
        ASSERT_EQ(chunk->GetLead(0)->size(), e - s);
        for (unsigned i = s; i < e; ++i) {
            ASSERT_EQ(chunk->GetLead(0)->at(i - s), lead0[i]);
            ASSERT_EQ(chunk->GetLead(1)->at(i - s), lead1[i]);
        }
        std::vector<double> expected, copied;
        for (const SBeat& b : beats)
            if (b.sample >= s && b.sample <= e)
                expected.push_back(double(b.sample - s));
        auto* set = chunk->GetAnnotationSet(0);
        for (auto it = set->BeginTop(); it != set->EndTop(); ++it) {
            copied.push_back((*it)->GetStart());
            // RR children travel with their beats, shifted alike.
            for (auto& child : set->GetAnnotationsBelow(it->get()))
                EXPECT_DOUBLE_EQ(child->GetStart(), (*it)->GetStart());
        }
        // Starts are relative to the window, and comparing the vectors whole also catches a
        // missing, doubled or misplaced beat.
        EXPECT_EQ(copied, expected);
        EXPECT_EQ(chunk->GetSourceAnnotations().size(), expected.size());
    }
}

// Sends samples to a time and back. At 200 Hz a sample lasts 5 ms, so 199 and 200 lie on both
// sides of the first full second, and 23999 is the last sample.
TEST(SyntheticRecording, TimesAndSamplesAgree) {
    CSyntheticRecording r(TwoLeads());
    for (int sample : {0, 1, 199, 200, 12345, 23999}) {
        const auto t = r.GetSampleTime(sample);
        EXPECT_EQ(r.TimeToSample(t), sample);
    }
    // Samples 400 to 600 are the third second. Asking by period must give 200 samples again, not
    // one more or less for the end of the period.
    const auto window = r.SampleRangeToPeriod(400, 200);
    CHolterECGPtr byTime = r.GetECG(window, false);
    EXPECT_EQ(byTime->GetStartSample(), 400u);
    EXPECT_EQ(byTime->GetSampleCount(), 200u);
}

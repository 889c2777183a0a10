// The trigger-jitter correction on recordings whose signal is known sample by sample: beats displaced from their R
// peaks move back onto them; the window at the recording's ends, flat windows, rectified deflections, beats that
// never move and channel selections.

#include "analysis/jitter/TriggerJitter.h"
#include "analysis/jitter/TriggerJitterOptions.h"

#include "model/HolterECG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velt;
using namespace Velt::Jitter;
namespace AS = Velt::AnnotationSpecification;

namespace {

// A recording whose samples come from a function of (lead, sample); it notes each window read.
class CSignalRecording : public CHolter {
public:
    CSignalRecording(unsigned rate, int samples, int leads, std::function<int(int, long long)> signal)
        : CHolter("TEST", ""), m_Signal(std::move(signal)) {
        SetSampleRate(rate);
        SetResolution(5);
        SetNumberOfLeads(leads);
        SetSamplesPerLead(samples);
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        reads.push_back({startSample, sampleCount});
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        for (int lead = 0; lead < GetNumberOfLeads(); ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            for (unsigned i = 0; i < sampleCount; ++i)
                channel->push_back(std::int16_t(m_Signal(lead, (long long)startSample + i)));
        }
        return chunk;
    }
    CECGAnnotationPtr AddBeat(double position, AS::ANNOTATION_TYPE type = AS::AT_BEAT_NORMAL) {
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(type));
        beat->SetStart(position);
        return *GetAnnotationSet().AddSiblingAnnotationTimeOrdered(beat);
    }
    std::vector<std::pair<unsigned, unsigned>> reads;

private:
    std::function<int(int, long long)> m_Signal;
};

// A narrow QRS peak (a triangle 8 samples wide each side) at each given sample, with a different height per lead.
int Qrs(const std::vector<long long>& peaks, int lead, long long x) {
    int value = 0;
    for (long long p : peaks) {
        const long long d = std::llabs(x - p);
        if (d < 8)
            value += int((8 - d) * (100 + 40 * lead));
    }
    return value;
}

const ChannelFlags kAll = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

} // namespace

TEST(TriggerJitterTest, DisplacedBeatsMoveOntoTheirPeaks) {
    const std::vector<long long> peaks = {300, 500, 700, 900, 1100, 1300};
    const int offsets[] = {-6, 5, 0, -3, 7, 2};
    for (int leads : {1, 3}) {
        SCOPED_TRACE(leads);
        CSignalRecording recording(250, 2000, leads, [&](int lead, long long x) { return Qrs(peaks, lead, x); });
        for (std::size_t i = 0; i < peaks.size(); ++i)
            recording.AddBeat(double(peaks[i] + offsets[i]) + (offsets[i] == 0 ? 0.25 : 0.0));
        std::vector<int> progress;
        ApplyTriggerJitter(recording, recording.GetAnnotationSet(), kAll, [&](int p) { progress.push_back(p); });
        std::size_t i = 0;
        for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it, ++i)
            // A beat already on its peak keeps its fraction.
            EXPECT_EQ((*it)->GetStart(), double(peaks[i]) + (offsets[i] == 0 ? 0.25 : 0.0)) << i;
        EXPECT_EQ(progress.front(), 0);
        EXPECT_GE(progress.back(), 99); // a float sum of 100 / n, truncated
        EXPECT_EQ(progress.size(), peaks.size() + 1);
    }
}

TEST(TriggerJitterTest, WindowAtTheRecordingsEnds) {
    CSignalRecording recording(250, 1000, 1, [](int, long long) { return 0; });
    auto early = recording.AddBeat(5);
    auto late = recording.AddBeat(990);
    RetriggerBeat(recording, *early, kAll);
    RetriggerBeat(recording, *late, kAll);
    ASSERT_EQ(recording.reads.size(), 2u);
    EXPECT_EQ(recording.reads[0], (std::pair<unsigned, unsigned>{0, 30}));   // h = 25: 5 + 25
    EXPECT_EQ(recording.reads[1], (std::pair<unsigned, unsigned>{965, 34})); // ends one sample before the end
    CSignalRecording slow(128, 1000, 1, [](int, long long) { return 0; });
    RetriggerBeat(slow, *slow.AddBeat(500), kAll);
    EXPECT_EQ(slow.reads[0], (std::pair<unsigned, unsigned>{488, 24})); // h = 12, not 12.8
}

TEST(TriggerJitterTest, BeatsThatStayWhereTheyAre) {
    // A flat signal, an artefact and a calibration pulse on a peak's flank, and no channel selected.
    CSignalRecording flat(250, 2000, 1, [](int, long long) { return 7; });
    auto beat = flat.AddBeat(100.5);
    EXPECT_FALSE(RetriggerBeat(flat, *beat, kAll));
    EXPECT_EQ(beat->GetStart(), 100.5);

    const std::vector<long long> peaks = {300, 600, 900};
    CSignalRecording recording(250, 2000, 3, [&](int lead, long long x) { return Qrs(peaks, lead, x); });
    auto artefact = recording.AddBeat(303, AS::AT_BEAT_ARTEFACT);
    auto calibration = recording.AddBeat(604, AS::AT_BEAT_CALIB);
    auto normal = recording.AddBeat(897);
    ApplyTriggerJitter(recording, recording.GetAnnotationSet(), ChannelFlags{});
    EXPECT_EQ(normal->GetStart(), 897.0) << "no channel selected";
    ApplyTriggerJitter(recording, recording.GetAnnotationSet(), kAll);
    EXPECT_EQ(artefact->GetStart(), 303.0);
    EXPECT_EQ(calibration->GetStart(), 604.0);
    EXPECT_EQ(normal->GetStart(), 900.0);
}

TEST(TriggerJitterTest, OneLeadIsRectifiedSoADeepWaveCanBeThePeak) {
    // A small R wave at 300 and a deep S wave at 306.
    CSignalRecording recording(250, 1000, 1, [](int, long long x) {
        if (std::llabs(x - 300) < 4)
            return int(4 - std::llabs(x - 300)) * 50;
        if (std::llabs(x - 306) < 4)
            return -int(4 - std::llabs(x - 306)) * 300;
        return 0;
    });
    auto beat = recording.AddBeat(301);
    RetriggerBeat(recording, *beat, kAll);
    EXPECT_EQ(beat->GetStart(), 306.0);
}

TEST(TriggerJitterOptionsTest, BothKeysAreAlwaysWrittenAndAllLeadsIgnoresTheMask) {
    CTriggerJitterOptions options;
    EXPECT_EQ(options.GetChnlMask(), 0xFFFF);
    EXPECT_EQ(options.GetUseAllLeads(), 1);
    std::string text;
    options.ToIniText(text, CTriggerJitterOptions());
    EXPECT_NE(text.find("ChnlMask=65535"), std::string::npos) << text;
    EXPECT_NE(text.find("UseAllLeads=1"), std::string::npos) << text;
}

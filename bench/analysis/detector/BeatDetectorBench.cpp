// Beat detector throughput: samples per second per lead, and the time for a 24-hour, 3-lead, 200 Hz recording on
// one core. The recording is rendered into memory first, so that only the detector (with the minute reads through
// the recording model) is timed; the same hour is also analysed as an in-memory ECG, which skips the chunk copies,
// with the processor's AVX2 (where it has it) and with the baseline instructions.

#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/detector/DetectorLanes.h"

#include "model/ECG.h"
#include "model/ECGAnnotationSet.h"
#include "model/Holter.h"
#include "tests/support/Digest.h"
#include "tests/support/SyntheticHolter.h"

#include <benchmark/benchmark.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Velt;
using namespace Velt::TestSupport;

namespace {

class CRenderedRecording : public CHolter {
public:
    explicit CRenderedRecording(const SSyntheticHolterOptions& options) : CHolter("RENDERED", "") {
        CSyntheticHolter gen(options);
        m_nLeads = gen.Leads();
        SetSampleRate(unsigned(options.samplingRate));
        SetResolution(200);
        SetNumberOfLeads(m_nLeads);
        SetSamplesPerLead(int(gen.SamplesPerLead()));
        const auto start = boost::posix_time::ptime(boost::gregorian::date(2024, 1, 15), {8, 0, 0});
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::milliseconds(gen.SamplesPerLead() * 1000 / options.samplingRate));
        m_Samples = gen.RenderAll();
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        for (int lead = 0; lead < m_nLeads; ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            channel->resize(sampleCount);
            const std::int16_t* from = m_Samples.data() + std::size_t(startSample) * std::size_t(m_nLeads);
            for (unsigned i = 0; i < sampleCount; ++i)
                (*channel)[i] = from[std::size_t(i) * std::size_t(m_nLeads) + std::size_t(lead)];
        }
        return chunk;
    }

private:
    int m_nLeads = 0;
    std::vector<std::int16_t> m_Samples;
};

SSyntheticHolterOptions Options(double seconds) {
    SSyntheticHolterOptions o;
    o.leads = 3;
    o.samplingRate = 200;
    o.durationSeconds = seconds;
    o.mix = SEventMix::Typical();
    o.seed = 17;
    return o;
}

// A digest of everything the detector produced (its event store and the written annotations), shown as the
// benchmark's label: a speed-up must leave it unchanged.
std::uint64_t Digest(const Sordel::CVeltBeatDetector& detector, const CECGAnnotationSet& out) {
    CDigest digest;
    for (const auto& e : detector.Events().Events()) {
        const std::int64_t position = e.position;
        const std::int64_t code = e.code;
        digest.MixValue(position);
        digest.MixValue(code);
    }
    for (auto it = out.BeginTop(); it != out.EndTop(); ++it) {
        const double start = (*it)->GetStart(), end = (*it)->GetEnd();
        const int type = int((*it)->GetType()), tid = (*it)->GetTemplateNumber();
        digest.MixValue(start);
        digest.MixValue(end);
        digest.MixValue(type);
        digest.MixValue(tid);
    }
    return digest.Value();
}

void Label(benchmark::State& state, const Sordel::CVeltBeatDetector& detector, const CECGAnnotationSet& out) {
    state.PauseTiming();
    char text[32];
    std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(Digest(detector, out)));
    state.SetLabel(text);
    state.ResumeTiming();
}

// Without a thread count the detector's default (the recording read ahead, the rest on the calling thread).
void Run(benchmark::State& state, CRenderedRecording& recording, int threads = -1) {
    const double leadSamples = double(recording.GetSamplesPerLead()) / 2.0; // at the internal rate
    bool labelled = false;
    for (auto _ : state) {
        Sordel::CVeltBeatDetector detector;
        if (threads >= 0)
            detector.SetThreadCount(threads);
        CECGAnnotationSet out;
        benchmark::DoNotOptimize(detector.Analyze(&recording, &out, nullptr));
        state.counters["beats"] = double(out.TopLevelCount());
        if (!labelled)
            Label(state, detector, out);
        labelled = true;
    }
    state.counters["samples/s per lead"] =
        benchmark::Counter(leadSamples * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DetectorOneHour(benchmark::State& state) {
    static CRenderedRecording recording(Options(3600));
    Run(state, recording);
}
BENCHMARK(BM_DetectorOneHour)->Unit(benchmark::kMillisecond);

// The hour on one thread and on several (the noise steps beside the detection): the same digest, the wall time apart.
void BM_DetectorOneHourOnThreads(benchmark::State& state) {
    static CRenderedRecording recording(Options(3600));
    Run(state, recording, int(state.range(0)));
    state.counters["threads"] = double(state.range(0));
}
BENCHMARK(BM_DetectorOneHourOnThreads)->Arg(1)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectorOneHourFromECG(benchmark::State& state) {
    static CRenderedRecording recording(Options(3600));
    static CHolterECGPtr ecg = recording.GetChunck(0, unsigned(recording.GetSamplesPerLead()));
    const double leadSamples = double(recording.GetSamplesPerLead()) / 2.0;
    bool labelled = false;
    for (auto _ : state) {
        Sordel::CVeltBeatDetector detector;
        CECGAnnotationSet out;
        benchmark::DoNotOptimize(detector.Analyze(static_cast<CECG*>(ecg.get()), &out, nullptr));
        state.counters["beats"] = double(out.TopLevelCount());
        if (!labelled)
            Label(state, detector, out);
        labelled = true;
    }
    state.counters["samples/s per lead"] =
        benchmark::Counter(leadSamples * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectorOneHourFromECG)->Unit(benchmark::kMillisecond);

// The same with the baseline instructions only (the side-by-side loops without AVX2, as on a processor without it).
void BM_DetectorOneHourFromECGBaseline(benchmark::State& state) {
    Sordel::g_bWideInstructionsAllowed = false;
    BM_DetectorOneHourFromECG(state);
    Sordel::g_bWideInstructionsAllowed = true;
}
BENCHMARK(BM_DetectorOneHourFromECGBaseline)->Unit(benchmark::kMillisecond);

void BM_DetectorDayThreeLeads200Hz(benchmark::State& state) {
    static CRenderedRecording recording(Options(24 * 3600));
    Run(state, recording);
}
BENCHMARK(BM_DetectorDayThreeLeads200Hz)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

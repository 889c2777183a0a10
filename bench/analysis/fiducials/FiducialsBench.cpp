// Measuring the representative beats of the families of a 24-hour, 12-lead recording: 2880 families of 30 s, each
// representative beat measured on its global signal and its twelve leads and written as annotations, as the
// beat-to-beat analysis does for time families (aim: under 1 s). The heart rate follows a day (slower at night). A
// second benchmark builds one family's representative beat from its 30 s excerpt first, the other half of that
// analysis' work per family.

#include "analysis/fiducials/FiducialPointDetector.h"
#include "analysis/fiducials/SignalConditioning.h"
#include "model/ECGAnnotationSet.h"
#include "model/LeadAnnotationMap.h"
#include "tests/support/SyntheticBeats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Velt;
using namespace Velt::Fiducials;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kFamilies = 24 * 3600 / 30;

void AddLeads(CECG& ecg, const TestSupport::CSyntheticBeats& beats,
              const std::vector<std::vector<std::int16_t>>& leads) {
    for (std::size_t lead = 0; lead < leads.size(); ++lead)
        ecg.AddChannel(LeadFromCode(TestSupport::CSyntheticBeats::LeadCode(int(lead))),
                       std::uint16_t(beats.Options().countsPerMillivolt), beats.Options().sampleRate, 5000)
            ->assign(leads[lead].begin(), leads[lead].end());
}

// The RR interval of the family starting at a second of the day: 1050 ms at 3 in the morning, 750 ms at 3 in the
// afternoon, with a little beat-to-beat variation.
double RRAt(int family) {
    const double hours = family * 30.0 / 3600.0;
    return 900.0 + 150.0 * std::cos(2 * 3.141592653589793 * (hours - 3.0) / 24.0) + 20.0 * std::sin(family * 0.7);
}

std::vector<std::unique_ptr<CMedianECG>> DayOfRepresentativeBeats(int rate) {
    std::vector<std::unique_ptr<CMedianECG>> beats;
    beats.reserve(kFamilies);
    for (int family = 0; family < kFamilies; ++family) {
        TestSupport::SSyntheticBeatOptions options;
        options.sampleRate = rate;
        options.rrMs = RRAt(family);
        const TestSupport::CSyntheticBeats synthetic(options);
        auto median = std::make_unique<CMedianECG>();
        AddLeads(*median, synthetic, synthetic.RepresentativeBeat());
        median->m_fRR = float(options.rrMs);
        beats.push_back(std::move(median));
    }
    return beats;
}

// The request of the beat-to-beat analysis: the points of its measures and the isoelectric point on every lead and
// on the global lead.
CLeadAnnotationMap Request(const CECG& ecg) {
    std::set<CLeadID> leads{LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)};
    for (const CDataChannelPtr& channel : ecg)
        leads.insert(channel->GetLeadID());
    CLeadAnnotationMap request;
    for (ANNOTATION_TYPE type : {AT_PON, AT_POFF, AT_QON, AT_SOFF, AT_TOFF, AT_TMAX, AT_ISO})
        request.AddAvailable(CAnnotationID(type), leads);
    request.SetDefaultCount(1);
    request.Rebuild();
    return request;
}

// Measures families [first, end) of the day; the number measured.
std::size_t MeasureFamilies(const std::vector<std::unique_ptr<CMedianECG>>& beats, const CLeadAnnotationMap& request,
                            std::size_t first, std::size_t end) {
    std::size_t measured = 0;
    for (std::size_t f = first; f < end; ++f) {
        const CFiducialPointDetector detector(FiducialDetectionOptions{}, beats[f].get());
        CECGAnnotationSet family;
        if (detector.Succeeded() && WriteRepresentativeBeatAnnotations(detector, request, &family))
            ++measured;
    }
    return measured;
}

void BM_MeasureRepresentativeBeatsOfADay(benchmark::State& state) {
    const auto beats = DayOfRepresentativeBeats(int(state.range(0)));
    const CLeadAnnotationMap request = Request(*beats.front());
    std::size_t measured = 0;
    for (auto _ : state)
        measured = MeasureFamilies(beats, request, 0, beats.size());
    state.counters["families"] = double(measured);
}
BENCHMARK(BM_MeasureRepresentativeBeatsOfADay)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same families shared out to four threads: detectors share nothing, so families can be measured side by side.
void BM_MeasureRepresentativeBeatsOfADayOnFourThreads(benchmark::State& state) {
    const auto beats = DayOfRepresentativeBeats(int(state.range(0)));
    const CLeadAnnotationMap request = Request(*beats.front());
    constexpr std::size_t kThreads = 4;
    std::size_t measured = 0;
    for (auto _ : state) {
        std::vector<std::size_t> counts(kThreads, 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                counts[t] =
                    MeasureFamilies(beats, request, beats.size() * t / kThreads, beats.size() * (t + 1) / kThreads);
            });
        for (std::thread& thread : threads)
            thread.join();
        measured = 0;
        for (std::size_t count : counts)
            measured += count;
    }
    state.counters["families"] = double(measured);
}
BENCHMARK(BM_MeasureRepresentativeBeatsOfADayOnFourThreads)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BuildAndMeasureOneFamily(benchmark::State& state) {
    TestSupport::SSyntheticBeatOptions options;
    options.sampleRate = int(state.range(0));
    options.rrMs = 850;
    options.rrJitterMs = 30;
    options.baselineWanderMicrovolts = 100;
    options.noiseMicrovolts = 10;
    const TestSupport::CSyntheticBeats synthetic(options);
    const TestSupport::CSyntheticBeats::SStretch stretch = synthetic.Stretch(30.0);
    CECG ecg;
    AddLeads(ecg, synthetic, stretch.leads);
    LeadPointSeries positions, states;
    const std::vector<float> peaks(stretch.rPeaks.begin(), stretch.rPeaks.end());
    for (const CDataChannelPtr& channel : ecg) {
        positions[channel->GetLeadID()] = peaks;
        states[channel->GetLeadID()] = std::vector<float>(peaks.size(), 0.0f);
    }
    positions[LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)] = peaks;
    states[LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)] = std::vector<float>(peaks.size(), 0.0f);
    FiducialDetectionOptions rebuild;
    rebuild.m_bRebuildMedian = true;
    for (auto _ : state) {
        const CFiducialPointDetector detector(&ecg, rebuild, positions, states);
        benchmark::DoNotOptimize(detector.GetMedianECG());
    }
}
BENCHMARK(BM_BuildAndMeasureOneFamily)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The resampling of the search: a 1.2 s beat from 200 to 250 Hz, and its first 0.45 s from 250 to 1000 Hz.
void BM_ResampleBeat(benchmark::State& state) {
    TestSupport::SSyntheticBeatOptions options;
    options.sampleRate = 200;
    const std::vector<std::int16_t> beat = TestSupport::CSyntheticBeats(options).RepresentativeBeat()[1];
    std::vector<std::int16_t> at250(300);
    std::vector<std::int32_t> head(113), at1000(452);
    for (auto _ : state) {
        ResampleSinc(beat.data(), at250.data(), 200, int(beat.size()), int(at250.size()));
        std::copy(at250.begin(), at250.begin() + 113, head.begin());
        ResampleSinc(head.data(), at1000.data(), 250, int(head.size()), int(at1000.size()));
        benchmark::DoNotOptimize(at1000.data());
    }
}
BENCHMARK(BM_ResampleBeat)->Unit(benchmark::kMicrosecond);

} // namespace

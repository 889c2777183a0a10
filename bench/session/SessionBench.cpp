// Saving and loading the session of a 24-hour, 3-lead, 200 Hz recording with 100,000 beats (each with its template
// number, RR and heart-rate labels): what the user waits for on every save, open and undo, and what the analyses that
// change the whole recording keep before they start.

#include "analysis/TemplatesModifier.h"
#include "session/SessionFile.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace Velt;
namespace AS = Velt::AnnotationSpecification;

namespace {

class CBenchHolter : public CHolter {
public:
    CBenchHolter() : CHolter("bench", "") {
        SetSampleRate(200);
        SetResolution(400);
        SetNumberOfLeads(3);
        SetSamplesPerLead(200 * 86400);
        const auto start = boost::posix_time::time_from_string("2024-01-02 08:00:00");
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::hours(24));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

std::unique_ptr<CBenchHolter> DayRecording() {
    auto recording = std::make_unique<CBenchHolter>();
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    for (int i = 0; i < 100000; ++i) {
        const bool pvc = i % 50 == 49;
        auto beat = set.AddAnnotationOfType(pvc ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL);
        beat->SetStart(100.0 + i * 172.0);
        beat->SetTemplateNumber(pvc ? 2 : 1);
        auto rr = set.AddAnnotationOfTypeUnder(AS::AT_RR_VALUE, beat);
        rr->SetStart(beat->GetStart());
        rr->SetValue("860 ms");
        set.AddAnnotationOfTypeUnder(AS::AT_HR, beat)->SetValue("70 bpm");
    }
    for (auto [number, type] : {std::pair{1, int(AS::AT_BEAT_NORMAL)}, std::pair{2, int(AS::AT_BEAT_PVC)}}) {
        auto templ = std::make_shared<CTemplateECG>(number, type);
        for (const char* lead : {"I", "II", "V1"})
            templ->AddChannel(MakeLeadIDFromLabel(lead), 400, 200, 200)->assign(200, std::int16_t(number));
        recording->GetTemplates()[unsigned(number)] = templ;
    }
    Sordel::CTemplatesModifier(&recording->GetTemplates()).AddBeats(set);
    return recording;
}

void BM_SaveDaySession(benchmark::State& state) {
    static auto recording = DayRecording();
    const auto path = (std::filesystem::temp_directory_path() / "velt_session_bench.ovra").string();
    for (auto _ : state)
        Session::SaveRecordingSession(*recording, path, "status");
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
// Wall time: the beats are counted and written on several threads.
BENCHMARK(BM_SaveDaySession)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full state a bulk change (the rhythm analysis of the recording) keeps first: the image, deflated.
void BM_KeepDaySessionImage(benchmark::State& state) {
    static auto recording = DayRecording();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = Session::KeepSessionImage(*recording, "status").size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_KeepDaySessionImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDaySession(benchmark::State& state) {
    auto source = DayRecording();
    const auto path = (std::filesystem::temp_directory_path() / "velt_session_bench_load.ovra").string();
    Session::SaveRecordingSession(*source, path, "status");
    CBenchHolter target;
    std::string status;
    for (auto _ : state)
        benchmark::DoNotOptimize(Session::LoadRecordingSession(target, path, &status));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadDaySession)->Unit(benchmark::kMillisecond);

} // namespace

// Template generation over a 24-hour, 2-lead, 200 Hz synthetic recording (about 100,000 beats in three templates
// of two shapes): collecting the beats, averaging up to "MaxNumOfBeats" beats per template and merging.

#include "analysis/TemplateWaveformGenerator.h"

#include "tests/support/SyntheticHolter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Velt;
using namespace Velt::Sordel;
using namespace Velt::AnnotationSpecification;
namespace TS = Velt::TestSupport;

namespace {

class CSyntheticDay : public CHolter {
public:
    explicit CSyntheticDay(const TS::SSyntheticHolterOptions& options) : CHolter("DAY", ""), m_Generator(options) {
        SetSampleRate(unsigned(options.samplingRate));
        SetResolution(5);
        SetNumberOfLeads(options.leads);
        SetSamplesPerLead(int(m_Generator.SamplesPerLead()));
        CECGAnnotationSet& set = GetAnnotationSet();
        auto hint = set.BeginTop();
        int normal = 0;
        for (const TS::SBeat& beat : m_Generator.Truth().beats) {
            const bool ventricular = beat.type == TS::EBeatType::Ventricular;
            auto annotation =
                std::make_shared<CECGAnnotation>(CAnnotationID(ventricular ? AT_BEAT_PVC : AT_BEAT_NORMAL));
            annotation->SetStart(double(beat.sample));
            annotation->SetTemplateNumber(ventricular ? 3 : 1 + (normal++ % 2));
            hint = CECGAnnotationSet::sibling_iterator(set.AddSiblingAnnotationTimeOrdered(annotation, hint));
        }
    }
    CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        CHolterECGPtr chunk = CreateChunk(start, count);
        const int leads = GetNumberOfLeads();
        std::vector<std::int16_t> samples(std::size_t(count) * std::size_t(leads));
        m_Generator.Render(start, count, samples);
        for (int lead = 0; lead < leads; ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), count);
            for (unsigned i = 0; i < count; ++i)
                channel->push_back(samples[std::size_t(i) * std::size_t(leads) + std::size_t(lead)]);
        }
        return chunk;
    }

private:
    TS::CSyntheticHolter m_Generator;
};

// Two leads at 200 Hz, of the length given, without events.
TS::SSyntheticHolterOptions TwoLeads(int seconds) {
    TS::SSyntheticHolterOptions options;
    options.leads = 2;
    options.samplingRate = 200;
    options.durationSeconds = seconds;
    options.mix = TS::SEventMix::None();
    return options;
}

void BM_GenerateTemplatesForADay(benchmark::State& state) {
    TS::SSyntheticHolterOptions options = TwoLeads(86400);
    options.mix.vpbPerHour = 30;
    CSyntheticDay recording(options);
    CVeltBeatDetectorOptions detector;
    for (auto _ : state) {
        CTemplateWaveformGenerator generator(&recording, &detector, nullptr);
        benchmark::DoNotOptimize(generator.GenerateTemplates());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(recording.GetAnnotationSet().TopLevelCount()));
}
BENCHMARK(BM_GenerateTemplatesForADay)->Unit(benchmark::kMillisecond);

// Explode Template on a template of the thousand beats it allows (17 minutes of one shape): each beat made a
// template of its own with its waveform, in one pass (arg 1), or beside it as the page did it before, each beat
// taken out and put in one by one with the templates ranked at every step (arg 0).
void BM_ExplodeATemplateOfAThousandBeats(benchmark::State& state) {
    CSyntheticDay recording(TwoLeads(1000));
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    CVeltBeatDetectorOptions detector;
    const bool onePass = state.range(0) == 1;
    std::size_t beats = 0;
    for (auto _ : state) {
        state.PauseTiming();
        recording.GetTemplates().clear();
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            (*it)->SetTemplateNumber(1);
        CTemplateWaveformGenerator generator(&recording, &detector, nullptr);
        generator.AddBeats(set);
        CTemplateECG* templ = recording.GetTemplates().GetTemplate(1);
        beats = templ->m_vBeats.size();
        CTemplateWaveformGenerator::ChangeList moved;
        state.ResumeTiming();
        if (onePass) {
            generator.ExplodeTemplate(templ, 2, &moved);
        } else {
            int next = 2;
            for (const CTemplateECG::BeatPosition& beat : std::vector<CTemplateECG::BeatPosition>(templ->m_vBeats)) {
                generator.RemoveBeat(beat);
                (*beat)->SetTemplateNumber(next);
                generator.AddBeat(beat);
                generator.ComputeTemplateWaveform(recording.GetTemplates().GetTemplate(next++));
            }
            generator.DeleteTemplate(1);
            generator.RenumberTemplates();
        }
        benchmark::DoNotOptimize(recording.GetTemplates().size());
    }
    state.counters["beats"] = double(beats);
}
BENCHMARK(BM_ExplodeATemplateOfAThousandBeats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

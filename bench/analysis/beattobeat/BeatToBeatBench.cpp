// The beat measures of a 24-hour, 3-lead recording at 200 Hz (aim: under 2 s on one core): 2880 families of 30 s,
// each family's excerpt read, its representative beat built and measured, and its ST and T-wave measures added, as a
// run of beat measures does. The day repeats a ten-minute stretch of synthetic beats with a slow RR drift, so that it
// is made in seconds. Measured on one thread and with the families measured side by side on four.

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"

#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "tests/support/SyntheticBeats.h"

#include <benchmark/benchmark.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kRate = 200;
constexpr double kTileSeconds = 600;
constexpr int kTiles = 24 * 6;

// A day made of one ten-minute stretch played again and again, with its beats annotated.
class CTiledDay : public CHolter {
public:
    CTiledDay() : CHolter("BENCH-DAY", "") {
        TestSupport::SSyntheticBeatOptions options;
        options.sampleRate = kRate;
        options.leads = 3;
        options.rrMs = 850;
        options.rrJitterMs = 40;
        options.noiseMicrovolts = 8;
        options.baselineWanderMicrovolts = 60;
        const TestSupport::CSyntheticBeats beats(options);
        TestSupport::CSyntheticBeats::SStretch stretch = beats.Stretch(kTileSeconds);
        m_Tile = std::move(stretch.leads);
        const std::size_t tile = m_Tile.front().size();
        SetSampleRate(kRate);
        SetResolution(std::uint16_t(options.countsPerMillivolt));
        SetNumberOfLeads(3);
        SetSamplesPerLead(int(tile * kTiles));
        const auto start = boost::posix_time::time_from_string("2024-01-15 08:00:00");
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::seconds(long(kTileSeconds * kTiles)));
        CECGAnnotationSet& set = GetAnnotationSet();
        double previous = -1;
        for (int t = 0; t < kTiles; ++t)
            for (double peak : stretch.rPeaks) {
                const double position = peak + double(t) * double(tile);
                // In time order: appended at the end of the top level.
                const CECGAnnotationPtr beat = set.AddAnnotation(CAnnotationID(AT_BEAT_NORMAL));
                beat->SetStart(position);
                const auto at = set.FindNode(beat);
                if (previous >= 0)
                    set.AddAnnotationOfType(AT_RR_VALUE, at)
                        ->SetValue(std::to_string(std::lround((position - previous) * 1000.0 / kRate)) + " ms");
                previous = position;
            }
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        const std::size_t tile = m_Tile.front().size();
        for (std::size_t lead = 0; lead < m_Tile.size(); ++lead) {
            auto* channel = chunk->AddChannel(
                LeadSpecification::LEAD_SPECIFICATION(TestSupport::CSyntheticBeats::LeadCode(int(lead))),
                GetResolution(), kRate, sampleCount);
            // The tile's samples, a stretch at a time (a recording's reader copies its blocks the same way).
            const std::vector<std::int16_t>& samples = m_Tile[lead];
            for (std::size_t at = startSample % tile, left = sampleCount; left > 0; at = 0) {
                const std::size_t count = std::min(left, tile - at);
                channel->insert(channel->end(), samples.begin() + std::ptrdiff_t(at),
                                samples.begin() + std::ptrdiff_t(at + count));
                left -= count;
            }
        }
        return chunk;
    }

private:
    std::vector<std::vector<std::int16_t>> m_Tile;
};

CTiledDay& Day() {
    static CTiledDay day;
    return day;
}

void AddTimeGroup(CHolter& recording, const Sordel::CQTAnalysisOptions& options) {
    recording.GetFamiliesGroups().clear();
    CFamilyGroupProperties properties;
    properties.m_eFamilyType = ECGFT_TIME;
    properties.m_fBinDimension = 30.0 * kRate;
    properties.m_pHolter = &recording;
    properties.m_strName = "Time bin";
    properties.m_vCustomMeasures = options.GetSTMeasureLabels();
    for (const auto& label : Sordel::CQTAnalysisOptions::GetTWaveMeasureLabels())
        properties.m_vCustomMeasures.push_back(label);
    CFamiliesGroupList(recording.GetFamiliesGroups())
        .AddGroup(properties)
        ->AddBeatsBelow(&recording.GetAnnotationSet());
}

void BM_BeatMeasuresOfADay(benchmark::State& state) {
    CTiledDay& day = Day();
    const Sordel::CQTAnalysisOptions options;
    std::size_t families = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddTimeGroup(day, options);
        state.ResumeTiming();
        BeatToBeat::CBeatFamilyAnalyzer analyzer(&day, options, true);
        analyzer.SetThreadCount(unsigned(state.range(0)));
        analyzer.Run();
        families = day.GetFamiliesGroups().front()->GetFamilyCount();
    }
    state.counters["families"] = double(families);
}
BENCHMARK(BM_BeatMeasuresOfADay)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

// The heart-rate trend of a day (100,000 beats) as the trends page shows it at every paint: the points computed from
// the kept per-beat series (with the sliding RR average) and drawn by the graph view on a 1920 x 1080 screen, marked
// points and the current-time band included. Aim: under 50 ms. A second benchmark times the rebuild of the series
// from the recording's annotations, which happens only when the recording or its beats change. A third gives the heap
// the page holds for a day's RR trend, in bytes a beat (bytes_per_beat): the series with their average and the points
// loaded into the graph view (a point is its beat's index in the series, the view reads the rest from the series).

#include "model/AnnotationTypes.h"
#include "modules/trends/GraphView.h"
#include "modules/trends/TrendSeries.h"
#include "modules/trends/TrendsGraphOpt.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Application.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>

using namespace Velt;
using namespace Velt::Trends;
using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr unsigned kRate = 200;

// A day of beats with RR and heart-rate children: the rate follows the day, one beat in fifty is ventricular.
void FillDay(Testing::CBeatsOnlyRecording& recording, int beats) {
    std::mt19937 random(7);
    std::normal_distribution<double> scatter(0, 25);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    double t = 0;
    for (int i = 0; i < beats; ++i) {
        const double rr = 820 + 180 * std::cos((t / 3600000.0 - 3) / 24 * 2 * M_PI) + scatter(random);
        t += rr;
        CECGAnnotationPtr beat = set.AddAnnotationOfType(i % 50 == 25 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(t * kRate / 1000.0);
        set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat)->SetValue(std::to_string(int(rr)) + " ms");
        set.AddAnnotationOfTypeUnder(AT_HR, beat)->SetValue(std::to_string(int(60000 / rr)) + " bpm");
    }
    recording.SetSamplesPerLead(int(t * kRate / 1000.0) + kRate);
}

// The application the graphs need, drawing off screen unless a platform is chosen.
void StartOffscreen() {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
}

class CBenchOwner : public ITrendsGraphOwner {
public:
    CTrendsGraphOpt& GraphOptions() override { return options; }
    bool IsMeasureQuantity() const override { return false; }
    void OnSelectBeats(const std::vector<BeatPosition>&) override {}
    void RelabelBeats(std::vector<BeatPosition>, int) override {}
    void DeleteBeats(std::vector<BeatPosition>) override {}
    void AddNoiseRegion(std::vector<BeatPosition>) override {}
    void GetFamiliesOfPoints(const std::vector<int>&, std::vector<CBeatsFamily*>&) override {}
    void RemoveMeasures(const std::vector<CBeatsFamily*>&, int) override {}
    void ReviewMeasures(const std::vector<int>&, int) override {}
    void SendPosition(double) override {}
    void StoreAxisState() override {}
    CTrendsGraphOpt options;
};

// A day's graph as the trends page makes it, in a window of a screen's size.
struct SBenchGraph {
    explicit SBenchGraph(CBenchOwner& owner) {
        parent.Create("", 0, CRect(0, 0, 1920, 1080), nullptr);
        view.SetOwnerPage(&owner);
        view.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &parent, 1);
        view.OnInitialUpdate();
        view.ChangeMode(Velt::Graphics::GM_TIME_X);
    }
    CWnd parent;
    CGraphView view;
};

void HeartRateTrendOfADay(benchmark::State& state) {
    StartOffscreen();
    Testing::CBeatsOnlyRecording recording(kRate);
    FillDay(recording, int(state.range(0)));
    SBeatSeries series;
    CollectBeatSeries(recording, series);
    ComputeRRAverage(series, 60);

    CBenchOwner owner;
    owner.options.ShowRRAverage = true;
    SBenchGraph graph(owner);
    CGraphView& view = graph.view;
    view.SetSelectionMode(Velt::Graphics::SSM_RECTANGLE);
    view.SetXAxisLengthInMilliseconds(series.times.back() + 1000);
    view.SetLayout(kGoodLayout, RGB(0, 100, 0), RGB(0, 150, 0));
    view.SetLayout(kBadLayout, RGB(150, 0, 0), RGB(255, 0, 0));
    Velt::Framework::CAnnotationsVector marked; // a selection of a thousand beats
    for (std::size_t i = 5000; i < 6000; ++i)
        marked.annotations.push_back(series.beats[i]->data);
    view.SetCurrentTime(series.times[series.times.size() / 2]);

    STrendChoice choice;
    choice.y = "HR";
    choice.average = true;
    STrendPoints points;
    CImageDC dc(1920, 1080);
    for (auto _ : state) {
        ComputeBeatPoints(series, choice, points);
        const double count = double(points.beats.size());
        view.SetBeatDots(series, choice, std::move(points.beats), false);
        view.SetMarkedBeats(marked);
        view.OnDraw(&dc);
        state.counters["points"] = count;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HeartRateTrendOfADay)->Arg(100000)->Unit(benchmark::kMillisecond);

void RebuildSeriesOfADay(benchmark::State& state) {
    Testing::CBeatsOnlyRecording recording(kRate);
    FillDay(recording, int(state.range(0)));
    SBeatSeries series;
    for (auto _ : state) {
        CollectBeatSeries(recording, series);
        ComputeRRAverage(series, 60);
        benchmark::DoNotOptimize(series.averageRR.data());
    }
}
BENCHMARK(RebuildSeriesOfADay)->Arg(100000)->Unit(benchmark::kMillisecond);

double HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void HeapOfTheRRTrendOfADay(benchmark::State& state) {
    StartOffscreen();
    Testing::CBeatsOnlyRecording recording(kRate);
    FillDay(recording, int(state.range(0)));
    CBenchOwner owner;
    SBenchGraph graph(owner);
    CGraphView& view = graph.view;
    view.SetLayout(kGoodLayout, RGB(0, 100, 0), RGB(0, 150, 0));
    view.SetLayout(kBadLayout, RGB(150, 0, 0), RGB(255, 0, 0));
    STrendChoice choice;
    choice.average = true;
    double bytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        {
            SBeatSeries series;
            CollectBeatSeries(recording, series);
            ComputeRRAverage(series, 60);
            STrendPoints points;
            ComputeBeatPoints(series, choice, points);
            view.SetBeatDots(series, choice, std::move(points.beats), true);
            bytes = HeapInUse() - before;
            view.GiveBackDots();
        }
    }
    state.counters["bytes_per_beat"] = bytes / double(state.range(0));
}
BENCHMARK(HeapOfTheRRTrendOfADay)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

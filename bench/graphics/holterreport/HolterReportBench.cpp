// The Holter report's summary page of a day (100,000 beats with RR and heart-rate values, noise, AF episodes and
// V runs): the analysis box's lines, the RR trend, and the whole page with both plots drawn at 300 dpi on A4, as
// the report module does for the printer and the PDF file. Aim: a page under one second (release build).

#include "graphics/holterreport/HolterCategory.h"
#include "graphics/holterreport/HolterPageRendering.h"
#include "graphics/holterreport/HolterReportPlots.h"
#include "platform/ui/Application.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

std::unique_ptr<Testing::CBeatsOnlyRecording> MakeDay(int beats) {
    const unsigned rate = 200;
    auto recording = std::make_unique<Testing::CBeatsOnlyRecording>(rate);
    const boost::posix_time::ptime start(boost::gregorian::date(2026, 6, 1), boost::posix_time::hours(9));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    std::mt19937 random(11);
    std::normal_distribution<double> scatter(0, 25);
    double t = 1000;
    for (int i = 0; i < beats; ++i) {
        const double hour = t / 3600000.0;
        const int rr = static_cast<int>(820 + 180 * std::cos((hour - 3) / 24 * 2 * M_PI) + scatter(random));
        t += rr;
        const double position = t * rate / 1000;
        if (i % 2000 == 1000) { // an AF episode of a minute, then a V run, every 2000 beats
            CECGAnnotationPtr af = set.AddAnnotationOfType(AT_AFIB);
            af->SetStart(position);
            af->SetEnd(position + 60.0 * rate);
        }
        CECGAnnotationPtr beat = set.AddAnnotationOfType(i % 50 == 25 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(position);
        CECGAnnotationPtr value = set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat);
        value->SetStart(position);
        value->SetValue(std::to_string(rr));
        CECGAnnotationPtr heartRate = set.AddAnnotationOfTypeUnder(AT_HR, beat);
        heartRate->SetStart(position);
        heartRate->SetValue(std::to_string(60000 / rr));
    }
    recording->SetSamplesPerLead(static_cast<int>(t * rate / 1000) + rate);
    recording->SetStartTime(start);
    recording->SetEndTime(start + boost::posix_time::milliseconds(static_cast<long>(t) + 1000));
    return recording;
}

void EnsureOffscreenApplication() {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
}

void AnalysisBoxOfADay(benchmark::State& state) {
    auto recording = MakeDay(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CHolterCategory box(HC_ANALYSIS_DATA, 100, 9);
        benchmark::DoNotOptimize(box.Items(recording.get()));
    }
}

void RRTrendOfADay(benchmark::State& state) {
    auto recording = MakeDay(static_cast<int>(state.range(0)));
    std::vector<RRTrendPoint> trend;
    for (auto _ : state) {
        ComputeRRTrend(recording.get(), 300, trend);
        benchmark::DoNotOptimize(trend.data());
    }
    state.counters["windows"] = static_cast<double>(trend.size());
}

void SummaryPageOfADayAt300Dpi(benchmark::State& state) {
    EnsureOffscreenApplication();
    auto recording = MakeDay(static_cast<int>(state.range(0)));
    const CSize size = CHolterReportPage::GetPixelSize(CHolterReportPage::A4, 300);
    CImageDC dc(size.cx, size.cy);
    for (auto _ : state) {
        CHolterReportPage page(9, HRT_SUMMARY_RHYTHMS_RR); // new boxes: their lines are made on each page
        PrintPageOfHolterReport(&dc, size, CHolterReportPage::A4, recording.get(), page, {}, 1, 1);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(AnalysisBoxOfADay)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RRTrendOfADay)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SummaryPageOfADayAt300Dpi)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// The Holter report's summary page of a day (100,000 beats with RR and heart-rate values, AF episodes, V runs and
// pauses): the analysis box's lines, the RR trend, and the whole page with both plots drawn at 300 dpi on A4, as
// the report module does for the printer and the PDF file. Aim: a page under one second (release build).

#include "graphics/holterreport/HolterCategory.h"
#include "graphics/holterreport/HolterPageRendering.h"
#include "graphics/holterreport/HolterReportPlots.h"
#include "platform/ui/Application.h"
#include "tests/support/AnalysedDay.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

void EnsureOffscreenApplication() {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
}

void AnalysisBoxOfADay(benchmark::State& state) {
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CHolterCategory box(HC_ANALYSIS_DATA, 100, 9);
        benchmark::DoNotOptimize(box.Items(recording.get()));
    }
}

void RRTrendOfADay(benchmark::State& state) {
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
    std::vector<RRTrendPoint> trend;
    for (auto _ : state) {
        ComputeRRTrend(recording.get(), 300, trend);
        benchmark::DoNotOptimize(trend.data());
    }
    state.counters["windows"] = static_cast<double>(trend.size());
}

void SummaryPageOfADayAt300Dpi(benchmark::State& state) {
    EnsureOffscreenApplication();
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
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

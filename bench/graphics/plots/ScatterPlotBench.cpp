// Painting a scatter plot of the RR intervals of a day (100,000 beats) on a 1920 x 1080 screen, as the trend page
// does on every paint: the scales, then the dots thinned to one per 2 x 2 pixels. Aim: under 20 ms (release build).

#include "graphics/plots/ScatterPlot.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

// A day of beats: the heart rate follows the day (slower at night) with breathing and beat-to-beat scatter, and one
// beat in fifty is premature with its compensatory pause.
void FillDay(CScatterPlot& plot, int beats) {
    std::mt19937 random(7);
    std::normal_distribution<double> scatter(0, 25);
    const CScatterPlot::LayoutCode normal = plot.GetLayoutCodeFromName("Normal");
    const CScatterPlot::LayoutCode ectopic = plot.GetLayoutCodeFromName("Ectopic");
    double t = 0;
    for (int i = 0; i < beats; ++i) {
        const double hour = t / 3600000.0;
        double rr = 820 + 180 * std::cos((hour - 3) / 24 * 2 * M_PI) + 40 * std::sin(t / 4000.0) + scatter(random);
        CScatterPlot::LayoutCode layout = normal;
        if (i % 50 == 25) {
            rr *= 0.6;
            layout = ectopic;
        } else if (i % 50 == 26) {
            rr *= 1.4;
        }
        t += rr;
        plot.XValues.push_back(t);
        plot.YValues.push_back(rr);
        plot.DotLayouts.push_back(layout);
    }
    plot.SetXAxisLengthInMilliseconds(static_cast<int>(t) + 1);
}

void PaintDayOfRR(benchmark::State& state) {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    CWnd parent;
    parent.Create("", 0, CRect(0, 0, 1920, 1080), nullptr);
    CScatterPlot plot(GM_TIME_X, SSM_RECTANGLE);
    plot.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1920, 1080), &parent, 1);
    plot.OnInitialUpdate();
    plot.SetLayout("Normal", RGB(0, 0, 120), RGB(255, 255, 255));
    plot.SetLayout("Ectopic", RGB(200, 0, 0), RGB(255, 200, 200));
    FillDay(plot, static_cast<int>(state.range(0)));
    CImageDC dc(1920, 1080);
    for (auto _ : state) {
        plot.OnDraw(&dc);
        benchmark::ClobberMemory();
    }
    state.counters["dots"] = static_cast<double>(plot.GetXValuesNr());
}

BENCHMARK(PaintDayOfRR)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

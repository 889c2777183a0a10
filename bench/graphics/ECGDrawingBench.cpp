// Drawing one screen of ECG into an image, as the viewer does on every paint while a 24-hour recording scrolls. Aim:
// under 5 ms for 3 and for 12 leads of 10 s on a 1920 x 1080 screen (release build). An hour cut into lines shows
// the cost of a screen that draws one stroke per pixel column.

#include "graphics/viewer/ECGDrawing.h"
#include "tests/support/SyntheticECG.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "GraphicsBench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

void DrawScreen(benchmark::State& state, VIEW_STYLE style, int leads,
                Velt::TestSupport::SSyntheticECGOptions::EShape shape, double seconds = 10.0) {
    EnsureApplication();
    Velt::TestSupport::SSyntheticECGOptions fixture;
    fixture.shape = shape;
    fixture.seconds = seconds;
    const auto ecg = Velt::TestSupport::MakeSyntheticECG(fixture);
    CECGDrawOptions options;
    options.ViewOptions.ViewStyle = style;
    options.ViewOptions.LeadPerColumn = leads;
    options.ViewOptions.SecondsPerLead = static_cast<float>(seconds);
    CImageDC dc(1920, 1080);
    const CRect screen(0, 0, 1920, 1080);
    for (auto _ : state) {
        DrawECG(&dc, ecg.get(), nullptr, screen, nullptr, options, true, nullptr, nullptr, true, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_ThreeLeadsTenSeconds(benchmark::State& state) {
    DrawScreen(state, VS_STANDARD, 3, Velt::TestSupport::SSyntheticECGOptions::EShape::Sines);
}
void BM_TwelveLeadsTenSeconds(benchmark::State& state) {
    DrawScreen(state, VS_STANDARD, 12, Velt::TestSupport::SSyntheticECGOptions::EShape::Sines);
}
void BM_ThreeByFourWithLongLead(benchmark::State& state) {
    DrawScreen(state, VS_3X4_LONG, 12, Velt::TestSupport::SSyntheticECGOptions::EShape::Sines);
}

// An hour of three leads cut into lines: each pixel column is one stroke from its lowest to its highest sample.
void BM_ThreeLeadsOneHourMultiline(benchmark::State& state) {
    DrawScreen(state, VS_MULTILINE_2, 3, Velt::TestSupport::SSyntheticECGOptions::EShape::Sines, 3600.0);
}

} // namespace

BENCHMARK(BM_ThreeLeadsTenSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveLeadsTenSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeByFourWithLongLead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeLeadsOneHourMultiline)->Unit(benchmark::kMillisecond);

// Costs of the drawing layer that the ECG drawing leans on: polylines of a trace, text output, a buffered paint
// copied back, and the progress bar's position updates (which must not repaint for sub-pixel steps).
#include "graphics/controls/TextProgressCtrl.h"
#include "platform/ui/Application.h"
#include "vcore/ui/MemDC.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace Velt::Platform;

namespace {

void BM_PolylineTrace(benchmark::State& state) {
    EnsureApplication();
    CImageDC dc(1920, 400);
    std::vector<POINT> trace(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = POINT{static_cast<LONG>(i * 1920 / trace.size()),
                         static_cast<LONG>(200 + 150 * std::sin(static_cast<double>(i) / 20.0))};
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&pen);
    for (auto _ : state)
        dc.Polyline(trace.data(), static_cast<int>(trace.size()));
    dc.SelectStockObject(BLACK_PEN);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolylineTrace)->Arg(1920)->Arg(20000);

void BM_TextOut(benchmark::State& state) {
    EnsureApplication();
    CImageDC dc(400, 100);
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    dc.SelectObject(&font);
    for (auto _ : state)
        dc.TextOut(10, 10, "12.5 s  II  25 mm/s");
    dc.SelectStockObject(SYSTEM_FONT);
}
BENCHMARK(BM_TextOut);

void BM_BufferedPaint(benchmark::State& state) {
    EnsureApplication();
    CImageDC target(1920, 1080);
    for (auto _ : state) {
        Velt::Core::CMemDC mem(&target);
        mem.FillSolidRect(0, 0, 1920, 1080, RGB(255, 255, 255));
    }
}
BENCHMARK(BM_BufferedPaint);

void BM_ProgressSubPixelSteps(benchmark::State& state) {
    EnsureApplication();
    Velt::Graphics::CTextProgressCtrl bar;
    bar.Create("", WS_VISIBLE, CRect(0, 0, 200, 20), nullptr);
    bar.SetRange(0, 1000000);
    int pos = 0;
    for (auto _ : state)
        bar.SetPos(++pos % 1000000);
}
BENCHMARK(BM_ProgressSubPixelSteps);

} // namespace

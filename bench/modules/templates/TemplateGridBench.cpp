// Drawing a page of 60 template cells: a grid of six rows of ten QRST cells, each template of three leads at 250 Hz,
// painted into an off-screen picture as the page paints its grids. Aim: under 10 ms a page.

#include "modules/templates/TemplateCell.h"
#include "modules/templates/TemplatesGrid.h"

#include "model/AnnotationTypes.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Application.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace AS = Velt::AnnotationSpecification;
using namespace Velt::TemplateView;

constexpr int kCells = 60;
constexpr int kRate = 250;

// A 1.2 s template of three leads with a QRS at 0.4 s and a T wave, and its detection mark.
std::unique_ptr<Velt::CTemplateECG> MakeTemplate(int number) {
    auto templ = std::make_unique<Velt::CTemplateECG>(number, AS::AT_BEAT_NORMAL);
    templ->m_nRank = number;
    templ->m_nBeatCount = 100 - number;
    const int length = kRate * 12 / 10;
    for (int lead = 0; lead < 3; ++lead) {
        auto* channel =
            templ->AddChannel(Velt::LeadSpecification::LEAD_SPECIFICATION(5 + lead), 200, kRate, std::size_t(length));
        for (int i = 0; i < length; ++i) {
            const double t = double(i - kRate * 4 / 10) / kRate;
            const double qrs = 1.2 * std::exp(-t * t / (2 * 0.012 * 0.012));
            const double wave = 0.3 * std::exp(-(t - 0.3) * (t - 0.3) / (2 * 0.05 * 0.05));
            channel->push_back(std::int16_t(std::lround((qrs + wave) * 200 * (1 + 0.1 * lead))));
        }
    }
    templ->AddAnnotationSet()->AddAnnotationOfType(AS::AT_BEAT_NORMAL)->SetStart(0.4 * kRate);
    return templ;
}

void BM_DrawPageOf60TemplateCells(benchmark::State& state) {
    Velt::Platform::EnsureApplication();
    std::vector<std::unique_ptr<Velt::CTemplateECG>> templates;
    TemplateList list;
    for (int i = 0; i < kCells; ++i) {
        templates.push_back(MakeTemplate(i + 1));
        list.push_back(templates.back().get());
    }
    Velt::Graphics::CECGViewOptions options;
    Velt::Platform::CWnd parent;
    parent.Create("", 0, Velt::Platform::CRect(0, 0, 1500, 1000), nullptr);
    // Ten QRST cells of 130 pixels a row and six rows: 60 cells a page.
    CScrollViewTemplatesType grid(&options, kQRST, 6);
    grid.Create("", Velt::Platform::WS_CHILD, Velt::Platform::CRect(0, 0, 10 * 142 + 30, 1000), &parent, 6051);
    grid.OnInitialUpdate();
    grid.SetLeads(std::vector<int>{0, 1, 2});
    grid.SetTemplates(list);
    Velt::Platform::CImageDC dc(10 * 142 + 30, 1000);
    grid.OnDraw(&dc);
    if (grid.PageSize() != kCells) {
        state.SkipWithError("the grid does not show 60 cells a page");
        return;
    }
    for (auto _ : state) {
        grid.OnDraw(&dc);
        benchmark::DoNotOptimize(dc.Picture().constBits());
    }
    state.counters["cells"] = kCells;
}
BENCHMARK(BM_DrawPageOf60TemplateCells)->Unit(benchmark::kMillisecond);

} // namespace

// Paging forward through one hour of a 3-lead 200 Hz recording, screen by screen at 1920 x 1080, as a page with an
// ECG container does: each page reads its 10 s through the recording (ISHNE reader) and the container shows and paints
// them. Aim: under 10 ms per page (release build).

#include "graphics/viewer/ECGContainerWnd.h"
#include "platform/ui/Application.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "tests/support/SyntheticHolter.h"

#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

const std::string& HourRecording() {
    static const std::string path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("velt-viewer-bench-" + std::to_string(::getpid()) + ".ecg");
        Velt::TestSupport::SSyntheticHolterOptions options; // 3 leads, 200 Hz
        options.durationSeconds = 3600;
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(file);
        std::atexit([] { std::filesystem::remove(HourRecording()); });
        return file.string();
    }();
    return path;
}

void PageThroughAnHour(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    Velt::CISHNEHolter recording(HourRecording());
    CECGViewOptions options;
    options.ActiveViewOptions()->LeadPerColumn = 3;
    CWnd parent;
    parent.Create("", WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr);
    CECGContainerWnd container(options);
    container.Create(&parent, true, true, true, 1, {});
    container.SetPos(CRect(0, 0, 1920, 1080));
    const unsigned rate = recording.GetSampleRate();
    const auto page = static_cast<unsigned>(options.ActiveViewOptions()->SecondsPerLead * rate);
    const auto end = static_cast<unsigned>(recording.GetSamplesPerLead());
    QWidget* view = nullptr;
    QImage screen;
    unsigned start = 0;
    for (auto _ : state) {
        Velt::CHolterECGPtr ecg = recording.GetECG(start, page, true);
        container.Display(ecg.get(), 0, "one hour", RGB(0, 0, 0), 14, nullptr);
        if (!view) {
            view = container.GetView()->Widget();
            screen = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        }
        view->render(&screen);
        benchmark::DoNotOptimize(screen.bits());
        start = start + 2 * page <= end ? start + page : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pages"] = benchmark::Counter(static_cast<double>(state.iterations()));
}

} // namespace

BENCHMARK(PageThroughAnHour)->Unit(benchmark::kMillisecond)->Iterations(360);

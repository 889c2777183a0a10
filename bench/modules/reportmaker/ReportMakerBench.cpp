// The Holter report of a 25-hour recording as the batch report writes it: 110,000 beats with RR and heart-rate
// values, AF episodes, V runs and pauses; the summary page, the plot page and the episode list pages at 300 dpi
// compressed into a PDF file. Aim: the whole PDF under 2 s (release build).

#include "modules/reportmaker/ReportDocument.h"
#include "platform/ui/Application.h"
#include "tests/support/AnalysedDay.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::ReportMaker;

namespace {

void PdfReportOf25Hours(benchmark::State& state) {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Platform::EnsureApplication();
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
    CReportMakerOptions options;
    options.AfibList = options.PauseList = options.VRunList = true;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("report-bench-" + std::to_string(::getpid()) + ".pdf")).string();
    int pages = 0;
    for (auto _ : state) {
        CReportDocument document(*recording, options, {"Bench", true, true, false, false, 0, {}, {}, {}});
        document.WritePdf(path);
        pages = document.TotalPageCount();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

BENCHMARK(PdfReportOf25Hours)->Arg(110000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

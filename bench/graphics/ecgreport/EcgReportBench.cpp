// The ECG report of a 10 s, 12-lead resting ECG: one 3 x 4 + long lead page drawn into a 300 dpi A4 image (the
// preview and the printed sheet), and the same page written as a PDF file (600 dpi frame bands, vector strips).
// Aim: a page image under 200 ms and a one-page PDF under a second (release build), so that printing and saving
// feel immediate.

#include "graphics/ecgreport/ReportPrinting.h"
#include "tests/support/SyntheticECG.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

void EnsureGui() {
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "EcgReportBench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

CReportOptions OnePage() {
    CReportOptions options;
    options.AddDefaultPage(RTS_ECG3x4_AND_ONELONG);
    return options;
}

void PageImage(benchmark::State& state) {
    EnsureGui();
    const auto ecg = Velt::TestSupport::MakeSyntheticECG();
    Velt::Aecg::CAnnotatedECG document;
    CReportOptions options = OnePage();
    const CReportSize size = CReportOptions::GetPixelSize(CReportOptions::A4, 300);
    CImageDC dc(int(size.cx), int(size.cy));
    for (auto _ : state)
        PrintPageOfReport(&dc, CSize(int(size.cx), int(size.cy)), CSize(297000, 210000), *ecg, &document, options, 1,
                          0);
}
BENCHMARK(PageImage)->Unit(benchmark::kMillisecond);

void PdfFile(benchmark::State& state) {
    EnsureGui();
    const auto ecg = Velt::TestSupport::MakeSyntheticECG();
    Velt::Aecg::CAnnotatedECG document;
    CReportOptions options = OnePage();
    const std::string file = (std::filesystem::temp_directory_path() / "velt-ecgreport-bench.pdf").string();
    for (auto _ : state)
        PrintReportPDF(*ecg, &document, options, file, 0);
    std::filesystem::remove(file);
}
BENCHMARK(PdfFile)->Unit(benchmark::kMillisecond);

} // namespace

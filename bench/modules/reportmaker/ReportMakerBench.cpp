// The Holter report of a 25-hour recording as the batch report writes it: 110,000 beats with RR and heart-rate
// values, AF episodes, V runs and pauses; the summary page, the plot page and the episode list pages at 300 dpi
// compressed into a PDF file. Aim: the whole PDF under 2 s (release build).

#include "modules/reportmaker/ReportDocument.h"
#include "platform/ui/Application.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::ReportMaker;

namespace {

std::unique_ptr<Testing::CBeatsOnlyRecording> MakeRecording(int beats) {
    const unsigned rate = 200;
    auto recording = std::make_unique<Testing::CBeatsOnlyRecording>(rate);
    const boost::posix_time::ptime start(boost::gregorian::date(2026, 6, 1), boost::posix_time::hours(9));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    std::mt19937 random(11);
    std::normal_distribution<double> scatter(0, 25);
    double t = 1000;
    auto episode = [&](ANNOTATION_TYPE type, double from, double seconds, int beatCount) {
        CECGAnnotationPtr e = set.AddAnnotationOfType(type);
        e->SetStart(from);
        e->SetEnd(from + seconds * rate);
        if (beatCount > 0)
            set.AddAnnotationOfTypeUnder(AT_NR_OF_BEATS, e)->SetValue(std::to_string(beatCount));
    };
    for (int i = 0; i < beats; ++i) {
        const double hour = t / 3600000.0;
        const int rr = static_cast<int>(820 + 180 * std::cos((hour - 3) / 24 * 2 * M_PI) + scatter(random));
        t += rr;
        const double position = t * rate / 1000;
        if (i % 2000 == 1000)
            episode(AT_AFIB, position, 60, 0);
        if (i % 3000 == 500)
            episode(AT_V_RUN, position, 3, 5);
        if (i % 7000 == 200)
            episode(AT_PAUSE, position, 2.5, 0);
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

void PdfReportOf25Hours(benchmark::State& state) {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Platform::EnsureApplication();
    auto recording = MakeRecording(static_cast<int>(state.range(0)));
    CReportMakerOptions options;
    options.AfibList = options.PauseList = options.VRunList = true;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("report-bench-" + std::to_string(::getpid()) + ".pdf")).string();
    int pages = 0;
    for (auto _ : state) {
        CReportDocument document(*recording, options, {"Bench", true, true, false, false});
        document.WritePdf(path);
        pages = document.TotalPageCount();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

BENCHMARK(PdfReportOf25Hours)->Arg(110000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

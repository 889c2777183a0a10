// Building the table page's table of a 24-hour recording of 100,000 beats with RR and heart-rate values, a few
// hundred rhythm episodes and hourly bins: reading the beats, cutting bins and periods, the statistics of every row
// and the cell texts. Aim: under 100 ms.

#include "model/AnnotationTypes.h"
#include "modules/reviewtable/TableData.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <benchmark/benchmark.h>

#include <random>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kBeats = 100000;
constexpr unsigned kRate = 200;

void FillDay(CHolter& recording) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> event(0, 99);
    std::uniform_int_distribution<int> jitter(-10, 10);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const auto start = boost::posix_time::time_from_string("2024-01-15 08:00:00");
    recording.SetStartTime(start);
    recording.SetEndTime(start + boost::posix_time::hours(24));
    double position = 100;
    for (int i = 0; i < kBeats; ++i) {
        const int rr = 170 + jitter(random); // samples at 200 Hz: about 71 beats a minute
        position += rr;
        const int kind = event(random);
        CECGAnnotationPtr beat = set.AddAnnotationOfType(kind == 0   ? AT_BEAT_PVC
                                                         : kind == 1 ? AT_BEAT_SPRVNT
                                                                     : AT_BEAT_NORMAL);
        beat->SetStart(position);
        auto value = set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat);
        value->SetStart(position);
        value->SetValue(std::to_string(rr * 5));
        set.AddAnnotationOfTypeUnder(AT_HR, beat)->SetValue(std::to_string(60000 / (rr * 5)));
        if (i % 300 == 150) {
            auto episode = set.AddAnnotationOfType(i % 600 == 150 ? AT_SINGLE_V : AT_AFIB);
            episode->SetStart(position);
            episode->SetEnd(position + 2000);
        }
    }
    set.SortByTime();
}

void BuildTableOfADay(benchmark::State& state) {
    Testing::CBeatsOnlyRecording recording(kRate);
    FillDay(recording);
    ReviewTable::CTableViewOptions options;
    options.enableCustomPeriod = true;
    options.CustomTimeStart = boost::posix_time::hours(12);
    options.CustomTimeEnd = boost::posix_time::hours(14);
    for (auto _ : state) {
        ReviewTable::CTableData table;
        table.SetOptions(&options);
        table.SetRecording(&recording, false);
        table.RebuildData();
        benchmark::DoNotOptimize(table.TextMatrix().size());
    }
}

} // namespace

BENCHMARK(BuildTableOfADay)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

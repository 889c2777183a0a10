// Speed of the ISHNE reader: opening a day-long recording (24 h, 3 leads, 200 Hz, about 104 MB of samples) and
// reading all its samples ten minutes at a time, against reading the same bytes with plain file reads. The reader
// maps each window and copies it once into its channels, so it should stay close to the plain read.

#include "plugins/ishne/ISHNEHolter.h"
#include "tests/support/IshneWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace Velt;

namespace {

constexpr int kLeads = 3;
constexpr int kRate = 200;
constexpr std::int64_t kSamplesPerLead = 24LL * 3600 * kRate;
constexpr unsigned kWindow = 600 * kRate; // ten minutes

// The day-long file, written once per process in the temporary folder and removed at exit.
struct SDayFile {
    SDayFile() {
        path = (std::filesystem::temp_directory_path() / ("velt-ishne-bench-" + std::to_string(::getpid()) + ".ecg"))
                   .string();
        TestSupport::SIshneHeader header;
        header.leads = kLeads;
        header.samplingRate = kRate;
        TestSupport::CIshneWriter writer(path, header);
        std::vector<std::int16_t> block(std::size_t(kWindow) * kLeads);
        for (std::int64_t first = 0; first < kSamplesPerLead; first += kWindow) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = std::int16_t((first * kLeads + std::int64_t(i)) % 4001 - 2000);
            writer.WriteSamples(block);
        }
        writer.Close();
    }
    ~SDayFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::string path;
};

const std::string& DayFile() {
    static const SDayFile file;
    return file.path;
}

void BM_OpenAndReadAllSamples(benchmark::State& state) {
    const std::string& path = DayFile();
    for (auto _ : state) {
        CISHNEHolter holter(path);
        std::int64_t sum = 0;
        for (unsigned first = 0; first < unsigned(holter.GetSamplesPerLead()); first += kWindow) {
            const CHolterECGPtr chunk = holter.GetChunck(first, kWindow);
            for (const auto& channel : *chunk)
                sum += channel->back();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kSamplesPerLead * kLeads * 2);
}
BENCHMARK(BM_OpenAndReadAllSamples)->Unit(benchmark::kMillisecond);

void BM_PlainFileReadOfTheSameBytes(benchmark::State& state) {
    const std::string& path = DayFile();
    std::vector<char> buffer(std::size_t(kWindow) * kLeads * 2);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(522);
        std::int64_t sum = 0;
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            sum += buffer[std::size_t(in.gcount()) - 1];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kSamplesPerLead * kLeads * 2);
}
BENCHMARK(BM_PlainFileReadOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

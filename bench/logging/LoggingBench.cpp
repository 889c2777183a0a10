// Throughput of the logging paths a busy program hits: the text form of a record, the file handler with a flush
// per record (the default) and without, and building and compressing a GELF message.

#include "logging/FileLogHandler.h"
#include "logging/GelfLogHandler.h"
#include "logging/Logger.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>

using namespace Velt::Logging;

namespace {

std::filesystem::path BenchFile(const char* name) {
    std::random_device device;
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(device()) + ".txt");
}

void RecordText(benchmark::State& state) {
    CLogRecord record(INFO, "Framework Logger", "Loaded module 'StripEditor.so' in 12 ms", "framework/Comm.cpp", 88);
    for (auto _ : state) {
        benchmark::DoNotOptimize(record.ToString());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordText);

void FileHandler(benchmark::State& state) {
    const auto path = BenchFile("velt-log-bench");
    {
        CPropertyMap properties;
        properties.SetProperty("Flush", state.range(0) != 0);
        properties.SetProperty("MaxLength", 10485760);
        CFileLogHandler handler(ALL, path.string(), properties);
        CLogger logger("Bench");
        logger.AddHandler(&handler);
        for (auto _ : state) {
            logger.Log(INFO, "bench/LoggingBench.cpp", 42, "A record of ordinary length for the throughput test");
        }
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FileHandler)->Arg(1)->Arg(0);

void GelfMessage(benchmark::State& state) {
    CLogRecord record(WARNING, "PluginSystem", std::string(static_cast<std::size_t>(state.range(0)), 'x'),
                      "plugins/kernel/Kernel.cpp", 120);
    for (auto _ : state) {
        const std::string compressed = ZlibCompress(CGelfLogHandler::MessageJson(record));
        benchmark::DoNotOptimize(CGelfLogHandler::Datagrams(compressed, CGelfLogHandler::NewMessageId()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GelfMessage)->Arg(100)->Arg(10000);

} // namespace

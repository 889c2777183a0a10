#pragma once
// Helpers of the kernel tests: temporary plug-in folders filled with the test plug-ins, and a log handler that
// keeps the kernel's records.

#include "logging/LogHandler.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Velt::PluginSystem::Test {

// A temporary folder that also takes copies of the built test plug-ins.
class CTempFolder : public TestSupport::CTempFolder {
public:
    CTempFolder() : TestSupport::CTempFolder("velt-kernel") {}
    // Copies a test plug-in (by its file name without ".so") into the folder, under the given name or its own.
    std::string AddPlugin(const std::string& plugin, std::string name = {}) const;
};

// The path of a built test plug-in.
std::string BuiltPlugin(const std::string& plugin);

// Keeps (level, message) of every record it is given.
class CRecordingHandler : public Logging::CLogHandler {
public:
    CRecordingHandler() : CLogHandler(Logging::ALL) {}
    void Publish(Logging::CLogRecord& record) override {
        m_Records.emplace_back(record.GetLevel(), record.GetMessage());
    }
    std::size_t Count(Logging::LogLevel level, const std::string& message) const;
    std::size_t Count(Logging::LogLevel level) const;

    std::vector<std::pair<Logging::LogLevel, std::string>> m_Records;
};

} // namespace Velt::PluginSystem::Test

#pragma once
// Helpers of the kernel tests: temporary plug-in folders filled with the test plug-ins, and a log handler that
// keeps the kernel's records.

#include "logging/LogHandler.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Velt::PluginSystem::Test {

// A folder of its own under the temporary folder, removed with everything in it at the end of the scope.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::string Key(const std::string& name) const { return (m_Path / name).generic_string(); }
    // Copies a test plug-in (by its file name without ".so") into the folder, under the given name or its own.
    std::string AddPlugin(const std::string& plugin, std::string name = {}) const;
    // Writes a text file into the folder; returns its path.
    std::string AddFile(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path m_Path;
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

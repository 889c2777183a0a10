#include "TestFolders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Velt::PluginSystem::Test {

namespace fs = std::filesystem;

CTempFolder::CTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velt-kernel-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a temporary folder");
    m_Path = pattern;
}

CTempFolder::~CTempFolder() {
    std::error_code error;
    fs::permissions(m_Path, fs::perms::owner_all, error);
    fs::remove_all(m_Path, error);
}

std::string BuiltPlugin(const std::string& plugin) {
    return std::string(VELT_TEST_PLUGIN_DIR) + "/" + plugin + ".so";
}

std::string CTempFolder::AddPlugin(const std::string& plugin, std::string name) const {
    if (name.empty())
        name = plugin + ".so";
    const fs::path target = m_Path / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(BuiltPlugin(plugin), target, fs::copy_options::overwrite_existing);
    return target.generic_string();
}

std::string CTempFolder::AddFile(const std::string& name, const std::string& text) const {
    const fs::path target = m_Path / name;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << text;
    return target.generic_string();
}

std::size_t CRecordingHandler::Count(Logging::LogLevel level, const std::string& message) const {
    return std::count(m_Records.begin(), m_Records.end(), std::make_pair(level, message));
}

std::size_t CRecordingHandler::Count(Logging::LogLevel level) const {
    return std::count_if(m_Records.begin(), m_Records.end(), [&](const auto& record) { return record.first == level; });
}

} // namespace Velt::PluginSystem::Test

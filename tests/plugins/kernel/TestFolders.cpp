/*
 * Supplies the file copying and record counting behind the kernel tests' helpers; plug-ins come
 * from the directory the build names in VELT_TEST_PLUGIN_DIR.
 */
#include "TestFolders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Velt::PluginSystem::Test {

namespace fs = std::filesystem;

std::string BuiltPlugin(const std::string& plugin) {
    return std::string(VELT_TEST_PLUGIN_DIR) + "/" + plugin + ".so";
}

std::string CTempFolder::AddPlugin(const std::string& plugin, std::string name) const {
    if (name.empty())
        name = plugin + ".so";
    const fs::path target = Path() / name;
    // The name may hold a subfolder, as in "sub/x.so", and copy_file does not create missing
    // folders.
    fs::create_directories(target.parent_path());
    fs::copy_file(BuiltPlugin(plugin), target, fs::copy_options::overwrite_existing);
    return target.generic_string();
}

// Level and whole message must both match; part of a message does not count.
std::size_t CRecordingHandler::Count(Logging::LogLevel level, const std::string& message) const {
    return std::count(m_Records.begin(), m_Records.end(), std::make_pair(level, message));
}

std::size_t CRecordingHandler::Count(Logging::LogLevel level) const {
    return std::count_if(m_Records.begin(), m_Records.end(), [&](const auto& record) { return record.first == level; });
}

} // namespace Velt::PluginSystem::Test

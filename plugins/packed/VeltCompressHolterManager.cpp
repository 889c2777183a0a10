#include "plugins/packed/VeltCompressHolterManager.h"

#include "plugins/packed/VeltCompressHolter.h"

#include <filesystem>
#include <fstream>

namespace Velt::PluginSystem {

bool CVeltCompressHolterManager::CanRead(const std::string& path) {
    try {
        // A pipe or a device would hold the test until a writer came.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return false;
        std::ifstream in(path, std::ios::in | std::ios::binary);
        CCompressHeader header;
        return in.good() && header.Read(in);
    } catch (...) {
        return false;
    }
}

std::unique_ptr<CHolter> CVeltCompressHolterManager::Open(const std::string& path) {
    return std::make_unique<CVeltCompressHolter>(path, m_PluginPath);
}

const char* CVeltCompressHolterManager::GetFileExtension() const {
    return kCompressFileExtension;
}

const char* CVeltCompressHolterManager::GetFormatName() const {
    return kCompressFormatName;
}

} // namespace Velt::PluginSystem

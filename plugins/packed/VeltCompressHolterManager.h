#pragma once
// The reader of compressed recordings that the PackedReader plug-in registers under the format name "VeltCompress".

#include "plugins/kernel/HolterManager.h"

#include <string>

namespace Velt::PluginSystem {

class CVeltCompressHolterManager : public CHolterManager {
public:
    // pluginPath: the plug-in library's own file, for the parameter file and alarm settings beside it.
    explicit CVeltCompressHolterManager(std::string pluginPath) : m_PluginPath(std::move(pluginPath)) {}

    // Only the magic and the version decide; never throws.
    bool CanRead(const std::string& path) override;
    // The recording; the errors of CVeltCompressHolter pass to the caller.
    std::unique_ptr<CHolter> Open(const std::string& path) override;
    const char* GetFileExtension() const override;
    const char* GetFormatName() const override;

private:
    std::string m_PluginPath;
};

} // namespace Velt::PluginSystem

// The PackedReader plug-in: registers the reader of compressed recordings in the kernel's input registry.

#include "plugins/common/ParameterFile.h"
#include "plugins/kernel/PluginExport.h"
#include "plugins/packed/VeltCompressHolterManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kBuiltForRevision = "1.4";

// Its address lies in this library whatever the program links itself, which tells where the library's file is.
void LibraryAnchor() {}

// Debugger output: the terminal when there is one, nothing otherwise.
void OutputDebugText(const char* text) {
    if (::isatty(STDERR_FILENO))
        std::fputs(text, stderr);
}

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    OutputDebugText("CVeltCompressHolterManager Registration\n");
    return Velt::PluginSystem::RegisterIfRevision(
        kernel.GetInputRegistry(), kBuiltForRevision,
        std::make_unique<Velt::PluginSystem::CVeltCompressHolterManager>(
            Velt::PluginSystem::GetLibraryPathOf(reinterpret_cast<const void*>(&LibraryAnchor))));
}
VELT_PLUGIN_DESCRIPTION("VELT Compress Input plugin", "This is a reader for VELT Compress format ", "Velt")

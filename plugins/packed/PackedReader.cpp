// The PackedReader plug-in: registers the reader of compressed recordings in the kernel's input registry.

#include "logging/DebuggerLogHandler.h"
#include "plugins/common/ParameterFile.h"
#include "plugins/kernel/PluginExport.h"
#include "plugins/packed/VeltCompressHolterManager.h"

namespace {

constexpr const char* kBuiltForRevision = "1.4";

// Its address lies in this library whatever the program links itself, which tells where the library's file is.
void LibraryAnchor() {}

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    Velt::Logging::OutputDebugString("CVeltCompressHolterManager Registration\n");
    return Velt::PluginSystem::RegisterIfRevision(
        kernel.GetInputRegistry(), kBuiltForRevision,
        std::make_unique<Velt::PluginSystem::CVeltCompressHolterManager>(
            Velt::PluginSystem::GetLibraryPathOf(reinterpret_cast<const void*>(&LibraryAnchor))));
}
VELT_PLUGIN_DESCRIPTION("VELT Compress Input plugin", "This is a reader for VELT Compress format ", "Velt")

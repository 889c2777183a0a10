// The PackedWriter plug-in: registers the writer of compressed recordings in the kernel's output registry.

#include "plugins/kernel/PluginExport.h"
#include "plugins/packed/VELTCompressInterface.h"

namespace {

constexpr const char* kBuiltForRevision = "1.6";

// The writer belongs to the library: the registry never deletes it.
Velt::PluginSystem::CVELTCompressInterface g_Writer;

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    g_Writer.SetLogger(kernel.GetLogger());
    kernel.GetLogger()->Log(Velt::Logging::INFO, "VeltCompressWriter", 15, "Registering VELT Compress writer");
    return Velt::PluginSystem::RegisterIfRevision(kernel.GetOutputRegistry(), kBuiltForRevision, &g_Writer);
}
VELT_PLUGIN_DESCRIPTION("Holter VELT Compress output plugin", "This is plugin allow to write VELT compress files",
                        "Velt")

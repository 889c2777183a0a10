// The entry points of the IshneReader plug-in: it registers one ISHNE reader in the kernel's input registry.

#include "plugins/common/ParameterFile.h"
#include "plugins/ishne/ISHNEHolterManager.h"
#include "plugins/kernel/PluginExport.h"

namespace {
constexpr const char* kBuiltForRevision = "1.4";
// An address inside this library and no other, to find the library's own file (and so its parameter file).
const char kLibraryAnchor = 0;
} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    VELT_LOG(kernel.GetLogger(), Velt::Logging::FINE, "CISHNEHolterManager Registration");
    return Velt::PluginSystem::RegisterIfRevision(
        kernel.GetInputRegistry(), kBuiltForRevision,
        std::make_unique<Velt::CISHNEHolterManager>(Velt::PluginSystem::GetLibraryPathOf(&kLibraryAnchor)));
}
VELT_PLUGIN_DESCRIPTION("ISHNE Holter plugin", "This is a reader for ISHNE format Holters", "Velt")

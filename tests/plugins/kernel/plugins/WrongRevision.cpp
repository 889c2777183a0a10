// A reader plug-in built for an older input registry: it must refuse to register.

#include "plugins/kernel/PluginExport.h"

namespace {
constexpr const char* kBuiltForRevision = "1.3";
}

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    return kernel.GetInputRegistry().GetRevision() == kBuiltForRevision;
}
VELT_PLUGIN_EXPORT const char* GetPluginVersion() {
    return Velt::PluginSystem::kPluginSystemVersion;
}
VELT_PLUGIN_EXPORT const char* GetPluginName() {
    return "Old reader plugin";
}
VELT_PLUGIN_EXPORT const char* GetPluginInfo() {
    return "Built for revision 1.3";
}
VELT_PLUGIN_EXPORT const char* GetPluginAuthor() {
    return "Velt tests";
}

// A library that exports four of the five entry points: GetPluginAuthor is missing.

#include "plugins/kernel/PluginExport.h"

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& /*kernel*/) {
    return true;
}
VELT_PLUGIN_EXPORT const char* GetPluginVersion() {
    return Velt::PluginSystem::kPluginSystemVersion;
}
VELT_PLUGIN_EXPORT const char* GetPluginName() {
    return "Incomplete plugin";
}
VELT_PLUGIN_EXPORT const char* GetPluginInfo() {
    return "Has no author entry";
}

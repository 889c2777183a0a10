#pragma once
// What a format plug-in library needs to export its five entry points: RegisterPlugin, GetPluginVersion,
// GetPluginName, GetPluginInfo and GetPluginAuthor, with C linkage and visible from outside the library.
//
//     VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel);
//     VELT_PLUGIN_EXPORT const char* GetPluginVersion();
//
// RegisterPlugin compares the revision of the registry it wants (GetRevision() of the input or output registry)
// with the revision it was built for, returns false before registering anything when they differ, and otherwise
// registers its one reader or writer and returns true.

#include "plugins/kernel/Kernel.h"

#define VELT_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Velt::PluginSystem {
// The version text every plug-in of this suite reports.
inline constexpr const char* kPluginSystemVersion = "for PluginSystem v2.0.0";
} // namespace Velt::PluginSystem

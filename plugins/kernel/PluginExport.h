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

#include <string_view>
#include <utility>

#define VELT_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Velt::PluginSystem {
// The version text every plug-in of this suite reports.
inline constexpr const char* kPluginSystemVersion = "for PluginSystem v2.0.0";

// Registers one reader or writer when the registry speaks the revision the plug-in was built for; otherwise
// registers nothing and returns false, which the kernel reports as a refused plug-in.
template <class Registry, class Item>
bool RegisterIfRevision(Registry& registry, std::string_view builtForRevision, Item&& item) {
    if (registry.GetRevision() != builtForRevision)
        return false;
    registry.Register(std::forward<Item>(item));
    return true;
}
} // namespace Velt::PluginSystem

// The four entry points that only describe a plug-in: the suite's version text, then its name, information and
// author as the plug-in list shows them.
#define VELT_PLUGIN_DESCRIPTION(name, info, author)                                                                    \
    VELT_PLUGIN_EXPORT const char* GetPluginVersion() {                                                                \
        return Velt::PluginSystem::kPluginSystemVersion;                                                               \
    }                                                                                                                  \
    VELT_PLUGIN_EXPORT const char* GetPluginName() {                                                                   \
        return name;                                                                                                   \
    }                                                                                                                  \
    VELT_PLUGIN_EXPORT const char* GetPluginInfo() {                                                                   \
        return info;                                                                                                   \
    }                                                                                                                  \
    VELT_PLUGIN_EXPORT const char* GetPluginAuthor() {                                                                 \
        return author;                                                                                                 \
    }

#pragma once
// The program's plug-in information command (the first button of the about box): the kernel's plug-in information
// dialog with loading allowed, starting in the folder last used for plug-ins.

#include "platform/gdi/WinTypes.h"

namespace Velt::PluginSystem {
class CKernel;
class CKernelOptions;
} // namespace Velt::PluginSystem

namespace Quorvel {

// Shows the dialog modally over no parent and afterwards keeps the folder the dialog ends in as the folder last used
// for plug-ins, however the dialog was closed; that folder is saved with the kernel options when the program ends.
// Returns how the dialog ended.
Velt::Platform::INT_PTR ShowPluginInfo(Velt::PluginSystem::CKernelOptions& options,
                                       Velt::PluginSystem::CKernel& kernel);

} // namespace Quorvel

#include "app/PluginInfoCommand.h"

#include "plugins/kernel/KernelOptions.h"
#include "plugins/kernel/ui/PluginInfo.h"

namespace Quorvel {

Velt::Platform::INT_PTR ShowPluginInfo(Velt::PluginSystem::CKernelOptions& options,
                                       Velt::PluginSystem::CKernel& kernel) {
    Velt::PluginSystem::CPluginInfo dialog(true, options.m_LastAccessDirectoryForPlugin, nullptr, kernel);
    const Velt::Platform::INT_PTR result = dialog.DoModal();
    options.m_LastAccessDirectoryForPlugin = dialog.GetLastAccessDirectory();
    return result;
}

} // namespace Quorvel

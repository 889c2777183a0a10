// The plug-in information command: the kernel's dialog with loading allowed, starting in the folder last used, which
// it keeps afterwards however the dialog is closed.

#include "app/PluginInfoCommand.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/KernelOptions.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "plugins/kernel/ui/PluginInfo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Velt::Platform;
using Velt::PluginSystem::CPluginInfo;

TEST(PluginInfoCommandTest, StartsInTheLastFolderAndKeepsTheFolderChosenThere) {
    EnsureApplication();
    Velt::TestSupport::CTempFolder plugins("velt-plugin-command");
    Velt::PluginSystem::CKernel kernel;
    Velt::PluginSystem::CKernelOptions options;
    options.m_LastAccessDirectoryForPlugin = "/opt/plugins";
    const auto before = options;

    std::string initialFolder;
    Velt::PluginSystem::CScopedFolderBrowserAnswerer folderAnswer(
        [&](const Velt::PluginSystem::CFolderBrowser& browser) -> std::optional<Velt::PluginSystem::CFolderChoice> {
            initialFolder = browser.GetInitialFolder();
            return Velt::PluginSystem::CFolderChoice{plugins.Path().string(), false};
        });
    CScopedAnswerer messages([](const std::string&, const std::string&, unsigned) { return IDOK; });

    for (const int close : {IDCANCEL, IDOK}) {
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            EXPECT_NE(dynamic_cast<CPluginInfo*>(&dialog), nullptr);
            EXPECT_TRUE(dialog.GetDlgItem(CPluginInfo::IDC_LOAD)->IsWindowVisible()) << "loading is allowed";
            if (close == IDCANCEL)
                dialog.ClickButton(CPluginInfo::IDC_LOAD_DIRECTORY);
            dialog.ClickButton(close);
        });
        EXPECT_EQ(Quorvel::ShowPluginInfo(options, kernel), close);
    }
    EXPECT_EQ(initialFolder, "/opt/plugins/");
    EXPECT_EQ(messages.LastText(), "Operation complete");
    // Cancel kept the folder chosen in the dialog, and a later visit that changed nothing keeps it too.
    EXPECT_EQ(options.m_LastAccessDirectoryForPlugin, plugins.Path().string());
    EXPECT_EQ(options.m_PluginsDirectories, before.m_PluginsDirectories);
}

} // namespace

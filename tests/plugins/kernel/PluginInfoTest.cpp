#include "TestFolders.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/KernelOptions.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "plugins/kernel/ui/PluginInfo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

namespace Velt::PluginSystem {
namespace {

using namespace Velt::Platform;
using Test::CTempFolder;

class PluginInfoTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // Opens the dialog and lets check look at it before it is closed.
    INT_PTR Run(CPluginInfo& dialog, const std::function<void(CPluginInfo&)>& check) {
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            check(dynamic_cast<CPluginInfo&>(shown));
            shown.ClickButton(IDOK);
        });
        return dialog.DoModal();
    }
    static std::vector<std::string> ListItems(CPluginInfo& dialog) {
        std::vector<std::string> items;
        for (int i = 0; i < dialog.m_PluginList.GetCount(); ++i)
            items.push_back(dialog.m_PluginList.GetText(i));
        return items;
    }
    static void Select(CPluginInfo& dialog, int index) {
        dialog.m_PluginList.SetCurSel(index);
        dialog.SendMessage(WM_COMMAND, MAKELONG(CPluginInfo::IDC_PLUGIN_LIST, LBN_SELCHANGE), 0);
    }
    static bool Visible(CPluginInfo& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowVisible(); }

    CTempFolder m_Folder;
    CKernel m_Kernel;
};

TEST_F(PluginInfoTest, ListsThePluginsAndShowsTheSelectedOne) {
    const std::string reader = m_Folder.AddPlugin("KernelTestReader");
    m_Folder.AddPlugin("KernelTestWriter");
    m_Kernel.LoadPluginsFromFolder(m_Folder.Path().string(), nullptr, false);
    CPluginInfo dialog(false, "/start", nullptr, m_Kernel);

    const INT_PTR result = Run(dialog, [&](CPluginInfo& shown) {
        EXPECT_EQ(ListItems(shown), (std::vector<std::string>{"Test reader plugin", "Test writer plugin"}));
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_COUNT), "Available Plugins: 2 ");
        EXPECT_FALSE(Visible(shown, CPluginInfo::IDC_LOAD)) << "loading was not allowed";
        EXPECT_FALSE(Visible(shown, CPluginInfo::IDC_LOAD_DIRECTORY));
        EXPECT_TRUE(Visible(shown, IDOK));
        // The first plug-in is shown from the start: the panel is never empty while there are plug-ins.
        EXPECT_EQ(shown.m_PluginList.GetCurSel(), 0);
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_NAME), "Test reader plugin  V. 1.2");
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_AUTHOR), "Velt tests");

        Select(shown, 1);
        Select(shown, 0);
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_NAME), "Test reader plugin  V. 1.2");
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_FILE), reader);
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_DESCRIPTION), "Reads the kernel tests' own files");
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_AUTHOR), "Velt tests");
        Select(shown, 1);
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_NAME), "Test writer plugin for PluginSystem v2.0.0");

        QImage image(shown.Widget()->size(), QImage::Format_ARGB32);
        shown.Widget()->render(&image);
        image.save("PluginInfo.png"); // beside the test executable, for a reviewer
    });

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetLastAccessDirectory(), "/start");
}

TEST_F(PluginInfoTest, CountsPluginsOfOneNameOnce) {
    const std::string first = m_Folder.AddPlugin("KernelTestReader", "a/KernelTestReader.so");
    const std::string second = m_Folder.AddPlugin("KernelTestReader", "b/KernelTestReader.so");
    CPluginInfo empty(true, "", nullptr, m_Kernel);
    Run(empty, [](CPluginInfo& shown) {
        EXPECT_TRUE(ListItems(shown).empty());
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_COUNT), "Available Plugins: 0 ");
        EXPECT_TRUE(Visible(shown, CPluginInfo::IDC_LOAD));
    });

    m_Kernel.LoadPluginsFromFolder(m_Folder.Path().string(), nullptr, true);
    CPluginInfo dialog(true, "", nullptr, m_Kernel);
    Run(dialog, [&](CPluginInfo& shown) {
        EXPECT_EQ(ListItems(shown), (std::vector<std::string>{"Test reader plugin", "Test reader plugin"}));
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_COUNT), "Available Plugins: 1 ");
        Select(shown, 0);
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_FILE), second) << "both entries show the later one";
    });
    (void)first;
}

TEST_F(PluginInfoTest, LoadsOneMoreLibraryAndReportsFailures) {
    const std::string writer = m_Folder.AddPlugin("KernelTestWriter", "chosen/KernelTestWriter.so");
    const std::string invalid = m_Folder.AddPlugin("KernelTestMissingEntry");
    std::vector<std::string> answers{writer, invalid, ""};
    std::vector<CFileChooserRequest> requests;
    CScopedFileAnswerer files([&](const CFileChooserRequest& request) {
        requests.push_back(request);
        std::string next = answers.front();
        answers.erase(answers.begin());
        return next.empty() ? std::vector<std::string>{} : std::vector<std::string>{next};
    });
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CPluginInfo dialog(true, "/last", nullptr, m_Kernel);

    Run(dialog, [&](CPluginInfo& shown) {
        shown.ClickButton(CPluginInfo::IDC_LOAD);
        EXPECT_EQ(boxes.LastText(), "Plugin loaded correctly");
        EXPECT_EQ(ListItems(shown), std::vector<std::string>{"Test writer plugin"});
        EXPECT_EQ(shown.GetDlgItemText(CPluginInfo::IDC_PLUGIN_COUNT), "Available Plugins: 1 ");

        shown.ClickButton(CPluginInfo::IDC_LOAD);
        EXPECT_EQ(boxes.LastText(), "Error: '" + invalid + "' is not a valid plugin");
        EXPECT_EQ(ListItems(shown).size(), 1u);

        shown.ClickButton(CPluginInfo::IDC_LOAD); // cancelled: nothing changes
        EXPECT_EQ(boxes.Calls(), 2);
    });

    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].initialFolder, "/last");
    EXPECT_TRUE(requests[0].bMustExist);
    EXPECT_EQ(requests[1].initialFolder, m_Folder.Key("chosen") + "/");
    EXPECT_EQ(dialog.GetLastAccessDirectory(), m_Folder.Path().generic_string() + "/");
}

TEST_F(PluginInfoTest, LoadsAFolderWithItsSubfoldersWhenAsked) {
    m_Folder.AddPlugin("KernelTestReader", "top/KernelTestReader.so");
    m_Folder.AddPlugin("KernelTestWriter", "top/nested/KernelTestWriter.so");
    const std::string top = m_Folder.Key("top");
    std::vector<std::string> initialFolders;
    bool include = false;
    CScopedFolderBrowserAnswerer folders([&](const CFolderBrowser& browser) -> std::optional<CFolderChoice> {
        initialFolders.push_back(browser.GetInitialFolder());
        EXPECT_TRUE(browser.ShowsCheckBox());
        EXPECT_FALSE(browser.AllowsNewFolders());
        return CFolderChoice{top, include};
    });
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CPluginInfo dialog(true, "/plugins", nullptr, m_Kernel);

    Run(dialog, [&](CPluginInfo& shown) {
        shown.ClickButton(CPluginInfo::IDC_LOAD_DIRECTORY);
        EXPECT_EQ(boxes.LastText(), "Operation complete");
        EXPECT_EQ(ListItems(shown), std::vector<std::string>{"Test reader plugin"});

        include = true;
        shown.ClickButton(CPluginInfo::IDC_LOAD_DIRECTORY);
        EXPECT_EQ(ListItems(shown), (std::vector<std::string>{"Test reader plugin", "Test writer plugin"}));
    });

    EXPECT_EQ(initialFolders, (std::vector<std::string>{"/plugins/", top + "/"}));
    EXPECT_EQ(dialog.GetLastAccessDirectory(), top);
}

TEST_F(PluginInfoTest, ACancelledFolderChoiceChangesNothing) {
    CScopedFolderBrowserAnswerer folders([](const CFolderBrowser&) { return std::optional<CFolderChoice>(); });
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CPluginInfo dialog(true, "/plugins", nullptr, m_Kernel);
    Run(dialog, [](CPluginInfo& shown) { shown.ClickButton(CPluginInfo::IDC_LOAD_DIRECTORY); });
    EXPECT_EQ(boxes.Calls(), 0);
    EXPECT_EQ(folders.Calls(), 1);
    EXPECT_EQ(dialog.GetLastAccessDirectory(), "/plugins");
}

// The programs' command: loading allowed, starting in the folder last used, which it keeps afterwards however the
// dialog is closed.
TEST_F(PluginInfoTest, TheCommandStartsInTheLastFolderAndKeepsTheFolderChosenThere) {
    CKernelOptions options;
    options.m_LastAccessDirectoryForPlugin = "/opt/plugins";
    const auto before = options;

    std::string initialFolder;
    CScopedFolderBrowserAnswerer folderAnswer([&](const CFolderBrowser& browser) -> std::optional<CFolderChoice> {
        initialFolder = browser.GetInitialFolder();
        return CFolderChoice{m_Folder.Path().string(), false};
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
        EXPECT_EQ(ShowPluginInfo(options, m_Kernel), close);
    }
    EXPECT_EQ(initialFolder, "/opt/plugins/");
    EXPECT_EQ(messages.LastText(), "Operation complete");
    // Cancel kept the folder chosen in the dialog, and a later visit that changed nothing keeps it too.
    EXPECT_EQ(options.m_LastAccessDirectoryForPlugin, m_Folder.Path().string());
    EXPECT_EQ(options.m_PluginsDirectories, before.m_PluginsDirectories);
}

} // namespace
} // namespace Velt::PluginSystem

#include "TestFolders.h"

#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/KernelOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Velt::PluginSystem {
namespace {

using Test::CRecordingHandler;
using Test::CTempFolder;
namespace fs = std::filesystem;

class KernelOptionsTest : public ::testing::Test {
protected:
    KernelOptionsTest() : m_File(m_Config.Key("Kernel.txt")) { m_Kernel.GetLogger()->AddHandler(&m_Log); }

    std::list<std::string> Keys(const CKernel& kernel) const {
        std::list<std::string> keys;
        kernel.GetPluginNames(keys);
        return keys;
    }
    std::string ReadFile() const {
        std::ifstream in(m_File, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CTempFolder m_Program, m_Config, m_Elsewhere;
    std::string m_File;
    CRecordingHandler m_Log;
    CKernel m_Kernel;
};

TEST_F(KernelOptionsTest, WithoutAFileLoadsThePluginLibrariesBesideTheProgram) {
    const std::string reader = m_Program.AddPlugin("KernelTestReader", "Plugins/KernelTestReader.so");
    m_Program.AddPlugin("KernelTestWriter", "Plugins/sub/KernelTestWriter.so");
    m_Program.AddFile("Plugins/readme.txt", "not a library");

    CKernelOptions options;
    options.m_LastAccessDirectoryForPlugin = "stale";
    options.Load(m_File, m_Kernel, m_Program.Path().string());

    EXPECT_EQ(options, CKernelOptions());
    EXPECT_EQ(options.m_PluginsDirectories, std::list<std::string>{"Plugins"});
    EXPECT_EQ(Keys(m_Kernel), std::list<std::string>{reader}) << "no sub-folders, no other files";
    EXPECT_FALSE(fs::exists(m_File)) << "loading never writes";
}

TEST_F(KernelOptionsTest, ADamagedFileGivesTheDefaults) {
    const std::string reader = m_Program.AddPlugin("KernelTestReader", "Plugins/KernelTestReader.so");
    for (const char* text : {"garbage", "22 serialization::archive 18 0 0 0 0 99999999999 0 4 /a"}) {
        std::ofstream(m_File, std::ios::binary) << text;
        CKernelOptions options;
        options.Load(m_File, m_Kernel, m_Program.Path().string());
        EXPECT_EQ(options, CKernelOptions()) << text;
    }
    EXPECT_EQ(Keys(m_Kernel), std::list<std::string>{reader});
    EXPECT_EQ(m_Log.Count(Logging::WARNING), 2u);
}

TEST_F(KernelOptionsTest, SavedOptionsLoadBackWithTheirPlugins) {
    const std::string writer = m_Elsewhere.AddPlugin("KernelTestWriter");
    m_Program.AddPlugin("KernelTestReader", "Extra/KernelTestReader.so");
    CKernelOptions saved;
    saved.m_LastAccessDirectoryForPlugin = "/home/user/my plugins";
    saved.m_PluginsDirectories = {"Plugins", "Extra"};
    saved.LoadPlugins(m_Kernel, m_Program.Path().string());
    m_Kernel.LoadPluginsFromFolder(writer, nullptr, false);
    ASSERT_TRUE(saved.Save(m_File, m_Kernel));
    EXPECT_EQ(saved.m_LastLoadedPlugins, Keys(m_Kernel));

    CKernel fresh;
    CKernelOptions loaded;
    loaded.Load(m_File, fresh, m_Program.Path().string());

    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(Keys(fresh), Keys(m_Kernel));
}

TEST_F(KernelOptionsTest, APluginThatNoLongerLoadsIsDropped) {
    const std::string writer = m_Elsewhere.AddPlugin("KernelTestWriter");
    const std::string reader = m_Elsewhere.AddPlugin("KernelTestReader");
    CKernelOptions options;
    options.m_LastLoadedPlugins = {writer, reader};
    fs::remove(writer);

    options.LoadPlugins(m_Kernel, m_Program.Path().string());

    EXPECT_EQ(options.m_LastLoadedPlugins, std::list<std::string>{reader});
    EXPECT_EQ(Keys(m_Kernel), std::list<std::string>{reader});
}

TEST_F(KernelOptionsTest, SavingWithoutPluginsWritesAnEmptyList) {
    CKernelOptions options;
    options.m_LastLoadedPlugins = {"/old/plugin.so"};
    ASSERT_TRUE(options.Save(m_File, m_Kernel));
    EXPECT_TRUE(options.m_LastLoadedPlugins.empty());
    EXPECT_EQ(ReadFile(), "22 serialization::archive 18 0 0 0 0 0 0 1 0 7 Plugins 0 \n");

    EXPECT_FALSE(options.Save(m_Config.Key("no/such/folder/Kernel.txt"), m_Kernel));
}

TEST_F(KernelOptionsTest, ReadsFilesOfTheOlderArchiveLibrary) {
    const std::string reader = m_Elsewhere.AddPlugin("KernelTestReader");
    std::ofstream(m_File, std::ios::binary) << "22 serialization::archive 6 0 0 0 0 1 0 " << reader.size() << " "
                                            << reader << " 2 0 7 Plugins 5 Extra 9 /home/abc";
    CKernelOptions options;
    options.Load(m_File, m_Kernel, m_Program.Path().string());

    EXPECT_EQ(options.m_LastLoadedPlugins, std::list<std::string>{reader});
    EXPECT_EQ(options.m_PluginsDirectories, (std::list<std::string>{"Plugins", "Extra"}));
    EXPECT_EQ(options.m_LastAccessDirectoryForPlugin, "/home/abc");
    EXPECT_EQ(Keys(m_Kernel), std::list<std::string>{reader});
}

} // namespace
} // namespace Velt::PluginSystem

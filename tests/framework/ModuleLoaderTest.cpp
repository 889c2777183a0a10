/*
 * Loads test libraries through the communication manager and directly through LoadExternalObject,
 * and checks which file names are accepted, which modules end up registered and what is logged on
 * failure. The module folder is set through a free function and outlasts a single test, so the
 * fixture sets it before each test and clears it afterwards.
 */
#include "FakeModules.h"
#include "TestApp.h"

#include "framework/GraphicModule.h"
#include "framework/ModuleLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace Velt::Framework;

namespace {

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::TestApp();
        SetModuleFolder(VELT_TEST_MODULE_DIR);
        manager.GetLogger()->AddHandler(&handler);
    }
    void TearDown() override { SetModuleFolder({}); }

    // Looks for a part of a record, since the loader's messages carry details that a test need not
    // spell out.
    bool Logged(const std::string& part) const {
        for (const auto& r : log)
            if (r.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> log;
    Testing::CCollectingHandler handler{&log};
    CCommunicationManager manager;
};

TEST(ModuleFileNameTest, AcceptsOnlyPlainFileNames) {
    // A .dll ending becomes .so whatever its case, and a name without an ending stays as it is. An
    // empty result means refused: names with a slash or backslash, "..", and the empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"HistoView.dll", "HistoView.so"},
        {"HistoView.DLL", "HistoView.so"},
        {"LogView.so", "LogView.so"},
        {"Plain", "Plain"},
        {"../evil.so", ""},
        {"/tmp/evil.so", ""},
        {"sub\\evil.dll", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ModuleFileName(name), expected) << name;
}

TEST_F(ModuleLoaderTest, LoadsModuleLibrariesByFileNameFromTheModuleFolder) {
    manager.LoadDllModule("FakePageModule.so");
    manager.LoadDllModule("FakeCommandModule.dll"); // the name written for the other platform means the same file
    std::vector<std::string> names;
    manager.GetRegisteredModules(names);
    EXPECT_EQ(names, (std::vector<std::string>{"20_FakePageModule", "30_FakeCommandModule"}));
    EXPECT_TRUE(Logged("20_FakePageModule registered"));
}

TEST_F(ModuleLoaderTest, SkipsMissingAndUnfitLibrariesWithALogRecord) {
    manager.LoadDllModule("NotInstalled.dll");
    EXPECT_TRUE(Logged("Module library NotInstalled.dll skipped: Unable to find NotInstalled.dll"));
    // Refused for its folder part, with a different reason from the missing file above.
    manager.LoadDllModule("../framework-modules/FakePageModule.so");
    EXPECT_TRUE(Logged("not a plain file name"));
    // The library is a good one under this name, but it holds a single command and the array
    // loader accepts only arrays.
    manager.LoadDllMultiModule("FakeCommandModule.so");
    EXPECT_TRUE(Logged("is not an array of modules"));
    std::vector<std::string> names;
    manager.GetRegisteredModules(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ModuleLoaderTest, RegistersEveryModuleOfAnArrayLibrary) {
    const auto folder = std::filesystem::temp_directory_path() / ("velt-array-modules-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Under the name ServiceModules.so the library yields an array of two modules, which the
    // loader registers one by one.
    std::filesystem::copy_file(std::filesystem::path(VELT_TEST_MODULE_DIR) / "FakeCommandModule.so",
                               folder / "ServiceModules.so", std::filesystem::copy_options::overwrite_existing);
    // Replaces the folder chosen in SetUp, so it must come before the load.
    SetModuleFolder(folder);
    manager.LoadDllMultiModule("ServiceModules.so");
    std::vector<std::string> names;
    manager.GetRegisteredModules(names);
    EXPECT_EQ(names, (std::vector<std::string>{"40_ServiceModulesA", "40_ServiceModulesB"}));
    std::filesystem::remove_all(folder);
}

TEST_F(ModuleLoaderTest, NeverLooksOutsideTheModuleFolder) {
    const auto empty = std::filesystem::temp_directory_path() / "velt-framework-empty-modules";
    std::filesystem::create_directories(empty);
    SetModuleFolder(empty);
    std::string error;
    // The library exists in the build folder used by the other tests, so finding it here would
    // mean that the loader searched beyond the folder it was given.
    EXPECT_EQ(LoadExternalObject("FakePageModule.so", &error), nullptr);
    EXPECT_NE(error.find("Unable to find FakePageModule.so"), std::string::npos) << error;
}

TEST_F(ModuleLoaderTest, CreatesAPageThatAnswersThroughTheManager) {
    CObject* object = LoadExternalObject("FakePageModule.so");
    // The loader returns a general object; the cast proves that it is a page before it is used as
    // one.
    auto* page = dynamic_cast<CGraphicModule*>(object);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitle(), "FakePageModule");
    ASSERT_NE(page->GetMultiCommandModule(), nullptr);
    EXPECT_EQ(page->GetMultiCommandModule()->GetSize(), 1);

    manager.RegisterModule(page);
    Testing::CRecordingModule asker("Asker", nullptr);
    manager.RegisterModule(&asker);
    // The page remembers the id and sender of this message and repeats them when asked for data id
    // 1, so the final text proves both directions.
    asker.SendNullData(77, page->Name());
    std::string text;
    asker.AskData(1, &text, page->Name());
    EXPECT_EQ(text, "Page FakePageModule: 77 from Asker");
}

} // namespace

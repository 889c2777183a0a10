#pragma once
// Quorvel in the test process with its window shown (offscreen), opened on a short recording of the sample
// generator with --input, loading the module libraries of the build. Page and command modules test themselves
// through it: the pages in their panes, the commands through the menu items, messages through a probe module.
// Page libraries that are not built yet can be stood in for by the framework's test page, so that every pane holds
// a page.

#include "app/MainFrame.h"
#include "app/ProductInfo.h"
#include "app/QuorvelApp.h"
#include "framework/GraphicModule.h"
#include "framework/MainFrameOptions.h"
#include "framework/ModuleLoader.h"
#include "framework/Tab.h"
#include "platform/ui/Application.h"

#include "tests/support/SyntheticHolter.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Velt::TestSupport {

// The item of a menu of the menu bar, by its text up to the tab of its shortcut; null when there is none.
inline QAction* MenuItem(QMainWindow& frame, const QString& menu, const QString& item) {
    for (QAction* popup : frame.menuBar()->actions()) {
        if (popup->text() != menu || !popup->menu())
            continue;
        for (QAction* action : popup->menu()->actions())
            if (action->text().section('\t', 0, 0) == item)
                return action;
    }
    return nullptr;
}

class CShownProgramTest : public ::testing::Test {
protected:
    // Skips (saying why) when the reader plug-in is not built. name: the test's folder under the temporary folder.
    void SetUpProgram(const std::string& name) {
        Velt::Platform::EnsureApplication();
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !std::filesystem::exists(std::filesystem::path(bin) / "Plugins" / "IshneReader.so"))
            GTEST_SKIP() << "the ISHNE reader plug-in is not built";
        m_Bin = bin;
        m_Folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder / "cfg");
        // A settled configuration folder keeps what the test writes into it.
        std::ofstream(m_Folder / "cfg" / "Ver.txt", std::ios::binary) << Quorvel::kNameVersion;
        Velt::Framework::SetModuleFolder(m_Bin);
    }
    void TearDown() override {
        for (Velt::Framework::CModule* probe : m_Probes)
            if (m_App)
                m_App->Manager().UnRegisterModule(probe);
        m_App.reset();
        Velt::Framework::SetModuleFolder({});
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    // The build's module libraries, with each of pages that is not built stood in for by the test page
    // (standInPage: the framework's test page library) under that name.
    void UseModulesWithStandInPages(const std::filesystem::path& standInPage, const std::vector<std::string>& pages) {
        namespace fs = std::filesystem;
        const fs::path folder = m_Folder / "modules";
        fs::create_directories(folder);
        // The module libraries with the libraries they need beside them, as in an installed copy.
        for (const auto& entry : fs::directory_iterator(m_Bin))
            if (entry.path().extension() == ".so")
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        for (const std::string& page : pages)
            if (!fs::exists(folder / page))
                fs::copy_file(standInPage, folder / page);
        Velt::Framework::SetModuleFolder(folder);
    }

    // Starts the program on a recording of the sample generator (a minute, three leads at 200 Hz unless options
    // say otherwise), its window shown; layout, when given, is the MainFrame.txt it finds. With beats, the
    // recording's beats are listed in its text side file, which the reader takes as the recording's beats.
    void Start(const Velt::Framework::CMainFrameOptions* layout = nullptr, std::vector<std::string> extra = {},
               SSyntheticHolterOptions options = DefaultRecording(), bool beats = false) {
        if (layout) {
            ASSERT_TRUE(layout->SerializeOptions((m_Folder / "cfg" / "MainFrame.txt").string()));
        }
        const CSyntheticHolter holter(options);
        holter.WriteIshne(RecordingPath());
        if (beats) {
            std::ofstream list(std::filesystem::path(RecordingPath()).replace_extension("txt"), std::ios::binary);
            for (const SBeat& beat : holter.Truth().beats) {
                char line[32];
                std::snprintf(line, sizeof line, "%010lld,%06d,000\n", static_cast<long long>(beat.sample), 0);
                list << line;
            }
        }
        StartOnRecording(std::move(extra));
    }

    // Starts the program on the recording a test has written to RecordingPath(), its window shown.
    void StartOnRecording(std::vector<std::string> extra = {}) {
        std::vector<std::string> words{"--configFolder", (m_Folder / "cfg").string(),
                                       "--plugins",      (m_Bin / "Plugins").string(),
                                       "--input",        RecordingPath().string()};
        words.insert(words.end(), extra.begin(), extra.end());
        m_App = std::make_unique<Quorvel::CQuorvelApp>(words);
        m_App->SetProcessStarter([](const std::vector<std::string>&) { return true; });
        const auto result = m_App->InitInstance();
        ASSERT_FALSE(result.has_value()) << "the program ended at start-up with " << *result;
        ASSERT_NE(m_App->CurrentRecording(), nullptr);
        m_pFrame = m_App->MainFrame();
        ASSERT_NE(m_pFrame, nullptr);
    }

    // Registers a module of the test with the running program until the test ends.
    void AddProbe(Velt::Framework::CModule& probe) {
        m_App->Manager().RegisterModule(&probe);
        m_Probes.push_back(&probe);
    }

    static SSyntheticHolterOptions DefaultRecording() {
        SSyntheticHolterOptions options;
        options.durationSeconds = 60;
        options.leads = 3;
        options.samplingRate = 200;
        return options;
    }
    std::filesystem::path RecordingPath() const { return m_Folder / "rec.ecg"; }
    QAction* Item(const char* menu, const char* item) const { return MenuItem(*m_pFrame, menu, item); }
    // The page of that name the program loaded into one of its panes, as the page's own class; null when none.
    template <class Page = Velt::Framework::CGraphicModule> Page* LoadedPage(const std::string& name) const {
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* loaded : tab->Pages())
                if (loaded->Name() == name)
                    return dynamic_cast<Page*>(loaded);
        return nullptr;
    }

    std::filesystem::path m_Bin;
    std::filesystem::path m_Folder;
    std::unique_ptr<Quorvel::CQuorvelApp> m_App;
    Quorvel::CMainFrame* m_pFrame = nullptr;
    std::vector<Velt::Framework::CModule*> m_Probes;
};

} // namespace Velt::TestSupport

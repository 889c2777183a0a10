// "Cut and Export Record" as the program runs it: ExcerptWriter.so loaded into the menu "File", enabled by the windows
// of the recording, its dialog listing and deleting them, the excerpts written into the chosen folder (or queued for
// CaseKeeper's import when CaseKeeper started the program) with the display modifiers off during the export and as
// they were afterwards.

#include "modules/excerptwriter/DlgSegmentsManager.h"

#include "aecg/AnnotatedECG.h"
#include "casekeeper/core/Options.h"
#include "framework/DataIds.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "plugins/packed/VeltCompressHolter.h"

#include "tests/app/ShownProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
using boost::posix_time::seconds;
using Velt::ExcerptWriter::CDlgSegmentsManager;

const char* const kItem = "Cut and Export Record";

class CModifierProbe : public Velt::Framework::CModule {
public:
    CModifierProbe() : CModule("20_ExcerptProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Switch(const char* modifier, bool on) { SendData(kDataModifierState, on, modifier); }
    bool State(const char* modifier) {
        bool state = false;
        AskData(kDataModifierState, &state, modifier);
        return state;
    }
};

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& prefix = {}) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
                files.push_back(entry.path());
    return files;
}

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExcerptWriterCommandTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("excerptwriter-command");
        if (IsSkipped())
            return;
        for (const char* piece : {"ExcerptWriter.so", "Plugins/PackedWriter.so"})
            if (!fs::exists(m_Bin / piece))
                GTEST_SKIP() << piece << " is not built";
    }
    void StartWithWindows(std::vector<std::string> extra = {}) {
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, std::move(extra)));
        AddProbe(m_Probe);
        m_pFrame->UpdateCommandUI();
        ASSERT_NE(Item("File", kItem), nullptr);
        EXPECT_FALSE(Item("File", kItem)->isEnabled()); // nothing to cut yet
        // Three windows, as the strip editor makes them; two share a label.
        Velt::CHolter& recording = *m_App->CurrentRecording();
        const auto start = recording.GetStartTime();
        const struct {
            const char* label;
            int from, to;
        } windows[] = {{"Rest", 5, 15}, {"Walk", 20, 30}, {"Rest", 40, 55}};
        for (const auto& w : windows)
            recording.GetProtocolData().AddTimePointWindow(start + seconds(w.from), start + seconds(w.to), w.label, "",
                                                           &recording, true);
        m_pFrame->UpdateCommandUI();
        EXPECT_TRUE(Item("File", kItem)->isEnabled());
    }
    Velt::CProtocolData& Windows() { return m_App->CurrentRecording()->GetProtocolData(); }
    // Runs the command with the dialog answered.
    int Run(const std::function<void(CDlgSegmentsManager&)>& answer) {
        Velt::Platform::CScopedDialogAnswerer scoped([&](Velt::Platform::CDialog& dialog) {
            if (auto* segments = dynamic_cast<CDlgSegmentsManager*>(&dialog))
                answer(*segments);
            else // the export's progress window ends by itself
                EXPECT_TRUE(dialog.WaitUntilEnded(20000));
        });
        Item("File", kItem)->trigger();
        return scoped.Calls();
    }
    // The excerpt holds the recording's samples of the window.
    void ExpectExcerptOf(const fs::path& file, int from, int to) {
        Velt::CHolter& recording = *m_App->CurrentRecording();
        Velt::PluginSystem::CVeltCompressHolter excerpt(file.string(), "");
        EXPECT_EQ(excerpt.GetStartTime(), recording.GetStartTime() + seconds(from));
        const unsigned count = unsigned((to - from) * 200);
        ASSERT_EQ(excerpt.GetSamplesPerLead(), int(count));
        const auto read = excerpt.GetECG(0u, count, false);
        const auto source = recording.GetECG(unsigned(from * 200), count, false);
        ASSERT_EQ(read->size(), source->size());
        for (std::size_t lead = 0; lead < read->size(); ++lead)
            EXPECT_TRUE(std::equal((*read)[lead]->begin(), (*read)[lead]->end(), (*source)[lead]->begin(),
                                   (*source)[lead]->end()))
                << file << " lead " << lead;
    }

    CModifierProbe m_Probe;
};

} // namespace

TEST_F(ExcerptWriterCommandTest, DialogListsDeletesAndExportsIntoTheChosenFolder) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindows());
    const fs::path out = m_Folder / "excerpts";
    fs::create_directories(out);
    m_Probe.Switch(Names::kLowPassModuleName, true);

    // Cancel after deleting the second window: the deletion stays, nothing is written.
    std::vector<std::string> rows;
    EXPECT_EQ(Run([&](CDlgSegmentsManager& dialog) {
                  for (int row = 0; row < dialog.List().GetItemCount(); ++row)
                      rows.push_back(dialog.List().GetItemText(row, 0) + "|" + dialog.List().GetItemText(row, 1));
                  dialog.List().ClickItem(1);
                  dialog.ClickButton(CDlgSegmentsManager::IDC_DELETE);
                  EXPECT_EQ(dialog.List().GetItemCount(), 2);
                  EXPECT_EQ(dialog.List().GetItemText(1, 0), "Rest");
                  EXPECT_EQ(dialog.List().GetItemData(1), 1u);
                  Velt::Platform::SaveSnapshot(dialog, "ExcerptWriterSegmentsManager");
                  dialog.ClickButton(Velt::Platform::IDCANCEL);
              }),
              1);
    ASSERT_EQ(rows.size(), 3u);
    const std::string first =
        Velt::Aecg::CFdaDateTime(m_App->CurrentRecording()->GetStartTime() + seconds(5)).Format("%d-%b-%Y %H:%M:%S");
    EXPECT_EQ(rows[0], "Rest|" + first);
    EXPECT_EQ(Windows().GetTimePointWindowCount(), 2u);
    EXPECT_TRUE(FilesIn(out).empty());

    // "Extract Segments" asks for the folder; the two windows labelled the same give two files.
    std::string initial;
    Velt::PluginSystem::CScopedFolderBrowserAnswerer folder(
        [&](const Velt::PluginSystem::CFolderBrowser& browser) -> std::optional<Velt::PluginSystem::CFolderChoice> {
            initial = browser.GetInitialFolder();
            return Velt::PluginSystem::CFolderChoice{out.string(), false};
        });
    Run([](CDlgSegmentsManager& dialog) { dialog.ClickButton(CDlgSegmentsManager::IDC_EXTRACT); });
    const std::vector<fs::path> files = FilesIn(out, "Rest_");
    ASSERT_EQ(files.size(), 2u);
    ExpectExcerptOf(std::min(files[0], files[1],
                             [](const fs::path& a, const fs::path& b) {
                                 return Velt::PluginSystem::CVeltCompressHolter(a.string(), "").GetStartTime() <
                                        Velt::PluginSystem::CVeltCompressHolter(b.string(), "").GetStartTime();
                             }),
                    5, 15);
    // The windows stay in the recording (its session keeps them); the filter is on again as it was.
    EXPECT_EQ(Windows().GetTimePointWindowCount(), 2u);
    EXPECT_TRUE(m_Probe.State(Names::kLowPassModuleName));
    EXPECT_FALSE(m_Probe.State(Names::kLeadInversionModuleName));

    // The folder is remembered for the next picker, also across a restart.
    Run([](CDlgSegmentsManager& dialog) { dialog.ClickButton(CDlgSegmentsManager::IDC_EXTRACT); });
    EXPECT_EQ(initial, out.string() + "/");
    m_App.reset();
    EXPECT_NE(Text(m_Folder / "cfg" / "ExcerptWriter.txt").find(out.string()), std::string::npos);
}

TEST_F(ExcerptWriterCommandTest, ExtractWithoutWindowsSaysSoAndStaysOpen) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindows());
    std::vector<std::string> messages;
    Velt::Platform::CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return Velt::Platform::IDOK;
    });
    Run([](CDlgSegmentsManager& dialog) {
        for (int i = 0; i < 3; ++i) {
            dialog.List().ClickItem(0);
            dialog.ClickButton(CDlgSegmentsManager::IDC_DELETE);
        }
        dialog.ClickButton(CDlgSegmentsManager::IDC_DELETE); // no row left: nothing happens
        dialog.ClickButton(CDlgSegmentsManager::IDC_EXTRACT);
        EXPECT_FALSE(dialog.IsEnded());
        dialog.ClickButton(Velt::Platform::IDCANCEL);
    });
    EXPECT_EQ(messages, std::vector<std::string>{"No segments selected."});
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(Item("File", kItem)->isEnabled());
}

TEST_F(ExcerptWriterCommandTest, StartedByCaseKeeperTheExcerptsAreQueuedForImport) {
    // The archive CaseKeeper used last, named in its options in the shared configuration folder.
    const fs::path archive = m_Folder / "archive";
    fs::create_directories(archive / "options");
    Velt::CaseKeeper::COptions options;
    options.LastUsedDatabase = archive.string();
    options.Save((m_Folder / "cfg").string() + "/");
    ASSERT_NO_FATAL_FAILURE(StartWithWindows({"--patList"}));
    bool picked = false;
    Velt::PluginSystem::CScopedFolderBrowserAnswerer folder([&](const Velt::PluginSystem::CFolderBrowser&) {
        picked = true;
        return std::optional<Velt::PluginSystem::CFolderChoice>();
    });
    Run([](CDlgSegmentsManager& dialog) { dialog.ClickButton(CDlgSegmentsManager::IDC_EXTRACT); });
    EXPECT_FALSE(picked);
    const std::vector<fs::path> excerpts = FilesIn(archive / "options" / "ToBeImported");
    ASSERT_EQ(excerpts.size(), 3u);
    const std::vector<fs::path> jobs = FilesIn(archive / "options", "ToImport_0");
    ASSERT_EQ(jobs.size(), 3u);
    for (const fs::path& job : jobs) {
        const std::string text = Text(job);
        EXPECT_NE(text.find("\"delete\": \"true\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"analyze\": \"false\""), std::string::npos) << text;
        bool names = false;
        for (const fs::path& excerpt : excerpts)
            names = names || text.find(excerpt.string()) != std::string::npos;
        EXPECT_TRUE(names) << text;
    }
}

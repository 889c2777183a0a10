// Analysis > Rebuild Templates as a person meets it: the real program on its own X server, opened on a recording
// whose typed beats its reader takes from the list beside it, builds the templates the Templates page then shows;
// a second rebuild asks first, Ctrl+Z takes the templates back, and Ctrl+S saves what the page shows.

#include "session/SessionRecord.h"
#include "tests/support/BeatList.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class RebuildGuiTest : public CGuiTest {
protected:
    // The saved session's templates and the beats they hold.
    std::pair<int, long> SavedTemplates() const {
        Velt::Session::SessionRecord record;
        if (!record.ReadFromFile(m_Session.string()))
            return {-1, -1};
        long beats = 0;
        for (const auto& templ : record.m_Templates.items)
            beats += templ.beatCount;
        return {int(record.m_Templates.items.size()), beats};
    }
    // Once the rebuild or the undo has ended (each runs on a worker under a progress window, which would take the
    // key), Ctrl+S, then waits until the status says saved.
    void Save() {
        WaitFor(
            "the status to say the recording changed",
            [](const SProbe& p) { return p.State("modified") == "1" && !p.Busy(); }, 60000);
        Key("ctrl+s");
        WaitFor(
            "the session to be saved", [](const SProbe& p) { return p.State("modified") == "0"; }, 30000);
    }
    void ChooseRebuild() { ChooseMenu({"Analysis", "Rebuild Templates"}); }

    fs::path m_Session;
};

TEST_F(RebuildGuiTest, RebuildsTheTemplatesThePageShowsAsksBeforeReplacingThemAndUndoTakesThemBack) {
    SSyntheticHolterOptions options;
    options.leads = 3;
    options.samplingRate = 200;
    options.durationSeconds = 300;
    options.seed = 5;
    options.mix = SEventMix::None();
    options.mix.vpbPerHour = 240;
    const fs::path recording = Folder() / "typed.ecg";
    const CSyntheticHolter holter(options);
    holter.WriteIshne(recording);
    WriteBeatList(holter, recording, true);
    const long beats = long(holter.Truth().beats.size());
    m_Session = fs::path(recording).replace_extension("ovra");

    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    const SProbe opened = Probe();
    const SItem* templatesTab = nullptr;
    for (const SWidget* bar : opened.FindAll(SFind::Class("QTabBar")))
        if (const SItem* item = bar->Item("Templates"))
            templatesTab = item;
    ASSERT_NE(templatesTab, nullptr) << "no Templates tab";
    Click(*templatesTab);
    Snapshot("no-templates");

    ChooseRebuild();
    Save();
    Snapshot("rebuilt");
    const auto [templates, held] = SavedTemplates();
    EXPECT_GE(templates, 2) << "a template of normal beats and one of ventricular beats at least";
    EXPECT_EQ(held, beats) << "every beat is in a template";

    // Templates there: the command asks first; No keeps them.
    ChooseRebuild();
    const SWidget no = WaitForWidget(SFind::Text("No"));
    const SProbe asked = Probe();
    bool question = false;
    for (const SWindow& w : asked.windows)
        for (const SWidget& widget : w.widgets)
            question = question || widget.text.find("This operation will replace all templates.") == 0;
    EXPECT_TRUE(question) << "no question before replacing the templates";
    Snapshot("question");
    Click(no);
    WaitFor("the question to close", [](const SProbe& p) { return p.Find(SFind::Text("No")) == nullptr; });
    EXPECT_EQ(Probe().State("modified"), "0") << "No changed the recording";

    // Ctrl+Z takes the rebuild back: no templates on the page, none in the saved session.
    Key("ctrl+z");
    Save();
    Snapshot("undone");
    EXPECT_EQ(SavedTemplates().first, 0);

    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace

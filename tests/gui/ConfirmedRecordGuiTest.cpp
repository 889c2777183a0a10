// A confirmed recording as a person meets it on the annotations page: saved, confirmed through the File menu, then
// a V beat of the tree checked and the right button pressed on it: no menu offers to delete it, and the recording
// keeps every beat.

#include "session/SessionRecord.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class ConfirmedRecordGuiTest : public CGuiTest {
protected:
    // Ten minutes with every fifth beat of the list beside it a V beat.
    fs::path WriteRecording(const std::string& name) {
        SSyntheticHolterOptions options;
        options.leads = 3;
        options.durationSeconds = 600;
        options.mix = SEventMix::None();
        const fs::path recording = Folder() / name;
        const CSyntheticHolter holter(options);
        holter.WriteIshne(recording);
        std::ofstream list(fs::path(recording).replace_extension("txt"), std::ios::binary);
        for (std::size_t i = 0; i < holter.Truth().beats.size(); ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "%010lld,000000,%s\n",
                          static_cast<long long>(holter.Truth().beats[i].sample), i % 5 == 4 ? "002" : "000");
            list << line;
        }
        return recording;
    }

    // Saved, then confirmed from the File menu; the program says so in a message box.
    void SaveAndConfirm() {
        ChooseMenu({"File", "Save Session"});
        WaitFor("the session saved", [](const SProbe& p) { return p.State("modified") == "0"; });
        ChooseMenu({"File", "Confirm Record"});
        WaitForWidget(SFind::Text("OK"));
        Snapshot("confirmed");
        Key("Return");
        WaitFor("the confirmed title", [](const SProbe& p) {
            const SWindow* main = p.Window("Qenda");
            return main && main->title.find("CONFIRMED RECORD") != std::string::npos;
        });
    }
};

// The question whether to run the rhythm analysis again shows.
bool Asks(const SProbe& probe) {
    for (const SWindow& window : probe.windows)
        for (const SWidget& widget : window.widgets)
            if (widget.text.find("Some changes affected the rhythm analysis") != std::string::npos)
                return true;
    return false;
}

// The first item of the tree whose text starts with the words; null when none shows.
const SItem* TreeItem(const SWidget& tree, const std::string& start) {
    for (const SItem& item : tree.items)
        if (item.text.rfind(start, 0) == 0)
            return &item;
    return nullptr;
}

TEST_F(ConfirmedRecordGuiTest, TheAnnotationsPageDeletesNoCheckedBeat) {
    const fs::path recording = WriteRecording("confirmed.ecg");
    StartProgram({"--input", recording.string()});
    const SProbe opened = WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    const long ventricular = opened.Count("annotations.AT_BEAT_PVC");
    ASSERT_GE(ventricular, 10);
    SaveAndConfirm();

    ShowTab("Annotations Summary");
    const SWidget tree = WaitForWidget(SFind::Class("QTreeWidget"));
    const SItem* group = TreeItem(tree, "V: ");
    ASSERT_NE(group, nullptr) << "no V group in the tree";
    // A click on the group's arrow, left of its row, expands it.
    Click(SPoint{group->rect.x - 10, group->rect.Centre().y});
    const SProbe expanded = WaitFor("the V beats", [&](const SProbe& p) {
        const SWidget* shown = p.Find(SFind::Class("QTreeWidget"));
        return shown && TreeItem(*shown, "V: ") && shown->items.size() > tree.items.size() + 2;
    });
    const SWidget* shown = expanded.Find(SFind::Class("QTreeWidget"));
    ASSERT_NE(shown, nullptr);
    // The second beat below the group: checked by a click, then the right button on it.
    std::size_t at = 0;
    while (at < shown->items.size() && shown->items[at].text.rfind("V: ", 0) != 0)
        ++at;
    ASSERT_LT(at + 2, shown->items.size());
    const SItem beat = shown->items[at + 2];
    Click(beat);
    Snapshot("checked");
    RightClick(beat.rect.Centre());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const SProbe after = Probe();
    if (const SWindow* menu = after.Popup()) {
        Snapshot("menu");
        ADD_FAILURE() << "a menu came up on a beat of a confirmed recording";
        for (const char* entry : {"Delete Selected Item", "Delete Checked Items"})
            if (const SItem* item = menu->Item(entry))
                Click(*item);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    Snapshot("after-right-click");
    EXPECT_EQ(Probe().Count("annotations.AT_BEAT_PVC"), ventricular);
    EXPECT_EQ(QuitProgram(), 0);
}

// The review comment and the report of a confirmed record: a rhythm analysis made obsolete by edits before the
// confirmation (as the saved status says) is offered again when the report of the unconfirmed record is printed, and
// the comment is typed in; once the record is confirmed, printing asks nothing and the comment is shown as it was
// confirmed: typing changes nothing.
TEST_F(ConfirmedRecordGuiTest, AConfirmedRecordsCommentAndReportStayAsConfirmed) {
    const fs::path recording = WriteRecording("reviewed.ecg");
    AnalyseInBatch(recording, {"--analyzeRhythm", "--saveSession"});
    {
        // The status the session keeps, as after edits that touched the analysed rhythms: its flag 1 set.
        namespace VS = Velt::Session;
        const fs::path path = fs::path(recording).replace_extension("ovra");
        VS::SessionRecord session;
        ASSERT_TRUE(session.ReadFromFile(path.string()));
        bool marked = false;
        for (VS::LabelItem& label : session.m_RecordInfo.items)
            if (label.code == VS::kLabelSoftwareConfiguration) {
                std::string status = label.GetValue();
                const auto flags = status.find("||");
                ASSERT_NE(flags, std::string::npos) << status;
                status[flags + 3] = '1';
                label = VS::LabelItem(label.code, status);
                marked = true;
            }
        ASSERT_TRUE(marked);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << session.Encode();
    }
    StartProgramOn(recording);
    WaitFor("the obsolete analysis in the title", [](const SProbe& p) {
        const SWindow* main = p.Window("Qenda");
        return main && main->title.find("RA Obsolete") != std::string::npos;
    });

    // Unconfirmed: the question comes, No prints on; the comment is typed in the review dialog.
    ChooseMenu({"File", "Print Report"});
    WaitFor("the question", [](const SProbe& p) { return Asks(p); });
    Snapshot("question-unconfirmed");
    Click(WaitForWidget(SFind::Text("No")));
    Click(WaitForWidget(SFind::Text("Review...").In("Report Options")));
    const SWidget comment = WaitForWidget(SFind::Id(6012).In("Review"));
    Click(comment);
    Type("Sinus rhythm");
    WaitFor("the comment typed", [](const SProbe& p) {
        const SWidget* box = p.Find(SFind::Id(6012).In("Review"));
        return box && box->text == "Sinus rhythm";
    });
    Snapshot("comment-typed");
    PressButton("Review", "OK");
    PressButton("Report Options", "Cancel");
    WaitFor("the report dialog closed", [](const SProbe& p) { return !p.Window("Report Options"); });
    SaveAndConfirm();

    // Confirmed: the report dialog comes without a question, and the comment is the confirmed one.
    ChooseMenu({"File", "Print Report"});
    const SProbe shown = WaitFor("the report dialog or a question", [](const SProbe& p) {
        return p.Window("Report Options") || p.Find(SFind::Text("Yes"));
    });
    Snapshot("print-confirmed");
    EXPECT_FALSE(Asks(shown)) << "a confirmed record offers to run its rhythm analysis again";
    if (!shown.Window("Report Options"))
        Click(WaitForWidget(SFind::Text("No")));
    Click(WaitForWidget(SFind::Text("Review...").In("Report Options")));
    const SWidget locked = WaitForWidget(SFind::Id(6012).In("Review"));
    EXPECT_EQ(locked.text, "Sinus rhythm");
    Click(locked);
    Key("End");
    Type(" edited");
    Snapshot("comment-locked");
    const SProbe typed = Probe();
    const SWidget* after = typed.Find(SFind::Id(6012).In("Review"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text, "Sinus rhythm") << "the comment of a confirmed record was typed in";
    PressButton("Review", "OK");
    PressButton("Report Options", "Cancel");
    WaitFor("the report dialog closed", [](const SProbe& p) { return !p.Window("Report Options"); });
    EXPECT_EQ(Probe().State("modified"), "0");
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
